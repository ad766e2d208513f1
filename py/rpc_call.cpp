#include "py/rpc_call.hpp"

#include <string>

#include "cdk/error_mapping.hpp"

namespace tavro::py {

Error client_error(const cdk::TavroError& error, ErrorForm form) {
  switch (form) {
    case ErrorForm::Bracket:
      return mapped_error(error);
    case ErrorForm::Plain:
      return tavro_exception(error.to_string());
    case ErrorForm::PrefixedBracket:
      // The text of the bracket-form exception as Python renders it with its
      // type's short name, raised as a new exception of its own.
      return tavro_exception("TavroException: " + cdk::bracket_text(cdk::map_tavro_error_to_info(error)));
  }
  return mapped_error(error);
}

Ref checked_result(Ref object, Expect expect) {
  if (expect == Expect::Dict && !PyDict_Check(object.get())) {
    throw tavro_exception("Expected a dict from the result's serialization");
  }
  if (expect == Expect::List && !PyList_Check(object.get())) {
    throw tavro_exception("Expected a list from the result's serialization");
  }
  return object;
}

}  // namespace tavro::py
