#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>
#include <yaml-cpp/node/node.h>

#include "config/error.hpp"
#include "config/ordered_map.hpp"

// toml++'s node type, declared as its header declares it, so that this header
// does not pull in the whole TOML reader.
namespace toml {
inline namespace v3 {
class node;
}
}  // namespace toml

namespace tavro::config {

class ConfigValue;

// Top-level keys of a layer, dotted keys of a resolved configuration, and the
// members of an Object value.
using ConfigMap = OrderedMap<ConfigValue>;

// A configuration value: one of seven kinds, Objects keeping their insertion
// order. A value owns its children; copies are deep.
//
// A dotted key ("a.b.c") names a path through nested Objects. It splits at
// every full stop and nowhere else: segments are not trimmed and may be empty
// ("a..b" is a, "", b; the empty key is the single empty segment).
class ConfigValue {
 public:
  enum class Kind : std::uint8_t { Null, Bool, Integer, Float, String, Array, Object };
  using Array = std::vector<ConfigValue>;
  using Object = ConfigMap;

  ConfigValue() noexcept = default;  // Null
  static ConfigValue null() { return {}; }
  static ConfigValue boolean(bool value) { return ConfigValue(std::in_place, value); }
  static ConfigValue integer(std::int64_t value) { return ConfigValue(std::in_place, value); }
  static ConfigValue floating(double value) { return ConfigValue(std::in_place, value); }
  static ConfigValue string(std::string value) { return ConfigValue(std::in_place, std::move(value)); }
  static ConfigValue array(Array items) { return ConfigValue(std::in_place, std::move(items)); }
  static ConfigValue object(Object members) { return ConfigValue(std::in_place, std::move(members)); }

  Kind kind() const noexcept { return static_cast<Kind>(payload_.index()); }
  bool is_null() const noexcept { return kind() == Kind::Null; }
  bool is_object() const noexcept { return kind() == Kind::Object; }

  // The payload when the value is of that kind, else null.
  const bool* as_bool() const noexcept { return std::get_if<bool>(&payload_); }
  const std::int64_t* as_integer() const noexcept { return std::get_if<std::int64_t>(&payload_); }
  const double* as_float() const noexcept { return std::get_if<double>(&payload_); }
  const std::string* as_string() const noexcept { return std::get_if<std::string>(&payload_); }
  const Array* as_array() const noexcept { return std::get_if<Array>(&payload_); }
  const Object* as_object() const noexcept { return std::get_if<Object>(&payload_); }
  Object* as_object() noexcept { return std::get_if<Object>(&payload_); }

  // From the JSON reader's value. Unsigned integers above the signed 64-bit
  // range become the nearest Float.
  static ConfigValue from_json_value(const nlohmann::ordered_json& json);
  // From the TOML reader's value; date-times become their TOML text.
  static ConfigValue from_toml_value(const toml::node& node);
  // Through the JSON value model: keys become text (booleans, integers and
  // finite floats by their text; anything else fails with the JSON writer's
  // message), and non-finite float values become Null.
  static Result<ConfigValue> from_serializable(const YAML::Node& yaml);
  static Result<ConfigValue> from_serializable(const nlohmann::ordered_json& json);

  // A non-finite Float becomes the integer 0.
  static nlohmann::ordered_json to_json_value(const ConfigValue& value);

  // An Object rebuilt from dotted keys, entry by entry in the map's order.
  static ConfigValue from_flat_map(ConfigMap flat);
  // Stores `value` at the dotted `key` below `map`, creating Objects on the
  // way. When a prefix of the path holds something other than an Object, the
  // value is dropped: nothing changes.
  static void set_nested_path(ConfigMap& map, std::string_view key, ConfigValue value);

  friend bool operator==(const ConfigValue&, const ConfigValue&) = default;

 private:
  template <typename T>
  ConfigValue(std::in_place_t, T&& payload)
      : payload_(std::in_place_type<std::decay_t<T>>, std::forward<T>(payload)) {}

  // Alternatives in the order of `Kind`.
  std::variant<std::monostate, bool, std::int64_t, double, std::string, Array, Object> payload_;
};

}  // namespace tavro::config
