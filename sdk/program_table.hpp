#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// The program table of the Qiv WASM v1 loader: several WASM programs in one
// payload, each located by offset and length and named by its BLAKE3 hash.
//
//   N                        u32
//   N entries                40 bytes each: offset u32 | length u32 | BLAKE3-256 hash
//   the programs' bytes      concatenated in entry order
//
// Offsets count from the start of the payload, so every payload stays below
// 4 GiB.
namespace tavro::sdk::qiv_wasm_v1_loader {

struct ProgramTableEntry {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
  std::array<std::uint8_t, 32> hash{};

  friend bool operator==(const ProgramTableEntry&, const ProgramTableEntry&) = default;
};

struct ProgramTable {
  std::uint32_t num_programs = 0;
  std::vector<ProgramTableEntry> entries;

  friend bool operator==(const ProgramTable&, const ProgramTable&) = default;
};

// The one failure of building a payload: the programs add up to 4 GiB or
// more, which 32-bit offsets cannot describe.
struct PayloadTooLarge {
  std::string_view to_string() const noexcept {
    return "program table payload must be smaller than 4 GiB";
  }
  friend bool operator==(const PayloadTooLarge&, const PayloadTooLarge&) = default;
};

std::expected<std::vector<std::uint8_t>, PayloadTooLarge> create_multi_program_payload(
    std::span<const std::span<const std::uint8_t>> programs);
std::expected<std::vector<std::uint8_t>, PayloadTooLarge> create_single_program_payload(
    std::span<const std::uint8_t> program);

// The count and entries at the start of `payload`, or none when it is too
// short for them or 4 GiB or longer. Neither the entries nor the programs'
// bytes are checked: an entry may point past the payload, even past 4 GiB, so
// a caller adds offset and length in 64 bits.
std::optional<ProgramTable> parse_program_table(std::span<const std::uint8_t> payload);

}  // namespace tavro::sdk::qiv_wasm_v1_loader
