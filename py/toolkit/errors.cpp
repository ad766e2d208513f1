/*
 * Moves errors between the interpreter's error indicator and C++ exceptions. Error::fetch takes
 * the pending error out as a normalized exception instance, restore puts it back, and raise sets a
 * new one and throws ErrorAlreadySet. set_error_from_current_exception runs inside the barriers'
 * catch blocks and maps each kind of C++ exception to a Python error; unexpected ones use the
 * lazily created PanicException type. annotate_argument_error rewrites the pending error in place
 * so that it names a parameter.
 */
#include "py/toolkit/errors.hpp"

#include <string>

#include <fmt/format.h>

namespace tavro::py {

Error Error::fetch() {
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* traceback = nullptr;
  // PyErr_Fetch clears the indicator and hands over new references to all three parts, so each one
  // must be released or passed on.
  PyErr_Fetch(&type, &value, &traceback);
  if (type == nullptr) {
    return Error(Ref::borrow(PyExc_SystemError));  // never reached by correct callers
  }
  PyErr_NormalizeException(&type, &value, &traceback);
  if (traceback != nullptr && value != nullptr) {
    // The traceback is attached to the instance because only the instance is kept in the Error.
    PyException_SetTraceback(value, traceback);
  }
  Py_XDECREF(type);
  Py_XDECREF(traceback);
  return Error(Ref::steal(value));
}

void Error::restore() const noexcept {
  PyObject* exception = exception_.get();
  // An instance is raised with its own type; anything else, such as the bare type from fetch's
  // fallback, is raised as a type with no value.
  if (PyExceptionInstance_Check(exception)) {
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(exception)), exception);
  } else {
    PyErr_SetObject(exception, nullptr);
  }
}

void raise(PyObject* type, std::string_view message) {
  PyErr_SetString(type, std::string(message).c_str());
  throw ErrorAlreadySet{};
}

PyObject* panic_exception_type() {
  // Created once and kept for the process; the interpreter lock guards the
  // check, and a racing creation keeps the first type.
  static PyObject* type = nullptr;
  if (type == nullptr) {
    PyObject* created = PyErr_NewExceptionWithDoc(
        "_tavro_py_cdk.PanicException",
        "Raised when native code stops an operation that cannot go on.", PyExc_BaseException,
        nullptr);
    // On failure the creation error stays set and null is returned, and set_panic then leaves that
    // error as it is.
    if (created == nullptr) {
      return nullptr;
    }
    // Checked again after creation, so a type stored in the meantime wins and the new one is
    // dropped.
    if (type == nullptr) {
      type = created;
    } else {
      Py_DECREF(created);
    }
  }
  return type;
}

namespace {

void set_panic(const char* message) noexcept {
  if (PyObject* type = panic_exception_type()) {
    PyErr_SetString(type, message);
  }
}

}  // namespace

void annotate_argument_error(std::string_view parameter) noexcept {
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  if (type == nullptr) {
    return;
  }
  PyErr_NormalizeException(&type, &value, &traceback);
  const std::string name(parameter);
  // Only a TypeError is renamed: for parameter key, "'int' object cannot be converted to 'str'"
  // becomes "argument 'key': 'int' object cannot be converted to 'str'". `type` stays
  // PyExc_TypeError, which matches the replacement.
  if (type == PyExc_TypeError && value != nullptr) {
    if (PyObject* text = PyObject_Str(value)) {
      PyObject* renamed = PyUnicode_FromFormat("argument '%s': %U", name.c_str(), text);
      Py_DECREF(text);
      PyObject* replacement = renamed ? PyObject_CallOneArg(PyExc_TypeError, renamed) : nullptr;
      Py_XDECREF(renamed);
      if (replacement != nullptr) {
        if (traceback != nullptr) {
          PyException_SetTraceback(value, traceback);
        }
        PyException_SetCause(replacement, value);  // steals `value`
        value = replacement;
      } else {
        // If the replacement cannot be built, its error is cleared and the original exception goes
        // on unchanged.
        PyErr_Clear();
      }
    } else {
      PyErr_Clear();
    }
  }
  if (value != nullptr) {
    PyObject* result = PyObject_CallMethod(value, "add_note", "s",
                                           fmt::format("while processing '{}'", name).c_str());
    // A failing add_note is cleared, so the note is best effort and never takes the place of the
    // error being annotated.
    if (result == nullptr) {
      PyErr_Clear();
    }
    Py_XDECREF(result);
  }
  // PyErr_Restore takes over the references held in type, value and traceback.
  PyErr_Restore(type, value, traceback);
}

void set_error_from_current_exception() noexcept {
  try {
    // Must run inside a catch handler, because the bare throw rethrows the exception being
    // handled. bad_alloc has to be caught before std::exception, which it derives from.
    throw;
  } catch (const ErrorAlreadySet&) {
    // ErrorAlreadySet promises that an error is set; if none is, a SystemError keeps the null
    // return paired with an error.
    if (!PyErr_Occurred()) {
      PyErr_SetString(PyExc_SystemError, "error return without exception set");
    }
  } catch (const Error& error) {
    error.restore();
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const core::Panic& panic) {
    set_panic(panic.what());
  } catch (const std::exception& error) {
    set_panic(error.what());
  } catch (...) {
    set_panic("unknown C++ exception");
  }
}

}  // namespace tavro::py
