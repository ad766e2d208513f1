#pragma once

// Writing JSON as text: the compact form the client sends and quotes from
// replies, and the shortest text of a float that the error texts also use.

#include <string>
#include <string_view>

#include "json/value.hpp"

namespace tavro::json {

// A JSON value as compact text: no whitespace, members in their order,
// strings escaped as JSON requires (\" \\ \b \f \n \r \t, other control
// characters as \u00xx) and otherwise kept byte for byte, floats in their
// shortest form that reads back (1.0, 2.5, 1e21).
std::string compact_text(const Value& value);

// compact_text's writing, appended to `out`: for a text that holds JSON
// values among text of its own, such as a request envelope.
void append_compact_text(std::string& out, const Value& value);

// `text` as a JSON string, in double quotes and escaped as compact_text
// escapes strings.
void append_string_text(std::string& out, std::string_view text);

// The shortest decimal text that reads back as `value`, with ".0" added when
// neither a decimal point nor an exponent is written: 1.0, 2.5, 1e21, 1e-7.
std::string format_float(double value);

}  // namespace tavro::json
