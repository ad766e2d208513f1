// ProgramDeployment::deploy against an in-process fake client: which
// transactions it sends, in which order relative to its waits, and how it
// fails. The same procedure runs against the local ledger node in the
// Python tests, which check what the ledger ends up holding.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cdk/program/deployment.hpp"
#include "core/diagnostics.hpp"
#include "core/little_endian.hpp"
#include "program_fake_client.hpp"
#include "sdk/system_instruction.hpp"

namespace tavro::cdk::program {
namespace {

using namespace std::chrono_literals;
using testing::FakeRpcClient;
using testing::rpc_error;
using testing::Statuses;
using Bytes = std::vector<std::uint8_t>;

// Program bytes from memory: a RISC-V image of `size` bytes.
class MemorySource final : public ProgramDataSource {
 public:
  // Fills the image with 0x11 and writes as much of the four-byte magic as fits, so sizes under 4
  // carry only part of it.
  explicit MemorySource(std::size_t size) : bytes_(size, 0x11) {
    const Bytes magic = {0x50, 0x56, 0x4D, 0x00};
    std::copy(magic.begin(), magic.begin() + std::min<std::size_t>(4, size), bytes_.begin());
  }
  // Hands back a copy of the same bytes on every call.
  Result<Bytes> load_program_data() const override { return bytes_; }

 private:
  Bytes bytes_;
};

// What a test reads back from a sent transaction.
struct SentInstruction {
  sdk::Pubkey program_id;
  Bytes data;
};
struct SentTransaction {
  // Number of signatures read from the wire.
  std::size_t signatures = 0;
  std::vector<sdk::Pubkey> keys;
  // The eight bytes read right after valid_from.
  std::uint64_t config_hash_prefix = 0;
  std::vector<SentInstruction> instructions;
};

// Reads the wire form far enough for the tests; counts below 128 only.
SentTransaction read_transaction(const Bytes& wire) {
  SentTransaction out;
  std::size_t at = 0;
  auto byte = [&] { return wire.at(at++); };
  auto bytes = [&](std::size_t n) {
    Bytes taken(wire.begin() + static_cast<std::ptrdiff_t>(at), wire.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
    return taken;
  };
  auto count = [&] {
    const std::uint16_t first = byte();
    if (first < 0x80) {
      return first;
    }
    return static_cast<std::uint16_t>((first & 0x7F) | (byte() << 7));  // below 2^14 here
  };
  out.signatures = count();
  // Skips 64 bytes per signature and the 3-byte header to reach the key count.
  at += 64 * out.signatures + 3;  // signatures, header
  const std::size_t keys = count();
  for (std::size_t i = 0; i < keys; ++i) {
    sdk::Pubkey::Bytes key{};
    const Bytes taken = bytes(32);
    std::copy(taken.begin(), taken.end(), key.begin());
    out.keys.emplace_back(key);
  }
  at += 8;  // valid_from
  out.config_hash_prefix = core::read_u64_le(wire.data() + at);
  at += 9;  // prefix, occ
  const std::size_t instructions = count();
  for (std::size_t i = 0; i < instructions; ++i) {
    const std::uint8_t program = byte();
    // Each account index is taken as one byte, so the count is also the number of bytes to skip.
    at += count();  // account indices
    const std::size_t data = count();
    // The program index refers into the key list; at() throws if it is out of range.
    out.instructions.push_back({out.keys.at(program), bytes(data)});
  }
  return out;
}

// Skips the one-byte signature count and returns the first signature, which holds only while there
// are fewer than 128 signatures.
sdk::Signature read_signature(const Bytes& wire) {
  sdk::Signature::Bytes bytes{};
  std::copy_n(wire.begin() + 1, bytes.size(), bytes.begin());
  return sdk::Signature(bytes);
}

// An instruction's tag is its first four data bytes read as a little-endian u32.
std::uint32_t tag_of(const SentInstruction& instruction) { return core::read_u32_le(instruction.data.data()); }

class Deploy : public testing::OnRuntime {
 protected:

  void SetUp() override {
    // The account is missing at first, then owned by the loader and big enough.
    client->account = [](int call) -> Result<types::AccountInfo> {
      if (call == 0) {
        return std::unexpected(rpc_error("Account not found"));
      }
      return types::AccountInfo{.owner = loader_program_id(LoaderType::RiscV), .space = 1u << 30};
    };
  }

  Result<sdk::Pubkey> deploy(ProgramDeployment& deployment) {
    // Runs deploy with the fixture's payer, passing the result through the fixture base's finish.
    return finish(deployment.deploy(*client, payer), "the deployment");
  }

  static ProgramDeployment of_size(std::size_t size) {
    return ProgramDeployment(std::make_unique<MemorySource>(size));
  }

  // Tests that loop over cases replace the client and call SetUp again, so the account behaviour
  // is installed on the new fake.
  std::shared_ptr<FakeRpcClient> client = std::make_shared<FakeRpcClient>();
  // A fresh payer per test, holding one generated keypair and no mnemonic or path.
  Keyring payer{"payer", sdk::Keypair::generate(), std::nullopt, std::nullopt};
};

struct ChunkCase {
  std::size_t size;
  std::vector<std::string> sequence;  // after the first account query and the creation
};

std::vector<std::string> repeat(std::string what, int times) { return std::vector<std::string>(times, what); }

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& part : parts) {
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

TEST_F(Deploy, WritesChunksOneAfterAnotherAndConfirmsThemABatchAtATime) {
  // Chunks hold 3700 bytes and are confirmed 25 at a time. 3701 bytes make two chunks, 92500
  // exactly one full batch, and 92501 a full batch of 25 followed by a batch of one. Within a
  // batch, all sends come before any status check.
  const ChunkCase cases[] = {
      {1, concat({{"send", "status"}})},
      {3700, concat({{"send", "status"}})},
      {3701, concat({repeat("send", 2), repeat("status", 2)})},
      {25 * 3700, concat({repeat("send", 25), repeat("status", 25)})},
      {25 * 3700 + 1, concat({repeat("send", 25), repeat("status", 25), {"send", "status"}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    client = std::make_shared<FakeRpcClient>();
    SetUp();
    auto deployment = of_size(c.size);
    auto deployed = deploy(deployment);
    ASSERT_TRUE(deployed.has_value()) << deployed.error().to_string();
    EXPECT_EQ(*deployed, deployment.program_keypair().pubkey());

    const auto log = client->log();
    // Path choice, creation, the buffer wait's one poll, the chunks, then
    // the deploy instruction and its confirmation.
    const auto expected = concat({{"account", "send", "account"}, c.sequence, {"send", "status"}});
    EXPECT_EQ(log.sequence, expected);

    // Every send other than the first (creation) and the last (deploy) is a chunk write.
    const std::size_t chunks = log.sent.size() - 2;
    for (std::size_t i = 0; i < chunks; ++i) {
      const SentTransaction write = read_transaction(log.sent[1 + i]);
      ASSERT_EQ(write.instructions.size(), 1u);
      EXPECT_EQ(write.instructions[0].program_id, loader_program_id(LoaderType::RiscV));
      EXPECT_EQ(tag_of(write.instructions[0]), 0u);
      // Chunk i starts at i*3700; with 3701 bytes, chunk 1 has offset 3700 and length 1.
      EXPECT_EQ(core::read_u32_le(write.instructions[0].data.data() + 4), i * 3700);  // offset
      const std::size_t length = std::min<std::size_t>(3700, c.size - i * 3700);
      EXPECT_EQ(core::read_u64_le(write.instructions[0].data.data() + 8), length);
    }
    const SentTransaction last = read_transaction(log.sent.back());
    ASSERT_EQ(last.instructions.size(), 1u);
    // Loader tag 3 marks the final deploy instruction.
    EXPECT_EQ(tag_of(last.instructions[0]), 3u);
  }
}

TEST_F(Deploy, ANewBufferIsCreatedFundedAndSizedInOneTransactionWithTwoSignatures) {
  client->rent_minimum = 1000;
  auto deployment = of_size(10);
  ASSERT_TRUE(deploy(deployment).has_value());
  const SentTransaction creation = read_transaction(client->log().sent.at(0));
  // A new account needs both the payer and the program keypair to sign, with the payer first among
  // the keys.
  EXPECT_EQ(creation.signatures, 2u);
  EXPECT_EQ(creation.keys.at(0), payer.pubkey());
  EXPECT_EQ(creation.keys.at(1), deployment.program_keypair().pubkey());
  EXPECT_EQ(creation.config_hash_prefix, client->config_hash_prefix);
  ASSERT_EQ(creation.instructions.size(), 2u);
  EXPECT_EQ(creation.instructions[0].program_id, sdk::system_program::kId);
  EXPECT_EQ(tag_of(creation.instructions[0]), 0u);
  EXPECT_EQ(core::read_u64_le(creation.instructions[0].data.data() + 4), 1200u);  // 1000 × 1.2
  // Sizing is left to the loader's set-length instruction that follows.
  EXPECT_EQ(core::read_u64_le(creation.instructions[0].data.data() + 12), 0u);    // space
  // Loader tag 2 sets the program length, 10 bytes here.
  EXPECT_EQ(tag_of(creation.instructions[1]), 2u);
  EXPECT_EQ(core::read_u32_le(creation.instructions[1].data.data() + 4), 10u);  // program length
}

struct RedeployCase {
  const char* name;
  std::uint64_t balance;
  bool executable;
  std::vector<std::uint32_t> tags;  // system transfer 2, retract 4, set length 2 (loader)
  std::optional<std::uint64_t> transfer;
};

TEST_F(Deploy, AnExistingLoaderAccountIsToppedUpRetractedAndResized) {
  // A balance of 1200 or 5000 gets no transfer, while 100 gets a transfer of 1100, topping it up
  // to 1200. Retract (tag 4) is sent only when the account is executable, and set length always
  // comes last.
  const RedeployCase cases[] = {
      {"enough balance, not executable", 1200, false, {2}, std::nullopt},
      {"short balance, executable", 100, true, {2, 4, 2}, 1100},
      {"more than enough, executable", 5000, true, {4, 2}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    client = std::make_shared<FakeRpcClient>();
    // Every query sees the same existing account, so deploy takes the existing-account path.
    client->account = [&](int) -> Result<types::AccountInfo> {
      return types::AccountInfo{.nubrel = c.balance, .owner = loader_program_id(LoaderType::RiscV),
                                .executable = c.executable, .space = 1u << 20};
    };
    auto deployment = of_size(100);
    ASSERT_TRUE(deploy(deployment).has_value());
    const auto log = client->log();
    // The preparation is confirmed by signature before the buffer wait.
    EXPECT_EQ(log.sequence, (std::vector<std::string>{"account", "send", "status", "account", "send", "status",
                                                      "send", "status"}));
    const SentTransaction preparation = read_transaction(log.sent.at(0));
    // Only the payer signs, since no new account is created.
    EXPECT_EQ(preparation.signatures, 1u);
    ASSERT_EQ(preparation.instructions.size(), c.tags.size());
    for (std::size_t i = 0; i < c.tags.size(); ++i) {
      EXPECT_EQ(tag_of(preparation.instructions[i]), c.tags[i]);
    }
    if (c.transfer) {
      EXPECT_EQ(preparation.instructions[0].program_id, sdk::system_program::kId);
      EXPECT_EQ(core::read_u64_le(preparation.instructions[0].data.data() + 4), *c.transfer);
    }
    // The last preparation instruction carries the program length, 100.
    EXPECT_EQ(core::read_u32_le(preparation.instructions.back().data.data() + 4), 100u);
  }
}

TEST_F(Deploy, AnAccountOfAnotherOwnerIsRefusedBeforeAnythingIsSent) {
  // An account owned by the system program is refused for either loader type, with the loader's
  // name in the message.
  client->account = [](int) -> Result<types::AccountInfo> {
    return types::AccountInfo{.owner = sdk::system_program::kId, .space = 0};
  };
  for (const auto& [type, name] : {std::pair{LoaderType::RiscV, "RISC-V Loader"},
                                   std::pair{LoaderType::QivWasmV1, "QivWasmV1 Loader"}}) {
    auto deployment = of_size(3);  // too short for the RISC-V magic: the loader stays as set
    deployment.set_loader_type(type);
    auto deployed = deploy(deployment);
    ASSERT_FALSE(deployed.has_value());
    ASSERT_EQ(deployed.error().kind(), ErrorKind::Rpc);
    EXPECT_EQ(deployed.error().rpc_details()->message, std::string("Existing account is not owned by ") + name);
    // The ownership check runs before any transaction is sent.
    EXPECT_TRUE(client->log().sent.empty());
  }
}

TEST_F(Deploy, AChunkTheNodeFailsEndsTheDeployment) {
  const std::size_t failing_chunk = 27;
  // Fails only the status of chunk 27's signature, whose write is sent at position 28 because the
  // creation comes first; all other signatures report executed.
  client->statuses = [&](const sdk::Signature& signature, int) -> Result<Statuses> {
    const auto sent = client->log().sent;
    if (sent.size() > 1 + failing_chunk && signature == read_signature(sent[1 + failing_chunk])) {
      return Statuses{types::SignatureStatus{.slot = 2, .executed = false, .err = "InvalidAccountData"}};
    }
    return Statuses{testing::executed_status()};
  };
  // 30 chunks form a batch of 25 then a batch of 5, so the failing chunk falls in the second
  // batch.
  auto deployment = of_size(30 * 3700);
  auto deployed = deploy(deployment);
  ASSERT_FALSE(deployed.has_value());
  EXPECT_EQ(deployed.error().kind(), ErrorKind::Transaction);
  EXPECT_TRUE(deployed.error().to_string().starts_with("Transaction error: Chunk 27 (signature: "));
  EXPECT_TRUE(deployed.error().to_string().ends_with(") failed: InvalidAccountData"));
  // Nothing is sent after the failing batch: no further chunk, no deploy.
  EXPECT_EQ(client->log().sent.size(), 1u + 30u);
}

TEST_F(Deploy, AFailedSendEndsTheDeploymentWithoutAwaitingTheOpenBatch) {
  // Send 0 is the creation, so send 4 is the fourth chunk write.
  client->failing_send = 1 + 3;  // the fourth chunk write
  auto deployment = of_size(10 * 3700);
  auto deployed = deploy(deployment);
  ASSERT_FALSE(deployed.has_value());
  EXPECT_EQ(deployed.error().rpc_details()->message, "send refused");
  const auto log = client->log();
  // The log holds the creation and four chunk attempts, the refused one included.
  EXPECT_EQ(log.sent.size(), 5u);
  // The refused send comes before the batch of 10 is confirmed, and the creation is confirmed by
  // polling the account, so no status is ever requested.
  EXPECT_EQ(log.status_requests, 0);
}

// "name=value name=value" of an entry's fields.
std::string fields_text(const core::diag::Capture::Entry& entry) {
  std::string out;
  for (const auto& field : entry.fields) {
    // A space separates fields, with none before the first.
    out += (out.empty() ? "" : " ") + field.name + "=" + field.value;
  }
  return out;
}

TEST_F(Deploy, TheEventsAndSpansFollowTheRun) {
  // Records Info and above from targets under tavro_cdk::program.
  core::diag::Capture capture(core::diag::Level::Info, "tavro_cdk::program");
  auto deployment = of_size(3701);
  ASSERT_TRUE(deploy(deployment).has_value());
  std::vector<std::string> seen;
  std::vector<std::string> counts;
  for (const auto& entry : capture.entries()) {
    using core::diag::RecordKind;
    EXPECT_EQ(entry.target, "tavro_cdk::program::deployment");
    // Other record kinds map to nullptr and are left out of seen.
    const char* kind = entry.kind == RecordKind::Event       ? ""
                       : entry.kind == RecordKind::SpanOpen  ? "open "
                       : entry.kind == RecordKind::SpanClose ? "close "
                                                             : nullptr;
    if (kind != nullptr) {
      seen.push_back(kind + entry.message);
    }
    // Keeps the field text of the entries whose counts the test checks; for write_chunk only span
    // openings are taken, so each chunk appears once.
    if (entry.message == "Program data loaded" || entry.message == "Confirming chunk batch" ||
        entry.message == "Writing program chunks with batched confirmation" ||
        (entry.message == "write_chunk" && entry.kind == RecordKind::SpanOpen)) {
      counts.push_back(entry.message + ": " + fields_text(entry));
    }
  }
  // 3701 bytes make two chunks, both confirmed in batch 0 even though the configured batch size is
  // 25.
  EXPECT_EQ(counts, (std::vector<std::string>{
                        "Program data loaded: data_size=3701",
                        "Writing program chunks with batched confirmation: total_chunks=2 batch_size=25",
                        "write_chunk: chunk_index=0",
                        "write_chunk: chunk_index=1",
                        "Confirming chunk batch: batch_num=0 batch_size=2",
                    }));
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "Program will be deployed",
                      "Program data loaded",
                      "Program buffer created",
                      "Waiting for buffer account to be ready",
                      "Program account ready",
                      "Writing program chunks with batched confirmation",
                      "open write_chunk",
                      "Program chunk written",
                      "close write_chunk",
                      "open write_chunk",
                      "Program chunk written",
                      "close write_chunk",
                      "Confirming chunk batch",
                      "Program deployment executed",
                      "Waiting for transaction confirmation",
                      "Transaction executed",
                      "Program deployment completed",
                  }));
}

TEST_F(Deploy, DeployingAgainReusesTheLoadedBytesAndTakesTheExistingAccountPath) {
  auto deployment = of_size(100);
  ASSERT_TRUE(deploy(deployment).has_value());
  // A new fake serves the second run; its account already exists, is executable and holds a
  // balance of 2000.
  client = std::make_shared<FakeRpcClient>();
  client->account = [](int) -> Result<types::AccountInfo> {
    return types::AccountInfo{.nubrel = 2000, .owner = loader_program_id(LoaderType::RiscV), .executable = true,
                              .space = 148};
  };
  auto again = deploy(deployment);
  ASSERT_TRUE(again.has_value());
  // The same program address comes back, so the program keypair is kept between runs.
  EXPECT_EQ(*again, deployment.program_keypair().pubkey());
  const SentTransaction preparation = read_transaction(client->log().sent.at(0));
  ASSERT_EQ(preparation.instructions.size(), 2u);
  // With 2000 no top-up is sent, so retract comes first and set length second.
  EXPECT_EQ(tag_of(preparation.instructions[0]), 4u);  // retract
}

}  // namespace
}  // namespace tavro::cdk::program
