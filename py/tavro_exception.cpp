/*
 * Builds the binding layer's Python exceptions, each an instance of one TavroException type made
 * on first use. Each constructor goes through exception_with_text, which calls that type with a
 * single text argument. The coded form then adds attributes, and the bracket forms first render a
 * CDK error info into the text.
 */
#include "py/tavro_exception.hpp"

#include "cdk/error_mapping.hpp"
#include "py/toolkit/class_builder.hpp"
#include "py/toolkit/convert.hpp"

namespace tavro::py {

PyTypeObject* tavro_exception_type() {
  static TypeCache cache;
  return cache.get([] {
    return check(Ref::steal(PyErr_NewException("tavro_py_cdk.TavroException", PyExc_Exception, nullptr)));
  });
}

namespace {

Error exception_with_text(const std::string& text) {
  PyObject* type = reinterpret_cast<PyObject*>(tavro_exception_type());
  Ref message = to_python(text);
  // Calling the type makes the instance; if the call fails, check throws instead of returning an
  // empty error.
  return Error(check(Ref::steal(PyObject_CallOneArg(type, message.get()))));
}

// A failure to make or set one attribute does not stop the others.
void set_attribute_or_ignore(PyObject* object, const char* name, PyObject* value) {
  if (value == nullptr || PyObject_SetAttrString(object, name, value) < 0) {
    PyErr_Clear();
  }
  // Releases the new reference in every case, including a failed set, since the object holds its
  // own.
  Py_XDECREF(value);
}

}  // namespace

Error new_err_with_code(std::string message, std::uint32_t code) {
  Error error = exception_with_text(message);
  PyObject* instance = error.exception().get();
  set_attribute_or_ignore(instance, "code", PyLong_FromUnsignedLong(code));
  // This repeats the text the exception was built with.
  set_attribute_or_ignore(instance, "message",
                          PyUnicode_FromStringAndSize(message.data(), static_cast<Py_ssize_t>(message.size())));
  set_attribute_or_ignore(instance, "category", PyUnicode_FromString("Unknown"));
  return error;
}

Error mapped_error(const cdk::TavroError& error) {
  return exception_with_text(cdk::bracket_text(cdk::map_tavro_error_to_info(error)));
}

Error create_exception_from_code(std::uint16_t code, std::string message,
                                 std::optional<std::string> details) {
  return exception_with_text(
      cdk::bracket_text(cdk::error_info_from_code(code, std::move(message), std::move(details))));
}

Error tavro_exception(const std::string& text) { return exception_with_text(text); }

}  // namespace tavro::py
