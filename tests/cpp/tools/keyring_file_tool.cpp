// Drives the file keyring provider for the Python tests, which read the
// keyring files it writes (and write older forms for it to read) with an
// independent JSON reader and independent cryptography.
//
//   keyring_file_tool create <dir> <name>                stdin: password
//   keyring_file_tool create-with-mnemonic <dir> <name> <bits>   stdin: password
//   keyring_file_tool recover <dir> <name>               stdin: password, phrase
//   keyring_file_tool derive <dir> <name> <index>        stdin: password
//   keyring_file_tool import <dir> <name>                stdin: password, secret (hex)[, path]
//   keyring_file_tool load <dir> <name>                  stdin: password
//   keyring_file_tool list-public-keys <dir>
//
// Each stdin argument is one line; the path of import is none when its line
// is missing. Prints "ok <JSON>" or "error <error text>" on one line, keys
// and secrets as hex.
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cdk/keyring/file_provider.hpp"
#include "cdk/runtime.hpp"
#include "tests/cpp/support/hex.hpp"

namespace {

using namespace tavro::cdk;
using Json = nlohmann::ordered_json;
using tavro::core::SecretBytes;
using tavro::test::from_hex;
using tavro::test::to_hex;

std::optional<std::string> next_line() {
  std::string line;
  if (!std::getline(std::cin, line)) {
    return std::nullopt;
  }
  return line;
}

SecretBytes next_secret() { return SecretBytes::from_text(next_line().value_or("")); }

Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

Json info_json(const DerivedKeypairInfo& info) {
  return {{"index", info.index},
          {"pubkey", to_hex(info.pubkey.bytes())},
          {"pubkey_string", info.pubkey_string},
          {"path", optional_text(info.derivation_path)}};
}

Json keyring_json(const Keyring& keyring) {
  Json pairs = Json::array();
  for (const auto& [index, keypair] : keyring.keypairs()) {
    pairs.push_back(info_json(keypair.to_info()));
  }
  const auto phrase = keyring.mnemonic();
  return {{"name", keyring.name()},
          {"phrase", phrase ? Json(std::string(*phrase)) : Json(nullptr)},
          {"active", keyring.active_index()},
          {"pairs", std::move(pairs)}};
}

template <class T>
int report(const Result<T>& result, auto&& show) {
  if (!result) {
    std::cout << "error " << result.error().to_string() << "\n";
  } else {
    std::cout << "ok " << Json(show(*result)).dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 2) {
    std::cerr << "usage: keyring_file_tool <command> <dir> [<name> ...]\n";
    return 2;
  }
  const std::string& command = args[0];
  FileKeyringProvider provider(args[1]);
  Runtime runtime(1);
  auto run = [&](auto operation) { return block_on(runtime, std::move(operation)); };
  const std::string name = args.size() > 2 ? args[2] : "";

  if (command == "create") {
    return report(run(provider.create(name, next_secret())), keyring_json);
  }
  if (command == "create-with-mnemonic" && args.size() > 3) {
    const auto bits = static_cast<std::uint32_t>(std::stoul(args[3]));
    return report(run(provider.create_with_mnemonic(name, bits, next_secret())),
                  [](const KeyringWithPhrase& created) {
                    Json out = keyring_json(created.keyring);
                    out["returned_phrase"] = std::string(created.phrase.view());
                    return out;
                  });
  }
  if (command == "recover") {
    SecretBytes password = next_secret();
    return report(run(provider.recover_from_mnemonic(name, next_secret(), std::move(password))),
                  keyring_json);
  }
  if (command == "derive" && args.size() > 3) {
    const auto index = static_cast<std::uint32_t>(std::stoul(args[3]));
    return report(run(provider.derive_keypair(name, index, next_secret())), info_json);
  }
  if (command == "import") {
    SecretBytes password = next_secret();
    const SecretBytes secret_key(from_hex(next_line().value_or("")));
    return report(run(provider.import_secret_key(name, secret_key.clone(), next_line(), std::move(password))),
                  info_json);
  }
  if (command == "load") {
    return report(run(provider.load(name, next_secret())), keyring_json);
  }
  if (command == "list-public-keys") {
    return report(run(provider.list_public_keys()), [](const std::vector<NamedKeypairInfo>& keys) {
      Json out = Json::array();
      for (const auto& [keyring, info] : keys) {
        out.push_back({{"name", keyring}, {"first", info_json(info)}});
      }
      return out;
    });
  }
  std::cerr << "unknown command or missing arguments: " << command << "\n";
  return 2;
}
