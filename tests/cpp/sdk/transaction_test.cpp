/*
 * Tests compact-u16 length prefixes and the building, signing and serializing of Message and
 * Transaction. A serialized transaction is a compact-u16 signature count, 64-byte signatures, and
 * then the message. The message holds a 3-byte header, the keys, an 8-byte valid_from, an 8-byte
 * prefix, one occ byte, and the instructions. Keypairs come from fixed seeds and are checked with
 * libsodium. Wrong signers make new_signed_with_payer throw core::Panic, and counts above 65535
 * are refused.
 */
#include "sdk/transaction.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <string>

#include "core/panic.hpp"
#include "sdk/compact_u16.hpp"
#include "tests/cpp/support/hex.hpp"

namespace tavro::sdk {
namespace {

using test::to_hex;

// The same fill byte always gives the same keypair, because the seed is 32 copies of it.
Keypair keypair(std::uint8_t fill) {
  std::array<std::uint8_t, 32> seed{};
  seed.fill(fill);
  return Keypair::from_seed(seed);
}

Pubkey key(std::uint8_t fill) {
  Pubkey::Bytes bytes{};
  bytes.fill(fill);
  return Pubkey(bytes);
}

// True when libsodium's detached Ed25519 check returns 0 for this signature, message and key.
bool verifies(const Signature& signature, std::span<const std::uint8_t> message, const Pubkey& key) {
  return crypto_sign_verify_detached(signature.bytes().data(), message.data(), message.size(),
                                     key.bytes().data()) == 0;
}

// Seven bits go in each byte, low bits first, with the top bit marking that more bytes follow: 128
// is 80 01, 16384 is 80 80 01, and 65535 is ff ff 03.
TEST(CompactU16, BoundaryTable) {
  const std::pair<std::uint64_t, std::string> table[] = {
      {0, "00"},         {1, "01"},         {127, "7f"},     {128, "8001"},
      {255, "ff01"},     {16383, "ff7f"},   {16384, "808001"}, {65535, "ffff03"},
  };
  for (const auto& [value, bytes] : table) {
    SCOPED_TRACE(value);
    const auto encoded = compact_u16::encode(value);
    ASSERT_TRUE(encoded);
    EXPECT_EQ(to_hex(*encoded), bytes);
  }
  EXPECT_EQ(compact_u16::encode(65536).error().to_string(), "length larger than u16");
  EXPECT_FALSE(compact_u16::encode(std::uint64_t{1} << 40));
}

// Payer only, no instructions: 01 00 00 | 01 | key | valid_from | prefix | occ | 00.
TEST(Transaction, SmallestSignedTransactionBytes) {
  const Keypair payer = keypair(7);
  const Keypair* signers[] = {&payer};
  const Transaction transaction = Transaction::new_signed_with_payer(
      {}, payer.pubkey(), signers, -1, 0x0807060504030201, true);

  const auto message = transaction.message_data();
  ASSERT_EQ(message.size(), 54u);
  // A valid_from of -1 is written as eight 0xff bytes, and the prefix 0x0807060504030201 is
  // written little-endian as 01 … 08; the total is 3 + 1 + 32 + 8 + 8 + 1 + 1 = 54.
  EXPECT_EQ(to_hex(message), "010000" "01" + to_hex(payer.pubkey().bytes()) + "ffffffffffffffff" +
                              "0102030405060708" "01" "00");

  const auto bytes = transaction.serialize();
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), 119u);
  EXPECT_EQ((*bytes)[0], 1);
  EXPECT_EQ(to_hex(std::span(*bytes).subspan(1, 64)), to_hex(transaction.signatures[0].bytes()));
  EXPECT_EQ(to_hex(std::span(*bytes).subspan(65)), to_hex(message));
  EXPECT_TRUE(verifies(transaction.signatures[0], message, payer.pubkey()));
}

TEST(Transaction, InstructionPrefixesFollowTheirLengths) {
  for (const std::size_t length : {0u, 127u, 128u}) {
    SCOPED_TRACE(length);
    const Instruction instruction{key(3), {{key(4), false, true}}, std::vector<std::uint8_t>(length, 0xAB)};
    const Message message = Message::new_with_valid_from({&instruction, 1}, key(1), 0, 0, false);
    const auto bytes = message.serialize();
    // ... 00 (occ) | 01 (one instruction) | program index | 01 account | index | data prefix.
    const std::size_t at = 3 + 1 + 3 * 32 + 8 + 8 + 1 + 1;
    // Keys end up as key(1) at 0, key(4) at 1 and the program key(3) at 2, so the instruction
    // reads program 2, one account, index 1.
    EXPECT_EQ(to_hex(std::span(bytes).subspan(at, 3)), "020101");
    // 127 and 128 straddle the point where the data prefix grows from one byte to two.
    const std::string prefix = to_hex(*compact_u16::encode(length));
    EXPECT_EQ(to_hex(std::span(bytes).subspan(at + 3, prefix.size() / 2)), prefix);
    EXPECT_EQ(bytes.size(), at + 3 + prefix.size() / 2 + length);
  }
}

TEST(Transaction, UnsignedSlotsAndSigningPositions) {
  Message message;
  message.header = {2, 0, 1};
  message.account_keys = {key(1), key(2), key(3)};
  Transaction transaction = Transaction::new_unsigned(message);
  ASSERT_EQ(transaction.signatures.size(), 2u);
  EXPECT_FALSE(transaction.is_signed());
  transaction.signatures[0] = Signature(Signature::Bytes{1});
  EXPECT_FALSE(transaction.is_signed());
  transaction.signatures[1] = Signature(Signature::Bytes{2});
  EXPECT_TRUE(transaction.is_signed());
  // With no required signatures there is nothing to sign, so an empty message counts as signed.
  EXPECT_TRUE(Transaction::new_unsigned(Message{}).is_signed());

  const std::vector<Pubkey> asked{key(2), key(3), key(9), key(2), key(1)};
  const auto positions = transaction.get_signing_keypair_positions(asked);
  ASSERT_TRUE(positions);
  // Only the first two keys can sign: key(2) is at 1, key(3) sits past the signers, key(9) is
  // absent, and a repeated key answers again.
  EXPECT_EQ(*positions, (std::vector<std::optional<std::size_t>>{1, std::nullopt, std::nullopt, 1, 0}));

  transaction.message.account_keys.resize(1);
  // With one key left for two signature slots, the lookup fails instead of answering.
  EXPECT_EQ(transaction.get_signing_keypair_positions(asked).error().debug(), "InvalidAccountIndex");
}

TEST(Transaction, SignsWithPayerAndProgramAtTheirPositions) {
  const Keypair payer = keypair(1), program = keypair(2);
  const Instruction instruction{key(0), {{program.pubkey(), true, true}, {key(5), false, true}}, {1, 2}};
  // Keypairs given in the opposite order of their message positions.
  const Keypair* signers[] = {&program, &payer};
  // Signatures follow message positions, not the order of the signers: payer at 0, program at 1.
  const Transaction first = Transaction::new_signed_with_payer({&instruction, 1}, payer.pubkey(),
                                                               signers, 1234, 99, false);
  EXPECT_EQ(first.message.valid_from, 1234);
  EXPECT_EQ(first.message.account_keys[0], payer.pubkey());
  EXPECT_EQ(first.message.account_keys[1], program.pubkey());
  const auto message = first.message_data();
  EXPECT_TRUE(verifies(first.signatures[0], message, payer.pubkey()));
  EXPECT_TRUE(verifies(first.signatures[1], message, program.pubkey()));

  const Transaction second = Transaction::new_signed_with_payer({&instruction, 1}, payer.pubkey(),
                                                                signers, 1234, 99, false);
  // Ed25519 signing is deterministic, so the same inputs give byte-identical transactions.
  EXPECT_EQ(first.serialize(), second.serialize());
}

TEST(Transaction, WrongSignersStopTheOperation) {
  const Keypair payer = keypair(1), program = keypair(2), stranger = keypair(3);
  const Instruction instruction{key(0), {{program.pubkey(), true, true}}, {}};
  const auto message_of = [&](std::span<const Keypair* const> signers) -> std::string {
    try {
      Transaction::new_signed_with_payer({&instruction, 1}, payer.pubkey(), signers, 0, 0, false);
    } catch (const core::Panic& panic) {
      return panic.what();
    }
    return "no panic";
  };
  const Keypair* missing[] = {&payer};
  const Keypair* foreign[] = {&payer, &stranger};
  // One keypair for two required signers reports NotEnoughSigners; a key outside the message
  // reports KeypairPubkeyMismatch.
  EXPECT_EQ(message_of(missing), "Transaction::sign failed with error NotEnoughSigners");
  EXPECT_EQ(message_of(foreign), "Transaction::sign failed with error KeypairPubkeyMismatch");
}

TEST(Transaction, WriterRefusesCountsAboveU16BeforeWriting) {
  Transaction too_many_signatures;
  too_many_signatures.signatures.resize(65536);
  EXPECT_EQ(too_many_signatures.serialize().error(), compact_u16::LengthError{});

  Transaction big_data;
  big_data.message.account_keys = {key(1)};
  big_data.message.instructions.push_back({0, {}, std::vector<std::uint8_t>(65536)});
  EXPECT_EQ(big_data.serialize().error(), compact_u16::LengthError{});
  // Message::serialize throws core::Panic on the same oversized data.
  EXPECT_THROW(big_data.message.serialize(), core::Panic);

  big_data.message.instructions[0].data.pop_back();
  // The total is the 00 signature count, a 3-byte header, key count 1, one 32-byte key, 17 bytes
  // of valid_from, prefix and occ, the instruction count, the program index, the account count,
  // the prefix ff ff 03, and 65535 data bytes.
  EXPECT_EQ(big_data.serialize()->size(), 1 + 3 + 1 + 32 + 17 + 1 + 1 + 1 + 3 + 65535u);
}

}  // namespace
}  // namespace tavro::sdk
