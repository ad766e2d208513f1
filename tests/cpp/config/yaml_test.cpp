/*
 * Tests the YAML path of the configuration readers. detail::read_yaml parses text into a document
 * or an error message, and ConfigValue::from_serializable turns that document into a ConfigValue,
 * a step that can itself fail on keys. convert runs both steps and flags a parse failure, while
 * refusal returns only the parser's error text, or "(accepted)". Cases cover core-schema scalars,
 * tags, aliases, key conversion, and the limits on document count, duplicates, nesting and alias
 * expansion.
 */
#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "config/readers.hpp"
#include "config/value.hpp"
#include "tests/cpp/config/support.hpp"

namespace {

using config_test::value;
using tavro::config::ConfigValue;
using tavro::config::Result;
namespace detail = tavro::config::detail;

Result<ConfigValue> convert(const std::string& text) {
  auto document = detail::read_yaml(text);
  // A parse failure is reported with the text and the parser's message. Key errors only show up
  // later, in the result of from_serializable.
  EXPECT_TRUE(document.has_value()) << text << ": " << document.error();
  return ConfigValue::from_serializable(*document);
}

std::string refusal(const std::string& text) {
  auto document = detail::read_yaml(text);
  // "(accepted)" marks success, so a test can compare against the refusal text alone.
  return document ? "(accepted)" : document.error();
}

TEST(YamlScalars, ResolveAsTheCoreSchema) {
  struct Case {
    const char* yaml;
    ConfigValue expected;
  };
  // Each case is parsed as the value of key v. Null and booleans accept only all-lower,
  // first-capital and all-capital spellings. YAML 1.1 forms such as yes, 1_000 and 0b101 stay
  // text. Integers past int64 become doubles, but hex past 64 bits stays text. Non-finite floats,
  // including the overflowing 1e400, end as null through from_serializable. Quotes and !!str force
  // text, while !!int, !!float, !!bool and !!null retype quoted text.
  const Case cases[] = {
      {"~", ConfigValue::null()},
      {"null", ConfigValue::null()},
      {"Null", ConfigValue::null()},
      {"NULL", ConfigValue::null()},
      {"", ConfigValue::null()},
      {"nULL", ConfigValue::string("nULL")},
      {"true", ConfigValue::boolean(true)},
      {"True", ConfigValue::boolean(true)},
      {"FALSE", ConfigValue::boolean(false)},
      {"yes", ConfigValue::string("yes")},  // a YAML 1.1 boolean, text in 1.2
      {"on", ConfigValue::string("on")},
      {"42", ConfigValue::integer(42)},
      {"-17", ConfigValue::integer(-17)},
      {"+17", ConfigValue::integer(17)},
      {"007", ConfigValue::integer(7)},
      {"0o17", ConfigValue::integer(15)},
      {"0x1F", ConfigValue::integer(31)},
      {"0xffffffffffffffff", ConfigValue::floating(18446744073709551616.0)},
      {"0x1ffffffffffffffff", ConfigValue::string("0x1ffffffffffffffff")},
      {"9223372036854775807", ConfigValue::integer(9223372036854775807)},
      {"9223372036854775808", ConfigValue::floating(9223372036854775808.0)},
      {"-9223372036854775808", ConfigValue::integer(INT64_MIN)},
      {"-9223372036854775809", ConfigValue::floating(-9223372036854775809.0)},
      {"100000000000000000000000", ConfigValue::floating(1e23)},
      {"1_000", ConfigValue::string("1_000")},
      {"0b101", ConfigValue::string("0b101")},
      {"1.5", ConfigValue::floating(1.5)},
      {"-.5", ConfigValue::floating(-0.5)},
      {"1.", ConfigValue::floating(1.0)},
      {"1e3", ConfigValue::floating(1000.0)},
      {"2.5E-1", ConfigValue::floating(0.25)},
      {"1e400", ConfigValue::null()},  // infinite
      {".inf", ConfigValue::null()},
      {"-.Inf", ConfigValue::null()},
      {".nan", ConfigValue::null()},
      {".NaN", ConfigValue::null()},
      {"nan", ConfigValue::string("nan")},
      {"e3", ConfigValue::string("e3")},
      {"1.2.3", ConfigValue::string("1.2.3")},
      {"'true'", ConfigValue::string("true")},
      {"\"42\"", ConfigValue::string("42")},
      {"'~'", ConfigValue::string("~")},
      {"|\n  7\n", ConfigValue::string("7\n")},
      {"!!str 42", ConfigValue::string("42")},
      {"!!int '42'", ConfigValue::integer(42)},
      {"!!float 1", ConfigValue::floating(1.0)},
      {"!!bool 'true'", ConfigValue::boolean(true)},
      {"!!null ''", ConfigValue::null()},
  };
  for (const auto& c : cases) {
    // The expected value is built as a single-member object {"v": expected}.
    EXPECT_EQ(convert(std::string("v: ") + c.yaml).value(), ConfigValue::object([&] {
                tavro::config::ConfigMap m;
                m.insert("v", c.expected);
                return m;
              }()))
        << c.yaml;
  }
}

TEST(YamlScalars, CoreTagsMustFitTheirText) {
  // Columns count from 1, and after "v: " the tag starts at column 4.
  EXPECT_EQ(refusal("v: !!int abc\n"), "invalid !!int scalar at line 1, column 4");
  EXPECT_EQ(refusal("v: !!bool 1\n"), "invalid !!bool scalar at line 1, column 4");
}

TEST(YamlValues, KeepSequencesMappingsAndOtherTags) {
  EXPECT_EQ(convert("z: [1, two, {b: 2, a: 1}]\na:\n  - x\n").value(),
            value(R"({"z": [1, "two", {"b": 2, "a": 1}], "a": ["x"]})"));
  // A tag outside the core schema becomes a one-member object keyed by the tag text, wrapping the
  // tagged value unchanged.
  EXPECT_EQ(convert("v: !secret hidden\nw: !!binary aGk=\ns: !tagged [1]\n").value(),
            value(R"({"v": {"!secret": "hidden"}, "w": {"!!binary": "aGk="}, "s": {"!tagged": [1]}})"));
  // Aliases repeat their anchor's value; a merge key is an ordinary key.
  EXPECT_EQ(convert("base: &b {x: 1}\nuse: *b\nmerged: {<<: *b}\n").value(),
            value(R"({"base": {"x": 1}, "use": {"x": 1}, "merged": {"<<": {"x": 1}}})"));
}

TEST(YamlKeys, BecomeTextThroughTheJsonValueModel) {
  // Scalar keys are converted through their JSON value into text, so hex 0x10 becomes "16" and the
  // float 1e2 becomes "100.0".
  EXPECT_EQ(convert("true: a\n7: b\n2.5: c\n-3: d\n0x10: e\n1e2: f\n'q': g\n").value(),
            value(R"({"true": "a", "7": "b", "2.5": "c", "-3": "d", "16": "e", "100.0": "f", "q": "g"})"));

  struct Case {
    const char* yaml;
    const char* message;
  };
  // Null keys (including an empty key), collection keys and custom-tagged keys all fail as not
  // being strings. A non-finite float key has its own message, even when it is nested.
  const Case cases[] = {
      {"~: a\n", "key must be a string"},
      {"? \n: a\n", "key must be a string"},
      {"? [1, 2]\n: a\n", "key must be a string"},
      {"? {a: 1}\n: a\n", "key must be a string"},
      {"!custom k: a\n", "key must be a string"},
      {".nan: a\n", "float key must be finite (got NaN or +/-inf)"},
      {"-.inf: a\n", "float key must be finite (got NaN or +/-inf)"},
      {"ok: {deep: {.inf: 1}}\n", "float key must be finite (got NaN or +/-inf)"},
      // The first failing key in document order decides.
      {"a: {~: 1}\n.nan: 2\n", "key must be a string"},
  };
  for (const auto& c : cases) {
    const auto result = convert(c.yaml);
    ASSERT_FALSE(result.has_value()) << c.yaml;
    EXPECT_EQ(result.error().message(), c.message) << c.yaml;
    // Key errors carry no nested causes.
    EXPECT_TRUE(result.error().causes().empty());
  }
}

TEST(YamlDocuments, AreSingleAndBounded) {
  EXPECT_EQ(refusal("a: 1\n---\nb: 2\n"), "the text holds more than one YAML document");
  EXPECT_EQ(refusal("---\na: 1\n...\n---\n"), "the text holds more than one YAML document");
  EXPECT_EQ(refusal("a: 1\na: 2\n"), "duplicate mapping key at line 2, column 1");
  // 1 and 0x1 are the same integer, so the second key is a duplicate. Column 11 is where 0x1
  // starts.
  EXPECT_EQ(refusal("x: {1: a, 0x1: b}\n"), "duplicate mapping key at line 1, column 11");
  // Column 11 is the alias *x, which sits inside the sequence its own anchor names.
  EXPECT_EQ(refusal("a: &x [1, *x]\n"), "an alias refers to the node that holds it at line 1, column 11");
  EXPECT_EQ(refusal("a: [1, 2\n"), "end of sequence flow not found at line 2, column 1");
  // Empty texts and comments are a null document.
  EXPECT_EQ(convert("").value(), ConfigValue::null());
  EXPECT_EQ(convert("# nothing\n").value(), ConfigValue::null());
  // Keys equal only as text are distinct YAML keys; the later one wins in place.
  EXPECT_EQ(convert("1: a\n'1': b\nz: c\n").value(), value(R"({"1": "b", "z": "c"})"));
}

TEST(YamlDocuments, RefuseNestingBeyondTheLimit) {
  const auto nested = [](std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
  };
  // Exactly kMaxNesting levels of flow sequences pass. One more level fails at column 129, the
  // first bracket beyond 128 levels.
  EXPECT_TRUE(detail::read_yaml(nested(detail::kMaxNesting)).has_value());
  EXPECT_EQ(refusal(nested(detail::kMaxNesting + 1)), "nesting deeper than 128 levels at line 1, column 129");
  // Far beyond the parser's own recursion guard: refused, never a crash.
  EXPECT_NE(refusal(nested(100000)), "(accepted)");
}

TEST(YamlDocuments, RefuseAnAliasBomb) {
  // a holds 10 scalars, and each of b through j holds 10 aliases of the one before. j alone would
  // therefore expand to 10^10 values, far past the budget.
  std::string bomb = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
  char previous = 'a';
  for (char name = 'b'; name <= 'j'; ++name, ++previous) {
    bomb += fmt::format("{0}: &{0} [*{1}, *{1}, *{1}, *{1}, *{1}, *{1}, *{1}, *{1}, *{1}, *{1}]\n", name, previous);
  }
  EXPECT_EQ(refusal(bomb), "aliases repeat more than 4194304 values and bytes of text");

  // Moderate reuse stays within the budget.
  EXPECT_TRUE(detail::read_yaml("a: &a [x, x]\nb: [*a, *a, *a]\n").has_value());
}

}  // namespace
