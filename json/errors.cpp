/*
 * Turns an unexpected JSON value into the words of an error message and builds the fixed message
 * texts of typed reading with fmt. Strings shown in messages go through one quoting routine, used
 * both by quoted() and by describe() for a string value.
 */
#include "json/errors.hpp"

#include "json/writer.hpp"

#include <cmath>

#include <fmt/format.h>

namespace tavro::json {
namespace {

// The text between double quotes, with quotes, backslashes and control
// characters (C0, DEL and C1) escaped by a backslash.
void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Named escapes come first and continue past the control checks below, so a tab is written \t
    // rather than in hex form.
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      case '\0': out += "\\0"; continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7f) {
      out += fmt::format("\\u{{{:x}}}", c);
    } else if (c == 0xc2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(text[i + 1]));
      ++i;
    } else {
      // Every other byte, including the rest of any multi-byte UTF-8 sequence, is copied as it is.
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

}  // namespace

std::string quoted(std::string_view text) {
  std::string out;
  append_quoted(out, text);
  return out;
}

std::string Unexpected::describe(NullWord null_word) const {
  switch (kind) {
    case Kind::Null:
      // The caller's null word picks the text: NullWord::Null gives "null", any other word gives
      // "unit value".
      return null_word == NullWord::Null ? "null" : "unit value";
    case Kind::Bool:
      return boolean ? "boolean `true`" : "boolean `false`";
    case Kind::Unsigned:
      return fmt::format("integer `{}`", unsigned_value);
    case Kind::Signed:
      return fmt::format("integer `{}`", signed_value);
    case Kind::Float:
      return fmt::format("floating point `{}`", format_float(float_value));
    case Kind::String: {
      std::string out = "string ";
      append_quoted(out, text);
      return out;
    }
    case Kind::Array:
      return "sequence";
    case Kind::Object:
      return "map";
  }
  // Reached only for a kind value outside the listed enumerators.
  return "map";
}

namespace texts {

std::string missing_field(std::string_view key) { return fmt::format("missing field `{}`", key); }

std::string duplicate_field(std::string_view key) {
  return fmt::format("duplicate field `{}`", key);
}

std::string invalid_type(std::string_view found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found, expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", found, expected);
}

std::string invalid_length(std::uint64_t length, std::string_view expected) {
  return fmt::format("invalid length {}, expected {}", length, expected);
}

std::string record_length(std::string_view record_name, std::size_t field_count) {
  return fmt::format("struct {} with {} {}", record_name, field_count,
                     field_count == 1 ? "element" : "elements");
}

namespace {

// "unknown {what} `x`, expected `A`", "... `A` or `B`", "... one of `A`, `B`, `C`",
// or "unknown {what} `x`, there are no {what}s".
std::string unknown_name(std::string_view what, std::string_view found,
                         std::span<const std::string_view> names) {
  if (names.empty()) {
    return fmt::format("unknown {} `{}`, there are no {}s", what, found, what);
  }
  std::string out = fmt::format("unknown {} `{}`, expected ", what, found);
  if (names.size() == 1) {
    out += fmt::format("`{}`", names[0]);
  } else if (names.size() == 2) {
    out += fmt::format("`{}` or `{}`", names[0], names[1]);
  } else {
    out += "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
      // The format string is chosen at run time, so fmt::runtime is needed; only names after the
      // first get the leading comma.
      out += fmt::format(fmt::runtime(i == 0 ? "`{}`" : ", `{}`"), names[i]);
    }
  }
  return out;
}

}  // namespace

std::string unknown_variant(std::string_view found, std::span<const std::string_view> variants) {
  return unknown_name("variant", found, variants);
}

std::string unknown_field(std::string_view found, std::span<const std::string_view> fields) {
  return unknown_name("field", found, fields);
}

}  // namespace texts
}  // namespace tavro::json
