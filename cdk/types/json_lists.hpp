#pragma once

// Writers for results that are lists of records: one array element per
// entry, in order; an absent entry of a list of optional records as null.

#include <optional>
#include <span>

#include "json/record.hpp"

namespace tavro::cdk::types {

template <class T>
json::Value list_to_json(std::span<const T> records) {
  json::Value out = json::Value::array();
  auto& elements = out.get_ref<json::Value::array_t&>();
  elements.reserve(records.size());
  for (const T& record : records) {
    elements.push_back(json::to_json(record));
  }
  return out;
}

template <class T>
json::Value option_list_to_json(std::span<const std::optional<T>> records) {
  json::Value out = json::Value::array();
  auto& elements = out.get_ref<json::Value::array_t&>();
  elements.reserve(records.size());
  for (const std::optional<T>& record : records) {
    elements.push_back(record ? json::to_json(*record) : json::Value(nullptr));
  }
  return out;
}

}  // namespace tavro::cdk::types
