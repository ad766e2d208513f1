/*
 * Checks that the system and loader instruction builders produce the expected program id, ordered
 * account metas and little-endian data bytes. Each expected account list is built from key, which
 * gives a key with all 32 bytes equal, and S, SW and W, which give metas with set signer and
 * writable flags. The loader test runs one set of expectations against both loaders, so the two
 * must encode identically and differ only in program id.
 */
#include <gtest/gtest.h>

#include "sdk/loader_instruction.hpp"
#include "sdk/system_instruction.hpp"
#include "tests/cpp/support/hex.hpp"

namespace tavro::sdk {
namespace {

using test::to_hex;

// Distinct fill bytes give distinct keys whose hex and base58 forms are easy to tell apart in
// failure output.
Pubkey key(std::uint8_t fill) {
  Pubkey::Bytes bytes{};
  bytes.fill(fill);
  return Pubkey(bytes);
}

// Brace order is {key, is_signer, is_writable}: S is a read-only signer, SW a writable signer and
// W a writable non-signer.
const AccountMeta S(const Pubkey& k) { return {k, true, false}; }
const AccountMeta SW(const Pubkey& k) { return {k, true, true}; }
const AccountMeta W(const Pubkey& k) { return {k, false, true}; }

TEST(ProgramIds, MatchTheirBase58Names) {
  EXPECT_EQ(system_program::kId.to_string(), "11111111111111111111111111111111");
  EXPECT_EQ(RiscVLoaderInstruction.program_id.to_string(),
            "RiscVLoader11111111111111111111111111111111");
  EXPECT_EQ(QivWasmV1LoaderInstruction.program_id.to_string(), "QivWasmV1Loader1111111111111111111111111111");
}

TEST(SystemInstruction, EncodesTransferAndCreateAccount) {
  const Instruction transfer = system_instruction::transfer(key(1), key(2), 1);
  EXPECT_EQ(transfer.program_id, Pubkey{});
  EXPECT_EQ(transfer.accounts, (std::vector{SW(key(1)), W(key(2))}));
  // The data is a 4-byte little-endian tag, 2 for transfer, followed by the amount as 8
  // little-endian bytes, so an amount of 1 gives 01 and then seven zero bytes.
  EXPECT_EQ(to_hex(transfer.data), "02000000" "0100000000000000");

  const Instruction create =
      system_instruction::create_account(key(1), key(2), 0x0102030405060708, 0x20, key(0xAA));
  EXPECT_EQ(create.program_id, Pubkey{});
  // Unlike transfer, the second account here must also sign.
  EXPECT_EQ(create.accounts, (std::vector{SW(key(1)), SW(key(2))}));
  // 52 bytes is the 4-byte tag, two 8-byte integers and the 32-byte owner key.
  EXPECT_EQ(create.data.size(), 52u);
  EXPECT_EQ(to_hex(create.data),
            "00000000" "0807060504030201" "2000000000000000" + to_hex(key(0xAA).bytes()));
}

TEST(LoaderInstruction, BothLoadersShareTheEncoding) {
  const Pubkey program = key(3), authority = key(4), recipient = key(5);
  const std::vector<std::uint8_t> bytes{0xDE, 0xAD, 0xBF};
  // SCOPED_TRACE adds the loader's base58 id to any failure, so the loader that failed can be
  // identified.
  for (const LoaderInstruction& loader : {RiscVLoaderInstruction, QivWasmV1LoaderInstruction}) {
    SCOPED_TRACE(loader.program_id.to_string());
    const Instruction write = loader.write(program, authority, 0x100, bytes);
    const Instruction set_length = loader.set_program_length(program, authority, 0x01020304, recipient);
    const Instruction deploy = loader.deploy(program, authority);
    const Instruction retract = loader.retract(program, authority);
    for (const Instruction* ix : {&write, &set_length, &deploy, &retract}) {
      EXPECT_EQ(ix->program_id, loader.program_id);
    }
    // Tag 0, then the offset 0x100 as 4 little-endian bytes (00 01 00 00), then the payload length
    // 3 as 8 little-endian bytes, then the raw payload.
    EXPECT_EQ(to_hex(write.data), "00000000" "00010000" "0300000000000000" "deadbf");
    EXPECT_EQ(write.accounts, (std::vector{W(program), S(authority)}));
    // Tag 2 with a 4-byte length, so 0x01020304 becomes 04 03 02 01.
    EXPECT_EQ(to_hex(set_length.data), "02000000" "04030201");
    EXPECT_EQ(set_length.accounts, (std::vector{W(program), S(authority), W(recipient)}));
    // deploy and retract carry only their tags, 3 and 4.
    EXPECT_EQ(to_hex(deploy.data), "03000000");
    EXPECT_EQ(deploy.accounts, (std::vector{W(program), S(authority)}));
    EXPECT_EQ(to_hex(retract.data), "04000000");
    EXPECT_EQ(retract.accounts, (std::vector{W(program), S(authority)}));

    // The expected pair shows how arguments map: the first two and 500 go to create_account with
    // space 0 and the loader as owner, and set_program_length then takes the second argument as
    // program, the fourth as authority, 77 as length and the sixth as recipient.
    const auto buffer = loader.create_buffer(key(1), key(2), 500, key(1), 77, key(1));
    ASSERT_EQ(buffer.size(), 2u);
    EXPECT_EQ(buffer[0], system_instruction::create_account(key(1), key(2), 500, 0, loader.program_id));
    EXPECT_EQ(buffer[1], loader.set_program_length(key(2), key(1), 77, key(1)));
  }
}


}  // namespace
}  // namespace tavro::sdk
