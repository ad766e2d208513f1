/*
 * Checks that the send request writes every config key in a fixed order, as a bare object and as
 * params.
 */
#include <gtest/gtest.h>

#include "api-types/messages/send_transaction.hpp"

namespace {

using namespace tavro::api::send_transaction;

// Config members run encoding, maxRetries, minContextSlot, skipPreflight, waitForExecution. An
// absent value is written as null, not left out. The encoding is written as lowercase text.
// UINT64_MAX is written in full as 18446744073709551615, and an empty transaction text is still
// written.
TEST(SendTransactionRequest, WritesEveryConfigKeyInOrder) {
  const struct {
    SendTransactionRequest request;
    const char* json;
  } cases[] = {
      {{0, "3vZ", {SendTransactionEncoding::Base58, std::nullopt, std::nullopt, false, true}},
       R"({"version":0,"transaction":"3vZ","config":{"encoding":"base58","maxRetries":null,)"
       R"("minContextSlot":null,"skipPreflight":false,"waitForExecution":true}})"},
      // What the client sends without send options from its caller.
      {{0, "AQID+/==", {SendTransactionEncoding::Base64, 0, std::nullopt, true, false}},
       R"({"version":0,"transaction":"AQID+/==","config":{"encoding":"base64","maxRetries":0,)"
       R"("minContextSlot":null,"skipPreflight":true,"waitForExecution":false}})"},
      {{0, "", {SendTransactionEncoding::Base64, UINT64_MAX, 9, false, false}},
       R"({"version":0,"transaction":"","config":{"encoding":"base64",)"
       R"("maxRetries":18446744073709551615,"minContextSlot":9,"skipPreflight":false,)"
       R"("waitForExecution":false}})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.request.to_json().dump(), c.json);
    EXPECT_EQ(c.request.to_params().dump(), std::string("[") + c.json + "]");
  }
}

}  // namespace
