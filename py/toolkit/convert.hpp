#pragma once

#include <Python.h>

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/secret.hpp"
#include "py/toolkit/errors.hpp"
#include "py/toolkit/handle.hpp"
#include "py/toolkit/instance.hpp"

// Conversions between Python objects and C++ values, chosen by C++ type.
//
//   Python -> C++ (FromPython<T>::convert; raises the binding layer's errors):
//     std::string      str only (UTF-8)
//     ByteVector       bytes, bytearray or any sequence of ints 0..255; a str is refused
//     BytesOnly        bytes only
//     bool             True or False only (ints are refused)
//     uint32_t, uint64_t, int64_t
//                      int (or __index__); float refused; out of range is OverflowError
//     double           int or float
//     core::SecretBytes
//                      as ByteVector, for secret material: no unwiped copy is left
//     SecretText       str only, its UTF-8 bytes kept as a secret (passwords, phrases)
//     std::optional<T> None (or an omitted argument) as nullopt, else T
//     std::vector<T>   any sequence but str, each element converted as T
//     a BoundClass T   an instance of T's class only, copied
//     Ref              any object, unconverted
//
//   C++ -> Python (to_python):
//     Ref, bool, integers, double, std::string (str), ByteVector (bytes),
//     std::optional (None), std::vector<T> (list), std::tuple/std::pair
//     (tuple), and any BoundClass value (a new instance).
namespace tavro::py {

using ByteVector = std::vector<std::uint8_t>;

// A parameter that takes only a `bytes` object.
struct BytesOnly {
  ByteVector bytes;
};

// A text parameter holding secret material (a password, a mnemonic phrase).
struct SecretText {
  core::SecretBytes utf8;
  std::string_view view() const noexcept { return utf8.view(); }
};

// "int", "float", ...: the type name used in conversion errors.
std::string type_name_of(PyObject* object);

// Raises TypeError "'<type>' object cannot be converted to '<target>'".
[[noreturn]] void raise_cannot_convert(PyObject* object, std::string_view target);

std::string text_from_python(PyObject* object);
ByteVector byte_vector_from_python(PyObject* object);
ByteVector bytes_only_from_python(PyObject* object);
core::SecretBytes secret_bytes_from_python(PyObject* object);
SecretText secret_text_from_python(PyObject* object);
bool bool_from_python(PyObject* object);
std::uint64_t u64_from_python(PyObject* object);
std::uint32_t u32_from_python(PyObject* object);
std::uint8_t u8_from_python(PyObject* object);
std::int64_t i64_from_python(PyObject* object);
double f64_from_python(PyObject* object);

template <class T>
struct FromPython;

template <>
struct FromPython<std::string> {
  static std::string convert(PyObject* object) { return text_from_python(object); }
};
template <>
struct FromPython<ByteVector> {
  static ByteVector convert(PyObject* object) { return byte_vector_from_python(object); }
};
template <>
struct FromPython<BytesOnly> {
  static BytesOnly convert(PyObject* object) { return {bytes_only_from_python(object)}; }
};
template <>
struct FromPython<core::SecretBytes> {
  static core::SecretBytes convert(PyObject* object) { return secret_bytes_from_python(object); }
};
template <>
struct FromPython<SecretText> {
  static SecretText convert(PyObject* object) { return secret_text_from_python(object); }
};
template <>
struct FromPython<bool> {
  static bool convert(PyObject* object) { return bool_from_python(object); }
};
template <>
struct FromPython<std::uint64_t> {
  static std::uint64_t convert(PyObject* object) { return u64_from_python(object); }
};
template <>
struct FromPython<std::uint32_t> {
  static std::uint32_t convert(PyObject* object) { return u32_from_python(object); }
};
template <>
struct FromPython<std::int64_t> {
  static std::int64_t convert(PyObject* object) { return i64_from_python(object); }
};
template <>
struct FromPython<double> {
  static double convert(PyObject* object) { return f64_from_python(object); }
};
template <>
struct FromPython<Ref> {
  static Ref convert(PyObject* object) { return Ref::borrow(object); }
};
template <class T>
struct FromPython<std::optional<T>> {
  static std::optional<T> convert(PyObject* object) {
    if (object == nullptr || object == Py_None) {
      return std::nullopt;
    }
    return FromPython<T>::convert(object);
  }
};

// Refuses str (a sequence of characters, never meant as a list) and other
// non-sequences; returns the length.
Py_ssize_t checked_sequence_length(PyObject* object);

template <BoundClass T>
struct FromPython<T> {
  static T convert(PyObject* object) {
    Instance<T>* instance = instance_of<T>(object);
    if (instance == nullptr) {
      raise_cannot_convert(object, T::python_type()->tp_name);
    }
    SharedBorrow<T> borrow(instance->borrow, instance->value());
    return borrow.get();
  }
};

template <class T>
  requires(!std::same_as<T, std::uint8_t>)
struct FromPython<std::vector<T>> {
  static std::vector<T> convert(PyObject* object) {
    const Py_ssize_t size = checked_sequence_length(object);
    std::vector<T> values;
    values.reserve(static_cast<std::size_t>(std::min<Py_ssize_t>(size, 1024)));
    for (Py_ssize_t i = 0; i < size; ++i) {
      Ref item = check(Ref::steal(PySequence_GetItem(object, i)));
      values.push_back(FromPython<T>::convert(item.get()));
    }
    return values;
  }
};

template <class T>
concept ConvertibleFromPython = requires(PyObject* object) {
  { FromPython<T>::convert(object) } -> std::same_as<T>;
};

// ---------------------------------------------------------------------------

Ref to_python(Ref value);
Ref to_python(bool value);
Ref to_python(double value);
Ref to_python(const std::string& value);
Ref to_python(const ByteVector& value);
Ref to_python(const core::SecretBytes& value);  // bytes: the caller asked for the secret
Ref none();

template <std::integral T>
  requires(!std::same_as<T, bool>)
Ref to_python(T value) {
  if constexpr (std::is_signed_v<T>) {
    return check(Ref::steal(PyLong_FromLongLong(static_cast<long long>(value))));
  } else {
    return check(Ref::steal(PyLong_FromUnsignedLongLong(static_cast<unsigned long long>(value))));
  }
}

template <BoundClass T>
Ref to_python(T value) {
  return make_instance<T>(std::move(value));
}

template <class T>
Ref to_python(std::optional<T> value) {
  return value ? to_python(std::move(*value)) : none();
}

template <class T>
  requires(!std::same_as<T, std::uint8_t>)
Ref to_python(std::vector<T> values) {
  Ref list = check(Ref::steal(PyList_New(static_cast<Py_ssize_t>(values.size()))));
  for (std::size_t i = 0; i < values.size(); ++i) {
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), to_python(std::move(values[i])).release());
  }
  return list;
}

template <class... T>
Ref to_python(std::tuple<T...> values) {
  Ref tuple = check(Ref::steal(PyTuple_New(sizeof...(T))));
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (PyTuple_SET_ITEM(tuple.get(), I, to_python(std::move(std::get<I>(values))).release()), ...);
  }(std::index_sequence_for<T...>{});
  return tuple;
}

template <class A, class B>
Ref to_python(std::pair<A, B> values) {
  return to_python(std::tuple<A, B>(std::move(values.first), std::move(values.second)));
}

}  // namespace tavro::py
