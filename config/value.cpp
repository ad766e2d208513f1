/*
 * Converts between ConfigValue and the readers' value types, and rebuilds nested Objects from
 * dotted keys. JSON values go through from_json, whose NonFinite switch separates the native path,
 * which keeps infinities and NaN, from the serializable path, which turns them into Null. TOML
 * nodes map kind for kind, with dates and times turned into text. to_json_value goes the other
 * way, and from_flat_map undoes flattening by calling set_nested_path for each entry.
 */
#include "config/value.hpp"

#include <cmath>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>
#include <toml++/toml.h>

#include "json/value.hpp"

namespace tavro::config {
namespace {

using Json = nlohmann::ordered_json;

// Non-finite floats exist only in values built by native callers; a value
// written through the JSON value model turns them into null.
enum class NonFinite { Keep, AsNull };

ConfigValue from_json(const Json& json, NonFinite non_finite) {
  switch (json.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
    case Json::value_t::binary:  // only the binary formats make these; never read here
      return ConfigValue::null();
    case Json::value_t::boolean:
      return ConfigValue::boolean(json.get_ref<const Json::boolean_t&>());
    case Json::value_t::number_integer:
      return ConfigValue::integer(json.get_ref<const Json::number_integer_t&>());
    // Example: 18446744073709551615 exceeds the signed maximum and becomes the Float
    // 18446744073709551616.0, its nearest double.
    case Json::value_t::number_unsigned: {
      const auto value = json.get_ref<const Json::number_unsigned_t&>();
      if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return ConfigValue::integer(static_cast<std::int64_t>(value));
      }
      return ConfigValue::floating(static_cast<double>(value));
    }
    case Json::value_t::number_float: {
      const double value = json.get_ref<const Json::number_float_t&>();
      if (non_finite == NonFinite::AsNull && !std::isfinite(value)) {
        return ConfigValue::null();
      }
      return ConfigValue::floating(value);
    }
    case Json::value_t::string:
      return ConfigValue::string(json.get_ref<const Json::string_t&>());
    case Json::value_t::array: {
      ConfigValue::Array items;
      items.reserve(json.size());
      for (const auto& item : json) {
        items.push_back(from_json(item, non_finite));
      }
      return ConfigValue::array(std::move(items));
    }
    case Json::value_t::object: {
      ConfigValue::Object members;
      // ordered_json yields members in document order, so the Object keeps that order.
      for (const auto& [key, member] : json.items()) {
        members.insert(key, from_json(member, non_finite));
      }
      return ConfigValue::object(std::move(members));
    }
  }
  // Reached only for a type value outside the cases above.
  return ConfigValue::null();
}

// The text that toml++'s stream output writes for a date, a time or a date-time.
template <typename T>
std::string toml_text(const T& value) {
  std::ostringstream out;
  out << value;
  return std::move(out).str();
}

}  // namespace

ConfigValue ConfigValue::from_json_value(const nlohmann::ordered_json& json) {
  return from_json(json, NonFinite::Keep);
}

Result<ConfigValue> ConfigValue::from_serializable(const nlohmann::ordered_json& json) {
  // Never fails on this path; the Result type matches the YAML overload, which can fail.
  return from_json(json, NonFinite::AsNull);
}

ConfigValue ConfigValue::from_toml_value(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::string:
      return string(node.as_string()->get());
    case toml::node_type::integer:
      return integer(node.as_integer()->get());
    case toml::node_type::floating_point:
      return floating(node.as_floating_point()->get());
    case toml::node_type::boolean:
      return boolean(node.as_boolean()->get());
    case toml::node_type::date:
      // Dates and times lose their kind: later readers see an ordinary String.
      return string(toml_text(node.as_date()->get()));
    case toml::node_type::time:
      return string(toml_text(node.as_time()->get()));
    case toml::node_type::date_time:
      return string(toml_text(node.as_date_time()->get()));
    case toml::node_type::array: {
      Array items;
      const auto& array = *node.as_array();
      items.reserve(array.size());
      for (const auto& item : array) {
        items.push_back(from_toml_value(item));
      }
      return ConfigValue::array(std::move(items));
    }
    case toml::node_type::table: {
      Object members;
      for (const auto& [key, member] : *node.as_table()) {
        members.insert(std::string(key.str()), from_toml_value(member));
      }
      return object(std::move(members));
    }
    case toml::node_type::none:
      break;
  }
  return null();
}

nlohmann::ordered_json ConfigValue::to_json_value(const ConfigValue& value) {
  switch (value.kind()) {
    case Kind::Null:
      return nullptr;
    case Kind::Bool:
      return *value.as_bool();
    case Kind::Integer:
      return *value.as_integer();
    case Kind::Float: {
      const double number = *value.as_float();
      if (!std::isfinite(number)) {
        // Example: a Float holding +inf or NaN comes out as the JSON integer 0.
        return 0;
      }
      return number;
    }
    case Kind::String:
      return *value.as_string();
    case Kind::Array: {
      auto json = Json::array();
      for (const auto& item : *value.as_array()) {
        json.push_back(to_json_value(item));
      }
      return json;
    }
    case Kind::Object: {
      // The keys are distinct already: appending skips the object's own
      // insertion, which searches every member and would make this quadratic.
      auto json = Json::object();
      auto& members = json::members_of(json);
      members.reserve(value.as_object()->size());
      for (const auto& [key, member] : *value.as_object()) {
        members.emplace_back(key, to_json_value(member));
      }
      return json;
    }
  }
  return nullptr;
}

// Later entries win where paths collide. {"a.b": 1, "a": 2} ends with a = 2, because "a" replaces
// the Object that "a.b" created. {"a": 2, "a.b": 1} also keeps a = 2, and "a.b" is dropped.
ConfigValue ConfigValue::from_flat_map(ConfigMap flat) {
  ConfigMap root;
  for (auto& [key, value] : flat) {
    set_nested_path(root, key, std::move(value));
  }
  return object(std::move(root));
}

void ConfigValue::set_nested_path(ConfigMap& map, std::string_view key, ConfigValue value) {
  // Walks down one segment at a time rather than recursing, so a key with many
  // full stops costs no stack.
  ConfigMap* current = &map;
  for (;;) {
    const auto dot = key.find('.');
    if (dot == std::string_view::npos) {
      // The last segment replaces any value already there, an Object included. Example: "a..b"
      // walks a, then the empty key, then stores at b.
      current->insert(std::string(key), std::move(value));
      return;
    }
    // A missing segment becomes an empty Object; an existing Object is reused as it stands, so its
    // earlier members survive.
    auto& member = current->find_or_insert(key.substr(0, dot), [] { return object({}); });
    current = member.as_object();
    // Nothing was created earlier on a walk that stops here: a newly created Object is empty, so
    // every segment after it is created too and never holds a non-Object.
    if (current == nullptr) {
      return;
    }
    key.remove_prefix(dot + 1);
  }
}

}  // namespace tavro::config
