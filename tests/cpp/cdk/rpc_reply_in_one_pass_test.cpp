/*
 * Checks that the fast reader of a JSON-RPC reply, which reads the result straight from the body
 * text, agrees with the slower path that first builds a value tree and then converts it.
 * through_the_tree goes through result_of_reply and read_result, and writes the converted value or
 * the error as text. in_one_pass returns nullopt when the fast reader declines. check runs both
 * readers on every case and requires the fast reader to accept exactly the cases marked for it.
 * Where it accepts, its JSON must match the tree's text, so the two readers cannot disagree on any
 * reply the fast one takes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cdk/rpc/client.hpp"
#include "cdk/rpc/reply.hpp"
#include "cdk/types/transaction.hpp"

namespace {

using namespace tavro::cdk;
using rpc::HttpResponse;

// What the value tree makes of a reply: the result read as R, or the error.
template <class R>
std::string through_the_tree(const HttpResponse& response) {
  // A failing status, a missing body or an error member stops here, before any conversion to R is
  // tried.
  auto result = rpc::result_of_reply(response);
  if (!result) {
    return "error: " + result.error().to_string();
  }
  // Both paths serialize their value back to JSON, so the test compares text and needs no equality
  // operator on R.
  auto value = rpc::detail::read_result<R>(*result);
  return value ? tavro::json::to_json(*value).dump() : "error: " + value.error().message;
}

template <class R>
std::optional<std::string> in_one_pass(const HttpResponse& response) {
  // An empty optional only means the fast reader declined; it carries no error, since errors are
  // left to the tree.
  auto value = rpc::result_in_one_pass<R>(response);
  if (!value) {
    return std::nullopt;
  }
  return tavro::json::to_json(*value).dump();
}

struct Case {
  const char* what;
  std::uint16_t status;
  std::optional<std::string> body;
  bool in_one_pass;  // read straight from the text, or left to the tree
};

// Whatever reads in one pass reads the same through the tree; everything
// else is left to the tree, which alone decides the errors and their texts.
template <class R>
void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // The body is optional so that a reply with no body at all can be tested.
    const HttpResponse response{c.status, c.body};
    const auto direct = in_one_pass<R>(response);
    EXPECT_EQ(direct.has_value(), c.in_one_pass) << c.what;
    if (direct) {
      // Skipped when the fast reader declines, because then the tree alone owns the outcome,
      // errors included.
      EXPECT_EQ(*direct, through_the_tree<R>(response)) << c.what;
    }
  }
}

TEST(RpcReplyInOnePass, PlainRepliesReadStraightAndTheRestGoToTheTree) {
  // 200 nested empty lists sit in a member other than result; the case below expects the fast
  // reader to decline even so.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  check<std::uint64_t>({
      {"plain", 200, R"({"jsonrpc":"2.0","result":42,"id":1})", true},
      {"spaced, result first", 200, " {\n \"result\" : 7 , \"id\": 3, \"jsonrpc\": \"2.0\" }\n", true},
      {"other members of any shape", 200, R"({"x":{"y":[1,{"z":null}]},"result":1})", true},
      {"escaped key", 200, R"({"res\u0075lt":5})", true},
      {"error after result", 200, R"({"result":1,"error":{"code":-32000,"message":"no"}})", false},
      {"error before result", 200, R"({"error":null,"result":1})", false},
      {"result twice", 200, R"({"result":1,"result":2})", false},
      {"no result", 200, R"({"jsonrpc":"2.0","id":1})", false},
      {"wrong type", 200, R"({"result":"1"})", false},
      {"fraction", 200, R"({"result":1.5})", false},
      {"trailing text", 200, R"({"result":1} x)", false},
      {"not an object", 200, "[1]", false},
      {"not JSON", 200, "result", false},
      {"too deep elsewhere", 200, R"({"result":1,"x":)" + deep + "}", false},
      {"failed status", 500, R"({"result":1})", false},
      {"no body", 200, std::nullopt, false},
  });
  // Both the object form and the four-element array form of a record read in one pass. A repeated
  // field, a missing field or a fifth array element send the reply to the tree.
  check<std::vector<types::SignatureInfo>>({
      {"records", 200,
       R"({"result":[{"signature":"s","blockHeight":1,"blockTime":-2,"err":null},["t",3,4,"e"]],"id":9})", true},
      {"a record repeats a field", 200, R"({"result":[{"signature":"s","signature":"t","blockHeight":1,"blockTime":2}]})",
       false},
      {"a record misses a field", 200, R"({"result":[{"signature":"s","blockHeight":1}]})", false},
      {"an array form too long", 200, R"({"result":[["t",3,4,null,5]]})", false},
  });
  // For a raw JSON value, a repeated key inside the result does not stop the fast reader, unlike a
  // repeated result member.
  check<tavro::json::Value>({
      {"any value", 200, R"({"result":{"a":[1,"b",null,true,{"c":-1.5}]}})", true},
      {"a value with a repeated key", 200, R"({"result":{"a":1,"b":2,"a":3}})", true},
  });
}

}  // namespace
