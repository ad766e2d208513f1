// Times the native hot paths: Base58, signing, verification, message
// building, BLAKE3, key derivation and JSON reading. Prints nanoseconds per
// operation; compare runs of the same build on the same machine (or count
// instructions with `valgrind --tool=callgrind build/bench/tavro_bench`).
// An argument runs only the measures whose names contain it
// (bench/python_bench.py runs them one at a time, between its peers).

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cdk/kdf.hpp"
#include "cdk/rpc/client.hpp"
#include "cdk/rpc/reply.hpp"
#include "cdk/transaction/builder.hpp"
#include "cdk/types/transaction.hpp"
#include "core/base58.hpp"
#include "sdk/blake3.hpp"
#include "sdk/keypair.hpp"
#include "sdk/lenient_verify.hpp"

namespace {

const char* only = nullptr;

template <class Work>
void measure(const char* name, std::size_t iterations, Work&& work) {
  if (only != nullptr && std::strstr(name, only) == nullptr) {
    return;
  }
  work();  // warm up
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < iterations; ++i) {
    work();
  }
  const auto elapsed = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start);
  std::printf("%-40s %12.1f ns/op\n", name, elapsed.count() / static_cast<double>(iterations));
}

// Keeps a result alive so that the compiler cannot drop the work.
template <class T>
void keep(const T& value) {
  asm volatile("" : : "r"(&value) : "memory");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tavro;
  if (argc > 1) {
    only = argv[1];
  }

  const auto keypair = sdk::Keypair::generate();
  const std::string text = keypair.pubkey().to_string();
  measure("base58 encode (32 bytes)", 200000, [&] { keep(keypair.pubkey().to_string()); });
  measure("base58 parse pubkey", 200000, [&] { keep(sdk::Pubkey::from_str(text)); });

  const std::vector<std::uint8_t> message(200, 0x42);
  measure("ed25519 sign (200 bytes)", 20000, [&] { keep(keypair.sign_message(message)); });
  const auto signature = keypair.sign_message(message);
  measure("ed25519 verify (200 bytes)", 20000, [&] { keep(sdk::verify_lenient(keypair.pubkey(), message, signature)); });

  const std::vector<std::uint8_t> password(12, 'p');
  const std::vector<std::uint8_t> salt(16, 's');
  std::vector<std::uint8_t> key(32);
  measure("pbkdf2-hmac-sha256 (100000 rounds)", 20, [&] {
    keep(cdk::pbkdf2_hmac("SHA256", password, salt, 100000, key));
  });

  cdk::transaction::TransactionBuilder builder(keypair.pubkey(), 0, 0);
  for (std::uint8_t i = 0; i < 32; ++i) {
    sdk::Pubkey::Bytes to{};
    to[0] = i;
    builder.add_transfer_instruction(keypair.pubkey(), sdk::Pubkey(to), 1);
  }
  measure("build message (32 transfers)", 20000, [&] { keep(builder.build()); });
  // The Python benchmark's large message: its cost should grow with the
  // instructions, not with instructions times keys.
  cdk::transaction::TransactionBuilder large(keypair.pubkey(), 0, 0);
  for (std::uint32_t i = 0; i < 1000; ++i) {
    sdk::Pubkey::Bytes to{};
    to[0] = static_cast<std::uint8_t>(i % 253);
    to[31] = 1;
    large.add_transfer_instruction(keypair.pubkey(), sdk::Pubkey(to), i);
  }
  measure("build message (1000 transfers, 255 keys)", 2000, [&] { keep(large.build()); });

  const std::vector<std::uint8_t> program(1 << 20, 0x5A);
  measure("blake3 (1 MiB)", 200, [&] { keep(sdk::Blake3::hash(program)); });

  // A node's reply to "getSignaturesForAddress" with 1000 entries (Base58
  // signatures of 88 characters, one in ten failed), read as the client
  // does: straight from the text, and (what replies that do not read that
  // way get) through a value tree.
  const std::string signature_text = signature.to_string();
  std::string infos = R"({"jsonrpc":"2.0","result":[)";
  for (int i = 0; i < 1000; ++i) {
    infos += (i ? "," : "");
    infos += R"({"signature":")" + signature_text + R"(","blockHeight":)" + std::to_string(12345678 + i) +
             R"(,"blockTime":)" + std::to_string(1700000000 + i) +
             (i % 10 == 0 ? R"(,"err":"InstructionError"})" : R"(,"err":null})");
  }
  infos += R"(],"id":1})";
  const cdk::rpc::HttpResponse reply{200, infos};
  measure("node reply, 1000 signature infos, through a tree", 200, [&] {
    keep(cdk::rpc::detail::read_result<std::vector<cdk::types::SignatureInfo>>(
        cdk::rpc::result_of_reply(reply).value()));
  });
  measure("node reply, 1000 signature infos, in one pass", 200, [&] {
    keep(cdk::rpc::result_in_one_pass<std::vector<cdk::types::SignatureInfo>>(reply));
  });
  return 0;
}
