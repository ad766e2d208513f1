/*
 * Checks the global diagnostics subscriber: with none installed, nothing is enabled. A Capture
 * installs a recording subscriber filtered by minimum level and target prefix, and it restores the
 * previous subscriber when destroyed. Spans record open, enter, exit and close around the events
 * logged inside them.
 */
#include "core/diagnostics.hpp"

#include <gtest/gtest.h>

namespace {

using namespace tavro::core::diag;

TEST(Diagnostics, NothingIsEnabledWithoutASubscriber) {
  EXPECT_FALSE(enabled(Level::Error, "any"));
  EXPECT_FALSE(Span::open(Level::Info, "any", "call"));
}

TEST(Diagnostics, CaptureFiltersByLevelAndTarget) {
  // Targets under tavro_cdk pass at Info or above, while other targets are refused at every level.
  Capture capture(Level::Info, "tavro_cdk");
  EXPECT_TRUE(enabled(Level::Info, "tavro_cdk::rpc::client"));
  EXPECT_FALSE(enabled(Level::Debug, "tavro_cdk::rpc::client"));
  EXPECT_FALSE(enabled(Level::Error, "other"));

  // Both calls are filtered out, so only the span's four records and the one event inside it are
  // captured.
  event(Level::Debug, "tavro_cdk::utils", "dropped");
  log(Level::Error, "other", "dropped");
  {
    const auto span = Span::open(Level::Info, "tavro_cdk::rpc::client", "call", {{"method", "getBalance"}});
    ASSERT_TRUE(span);
    // entered is destroyed before span, so the exit record comes before the close record.
    const Span::Entered entered(span);
    event(Level::Info, "tavro_cdk::program::deployment", "Program chunk written", {{"chunk_index", "3"}});
  }

  const auto entries = capture.entries();
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].kind, RecordKind::SpanOpen);
  EXPECT_EQ(entries[0].message, "call");
  EXPECT_EQ(entries[0].fields.at(0).value, "getBalance");
  EXPECT_EQ(entries[1].kind, RecordKind::SpanEnter);
  EXPECT_EQ(entries[2].kind, RecordKind::Event);
  EXPECT_EQ(entries[2].fields.at(0).name, "chunk_index");
  EXPECT_EQ(entries[3].kind, RecordKind::SpanExit);
  EXPECT_EQ(entries[4].kind, RecordKind::SpanClose);
}

TEST(Diagnostics, CaptureRestoresThePreviousSubscriber) {
  {
    Capture outer(Level::Trace);
    { Capture inner(Level::Error); }
    EXPECT_TRUE(enabled(Level::Trace, "x"));
  }
  EXPECT_FALSE(enabled(Level::Error, "x"));
}

}  // namespace
