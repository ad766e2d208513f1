/*
 * Checks how JSON objects are read into maps keyed by unsigned integers, by two routes: from a
 * parsed value tree and straight from text. The helper read_both runs both routes on the same
 * input. It renders each outcome as ordered "k=v;" pairs or as the bare error message, so one
 * expected string can check both routes. The cases cover which key strings count as numbers, range
 * and type errors on keys and values, repeated keys and a key type narrower than 64 bits.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "json/record.hpp"

namespace {

using namespace tavro;
using Periods = std::map<std::uint64_t, std::uint64_t>;

// The map read from a value tree and from text, as "k=v;" pairs in the
// map's order, or the error text (text mode's without its position).
std::pair<std::string, std::string> read_both(std::string_view text) {
  // On success, std::map has already sorted the keys numerically, so {"20": 1, "3": 2} renders as
  // "3=2;20=1;". On failure, only the message is kept.
  const auto show = [](const json::Result<Periods>& result) -> std::string {
    if (!result) {
      return result.error().message;
    }
    std::string out;
    for (const auto& [key, value] : *result) {
      out += std::to_string(key) + "=" + std::to_string(value) + ";";
    }
    return out;
  };
  std::string from_text = show(json::from_json_str<Periods>(text));
  // Text-mode errors end with " at line N column M". Cutting the string there leaves the message
  // the tree route gives.
  if (const auto at = from_text.find(" at line "); at != std::string::npos) {
    from_text.resize(at);
  }
  // Every case is well-formed JSON, so value() is taken from the parse directly. NullWord::Null
  // sets how a null is described in errors on the tree route.
  return {show(json::from_json<Periods>(json::parse(text).value(), json::NullWord::Null)),
          from_text};
}

TEST(IntegerKeyMap, KeysAreWholeNumbersKeptInOrder) {
  constexpr std::string_view kNotNumber = "invalid value: expected key to be a number in quotes";
  // Keys must be plain decimal digits: a sign, a space, a leading zero or a trailing letter fails.
  // A key that reads as a number outside u64, or as a float, fails the way that number would as a
  // value, so "1e3" reports `1000.0`.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"{}", ""},
      {R"({"20": 1, "3": 2})", "3=2;20=1;"},
      {R"({"0": 0, "18446744073709551615": 18446744073709551615})",
       "0=0;18446744073709551615=18446744073709551615;"},
      {R"({"x": 1})", kNotNumber},
      {R"({"": 1})", kNotNumber},
      {R"({" 1": 1})", kNotNumber},
      {R"({"1 ": 1})", kNotNumber},
      {R"({"+1": 1})", kNotNumber},
      {R"({"12x": 1})", kNotNumber},
      {R"({"01": 1})", kNotNumber},
      {R"({"-": 1})", kNotNumber},
      {R"({"1e": 1})", kNotNumber},
      {R"({"-1": 1})", "invalid value: integer `-1`, expected u64"},
      {R"({"1.5": 1})", "invalid type: floating point `1.5`, expected u64"},
      {R"({"1e3": 1})", "invalid type: floating point `1000.0`, expected u64"},
      {R"({"18446744073709551616": 1})",
       "invalid type: floating point `1.8446744073709552e19`, expected u64"},
      {R"({"1": -1})", "invalid value: integer `-1`, expected u64"},
      {R"({"1": true})", "invalid type: boolean `true`, expected u64"},
      {R"([])", "invalid type: sequence, expected a map"},
      {R"("x")", "invalid type: string \"x\", expected a map"},
      // The key is checked before its value is looked at.
      {R"({"x": null})", kNotNumber},
  };
  for (const auto& [input, expected] : cases) {
    const auto [from_tree, from_text] = read_both(input);
    EXPECT_EQ(from_tree, expected) << input;
    EXPECT_EQ(from_text, expected) << input;
  }
}

TEST(IntegerKeyMap, RepeatedNumberKeepsLastValue) {
  // Both routes accept a repeated key, and the later value replaces the earlier one.
  const auto [from_tree, from_text] = read_both(R"({"7": 1, "7": 2})");
  EXPECT_EQ(from_tree, "7=2;");
  EXPECT_EQ(from_text, "7=2;");
}

TEST(IntegerKeyMap, NarrowKeysAreCheckedAgainstTheirWidth) {
  // The key is range-checked against u16, so 70000 fails even though it fits in 64 bits.
  const auto result =
      json::from_json<std::map<std::uint16_t, bool>>(json::parse(R"({"70000": true})").value());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "invalid value: integer `70000`, expected u16");
}

}  // namespace
