#pragma once

#include <Python.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "cdk/error.hpp"
#include "py/toolkit/errors.hpp"

namespace tavro::py {

// The type `tavro_py_cdk.TavroException` (base Exception, no docstring),
// created on first use and kept for the process. Throws ErrorAlreadySet
// when it cannot be created.
PyTypeObject* tavro_exception_type();

// The coded form: the message as the text, with the attributes `code`,
// `message` and `category` ("Unknown").
Error new_err_with_code(std::string message, std::uint32_t code);

// The bracket form of a CDK error: "[Category:code] message".
Error mapped_error(const cdk::TavroError& error);

// The bracket form from a code chosen by the caller, with " (details)"
// appended when details are given.
Error create_exception_from_code(std::uint16_t code, std::string message,
                                 std::optional<std::string> details = std::nullopt);

// TavroException with a text of the operation's own (no attributes).
Error tavro_exception(const std::string& text);

// The success value, or the bracket form of the error thrown as an Error.
template <class T>
T convert_result(cdk::Result<T>&& result) {
  if (!result) {
    throw mapped_error(result.error());
  }
  if constexpr (!std::is_void_v<T>) {
    return std::move(*result);
  }
}

}  // namespace tavro::py
