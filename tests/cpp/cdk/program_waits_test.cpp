// Back-off and the deployment's waits, against an in-process fake client.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "cdk/program/backoff.hpp"
#include "cdk/program/chunk_batch.hpp"
#include "cdk/program/waits.hpp"
#include "core/diagnostics.hpp"
#include "program_fake_client.hpp"

namespace tavro::cdk::program {
namespace {

using namespace std::chrono_literals;
using testing::executed_status;
using testing::FakeRpcClient;
using testing::pubkey_of;
using testing::rpc_error;
using testing::Statuses;
using core::diag::Capture;
using core::diag::Level;
using core::diag::RecordKind;

// Quick settings: polls follow each other with (almost) no pause.
constexpr RetrySettings kQuick{.max_retries = 3, .base_delay_ms = 0, .max_delay_ms = 0};

// Every byte of the signature is set to tag, so different tags give different signatures; the fake
// client's callbacks compare against these to tell chunks apart.
sdk::Signature signature_of(std::uint8_t tag) {
  sdk::Signature::Bytes bytes{};
  bytes.fill(tag);
  return sdk::Signature(bytes);
}


// ---------------------------------------------------------------------------

TEST(Backoff, GrowsByAFactorOfOnePointOneFiveUpToTheCap) {
  // Each entry is 50 × 1.15^attempt with the fraction dropped, computed from the unrounded product
  // rather than the previous entry. Attempt 2 is 50 × 1.3225 = 66.125 → 66, whereas 57 × 1.15
  // would give 65. Attempt 21 gives 941, the last value under the cap of 1000.
  const std::uint64_t expected[] = {50,  57,  66,  76,  87,  100, 115, 133, 152, 175, 202,
                                    232, 267, 307, 353, 406, 467, 538, 618, 711, 818, 941};
  for (std::uint32_t attempt = 0; attempt < std::size(expected); ++attempt) {
    EXPECT_EQ(calculate_backoff(attempt, 50, 1000, false), expected[attempt]) << "attempt " << attempt;
  }
  // From attempt 22 the product (about 1082) passes 1000, so the cap holds; UINT32_MAX checks that
  // a huge exponent neither overflows nor wraps back below the cap.
  for (std::uint32_t attempt : {22u, 23u, 100u, 349u, std::numeric_limits<std::uint32_t>::max()}) {
    EXPECT_EQ(calculate_backoff(attempt, 50, 1000, false), 1000u) << "attempt " << attempt;
  }
  // The 22 uncapped entries sum to 6871 and each of the remaining 328 attempts gives 1000, so the
  // 350 attempts total 6871 + 328000 = 334871.
  std::uint64_t total = 0;
  for (std::uint32_t attempt = 0; attempt < 350; ++attempt) {
    total += calculate_backoff(attempt, 50, 1000, false);
  }
  EXPECT_EQ(total, 334871u);
}

TEST(Backoff, EdgeSettings) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  // A zero base gives zero at any attempt, with or without the random spread.
  EXPECT_EQ(calculate_backoff(5, 0, 1000, false), 0u);
  EXPECT_EQ(calculate_backoff(5, 0, 1000, true), 0u);
  // The cap wins even at attempt 0, before any growth has happened.
  EXPECT_EQ(calculate_backoff(0, 500, 200, false), 200u);  // a cap below the base
  EXPECT_EQ(calculate_backoff(9, 500, 200, false), 200u);
  // UINT64_MAX times a growth factor must saturate rather than wrap, so the cap of 1000 still
  // applies; with the cap also at UINT64_MAX, the saturated value itself comes back.
  EXPECT_EQ(calculate_backoff(40, kMax, 1000, false), 1000u);  // the product saturates, then the cap
  EXPECT_EQ(calculate_backoff(40, kMax, kMax, false), kMax);
}

// The bounds come from the unspread value, truncated the same way. Attempt 30 is already capped at
// 1000 yet may spread up to 1300, so the spread is applied after the cap. Over 400 draws at least
// one must differ from the unspread value, which catches a spread that never changes anything.
TEST(Backoff, TheSpreadStaysWithinSevenTenthsAndThirteenTenths) {
  for (std::uint32_t attempt : {0u, 7u, 21u, 30u}) {
    const std::uint64_t capped = calculate_backoff(attempt, 50, 1000, false);
    const auto low = static_cast<std::uint64_t>(static_cast<double>(capped) * 0.7);
    const auto high = static_cast<std::uint64_t>(static_cast<double>(capped) * 1.3);
    bool varied = false;
    for (int draw = 0; draw < 400; ++draw) {
      const std::uint64_t spread = calculate_backoff(attempt, 50, 1000, true);
      ASSERT_GE(spread, low) << "attempt " << attempt;
      ASSERT_LE(spread, high) << "attempt " << attempt;
      varied = varied || spread != capped;
    }
    EXPECT_TRUE(varied) << "attempt " << attempt;
  }
}

// ---------------------------------------------------------------------------

class Waits : public testing::OnRuntime {
 protected:
  // Hands the coroutine to the fixture's finish together with a label naming it, and returns its
  // value.
  template <class T>
  static T run(asio::awaitable<T> operation) {
    return finish(std::move(operation), "the wait");
  }

  // Each fixture gets a fresh fake; tests that loop over cases replace it, so its request counters
  // start from zero for each case.
  std::shared_ptr<FakeRpcClient> client = std::make_shared<FakeRpcClient>();
};

// Every timeout the waits report must be an Rpc error with code 0 and no status. When the details
// are missing an empty string comes back, so the caller's comparison fails instead of
// dereferencing null.
std::string rpc_message(const TavroError& error) {
  EXPECT_EQ(error.kind(), ErrorKind::Rpc);
  const auto* details = error.rpc_details();
  if (details == nullptr) {
    return {};
  }
  EXPECT_EQ(details->code, 0);
  EXPECT_FALSE(details->status.has_value());
  return details->message;
}

// The callback's second argument counts earlier requests for the same signature: three absent
// statuses and then an executed one make four polls per wait. The chunk wait for a new signature
// adds another four, making eight; a count shared across signatures would have ended the second
// wait on its first poll.
TEST_F(Waits, SucceedAfterTheNodeFirstKnowsTheSignature) {
  client->statuses = [](const sdk::Signature&, int asked_before) -> Result<Statuses> {
    if (asked_before < 3) {
      return Statuses{std::nullopt};
    }
    return Statuses{executed_status()};
  };
  EXPECT_TRUE(run(wait_for_transaction_confirmation(*client, kQuick, signature_of(1))).has_value());
  EXPECT_EQ(client->log().status_requests, 4);
  EXPECT_TRUE(run(wait_for_chunk_processed(*client, signature_of(2), 0, 3, 0, 0)).has_value());
  EXPECT_EQ(client->log().status_requests, 8);
}

// The fake's default reply is an executed status at slot 7, so with default settings one poll
// suffices. At Trace level exactly two entries appear, the start and the result, with no per-poll
// messages between them.
TEST_F(Waits, AnExecutedTransactionOnTheFirstPollEndsTheWaitAtOnce) {
  Capture capture(Level::Trace, "tavro_cdk::program");
  ASSERT_TRUE(run(wait_for_transaction_confirmation(*client, RetrySettings{}, signature_of(1))).has_value());
  EXPECT_EQ(client->log().status_requests, 1);
  const auto entries = capture.entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].message, "Waiting for transaction confirmation");
  EXPECT_EQ(entries[0].level, Level::Info);
  EXPECT_EQ(entries[0].fields.at(0).value, signature_of(1).to_string());
  EXPECT_EQ(entries[1].message, "Transaction executed");
  EXPECT_EQ(entries[1].fields.at(1).name, "slot");
  EXPECT_EQ(entries[1].fields.at(1).value, "7");
}

// A non-empty err fails the wait even when executed is true, and the failure is final: one poll
// per wait, two in all, with no retry.
TEST_F(Waits, AFailedTransactionFailsTheWaitWhateverItsExecutedFlag) {
  client->statuses = [](const sdk::Signature&, int) -> Result<Statuses> {
    return Statuses{types::SignatureStatus{.slot = 3, .executed = true, .err = "InsufficientFundsForFee"}};
  };
  auto transaction = run(wait_for_transaction_confirmation(*client, kQuick, signature_of(1)));
  ASSERT_FALSE(transaction.has_value());
  EXPECT_EQ(transaction.error().kind(), ErrorKind::Transaction);
  EXPECT_EQ(transaction.error().to_string(), "Transaction error: Transaction failed with error: InsufficientFundsForFee");

  auto chunk = run(wait_for_chunk_processed(*client, signature_of(9), 4, 3, 0, 0));
  ASSERT_FALSE(chunk.has_value());
  EXPECT_EQ(chunk.error().kind(), ErrorKind::Transaction);
  EXPECT_EQ(chunk.error().to_string(), "Transaction error: Chunk 4 (signature: " + signature_of(9).to_string() +
                                           ") failed: InsufficientFundsForFee");
  EXPECT_EQ(client->log().status_requests, 2);
}

// One fake reply, repeated on every poll, and the message each of the two waits must end with.
struct TimeoutCase {
  const char* name;
  Result<Statuses> reply;
  const char* transaction_text;
  const char* chunk_text;
};

// Each reply that is neither executed nor failed keeps the wait polling until its retries run out,
// and the message names the last outcome. Only the chunk wait appends the request's own error text
// after the reason.
TEST_F(Waits, TimeOutsNameTheRetriesAndTheLastOutcome) {
  const TimeoutCase cases[] = {
      {"request fails", std::unexpected(rpc_error("boom")),
       "Timed out waiting for transaction confirmation after 3 attempts: Failed to get signature status",
       "Chunk 4 timed out after 3 attempts: Failed to get signature status: RPC error: boom"},
      {"absent status", Statuses{std::nullopt},
       "Timed out waiting for transaction confirmation after 3 attempts: Transaction not yet processed",
       "Chunk 4 timed out after 3 attempts: Transaction not yet processed"},
      {"empty list", Statuses{},
       "Timed out waiting for transaction confirmation after 3 attempts: Transaction not yet processed",
       "Chunk 4 timed out after 3 attempts: Transaction not yet processed"},
      {"processed, not executed", Statuses{types::SignatureStatus{.slot = 5, .executed = false, .err = {}}},
       "Timed out waiting for transaction confirmation after 3 attempts: Transaction processed but waiting for "
       "confirmation",
       "Chunk 4 timed out after 3 attempts: Chunk processed but waiting for confirmation"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    client = std::make_shared<FakeRpcClient>();
    // The lambda captures the case by reference; it is only called during this iteration's two
    // waits.
    client->statuses = [&](const sdk::Signature&, int) { return c.reply; };
    auto transaction = run(wait_for_transaction_confirmation(*client, kQuick, signature_of(1)));
    ASSERT_FALSE(transaction.has_value());
    EXPECT_EQ(rpc_message(transaction.error()), c.transaction_text);
    auto chunk = run(wait_for_chunk_processed(*client, signature_of(2), 4, 3, 0, 0));
    ASSERT_FALSE(chunk.has_value());
    EXPECT_EQ(rpc_message(chunk.error()), c.chunk_text);
    EXPECT_EQ(client->log().status_requests, 8);  // the first poll and three retries, twice
  }
}

// With zero retries the first poll is the only one, and the wait must give up without sleeping,
// because the configured first delay is an hour.
TEST_F(Waits, NoRetriesMeansOnePollAndNoSleep) {
  client->statuses = [](const sdk::Signature&, int) -> Result<Statuses> { return Statuses{std::nullopt}; };
  // A first back-off of an hour: a sleep would outlast the test's bound.
  const RetrySettings none{.max_retries = 0, .base_delay_ms = 3'600'000, .max_delay_ms = 3'600'000};
  auto waited = run(wait_for_transaction_confirmation(*client, none, signature_of(1)));
  ASSERT_FALSE(waited.has_value());
  EXPECT_EQ(rpc_message(waited.error()),
            "Timed out waiting for transaction confirmation after 0 attempts: Transaction not yet processed");
  EXPECT_EQ(client->log().status_requests, 1);
}

// The callback receives a zero-based call index: first a missing account, then a wrong owner, then
// the right owner with 147 bytes, then 148. Only the case with the right owner and too little
// space logs at Debug; the missing account and the wrong owner pass silently, so three entries
// appear in all. The first entry shows 148 as the space waited for, with 100 passed in.
// retry_count equals the call index: 2 for the short reply, 3 when ready.
TEST_F(Waits, TheBufferWaitPollsSilentlyUntilTheLoaderOwnsEnoughSpace) {
  const sdk::Pubkey loader = loader_program_id(LoaderType::RiscV);
  client->account = [&](int call) -> Result<types::AccountInfo> {
    switch (call) {
      case 0: return std::unexpected(rpc_error("Account not found"));
      case 1: return types::AccountInfo{.owner = pubkey_of(3), .space = 1000};
      case 2: return types::AccountInfo{.owner = loader, .space = 147};
      default: return types::AccountInfo{.owner = loader, .space = 148};
    }
  };
  Capture capture(Level::Trace, "tavro_cdk::program");
  const RetrySettings settings{.max_retries = 5, .base_delay_ms = 0, .max_delay_ms = 0};
  ASSERT_TRUE(run(wait_for_buffer_ready(*client, settings, LoaderType::RiscV, pubkey_of(1), 100)).has_value());
  EXPECT_EQ(client->log().account_requests, 4);
  const auto entries = capture.entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].message, "Waiting for buffer account to be ready");
  EXPECT_EQ(entries[0].fields.at(1).value, "148");
  EXPECT_EQ(entries[1].level, Level::Debug);
  EXPECT_EQ(entries[1].message, "Buffer has correct owner but wrong size, continuing to wait");
  EXPECT_EQ(entries[1].fields.at(0).value, "2");  // retry_count
  EXPECT_EQ(entries[1].fields.at(1).value, "147");
  EXPECT_EQ(entries[2].message, "Program account ready");
  EXPECT_EQ(entries[2].fields.at(0).value, "3");
}

// The account is owned by the RiscV loader while the wait asks for QivWasmV1, so the owner never
// matches and the space given (0) never comes into play; three retries make four requests.
TEST_F(Waits, TheBufferWaitTimesOutNamingTheRetries) {
  client->account = [](int) -> Result<types::AccountInfo> {
    return types::AccountInfo{.owner = loader_program_id(LoaderType::RiscV), .space = 10};
  };
  auto waited = run(wait_for_buffer_ready(*client, kQuick, LoaderType::QivWasmV1, pubkey_of(1), 0));
  ASSERT_FALSE(waited.has_value());
  EXPECT_EQ(rpc_message(waited.error()), "Timed out waiting for buffer account after 3 attempts");
  EXPECT_EQ(client->log().account_requests, 4);
}

// ---------------------------------------------------------------------------

std::vector<sdk::Signature> signatures(int count) {
  // Tags start at 1, so index i holds tag i + 1; past 255 the cast to uint8 would wrap and repeat
  // signatures.
  std::vector<sdk::Signature> out;
  for (int i = 0; i < count; ++i) {
    out.push_back(signature_of(static_cast<std::uint8_t>(i + 1)));
  }
  return out;
}

// Each request takes 50 ms; a peak of 25 requests in flight shows the waits poll together instead
// of one after another. The third argument of confirm_chunk_batch is the first chunk's number, as
// the error texts in later tests show.
TEST_F(Waits, EveryWaitOfABatchHasItsStatusRequestInFlightAtOnce) {
  client->delay = 50ms;
  const auto batch = signatures(25);
  ASSERT_TRUE(run(confirm_chunk_batch(*client, batch, 25, kQuick)).has_value());
  const auto log = client->log();
  EXPECT_EQ(log.status_requests, 25);
  EXPECT_EQ(log.max_status_in_flight, 25);
  // Each request asks about one signature, in chunk order.
  EXPECT_EQ(log.status_signatures, batch);
}

// The failing chunk is index 2 of a batch numbered from 50, hence chunk 52. No request is in
// flight at the failure, and the count stays put over the next 100 ms, so the pending waits were
// cancelled rather than left polling. With 350 retries of 5 ms they would otherwise run for at
// least 1.75 s.
TEST_F(Waits, TheFirstFailureOfABatchDropsTheOtherWaits) {
  const auto batch = signatures(5);
  client->statuses = [&](const sdk::Signature& signature, int) -> Result<Statuses> {
    if (signature == batch[2]) {
      return Statuses{types::SignatureStatus{.slot = 1, .executed = false, .err = "InvalidAccountData"}};
    }
    return Statuses{std::nullopt};  // never settles
  };
  const RetrySettings slow{.max_retries = 350, .base_delay_ms = 5, .max_delay_ms = 5};
  auto confirmed = run(confirm_chunk_batch(*client, batch, 50, slow));
  ASSERT_FALSE(confirmed.has_value());
  EXPECT_EQ(confirmed.error().to_string(),
            "Transaction error: Chunk 52 (signature: " + batch[2].to_string() + ") failed: InvalidAccountData");
  const auto at_failure = client->log();
  EXPECT_EQ(at_failure.status_in_flight, 0);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(client->log().status_requests, at_failure.status_requests);
}

types::SignatureStatus failed_status(const char* error) {
  return {.slot = 1, .executed = false, .err = error};
}

std::string chunk_failure(std::uint64_t chunk, const sdk::Signature& signature, const char* error) {
  return fmt::format("Transaction error: Chunk {} (signature: {}) failed: {}", chunk, signature.to_string(), error);
}

// Several chunks fail on their first poll; whatever order their replies arrive in, the error must
// name the lowest failing index, numbered from 10.
TEST_F(Waits, FailuresSeenInOnePassReportTheLowestChunk) {
  const auto batch = signatures(5);
  const struct {
    const char* name;
    std::vector<std::size_t> failing;
    std::size_t reported;
  } cases[] = {
      {"every chunk", {0, 1, 2, 3, 4}, 0},
      {"three chunks", {1, 3, 4}, 1},
      {"the last two", {3, 4}, 3},
  };
  const RetrySettings slow{.max_retries = 350, .base_delay_ms = 5, .max_delay_ms = 5};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The replies come back in a different interleaving on every run.
    for (int attempt = 0; attempt < 20; ++attempt) {
      client = std::make_shared<FakeRpcClient>();
      client->released_together = batch.size();
      client->statuses = [&](const sdk::Signature& signature, int) -> Result<Statuses> {
        // The callback maps the signature back to its index in the batch to decide whether this
        // chunk fails.
        const auto index = static_cast<std::size_t>(std::find(batch.begin(), batch.end(), signature) - batch.begin());
        if (std::find(c.failing.begin(), c.failing.end(), index) != c.failing.end()) {
          return Statuses{failed_status("InvalidAccountData")};
        }
        return Statuses{std::nullopt};  // never settles
      };
      auto confirmed = run(confirm_chunk_batch(*client, batch, 10, slow));
      ASSERT_FALSE(confirmed.has_value());
      ASSERT_EQ(confirmed.error().to_string(), chunk_failure(10 + c.reported, batch[c.reported], "InvalidAccountData"))
          << "run " << attempt;
      // Even when several failures race, every request has ended once the batch returns.
      EXPECT_EQ(client->log().status_in_flight, 0);
    }
  }
}

// Above 30 waits a failure waits for every earlier wait: chunk 5 fails on
// its fourth poll, chunk 20 on its first; the others succeed at once.
TEST_F(Waits, LargeBatchesReportTheirFailuresInChunkOrder) {
  const struct {
    int size;
    std::size_t reported;
  } cases[] = {{30, 20}, {31, 5}};
  // Chunk 5 fails tens of milliseconds after chunk 20.
  const RetrySettings quick{.max_retries = 350, .base_delay_ms = 10, .max_delay_ms = 10};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    client = std::make_shared<FakeRpcClient>();
    const auto batch = signatures(c.size);
    client->statuses = [&](const sdk::Signature& signature, int asked_before) -> Result<Statuses> {
      if (signature == batch[20]) {
        return Statuses{failed_status("AccountInUse")};
      }
      if (signature == batch[5]) {
        return asked_before < 3 ? Statuses{std::nullopt} : Statuses{failed_status("InvalidAccountData")};
      }
      return Statuses{executed_status()};
    };
    // Chunk numbers start at 0 here, so the reported number equals the index. With 30 signatures,
    // chunk 20's immediate failure ends the batch first; with 31, chunk 5's later failure is the
    // one reported, because it comes earlier in chunk order.
    auto confirmed = run(confirm_chunk_batch(*client, batch, 0, quick));
    ASSERT_FALSE(confirmed.has_value());
    const char* error = c.reported == 20 ? "AccountInUse" : "InvalidAccountData";
    EXPECT_EQ(confirmed.error().to_string(), chunk_failure(c.reported, batch[c.reported], error));
  }
}

// Chunk 30 fails on its first poll, while every other chunk gets two pending replies before it
// executes, so three polls each.
TEST_F(Waits, ALargeBatchReportsALateChunkOnceEveryEarlierOneHasSucceeded) {
  const auto batch = signatures(31);
  client->statuses = [&](const sdk::Signature& signature, int asked_before) -> Result<Statuses> {
    if (signature == batch[30]) {
      return Statuses{failed_status("AccountInUse")};
    }
    return asked_before < 2 ? Statuses{std::nullopt} : Statuses{executed_status()};
  };
  Capture capture(Level::Debug, "tavro_cdk::program");
  const RetrySettings quick{.max_retries = 350, .base_delay_ms = 1, .max_delay_ms = 1};
  auto confirmed = run(confirm_chunk_batch(*client, batch, 0, quick));
  ASSERT_FALSE(confirmed.has_value());
  EXPECT_EQ(confirmed.error().to_string(), chunk_failure(30, batch[30], "AccountInUse"));
  // Every earlier chunk was polled until it was seen executed.
  const auto log = client->log();
  // 30 chunks × 3 polls, plus chunk 30's single poll: its early failure cut short none of the
  // earlier waits.
  EXPECT_EQ(log.status_requests, 30 * 3 + 1);
  int executed = 0;
  // Each earlier chunk logs "Chunk write executed" once at Debug, so the count must equal the 30
  // successes.
  for (const auto& entry : capture.entries()) {
    executed += entry.message == "Chunk write executed" ? 1 : 0;
  }
  EXPECT_EQ(executed, 30);
}

// Chunk 1's failure after 50 ms must cancel chunk 0 during its hour-long sleep and chunk 2 during
// its hour-long request.
TEST_F(Waits, DroppedWaitsEndTheirSleepOrRequestAtOnce) {
  const auto batch = signatures(3);
  // Chunk 0 is pending and then sleeps an hour; chunk 1 fails after 50 ms;
  // chunk 2's request would take an hour.
  client->status_delay = [&](const sdk::Signature& signature) -> std::chrono::milliseconds {
    if (signature == batch[1]) {
      return 50ms;
    }
    return signature == batch[2] ? std::chrono::hours(1) : 5ms;
  };
  client->statuses = [&](const sdk::Signature& signature, int) -> Result<Statuses> {
    if (signature == batch[1]) {
      return Statuses{types::SignatureStatus{.slot = 1, .executed = false, .err = "AccountInUse"}};
    }
    return Statuses{std::nullopt};
  };
  const RetrySettings hour{.max_retries = 5, .base_delay_ms = 3'600'000, .max_delay_ms = 3'600'000};
  // An hour-long sleep or request left running would outlast the run's bound.
  auto confirmed = run(confirm_chunk_batch(*client, batch, 0, hour));
  ASSERT_FALSE(confirmed.has_value());
  EXPECT_EQ(confirmed.error().to_string(),
            "Transaction error: Chunk 1 (signature: " + batch[1].to_string() + ") failed: AccountInUse");
  const auto log = client->log();
  // One request per chunk: chunk 0 never wakes for a second poll, and chunk 2's request is
  // abandoned while in flight.
  EXPECT_EQ(log.status_requests, 3);
  EXPECT_EQ(log.status_in_flight, 0);
}

// No chunk ever settles, so the batch is still waiting when run_bounded's 100 ms pass, and the
// call yields false. By the time it returns, all three waits have ended, with three requests made
// and none in flight.
TEST_F(Waits, ACallerThatDropsTheBatchSeesEveryWaitEndFirst) {
  const auto batch = signatures(3);
  // Chunks 0 and 1 sleep an hour after their first poll; chunk 2's request
  // would take an hour.
  client->status_delay = [&](const sdk::Signature& signature) -> std::chrono::milliseconds {
    return signature == batch[2] ? std::chrono::hours(1) : 1ms;
  };
  client->statuses = [](const sdk::Signature&, int) -> Result<Statuses> { return Statuses{std::nullopt}; };
  const RetrySettings hour{.max_retries = 5, .base_delay_ms = 3'600'000, .max_delay_ms = 3'600'000};
  EXPECT_FALSE(testing::run_bounded(*runtime_, confirm_chunk_batch(*client, batch, 0, hour), 100ms));
  const auto log = client->log();
  EXPECT_EQ(log.status_requests, 3);
  EXPECT_EQ(log.status_in_flight, 0);
}

}  // namespace
}  // namespace tavro::cdk::program
