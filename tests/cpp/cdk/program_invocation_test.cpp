// ProgramInvocation: the one transaction it sends, and the local simulation
// with its line on file descriptor 1.

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cdk/program/invocation.hpp"
#include "cdk/program/valid_from.hpp"
#include "core/little_endian.hpp"
#include "program_fake_client.hpp"

namespace tavro::cdk::program {
namespace {

using testing::FakeRpcClient;
using testing::pubkey_of;
using Bytes = std::vector<std::uint8_t>;

// Points file descriptor 1 at a pipe for the life of the object.
class StdoutPipe {
 public:
  // Stdout is flushed before fd 1 is redirected, so text still buffered from earlier output is not
  // written into the pipe.
  StdoutPipe() {
    ::fflush(stdout);
    int ends[2];
    // O_NONBLOCK lets drain() stop once the pipe is empty, since fd 1 keeps the write end open and
    // a read would otherwise block.
    EXPECT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    read_end_ = ends[0];
    // A copy of the real stdout, put back by the destructor.
    saved_ = ::dup(STDOUT_FILENO);
    ::dup2(ends[1], STDOUT_FILENO);
    ::close(ends[1]);
  }
  // Restoring fd 1 also closes the pipe's last write end, because the constructor already closed
  // its own copy.
  ~StdoutPipe() {
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    // After close_reader() the read end is -1 and is not closed a second time.
    if (read_end_ >= 0) {
      ::close(read_end_);
    }
  }
  std::string drain() {
    std::string out;
    char buffer[256];
    ssize_t got = 0;
    // The loop ends when read() fails with EAGAIN on an empty pipe; it never sees end of file
    // while fd 1 is still the pipe.
    while ((got = ::read(read_end_, buffer, sizeof buffer)) > 0) {
      out.append(buffer, static_cast<std::size_t>(got));
    }
    return out;
  }
  // With the only read end closed, later writes to fd 1 fail with EPIPE.
  void close_reader() {
    ::close(read_end_);
    read_end_ = -1;
  }

 private:
  int read_end_ = -1;
  int saved_ = -1;
};

class Invocation : public testing::OnRuntime {
 protected:
  template <class T>
  static T run(asio::awaitable<T> operation) {
    // Uses finish()'s default 20 s limit; a timeout is reported as "the invocation did not end in
    // time".
    return finish(std::move(operation), "the invocation");
  }

  static ProgramInvocation sample() {
    ProgramInvocation invocation(pubkey_of(9));
    // The data is set twice, so the tests can check that only the second call, {7, 7, 7}, is used.
    invocation.add_account(pubkey_of(4), false, true).with_data({1, 2}).with_data({7, 7, 7});
    return invocation;
  }

  // gtest builds a new fixture for each test, so every test starts with a fresh client and an
  // empty log.
  std::shared_ptr<FakeRpcClient> client = std::make_shared<FakeRpcClient>();
  // The active key pair is index 3, not the first one.
  Keyring payer = [] {
    // The keyring's base key pair is not the active one, so a signature made with it would fail
    // the check below.
    Keyring keyring("payer", sdk::Keypair::generate(), std::nullopt, std::nullopt);
    keyring.add_keypair(DerivedKeypair(sdk::Keypair::generate(), 3, std::nullopt));
    EXPECT_TRUE(keyring.set_active_keypair(3).has_value());
    return keyring;
  }();
};

TEST_F(Invocation, InvokeSendsOneTransactionSignedByTheActiveKeyPair) {
  auto signature = run(ProgramInvocation::invoke(sample(), *client, payer));
  ASSERT_TRUE(signature.has_value()) << signature.error().to_string();
  const auto log = client->log();
  ASSERT_EQ(log.sent.size(), 1u);
  const Bytes& wire = log.sent[0];
  // Wire layout as read here: one count byte, then the 64-byte signature, then the message from
  // offset 65.
  ASSERT_EQ(wire.at(0), 1u);  // exactly one signature
  const Bytes message(wire.begin() + 65, wire.end());
  // The payer is the first key, and its signature covers the message.
  EXPECT_TRUE(std::equal(payer.pubkey().bytes().begin(), payer.pubkey().bytes().end(), message.begin() + 4));
  EXPECT_EQ(crypto_sign_verify_detached(wire.data() + 1, message.data(), message.size(),
                                        payer.pubkey().bytes().data()),
            0);
  // The returned signature must be the one on the wire, the same bytes the fake's send extracts.
  EXPECT_EQ(*signature, sdk::Signature([&] {
              sdk::Signature::Bytes bytes{};
              std::copy_n(wire.begin() + 1, bytes.size(), bytes.begin());
              return bytes;
            }()).to_string());
  // Keys: payer, account, program; then valid_from and the node's prefix.
  EXPECT_EQ(core::read_u64_le(message.data() + 4 + 3 * 32 + 8), client->config_hash_prefix);
  // The one instruction carries only the last data given.
  const Bytes tail(message.end() - 4, message.end());
  // For example, the data {7, 7, 7} should show up as a length byte 3 followed by 7, 7, 7, with no
  // trace of {1, 2}.
  EXPECT_EQ(tail, (Bytes{3, 7, 7, 7}));
}

TEST_F(Invocation, InvokeSendsEmptyDataAsItIs) {
  // No data is added at all. invoke still sends the transaction, unlike simulate in the test
  // below.
  ProgramInvocation invocation(pubkey_of(9));
  ASSERT_TRUE(run(ProgramInvocation::invoke(std::move(invocation), *client, payer)).has_value());
  EXPECT_EQ(client->log().sent.size(), 1u);
}

TEST_F(Invocation, SimulatePrintsItsLineOnDescriptorOneAndSendsNothing) {
  StdoutPipe out;
  ASSERT_TRUE(run(ProgramInvocation::simulate(sample(), payer)).has_value());
  // A second run checks that each simulation writes its own line.
  ASSERT_TRUE(run(ProgramInvocation::simulate(sample(), payer)).has_value());
  EXPECT_EQ(out.drain(), "Program invocation simulation passed\nProgram invocation simulation passed\n");
}

TEST_F(Invocation, SimulateRefusesEmptyDataAndPrintsNothing) {
  StdoutPipe out;
  auto simulated = run(ProgramInvocation::simulate(ProgramInvocation(pubkey_of(9)), payer));
  ASSERT_FALSE(simulated.has_value());
  EXPECT_EQ(simulated.error().kind(), ErrorKind::InvalidInput);
  EXPECT_EQ(simulated.error().to_string(), "Invalid input: Instruction data is empty");
  // The refusal happens before anything is written to fd 1.
  EXPECT_EQ(out.drain(), "");
}

TEST_F(Invocation, SimulateSucceedsWhenNobodyReadsItsLine) {
  StdoutPipe out;
  out.close_reader();  // a write now fails with EPIPE, and must not raise SIGPIPE
  // The failed write of its line does not turn the simulation into an error.
  EXPECT_TRUE(run(ProgramInvocation::simulate(sample(), payer)).has_value());
  EXPECT_FALSE(write_line_to_stdout("x\n"));
}

TEST(ValidFrom, MillisecondsSinceTheEpochAndAnErrorBeforeIt) {
  using std::chrono::system_clock;
  const auto epoch = system_clock::time_point{};
  EXPECT_EQ(valid_from_at(epoch), 0);
  // For example, 1,999,999,999 ns is truncated to 1999 ms, not rounded up to 2000.
  EXPECT_EQ(valid_from_at(epoch + std::chrono::nanoseconds(1'999'999'999)), 1999);
  // Even one nanosecond before the epoch gives an error, not a negative count.
  auto before = valid_from_at(epoch - std::chrono::nanoseconds(1));
  ASSERT_FALSE(before.has_value());
  EXPECT_EQ(before.error().to_string(), "I/O error: Failed to get current time");
}

}  // namespace
}  // namespace tavro::cdk::program
