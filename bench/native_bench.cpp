// Times the native hot paths: Base58, signing, message building, BLAKE3 and
// JSON reading. Prints nanoseconds per operation; compare runs of the
// same build on the same machine (or count instructions with
// `valgrind --tool=callgrind build/bench/tavro_bench`).

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cdk/transaction/builder.hpp"
#include "cdk/types/transaction.hpp"
#include "json/text_reader.hpp"
#include "core/base58.hpp"
#include "sdk/blake3.hpp"
#include "sdk/keypair.hpp"

namespace {

template <class Work>
void measure(const char* name, std::size_t iterations, Work&& work) {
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

int main() {
  using namespace tavro;

  const auto keypair = sdk::Keypair::generate();
  const std::string text = keypair.pubkey().to_string();
  measure("base58 encode (32 bytes)", 200000, [&] { keep(keypair.pubkey().to_string()); });
  measure("base58 parse pubkey", 200000, [&] { keep(sdk::Pubkey::from_str(text)); });

  const std::vector<std::uint8_t> message(200, 0x42);
  measure("ed25519 sign (200 bytes)", 20000, [&] { keep(keypair.sign_message(message)); });

  cdk::transaction::TransactionBuilder builder(keypair.pubkey(), 0, 0);
  for (std::uint8_t i = 0; i < 32; ++i) {
    sdk::Pubkey::Bytes to{};
    to[0] = i;
    builder.add_transfer_instruction(keypair.pubkey(), sdk::Pubkey(to), 1);
  }
  measure("build message (32 transfers)", 20000, [&] { keep(builder.build()); });

  const std::vector<std::uint8_t> program(1 << 20, 0x5A);
  measure("blake3 (1 MiB)", 200, [&] { keep(sdk::Blake3::hash(program)); });

  std::string infos = "[";
  for (int i = 0; i < 1000; ++i) {
    infos += (i ? "," : "");
    infos += R"({"signature":")" + text + R"(","blockHeight":12345678,"blockTime":1700000000,"err":null})";
  }
  infos += "]";
  measure("parse + read 1000 signature infos", 200, [&] {
    keep(cdk::types::SignatureInfo::list_from_json(json::parse(infos).value()));
  });
  return 0;
}
