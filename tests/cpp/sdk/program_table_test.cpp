/*
 * Tests the program-table payload: a little-endian 32-bit count, then one 40-byte entry per
 * program (a 32-bit offset, a 32-bit length and a 32-byte BLAKE3 hash), then the program bytes.
 * Built payloads are checked byte for byte and parsed back. Parsing needs only the count and every
 * announced entry, and it takes entry offsets and lengths as written. A replaced global operator
 * new records the largest request so that one test can show a huge count allocates nothing.
 */
#include "sdk/program_table.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <new>

#include "sdk/blake3.hpp"
#include "tests/cpp/support/hex.hpp"

// Records the largest allocation so a test can show that a parse allocated
// nothing sized by an untrusted count.
namespace {
std::size_t largest_allocation = 0;
}  // namespace

void* operator new(std::size_t size) {
  largest_allocation = std::max(largest_allocation, size);
  // A zero-byte request asks malloc for one byte, so a zero-size new still gets a real pointer
  // rather than a null that would be reported as bad_alloc.
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    return p;
  }
  throw std::bad_alloc();
}
// Both delete forms call free because every block here came from malloc; the sized form ignores
// the size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace tavro::sdk::qiv_wasm_v1_loader {
namespace {

using test::to_hex;
using test::from_hex;

// Bytes run seed, seed + 1, and so on, wrapping past 0xff, so each test program has known,
// distinct contents.
std::vector<std::uint8_t> program_of(std::size_t length, std::uint8_t seed) {
  std::vector<std::uint8_t> program(length);
  for (std::size_t i = 0; i < length; ++i) {
    program[i] = static_cast<std::uint8_t>(seed + i);
  }
  return program;
}

TEST(ProgramTable, SingleProgramPayload) {
  const auto program = program_of(5, 0x61);
  const auto payload = create_single_program_payload(program);
  ASSERT_TRUE(payload);
  // Count 1, offset 0x2c = 44 (the 4-byte count plus one 40-byte entry), length 5, then the hash
  // and the five program bytes.
  EXPECT_EQ(to_hex(*payload), "01000000" "2c000000" "05000000" + to_hex(Blake3::hash(program)) + to_hex(program));
  EXPECT_EQ(payload->size(), 44u + 5);
  const std::span<const std::uint8_t> one[] = {program};
  EXPECT_EQ(create_multi_program_payload(one), payload);
}

TEST(ProgramTable, MultiProgramPayloadRoundTrips) {
  const auto a = program_of(3, 1), b = program_of(0, 0), c = program_of(70, 9);
  const std::span<const std::uint8_t> programs[] = {a, b, c};
  const auto payload = create_multi_program_payload(programs);
  ASSERT_TRUE(payload);
  // The header is 4 + 3 × 40 = 124 bytes, followed by 3 + 0 + 70 = 73 program bytes.
  ASSERT_EQ(payload->size(), 4u + 3 * 40 + 73);
  const auto table = parse_program_table(*payload);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->num_programs, 3u);
  // Programs are packed in order: a at 124, the empty b at 127, and c also at 127 because b takes
  // no room.
  EXPECT_EQ(table->entries, (std::vector<ProgramTableEntry>{
                                {124, 3, Blake3::hash(a)},
                                {127, 0, Blake3::hash(b)},
                                {127, 70, Blake3::hash(c)},
                            }));
  for (const auto& entry : table->entries) {
    EXPECT_EQ(Blake3::hash(std::span(*payload).subspan(entry.offset, entry.length)), entry.hash);
  }

  // With no programs the payload is just a zero count, and it parses back to an empty table.
  const auto empty = create_multi_program_payload({});
  EXPECT_EQ(to_hex(*empty), "00000000");
  EXPECT_EQ(parse_program_table(*empty), (ProgramTable{0, {}}));
}

TEST(ProgramTable, ParseNeedsTheCountAndEveryAnnouncedEntry) {
  const auto entry = "01000000" "2c000000" "00000000" + std::string(64, '7');
  EXPECT_EQ(parse_program_table(from_hex("010000")), std::nullopt);
  EXPECT_EQ(parse_program_table(from_hex("01000000")), std::nullopt);
  // 43 bytes is one short of the 4-byte count plus a 40-byte entry, so the announced entry is
  // incomplete.
  EXPECT_EQ(parse_program_table(std::span<const std::uint8_t>(from_hex(entry)).first(43)), std::nullopt);
  // Exactly 44 bytes: the entry is read though no program bytes follow.
  const auto table = parse_program_table(from_hex(entry));
  ASSERT_TRUE(table);
  EXPECT_EQ(table->entries.size(), 1u);
  EXPECT_EQ(table->entries[0].offset, 44u);
  EXPECT_EQ(table->entries[0].length, 0u);
  EXPECT_EQ(to_hex(table->entries[0].hash), std::string(64, '7'));
}

TEST(ProgramTable, HugeCountIsRefusedWithoutAllocating) {
  const auto payload = from_hex("ffffffff");
  // Reset just before the parse so that allocations from earlier setup do not count.
  largest_allocation = 0;
  EXPECT_EQ(parse_program_table(payload), std::nullopt);
  EXPECT_EQ(largest_allocation, 0u);
}

TEST(ProgramTable, EntriesAreReadWhereverTheyPoint) {
  // Past the payload, and past 4 GiB (0xFFFFFF00 + 0x100 ends at 2^32 and
  // 0xFFFFFFFF + 0xFFFFFFFF beyond it): a table holds what its entries say.
  for (const auto& [offset, length] : {std::pair<std::uint32_t, std::uint32_t>{0x1000, 5},
                                       {0xFFFFFF00, 0x100},
                                       {0xFFFFFFFF, 0xFFFFFFFF}}) {
    SCOPED_TRACE(offset);
    // Two entries are announced: the first points at offset 44 with length 0, and the second is
    // appended below; no program bytes follow.
    std::vector<std::uint8_t> payload = from_hex("02000000" "2c000000" "00000000" + std::string(64, '1'));
    std::array<std::uint8_t, 8> place;
    for (int i = 0; i < 4; ++i) {
      // Offset and length are written little-endian, low byte first.
      place[i] = static_cast<std::uint8_t>(offset >> (8 * i));
      place[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    payload.insert(payload.end(), place.begin(), place.end());
    payload.resize(payload.size() + 32, 0x22);
    const auto table = parse_program_table(payload);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->num_programs, 2u);
    ASSERT_EQ(table->entries.size(), 2u);
    EXPECT_EQ(table->entries[1].offset, offset);
    EXPECT_EQ(table->entries[1].length, length);
    EXPECT_EQ(to_hex(table->entries[1].hash), std::string(64, '2'));
  }
}

TEST(ProgramTable, PayloadsOf4GiBOrMoreAreRefused) {
  // Sizes alone decide; the oversized spans are never read.
  static const std::uint8_t byte = 0;
  const std::uint64_t limit = std::uint64_t{1} << 32;
  // One program of 2^32 − 44 bytes plus the 44-byte header totals exactly 2^32, which is already
  // refused; two halves add 84 header bytes beyond that.
  const std::span<const std::uint8_t> at_limit[] = {{&byte, limit - 44}};
  const std::span<const std::uint8_t> halves[] = {{&byte, limit / 2}, {&byte, limit / 2}};
  EXPECT_EQ(create_multi_program_payload(at_limit).error(), PayloadTooLarge{});
  EXPECT_EQ(create_multi_program_payload(halves).error(), PayloadTooLarge{});
  EXPECT_EQ(create_single_program_payload({&byte, limit}).error(), PayloadTooLarge{});
}

}  // namespace
}  // namespace tavro::sdk::qiv_wasm_v1_loader
