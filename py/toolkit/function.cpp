/*
 * Builds a built-in function object from a FunctionDef, bound to a module and carrying that
 * module's name.
 */
#include "py/toolkit/function.hpp"

namespace tavro::py {

Ref make_module_function(const FunctionDef& definition, PyObject* module) {
  Ref module_name = check(Ref::steal(PyModule_GetNameObject(module)));
  return check(Ref::steal(PyCMethod_New(definition.def(), module, module_name.get(), nullptr)));
}

}  // namespace tavro::py
