#pragma once

// Reading node API records from JSON text in table-driven tests.

#include <string>
#include <string_view>
#include <variant>

#include "json/text_reader.hpp"
#include "json/value.hpp"

namespace tavro::test {

// The record read, or the reader's error text.
template <class T>
using Outcome = std::variant<T, std::string>;

template <class T>
using TreeReader = json::Result<T> (*)(const json::Value&);

// Parses `text` into a value tree, as a reply is, then reads it with `read`.
template <class T>
Outcome<T> read_text(TreeReader<T> read, std::string_view text) {
  const auto value = json::parse(text);
  if (!value) {
    return "bad test JSON: " + value.error().message;
  }
  auto result = read(*value);
  if (!result) {
    return std::move(result.error().message);
  }
  return std::move(*result);
}

}  // namespace tavro::test
