#include <gtest/gtest.h>

#include "sdk/loader_riscv.hpp"
#include "sdk/loader_wasm.hpp"
#include "sdk/system_instruction.hpp"
#include "tests/cpp/support/hex.hpp"

namespace tavro::sdk {
namespace {

using test::to_hex;

Pubkey key(std::uint8_t fill) {
  Pubkey::Bytes bytes{};
  bytes.fill(fill);
  return Pubkey(bytes);
}

const AccountMeta S(const Pubkey& k) { return {k, true, false}; }
const AccountMeta SW(const Pubkey& k) { return {k, true, true}; }
const AccountMeta W(const Pubkey& k) { return {k, false, true}; }

TEST(ProgramIds, MatchTheirBase58Names) {
  EXPECT_EQ(system_program::kId.to_string(), "11111111111111111111111111111111");
  EXPECT_EQ(RiscVLoaderInstruction::kProgramId.to_string(),
            "RiscVLoader11111111111111111111111111111111");
  EXPECT_EQ(qiv_wasm_v1_loader::kId.to_string(), "QivWasmV1Loader1111111111111111111111111111");
}

TEST(SystemInstruction, EncodesTransferAndCreateAccount) {
  const Instruction transfer = system_instruction::transfer(key(1), key(2), 1);
  EXPECT_EQ(transfer.program_id, Pubkey{});
  EXPECT_EQ(transfer.accounts, (std::vector{SW(key(1)), W(key(2))}));
  EXPECT_EQ(to_hex(transfer.data), "02000000" "0100000000000000");

  const Instruction create =
      system_instruction::create_account(key(1), key(2), 0x0102030405060708, 0x20, key(0xAA));
  EXPECT_EQ(create.program_id, Pubkey{});
  EXPECT_EQ(create.accounts, (std::vector{SW(key(1)), SW(key(2))}));
  EXPECT_EQ(create.data.size(), 52u);
  EXPECT_EQ(to_hex(create.data),
            "00000000" "0807060504030201" "2000000000000000" + to_hex(key(0xAA).bytes()));
}

TEST(LoaderInstruction, BothLoadersShareTheEncoding) {
  const Pubkey program = key(3), authority = key(4), recipient = key(5);
  const std::vector<std::uint8_t> bytes{0xDE, 0xAD, 0xBF};
  struct Loader {
    Pubkey id;
    Instruction write, set_length, deploy, retract;
  } loaders[] = {
      {RiscVLoaderInstruction::kProgramId,
       RiscVLoaderInstruction::write(program, authority, 0x100, bytes),
       RiscVLoaderInstruction::set_program_length(program, authority, 0x01020304, recipient),
       RiscVLoaderInstruction::deploy(program, authority),
       RiscVLoaderInstruction::retract(program, authority)},
      {qiv_wasm_v1_loader::kId, qiv_wasm_v1_loader::instruction::write(program, authority, 0x100, bytes),
       qiv_wasm_v1_loader::instruction::set_program_length(program, authority, 0x01020304, recipient),
       qiv_wasm_v1_loader::instruction::deploy(program, authority),
       qiv_wasm_v1_loader::instruction::retract(program, authority)},
  };
  for (const Loader& loader : loaders) {
    SCOPED_TRACE(loader.id.to_string());
    for (const Instruction* ix : {&loader.write, &loader.set_length, &loader.deploy, &loader.retract}) {
      EXPECT_EQ(ix->program_id, loader.id);
    }
    EXPECT_EQ(to_hex(loader.write.data), "00000000" "00010000" "0300000000000000" "deadbf");
    EXPECT_EQ(loader.write.accounts, (std::vector{W(program), S(authority)}));
    EXPECT_EQ(to_hex(loader.set_length.data), "02000000" "04030201");
    EXPECT_EQ(loader.set_length.accounts, (std::vector{W(program), S(authority), W(recipient)}));
    EXPECT_EQ(to_hex(loader.deploy.data), "03000000");
    EXPECT_EQ(loader.deploy.accounts, (std::vector{W(program), S(authority)}));
    EXPECT_EQ(to_hex(loader.retract.data), "04000000");
    EXPECT_EQ(loader.retract.accounts, (std::vector{W(program), S(authority)}));
  }
}

TEST(LoaderInstruction, CreateBufferFundsThenSizesTheBuffer) {
  const Pubkey payer = key(1), buffer = key(2);
  const auto riscv = RiscVLoaderInstruction::create_buffer(payer, buffer, 500, payer, 77, payer);
  ASSERT_EQ(riscv.size(), 2u);
  EXPECT_EQ(riscv[0], system_instruction::create_account(payer, buffer, 500, 0,
                                                         RiscVLoaderInstruction::kProgramId));
  EXPECT_EQ(riscv[1], RiscVLoaderInstruction::set_program_length(buffer, payer, 77, payer));

  const auto wasm = qiv_wasm_v1_loader::instruction::create_buffer(payer, buffer, 500, payer, 77, payer);
  ASSERT_EQ(wasm.size(), 2u);
  EXPECT_EQ(wasm[0], system_instruction::create_account(payer, buffer, 500, 0, qiv_wasm_v1_loader::kId));
  EXPECT_EQ(wasm[1], qiv_wasm_v1_loader::instruction::set_program_length(buffer, payer, 77, payer));
}

}  // namespace
}  // namespace tavro::sdk
