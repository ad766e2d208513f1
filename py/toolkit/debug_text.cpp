#include "py/toolkit/debug_text.hpp"

#include <utf8proc.h>

#include <fmt/format.h>

namespace tavro::py {

namespace {

// Whether a code point is written as itself inside a debug-quoted text:
// separators other than the space, control, format, surrogate, private-use
// and unassigned code points are escaped, and so are combining code points,
// which would otherwise attach to the character before them.
bool is_shown_as_itself(utf8proc_int32_t code_point) {
  switch (utf8proc_category(code_point)) {
    case UTF8PROC_CATEGORY_ZS:
      return code_point == ' ';
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_CN:
      return false;
    default:
      break;
  }
  const bool emoji_modifier = code_point >= 0x1F3FB && code_point <= 0x1F3FF;
  return utf8proc_get_property(code_point)->boundclass != UTF8PROC_BOUNDCLASS_EXTEND || emoji_modifier;
}

}  // namespace

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  auto remaining = static_cast<utf8proc_ssize_t>(text.size());
  while (remaining > 0) {
    utf8proc_int32_t code_point = 0;
    utf8proc_ssize_t length = utf8proc_iterate(bytes, remaining, &code_point);
    if (length <= 0) {
      out += "\\u{fffd}";
      length = 1;  // step over the one byte, so that the rest still shows
    } else {
      switch (code_point) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\0': out += "\\0"; break;
        default:
          if (is_shown_as_itself(code_point)) {
            out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
          } else {
            out += fmt::format("\\u{{{:x}}}", code_point);
          }
      }
    }
    bytes += length;
    remaining -= length;
  }
  out += '"';
  return out;
}

}  // namespace tavro::py
