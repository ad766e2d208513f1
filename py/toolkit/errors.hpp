#pragma once

#include <Python.h>

#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/panic.hpp"
#include "py/toolkit/handle.hpp"

namespace tavro::py {

// Thrown after a Python error has been set on the interpreter; the barrier
// of the entry point hands it to the interpreter.
struct ErrorAlreadySet {};

// A Python exception instance on its way to the barrier, which raises it.
// This is how operations return "the error to raise".
class Error {
 public:
  explicit Error(Ref exception) noexcept : exception_(std::move(exception)) {}

  // Takes the error currently set on the interpreter (which must be set).
  static Error fetch();

  const Ref& exception() const noexcept { return exception_; }
  // Sets it as the interpreter's current error.
  void restore() const noexcept;

 private:
  Ref exception_;
};

// Sets `type` with `message` and throws ErrorAlreadySet.
[[noreturn]] void raise(PyObject* type, std::string_view message);
// Throws ErrorAlreadySet when `object` is null (a failed C API call).
inline PyObject* check(PyObject* object) {
  if (object == nullptr) {
    throw ErrorAlreadySet{};
  }
  return object;
}
inline Ref check(Ref object) {
  if (!object) {
    throw ErrorAlreadySet{};
  }
  return object;
}
inline void check_status(int status) {
  if (status < 0) {
    throw ErrorAlreadySet{};
  }
}

// The binding layer's own exception for a stop inside native code (a
// core::Panic, or any unexpected C++ exception). It derives from
// BaseException, so that a generic `except Exception` does not swallow it.
PyObject* panic_exception_type();

// Attaches the note "while processing '<parameter>'" to the current error;
// a TypeError is first re-raised with the parameter named in its text, the
// original kept as its cause.
void annotate_argument_error(std::string_view parameter) noexcept;

// Converts any exception in flight into the current Python error.
void set_error_from_current_exception() noexcept;

// The barrier of every entry point: runs `body` and lets no C++ exception
// through. `body` returns a Ref (or PyObject* new reference); the result is
// the new reference or null with the Python error set.
template <class Body>
PyObject* barrier(Body&& body) noexcept {
  try {
    if constexpr (std::is_same_v<std::invoke_result_t<Body>, PyObject*>) {
      return body();
    } else {
      return body().release();
    }
  } catch (...) {
    set_error_from_current_exception();
    return nullptr;
  }
}

// The barrier for entry points that report 0 or -1 (init, setters, exec).
template <class Body>
int barrier_status(Body&& body) noexcept {
  try {
    body();
    return 0;
  } catch (...) {
    set_error_from_current_exception();
    return -1;
  }
}

}  // namespace tavro::py
