/*
 * Checks how GetEpochInfoRequest writes its optional config and how EpochInfoResponse is read. An
 * absent config is written as null, and a present config always writes minContextSlot, as null
 * when unset. The response has five required u64 members and an optional transactionCount.
 * epoch_info builds the expected record with the values 1 to 5 for the required members. The table
 * covers the object and positional forms, every member at the u64 maximum, and members with the
 * wrong type or range.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "api-types/messages/get_epoch_info.hpp"
#include "tests/cpp/api-types/reading_outcome.hpp"
#include "tests/cpp/support/record_properties.hpp"

namespace {

using namespace tavro::api::get_epoch_info;
using tavro::test::read_as;
using Outcome = tavro::test::Outcome<EpochInfoResponse>;

TEST(GetEpochInfoRequest, ConfigIsWrittenAsNullWhenAbsent) {
  // The client's epoch query sends a config whose slot is absent.
  const GetEpochInfoRequest as_sent{0, GetEpochInfoConfig{}};
  EXPECT_EQ(as_sent.to_json().dump(), R"({"version":0,"config":{"minContextSlot":null}})");
  const GetEpochInfoRequest with_slot{0, GetEpochInfoConfig{42}};
  EXPECT_EQ(with_slot.to_params().dump(), R"([{"version":0,"config":{"minContextSlot":42}}])");
  // A default request has no config at all, which is written differently from the config with an
  // absent slot above.
  EXPECT_EQ(GetEpochInfoRequest{}.to_json().dump(), R"({"version":0,"config":null})");
}

// The five fixed values match absoluteSlot 1, blockHeight 2, epoch 3, slotIndex 4 and slotsInEpoch
// 5 in the JSON rows.
EpochInfoResponse epoch_info(std::optional<std::uint64_t> transaction_count) {
  return {1, 2, 3, 4, 5, transaction_count};
}

TEST(EpochInfoResponse, ReadingTable) {
  constexpr std::uint64_t kMax = UINT64_MAX;
  // The row missing both epoch and slotIndex expects only epoch to be named. A wrong-typed
  // transactionCount is reported even though every required member is missing too. Keys match by
  // exact case, so Epoch is an ignored unknown key. In positional form all six places are needed,
  // even though transactionCount may be null.
  const struct {
    const char* json;
    Outcome outcome;
  } cases[] = {
      {R"({"absoluteSlot":1,"blockHeight":2,"epoch":3,"slotIndex":4,"slotsInEpoch":5})",
       epoch_info(std::nullopt)},
      {R"({"absoluteSlot":1,"blockHeight":2,"epoch":3,"slotIndex":4,"slotsInEpoch":5,"transactionCount":null})",
       epoch_info(std::nullopt)},
      {R"({"absoluteSlot":1,"blockHeight":2,"epoch":3,"slotIndex":4,"slotsInEpoch":5,"transactionCount":6})",
       epoch_info(6)},
      {R"({"Epoch":[null],"absoluteSlot":1,"blockHeight":2,"epoch":3,"slotIndex":4,"slotsInEpoch":5,"x":{}})",
       epoch_info(std::nullopt)},
      {R"({"absoluteSlot":18446744073709551615,"blockHeight":18446744073709551615,
           "epoch":18446744073709551615,"slotIndex":18446744073709551615,
           "slotsInEpoch":18446744073709551615,"transactionCount":18446744073709551615})",
       EpochInfoResponse{kMax, kMax, kMax, kMax, kMax, kMax}},
      {R"({"absoluteSlot":1,"blockHeight":2,"slotsInEpoch":5})", "missing field `epoch`"},
      {R"({})", "missing field `absoluteSlot`"},
      {R"({"absoluteSlot":1,"blockHeight":2,"epoch":null,"slotIndex":4,"slotsInEpoch":5})",
       "invalid type: null, expected u64"},
      {R"({"absoluteSlot":1,"blockHeight":2,"epoch":-1,"slotIndex":4,"slotsInEpoch":5})",
       "invalid value: integer `-1`, expected u64"},
      {R"({"absoluteSlot":1,"blockHeight":2,"epoch":1.5,"slotIndex":4,"slotsInEpoch":5})",
       "invalid type: floating point `1.5`, expected u64"},
      {R"({"absoluteSlot":1,"blockHeight":2,"epoch":"3","slotIndex":4,"slotsInEpoch":5})",
       "invalid type: string \"3\", expected u64"},
      {R"({"absoluteSlot":18446744073709551616})",
       "invalid type: floating point `1.8446744073709552e19`, expected u64"},
      {R"({"transactionCount":"6"})", "invalid type: string \"6\", expected u64"},
      {R"([1,2,3,4,5,null])", epoch_info(std::nullopt)},
      {R"([1,2,3,4,5,6])", epoch_info(6)},
      {R"([1,2,3,4,5])", "invalid length 5, expected struct EpochInfoResponse with 6 elements"},
      {R"([])", "invalid length 0, expected struct EpochInfoResponse with 6 elements"},
      {R"([1,2,3,4,5,6,7])", "invalid length 7, expected fewer elements in array"},
      {R"(null)", "invalid type: null, expected struct EpochInfoResponse"},
      {R"(5)", "invalid type: integer `5`, expected struct EpochInfoResponse"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(read_as<EpochInfoResponse>(c.json), c.outcome);
  }
}

TEST(EpochInfoResponse, RecordProperties) {
  // The sample sets every member, transactionCount included, so the optional member is covered.
  tavro::test::check_record_properties<EpochInfoResponse>(tavro::json::Value::parse(
      R"({"absoluteSlot":1,"blockHeight":2,"epoch":3,"slotIndex":4,"slotsInEpoch":5,"transactionCount":6})"));
}

}  // namespace
