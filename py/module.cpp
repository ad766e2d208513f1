#include <Python.h>

#include "py/registry.hpp"

namespace {

// The module keeps no state of its own; everything is made by the one
// execution step.
PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(&tavro::py::exec_module)},
    {0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "_tavro_py_cdk",
    "The Tavro Python CDK module",
    0,
    nullptr,
    module_slots,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit__tavro_py_cdk() { return PyModuleDef_Init(&module_def); }
