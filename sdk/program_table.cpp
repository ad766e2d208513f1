#include "sdk/program_table.hpp"

#include <algorithm>
#include <type_traits>

#include "core/little_endian.hpp"
#include "sdk/blake3.hpp"

namespace tavro::sdk::qiv_wasm_v1_loader {

namespace {

constexpr std::uint64_t kCountSize = 4;
constexpr std::uint64_t kEntrySize = 40;
constexpr std::uint64_t kPayloadLimit = std::uint64_t{1} << 32;

}  // namespace

std::expected<std::vector<std::uint8_t>, PayloadTooLarge> create_multi_program_payload(
    std::span<const std::span<const std::uint8_t>> programs) {
  // Every quantity is checked against 4 GiB as it grows, so the 64-bit sums
  // cannot wrap and every offset and length fits 32 bits.
  if (programs.size() >= kPayloadLimit / kEntrySize) {
    return std::unexpected(PayloadTooLarge{});
  }
  std::uint64_t total = kCountSize + kEntrySize * programs.size();
  for (const auto program : programs) {
    if (program.size() >= kPayloadLimit - total) {
      return std::unexpected(PayloadTooLarge{});
    }
    total += program.size();
  }
  return core::encode_exact([&](auto& writer) {
    writer.u32(static_cast<std::uint32_t>(programs.size()));
    std::uint64_t offset = kCountSize + kEntrySize * programs.size();
    for (const auto program : programs) {
      writer.u32(static_cast<std::uint32_t>(offset));
      writer.u32(static_cast<std::uint32_t>(program.size()));
      // The measuring pass needs only the width, not the hash itself.
      if constexpr (std::is_same_v<std::decay_t<decltype(writer)>, core::SizeCounter>) {
        writer.bytes(std::span<const std::uint8_t>(Blake3::Digest{}));
      } else {
        writer.bytes(Blake3::hash(program));
      }
      offset += program.size();
    }
    for (const auto program : programs) {
      writer.bytes(program);
    }
  });
}

std::expected<std::vector<std::uint8_t>, PayloadTooLarge> create_single_program_payload(
    std::span<const std::uint8_t> program) {
  const std::span<const std::uint8_t> programs[] = {program};
  return create_multi_program_payload(programs);
}

std::optional<ProgramTable> parse_program_table(std::span<const std::uint8_t> payload) {
  // Offsets are 32 bits wide: a larger payload cannot be a table.
  if (payload.size() < kCountSize || payload.size() >= kPayloadLimit) {
    return std::nullopt;
  }
  const std::uint32_t count = core::read_u32_le(payload.data());
  // At most 4 + 40 * (2^32 - 1): no overflow in 64 bits, and checked against
  // the bytes actually present before anything is allocated.
  const std::uint64_t entries_end = kCountSize + kEntrySize * count;
  if (payload.size() < entries_end) {
    return std::nullopt;
  }
  ProgramTable table{.num_programs = count};
  table.entries.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = payload.data() + kCountSize + kEntrySize * i;
    // Offsets, lengths and hashes are taken as written: checking them against
    // the programs is the caller's part (the program file check looks only
    // at the offsets), so an entry pointing anywhere still reads.
    ProgramTableEntry parsed{
        .offset = core::read_u32_le(entry),
        .length = core::read_u32_le(entry + 4),
    };
    std::copy_n(entry + 8, parsed.hash.size(), parsed.hash.begin());
    table.entries.push_back(parsed);
  }
  return table;
}

}  // namespace tavro::sdk::qiv_wasm_v1_loader
