#pragma once

#include <Python.h>
#include <structmember.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "py/toolkit/callable.hpp"
#include "py/toolkit/errors.hpp"
#include "py/toolkit/handle.hpp"
#include "py/toolkit/instance.hpp"

namespace tavro::py {

// The classes carry no module qualifier: their `__module__` is "builtins", so
// that a class shows as <class 'PyHash'>. The prefix is written out because
// the interpreter warns about a type spec name without one.
inline constexpr std::string_view kClassModule = "builtins";

// The untyped part of a class definition: the tables PyType_FromSpec reads.
// Type objects live for the rest of the process and keep pointers into these
// tables, so a built definition is never freed.
class TypeDefinition {
 public:
  TypeDefinition(std::string_view name, std::string doc, bool constructible);

  const char* keep(std::string text);  // a string with the definition's lifetime
  void add_method(PyMethodDef method) { methods_.push_back(method); }
  void add_property(PyGetSetDef property) { properties_.push_back(property); }
  void add_slot(int slot, void* function) { slots_.push_back({slot, function}); }
  void enable_weak_references(Py_ssize_t offset);
  void add_class_attribute(std::string name, std::function<Ref(PyTypeObject*)> make) {
    class_attributes_.emplace_back(std::move(name), std::move(make));
  }
  // Creates the type object: base object, no instance dictionary, not a base
  // type; `basicsize` bytes per instance, `dealloc` frees them.
  Ref create(Py_ssize_t basicsize, destructor dealloc);
  // Keeps a definition whose type object was created. The interpreter lock
  // guards the list.
  static void keep_for_process(std::unique_ptr<TypeDefinition> definition);

 private:
  std::string spec_name_;
  std::string doc_;
  bool constructible_;
  std::deque<std::string> strings_;
  std::vector<PyMethodDef> methods_;
  std::vector<PyGetSetDef> properties_;
  std::vector<PyMemberDef> members_;
  std::vector<PyType_Slot> slots_;
  std::vector<std::pair<std::string, std::function<Ref(PyTypeObject*)>>> class_attributes_;
  std::unique_ptr<PyType_Spec> spec_;
};

// Builds the type object of the bound class T. See py/toolkit/toolkit.hpp for usage.
template <BoundClass T>
class ClassBuilder {
 public:
  // A class whose constructor `Make` (a function returning T) takes the
  // parameters of `Sig`, the class's text signature, e.g. "PyHash(bytes)".
  template <FixedString Sig, auto Make>
  static ClassBuilder constructible(std::string_view doc) {
    const std::string_view signature = Sig.view();
    ClassBuilder builder(signature.substr(0, signature.find('(')),
                         docstring_with_signature(signature, doc), true);
    builder.definition_->add_slot(Py_tp_new, reinterpret_cast<void*>(&detail::new_shim<Sig, Make, T>));
    return builder;
  }

  // A class that Python cannot call; its instances come from the module's
  // own operations (make_instance). Calling it raises TypeError.
  static ClassBuilder not_constructible(std::string_view name, std::string_view doc) {
    return ClassBuilder(name, std::string(doc), false);
  }

  // A method; `Impl` is a member function of T or a free function taking
  // `const T&` (reading: shared borrow) or `T&` (changing: exclusive borrow)
  // first. `Sig` begins with the method's name, e.g. "to_bytes($self)".
  template <FixedString Sig, auto Impl>
  ClassBuilder& method(std::string_view doc) {
    add_callable(Sig.view(), doc, detail::as_pycfunction(&detail::method_shim<Sig, Impl>),
                 METH_FASTCALL | METH_KEYWORDS);
    return *this;
  }

  // A static method; `Impl` is a free function, e.g. "from_string(s)".
  template <FixedString Sig, auto Impl>
  ClassBuilder& static_method(std::string_view doc) {
    add_callable(Sig.view(), doc, detail::as_pycfunction(&detail::function_shim<Sig, Impl, T>),
                 METH_FASTCALL | METH_KEYWORDS | METH_STATIC);
    return *this;
  }

  // A read-only property: `Get` is a const member function, a data member
  // or a function of `const T&`. An empty doc leaves its __doc__ None.
  template <auto Get>
  ClassBuilder& property(std::string_view name, std::string_view doc) {
    definition_->add_property({definition_->keep(std::string(name)), &detail::getter_shim<T, Get>, nullptr,
                               property_doc(doc), nullptr});
    return *this;
  }

  // A property that can also be set: `Set` is a member function taking the
  // value, or a function of (`T&`, value). A value of the wrong type is an
  // argument error naming the property; deleting it is an AttributeError.
  template <auto Get, auto Set>
  ClassBuilder& property(std::string_view name, std::string_view doc) {
    const char* kept_name = definition_->keep(std::string(name));
    definition_->add_property({kept_name, &detail::getter_shim<T, Get>, &detail::setter_shim<T, Set>,
                               property_doc(doc),
                               const_cast<char*>(kept_name)});  // the setter's closure: its name
    return *this;
  }

  // repr() and str() of an instance: a const member function or a function of
  // `const T&` returning std::string.
  template <auto Text>
  ClassBuilder& repr() {
    definition_->add_slot(Py_tp_repr, reinterpret_cast<void*>(&detail::text_slot_shim<T, Text>));
    return *this;
  }
  template <auto Text>
  ClassBuilder& str() {
    definition_->add_slot(Py_tp_str, reinterpret_cast<void*>(&detail::text_slot_shim<T, Text>));
    return *this;
  }

  // A class attribute, computed once when the type object is created.
  ClassBuilder& class_attribute(std::string name, std::function<Ref(PyTypeObject*)> make) {
    definition_->add_class_attribute(std::move(name), std::move(make));
    return *this;
  }

  // Lets instances be the target of weak references.
  ClassBuilder& weak_references() {
    definition_->enable_weak_references(offsetof(Instance<T>, weak_references));
    return *this;
  }

  // A special method slot (Py_tp_repr, Py_tp_richcompare, ...) written by hand;
  // wrap its body in barrier().
  ClassBuilder& slot(int slot, void* function) {
    definition_->add_slot(slot, function);
    return *this;
  }

  // Creates the type object. Throws ErrorAlreadySet when the interpreter
  // refuses it. The definition is kept for the process.
  Ref build() {
    Ref type = definition_->create(sizeof(Instance<T>), &dealloc_instance<T>);
    TypeDefinition::keep_for_process(std::move(definition_));
    return type;
  }

 private:
  ClassBuilder(std::string_view name, std::string doc, bool constructible)
      : definition_(std::make_unique<TypeDefinition>(name, std::move(doc), constructible)) {}

  // An empty doc leaves the property's __doc__ None.
  const char* property_doc(std::string_view doc) {
    return doc.empty() ? nullptr : definition_->keep(std::string(doc));
  }

  void add_callable(std::string_view signature, std::string_view doc, PyCFunction function, int flags) {
    const std::string_view name = signature.substr(0, signature.find('('));
    definition_->add_method({definition_->keep(std::string(name)), function, flags,
                             definition_->keep(docstring_with_signature(signature, doc))});
  }

  std::unique_ptr<TypeDefinition> definition_;
};

// The cache behind T::python_type(): the type object is made on first use
// and kept for the process, so every module object gets the same class.
// The interpreter lock guards it; if building re-enters the interpreter and
// another thread gets there first, the first type stays.
class TypeCache {
 public:
  template <class Build>
  PyTypeObject* get(Build&& build) {
    if (type_ == nullptr) {
      Ref created = build();
      if (type_ == nullptr) {
        type_ = reinterpret_cast<PyTypeObject*>(created.release());
      }
    }
    return type_;
  }

 private:
  PyTypeObject* type_ = nullptr;
};

}  // namespace tavro::py
