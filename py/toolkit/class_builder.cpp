#include "py/toolkit/class_builder.hpp"

#include <structmember.h>

#include <fmt/format.h>

namespace tavro::py {

TypeDefinition::TypeDefinition(std::string_view name, std::string doc, bool constructible)
    : spec_name_(fmt::format("{}.{}", kClassModule, name)),
      doc_(std::move(doc)),
      constructible_(constructible) {}

const char* TypeDefinition::keep(std::string text) { return strings_.emplace_back(std::move(text)).c_str(); }

void TypeDefinition::enable_weak_references(Py_ssize_t offset) {
  members_.push_back({"__weaklistoffset__", T_PYSSIZET, offset, READONLY, nullptr});
}

// The list is reachable to the end, so that the definitions are not taken
// for leaks, and never destroyed: a type object may still be used while the
// process's static objects are destroyed.
void TypeDefinition::keep_for_process(std::unique_ptr<TypeDefinition> definition) {
  static auto* const kept = new std::vector<std::unique_ptr<TypeDefinition>>();
  kept->push_back(std::move(definition));
}

Ref TypeDefinition::create(Py_ssize_t basicsize, destructor dealloc) {
  methods_.push_back({nullptr, nullptr, 0, nullptr});
  properties_.push_back({nullptr, nullptr, nullptr, nullptr, nullptr});
  members_.push_back({nullptr, 0, 0, 0, nullptr});
  slots_.push_back({Py_tp_doc, const_cast<char*>(doc_.c_str())});
  slots_.push_back({Py_tp_dealloc, reinterpret_cast<void*>(dealloc)});
  slots_.push_back({Py_tp_methods, methods_.data()});
  slots_.push_back({Py_tp_getset, properties_.data()});
  slots_.push_back({Py_tp_members, members_.data()});
  slots_.push_back({0, nullptr});

  unsigned int flags = Py_TPFLAGS_DEFAULT;  // no Py_TPFLAGS_BASETYPE: not subclassable
  if (!constructible_) {
    flags |= Py_TPFLAGS_DISALLOW_INSTANTIATION;
  }
  spec_ = std::make_unique<PyType_Spec>(
      PyType_Spec{spec_name_.c_str(), static_cast<int>(basicsize), 0, flags, slots_.data()});
  Ref type = check(Ref::steal(PyType_FromSpec(spec_.get())));
  // The type's own name is the bare class name, as in the interpreter's
  // messages ("cannot create 'X' instances"); this is what assigning
  // __name__ does.
  reinterpret_cast<PyTypeObject*>(type.get())->tp_name = spec_name_.c_str() + kClassModule.size() + 1;
  for (auto& [name, make] : class_attributes_) {
    Ref value = make(reinterpret_cast<PyTypeObject*>(type.get()));
    check_status(PyObject_SetAttrString(type.get(), name.c_str(), value.get()));
  }
  return type;
}

}  // namespace tavro::py
