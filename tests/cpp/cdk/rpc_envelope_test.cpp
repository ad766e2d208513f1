// The request envelope written straight as text: the very bytes of the
// envelope object written by json::compact_text, for ids past the doubles'
// exact range and method names that need escapes or are not UTF-8.

#include <cstdint>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "cdk/rpc/envelope.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"

namespace tavro::cdk::rpc {
namespace {

TEST(RequestEnvelopeTest, IsTheEnvelopeObjectAsCompactText) {
  const struct {
    std::uint64_t id;
    std::string method;
    json::Value params;
    std::string expected;
  } cases[] = {
      {1, "getBalance", json::Value::array(), R"({"jsonrpc":"2.0","id":1,"method":"getBalance","params":[]})"},
      {(std::uint64_t{1} << 53) + 1, "getHealth", json::Value::parse("[null]"),
       R"({"jsonrpc":"2.0","id":9007199254740993,"method":"getHealth","params":[null]})"},
      {UINT64_MAX, "m", json::Value::parse(R"(["a",2])"),
       R"({"jsonrpc":"2.0","id":18446744073709551615,"method":"m","params":["a",2]})"},
      {0, "", json::Value::array(), R"({"jsonrpc":"2.0","id":0,"method":"","params":[]})"},
      {7, "a\"b\\c/d", json::Value::array(), R"({"jsonrpc":"2.0","id":7,"method":"a\"b\\c/d","params":[]})"},
      {7, std::string("\b\f\n\r\t\x01\x1f\x7f", 8), json::Value::array(),
       "{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\",\"params\":[]}"},
      {7, std::string("nul\0end", 7), json::Value::array(),
       R"({"jsonrpc":"2.0","id":7,"method":"nul\u0000end","params":[]})"},
      // Kept byte for byte: UTF-8 as it is, and bytes that are not UTF-8.
      {7, "caf\xc3\xa9 \xff\xfe", json::Value::array(),
       "{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"caf\xc3\xa9 \xff\xfe\",\"params\":[]}"},
      {8, "getAccountInfo",
       json::Value::parse(R"([{"address":"x\"y","config":{"encoding":"base64","minContextSlot":null},"n":-1.5}])"),
       R"({"jsonrpc":"2.0","id":8,"method":"getAccountInfo","params":[{"address":"x\"y","config":{"encoding":"base64","minContextSlot":null},"n":-1.5}]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    const std::string text = request_envelope(c.id, c.method, c.params);
    EXPECT_EQ(text, c.expected);

    json::Value envelope = json::Value::object();
    envelope["jsonrpc"] = "2.0";
    envelope["id"] = c.id;
    envelope["method"] = c.method;
    envelope["params"] = c.params;
    EXPECT_EQ(text, json::compact_text(envelope));
  }
}

}  // namespace
}  // namespace tavro::cdk::rpc
