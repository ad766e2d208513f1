#pragma once

// The binding toolkit: everything a file of the module needs to expose C++
// values as Python classes and functions.
//
// A class (the C++ value lives inside the Python object):
//
//   struct PyHash {
//     sdk::Hash hash;
//
//     static PyTypeObject* python_type();            // makes it a py::BoundClass
//
//     static PyHash create(py::ByteVector bytes);     // the constructor
//     std::string to_string() const;                  // a reading method
//     void set_hash(py::ByteVector bytes);            // a changing method
//     py::ByteVector bytes() const;                   // a property getter
//     static PyHash from_string(std::string text);    // a static method
//   };
//
//   PyTypeObject* PyHash::python_type() {
//     static py::TypeCache cache;                     // once per process
//     return cache.get([] {
//       return py::ClassBuilder<PyHash>::constructible<"PyHash(bytes)", &PyHash::create>(
//                  "Python-compatible wrapper for Hash")
//           .method<"to_string($self)", &PyHash::to_string>("Base58 text of the hash")
//           .method<"set_hash($self, bytes)", &PyHash::set_hash>("Replace the bytes")
//           .property<&PyHash::bytes>("bytes", "The 32 bytes")
//           .static_method<"from_string(s)", &PyHash::from_string>("Parse Base58 text")
//           .str<&PyHash::to_string>()                // str(); .repr<...>() likewise
//           .build();
//     });
//   }
//
// A class that Python cannot call: ClassBuilder<T>::not_constructible("Name", "doc");
// weak references: .weak_references(); class attributes, made while the type
// is being built (so use the type handed in, not T::python_type()):
//   .class_attribute("RiscV", [](PyTypeObject* type) {
//     return py::wrap_in_type(type, PyLoaderType{LoaderType::RiscV});
//   })
// Methods may also be free functions taking `const T&` or `T&` first.
// Other special methods are plain slot functions: .slot(Py_tp_..., function),
// whose body runs inside py::barrier.
//
// A module function (defined at namespace scope, added by a row of
// py/registry.cpp; a namespace-scope const needs its `extern` declaration
// in the file's header to be seen there):
//
//   extern const py::FunctionDef keypair_from_seed_function;   // the header
//
//   py::ByteVector keypair_from_seed(py::ByteVector seed);
//   const py::FunctionDef keypair_from_seed_function =
//       py::function<"keypair_from_seed(seed)", &keypair_from_seed>(
//           "Create a keypair from a 32-byte seed");
//
// The text signature is the single source of the parameter names, their
// order and their None defaults ("f(a, b=None)": b is std::optional<...>);
// its parameter count is checked against the C++ function at compile time.
// Parameters are converted by C++ type (py/toolkit/convert.hpp); an instance of a
// bound class is taken as `const T&` (shared borrow), `T&` (exclusive
// borrow), `T` (a copy) or `const T*` (None allowed). A method borrows its
// own object before its arguments are converted: `const` methods share it,
// others take it exclusively, and an overlapping call raises RuntimeError.
//
// Failures: throw a py::Error (py/toolkit/errors.hpp), such as
// py::raise(PyExc_..., text); the module's own exception forms are in
// py/tavro_exception.hpp. Every shim runs inside py::barrier, so a
// core::Panic, std::bad_alloc or any other C++ exception becomes a Python
// exception. Blocking operations use py::block_on (py/runtime.hpp) with
// arguments already converted into owned C++ values.

#include "py/toolkit/borrow.hpp"
#include "py/toolkit/class_builder.hpp"
#include "py/toolkit/convert.hpp"
#include "py/toolkit/errors.hpp"
#include "py/toolkit/function.hpp"
#include "py/toolkit/handle.hpp"
#include "py/toolkit/instance.hpp"
#include "py/toolkit/text_signature.hpp"
