#pragma once

// A value's JSON form as Python objects, built straight from the value.
//
//   json_form_to_py(record)  ==  json_value_to_py(json::to_json(record))
//
// object for object, key order included, without the value tree between.
// It is one more writer of the record engine (json/record.hpp): a record is
// walked through its field table in declaration order, leaving out exactly
// the keys that json::detail::write_record leaves out, and every member is
// written by the codec its field names. The codecs of json/codec.hpp and
// records are written directly (a list is made at its final size, the keys
// of a record are made once per record type and reused); a codec that says
// its form is a text or another value (json/codec.hpp) is written as that;
// any other codec is written through its value tree, so the result never
// depends on which way was taken.
//
// Each list and dict is one NestingLevel, as in json_value_to_py. Throws
// ErrorAlreadySet on failure.

#include <Python.h>

#include <array>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/record.hpp"
#include "py/toolkit/convert.hpp"
#include "py/toolkit/errors.hpp"
#include "py/toolkit/handle.hpp"
#include "py/toolkit/json_to_py.hpp"

namespace tavro::py {

template <class T>
Ref json_form_to_py(const T& value);

namespace json_form {

// The keys of T's table as interned str, made on first use and kept for the
// life of the process (like the module's types): a record written ten
// thousand times makes its keys once.
template <json::Record T>
PyObject* const* record_keys() {
  constexpr std::size_t N = json::detail::field_count<T>;
  static std::array<PyObject*, N> keys{};
  static bool made = false;
  if (!made) {
    std::array<Ref, N> fresh;
    for (std::size_t i = 0; i < N; ++i) {
      const std::string_view key = json::detail::Table<T>::keys[i];
      PyObject* text = check(PyUnicode_FromStringAndSize(key.data(), static_cast<Py_ssize_t>(key.size())));
      PyUnicode_InternInPlace(&text);
      fresh[i] = Ref::steal(text);
    }
    for (std::size_t i = 0; i < N; ++i) {
      keys[i] = fresh[i].release();
    }
    made = true;
  }
  return keys.data();
}

template <class C, class T>
Ref write(const T& value);

template <class C, class Elements>
Ref write_list(const Elements& elements) {
  NestingLevel level;
  Ref list = check(Ref::steal(PyList_New(static_cast<Py_ssize_t>(std::size(elements)))));
  Py_ssize_t index = 0;
  for (const auto& element : elements) {
    PyList_SET_ITEM(list.get(), index++, write<C>(element).release());
  }
  return list;
}

// The codec families of json/codec.hpp, recognised through the class a codec
// derives from (json::Codec<std::optional<T>> is an OptionalCodec, ...).
// The leading C is the codec itself, for the last overload.
template <class C, std::integral Int, class Name, class T>
Ref write_family(const json::IntegerCodec<Int, Name>*, const T& value) {
  return to_python(static_cast<Int>(value));
}

template <class C, class Inner, class T>
Ref write_family(const json::OptionalCodec<Inner>*, const std::optional<T>& value) {
  return value ? write<Inner>(*value) : none();
}

template <class C, class Inner, class T>
Ref write_family(const json::ListCodec<Inner>*, const std::vector<T>& values) {
  return write_list<Inner>(values);
}

template <class C, class Inner, class T, std::size_t N>
Ref write_family(const json::ArrayCodec<Inner>*, const std::array<T, N>& values) {
  return write_list<Inner>(values);
}

template <class C, class First, class Second, class A, class B>
Ref write_family(const json::PairCodec<First, Second>*, const std::pair<A, B>& value) {
  NestingLevel level;
  Ref list = check(Ref::steal(PyList_New(2)));
  PyList_SET_ITEM(list.get(), 0, write<First>(value.first).release());
  PyList_SET_ITEM(list.get(), 1, write<Second>(value.second).release());
  return list;
}

// A codec this writer does not know: its own value tree, converted.
template <class C, class T>
Ref write_family(const void*, const T& value) {
  return json_value_to_py(C::write(value));
}

// A dict of the record's fields in declaration order; an absent optional of
// a left_out field leaves its key out, as json::detail::write_record does.
template <json::Record T>
Ref write_record(const T& record) {
  PyObject* const* keys = record_keys<T>();
  NestingLevel level;
  Ref dict = check(Ref::steal(PyDict_New()));
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    auto write_one = [&]<std::size_t Index>(std::integral_constant<std::size_t, Index>) {
      constexpr const auto& f = std::get<Index>(T::json_fields);
      using F = std::remove_cvref_t<decltype(f)>;
      const auto& value = record.*(f.member);
      if constexpr (json::detail::is_optional<typename F::member_type>) {
        if (!value && f.absence == json::Absence::LeftOut) {
          return;
        }
      }
      Ref written = write<typename F::codec_type>(value);
      check_status(PyDict_SetItem(dict.get(), keys[Index], written.get()));
    };
    (write_one(std::integral_constant<std::size_t, I>{}), ...);
  }(std::make_index_sequence<json::detail::field_count<T>>{});
  return dict;
}

template <class C, class T>
Ref write(const T& value) {
  if constexpr (json::Record<T> && std::is_same_v<C, json::Codec<T>>) {
    return write_record(value);
  } else if constexpr (std::is_same_v<C, json::Codec<bool>>) {
    return to_python(static_cast<bool>(value));
  } else if constexpr (std::is_same_v<C, json::Codec<std::string>>) {
    return to_python(value);
  } else if constexpr (std::is_same_v<C, json::Codec<double>>) {
    return to_python(static_cast<double>(value));
  } else if constexpr (std::is_same_v<C, json::Codec<json::Value>>) {
    return json_value_to_py(value);
  } else if constexpr (requires { { C::text(value) } -> std::convertible_to<std::string_view>; }) {
    const std::string_view text = C::text(value);
    return check(Ref::steal(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()))));
  } else if constexpr (requires { C::written_as(value); }) {
    return json_form_to_py(C::written_as(value));
  } else {
    return write_family<C>(static_cast<const C*>(nullptr), value);
  }
}

}  // namespace json_form

template <class T>
Ref json_form_to_py(const T& value) {
  return json_form::write<json::Codec<T>>(value);
}

}  // namespace tavro::py
