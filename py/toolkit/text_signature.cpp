/*
 * Parses text signatures such as "sign(keypair, message)" into a Signature of named parameters,
 * and binds a call's arguments into one slot per parameter. Both binders, one for vectorcall and
 * one for tuple-and-dict calls, copy positionals first, then place keywords, then give omitted
 * optional parameters None and raise TypeError naming every missing required one, in the
 * interpreter's wording. Slots hold borrowed pointers and must start null, because a non-null slot
 * marks a parameter as already given.
 */
#include "py/toolkit/text_signature.hpp"

#include <fmt/format.h>

#include "core/panic.hpp"
#include "py/toolkit/errors.hpp"

namespace tavro::py {

namespace {

std::string_view trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Splits on commas outside any brackets, so "a, b=(1, 2), c" gives three parts. An empty trailing
// part, as in "a, b,", is dropped, but an empty middle part is kept.
std::vector<std::string_view> split_top_level(std::string_view list) {
  std::vector<std::string_view> parts;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const char c = list[i];
    if (c == '(' || c == '[' || c == '{') ++depth;
    if (c == ')' || c == ']' || c == '}') --depth;
    if (c == ',' && depth == 0) {
      parts.push_back(trim(list.substr(start, i - start)));
      start = i + 1;
    }
  }
  if (!trim(list.substr(start)).empty()) {
    parts.push_back(trim(list.substr(start)));
  }
  return parts;
}

// "'a'", "'a' and 'b'", "'a', 'b', and 'c'": the interpreter's own listing.
std::string quoted_list(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      text += names.size() == 2 ? " and " : (i + 1 == names.size() ? ", and " : ", ");
    }
    text += fmt::format("'{}'", names[i]);
  }
  return text;
}

// Every parameter counts as positional, so f(a, b=None) called with three arguments gives "f()
// takes 2 positional arguments but 3 were given".
[[noreturn]] void raise_too_many_positional(const Signature& signature, Py_ssize_t given) {
  const std::size_t takes = signature.parameters.size();
  raise(PyExc_TypeError, fmt::format("{}() takes {} positional argument{} but {} {} given",
                                     signature.display_name, takes, takes == 1 ? "" : "s", given,
                                     given == 1 ? "was" : "were"));
}

// Stores one keyword argument in its slot.
void bind_keyword(const Signature& signature, PyObject* key, PyObject* value, PyObject** slots) {
  if (!PyUnicode_Check(key)) {
    raise(PyExc_TypeError, fmt::format("{}() keywords must be strings", signature.display_name));
  }
  const auto& parameters = signature.parameters;
  std::size_t found = parameters.size();
  // The interned names are matched by identity first, which catches keywords the interpreter has
  // interned. Only if that fails is each name compared by value, and that comparison may raise.
  for (std::size_t i = 0; i < parameters.size() && found == parameters.size(); ++i) {
    if (parameters[i].interned.get() == key) found = i;
  }
  for (std::size_t i = 0; i < parameters.size() && found == parameters.size(); ++i) {
    const int equal = PyObject_RichCompareBool(parameters[i].interned.get(), key, Py_EQ);
    check_status(equal);
    if (equal == 1) found = i;
  }
  if (found == parameters.size()) {
    // The key is rendered for the message as far as possible, and any error from doing so is
    // cleared so that the TypeError raised next is the one that is set.
    PyObject* text = PyObject_Str(key);
    const char* utf8 = text ? PyUnicode_AsUTF8(text) : nullptr;
    const std::string name = utf8 ? utf8 : "?";
    Py_XDECREF(text);
    PyErr_Clear();
    raise(PyExc_TypeError,
          fmt::format("{}() got an unexpected keyword argument '{}'", signature.display_name, name));
  }
  // A slot already filled by a positional or an earlier keyword means the same parameter was given
  // twice.
  if (slots[found] != nullptr) {
    raise(PyExc_TypeError, fmt::format("{}() got multiple values for argument '{}'",
                                       signature.display_name, parameters[found].name));
  }
  slots[found] = value;
}

void fill_omitted(const Signature& signature, PyObject** slots) {
  std::vector<std::string> missing;
  for (std::size_t i = 0; i < signature.parameters.size(); ++i) {
    if (slots[i] != nullptr) continue;
    if (signature.parameters[i].optional) {
      // An omitted optional gets Py_None, borrowed like every other slot, which the optional
      // conversion reads as nullopt.
      slots[i] = Py_None;
    } else {
      missing.push_back(signature.parameters[i].name);
    }
  }
  // For f(a, b) called with neither argument: "f() missing 2 required positional arguments: 'a'
  // and 'b'".
  if (!missing.empty()) {
    raise(PyExc_TypeError,
          fmt::format("{}() missing {} required positional argument{}: {}", signature.display_name,
                      missing.size(), missing.size() == 1 ? "" : "s", quoted_list(missing)));
  }
}

}  // namespace

// The name is the text before the first "(", and the parameter list is the text between it and the
// last ")". A malformed text, or a default other than None, panics instead of raising a Python
// error.
Signature Signature::parse(std::string_view text, std::string_view owner) {
  const std::size_t open = text.find('(');
  const std::size_t close = text.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
    core::panic(fmt::format("malformed text signature: {}", text));
  }
  Signature signature;
  signature.name = std::string(text.substr(0, open));
  // With owner "Keypair", "sign" is shown as "Keypair.sign"; an empty owner, or one equal to the
  // name, shows the bare name.
  signature.display_name =
      owner.empty() || owner == signature.name ? signature.name : fmt::format("{}.{}", owner, signature.name);
  for (std::string_view part : split_top_level(text.substr(open + 1, close - open - 1))) {
    // Parts starting with $, such as $self, are skipped and get no slot.
    if (part.starts_with('$')) {
      continue;
    }
    Parameter parameter;
    const std::size_t equals = part.find('=');
    if (equals != std::string_view::npos) {
      if (trim(part.substr(equals + 1)) != "None") {
        core::panic(fmt::format("only None defaults are supported: {}", text));
      }
      parameter.optional = true;
      part = trim(part.substr(0, equals));
    }
    parameter.name = std::string(part);
    // Interning here is what gives bind_keyword its fast identity match.
    parameter.interned = check(Ref::steal(PyUnicode_InternFromString(parameter.name.c_str())));
    signature.parameters.push_back(std::move(parameter));
  }
  return signature;
}

std::string docstring_with_signature(std::string_view signature, std::string_view doc) {
  // The "name(...)\n--\n\n" head is the form from which the interpreter reads __text_signature__
  // and which it strips from __doc__.
  return fmt::format("{}\n--\n\n{}", signature, doc);
}

void bind_vectorcall(const Signature& signature, PyObject* const* args, Py_ssize_t nargs,
                     PyObject* kwnames, PyObject** slots) {
  const auto count = static_cast<Py_ssize_t>(signature.parameters.size());
  // Checked before copying, so no more than parameters.size() slots are ever written.
  if (nargs > count) {
    raise_too_many_positional(signature, nargs);
  }
  for (Py_ssize_t i = 0; i < nargs; ++i) {
    slots[i] = args[i];
  }
  if (kwnames != nullptr) {
    const Py_ssize_t keywords = PyTuple_GET_SIZE(kwnames);
    for (Py_ssize_t i = 0; i < keywords; ++i) {
      // Keyword values follow the positionals in args, in the same order as kwnames.
      bind_keyword(signature, PyTuple_GET_ITEM(kwnames, i), args[nargs + i], slots);
    }
  }
  fill_omitted(signature, slots);
}

void bind_tuple_and_dict(const Signature& signature, PyObject* args, PyObject* kwargs,
                         PyObject** slots) {
  const Py_ssize_t nargs = PyTuple_GET_SIZE(args);
  if (nargs > static_cast<Py_ssize_t>(signature.parameters.size())) {
    raise_too_many_positional(signature, nargs);
  }
  for (Py_ssize_t i = 0; i < nargs; ++i) {
    slots[i] = PyTuple_GET_ITEM(args, i);
  }
  if (kwargs != nullptr) {
    Py_ssize_t position = 0;
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    // PyDict_Next yields a borrowed key and value, so the slots borrow from kwargs for as long as
    // the call lasts.
    while (PyDict_Next(kwargs, &position, &key, &value)) {
      bind_keyword(signature, key, value, slots);
    }
  }
  fill_omitted(signature, slots);
}

}  // namespace tavro::py
