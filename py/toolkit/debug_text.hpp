#pragma once

#include <string>
#include <string_view>

namespace tavro::py {

// `text` as a quoted literal for a repr: between double quotes, with the
// quote, the backslash, tab, carriage return, line feed and NUL escaped by a
// backslash, and every other code point that would not show as itself
// (controls, format and other invisible code points, combining marks) as
// \u{hex}. A byte that is not UTF-8 is shown as \u{fffd}.
std::string debug_quoted(std::string_view text);

}  // namespace tavro::py
