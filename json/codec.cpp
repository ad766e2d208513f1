/*
 * Holds the out-of-line parts of the JSON codecs: u128 reading through the u64 integer codec, and
 * the head and element checks shared by the list, map, pair and fixed-array codecs. Each reports
 * its failure through the reader, so callers only return false.
 */
#include "json/codec.hpp"

#include <fmt/format.h>

#include "json/text_reader.hpp"

namespace tavro::json {

bool Codec<unsigned __int128>::read(Reader& reader, unsigned __int128& out) {
  std::uint64_t value;
  // The range check is u64's, but because the name is names::U128, errors say "u128".
  if (!IntegerCodec<std::uint64_t, names::U128>::read(reader, value)) {
    return false;
  }
  out = value;
  return true;
}

bool begin_list(Reader& reader) {
  Token token;
  // A failed next has already recorded its error, so this returns false without adding another.
  if (!reader.next(token)) {
    return false;
  }
  // An array returns true without touching the reader; any other token records an invalid-type
  // error and returns that call's result.
  return token.is_array() || reader.fail_type(token, "a sequence");
}

bool begin_map(Reader& reader) {
  Token token;
  if (!reader.next(token)) {
    return false;
  }
  return token.is_object() || reader.fail_type(token, "a map");
}

bool number_key(Reader& reader, std::string_view key, Token& number) {
  // A JSON number starts with a digit or '-' and holds no whitespace, so a
  // key that passes both checks and reads as one value with nothing after
  // it is wholly a number. A malformed number is no number either.
  const bool starts_as_number = !key.empty() && ((key[0] >= '0' && key[0] <= '9') || key[0] == '-');
  // "12" passes; "a", "" and "1 2" fail here before any parsing.
  if (!starts_as_number || key.find_first_of(" \t\n\r") != std::string_view::npos) {
    return reader.fail("invalid value: expected key to be a number in quotes");
  }
  TextReader text(key);
  // A separate TextReader parses the key alone, so text after the number, as in "12x", fails at
  // next or at finish.
  if (!text.next(number) || !text.finish()) {
    return reader.fail("invalid value: expected key to be a number in quotes");
  }
  return true;
}

namespace {
constexpr std::string_view kPair = "a tuple of size 2";
}

bool begin_pair(Reader& reader) {
  Token token;
  if (!reader.next(token)) {
    return false;
  }
  return token.is_array() || reader.fail_type(token, kPair);
}

bool next_pair_element(Reader& reader, std::size_t index) {
  bool more;
  if (!reader.next_element(more)) {
    return false;
  }
  // Running out before element 0 or 1 is an invalid-length error whose count is index, the number
  // of elements already read.
  return more || reader.fail(texts::invalid_length(index, kPair));
}

namespace {
std::string array_of_length(std::size_t length) { return fmt::format("an array of length {}", length); }
}  // namespace

bool begin_fixed_array(Reader& reader, std::size_t length) {
  Token token;
  if (!reader.next(token)) {
    return false;
  }
  // The expected text, such as "an array of length 32", is formatted only when the token is not an
  // array, because || skips the call otherwise.
  return token.is_array() || reader.fail_type(token, array_of_length(length));
}

bool next_fixed_element(Reader& reader, std::size_t index, std::size_t length) {
  bool more;
  if (!reader.next_element(more)) {
    return false;
  }
  return more || reader.fail(texts::invalid_length(index, array_of_length(length)));
}

}  // namespace tavro::json
