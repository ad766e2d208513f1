/*
 * Checks ConfigValue conversions from parsed JSON, from serializable JSON and from TOML tables,
 * and back to JSON. It also covers set_nested_path, from_flat_map and the round trip with
 * flatten_value_recursive. Expectations are mostly written as JSON text through the helper value,
 * which keeps member order, so several tests also pin the order of keys.
 */
#include "config/value.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <toml++/toml.h>

#include "config/resolver.hpp"
#include "tests/cpp/config/support.hpp"

namespace {

using config_test::members;
using config_test::value;
using tavro::config::ConfigMap;
using tavro::config::ConfigValue;
using Json = nlohmann::ordered_json;
using Kind = ConfigValue::Kind;

TEST(ConfigValueFromJson, MapsNumbersByRange) {
  struct Case {
    const char* json;
    ConfigValue expected;
  };
  // Integers within int64 stay integers, while larger ones fall to the nearest double: 2^64−1
  // rounds to 2^64. A number written with a decimal point stays floating even when it is whole.
  const Case cases[] = {
      {"9223372036854775807", ConfigValue::integer(9223372036854775807)},
      {"9223372036854775808", ConfigValue::floating(9223372036854775808.0)},
      {"18446744073709551615", ConfigValue::floating(18446744073709551616.0)},
      {"-1", ConfigValue::integer(-1)},
      {"-9223372036854775808", ConfigValue::integer(std::numeric_limits<std::int64_t>::min())},
      {"1.0", ConfigValue::floating(1.0)},
      {"0", ConfigValue::integer(0)},
      {"null", ConfigValue::null()},
      {"true", ConfigValue::boolean(true)},
      {"\"x\"", ConfigValue::string("x")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConfigValue::from_json_value(Json::parse(c.json)), c.expected) << c.json;
  }
}

TEST(ConfigValueFromJson, KeepsMemberOrder) {
  const auto object = ConfigValue::from_json_value(Json::parse(R"({"z": 1, "a": [2, {"m": null, "b": 3}]})"));
  std::vector<std::string> keys;
  for (const auto& [key, member] : *object.as_object()) {
    keys.push_back(key);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"z", "a"}));
  // Member order is kept in objects nested inside arrays too, so m, not b, comes first.
  const auto& inner = *(*object.as_object()->find("a")->as_array())[1].as_object();
  EXPECT_EQ(inner.begin()->first, "m");
  EXPECT_EQ(ConfigValue::to_json_value(object).dump(), R"({"z":1,"a":[2,{"m":null,"b":3}]})");
}

TEST(ConfigValueFromSerializable, NonFiniteJsonFloatsBecomeNull) {
  // from_serializable returns a result, which is unwrapped here. It maps NaN and both infinities
  // to null and leaves finite floats as they are.
  Json json = Json::array({std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1.5});
  EXPECT_EQ(ConfigValue::from_serializable(json).value(), value("[null, null, 1.5]"));
  // Read directly, the JSON value's floats stay what they are.
  EXPECT_TRUE(std::isinf(*ConfigValue::from_json_value(json).as_array()->at(1).as_float()));
}

TEST(ConfigValueFromToml, MapsEveryKind) {
  const auto table = toml::parse(R"(
s = "text"
i = -42
f = 2.5
inf = inf
nan = nan
b = true
odt = 1979-05-27T07:32:00.999999-07:00
utc = 1979-05-27T07:32:00Z
ldt = 1979-05-27T07:32:00
ld = 1979-05-27
lt = 07:32:00.5
arr = [1, "two"]
inline = { k = 1 }
[[tables]]
n = 1
[[tables]]
n = 2
)");
  // Date and time kinds become strings in TOML's text form, keeping offsets and fractions. inf and
  // nan stay floats here, unlike with from_serializable. An array of tables becomes an array of
  // objects.
  const auto root = ConfigValue::from_toml_value(table);
  const auto& m = *root.as_object();
  EXPECT_EQ(*m.find("s"), ConfigValue::string("text"));
  EXPECT_EQ(*m.find("i"), ConfigValue::integer(-42));
  EXPECT_EQ(*m.find("f"), ConfigValue::floating(2.5));
  EXPECT_EQ(*m.find("b"), ConfigValue::boolean(true));
  EXPECT_EQ(*m.find("inf")->as_float(), std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(*m.find("nan")->as_float()));
  EXPECT_EQ(*m.find("odt"), ConfigValue::string("1979-05-27T07:32:00.999999-07:00"));
  EXPECT_EQ(*m.find("utc"), ConfigValue::string("1979-05-27T07:32:00Z"));
  EXPECT_EQ(*m.find("ldt"), ConfigValue::string("1979-05-27T07:32:00"));
  EXPECT_EQ(*m.find("ld"), ConfigValue::string("1979-05-27"));
  EXPECT_EQ(*m.find("lt"), ConfigValue::string("07:32:00.5"));
  EXPECT_EQ(*m.find("arr"), value(R"([1, "two"])"));
  EXPECT_EQ(*m.find("inline"), value(R"({"k": 1})"));
  EXPECT_EQ(*m.find("tables"), value(R"([{"n": 1}, {"n": 2}])"));
}

TEST(ConfigValueToJson, NonFiniteFloatsBecomeTheIntegerZero) {
  const auto json = ConfigValue::to_json_value(ConfigValue::array({
      ConfigValue::floating(std::numeric_limits<double>::infinity()),
      ConfigValue::floating(-std::numeric_limits<double>::infinity()),
      ConfigValue::floating(std::numeric_limits<double>::quiet_NaN()),
      ConfigValue::floating(0.5),
      ConfigValue::integer(-7),
  }));
  // JSON text has no infinity or NaN, so each becomes 0. The is_number_integer checks show it is
  // the integer 0, not 0.0, while the finite 0.5 keeps its float type.
  EXPECT_EQ(json.dump(), "[0,0,0,0.5,-7]");
  EXPECT_TRUE(json[0].is_number_integer());
  EXPECT_TRUE(json[4].is_number_integer());
}

TEST(ConfigValueSetNestedPath, FollowsEveryKeyShape) {
  struct Case {
    const char* start;
    const char* key;
    const char* expected;
  };
  // The key is split at every full stop with no trimming, so empty segments become empty keys:
  // "a..b" goes through a, "" and b, and "." yields two empty keys. A non-Object found along the
  // path makes the call store nothing.
  const Case cases[] = {
      {"{}", "a.b", R"({"a": {"b": 1}})"},
      {R"({"a": 5})", "a.b", R"({"a": 5})"},                       // a non-Object prefix drops the value
      {R"({"a": [1]})", "a.0", R"({"a": [1]})"},                   // arrays are not indexed
      {R"({"a": {"x": 0}})", "a.b", R"({"a": {"x": 0, "b": 1}})"},
      {R"({"a": {"b": {"c": 2}}})", "a.b", R"({"a": {"b": 1}})"},  // a plain key replaces the subtree
      {R"({"x": 0, "a": 2, "y": 0})", "a", R"({"x": 0, "a": 1, "y": 0})"},  // in place
      {"{}", "a..b", R"({"a": {"": {"b": 1}}})"},
      {"{}", "a.", R"({"a": {"": 1}})"},
      {"{}", ".a", R"({"": {"a": 1}})"},
      {"{}", "", R"({"": 1})"},
      {"{}", ".", R"({"": {"": 1}})"},
      {"{}", " a . b ", R"({" a ": {" b ": 1}})"},
  };
  for (const auto& c : cases) {
    auto map = members(c.start);
    ConfigValue::set_nested_path(map, c.key, ConfigValue::integer(1));
    EXPECT_EQ(ConfigValue::object(std::move(map)), value(c.expected)) << c.start << " <- " << c.key;
  }
}

TEST(ConfigValueFromFlatMap, OrderMattersOnlyBetweenPrefixPaths) {
  struct Case {
    const char* flat;
    const char* expected;
  };
  // Whichever of a prefix and its extension comes first, the value at the shorter path wins. A
  // later "a" replaces the table. A later "a.b" finds a non-Object at "a" and is dropped, just as
  // with set_nested_path. In the fourth case, "a.b" set to "s" replaces the table holding c, and
  // "a.d" is then added beside it.
  const Case cases[] = {
      {R"({"a.b": 1, "a": 2})", R"({"a": 2})"},
      {R"({"a": 2, "a.b": 1})", R"({"a": 2})"},
      {R"({"a.b": 1, "a.c": 2, "d": 3})", R"({"a": {"b": 1, "c": 2}, "d": 3})"},
      {R"({"a.b.c": 1, "a.b": "s", "a.d": 2})", R"({"a": {"b": "s", "d": 2}})"},
      {"{}", "{}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConfigValue::from_flat_map(members(c.flat)), value(c.expected)) << c.flat;
  }
}

TEST(ConfigValueFromFlatMap, RebuildsAFlattenedTree) {
  // Every tree whose keys hold no full stop and whose Objects are not empty comes back whole.
  const auto tree = value(R"({
    "cdk": {"network": "localnet", "rpc_urls": {"localnet": "http://127.0.0.1:4104"},
            "flags": [true, {"x": 1}], "nothing": null},
    "top": 1.5
  })");
  ConfigMap flat;
  // Each top-level member is flattened with its own key as the prefix.
  for (const auto& [key, member] : *tree.as_object()) {
    tavro::config::flatten_value_recursive(member, key, flat);
  }
  // Arrays and nulls are leaves, so the flags array is stored whole and "nothing" keeps its null.
  EXPECT_EQ(ConfigValue::to_json_value(ConfigValue::object(flat)).dump(),
            R"({"cdk.network":"localnet","cdk.rpc_urls.localnet":"http://127.0.0.1:4104",)"
            R"("cdk.flags":[true,{"x":1}],"cdk.nothing":null,"top":1.5})");
  EXPECT_EQ(ConfigValue::from_flat_map(flat), tree);

  // Where the round trip loses: empty Objects leave no leaf, and a key with a
  // full stop comes back as a path.
  ConfigMap lossy;
  for (const auto& [key, member] : members(R"({"e": {}, "my.net": {"a": 1}})")) {
    tavro::config::flatten_value_recursive(member, key, lossy);
  }
  EXPECT_EQ(ConfigValue::from_flat_map(lossy), value(R"({"my": {"net": {"a": 1}}})"));
}

TEST(ConfigValue, CopiesAreDeep) {
  auto original = value(R"({"a": {"b": 1}})");
  // Changing the copy's nested table leaves the original equal to its text, so the copy does not
  // share the original's members.
  auto copy = original;
  ConfigValue::set_nested_path(*copy.as_object(), "a.c", ConfigValue::integer(2));
  EXPECT_EQ(original, value(R"({"a": {"b": 1}})"));
  EXPECT_EQ(copy.kind(), Kind::Object);
}

}  // namespace
