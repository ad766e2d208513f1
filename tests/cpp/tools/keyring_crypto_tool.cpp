// Drives the key sealing, mnemonic and threshold encryption functions for the
// Python tests, which check our random output with independent libraries.
//
//   keyring_crypto_tool seal              stdin: password (hex), plaintext (hex)
//   keyring_crypto_tool open              stdin: password (hex), sealed (hex)
//   keyring_crypto_tool encrypt-secret    stdin: secret (hex), creator (hex), epoch, key text
//   keyring_crypto_tool generate-mnemonic <strength bits>
//   keyring_crypto_tool pbkdf2 <digest> <iterations> <length>   stdin: password (hex), salt (hex)
//   keyring_crypto_tool words
//
// Each argument is one line. Prints "ok <hex or text>" or "error <error text>".
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "cdk/kdf.hpp"
#include "cdk/keyring/sealing.hpp"
#include "cdk/mnemonic.hpp"
#include "cdk/mnemonic/english_words.hpp"
#include "cdk/threshold_encryption.hpp"
#include "tests/cpp/support/hex.hpp"

namespace {

using namespace tavro::cdk;
using tavro::test::from_hex;
using tavro::test::to_hex;

std::string text_of(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

std::string next_line() {
  std::string line;
  std::getline(std::cin, line);
  return line;
}

template <class T>
int report(const Result<T>& result, auto&& show) {
  if (!result) {
    std::cout << "error " << result.error().to_string() << "\n";
    return 0;
  }
  std::cout << "ok " << show(*result) << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "seal") {
    const auto password = text_of(from_hex(next_line()));
    const auto plaintext = from_hex(next_line());
    return report(encrypt_bytes(plaintext, password), [](const auto& v) { return to_hex(v); });
  }
  if (command == "open") {
    const auto password = text_of(from_hex(next_line()));
    const auto sealed = from_hex(next_line());
    return report(decrypt_bytes(sealed, password), [](const auto& v) { return to_hex(v.span()); });
  }
  if (command == "encrypt-secret") {
    const auto secret = from_hex(next_line());
    const auto creator = tavro::sdk::Pubkey::from_slice(from_hex(next_line()));
    const auto epoch = std::stoull(next_line());
    const SecretSharingPubkey key{next_line(), epoch};
    if (!creator) {
      std::cerr << "the creator key must be 32 bytes\n";
      return 2;
    }
    return report(encrypt_secret(secret, *creator, key), [](const auto& v) { return to_hex(v); });
  }
  if (command == "generate-mnemonic" && argc > 2) {
    return report(generate_mnemonic_with_strength(static_cast<std::uint32_t>(std::stoul(argv[2]))),
                  [](const auto& v) { return std::string(v.view()); });
  }
  if (command == "pbkdf2" && argc > 4) {
    const auto password = from_hex(next_line());
    const auto salt = from_hex(next_line());
    std::vector<std::uint8_t> key(std::stoul(argv[4]));
    if (!pbkdf2_hmac(argv[2], password, salt, static_cast<std::uint32_t>(std::stoul(argv[3])), key)) {
      std::cout << "error derivation failed\n";
      return 0;
    }
    std::cout << "ok " << to_hex(key) << "\n";
    return 0;
  }
  if (command == "words") {
    for (const auto word : english_words()) {
      std::cout << word << "\n";
    }
    return 0;
  }
  std::cerr << "usage: keyring_crypto_tool seal|open|encrypt-secret|generate-mnemonic <bits>|pbkdf2|words\n";
  return 2;
}
