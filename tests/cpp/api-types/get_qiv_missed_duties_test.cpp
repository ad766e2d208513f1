/*
 * Checks that GetQivMissedDutiesRequest writes version, creator and nonce in that order. Also
 * checks that GetQivMissedDutiesResponse reads its single list of u64 proposal rounds. The
 * response has no version member, so its positional form is a one-element array holding the list,
 * such as [[7]].
 */
#include <gtest/gtest.h>

#include <string>

#include "api-types/messages/get_qiv_missed_duties.hpp"
#include "tests/cpp/api-types/reading_outcome.hpp"

namespace {

using namespace tavro;
using api::get_qiv_missed_duties::GetQivMissedDutiesRequest;
using api::get_qiv_missed_duties::GetQivMissedDutiesResponse;

TEST(GetQivMissedDutiesRequest, WritesCreatorThenNonce) {
  EXPECT_EQ((GetQivMissedDutiesRequest{0, "C", "n1"}).to_params().dump(),
            R"([{"version":0,"creator":"C","nonce":"n1"}])");
}

TEST(GetQivMissedDutiesResponse, ReadingTable) {
  using Outcome = test::Outcome<GetQivMissedDutiesResponse>;
  // The key must be exactly missedDutiesAtProposalRounds, and the snake_case spelling counts as
  // missing. Rounds accept the full u64 range but reject fractions and negatives. The empty array
  // is reported as length 0 against 1 element.
  const struct {
    std::string json;
    Outcome outcome;
  } cases[] = {
      {R"({"missedDutiesAtProposalRounds": []})", GetQivMissedDutiesResponse{}},
      {R"({"missedDutiesAtProposalRounds": [4, 18446744073709551615]})",
       GetQivMissedDutiesResponse{{4, 18446744073709551615ULL}}},
      {R"({"missedDutiesAtProposalRounds": [4, 2.5]})",
       "invalid type: floating point `2.5`, expected u64"},
      {R"({"missedDutiesAtProposalRounds": [-4]})", "invalid value: integer `-4`, expected u64"},
      {R"({"missed_duties_at_proposal_rounds": []})", "missing field `missedDutiesAtProposalRounds`"},
      {R"([[7]])", GetQivMissedDutiesResponse{{7}}},
      {R"([])", "invalid length 0, expected struct GetQivMissedDutiesResponse with 1 element"},
      {R"(null)", "invalid type: null, expected struct GetQivMissedDutiesResponse"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(test::read_as<GetQivMissedDutiesResponse>(c.json), c.outcome);
  }
}

}  // namespace
