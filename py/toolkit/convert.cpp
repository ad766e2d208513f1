/*
 * Converts Python objects into the C++ values the bindings take, and C++ results back into Python
 * objects. A failed conversion throws ErrorAlreadySet with the interpreter's error already set.
 * Byte parameters accept bytes or bytearray directly, and any other non-str sequence item by item.
 * Integer parameters go through __index__ and are range-checked, so overflow surfaces as
 * OverflowError. Results come back as new Ref handles.
 */
#include "py/toolkit/convert.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <limits>

#include <fmt/format.h>

namespace tavro::py {

namespace {

// A caller-chosen sequence length is not trusted for the first allocation.
constexpr Py_ssize_t kInitialReserveLimit = 1 << 16;

// Shared by every width, whether the value overflowed unsigned long long or only exceeds a
// narrower target.
[[noreturn]] void raise_out_of_range() {
  raise(PyExc_OverflowError, "out of range integral type conversion attempted");
}

// __index__ lets int and int-like objects through, while float raises TypeError; a null result
// becomes ErrorAlreadySet via check.
Ref as_index(PyObject* object) { return check(Ref::steal(PyNumber_Index(object))); }

}  // namespace

std::string type_name_of(PyObject* object) { return Py_TYPE(object)->tp_name; }

void raise_cannot_convert(PyObject* object, std::string_view target) {
  raise(PyExc_TypeError,
        fmt::format("'{}' object cannot be converted to '{}'", type_name_of(object), target));
}

Py_ssize_t checked_sequence_length(PyObject* object) {
  if (PyUnicode_Check(object)) {
    // str is refused before the sequence test, because it is a sequence of one-character strings
    // and would otherwise reach element conversion.
    raise(PyExc_TypeError, "'str' object cannot be extracted as a sequence");
  }
  if (!PySequence_Check(object)) {
    raise_cannot_convert(object, "Sequence");
  }
  const Py_ssize_t size = PySequence_Size(object);
  // PySequence_Size reports failure as -1 with an error set, which check_status turns into
  // ErrorAlreadySet.
  check_status(size < 0 ? -1 : 0);
  return size;
}

std::string text_from_python(PyObject* object) {
  if (!PyUnicode_Check(object)) {
    raise_cannot_convert(object, "str");
  }
  Py_ssize_t size = 0;
  // Fails for strings with lone surrogates, which have no UTF-8 form. The returned pointer belongs
  // to the str object, so it is copied before returning.
  const char* data = PyUnicode_AsUTF8AndSize(object, &size);
  if (data == nullptr) {
    throw ErrorAlreadySet{};
  }
  return std::string(data, static_cast<std::size_t>(size));
}

namespace {

// The bytes of a bytes or bytearray object, or nothing for other objects.
std::optional<std::span<const std::uint8_t>> contiguous_bytes(PyObject* object) {
  if (PyBytes_Check(object)) {
    // The span points into the object's own buffer, so callers copy from it at once.
    return std::span(reinterpret_cast<const std::uint8_t*>(PyBytes_AS_STRING(object)),
                     static_cast<std::size_t>(PyBytes_GET_SIZE(object)));
  }
  if (PyByteArray_Check(object)) {
    return std::span(reinterpret_cast<const std::uint8_t*>(PyByteArray_AS_STRING(object)),
                     static_cast<std::size_t>(PyByteArray_GET_SIZE(object)));
  }
  return std::nullopt;
}

// Any other sequence, element by element. On failure the partial bytes are
// wiped too: they may be secret.
ByteVector bytes_from_sequence(PyObject* object) {
  const Py_ssize_t size = checked_sequence_length(object);
  ByteVector bytes;
  // The length comes from the object's __len__. With a claimed size of 1,000,000, only 65,536
  // slots are reserved, and the vector grows as real items arrive.
  bytes.reserve(static_cast<std::size_t>(std::min(size, kInitialReserveLimit)));
  try {
    for (Py_ssize_t i = 0; i < size; ++i) {
      Ref item = check(Ref::steal(PySequence_GetItem(object, i)));
      // Each item must be int-like and within 0 to 255; for example, 256 raises OverflowError in
      // u8_from_python.
      bytes.push_back(u8_from_python(item.get()));
    }
  } catch (...) {
    // catch (...) also covers bad_alloc from push_back, so the wipe happens on every failure path.
    core::secure_wipe(bytes.data(), bytes.size());
    throw;
  }
  return bytes;
}

}  // namespace

ByteVector byte_vector_from_python(PyObject* object) {
  if (auto bytes = contiguous_bytes(object)) {
    return ByteVector(bytes->begin(), bytes->end());
  }
  return bytes_from_sequence(object);
}

core::SecretBytes secret_bytes_from_python(PyObject* object) {
  if (auto bytes = contiguous_bytes(object)) {
    return core::SecretBytes(*bytes);
  }
  // The intermediate plain vector is wiped once its contents are copied into SecretBytes, so no
  // unprotected copy remains.
  ByteVector bytes = bytes_from_sequence(object);
  core::SecretBytes secret(bytes);
  core::secure_wipe(bytes.data(), bytes.size());
  return secret;
}

SecretText secret_text_from_python(PyObject* object) {
  if (!PyUnicode_Check(object)) {
    raise_cannot_convert(object, "str");
  }
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(object, &size);
  if (data == nullptr) {
    throw ErrorAlreadySet{};
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
  return SecretText{core::SecretBytes(std::span(bytes, static_cast<std::size_t>(size)))};
}

ByteVector bytes_only_from_python(PyObject* object) {
  // Only exact bytes or its subclasses pass; bytearray and lists are refused here, unlike
  // byte_vector_from_python.
  if (!PyBytes_Check(object)) {
    raise_cannot_convert(object, "bytes");
  }
  const auto* data = reinterpret_cast<const std::uint8_t*>(PyBytes_AS_STRING(object));
  return ByteVector(data, data + PyBytes_GET_SIZE(object));
}

bool bool_from_python(PyObject* object) {
  // Only True and False pass; 0, 1 and None raise TypeError.
  if (!PyBool_Check(object)) {
    raise_cannot_convert(object, "bool");
  }
  return object == Py_True;
}

std::uint64_t u64_from_python(PyObject* object) {
  Ref index = as_index(object);
  const unsigned long long value = PyLong_AsUnsignedLongLong(index.get());
  // -1 with an error set signals failure, while a real 2**64-1 has no error and is returned. A
  // negative int also raises OverflowError here, so it becomes the same out-of-range message.
  if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
    if (!PyErr_ExceptionMatches(PyExc_OverflowError)) {
      throw ErrorAlreadySet{};
    }
    PyErr_Clear();
    raise_out_of_range();
  }
  return value;
}

std::uint32_t u32_from_python(PyObject* object) {
  const std::uint64_t value = u64_from_python(object);
  // 4294967296 passes u64_from_python but exceeds 4294967295, so it is rejected here.
  if (value > std::numeric_limits<std::uint32_t>::max()) {
    raise_out_of_range();
  }
  return static_cast<std::uint32_t>(value);
}

std::uint8_t u8_from_python(PyObject* object) {
  const std::uint64_t value = u64_from_python(object);
  if (value > std::numeric_limits<std::uint8_t>::max()) {
    raise_out_of_range();
  }
  return static_cast<std::uint8_t>(value);
}

std::int64_t i64_from_python(PyObject* object) {
  Ref index = as_index(object);
  int overflow = 0;
  const long long value = PyLong_AsLongLongAndOverflow(index.get(), &overflow);
  // Overflow is reported through the flag, not an exception, so it must be tested before the -1
  // sentinel.
  if (overflow != 0) {
    raise_out_of_range();
  }
  if (value == -1 && PyErr_Occurred()) {
    throw ErrorAlreadySet{};
  }
  return value;
}

double f64_from_python(PyObject* object) {
  // Accepts float and objects defining __float__; for example, int 3 yields 3.0.
  const double value = PyFloat_AsDouble(object);
  if (value == -1.0 && PyErr_Occurred()) {
    throw ErrorAlreadySet{};
  }
  return value;
}

Ref to_python(Ref value) { return value; }
// The shared True and False singletons are borrowed, not created.
Ref to_python(bool value) { return Ref::borrow(value ? Py_True : Py_False); }
Ref to_python(double value) { return check(Ref::steal(PyFloat_FromDouble(value))); }
Ref to_python(const std::string& value) {
  return check(Ref::steal(PyUnicode_FromStringAndSize(value.data(), static_cast<Py_ssize_t>(value.size()))));
}
Ref to_python(const core::SecretBytes& value) {
  return check(Ref::steal(PyBytes_FromStringAndSize(reinterpret_cast<const char*>(value.data()),
                                                    static_cast<Py_ssize_t>(value.size()))));
}
Ref to_python(const ByteVector& value) {
  return check(Ref::steal(PyBytes_FromStringAndSize(reinterpret_cast<const char*>(value.data()),
                                                    static_cast<Py_ssize_t>(value.size()))));
}
Ref none() { return Ref::borrow(Py_None); }

}  // namespace tavro::py
