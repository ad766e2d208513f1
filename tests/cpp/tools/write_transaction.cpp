// Writes one signed transaction, as hex on standard output, for a decoder
// written independently of this code (tests/py/test_transaction_wire.py).
//
// usage: write_transaction PAYER_SEED PROGRAM_SEED RECIPIENT AMOUNT
//            VALID_FROM CONFIG_HASH_PREFIX OCC WRITE_OFFSET WRITE_DATA
//
// Seeds and the recipient key are 64 hex digits, WRITE_DATA any even number of
// hex digits, OCC 0 or 1, the rest decimal. The transaction holds, in order:
// create_account(payer -> program, AMOUNT, 0, RISC-V loader), transfer(payer
// -> recipient, AMOUNT) and the RISC-V loader's write(program, payer,
// WRITE_OFFSET, WRITE_DATA), signed by the payer and the program.

#include <charconv>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/loader_instruction.hpp"
#include "sdk/system_instruction.hpp"
#include "sdk/transaction.hpp"

namespace {

using namespace tavro::sdk;

std::optional<std::vector<std::uint8_t>> from_hex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes(text.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto [end, error] = std::from_chars(text.data() + 2 * i, text.data() + 2 * i + 2, bytes[i], 16);
    if (error != std::errc{} || end != text.data() + 2 * i + 2) return std::nullopt;
  }
  return bytes;
}

template <class Int>
std::optional<Int> from_decimal(std::string_view text) {
  Int value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::array<std::uint8_t, 32>> thirty_two(std::string_view text) {
  const auto bytes = from_hex(text);
  if (!bytes || bytes->size() != 32) return std::nullopt;
  std::array<std::uint8_t, 32> out;
  std::copy(bytes->begin(), bytes->end(), out.begin());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 10) {
    std::fprintf(stderr, "usage: %s PAYER_SEED PROGRAM_SEED RECIPIENT AMOUNT VALID_FROM "
                         "CONFIG_HASH_PREFIX OCC WRITE_OFFSET WRITE_DATA\n", argv[0]);
    return 2;
  }
  const auto payer_seed = thirty_two(argv[1]);
  const auto program_seed = thirty_two(argv[2]);
  const auto recipient = thirty_two(argv[3]);
  const auto amount = from_decimal<std::uint64_t>(argv[4]);
  const auto valid_from = from_decimal<std::int64_t>(argv[5]);
  const auto prefix = from_decimal<std::uint64_t>(argv[6]);
  const auto occ = from_decimal<int>(argv[7]);
  const auto offset = from_decimal<std::uint32_t>(argv[8]);
  const auto data = from_hex(argv[9]);
  if (!payer_seed || !program_seed || !recipient || !amount || !valid_from || !prefix || !occ ||
      (*occ != 0 && *occ != 1) || !offset || !data) {
    std::fprintf(stderr, "invalid argument\n");
    return 2;
  }
  try {
    const Keypair payer = Keypair::from_seed(*payer_seed);
    const Keypair program = Keypair::from_seed(*program_seed);
    const std::vector<Instruction> instructions{
        system_instruction::create_account(payer.pubkey(), program.pubkey(), *amount, 0,
                                           RiscVLoaderInstruction.program_id),
        system_instruction::transfer(payer.pubkey(), Pubkey(*recipient), *amount),
        RiscVLoaderInstruction.write(program.pubkey(), payer.pubkey(), *offset, *data),
    };
    const Keypair* signers[] = {&payer, &program};
    const Transaction transaction = Transaction::new_signed_with_payer(
        instructions, payer.pubkey(), signers, *valid_from, *prefix, *occ == 1);
    const auto bytes = transaction.serialize();
    if (!bytes) {
      std::fprintf(stderr, "%s\n", std::string(bytes.error().to_string()).c_str());
      return 1;
    }
    for (const std::uint8_t b : *bytes) std::printf("%02x", b);
    std::printf("\n");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
