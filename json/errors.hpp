#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace tavro::json {

// A failed read: one text and nothing else (no path, no member index).
struct Error {
  std::string message;

  const std::string& to_string() const noexcept { return message; }
  friend bool operator==(const Error&, const Error&) = default;
};

template <class T>
using Result = std::expected<T, Error>;

// How an error text describes JSON null. Records of the ledger and result
// types say "unit value"; the node API records say "null". The innermost
// record being read decides.
enum class NullWord : std::uint8_t { UnitValue, Null };

// The value found where something else was expected, as the error texts
// describe it ("integer `5`", "string \"x\"", "sequence", ...).
struct Unexpected {
  enum class Kind : std::uint8_t { Null, Bool, Unsigned, Signed, Float, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::uint64_t unsigned_value = 0;
  std::int64_t signed_value = 0;
  double float_value = 0;
  std::string_view text;

  std::string describe(NullWord null_word) const;
};

// The text between double quotes, with quotes, backslashes and control
// characters escaped by a backslash (\n, \t, \r, \0, else \u{hex}).
std::string quoted(std::string_view text);

// The error texts of typed reading, word for word.
namespace texts {
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::uint64_t length, std::string_view expected);
// "struct X with N elements" (" element" for one field).
std::string record_length(std::string_view record_name, std::size_t field_count);
inline constexpr std::string_view kFewerElements = "fewer elements in array";
inline constexpr std::string_view kSingleKeyMap = "map with a single key";
inline constexpr std::string_view kStringOrMap = "string or map";
inline constexpr std::string_view kUnit = "unit";
// "unknown variant `x`, expected `A`", "... `A` or `B`", "... one of `A`, `B`, `C`".
std::string unknown_variant(std::string_view found, std::span<const std::string_view> variants);
// "unknown field `x`, expected `a`", "... `a` or `b`", "... one of `a`, `b`, `c`".
std::string unknown_field(std::string_view found, std::span<const std::string_view> fields);
}  // namespace texts

}  // namespace tavro::json
