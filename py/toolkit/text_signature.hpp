#pragma once

#include <Python.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "py/toolkit/handle.hpp"

namespace tavro::py {

// A string literal usable as a template argument: the text signature of a
// callable, e.g. "sign(keypair, message)" or "to_bytes($self)".
template <std::size_t N>
struct FixedString {
  char text[N]{};
  consteval FixedString(const char (&literal)[N]) { std::copy_n(literal, N, text); }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

// The number of Python parameters in a text signature ("$self" and "$cls"
// are not parameters). Checked against the C++ function at compile time.
consteval std::size_t count_parameters(std::string_view signature) {
  const std::size_t open = signature.find('(');
  const std::size_t close = signature.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
    throw "a text signature is written name(parameters)";
  }
  std::size_t count = 0;
  bool in_parameter = false;
  bool is_bound = false;
  int depth = 0;
  for (std::size_t i = open + 1; i < close; ++i) {
    const char c = signature[i];
    if (c == '(' || c == '[' || c == '{') ++depth;
    if (c == ')' || c == ']' || c == '}') --depth;
    if (c == ',' && depth == 0) {
      if (in_parameter && !is_bound) ++count;
      in_parameter = false;
      is_bound = false;
      continue;
    }
    if (c != ' ' && !in_parameter) {
      in_parameter = true;
      is_bound = c == '$';
    }
  }
  if (in_parameter && !is_bound) ++count;
  return count;
}

// The parsed form of a text signature, used by the argument binder.
struct Signature {
  struct Parameter {
    std::string name;
    Ref interned;          // the name as an interned str, compared by pointer first
    bool optional = false;  // has the default None
  };

  std::string name;          // "sign", "to_bytes", "PyHash"
  std::string display_name;  // used in error texts: "sign", "Keyring.sign_message"
  std::vector<Parameter> parameters;

  // Parses "name($self, a, b=None)". `owner` (a class name or empty) only
  // qualifies the display name. Panics on a malformed signature, which is a
  // programming error that the first call reveals.
  static Signature parse(std::string_view text, std::string_view owner);
};

// The docstring of a callable: its text signature, "--", an empty line, then
// the documentation, so that the interpreter reports the signature.
std::string docstring_with_signature(std::string_view signature, std::string_view doc);

// Matches positional and keyword arguments to the signature's parameters.
// `slots` receives one borrowed object per parameter (None for an omitted
// optional one). Raises the binding layer's TypeError for a missing, surplus,
// repeated or unknown argument.
void bind_vectorcall(const Signature& signature, PyObject* const* args, Py_ssize_t nargs,
                     PyObject* kwnames, PyObject** slots);
void bind_tuple_and_dict(const Signature& signature, PyObject* args, PyObject* kwargs,
                         PyObject** slots);

}  // namespace tavro::py
