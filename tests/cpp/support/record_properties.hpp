#pragma once

// Checks that hold for every declared record, given one object holding every
// field: the object and array forms read alike, dropping each required key
// names that key, and cutting the array short at each position names the
// position.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <tuple>
#include <vector>

#include "json/record.hpp"

namespace tavro::test {

template <class T>
void check_record_properties(const json::Value& full_object) {
  std::vector<std::string_view> keys;
  std::vector<json::Presence> presences;
  std::apply([&](const auto&... f) { ((keys.push_back(f.key), presences.push_back(f.presence)), ...); },
             T::json_fields);
  const std::size_t n = keys.size();
  const std::string name(T::json_record.name);

  json::Value array = json::Value::array();
  for (const auto key : keys) {
    array.push_back(full_object.at(std::string(key)));
  }
  const auto from_object = json::from_json<T>(full_object);
  ASSERT_TRUE(from_object) << name << ": " << from_object.error().message;
  const auto from_array = json::from_json<T>(array);
  ASSERT_TRUE(from_array) << name << ": " << from_array.error().message;
  EXPECT_TRUE(*from_object == *from_array) << name;
  EXPECT_FALSE(json::from_json_object<T>(array)) << name;
  EXPECT_FALSE(json::from_json_array<T>(full_object)) << name;

  // Text mode reads the same record from the written-out forms.
  const auto from_text = json::from_json_str<T>(full_object.dump(2));
  ASSERT_TRUE(from_text) << name << ": " << from_text.error().message;
  EXPECT_TRUE(*from_text == *from_object) << name;

  for (std::size_t i = 0; i < n; ++i) {
    json::Value without = full_object;
    without.erase(std::string(keys[i]));
    const auto result = json::from_json<T>(without);
    if (presences[i] == json::Presence::Required) {
      ASSERT_FALSE(result) << name << " without " << keys[i];
      EXPECT_EQ(result.error().message, fmt::format("missing field `{}`", keys[i]));
    } else {
      EXPECT_TRUE(result) << name << " without " << keys[i];
    }
  }

  const std::string length_text =
      fmt::format("struct {} with {} {}", name, n, n == 1 ? "element" : "elements");
  for (std::size_t cut = 0; cut < n; ++cut) {
    json::Value shorter = json::Value::array();
    for (std::size_t i = 0; i < cut; ++i) {
      shorter.push_back(array[i]);
    }
    // Defaulted fields may be left out at the end; the first other one fails.
    std::size_t failing = cut;
    while (failing < n && (presences[failing] == json::Presence::Defaulted ||
                           presences[failing] == json::Presence::DefaultedOptional)) {
      ++failing;
    }
    const auto result = json::from_json<T>(shorter);
    if (failing == n) {
      EXPECT_TRUE(result) << name << " cut at " << cut;
      continue;
    }
    ASSERT_FALSE(result) << name << " cut at " << cut;
    EXPECT_EQ(result.error().message,
              fmt::format("invalid length {}, expected {}", failing, length_text));
  }

  json::Value longer = array;
  longer.push_back(nullptr);
  const auto result = json::from_json<T>(longer);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message,
            fmt::format("invalid length {}, expected fewer elements in array", n + 1));
}

}  // namespace tavro::test
