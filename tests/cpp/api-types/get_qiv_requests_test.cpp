/*
 * Checks the JSON forms of the QIV request messages. The request writes creator and nonce after
 * its version, and the response reads a list of QivInfoAndDuties records. Records and their
 * QivDuty entries read either from camelCase-keyed objects or from arrays in declared member
 * order, and the two forms may mix within one list. Reading tables pin the exact error text for
 * each bad input, so a changed type, range or key name shows up as a text mismatch.
 */
#include <gtest/gtest.h>

#include <string>

#include "api-types/messages/get_qiv_requests.hpp"
#include "tests/cpp/api-types/reading_outcome.hpp"
#include "tests/cpp/support/record_properties.hpp"

namespace {

using namespace tavro;
using api::get_qiv_requests::GetQivRequestsRequest;
using api::get_qiv_requests::GetQivRequestsResponse;
using api::get_qiv_requests::QivDuty;
using api::get_qiv_requests::QivInfoAndDuties;

// A complete record whose duties list mixes an object-form duty with an array-form one;
// expected_request must match it member for member.
constexpr const char* kRequest = R"({
  "creator": "C", "nonce": "n1", "isActive": true, "description": "price feed",
  "updateFrequency": "60s", "startingTimestamp": "2026-01-01T00:00:00Z",
  "createdAt": "2025-12-31T00:00:00Z", "validatorsPerDuty": 3, "qivRequestDelayMs": 250,
  "duties": [{"targetTimestamp": "1767225600", "assignedValidators": ["V1", "V2"]},
             ["1767225660", []]]})";

// What kRequest must read as, with members in the order the array form uses; the second duty has
// an empty validator list.
QivInfoAndDuties expected_request() {
  return {"C", "n1", true, "price feed", "60s", "2026-01-01T00:00:00Z", "2025-12-31T00:00:00Z", 3, 250,
          {{"1767225600", {"V1", "V2"}}, {"1767225660", {}}}};
}

// An absent nonce is written as null, not left out, and to_params wraps the same object in a
// one-element array.
TEST(GetQivRequestsRequest, NonceIsWrittenEvenWhenAbsent) {
  EXPECT_EQ((GetQivRequestsRequest{0, "C", std::nullopt}).to_params().dump(),
            R"([{"version":0,"creator":"C","nonce":null}])");
  EXPECT_EQ((GetQivRequestsRequest{0, "C", "n1"}).to_json().dump(),
            R"({"version":0,"creator":"C","nonce":"n1"})");
}

TEST(QivInfoAndDuties, FormsAgreeAndEveryKeyIsNamed) {
  test::check_record_properties<QivInfoAndDuties>(json::parse(kRequest).value());
  test::check_record_properties<QivDuty>(
      json::parse(R"({"targetTimestamp": "1", "assignedValidators": ["V"]})").value());
  EXPECT_EQ(QivInfoAndDuties::from_json(json::parse(kRequest).value()), expected_request());
}

TEST(QivInfoAndDuties, ReadingTable) {
  // Copies kRequest with one key's value replaced by the parsed text, so each case breaks a valid
  // record in one place only.
  const auto with = [](const char* key, const char* json_text) {
    json::Value value = json::parse(kRequest).value();
    value[key] = json::parse(json_text).value();
    return value;
  };
  // With nonce and duties both gone, the reader reports only the missing nonce, and the table pins
  // that.
  json::Value without_nonce_and_duties = json::parse(kRequest).value();
  without_nonce_and_duties.erase("duties");
  without_nonce_and_duties.erase("nonce");
  // The numeric cases sit on their limits: 4294967295 is the largest u32 and passes while
  // 4294967296 fails, and the largest u64 passes for the delay. An array-form duty needs both
  // members, and an array-form record needs all ten, so nine fail.
  const struct {
    json::Value json;
    std::string expected;  // "ok" or the error text
  } cases[] = {
      {with("startingTimestamp", "60"), "invalid type: integer `60`, expected a string"},
      {with("updateFrequency", "null"), "invalid type: null, expected a string"},
      {with("validatorsPerDuty", "4294967296"), "invalid value: integer `4294967296`, expected u32"},
      {with("validatorsPerDuty", "4294967295"), "ok"},
      {with("qivRequestDelayMs", "18446744073709551615"), "ok"},
      {with("isActive", "1"), "invalid type: integer `1`, expected a boolean"},
      {with("duties", "[]"), "ok"},
      {with("duties", R"([{"targetTimestamp": 5, "assignedValidators": []}])"),
       "invalid type: integer `5`, expected a string"},
      {with("duties", R"([{"targetTimestamp": "5", "assignedValidators": [1]}])"),
       "invalid type: integer `1`, expected a string"},
      {with("duties", R"([["5"]])"), "invalid length 1, expected struct QivDuty with 2 elements"},
      {with("duties", R"([true])"), "invalid type: boolean `true`, expected struct QivDuty"},
      {without_nonce_and_duties, "missing field `nonce`"},
      {json::parse(R"(["C", "n1", true, "d", "60s", "s", "c", 3, 250])").value(),
       "invalid length 9, expected struct QivInfoAndDuties with 10 elements"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json.dump());
    const auto result = QivInfoAndDuties::from_json(c.json);
    // A successful read compares as "ok", and a failed one compares by its message text.
    EXPECT_EQ(result ? "ok" : result.error().message, c.expected);
  }
}

// The key is snake_case, so qivRequests counts as missing, and null is not read as an empty list.
// In array form the response is a one-element array holding the list, so an empty array is too
// short and a second element too many.
TEST(GetQivRequestsResponse, ReadingTable) {
  using Outcome = test::Outcome<GetQivRequestsResponse>;
  const struct {
    std::string json;
    Outcome outcome;
  } cases[] = {
      {R"({"qiv_requests": []})", GetQivRequestsResponse{}},
      {std::string(R"({"qiv_requests": [)") + kRequest + "]}", GetQivRequestsResponse{{expected_request()}}},
      {"{}", "missing field `qiv_requests`"},
      {R"({"qivRequests": []})", "missing field `qiv_requests`"},
      {R"({"qiv_requests": null})", "invalid type: null, expected a sequence"},
      {R"([[]])", GetQivRequestsResponse{}},
      {R"([])", "invalid length 0, expected struct GetQivRequestsResponse with 1 element"},
      {R"([[], 1])", "invalid length 2, expected fewer elements in array"},
      {"null", "invalid type: null, expected struct GetQivRequestsResponse"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(test::read_as<GetQivRequestsResponse>(c.json), c.outcome);
  }
}

}  // namespace
