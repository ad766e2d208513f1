#pragma once

#include <Python.h>

#include <string>
#include <string_view>

#include "py/toolkit/callable.hpp"
#include "py/toolkit/text_signature.hpp"

namespace tavro::py {

// A module-level function definition: name and docstring come from the text
// signature and the doc, the call goes through the argument binder. Defined
// once at namespace scope and never moved, since function objects point at it.
class FunctionDef {
 public:
  FunctionDef(std::string_view signature, std::string_view doc, PyCFunction function)
      : name_(signature.substr(0, signature.find('('))),
        doc_(docstring_with_signature(signature, doc)),
        def_{name_.c_str(), function, METH_FASTCALL | METH_KEYWORDS, doc_.c_str()} {}
  FunctionDef(const FunctionDef&) = delete;
  FunctionDef& operator=(const FunctionDef&) = delete;

  const std::string& name() const noexcept { return name_; }
  PyMethodDef* def() const noexcept { return &def_; }

 private:
  std::string name_;
  std::string doc_;
  mutable PyMethodDef def_;  // the interpreter takes it by non-const pointer
};

// `const FunctionDef sign_function = function<"sign(keypair, message)", &sign>("Sign ...");`
template <FixedString Sig, auto Impl>
FunctionDef function(std::string_view doc) {
  return FunctionDef(Sig.view(), doc, detail::as_pycfunction(&detail::function_shim<Sig, Impl>));
}

// A built-in function object for `definition`, bound to `module`.
Ref make_module_function(const FunctionDef& definition, PyObject* module);

}  // namespace tavro::py
