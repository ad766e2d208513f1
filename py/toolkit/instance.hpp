#pragma once

#include <Python.h>

#include <concepts>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "py/toolkit/borrow.hpp"
#include "py/toolkit/errors.hpp"
#include "py/toolkit/handle.hpp"

namespace tavro::py {

// A C++ type exposed as a Python class: it names its type object, which it
// creates on first use (see ClassBuilder) and throws ErrorAlreadySet when
// that fails.
template <class T>
concept BoundClass = requires {
  { T::python_type() } -> std::same_as<PyTypeObject*>;
};

// The memory layout of an instance: the object header, the weak-reference
// list (used only by classes that accept weak references), the borrow flag
// and the C++ value. Allocation zero-fills it, so a fresh instance has no
// value yet, no weak references and no borrow.
template <class T>
struct Instance {
  PyObject_HEAD
  PyObject* weak_references;
  BorrowFlag borrow;
  bool constructed;
  alignas(T) unsigned char storage[sizeof(T)];

  T& value() noexcept { return *std::launder(reinterpret_cast<T*>(storage)); }

  static Instance* from(PyObject* object) noexcept { return reinterpret_cast<Instance*>(object); }
};

// tp_dealloc of every bound class.
template <class T>
void dealloc_instance(PyObject* object) noexcept {
  auto* instance = Instance<T>::from(object);
  PyTypeObject* type = Py_TYPE(object);
  if (instance->weak_references != nullptr) {
    PyObject_ClearWeakRefs(object);
  }
  if (instance->constructed) {
    instance->value().~T();
    instance->constructed = false;
  }
  type->tp_free(object);
  Py_DECREF(type);  // instances of heap types own a reference to their type
}

// Allocates an instance of `type` (an exact bound class of T) holding `value`.
template <BoundClass T>
Ref wrap_in_type(PyTypeObject* type, T&& value) {
  Ref object = check(Ref::steal(type->tp_alloc(type, 0)));
  auto* instance = Instance<T>::from(object.get());
  ::new (static_cast<void*>(instance->storage)) T(std::move(value));
  instance->constructed = true;
  return object;
}

// A new Python object of T's class holding `value`.
template <BoundClass T>
Ref make_instance(T value) {
  return wrap_in_type<T>(T::python_type(), std::move(value));
}

// The instance inside `object` if it is of T's class, else null. The classes
// cannot be subclassed, so the exact type decides.
template <BoundClass T>
Instance<T>* instance_of(PyObject* object) {
  if (object == nullptr || Py_TYPE(object) != T::python_type()) {
    return nullptr;
  }
  auto* instance = Instance<T>::from(object);
  return instance->constructed ? instance : nullptr;
}

}  // namespace tavro::py
