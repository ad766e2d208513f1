#include <gtest/gtest.h>

#include <vector>

#include "cdk/transaction/builder.hpp"
#include "sdk/message.hpp"
#include "cdk/keyring/keyring.hpp"
#include "core/diagnostics.hpp"
#include "tests/cpp/support/hex.hpp"

namespace {

using namespace tavro::cdk;
using namespace tavro::cdk::transaction;
using tavro::sdk::Pubkey;

Pubkey key(std::uint8_t first, std::uint8_t last = 0) {
  Pubkey::Bytes bytes{};
  bytes[0] = first;
  bytes[31] = last;
  return Pubkey(bytes);
}

TEST(TransactionBuilder, EmptyMessageIs54Bytes) {
  const Pubkey payer = key(9);
  TransactionBuilder builder(payer, -1, 0x0102030405060708);
  builder.occ = true;
  const auto message = builder.build().value();
  ASSERT_EQ(message.size(), 54u);
  EXPECT_EQ(message[0], 1);
  EXPECT_EQ(message[1], 0);
  EXPECT_EQ(message[2], 0);
  EXPECT_EQ(message[3], 1);
  EXPECT_EQ(std::vector<std::uint8_t>(message.begin() + 4, message.begin() + 36),
            std::vector<std::uint8_t>(payer.bytes().begin(), payer.bytes().end()));
  EXPECT_EQ(tavro::test::to_hex(std::span(message).subspan(36, 16)), "ffffffffffffffff0807060504030201");
  EXPECT_EQ(message[52], 1);  // occ
  EXPECT_EQ(message[53], 0);  // no instructions
}

TEST(TransactionBuilder, TransferMessageAndTransactionSizes) {
  const Pubkey payer = key(5), to = key(3);
  TransactionBuilder builder(payer, 0, 0);
  builder.add_transfer_instruction(payer, to, 1000);
  const auto message = builder.build().value();
  ASSERT_EQ(message.size(), 135u);
  // header (1, 0, 1); keys payer, to, system program
  EXPECT_EQ(message[0], 1);
  EXPECT_EQ(message[1], 0);
  EXPECT_EQ(message[2], 1);
  EXPECT_EQ(message[3], 3);
  EXPECT_EQ(message[4 + 32], 3);  // `to` second
  // instruction: program 2, accounts [0, 1], 12 data bytes: tag 2 then 1000
  EXPECT_EQ(tavro::test::to_hex(std::span(message).subspan(4 + 96 + 17)),
            "01020200010c02000000e803000000000000");

  const std::vector<std::uint8_t> signature(64, 0xAB);
  const std::span<const std::uint8_t> signatures[] = {signature};
  const auto transaction = serialize_transaction(signatures, message).value();
  EXPECT_EQ(transaction.size(), 200u);
  EXPECT_EQ(transaction[0], 1);
}

TEST(TransactionBuilder, MergesFlagsAndOrdersKeysByClassThenBytes) {
  const Pubkey payer = key(0x50), a = key(0x40), b = key(0x30), c = key(0x20), program = key(0x10);
  TransactionBuilder builder(payer, 0, 0);
  builder.add_instruction({program, {{c, false, false}, {b, true, false}, {a, false, true}}, {}});
  // b becomes signer-writable through the second instruction; the payer named
  // read-only stays first and writable; the program named writable stays writable.
  builder.add_instruction({program, {{b, false, true}, {payer, false, false}, {c, false, false},
                                     {c, false, false}}, {7}});
  builder.add_instruction({a, {{program, false, true}}, {}});
  const auto message = builder.build().value();
  // header: signers payer, b; none read-only signed; c read-only unsigned.
  EXPECT_EQ(message[0], 2);
  EXPECT_EQ(message[1], 0);
  EXPECT_EQ(message[2], 1);
  ASSERT_EQ(message[3], 5);
  const Pubkey expected[] = {payer, b, program, a, c};  // writable ones sorted: 0x10 < 0x40
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(message[4 + 32 * i], expected[i].bytes()[0]) << i;
  }
  const std::size_t first = 4 + 5 * 32 + 17 + 1;
  EXPECT_EQ(tavro::test::to_hex(std::span(message).subspan(first)),
            "0203040103"          // program 2, accounts c, b, a
            "00"                  // no data
            "020401000404"        // program 2, accounts b, payer, c, c
            "0107"                // data [7]
            "03010200");          // program a, account program, no data
}

TEST(TransactionBuilder, LengthPrefixesAndTheirLimit) {
  const struct {
    std::size_t length;
    const char* prefix;  // "" when the build must fail
  } cases[] = {
      {127, "7f"}, {128, "8001"}, {200, "c801"}, {16383, "ff7f"},
      {16384, "808001"}, {32767, "ffff01"}, {32768, ""},
  };
  const Pubkey payer = key(1), program = key(2);
  for (const auto& c : cases) {
    TransactionBuilder builder(payer, 0, 0);
    builder.add_instruction({program, {}, std::vector<std::uint8_t>(c.length, 0x55)});
    const auto message = builder.build();
    if (*c.prefix == '\0') {
      ASSERT_FALSE(message);
      EXPECT_EQ(message.error().to_string(), "Transaction error: Array too large (max 32767 items)");
      continue;
    }
    ASSERT_TRUE(message) << c.length;
    const std::size_t data_prefix_at = 4 + 64 + 17 + 1 + 1 + 1;
    const std::size_t prefix_size = std::string_view(c.prefix).size() / 2;
    EXPECT_EQ(tavro::test::to_hex(std::span(*message).subspan(data_prefix_at, prefix_size)), c.prefix);
    EXPECT_EQ(message->size(), data_prefix_at + prefix_size + c.length);
  }
}

TEST(TransactionBuilder, RefusesMoreKeysThanOneByteCanIndex) {
  // Besides the payer and the program: `signers` signing read-only keys, then
  // `others` read-only keys that do not sign; the program may sign too.
  const struct {
    int signers;
    int others;
    bool program_signs;
    const char* error;  // "" when the build must succeed
  } cases[] = {
      {0, 255, false, "Transaction error: Too many account keys: 257 (max 256)"},
      {254, 0, false, ""},  // 256 keys, 255 of them sign
      {254, 0, true, "Transaction error: Too many accounts of one kind for the message header (max 255)"},
  };
  for (const auto& c : cases) {
    TransactionBuilder builder(key(0xFF, 0xFF), 0, 0);
    const Pubkey program = key(0xFE);
    Instruction instruction{program, {}, {}};
    for (int i = 0; i < c.signers + c.others; ++i) {
      instruction.accounts.push_back({key(static_cast<std::uint8_t>(i), 1), i < c.signers, false});
    }
    if (c.program_signs) {
      instruction.accounts.push_back({program, true, false});
    }
    builder.add_instruction(instruction);
    const auto message = builder.build();
    if (*c.error != '\0') {
      ASSERT_FALSE(message) << c.signers;
      EXPECT_EQ(message.error().to_string(), c.error);
      continue;
    }
    ASSERT_TRUE(message) << message.error().to_string();
    EXPECT_EQ(tavro::test::to_hex(std::span(*message).first(5)), "fffe018002");  // header, 256 keys
  }
}

TEST(TransactionBuilder, BuildIsRepeatable) {
  TransactionBuilder builder(key(1), 7, 8);
  builder.add_transfer_instruction(key(1), key(2), 5);
  const auto first = builder.build().value();
  EXPECT_EQ(builder.build().value(), first);
  builder.add_transfer_instruction(key(1), key(3), 5);
  EXPECT_NE(builder.build().value(), first);
}

TEST(SerializeTransaction, SignatureChecks) {
  const std::vector<std::uint8_t> message = {1, 2, 3};
  EXPECT_EQ(serialize_transaction({}, message).value(), (std::vector<std::uint8_t>{0, 1, 2, 3}));
  const std::vector<std::uint8_t> short_signature(63);
  const std::span<const std::uint8_t> signatures[] = {short_signature};
  EXPECT_EQ(serialize_transaction(signatures, message).error().to_string(),
            "Transaction error: Invalid signature length");
}

}  // namespace

namespace {

// The builder writes through the ledger's message compiler; its own steps
// (the payer, the timestamp, the prefix, the flag) must reach the message as
// the ledger's compilation of the same instructions places them.
TEST(TransactionBuilder, AgreesWithTheLedgerMessage) {
  const Pubkey payer = key(0x77), a = key(0x10), b = key(0x90), program = key(0x42);
  const Instruction instructions[] = {
      transfer_instruction(payer, a, 42),
      {program, {{b, true, false}, {a, false, true}, {b, false, false}, {payer, false, false}}, {1, 2, 3}},
      {b, {}, std::vector<std::uint8_t>(300, 9)},
  };
  TransactionBuilder builder(payer, -5, 77);
  builder.occ = true;
  for (const auto& instruction : instructions) {
    builder.add_instruction(instruction);
  }
  const auto ledger = tavro::sdk::Message::new_with_valid_from(instructions, payer, -5, 77, true);
  EXPECT_EQ(builder.build().value(), ledger.serialize());
}

}  // namespace

namespace {

Keyring keyring_with_pairs() {
  std::array<std::uint8_t, 32> seed{};
  seed.fill(3);
  Keyring keyring("signer", tavro::sdk::Keypair::from_seed(seed), std::nullopt, std::nullopt);
  seed.fill(4);
  keyring.add_keypair(DerivedKeypair(tavro::sdk::Keypair::from_seed(seed), 1, std::nullopt));
  return keyring;
}

TEST(TransactionBuilder, SignsWithTheChosenPair) {
  const Keyring keyring = keyring_with_pairs();
  TransactionBuilder builder(keyring.pubkey(), 0, 0);
  builder.add_transfer_instruction(keyring.pubkey(), key(8), 1);
  const auto message = builder.build().value();

  const auto check = [&](const Result<std::vector<std::uint8_t>>& transaction, std::uint32_t pair) {
    ASSERT_TRUE(transaction) << transaction.error().to_string();
    ASSERT_EQ(transaction->size(), 1 + 64 + message.size());
    EXPECT_EQ((*transaction)[0], 1);
    EXPECT_TRUE(std::equal(message.begin(), message.end(), transaction->begin() + 65));
    const auto expected = keyring.get_keypair(pair)->sign(message);
    EXPECT_TRUE(std::equal(expected.bytes().begin(), expected.bytes().end(), transaction->begin() + 1));
  };
  check(builder.sign(keyring), 0);
  check(builder.sign_with_keypair(keyring, 1), 1);
  check(builder.sign_with_account(keyring, 1), 1);
  builder.account_index = 1;
  check(builder.sign(keyring), 1);
  check(builder.sign_with_keypair(keyring, 0), 0);
}

TEST(TransactionBuilder, MissingPairIsReportedWithItsFullIndex) {
  const Keyring keyring = keyring_with_pairs();
  TransactionBuilder builder(keyring.pubkey(), 0, 0);
  const struct {
    std::uint64_t index;
    const char* error;
  } cases[] = {
      {5, "Keyring error: Keypair index 5 not found"},
      {4294967296, "Keyring error: Keypair index 4294967296 not found"},
      {4294967297, "Keyring error: Keypair index 4294967297 not found"},
  };
  for (const auto& c : cases) {
    builder.account_index = c.index;
    const auto transaction = builder.sign(keyring);
    ASSERT_FALSE(transaction) << c.index;
    EXPECT_EQ(transaction.error().to_string(), c.error);
  }
  EXPECT_EQ(builder.sign_with_keypair(keyring, 5).error().to_string(),
            "Keyring error: Keypair index 5 not found");
}

TEST(ConvertKeyringToKeypair, GivesTheActivePairAndReportsIt) {
  tavro::core::diag::Capture capture(tavro::core::diag::Level::Debug, "tavro_cdk::utils");
  Keyring keyring = keyring_with_pairs();
  ASSERT_TRUE(keyring.set_active_keypair(1));
  const auto keypair = convert_keyring_to_keypair(keyring).value();
  EXPECT_EQ(keypair.pubkey(), keyring.pubkey());
  const std::vector<std::uint8_t> message = {5, 6, 7};
  EXPECT_EQ(keypair.sign_message(message), keyring.sign(message));

  const auto entries = capture.entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].fields.at(0).name, "keypair_length");
  EXPECT_EQ(entries[0].fields.at(0).value, "32");
  EXPECT_EQ(entries[1].fields.at(0).name, "tavro_s_pubkey");
  EXPECT_EQ(entries[1].fields.at(0).value, keyring.pubkey_string());
}

}  // namespace
