#pragma once

// Reading node API replies from JSON text in tests: the error text as a
// value to compare, or the record itself.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/record.hpp"
#include "json/text_reader.hpp"

namespace tavro::test {

template <class T>
using RecordReader = json::Result<T> (*)(const json::Value&);

// "ok", or the reading error of `text`.
template <class T>
std::string outcome(RecordReader<T> read, std::string_view text) {
  const auto value = json::parse(text);
  if (!value) {
    return "bad test JSON: " + value.error().message;
  }
  const auto result = read(*value);
  return result ? "ok" : result.error().message;
}

// The record read from `text`; a failure fails the test and gives T{}.
template <class T>
T read_ok(RecordReader<T> read, std::string_view text) {
  const auto value = json::parse(text);
  if (!value) {
    ADD_FAILURE() << "bad test JSON: " << value.error().message;
    return T{};
  }
  auto result = read(*value);
  if (!result) {
    ADD_FAILURE() << text << ": " << result.error().message;
    return T{};
  }
  return *std::move(result);
}

struct ReadCase {
  std::string input;
  std::string expected;  // "ok" or the error text
};

template <class T>
void check_cases(RecordReader<T> read, const std::vector<ReadCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(read, c.input), c.expected) << c.input;
  }
}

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
