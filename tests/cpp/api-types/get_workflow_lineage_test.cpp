/*
 * Checks that the lineage request writes all four keys in order, whether or not its optional
 * members are set.
 */
#include <gtest/gtest.h>

#include "api-types/messages/get_workflow_lineage.hpp"

namespace {

using tavro::api::get_workflow_lineage::GetWorkflowLineageRequest;

// Unlike the get_transactions config, absent optionals are written as null, not left out. false
// and 3 are written as given.
TEST(GetWorkflowLineageRequest, WritesAllFourKeysAbsentOnesAsNull) {
  EXPECT_EQ((GetWorkflowLineageRequest{0, "sig", std::nullopt, std::nullopt}).to_params().dump(),
            R"([{"version":0,"signature":"sig","maxDepth":null,"includeEvents":null}])");
  EXPECT_EQ((GetWorkflowLineageRequest{0, "sig", 3, false}).to_json().dump(),
            R"({"version":0,"signature":"sig","maxDepth":3,"includeEvents":false})");
}

}  // namespace
