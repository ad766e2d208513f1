/*
 * Turns an nlohmann ordered_json tree into Python objects by recursing on each value's type tag;
 * every array and object counts as one nesting level.
 */
#include "py/toolkit/json_to_py.hpp"

#include "py/toolkit/convert.hpp"

namespace tavro::py {

Ref json_value_to_py(const nlohmann::ordered_json& value) {
  using Type = nlohmann::ordered_json::value_t;
  switch (value.type()) {
    case Type::null:
    // A discarded value, which comes from a rejected parse, maps to None just as null does.
    case Type::discarded:
      return none();
    case Type::boolean:
      return to_python(value.get_ref<const bool&>());
    case Type::number_unsigned:
      return to_python(value.get_ref<const std::uint64_t&>());
    case Type::number_integer:
      return to_python(value.get_ref<const std::int64_t&>());
    case Type::number_float:
      return to_python(value.get_ref<const double&>());
    case Type::string:
      return to_python(value.get_ref<const std::string&>());
    case Type::binary: {
      const auto& bytes = value.get_binary();
      // Binary content, which JSON text never produces, becomes bytes through the ByteVector
      // overload.
      return to_python(ByteVector(bytes.begin(), bytes.end()));
    }
    case Type::array: {
      NestingLevel level;
      // The list is made at its final size, and PyList_SET_ITEM steals each element's reference.
      Ref list = check(Ref::steal(PyList_New(static_cast<Py_ssize_t>(value.size()))));
      Py_ssize_t index = 0;
      for (const auto& element : value) {
        PyList_SET_ITEM(list.get(), index++, json_value_to_py(element).release());
      }
      return list;
    }
    case Type::object: {
      NestingLevel level;
      Ref dict = check(Ref::steal(PyDict_New()));
      // items() follows ordered_json's insertion order, so the dict keeps the tree's key order.
      for (const auto& [key, element] : value.items()) {
        Ref py_key = to_python(key);
        Ref py_value = json_value_to_py(element);
        check_status(PyDict_SetItem(dict.get(), py_key.get(), py_value.get()));
      }
      return dict;
    }
  }
  // Reached only if the switch matches none of the listed types; it keeps every path returning.
  return none();
}

}  // namespace tavro::py
