/*
 * Checks py::json_value_to_py against nlohmann ordered_json trees by comparing the repr of each
 * converted object, or the described Python error when conversion raises ErrorAlreadySet. The
 * cases cover every JSON kind, integers at the edges of signed and unsigned 64 bits, and the key
 * order kept from the tree. A deeply nested array must raise a RecursionError rather than overflow
 * the C++ stack.
 */
#include "py/toolkit/json_to_py.hpp"

#include <gtest/gtest.h>

#include <string>

#include "embedded_python.hpp"
#include "py/toolkit/errors.hpp"

namespace {

using namespace tavro;

// Returns the repr, or the error text when conversion raised; the error is cleared by
// describe_current_error.
std::string converted_repr(const nlohmann::ordered_json& value) {
  try {
    py::Ref object = py::json_value_to_py(value);
    py::Ref repr = py::Ref::steal(PyObject_Repr(object.get()));
    return PyUnicode_AsUTF8(repr.get());
  } catch (const py::ErrorAlreadySet&) {
    return py::testing::describe_current_error();
  }
}

TEST(JsonToPy, ConvertsEveryKindOfValue) {
  struct Case {
    const char* json;
    const char* repr;
  };
  // The integers cover 2^63 - 1, 2^63 (past signed range), 2^64 - 1 and -2^63, all as exact ints;
  // "1.0" must stay a float.
  const Case cases[] = {
      {"null", "None"},
      {"true", "True"},
      {"false", "False"},
      {"1", "1"},
      {"1.0", "1.0"},
      {"-1", "-1"},
      {"18446744073709551615", "18446744073709551615"},
      {"9223372036854775807", "9223372036854775807"},
      {"9223372036854775808", "9223372036854775808"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"2.5e-3", "0.0025"},
      {R"("h\u00e9")", "'hé'"},
      {"[]", "[]"},
      {"{}", "{}"},
      {R"({"b": 1, "a": [true, null, {"z": "x", "y": []}]})", "{'b': 1, 'a': [True, None, {'z': 'x', 'y': []}]}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(converted_repr(nlohmann::ordered_json::parse(c.json)), c.repr) << c.json;
  }
}

TEST(JsonToPy, KeepsTheKeyOrderOfTheTree) {
  // Keys are inserted out of sorted order, so a sorted dict would fail the comparison.
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object["zeta"] = 1;
  object["alpha"] = 2;
  object["mid"] = 3;
  EXPECT_EQ(converted_repr(object), "{'zeta': 1, 'alpha': 2, 'mid': 3}");
}

TEST(JsonToPy, DeepNestingIsARecursionErrorNotACrash) {
  nlohmann::ordered_json deep = nlohmann::ordered_json::array();
  // Wraps an array in another array 100000 times, giving 100000 levels of nesting.
  for (int i = 0; i < 100000; ++i) {
    deep = nlohmann::ordered_json::array({std::move(deep)});
  }
  // Only the start of the message is checked; any text after it may vary.
  EXPECT_EQ(converted_repr(deep).rfind("RecursionError: maximum recursion depth exceeded while converting JSON", 0), 0u);
  // nlohmann destroys nested values iteratively, so dropping `deep` is safe.
}

}  // namespace
