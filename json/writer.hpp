#pragma once

// Writing JSON as text: the compact form the client sends and quotes from
// replies, and the shortest text of a float that the error texts also use.

#include <string>

#include "json/value.hpp"

namespace tavro::json {

// A JSON value as compact text: no whitespace, members in their order,
// strings escaped as JSON requires (\" \\ \b \f \n \r \t, other control
// characters as \u00xx) and otherwise kept byte for byte, floats in their
// shortest form that reads back (1.0, 2.5, 1e21).
std::string compact_text(const Value& value);

// The shortest decimal text that reads back as `value`, with ".0" added when
// neither a decimal point nor an exponent is written: 1.0, 2.5, 1e21, 1e-7.
std::string format_float(double value);

}  // namespace tavro::json
