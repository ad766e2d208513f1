#pragma once

// A node reply's "result" read in a test: the record, or the reader's error text.

#include <string>
#include <string_view>
#include <variant>

#include "json/text_reader.hpp"

namespace tavro::test {

template <class T>
using Outcome = std::variant<T, std::string>;

template <class T>
Outcome<T> read_as(std::string_view text) {
  auto value = json::parse(text);
  if (!value) {
    return "bad test JSON: " + value.error().message;
  }
  auto record = T::from_json(*value);
  if (!record) {
    return record.error().message;
  }
  return *std::move(record);
}

// A bare result (a text, a number, a list) read the node API's way.
template <class T>
Outcome<T> read_bare(std::string_view text) {
  auto value = json::parse(text);
  if (!value) {
    return "bad test JSON: " + value.error().message;
  }
  auto result = json::from_json<T>(*value, json::NullWord::Null);
  if (!result) {
    return result.error().message;
  }
  return *std::move(result);
}

}  // namespace tavro::test
