/*
 * Checks the signature-statuses messages: the request writes its signatures and an optional
 * config, and the response reads a context and a list of per-signature statuses. Each status holds
 * a slot, an optional transaction error and an executed flag, read from a camelCase object or a
 * three-element array. The error reads from a bare variant name or from a map such as
 * InstructionError holding an index and an inner error.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "api-types/messages/get_signature_statuses.hpp"
#include "tests/cpp/api-types/reading_outcome.hpp"

namespace {

using namespace tavro::api::get_signature_statuses;
using tavro::sdk::InstructionError;
using tavro::sdk::TransactionError;
using tavro::test::read_as;

// Config is left out when absent and written with its flag when present, false included; an empty
// signature list is still written. to_params must equal to_json inside brackets.
TEST(GetSignatureStatusesRequest, ConfigKeyLeftOutWhenAbsent) {
  const struct {
    GetSignatureStatusesRequest request;
    const char* json;
  } cases[] = {
      {{0, {"s1", "s2"}, std::nullopt}, R"({"version":0,"signatures":["s1","s2"]})"},
      {{0, {}, std::nullopt}, R"({"version":0,"signatures":[]})"},
      {{0, {"s1"}, GetSignatureStatusesConfig{false}},
       R"({"version":0,"signatures":["s1"],"config":{"searchTransactionHistory":false}})"},
      {{0, {"s1"}, GetSignatureStatusesConfig{true}},
       R"({"version":0,"signatures":["s1"],"config":{"searchTransactionHistory":true}})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.request.to_json().dump(), c.json);
    EXPECT_EQ(c.request.to_params().dump(), std::string("[") + c.json + "]");
  }
}

// Builds an expected status in slot, err, executed order, the same order the array form uses.
GetIndividualSignatureStatus status(std::uint64_t slot, std::optional<TransactionError> err,
                                    bool executed) {
  return {slot, std::move(err), executed};
}

// err may be absent or null, and both read as none, but anything other than a string or map is
// rejected. An unknown name fails with the full list of accepted kinds, so adding a kind changes
// that text. Keys match case exactly, so Slot leaves slot missing. The array form needs all three
// members, with null standing for no error.
TEST(GetIndividualSignatureStatus, ReadingTable) {
  using Outcome = tavro::test::Outcome<GetIndividualSignatureStatus>;
  const struct {
    const char* json;
    Outcome outcome;
  } cases[] = {
      {R"({"slot":5,"executed":true})", status(5, std::nullopt, true)},
      {R"({"slot":5,"err":null,"executed":false})", status(5, std::nullopt, false)},
      {R"({"slot":5,"err":"AccountInUse","executed":true})",
       status(5, TransactionError::of(TransactionError::Kind::AccountInUse), true)},
      {R"({"slot":5,"err":{"InstructionError":[2,"InvalidArgument"]},"executed":true})",
       status(5,
              TransactionError::instruction_error(2, InstructionError::of(InstructionError::Kind::InvalidArgument)),
              true)},
      {R"({"slot":5,"err":7,"executed":true})", "invalid type: integer `7`, expected string or map"},
      {R"({"slot":5,"err":"NoSuchError","executed":true})",
       "unknown variant `NoSuchError`, expected one of `AccountInUse`, `AccountLoadedTwice`, "
       "`AccountNotFound`, `ProgramAccountNotFound`, `InsufficientFundsForFee`, "
       "`InvalidAccountForFee`, `AlreadyProcessed`, `TimestampTooStale`, `TimestampInFuture`, "
       "`InstructionError`, `InvalidAccountIndex`, `SignatureFailure`, "
       "`InvalidProgramForExecution`, `SanitizeFailure`, `AccountBorrowOutstanding`, "
       "`WouldExceedMaxBlockCostLimit`, `UnsupportedVersion`, `InvalidWritableAccount`, "
       "`WouldExceedMaxAccountCostLimit`, `WouldExceedAccountDataBlockLimit`, "
       "`TooManyAccountLocks`, `InvalidRentPayingAccount`, `WouldExceedMaxVoteCostLimit`, "
       "`DuplicateInstruction`, `InsufficientFundsForRent`, `MaxLoadedAccountsDataSizeExceeded`, "
       "`InvalidLoadedAccountsDataSizeLimit`, `ResanitizationNeeded`, `UnbalancedTransaction`, "
       "`ProgramCacheHitMaxLimit`, `SerializationFailure`, `InvalidConfigHashPrefix`"},
      {R"({"slot":5})", "missing field `executed`"},
      {R"({"executed":true})", "missing field `slot`"},
      {R"({"Slot":5,"executed":true})", "missing field `slot`"},
      {R"({"slot":null,"executed":true})", "invalid type: null, expected u64"},
      {R"({"slot":5,"executed":null})", "invalid type: null, expected a boolean"},
      // The reply's parser keeps a repeated key's last value.
      {R"({"slot":1,"executed":true,"slot":5})", status(5, std::nullopt, true)},
      {R"([5,null,true])", status(5, std::nullopt, true)},
      {R"([5,"AccountInUse",false])",
       status(5, TransactionError::of(TransactionError::Kind::AccountInUse), false)},
      {R"([5,null])", "invalid length 2, expected struct GetIndividualSignatureStatus with 3 elements"},
      {R"([])", "invalid length 0, expected struct GetIndividualSignatureStatus with 3 elements"},
      {R"([5,null,true,0])", "invalid length 4, expected fewer elements in array"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(read_as<GetIndividualSignatureStatus>(c.json), c.outcome);
  }
}

// The helper fixes the context at slot 5 with no api version. Entries in the value list may mix
// object and array forms, and one bad entry fails the whole response with that entry's error. In
// array form the response needs version, context and value, and an empty array reports length 1.
TEST(GetSignatureStatusesResponse, ReadingTable) {
  using Outcome = tavro::test::Outcome<GetSignatureStatusesResponse>;
  const auto statuses = [](std::uint16_t version, std::vector<GetIndividualSignatureStatus> value) {
    return GetSignatureStatusesResponse{version, {5, std::nullopt}, std::move(value)};
  };
  const struct {
    const char* json;
    Outcome outcome;
  } cases[] = {
      {R"({"context":{"slot":5},"value":[]})", statuses(0, {})},
      {R"({"version":1,"context":{"slot":5},"value":[{"slot":9,"executed":true},[8,null,false]]})",
       statuses(1, {status(9, std::nullopt, true), status(8, std::nullopt, false)})},
      {R"({"context":{"slot":5},"value":[null]})",
       "invalid type: null, expected struct GetIndividualSignatureStatus"},
      {R"({"context":{"slot":5},"value":[{"slot":9,"executed":true},{"slot":8}]})",
       "missing field `executed`"},
      {R"({"context":{"slot":5},"value":[7]})",
       "invalid type: integer `7`, expected struct GetIndividualSignatureStatus"},
      {R"({"context":{"slot":5},"value":null})", "invalid type: null, expected a sequence"},
      {R"({"context":{"slot":5},"value":{}})", "invalid type: map, expected a sequence"},
      {R"({"context":{"slot":5}})", "missing field `value`"},
      {R"({"version":null,"context":{"slot":5},"value":[]})", "invalid type: null, expected u16"},
      {R"([0,{"slot":5},[]])", statuses(0, {})},
      {R"([0,{"slot":5}])",
       "invalid length 2, expected struct GetSignatureStatusesResponse with 3 elements"},
      {R"([])", "invalid length 1, expected struct GetSignatureStatusesResponse with 3 elements"},
      {R"([0,{"slot":5},[],[]])", "invalid length 4, expected fewer elements in array"},
      {R"("x")", "invalid type: string \"x\", expected struct GetSignatureStatusesResponse"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(read_as<GetSignatureStatusesResponse>(c.json), c.outcome);
  }
}

}  // namespace
