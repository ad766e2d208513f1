/*
 * Checks the JSON record layer end to end. Test records declare their fields in a tuple of
 * json::field entries, and each entry may carry a reading class: required, optional, defaulted or
 * defaulted-optional. Each record also carries a RecordInfo with a name, the word used for null in
 * errors, and whether unknown keys are refused. The tree<T> and text<T> helpers read an input
 * either through a parsed value tree or straight from text. They turn the result into compact JSON
 * or an error message, and run compares each against an expected string. Further tests push the
 * text scanner through strings, keys and integers at every length and offset, cap the nesting
 * depth, and feed randomly damaged text to both readers.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "json/record.hpp"
#include "tests/cpp/support/record_properties.hpp"

namespace {

using namespace tavro;

// Records in the node API's style: null is described as "null", and all four
// reading classes occur.
struct Context {
  // Has no reading class, so it is required: a missing key gives "missing field `slot`".
  std::uint64_t slot = 0;
  // Optional: a missing key or a null leaves it empty, and the writer puts null there.
  std::optional<std::string> api_version;

  // The name appears in struct-type and length errors. NullWord::Null makes nulls met inside this
  // record read "null" rather than "unit value".
  static constexpr json::RecordInfo json_record{"RpcResponseContext", json::NullWord::Null};
  // Declaration order is both the order the writer uses and each field's position in the array
  // form, for example [5, null].
  static constexpr auto json_fields = std::tuple{
      json::field("slot", &Context::slot),
      json::field("api_version", &Context::api_version, json::optional),
  };
  // Lets DeclaredRecordsReadAlikeInBothForms and any direct comparison check two reads field by
  // field.
  friend bool operator==(const Context&, const Context&) = default;
};

struct Balance {
  // Defaulted: a missing key leaves 0, but an explicit null is still a type error, as
  // ReadingClasses shows.
  std::uint16_t version = 0;
  // A nested record is read by its own codec, and it accepts either an object or its own array
  // form.
  Context context;
  std::uint64_t value = 0;

  static constexpr json::RecordInfo json_record{"GetBalanceResponse", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("version", &Balance::version, json::defaulted),
      json::field("context", &Balance::context),
      json::field("value", &Balance::value),
  };
  friend bool operator==(const Balance&, const Balance&) = default;
};

struct Tail {
  std::uint64_t first = 0;
  // Defaulted-optional: in the array form it may be dropped from the end, or given as null.
  std::optional<std::uint32_t> maybe;
  std::uint16_t count = 0;

  static constexpr json::RecordInfo json_record{"Tail", json::NullWord::Null};
  // Trailing defaulted and defaulted-optional fields may be left off the end of the array form, so
  // [5] reads as first 5, maybe null and count 0.
  static constexpr auto json_fields = std::tuple{
      json::field("first", &Tail::first),
      json::field("maybe", &Tail::maybe, json::defaulted_optional),
      json::field("count", &Tail::count, json::defaulted),
  };
  friend bool operator==(const Tail&, const Tail&) = default;
};

// A ledger-style record of one field ("unit value" for null).
struct Health {
  std::string status;

  // No null word is given, so nulls inside this record are described as "unit value".
  static constexpr json::RecordInfo json_record{"ValidatorHealth"};
  static constexpr auto json_fields = std::tuple{json::field("status", &Health::status)};
  friend bool operator==(const Health&, const Health&) = default;
};

enum class Color : std::uint8_t { Red, Green, Blue };
// Found by overload on the enum type. Texts are matched by position and case-sensitively, so
// "blue" is an unknown variant.
constexpr std::array<std::string_view, 3> json_enum_texts(Color) { return {"Red", "Green", "Blue"}; }

enum class Only : std::uint8_t { One };
// A single text makes the unknown-variant error say "expected `One`" rather than list
// alternatives.
constexpr std::array<std::string_view, 1> json_enum_texts(Only) { return {"One"}; }

// A request record: one optional written as null, one left out.
struct Request {
  std::uint16_t version = 0;
  std::optional<std::string> commitment;
  std::optional<std::uint64_t> limit;
  std::vector<Color> colors;

  static constexpr json::RecordInfo json_record{"Request", json::NullWord::Null};
  // Both optionals start empty. The writer prints commitment as null but omits limit entirely,
  // which WritersKeepDeclarationOrderAndAbsenceClasses relies on.
  static constexpr auto json_fields = std::tuple{
      json::field("version", &Request::version),
      json::field("commitment", &Request::commitment, json::optional, json::written_as_null),
      json::field("limit", &Request::limit, json::optional, json::left_out),
      json::field("colors", &Request::colors),
  };
  friend bool operator==(const Request&, const Request&) = default;
};

// A ledger record nesting an API one: each describes null its own way.
struct Outer {
  Context context;
  std::optional<bool> flag;

  // Uses the default null word while its Context field uses Null, so a null is described by the
  // innermost record that reads it.
  static constexpr json::RecordInfo json_record{"Outer"};
  static constexpr auto json_fields = std::tuple{
      json::field("context", &Outer::context),
      json::field("flag", &Outer::flag, json::optional),
  };
  friend bool operator==(const Outer&, const Outer&) = default;
};

// Fields whose keys share a length or a beginning.
struct Near {
  std::string slot;
  std::string stop;
  std::string slots;
  std::string s;

  // Every key shares a length or a prefix with another (slot/stop, s/slot/slots), which exercises
  // the text reader's key matching. Refusing unknown keys turns near misses into errors.
  static constexpr json::RecordInfo json_record{"Near", json::NullWord::UnitValue, json::refuse_unknown_keys};
  static constexpr auto json_fields = std::tuple{
      json::field("slot", &Near::slot, json::defaulted),
      json::field("stop", &Near::stop, json::defaulted),
      json::field("slots", &Near::slots, json::defaulted),
      json::field("s", &Near::s, json::defaulted),
  };
};

// A record that refuses keys it does not name, with one and with two fields.
struct Strict {
  std::uint64_t index = 0;

  // With one defaulted field and refuse_unknown_keys, {} and [] both read as index 0 while any
  // extra key fails.
  static constexpr json::RecordInfo json_record{"Strict", json::NullWord::UnitValue,
                                                json::refuse_unknown_keys};
  static constexpr auto json_fields = std::tuple{json::field("index", &Strict::index, json::defaulted)};
  friend bool operator==(const Strict&, const Strict&) = default;
};

struct StrictPair {
  std::string a;
  std::string b;

  // Two fields make the unknown-field error list them as "`a` or `b`".
  static constexpr json::RecordInfo json_record{"StrictPair", json::NullWord::UnitValue,
                                                json::refuse_unknown_keys};
  static constexpr auto json_fields = std::tuple{
      json::field("a", &StrictPair::a, json::defaulted),
      json::field("b", &StrictPair::b, json::defaulted),
  };
  friend bool operator==(const StrictPair&, const StrictPair&) = default;
};

// The outcome of reading `text` as T from a value tree: the record written
// back as compact JSON, or the error text.
template <class T>
std::string tree(std::string_view text) {
  // A failed parse is prefixed so its message cannot be taken for a conversion error.
  const auto value = json::parse(text);
  if (!value) {
    return "parse failed: " + value.error().message;
  }
  const auto result = json::from_json<T>(*value);
  // A successful read is written back and dumped compactly. The expected strings therefore also
  // check the writer, including the defaults it filled in.
  return result ? json::to_json(*result).dump() : result.error().message;
}

// The same straight from text.
template <class T>
std::string text(std::string_view input) {
  // Reads without building a tree first. Its errors end with a line and column, unlike those from
  // tree<T>.
  const auto result = json::from_json_str<T>(input);
  return result ? json::to_json(*result).dump() : result.error().message;
}

struct Case {
  // Either a tree<T> or a text<T> instantiation, so one table can mix both routes and target
  // types.
  std::string (*read)(std::string_view);
  std::string_view input;
  std::string_view expected;
};

// Each mismatch is reported with its input, so one failing case does not hide the others.
void run(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(c.read(c.input), c.expected) << "input: " << c.input;
  }
}

TEST(JsonRecord, IntegersFloatsAndScalars) {
  run({
      {tree<std::uint8_t>, "255", "255"},
      {tree<std::uint8_t>, "256", "invalid value: integer `256`, expected u8"},
      {tree<std::uint8_t>, "-1", "invalid value: integer `-1`, expected u8"},
      {tree<std::uint8_t>, "1.0", "invalid type: floating point `1.0`, expected u8"},
      {tree<std::uint8_t>, "\"1\"", "invalid type: string \"1\", expected u8"},
      {tree<std::uint8_t>, "true", "invalid type: boolean `true`, expected u8"},
      {tree<std::uint8_t>, "null", "invalid type: unit value, expected u8"},
      {tree<std::uint8_t>, "[]", "invalid type: sequence, expected u8"},
      {tree<std::uint8_t>, "{}", "invalid type: map, expected u8"},
      {tree<std::uint16_t>, "70000", "invalid value: integer `70000`, expected u16"},
      {tree<std::uint32_t>, "4294967295", "4294967295"},
      {tree<std::uint32_t>, "4294967296", "invalid value: integer `4294967296`, expected u32"},
      {tree<std::uint64_t>, "18446744073709551615", "18446744073709551615"},
      // Beyond 64 bits a number is a floating-point one.
      {tree<std::uint64_t>, "18446744073709551616",
       "invalid type: floating point `1.8446744073709552e19`, expected u64"},
      {tree<std::uint64_t>, "-1", "invalid value: integer `-1`, expected u64"},
      {tree<std::uint64_t>, "2e0", "invalid type: floating point `2.0`, expected u64"},
      {tree<std::uint64_t>, "-0", "invalid type: floating point `-0.0`, expected u64"},
      {tree<std::int64_t>, "-9223372036854775808", "-9223372036854775808"},
      {tree<std::int64_t>, "9223372036854775807", "9223372036854775807"},
      {tree<std::int64_t>, "9223372036854775808",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {tree<std::int64_t>, "-9223372036854775809",
       "invalid type: floating point `-9.223372036854776e18`, expected i64"},
      {tree<double>, "1", "1.0"},
      {tree<double>, "-2.5", "-2.5"},
      {tree<double>, "\"x\"", "invalid type: string \"x\", expected f64"},
      {tree<bool>, "1", "invalid type: integer `1`, expected a boolean"},
      {tree<bool>, "false", "false"},
      {tree<std::string>, "5", "invalid type: integer `5`, expected a string"},
      {tree<std::uint8_t>, R"("a\"b\\c\nd\u0001\t\u007f")",
       R"(invalid type: string "a\"b\\c\nd\u{1}\t\u{7f}", expected u8)"},
  });
}

TEST(JsonRecord, FloatDescriptions) {
  // Whole floats below 1e16 print with ".0" (1e15 in full). From 1e16 up, and for small values
  // such as 1.5e-7, they print in exponent form. 1e-400 underflows to 0.0, while 1e400 fails at
  // parse time.
  run({
      {tree<bool>, "2.5", "invalid type: floating point `2.5`, expected a boolean"},
      {tree<bool>, "1e3", "invalid type: floating point `1000.0`, expected a boolean"},
      {tree<bool>, "1e16", "invalid type: floating point `1e16`, expected a boolean"},
      {tree<bool>, "1e15", "invalid type: floating point `1000000000000000.0`, expected a boolean"},
      {tree<bool>, "1e21", "invalid type: floating point `1e21`, expected a boolean"},
      {tree<bool>, "1.25e30", "invalid type: floating point `1.25e30`, expected a boolean"},
      {tree<bool>, "0.0001", "invalid type: floating point `0.0001`, expected a boolean"},
      {tree<bool>, "1.5e-7", "invalid type: floating point `1.5e-7`, expected a boolean"},
      {tree<bool>, "0.1", "invalid type: floating point `0.1`, expected a boolean"},
      {tree<bool>, "1e-400", "invalid type: floating point `0.0`, expected a boolean"},
      {tree<bool>, "1e400", "parse failed: number out of range at line 1 column 5"},
  });
}

// A reply that is no record: a list of (text, u128) pairs, read with the
// node API's word for null outside any record.
TEST(JsonRecord, BareRepliesAndU128) {
  using Pairs = std::vector<std::pair<std::string, unsigned __int128>>;
  // Values are narrowed to u64 for printing, and every value accepted here fits.
  const auto read = [](std::string_view text) -> std::string {
    // The null word passed here applies outside any record, so a null element reads "null" rather
    // than "unit value".
    const auto result = json::from_json<Pairs>(json::parse(text).value(), json::NullWord::Null);
    if (!result) {
      return result.error().message;
    }
    std::string out;
    for (const auto& [name, value] : *result) {
      out += name + "=" + std::to_string(static_cast<std::uint64_t>(value)) + ";";
    }
    return out;
  };
  // A pair is read as a two-element array. Too few elements name the tuple size, and too many say
  // "fewer elements in array".
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"[]", ""},
      {R"([["a", 1500], ["b", 18446744073709551615]])", "a=1500;b=18446744073709551615;"},
      {R"([["a"]])", "invalid length 1, expected a tuple of size 2"},
      {R"([["a", 1, 2]])", "invalid length 3, expected fewer elements in array"},
      {R"([["a", -1]])", "invalid value: integer `-1`, expected u128"},
      {R"([["a", 1.0]])", "invalid type: floating point `1.0`, expected u128"},
      {R"([["a", 18446744073709551616]])",
       "invalid type: floating point `1.8446744073709552e19`, expected u128"},
      {R"([["a", null]])", "invalid type: null, expected u128"},
      {R"([{"a": 1}])", "invalid type: map, expected a tuple of size 2"},
      {"null", "invalid type: null, expected a sequence"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(read(input), expected) << input;
  }
  // Without a word the ledger's "unit value" stands, and a record inside a
  // bare reply still names null its own way.
  EXPECT_EQ(json::from_json<std::vector<std::uint64_t>>(json::parse("[1, null]").value()).error().message,
            "invalid type: unit value, expected u64");
  // Health has no null word of its own, so its default wins over the Null passed for the
  // surrounding list.
  EXPECT_EQ(json::from_json<std::vector<Health>>(json::parse(R"([{"status": null}])").value(),
                                                 json::NullWord::Null)
                .error()
                .message,
            "invalid type: unit value, expected a string");
}

TEST(JsonRecord, ListsPairsAndEnumerations) {
  using Pair = std::pair<std::uint64_t, std::uint64_t>;
  // An enumerator is read from a bare string or from a one-key map whose value is null. Any other
  // value there fails with "expected unit". From a tree the member count is checked before any
  // key. The text route only knows the count after reading the second key, so it reports at column
  // 21.
  run({
      {tree<std::vector<std::uint8_t>>, "[1, 2, 3]", "[1,2,3]"},
      {tree<std::vector<std::uint8_t>>, "[]", "[]"},
      {tree<std::vector<std::uint8_t>>, "[1, 256, true]", "invalid value: integer `256`, expected u8"},
      {tree<std::vector<std::uint8_t>>, "\"abc\"", "invalid type: string \"abc\", expected a sequence"},
      {tree<Pair>, "[1, 2]", "[1,2]"},
      {tree<Pair>, "[5]", "invalid length 1, expected a tuple of size 2"},
      {tree<Pair>, "[]", "invalid length 0, expected a tuple of size 2"},
      {tree<Pair>, "[1, 2, 3]", "invalid length 3, expected fewer elements in array"},
      {tree<Pair>, "{\"start\": 1, \"end\": 2}", "invalid type: map, expected a tuple of size 2"},
      {tree<std::optional<Color>>, "null", "null"},
      {tree<Color>, "\"Blue\"", "\"Blue\""},
      {tree<Color>, "{\"Green\": null}", "\"Green\""},
      {tree<Color>, "\"blue\"", "unknown variant `blue`, expected one of `Red`, `Green`, `Blue`"},
      {tree<Color>, "{\"Pink\": null}", "unknown variant `Pink`, expected one of `Red`, `Green`, `Blue`"},
      {tree<Only>, "\"Two\"", "unknown variant `Two`, expected `One`"},
      {tree<Color>, "{\"Red\": 1}", "invalid type: integer `1`, expected unit"},
      {tree<Color>, "{\"Red\": []}", "invalid type: sequence, expected unit"},
      {tree<Color>, "{}", "invalid value: map, expected map with a single key"},
      // A tree knows the member count before it looks at any key.
      {tree<Color>, "{\"Pink\": null, \"Red\": null}",
       "invalid value: map, expected map with a single key"},
      {tree<Color>, "[\"Red\"]", "invalid type: sequence, expected string or map"},
      {tree<Color>, "null", "invalid type: unit value, expected string or map"},
      {text<Color>, "{\"Red\": null, \"Blue\": null}",
       "invalid value: map, expected map with a single key at line 1 column 21"},
      {text<Color>, " \"Green\" ", "\"Green\""},
  });
}

// The reading classes, as the node API's balance reply shows them.
TEST(JsonRecord, ReadingClasses) {
  // Required fields report "missing field", optional fields accept absence or null, and defaulted
  // fields accept absence but not null. Unknown keys, including the differently cased "Value", are
  // skipped. The array form is positional at every level. Member errors come before missing-field
  // errors, and record type errors name the struct.
  run({
      {tree<Balance>, R"({"context": {"slot": 5}, "value": 7})",
       R"({"version":0,"context":{"slot":5,"api_version":null},"value":7})"},
      {tree<Balance>, R"({"version": 2, "context": {"slot": 5, "api_version": "1.2"}, "value": 7})",
       R"({"version":2,"context":{"slot":5,"api_version":"1.2"},"value":7})"},
      {tree<Balance>, R"({"version": null, "context": {"slot": 5}, "value": 7})",
       "invalid type: null, expected u16"},
      {tree<Balance>, R"({"version": 70000, "context": {"slot": 5}, "value": 7})",
       "invalid value: integer `70000`, expected u16"},
      {tree<Balance>, R"({"context": {"slot": 5}})", "missing field `value`"},
      {tree<Balance>, "{}", "missing field `context`"},
      {tree<Balance>, R"({"context": {"slot": 5}, "value": -1})",
       "invalid value: integer `-1`, expected u64"},
      {tree<Balance>, R"({"context": {"slot": 5}, "value": 1.0})",
       "invalid type: floating point `1.0`, expected u64"},
      {tree<Balance>, R"({"context": {"slot": "5"}, "value": 7})",
       "invalid type: string \"5\", expected u64"},
      {tree<Balance>, R"({"context": {"slot": 5, "api_version": 5}, "value": 7})",
       "invalid type: integer `5`, expected a string"},
      {tree<Balance>, R"({"x": {"deep": [1, {}]}, "context": {"slot": 5}, "Value": 1, "value": 7})",
       R"({"version":0,"context":{"slot":5,"api_version":null},"value":7})"},
      {tree<Balance>, R"([0, {"slot": 5}, 7])",
       R"({"version":0,"context":{"slot":5,"api_version":null},"value":7})"},
      {tree<Balance>, R"([0, [5, null], 7])",
       R"({"version":0,"context":{"slot":5,"api_version":null},"value":7})"},
      {tree<Balance>, "[0, [5], 7]",
       "invalid length 1, expected struct RpcResponseContext with 2 elements"},
      // A defaulted first field can only be left out by an empty array, and
      // the length error then names the field's position.
      {tree<Balance>, "[]", "invalid length 1, expected struct GetBalanceResponse with 3 elements"},
      {tree<Balance>, "[0, [5, null]]",
       "invalid length 2, expected struct GetBalanceResponse with 3 elements"},
      {tree<Balance>, "[0, [5, null], 7, 8]", "invalid length 4, expected fewer elements in array"},
      {tree<Balance>, R"({"context": null, "value": 7})",
       "invalid type: null, expected struct RpcResponseContext"},
      {tree<Balance>, "null", "invalid type: null, expected struct GetBalanceResponse"},
      {tree<Balance>, "12", "invalid type: integer `12`, expected struct GetBalanceResponse"},
      {tree<Balance>, "\"x\"", "invalid type: string \"x\", expected struct GetBalanceResponse"},
      // The first failing member decides; missing keys come after.
      {tree<Balance>, R"({"value": "7"})", "invalid type: string \"7\", expected u64"},
      {tree<Balance>, R"({"value": 7, "context": 1})",
       "invalid type: integer `1`, expected struct RpcResponseContext"},
      // Defaulted and defaulted-optional fields at the end of the array form.
      {tree<Tail>, "[5]", R"({"first":5,"maybe":null,"count":0})"},
      {tree<Tail>, "[5, 6]", R"({"first":5,"maybe":6,"count":0})"},
      {tree<Tail>, "[5, null, 2]", R"({"first":5,"maybe":null,"count":2})"},
      {tree<Tail>, "[5, null, null]", "invalid type: null, expected u16"},
      {tree<Tail>, R"({"first": 1, "maybe": null})", R"({"first":1,"maybe":null,"count":0})"},
      {tree<Tail>, "[]", "invalid length 0, expected struct Tail with 3 elements"},
      // One field: "1 element".
      {tree<Health>, "[]", "invalid length 0, expected struct ValidatorHealth with 1 element"},
      {tree<Health>, R"(["ok", "x"])", "invalid length 2, expected fewer elements in array"},
      {tree<Health>, R"({"status": null})", "invalid type: unit value, expected a string"},
      {tree<Health>, "true", "invalid type: boolean `true`, expected struct ValidatorHealth"},
      // Each record describes null its own way.
      {tree<Outer>, "null", "invalid type: unit value, expected struct Outer"},
      {tree<Outer>, R"({"context": null})", "invalid type: null, expected struct RpcResponseContext"},
      {tree<Outer>, R"({"context": {"slot": null}})", "invalid type: null, expected u64"},
      {tree<Outer>, R"({"context": {"slot": 1}, "flag": 0})",
       "invalid type: integer `0`, expected a boolean"},
  });
}

TEST(JsonRecord, RecordsThatRefuseUnknownKeys) {
  using Strings = std::map<std::string, std::string, std::less<>>;
  using Records = std::map<std::string, Strict, std::less<>>;
  // refuse_unknown_keys fails on the first key the record does not name. It also lets an empty
  // object or empty array read as all defaults.
  run({
      {tree<Strict>, R"({"index": 3})", R"({"index":3})"},
      {tree<Strict>, "{}", R"({"index":0})"},
      {tree<Strict>, "[]", R"({"index":0})"},
      {tree<Strict>, R"({"index": 3, "extra": 1})", "unknown field `extra`, expected `index`"},
      // The unknown key fails before a later duplicate or a later bad value.
      {tree<Strict>, R"({"Index": 1, "index": 2, "index": 3})", "unknown field `Index`, expected `index`"},
      {tree<StrictPair>, R"({"c": "x"})", "unknown field `c`, expected `a` or `b`"},
      {text<Strict>, R"({"index": 1, "x": 2})", "unknown field `x`, expected `index` at line 1 column 17"},
      // Records that ignore unknown keys still do.
      {tree<Health>, R"({"status": "ok", "x": 1})", R"({"status":"ok"})"},
  });
  // With no fields at all, the message says so instead of listing choices.
  EXPECT_EQ(json::texts::unknown_field("x", {}), "unknown field `x`, there are no fields");
  std::array<std::string_view, 3> three = {"a", "b", "c"};
  // Three or more names are listed as "one of", unlike the "or" used for two.
  EXPECT_EQ(json::texts::unknown_field("d", three), "unknown field `d`, expected one of `a`, `b`, `c`");

  // Maps from text keys, their values read by their own codecs.
  run({
      {tree<Strings>, R"({"b": "2", "a": "1"})", R"({"a":"1","b":"2"})"},
      {tree<Strings>, "{}", "{}"},
      {tree<Strings>, R"({"a": 1})", "invalid type: integer `1`, expected a string"},
      {tree<Strings>, R"(["a", "1"])", "invalid type: sequence, expected a map"},
      {tree<Strings>, "null", "invalid type: unit value, expected a map"},
      {text<Strings>, R"({"a": "1", "a": "2"})", R"({"a":"2"})"},
      {tree<Records>, R"({"main": {"index": 2}, "spare": []})", R"({"main":{"index":2},"spare":{"index":0}})"},
      {tree<Records>, R"({"main": {"index": 2, "name": "x"}})", "unknown field `name`, expected `index`"},
  });
}

TEST(JsonRecord, WritersKeepDeclarationOrderAndAbsenceClasses) {
  // A default Request has an empty commitment and an empty limit, so the first dump shows the two
  // absence classes side by side.
  Request request;
  EXPECT_EQ(json::to_json(request).dump(), R"({"version":0,"commitment":null,"colors":[]})");
  request.commitment = "final";
  request.limit = 10;
  request.colors = {Color::Blue, Color::Red};
  EXPECT_EQ(json::to_json(request).dump(),
            R"({"version":0,"commitment":"final","limit":10,"colors":["Blue","Red"]})");
  // Reading the written tree back gives an equal record, so the writer and reader agree on every
  // field used here.
  EXPECT_EQ(json::from_json<Request>(json::to_json(request)).value(), request);
}

TEST(JsonRecord, TextModeAddsPositionsAndFindsDuplicates) {
  run({
      {text<Context>, R"({"slot": 1, "slot": 2})", "duplicate field `slot` at line 1 column 19"},
      {text<Context>, "{\n  \"slot\": 1,\n  \"slot\": 2\n}", "duplicate field `slot` at line 3 column 9"},
      // An optional field whose first value was null is set all the same.
      {text<Context>, R"({"slot": 1, "api_version": null, "api_version": "x"})",
       "duplicate field `api_version` at line 1 column 47"},
      // The first failing member decides, even before a later duplicate.
      {text<Context>, R"({"slot": "a", "slot": 2})",
       "invalid type: string \"a\", expected u64 at line 1 column 12"},
      // Unknown keys may repeat; their values are skipped unread.
      {text<Context>, R"({"x": 1, "x": [{"y": 2}], "slot": 3})", R"({"slot":3,"api_version":null})"},
      {text<Context>, "{\"api_version\": \"v\"}", "missing field `slot` at line 1 column 20"},
      {text<Context>, R"(["a", null])", "invalid type: string \"a\", expected u64 at line 1 column 4"},
      {text<Context>, "[1]", "invalid length 1, expected struct RpcResponseContext with 2 elements at line 1 column 3"},
      // Text reports a too-long array form as trailing characters.
      {text<Context>, "[1, null, 3]", "trailing characters at line 1 column 11"},
      {text<Context>, "[1, null,]", "trailing comma at line 1 column 10"},
      {text<Context>, "{\"slot\": 1}  \n\t ", R"({"slot":1,"api_version":null})"},
      {text<Context>, "{\"slot\": 1} x", "trailing characters at line 1 column 13"},
      {text<Context>, "{\"slot\": 1} {}", "trailing characters at line 1 column 13"},
      {text<Context>, "{\"slot\": 1},", "trailing characters at line 1 column 12"},
      {text<Context>, "", "EOF while parsing a value at line 1 column 0"},
      {text<Context>, "  \n ", "EOF while parsing a value at line 2 column 1"},
      {text<Context>, "{\"slot\": 1", "EOF while parsing an object at line 1 column 10"},
      {text<Context>, "[1,", "EOF while parsing a value at line 1 column 3"},
      {text<Context>, "{\"slot\" 1}", "expected `:` at line 1 column 9"},
      {text<Context>, "{slot: 1}", "key must be a string at line 1 column 2"},
      {text<Context>, "{\"slot\": 1 \"x\": 2}", "expected `,` or `}` at line 1 column 12"},
      {text<Context>, "{\"slot\": 1,}", "trailing comma at line 1 column 12"},
      {text<Context>, "{\"slot\": 01}", "invalid number at line 1 column 11"},
      {text<Context>, "{\"slot\": -}", "invalid number at line 1 column 11"},
      {text<Context>, "{\"slot\": nul}", "expected ident at line 1 column 13"},
      {text<Context>, "{\"slot\": 1.5}", "invalid type: floating point `1.5`, expected u64 at line 1 column 12"},
      {text<std::vector<std::uint8_t>>, "[1 2]", "expected `,` or `]` at line 1 column 4"},
      {text<std::vector<std::uint8_t>>, "[1, 2", "EOF while parsing a list at line 1 column 5"},
      {text<std::string>, "\"a\nb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {text<std::string>, "\"abc", "EOF while parsing a string at line 1 column 4"},
      {text<std::string>, R"("\x")", "invalid escape at line 1 column 3"},
      {text<std::string>, R"("\ud800")", "lone leading surrogate in hex escape at line 1 column 7"},
      {text<std::string>, R"("\udc00")", "lone trailing surrogate in hex escape at line 1 column 7"},
      {text<std::string>, "\"\xff\"", "invalid unicode code point at line 1 column 2"},
      {text<std::string>, R"("\u00e9\ud83d\ude00\n\/")", "\"é😀\\n/\""},
      {text<std::string>, "x", "expected value at line 1 column 1"},
  });
}

// Strings are scanned sixteen bytes at a time, then eight, then one: each
// byte that needs a look of its own is placed at every offset around and
// across those blocks, in a value and in a key.
TEST(JsonRecord, TextStringsFindEverySpecialByteWhereverItStands) {
  // One byte sequence to be placed inside a string, with what the read should produce.
  struct Special {
    std::string_view bytes;  // what stands at the offset
    std::string_view value;  // the string read, in place of `bytes`; empty for an error
    std::string_view error;  // the error, located at column offset + 2 (+ 1 in a key)
  };
  // The first four read back unchanged: an escape, an escaped quote, a high ASCII byte and a
  // multibyte sequence. The last three fail, with the message shown.
  const Special specials[] = {
      {"\\n", "\\n", ""},
      {"\\\"", "\\\"", ""},
      {"\x7f", "\x7f", ""},
      {"\xc3\xa9", "\xc3\xa9", ""},
      {"\x01", "", "control character (\\u0000-\\u001F) found while parsing a string"},
      {"\x1f", "", "control character (\\u0000-\\u001F) found while parsing a string"},
      {"\xff", "", "invalid unicode code point"},
  };
  // Forty offsets cover two sixteen-byte blocks plus an eight-byte one, so every block boundary is
  // crossed.
  constexpr std::size_t kLength = 40;
  for (std::size_t offset = 0; offset < kLength; ++offset) {
    const std::string before(offset, 'a');
    const std::string after(kLength - offset, '~');
    // The opening quote is column 1 and the closing quote column offset + 2, so the first '~'
    // after it is at offset + 3. At offset 0 that gives column 3.
    EXPECT_EQ(text<std::string>("\"" + before + "\"" + after), "trailing characters at line 1 column " +
                                                                   std::to_string(offset + 3))
        << offset;
    // Without a closing quote, the string ends after offset + 1 characters, and EOF is reported at
    // that column.
    EXPECT_EQ(text<std::string>("\"" + before), "EOF while parsing a string at line 1 column " +
                                                   std::to_string(offset + 1));
    for (const Special& special : specials) {
      const std::string input = "\"" + before + std::string(special.bytes) + after + "\"";
      const std::string expected =
          special.error.empty() ? "\"" + before + std::string(special.value) + after + "\""
                                : std::string(special.error) + " at line 1 column " + std::to_string(offset + 2);
      EXPECT_EQ(text<std::string>(input), expected) << offset << " " << special.error;
      // The same in a key the record passes over, before one it reads (a
      // colon inside a key is no end of it).
      const std::string key = "{\"" + before + std::string(special.bytes) + ":" + after + "\": 1, \"slot\": 2}";
      EXPECT_EQ(text<Context>(key), special.error.empty() ? R"({"slot":2,"api_version":null})"
                                                         : std::string(special.error) + " at line 1 column " +
                                                               std::to_string(offset + 3))
          << offset << " " << special.error;
    }
  }
}

// Keys are told apart by their length, then their bytes: fields whose keys
// share a length or a beginning, written plainly, escaped or spaced out.
TEST(JsonRecord, TextKeysSharingLengthOrPrefixFindTheirFields) {
  run({
      {text<Near>, R"({"slots":"c","s":"d","stop":"b","slot":"a"})",
       R"({"slot":"a","stop":"b","slots":"c","s":"d"})"},
      {text<Near>, R"({ "st\u006fp" : "b" , "\u0073" :"d"})", R"({"slot":"","stop":"b","slots":"","s":"d"})"},
      {text<Near>, "{\n\t\"slot\"\n:\n\"a\"\n}", R"({"slot":"a","stop":"","slots":"","s":""})"},
      {text<Near>, R"({"slot":"a","sl\u006ft":"b"})", "duplicate field `slot` at line 1 column 24"},
      {text<Near>, R"({"slo":"a"})", "unknown field `slo`, expected one of `slot`, `stop`, `slots`, `s` at line 1 column 7"},
      {text<Near>, R"({"slotz":"a"})",
       "unknown field `slotz`, expected one of `slot`, `stop`, `slots`, `s` at line 1 column 9"},
      {text<Near>, R"({"":"a"})", "unknown field ``, expected one of `slot`, `stop`, `slots`, `s` at line 1 column 4"},
      {text<Near>, R"({"slot":"a",})", "trailing comma at line 1 column 13"},
      {text<Near>, R"({"slot""a"})", "expected `:` at line 1 column 8"},
      {text<Near>, R"({"slot":"a""s":"d"})", "expected `,` or `}` at line 1 column 12"},
  });
}

// Integers are added up as they are read, eight digits at a time: every
// length around the blocks and around 64 bits, and what may follow them,
// read as another JSON library reads the same text.
TEST(JsonRecord, TextIntegersOfEveryLength) {
  // What follows the digits decides the kind: nothing or a space keeps an integer, while a
  // fraction or an exponent makes a float.
  const std::string_view tails[] = {"", " ", ".5", "e2", "E-1"};
  // Lengths up to 22 cross several eight-digit blocks and the 20-digit length of the largest u64.
  for (std::size_t length = 1; length <= 22; ++length) {
    for (const char first : {'1', '9'}) {
      std::string digits(1, first);
      for (std::size_t i = 1; i < length; ++i) {
        // A leading '1' gives 1234567890..., which stays below u64 at 20 digits. A leading '9'
        // gives all nines, which overflows at that length.
        digits += first == '9' ? '9' : static_cast<char>('0' + i % 10);
      }
      for (const std::string_view tail : tails) {
        for (const bool negative : {false, true}) {
          const std::string number = (negative ? "-" : "") + digits + std::string(tail);
          const std::string input = "[" + number + "]";
          // The reference parser's number kind chooses which outcome is expected for the same
          // text.
          const auto oracle = json::Value::parse(input)[0];
          const std::string got = negative ? text<std::vector<std::int64_t>>(input)
                                           : text<std::vector<std::uint64_t>>(input);
          if (oracle.is_number_unsigned()) {
            EXPECT_EQ(got, "[" + std::to_string(oracle.get<std::uint64_t>()) + "]") << input;
          } else if (oracle.is_number_integer()) {
            EXPECT_EQ(got, "[" + std::to_string(oracle.get<std::int64_t>()) + "]") << input;
          } else {
            // rfind from position 0 checks only that the message starts with the float prefix.
            EXPECT_EQ(got.rfind("invalid type: floating point `", 0), 0u) << input << " " << got;
          }
        }
      }
    }
  }
}

TEST(JsonRecord, ParseKeepsLastValueOfRepeatedKeyAtFirstPlace) {
  // The repeated key keeps the last value, but at the place where the key first appeared.
  EXPECT_EQ(json::parse(R"({"a": 1, "b": 2, "a": 3})").value().dump(), R"({"a":3,"b":2})");
  std::string big = "{";
  for (int i = 0; i < 40; ++i) {
    big += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ",";
  }
  // Repeating k3 and k39 must not add members, so the count stays 40 and k3 keeps index 3.
  big += "\"k3\": \"again\", \"k39\": null}";
  const auto value = json::parse(big).value();
  EXPECT_EQ(value.size(), 40u);
  EXPECT_EQ(value.at("k3"), "again");
  EXPECT_TRUE(value.at("k39").is_null());
  EXPECT_EQ(json::members_of(value)[3].first, "k3");
}

TEST(JsonRecord, NestingIsCapped) {
  const auto nested = [](std::size_t depth, std::string_view inner) {
    return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
  };
  // Exactly kMaxDepth nested arrays are accepted.
  EXPECT_TRUE(json::parse(nested(json::kMaxDepth, "")));
  // One bracket more fails, and the error points at that bracket.
  EXPECT_EQ(json::parse(nested(json::kMaxDepth + 1, "")).error().message,
            "recursion limit exceeded at line 1 column 129");
  // Skipped values are parsed under the same cap, and very deep input fails
  // without exhausting the stack.
  EXPECT_EQ(text<Context>("{\"x\": " + nested(200000, "") + "}"),
            "recursion limit exceeded at line 1 column 134");
  // A million unclosed brackets fail at the cap rather than running into the stack or EOF.
  EXPECT_FALSE(json::parse(std::string(1000000, '[')));
}

TEST(JsonRecord, DeclaredRecordsReadAlikeInBothForms) {
  // Each record gets a sample tree with every field set, so the shared checks exercise each
  // reading class.
  test::check_record_properties<Context>(json::parse(R"({"slot": 1, "api_version": "v"})").value());
  test::check_record_properties<Balance>(
      json::parse(R"({"version": 3, "context": {"slot": 1}, "value": 2})").value());
  test::check_record_properties<Tail>(json::parse(R"({"first": 1, "maybe": 2, "count": 3})").value());
  test::check_record_properties<Health>(json::parse(R"({"status": "ok"})").value());
  test::check_record_properties<Request>(
      json::parse(R"({"version": 0, "commitment": "c", "limit": 1, "colors": ["Red"]})").value());
}

}  // namespace

namespace {

// Damaged text never crashes the readers; whatever parses writes back to
// text that parses to the same tree.
TEST(JsonRecord, DamagedTextIsRefusedOrReadConsistently) {
  // The sample mixes nested records, a u64 at its maximum, escapes, surrogate pairs, every value
  // kind and an unknown key.
  const std::string original =
      R"({"version": 1, "context": {"slot": 18446744073709551615, "api_version": "\u00e9\n"},)"
      R"( "value": [1, -2, 3.5e-3, true, null, {"k": ["\ud83d\ude00", {}]}], "x": "y"})";
  // A xorshift generator with a fixed seed, so every run makes the same edits.
  std::uint64_t state = 0x9e3779b97f4a7c15u;
  const auto random = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  // Bytes chosen to form or break JSON syntax: structural characters, number and literal letters,
  // escape starters, a newline, a control byte and non-ASCII bytes.
  constexpr std::string_view kBytes = "{}[]\",:0123456789-+.eEtrufalsn \\u\n\x01\xc3\xa9\xff";
  int accepted = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string damaged = original;
    // Each round applies one to three edits, each one a replacement, a deletion of 1 to 4 bytes,
    // or an insertion.
    for (int edits = 1 + static_cast<int>(random() % 3); edits > 0; --edits) {
      const std::size_t at = random() % damaged.size();
      switch (random() % 3) {
        case 0: damaged[at] = kBytes[random() % kBytes.size()]; break;
        case 1: damaged.erase(at, 1 + random() % 4); break;
        default: damaged.insert(at, 1, kBytes[random() % kBytes.size()]); break;
      }
      // A non-empty string keeps the next random() % damaged.size() from dividing by zero.
      if (damaged.empty()) damaged = "x";
    }
    const auto tree = json::parse(damaged);
    (void)json::from_json_str<Balance>(damaged);
    if (tree) {
      ++accepted;
      // Whatever parses must dump to text that parses again to an equal tree.
      const auto again = json::parse(tree->dump());
      ASSERT_TRUE(again) << damaged;
      EXPECT_EQ(*again, *tree) << damaged;
      (void)json::from_json<Balance>(*tree);
    } else {
      // Every parse error carries a position.
      EXPECT_NE(tree.error().message.find(" at line "), std::string::npos) << damaged;
    }
  }
  // Ensures some damaged inputs still parse, so the round-trip branch is actually exercised.
  EXPECT_GT(accepted, 0);
}

}  // namespace
