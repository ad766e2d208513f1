/*
 * Backs the embedded-interpreter test harness. A global gtest environment starts Python once. A
 * scratch module, made lazily with builtins, holds the names tests define. exec and outcome run
 * code against that module's dict, used as both globals and locals. describe_current_error fetches
 * and clears the pending Python error and appends any __notes__, so outcome yields either a repr
 * or a "Type: text | note" line.
 */
#include "embedded_python.hpp"

#include "py/toolkit/errors.hpp"

namespace tavro::py::testing {

namespace {

// Registered during static initialization, so the interpreter is started before any test runs;
// gtest takes ownership of the environment.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new EmbeddedPython);

// Falls back to "<unprintable>" when str() or UTF-8 conversion fails, clearing that error so it
// does not replace the one being described.
std::string text_of(PyObject* object) {
  Ref text = Ref::steal(PyObject_Str(object));
  if (!text) {
    PyErr_Clear();
    return "<unprintable>";
  }
  const char* utf8 = PyUnicode_AsUTF8(text.get());
  return utf8 ? utf8 : "<unprintable>";
}

}  // namespace

void EmbeddedPython::SetUp() {
  if (!Py_IsInitialized()) {
    // The 0 argument skips installing Python's signal handlers; the guard keeps a second SetUp
    // from initializing again.
    Py_InitializeEx(0);
  }
}

PyObject* scratch_module() {
  // Made once on first use and never released, so every test shares the same module and sees
  // earlier definitions.
  static PyObject* module = [] {
    PyObject* created = PyModule_New("scratch");
    PyObject* builtins = PyEval_GetBuiltins();
    // Without __builtins__ in the dict, code run there could not use built-in names such as list.
    PyDict_SetItemString(PyModule_GetDict(created), "__builtins__", builtins);
    return created;
  }();
  return module;
}

void define(const char* name, Ref value) {
  ASSERT_TRUE(value) << describe_current_error();
  // PyModule_AddObjectRef does not steal the reference, so `value` still releases its own when it
  // goes out of scope.
  ASSERT_EQ(PyModule_AddObjectRef(scratch_module(), name, value.get()), 0) << describe_current_error();
}

void exec(const std::string& code) {
  PyObject* globals = PyModule_GetDict(scratch_module());
  Ref result = Ref::steal(PyRun_String(code.c_str(), Py_file_input, globals, globals));
  ASSERT_TRUE(result) << code << "\n" << describe_current_error();
}

std::string outcome(const std::string& expression) {
  PyObject* globals = PyModule_GetDict(scratch_module());
  // Py_eval_input accepts a single expression only; statements go through exec.
  Ref result = Ref::steal(PyRun_String(expression.c_str(), Py_eval_input, globals, globals));
  if (!result) {
    return describe_current_error();
  }
  Ref repr = Ref::steal(PyObject_Repr(result.get()));
  if (!repr) {
    return describe_current_error();
  }
  return PyUnicode_AsUTF8(repr.get());
}

std::string describe_current_error() {
  if (!PyErr_Occurred()) {
    return "<no error>";
  }
  Error error = Error::fetch();
  PyObject* exception = error.exception().get();
  std::string text = std::string(Py_TYPE(exception)->tp_name) + ": " + text_of(exception);
  // A missing __notes__ is the usual case: the lookup error is cleared and the plain text
  // returned.
  Ref notes = Ref::steal(PyObject_GetAttrString(exception, "__notes__"));
  if (!notes) {
    PyErr_Clear();
    return text;
  }
  Ref iterator = Ref::steal(PyObject_GetIter(notes.get()));
  // The loop stops when PyIter_Next returns null (exhausted or failed), or at once when no
  // iterator was made; the PyErr_Clear after it drops any error from that.
  while (Ref note = Ref::steal(iterator ? PyIter_Next(iterator.get()) : nullptr)) {
    text += " | " + text_of(note.get());
  }
  PyErr_Clear();
  return text;
}

}  // namespace tavro::py::testing
