/*
 * Writes value trees and strings as compact JSON text, and doubles as the shortest decimal text
 * that reads back. append_compact recurses through arrays and objects, handing each string and
 * object key to append_string and each finite number to format_float; the public functions are
 * thin wrappers over these. format_float takes the digits and exponent of std::to_chars's shortest
 * scientific form and lays them out again, in plain or exponent notation depending on where the
 * decimal point falls.
 */
#include "json/writer.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <system_error>
#include <utility>

#include <fmt/format.h>

namespace tavro::json {

namespace {

void append_string(std::string& out, std::string_view text) {
  out += '"';
  // Runs of bytes that need no escape are copied whole.
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The unsigned cast makes bytes 0x80 and up compare as 128..255, so UTF-8 sequences pass
    // unchanged.
    if (c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20) {
      continue;
    }
    // Flush the clean run before this byte, then restart the run after it: for a"b the run copies
    // a, the quote is escaped, and the final append copies b.
    out.append(text, run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: fmt::format_to(std::back_inserter(out), "\\u{:04x}", static_cast<unsigned char>(c));
    }
  }
  out.append(text, run);
  out += '"';
}

// Recursion follows the value's nesting, which the reader of replies caps.
void append_compact(std::string& out, const Value& value) {
  using T = Value::value_t;
  switch (value.type()) {
    case T::boolean:
      out += value.get_ref<const Value::boolean_t&>() ? "true" : "false";
      return;
    case T::number_unsigned:
      fmt::format_to(std::back_inserter(out), "{}", value.get_ref<const Value::number_unsigned_t&>());
      return;
    case T::number_integer:
      fmt::format_to(std::back_inserter(out), "{}", value.get_ref<const Value::number_integer_t&>());
      return;
    case T::number_float: {
      const double number = value.get_ref<const Value::number_float_t&>();
      // JSON has no text for NaN or infinity.
      out += std::isfinite(number) ? format_float(number) : "null";
      return;
    }
    case T::string:
      append_string(out, value.get_ref<const Value::string_t&>());
      return;
    case T::array: {
      out += '[';
      bool first = true;
      for (const Value& element : value.get_ref<const Value::array_t&>()) {
        // std::exchange yields the old flag and clears it, so a comma goes before every element
        // but the first.
        if (!std::exchange(first, false)) {
          out += ',';
        }
        append_compact(out, element);
      }
      out += ']';
      return;
    }
    case T::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, item] : members_of(value)) {
        if (!std::exchange(first, false)) {
          out += ',';
        }
        append_string(out, key);
        out += ':';
        append_compact(out, item);
      }
      out += '}';
      return;
    }
    default:  // null, and the binary and discarded values no reader produces
      out += "null";
      return;
  }
}

}  // namespace

std::string compact_text(const Value& value) {
  std::string out;
  append_compact(out, value);
  return out;
}

void append_compact_text(std::string& out, const Value& value) { append_compact(out, value); }

void append_string_text(std::string& out, std::string_view text) { append_string(out, text); }

std::string format_float(double value) {
  // NaN and the infinities get words, not JSON text; append_compact writes null before ever
  // calling here with them.
  if (std::isnan(value)) {
    return "NaN";
  }
  if (std::isinf(value)) {
    return value < 0 ? "-inf" : "inf";
  }
  // Shortest round-trip digits in scientific form: "[-]d[.ddd]e[+-]xx".
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                       std::chars_format::scientific);
  // A failed conversion also yields "NaN" rather than partial text.
  if (ec != std::errc{}) {
    return "NaN";
  }
  std::string_view sci(buffer, static_cast<std::size_t>(end - buffer));
  std::string out;
  if (sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  const auto e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (c != '.') {
      digits += c;
    }
  }
  // The exponent after 'e' carries a sign and at least two digits, such as +07 or -03, which atoi
  // reads as 7 or -3.
  const int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());
  // The value is 0.d1d2d3... * 10^point.
  const int length = static_cast<int>(digits.size());
  // point counts the digits before the decimal point: 1.234e+01 has digits 1234, exponent 1 and
  // point 2, which gives 12.34.
  const int point = exponent + 1;
  // Whole numbers of up to 16 digits are written out with ".0": 1e+15 gives 1, fifteen zeros and
  // .0, while 1e+16 has point 17 and falls through to 1e16.
  if (0 <= exponent && point <= 16 && length <= point) {
    // 1234e7 -> 12340000000.0
    out += digits;
    out.append(static_cast<std::size_t>(point - length), '0');
    out += ".0";
  } else if (0 < point && point <= 16) {
    // 1234e-2 -> 12.34
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  } else if (-5 < point && point <= 0) {
    // 1234e-6 -> 0.001234
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (length == 1) {
    // 1e30
    out += digits;
    // The exponent is printed with no plus sign or padding: 1e+30 becomes 1e30.
    out += fmt::format("e{}", exponent);
  } else {
    // 1234e30 -> 1.234e33
    out += digits.front();
    out += '.';
    out += digits.substr(1);
    out += fmt::format("e{}", exponent);
  }
  return out;
}

}  // namespace tavro::json
