/*
 * Tests reading ClusterNodeInfo and GetClusterNodesResponse in both object and positional forms.
 * kNodeMembers and kNodeValues hold the same six required members, one as object text and one as
 * array text. node builds the matching record with a chosen lastCommittedRound. The tables show
 * that lastCommittedRound may be omitted in object form, but its array position must be filled,
 * even if only with null. They also show that the response's version defaults to 0.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "api-types/messages/get_cluster_nodes.hpp"
#include "tests/cpp/api-types/reading_outcome.hpp"
#include "tests/cpp/support/record_properties.hpp"

namespace {

using namespace tavro;
using api::get_cluster_nodes::ClusterNodeInfo;
using api::get_cluster_nodes::GetClusterNodesResponse;

// Member order here matches kNodeValues and the argument order in node, so the object and array
// cases describe the same node.
constexpr const char* kNodeMembers =
    R"("stake": 7, "address": "/ip4/10.0.0.2/tcp/9000", "hostname": "n2", "authorityPubkey": "A",
       "protocolPubkey": "P", "networkPubkey": "N")";
constexpr const char* kNodeValues = R"(7, "/ip4/10.0.0.2/tcp/9000", "n2", "A", "P", "N")";

// round is the seventh member, lastCommittedRound. std::nullopt is what both a missing value and a
// null value read as.
ClusterNodeInfo node(std::optional<std::uint32_t> round) {
  return {7, "/ip4/10.0.0.2/tcp/9000", "n2", "A", "P", "N", round};
}

// The sample includes lastCommittedRound so the optional member is part of the property check.
TEST(ClusterNodeInfo, FormsAgreeAndEveryRequiredKeyIsNamed) {
  test::check_record_properties<ClusterNodeInfo>(
      json::parse(std::string("{") + kNodeMembers + R"(, "lastCommittedRound": 12})").value());
}

TEST(ClusterNodeInfo, ReadingTable) {
  using Outcome = test::Outcome<ClusterNodeInfo>;
  // object and array append their argument after the six required members, so a non-empty argument
  // must start with a comma.
  const auto object = [](const char* more) { return std::string("{") + kNodeMembers + more + "}"; };
  const auto array = [](const char* more) { return std::string("[") + kNodeValues + more + "]"; };
  // Keys match case-sensitively, so lastcommittedround is an unknown key and is ignored even
  // though its value is a string. The round accepts 4294967295, the u32 maximum, and rejects one
  // more.
  const struct {
    std::string json;
    Outcome outcome;
  } cases[] = {
      {object(""), node(std::nullopt)},
      {object(R"(, "lastCommittedRound": null)"), node(std::nullopt)},
      {object(R"(, "lastCommittedRound": 4294967295)"), node(4294967295U)},
      {object(R"(, "lastCommittedRound": 4294967296)"),
       "invalid value: integer `4294967296`, expected u32"},
      {object(R"(, "lastcommittedround": "x")"), node(std::nullopt)},
      {array(""), "invalid length 6, expected struct ClusterNodeInfo with 7 elements"},
      {array(", null"), node(std::nullopt)},
      {array(", 3"), node(3)},
      {R"({"stake": 7})", "missing field `address`"},
      {"5", "invalid type: integer `5`, expected struct ClusterNodeInfo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(test::read_as<ClusterNodeInfo>(c.json), c.outcome);
  }
}

TEST(GetClusterNodesResponse, ReadingTable) {
  using Outcome = test::Outcome<GetClusterNodesResponse>;
  // The third row mixes an object node and a positional node in one list. The expected text
  // reports length 1 for both [] and [2], while [2, []] reads with version 2.
  const struct {
    std::string json;
    Outcome outcome;
  } cases[] = {
      {R"({"nodes": []})", GetClusterNodesResponse{0, {}}},
      {R"({"version": 3, "nodes": []})", GetClusterNodesResponse{3, {}}},
      {std::string(R"({"nodes": [{)") + kNodeMembers + "}, [" + kNodeValues + ", 1]]}",
       GetClusterNodesResponse{0, {node(std::nullopt), node(1)}}},
      {R"({"version": null, "nodes": []})", "invalid type: null, expected u16"},
      {R"({"version": 65536, "nodes": []})", "invalid value: integer `65536`, expected u16"},
      {R"({"version": 1})", "missing field `nodes`"},
      {R"({"nodes": null})", "invalid type: null, expected a sequence"},
      {R"({"nodes": [null]})", "invalid type: null, expected struct ClusterNodeInfo"},
      {R"([])", "invalid length 1, expected struct GetClusterNodesResponse with 2 elements"},
      {R"([2])", "invalid length 1, expected struct GetClusterNodesResponse with 2 elements"},
      {R"([2, []])", GetClusterNodesResponse{2, {}}},
      {R"([2, [], 3])", "invalid length 3, expected fewer elements in array"},
      {R"("nodes")", "invalid type: string \"nodes\", expected struct GetClusterNodesResponse"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(test::read_as<GetClusterNodesResponse>(c.json), c.outcome);
  }
}

}  // namespace
