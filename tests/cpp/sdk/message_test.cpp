/*
 * Checks how Message::new_with_valid_from and CompiledKeys build a message from instructions. Keys
 * from the payer, the account metas and the program ids are merged with their flags OR-ed
 * together. They are grouped as payer, writable signers, read-only signers, writable non-signers
 * and read-only non-signers, with byte order inside each group, and the header counts what the
 * groups hold. compile_instruction turns each key into its one-byte index in the key list, and the
 * tests pin which error wins when a key is missing or its index needs more than a byte.
 */
#include "sdk/message.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "core/panic.hpp"

namespace tavro::sdk {
namespace {

// All bytes equal first except the last, so keys can share a prefix and differ only in their final
// byte.
Pubkey key(std::uint8_t first, std::uint8_t last = 0) {
  Pubkey::Bytes bytes{};
  bytes.fill(first);
  bytes.back() = last;
  return Pubkey(bytes);
}

// Arguments are the number of signers, then read-only signers, then read-only non-signers.
MessageHeader header(int signers, int readonly_signed, int readonly_unsigned) {
  return {static_cast<std::uint8_t>(signers), static_cast<std::uint8_t>(readonly_signed),
          static_cast<std::uint8_t>(readonly_unsigned)};
}

TEST(Message, OrdersPayerThenSignersThenWritableThenReadonly) {
  const Pubkey p = key(0x50), a = key(0x01), b = key(0x02), c = key(0x03), d = key(0x04),
               x = key(0x05);
  const std::vector<Instruction> instructions{{
      .program_id = x,
      .accounts = {{a, true, true}, {b, true, false}, {c, false, true}, {d, false, false}},
      .data = {9, 8, 7},
  }};
  // The last three arguments land unchanged in valid_from, config_hash_prefix and occ.
  const Message message = Message::new_with_valid_from(instructions, p, 5, 6, true);
  // The payer comes first, then a as a writable signer, b as a read-only signer, c as writable,
  // and d and the program x as read-only.
  EXPECT_EQ(message.account_keys, (std::vector{p, a, b, c, d, x}));
  // Three keys sign (p, a and b), b is the read-only signer, and d and x are the two read-only
  // non-signers.
  EXPECT_EQ(message.header, header(3, 1, 2));
  ASSERT_EQ(message.instructions.size(), 1u);
  EXPECT_EQ(message.instructions[0],
            (CompiledInstruction{.program_id_index = 5, .accounts = {1, 2, 3, 4}, .data = {9, 8, 7}}));
  EXPECT_EQ(message.valid_from, 5);
  EXPECT_EQ(message.config_hash_prefix, 6u);
  EXPECT_TRUE(message.occ);
}

TEST(Message, EmptyInstructionLists) {
  const Pubkey p = key(0x50);
  // A payer alone counts as one writable signer.
  const Message with_payer = Message::new_with_valid_from({}, p, 0, 0, false);
  EXPECT_EQ(with_payer.account_keys, std::vector{p});
  EXPECT_EQ(with_payer.header, header(1, 0, 0));
  EXPECT_TRUE(with_payer.instructions.empty());

  const Message without = Message::new_with_valid_from({}, std::nullopt, 0, 0, false);
  EXPECT_TRUE(without.account_keys.empty());
  EXPECT_EQ(without.header, header(0, 0, 0));
}

TEST(Message, MergesFlagsAcrossInstructionsAndKeepsMetaOrder) {
  const Pubkey payer = key(0x90), program = key(0x01), k1 = key(0x30), k2 = key(0x20),
               k3 = key(0x10);
  const std::vector<Instruction> instructions{
      // k1 read-only here, writable below; k3 signs only below; payer named read-only.
      {program, {{k1, false, false}, {k3, false, false}, {payer, false, false}, {k1, false, false}}, {}},
      {program, {{k2, false, true}, {k1, false, true}, {k3, true, false}}, {1}},
  };
  const Message message = Message::new_with_valid_from(instructions, payer, 0, 0, false);
  // payer; signer read-only k3; writable k2 < k1 by bytes; read-only program.
  EXPECT_EQ(message.account_keys, (std::vector{payer, k3, k2, k1, program}));
  // The payer and k3 sign, k3 is read-only, and the program is the only read-only non-signer.
  EXPECT_EQ(message.header, header(2, 1, 1));
  EXPECT_EQ(message.instructions[0].program_id_index, 4);
  // Indices keep meta order, duplicates included: k1 appears twice as 3, and the payer named
  // read-only still maps to 0.
  EXPECT_EQ(message.instructions[0].accounts, (std::vector<std::uint8_t>{3, 1, 0, 3}));
  EXPECT_EQ(message.instructions[1].accounts, (std::vector<std::uint8_t>{2, 3, 1}));
}

// Inside one group, keys sort by unsigned bytes: low (0x01...) comes before last_low and last_high
// (0x07..., ending 1 and 2), which come before high (0x80...). With no payer, the header counts
// only the read-only program key(0xFF).
TEST(Message, KeysSortAsUnsignedBytes) {
  const Pubkey high = key(0x80), low = key(0x01), last_low = key(0x07, 1), last_high = key(0x07, 2);
  const std::vector<Instruction> instructions{
      {key(0xFF), {{high, false, true}, {last_high, false, true}, {low, false, true}, {last_low, false, true}}, {}}};
  const Message message = Message::new_with_valid_from(instructions, std::nullopt, 0, 0, false);
  EXPECT_EQ(message.account_keys, (std::vector{low, last_low, last_high, high, key(0xFF)}));
  EXPECT_EQ(message.header, header(0, 0, 1));
}

// Gives one instruction for program key(0) naming count distinct keys with the same flags; for i
// at 256 and above the first byte moves to 2, so keys stay distinct past one byte.
std::vector<Instruction> instruction_naming(std::size_t count, bool is_signer, bool is_writable) {
  Instruction instruction{.program_id = key(0)};
  for (std::size_t i = 0; i < count; ++i) {
    instruction.accounts.push_back({key(1 + i / 256, static_cast<std::uint8_t>(i)), is_signer, is_writable});
  }
  return {instruction};
}

// Header counts and indices are each one byte, so any header count of 256, or more than 256 keys
// in all, is refused.
TEST(CompiledKeys, RefusesCountsThatDoNotFitTheirWidths) {
  struct Case {
    std::size_t accounts;
    bool is_signer, is_writable;
    bool fits;
  } cases[] = {
      {255, true, true, true},     // 255 signers
      {256, true, true, false},    // 256 signers
      {254, false, false, true},   // 254 read-only + the read-only program = 255
      {255, false, false, false},  // 256 read-only unsigned
      {255, false, true, true},    // 255 writable + program = 256 keys
      {256, false, true, false},   // 257 keys: an index would be truncated
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.accounts);
    // Key collection by compile succeeds; the limits are checked only by
    // try_into_message_components.
    auto compiled = CompiledKeys::compile(instruction_naming(c.accounts, c.is_signer, c.is_writable),
                                          std::nullopt)
                        .try_into_message_components();
    EXPECT_EQ(compiled.has_value(), c.fits);
    if (!c.fits) {
      EXPECT_EQ(compiled.error(), CompileError::account_index_overflow());
    }
  }
}

// For the same overflow that compile reports as an error, new_with_valid_from throws core::Panic;
// FAIL runs only if nothing was thrown.
TEST(Message, OverflowStopsTheOperation) {
  const auto instructions = instruction_naming(256, false, true);
  try {
    Message::new_with_valid_from(instructions, std::nullopt, 0, 0, false);
    FAIL() << "no panic";
  } catch (const core::Panic& panic) {
    EXPECT_STREQ(panic.what(), "overflow when compiling message keys");
  }
}

TEST(CompileInstruction, ReportsUnknownKeysAndIndicesPastOneByte) {
  const Instruction instruction{key(1), {{key(2), false, false}}, {}};
  const std::vector<Pubkey> missing{key(1)};
  const auto unknown = compile_instruction(instruction, missing);
  ASSERT_FALSE(unknown);
  // The debug form of an unknown key shows its base58 text.
  EXPECT_EQ(unknown.error().debug(), "UnknownInstructionKey(" + key(2).to_string() + ")");
  EXPECT_EQ(CompileError::account_index_overflow().debug(), "AccountIndexOverflow");

  // key(2) is present, but only at position 256, which does not fit in a byte, so the result is
  // overflow rather than unknown.
  std::vector<Pubkey> long_list(257, key(9));
  long_list[256] = key(2);
  long_list[0] = key(1);
  EXPECT_EQ(compile_instruction(instruction, long_list).error(), CompileError::account_index_overflow());
}

std::vector<Pubkey> numbered_keys(std::size_t count) {
  std::vector<Pubkey> keys;
  for (std::size_t i = 0; i < count; ++i) {
    keys.push_back(key(1 + i / 256, static_cast<std::uint8_t>(i)));
  }
  return keys;
}

// Indices come from a table built once per key list; it must answer as a
// search of the list from its start did: a key listed twice has its first
// position, the program is looked up before the accounts, and the first key
// that fails decides the error.
TEST(CompileInstruction, TableLookupAnswersAsASearchOfTheList) {
  const Pubkey missing = key(0xEE);
  auto repeating = numbered_keys(4);
  // repeating[2] equals repeating[0], so both must get index 0.
  repeating[2] = repeating[0];
  const auto full = numbered_keys(256);
  const auto past_one_byte = numbered_keys(257);
  auto repeated_past_one_byte = numbered_keys(257);
  // The 257th entry repeats position 7, so it gets index 7 and does not overflow.
  repeated_past_one_byte[256] = repeated_past_one_byte[7];
  const Pubkey &k0 = full[0], &k7 = full[7], &k128 = full[128], &k255 = full[255], &k256 = past_one_byte[256];

  const struct Case {
    const char* name;
    const std::vector<Pubkey>& keys;
    Pubkey program;
    std::vector<Pubkey> accounts;
    std::vector<std::uint8_t> indices;  // the program's, then the accounts'
    std::optional<CompileError> error;
  } cases[] = {
      {"a key listed twice has its first position", repeating, repeating[3],
       {repeating[0], repeating[1], repeating[2], repeating[3]}, {3, 0, 1, 0, 3}, std::nullopt},
      {"an account key missing from the list", repeating, k0, {repeating[1], missing}, {},
       CompileError::unknown_instruction_key(missing)},
      {"the program is looked up first", repeating, missing, {key(0xEF)}, {},
       CompileError::unknown_instruction_key(missing)},
      {"256 keys: the last is index 255", full, k255, {k0, k255, k128}, {255, 0, 255, 128}, std::nullopt},
      {"a 257th key overflows", past_one_byte, k0, {k7, k256}, {}, CompileError::account_index_overflow()},
      {"an overflowing program before a missing account", past_one_byte, k256, {missing}, {},
       CompileError::account_index_overflow()},
      {"a missing account before an overflowing one", past_one_byte, k0, {missing, k256}, {},
       CompileError::unknown_instruction_key(missing)},
      {"a key listed again past 255 keeps its first position", repeated_past_one_byte, k7, {k7}, {7, 7},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every account is added as a writable non-signer; the data {4, 5} must pass through
    // unchanged.
    Instruction instruction{c.program, {}, {4, 5}};
    for (const Pubkey& account : c.accounts) {
      instruction.accounts.push_back({account, false, true});
    }
    const auto compiled = compile_instruction(instruction, c.keys);
    if (c.error) {
      ASSERT_FALSE(compiled);
      EXPECT_EQ(compiled.error(), *c.error);
      continue;
    }
    ASSERT_TRUE(compiled) << compiled.error().debug();
    std::vector<std::uint8_t> indices{compiled->program_id_index};
    indices.insert(indices.end(), compiled->accounts.begin(), compiled->accounts.end());
    EXPECT_EQ(indices, c.indices);
    EXPECT_EQ(compiled->data, instruction.data);
  }
}

// Message::create takes no valid_from and stamps the wall clock in milliseconds since the epoch,
// so the value must lie between readings taken before and after the call.
TEST(Message, CreateStampsTheCurrentTime) {
  const auto now = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  const auto before = now();
  const Message message = Message::create({}, key(1), 0, false);
  EXPECT_GE(message.valid_from, before);
  EXPECT_LE(message.valid_from, now());
}

}  // namespace
}  // namespace tavro::sdk
