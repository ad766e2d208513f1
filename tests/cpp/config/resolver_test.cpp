/*
 * Exercises layered configuration resolution: layers are ordered by priority and position, merged
 * leaf by leaf into a flat map of dotted keys, and can be rebuilt into a tree with from_flat_map.
 * The helpers layer and resolve build a named in-memory layer and render a resolved flat map as
 * compact JSON, so expectations pin both values and key order. The tests also cover how a
 * top-level boolean "final" cuts off weaker layers, and they check flatten_value_recursive on its
 * own.
 */
#include "config/resolver.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "config/builder.hpp"
#include "config/layers.hpp"
#include "tests/cpp/config/support.hpp"

namespace {

using config_test::members;
using config_test::TempDir;
using config_test::value;
using tavro::config::ConfigLayer;
using tavro::config::ConfigLayerSource;
using tavro::config::ConfigMap;
using tavro::config::ConfigResolver;
using tavro::config::ConfigValue;
using tavro::config::FileLayer;
using tavro::config::InMemoryLayer;
using tavro::config::LayeredConfigBuilder;

// Builds an in-memory layer from JSON members. The name goes into the source so a test can read
// back where the layer landed. A priority is set only when one is given, so an unset layer keeps
// the ordering by position.
ConfigLayer layer(std::string_view json, std::optional<std::int32_t> priority = std::nullopt,
                  std::string name = "") {
  auto builder = InMemoryLayer(ConfigLayerSource::text_kind7(std::move(name))).with_config_values(members(json));
  if (priority) {
    builder = std::move(builder).with_priority(*priority);
  }
  return std::move(builder).build();
}

// The resolved map as JSON text, keys in the order resolution gives them.
std::string resolve(std::vector<ConfigLayer> layers) {
  LayeredConfigBuilder builder;
  for (auto& l : layers) {
    builder = std::move(builder).with_layer(std::move(l));
  }
  // Layers are added in argument order, so with no priorities a later argument is stronger. dump()
  // without indentation gives the compact text the expectations compare.
  return ConfigValue::to_json_value(ConfigValue::object(std::move(builder).build().get_resolved_values())).dump();
}

TEST(LayerResolution, MergesAUserFileOverTheDefaultsLeafByLeaf) {
  TempDir dir;
  const auto path = dir.write("config.toml", R"(
[cdk]
network = "devnet"
[cdk.rpc_urls]
devnet = "http://node:4100"
)");
  auto defaults = layer(R"({"cdk": {"network": "localnet", "verbose_mode": false,
                                    "rpc_urls": {"localnet": "http://127.0.0.1:4104"},
                                    "wallet_defaults": {}}})");
  // Added after the defaults, the user file is the stronger layer. It is marked not required, and
  // its build result is unwrapped with value().
  auto user = FileLayer(path).with_source(ConfigLayerSource::user_file(path)).with_required(false).build().value();
  const auto config = LayeredConfigBuilder().with_layer(std::move(defaults)).with_layer(std::move(user)).build();
  const auto resolved = config.get_resolved_values();
  // Only cdk.network is overridden. rpc_urls keeps the defaults' localnet leaf beside the file's
  // devnet leaf. The empty wallet_defaults table leaves no key at all.
  EXPECT_EQ(ConfigValue::object(resolved),
            value(R"({"cdk.network": "devnet", "cdk.verbose_mode": false,
                      "cdk.rpc_urls.localnet": "http://127.0.0.1:4104",
                      "cdk.rpc_urls.devnet": "http://node:4100"})"));
  EXPECT_EQ(ConfigValue::from_flat_map(resolved),
            value(R"({"cdk": {"network": "devnet", "verbose_mode": false,
                              "rpc_urls": {"localnet": "http://127.0.0.1:4104", "devnet": "http://node:4100"}}})"));
  // Nothing is cached: each call resolves anew and gives the same map.
  EXPECT_EQ(config.get_resolved_values(), resolved);
}

TEST(LayerResolution, OrdersLayersByPriorityThenPosition) {
  struct Case {
    std::optional<std::int32_t> a, b, c;
    const char* strongest_last;  // the layers' names, weakest first
  };
  // An unset priority sorts by its position (0, 1 or 2) and ties keep their position. For {5,
  // unset, unset} the keys are 5, 1 and 2, giving B, C, A. For the extremes the keys are
  // INT32_MAX, INT32_MIN and 2, which gives the same order.
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, "ABC"},
      {std::nullopt, std::nullopt, 0, "ACB"},        // keys 0, 1, 0: stable
      {std::nullopt, std::nullopt, -1, "CAB"},       // -1 is weaker than any position
      {5, std::nullopt, std::nullopt, "BCA"},
      {2, 2, 2, "ABC"},
      {INT32_MAX, INT32_MIN, std::nullopt, "BCA"},
  };
  for (const auto& c : cases) {
    ConfigResolver resolver({layer(R"({"name": "A"})", c.a, "A"), layer(R"({"name": "B"})", c.b, "B"),
                             layer(R"({"name": "C"})", c.c, "C")});
    std::string order;
    for (const auto& l : resolver.layers()) {
      order += *l.source.text();
    }
    EXPECT_EQ(order, c.strongest_last);
    // order holds three names, so substr(2) is the strongest layer's name, and that layer must win
    // the shared key.
    EXPECT_EQ(*resolver.resolve_all_values().find("name"), ConfigValue::string(order.substr(2)));
  }
}

TEST(LayerResolution, AFinalLayerHidesTheWeakerOnes) {
  const char* weakest = R"({"a": 1, "only_weakest": 1})";
  const char* middle = R"({"a": 2, "only_middle": 2})";
  const char* strongest = R"({"a": 3, "only_strongest": 3})";
  // Appends a top-level "final" member after the JSON's own members, which is why "final" follows
  // the layer's other keys in the expected text.
  const auto with_final = [](const char* json, const char* final_value) {
    auto m = members(json);
    m.insert("final", value(final_value));
    return m;
  };
  // which picks the layer that carries "final" (0 is the weakest, 2 the strongest), and
  // final_value is that member's JSON text.
  const auto resolved_with_final_in = [&](int which, const char* final_value = "true") {
    std::vector<ConfigLayer> layers;
    const char* texts[] = {weakest, middle, strongest};
    for (int i = 0; i < 3; ++i) {
      auto values = i == which ? with_final(texts[i], final_value) : members(texts[i]);
      layers.push_back(InMemoryLayer(ConfigLayerSource::defaults()).with_config_values(std::move(values)).build());
    }
    return resolve(std::move(layers));
  };
  // With "final" in the weakest layer, nothing lies below it, so all three layers contribute. In
  // the middle layer it drops the weakest, and in the strongest only that layer remains. "a" is 3
  // every time because the strongest layer is always kept.
  EXPECT_EQ(resolved_with_final_in(0),
            R"({"a":3,"only_weakest":1,"final":true,"only_middle":2,"only_strongest":3})");
  EXPECT_EQ(resolved_with_final_in(1), R"({"a":3,"only_middle":2,"final":true,"only_strongest":3})");
  EXPECT_EQ(resolved_with_final_in(2), R"({"a":3,"only_strongest":3,"final":true})");
  // Only the boolean true cuts.
  for (const char* other : {R"("true")", "1", "false", R"({"x": true})"}) {
    // Each value other than the boolean true leaves the weakest layer's key in the result.
    EXPECT_NE(resolved_with_final_in(2, other).find("only_weakest"), std::string::npos) << other;
  }
  // Only a top-level "final" counts.
  EXPECT_EQ(resolve({layer(R"({"w": 1})"), layer(R"({"t": {"final": true}})")}), R"({"w":1,"t.final":true})");
}

TEST(LayerResolution, TheStrongestLayerDecidesTheTypeAtAKey) {
  // A scalar over a table: both keys resolve; the rebuilt tree keeps the scalar.
  const auto scalar_wins = ConfigResolver({layer(R"({"cdk": {"rpc_urls": {"localnet": "u"}}})"),
                                           layer(R"({"cdk": {"rpc_urls": "text"}})")})
                               .resolve_all_values();
  // The flat map keeps both keys, weakest layer's first.
  EXPECT_EQ(ConfigValue::object(scalar_wins), value(R"({"cdk.rpc_urls.localnet": "u", "cdk.rpc_urls": "text"})"));
  // from_flat_map lets the scalar win because the table's leaf finds a non-Object at cdk.rpc_urls.
  // The next case shows the reverse: a stronger table drops the weaker scalar's key from the flat
  // map entirely.
  EXPECT_EQ(ConfigValue::from_flat_map(scalar_wins), value(R"({"cdk": {"rpc_urls": "text"}})"));

  // A table over a scalar hides the scalar.
  EXPECT_EQ(resolve({layer(R"({"cdk": {"rpc_urls": "text"}})"), layer(R"({"cdk": {"rpc_urls": {"devnet": "d"}}})")}),
            R"({"cdk.rpc_urls.devnet":"d"})");
  // Arrays are leaves, replaced whole.
  EXPECT_EQ(resolve({layer(R"({"x": [1, 2], "y": [{"a": 1}]})"), layer(R"({"x": [3]})")}),
            R"({"x":[3],"y":[{"a":1}]})");
}

// In the key-order case below, the weaker layer names b, a.z and a.y, and the stronger one adds c
// and a.x. Overriding a.z with 9 keeps it in its earlier place.
TEST(LayerResolution, EdgeCases) {
  EXPECT_EQ(resolve({}), "{}");
  // An empty table contributes nothing; a null is a leaf like any other.
  EXPECT_EQ(resolve({layer(R"({"cdk": {}, "n": null})")}), R"({"n":null})");
  // A top-level key with a full stop is found by its exact key; the same key
  // nested inside a table is collected but found by no layer.
  EXPECT_EQ(resolve({layer(R"({"my.net": 1, "t": {"my.net": 2, "ok": 3}})")}), R"({"my.net":1,"t.ok":3})");
  // Keys come in the order the layers, weakest first, name them.
  EXPECT_EQ(resolve({layer(R"({"b": 1, "a": {"z": 1, "y": 2}})"), layer(R"({"c": 1, "a": {"x": 0, "z": 9}})")}),
            R"({"b":1,"a.z":9,"a.y":2,"c":1,"a.x":0})");
}

TEST(FlattenValueRecursive, StoresLeavesUnderDottedKeys) {
  ConfigMap out;
  out.insert("p.keep", ConfigValue::integer(0));
  out.insert("p.b", ConfigValue::integer(0));
  // p.b already holds a leaf, so the nested b is stored beside it as p.b.c rather than replacing
  // it. The empty table e adds nothing, and the array f is stored as one leaf.
  tavro::config::flatten_value_recursive(value(R"({"b": {"c": 1}, "e": {}, "f": [{"g": 1}]})"), "p", out);
  // A scalar flattened at an existing key replaces the value in place, so p.keep stays first with
  // the value true.
  tavro::config::flatten_value_recursive(ConfigValue::boolean(true), "p.keep", out);
  // With an empty prefix, the scalar is stored under the empty key rather than skipped.
  tavro::config::flatten_value_recursive(ConfigValue::boolean(true), "", out);
  EXPECT_EQ(ConfigValue::object(out),
            value(R"({"p.keep": true, "p.b": 0, "p.b.c": 1, "p.f": [{"g": 1}], "": true})"));
}

}  // namespace
