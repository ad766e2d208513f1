#pragma once

#include <Python.h>

namespace tavro::py {

// The execution step of the module: registers every function, class,
// constant and the exception in their fixed order. 0 on success, -1 with the
// Python error set at the first registration that fails.
int exec_module(PyObject* module) noexcept;

}  // namespace tavro::py
