#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "json/reader.hpp"
#include "json/value.hpp"

namespace tavro::json {

// Reads typed records straight from JSON text, in one pass. Unlike a value
// tree, text can repeat a key, which a record reports as a duplicate field;
// an array form that is too long is a syntax error ("trailing characters").
// Every error, typed or syntactic, ends with " at line {} column {}": where
// reading stopped (columns count bytes from 1).
//
// The record readers take a TextReader as it is (json/codec.hpp), so the
// steps taken for every value are defined inline below: the calls go
// straight here and melt into the readers' own loops. Numbers other than
// plain integers, escapes, errors and anything unusual are out of line.
class TextReader final : public Reader {
 public:
  explicit TextReader(std::string_view text) noexcept : text_(text) {}

  bool next(Token& token) override;
  bool next_if_null(bool& was_null) override;
  bool next_raw(Value& value) override;
  bool next_element(bool& more) override;
  bool next_key(std::optional<std::string_view>& key) override;
  bool skip() override;
  bool end_fixed_array(std::size_t read) override;

  // After the one value of the text: nothing but whitespace may follow.
  bool finish();
  // The reader's error followed by its position.
  std::string located_error() const;

 private:
  static constexpr std::uint8_t kArray = 1;
  static constexpr std::uint8_t kFirst = 2;

  static constexpr std::string_view kEofValue = "EOF while parsing a value";
  static constexpr std::string_view kEofList = "EOF while parsing a list";
  static constexpr std::string_view kEofObject = "EOF while parsing an object";
  static constexpr std::string_view kEofString = "EOF while parsing a string";

  bool at_end() const noexcept { return pos_ >= text_.size(); }
  char peek() const noexcept { return text_[pos_]; }
  void skip_whitespace() noexcept;
  // A syntax error at the last byte read, or at the byte about to be read.
  bool error_here(std::string_view message);
  bool error_at_peek(std::string_view message);

  bool enter(std::uint8_t kind);
  // The container entered last, which the reader is inside.
  std::uint8_t& innermost() noexcept { return open_[depth_ - 1]; }
  void leave() noexcept { --depth_; }
  bool literal(std::string_view rest);
  bool literal_byte_by_byte(std::string_view rest);
  bool string(std::string& buffer, std::string_view& out);
  // The rest of a string from `pos_`, the first byte the fast scan left.
  bool decoded_string(std::string& buffer, std::string_view& out, std::size_t start);
  bool escape(std::string& buffer);
  bool hex4(std::uint32_t& unit);
  bool number(Token& token);
  bool next_in_general(Token& token);
  bool next_key_in_general(std::optional<std::string_view>& key);
  // After ',' inside an array or object: a closing bracket is a trailing comma.
  bool after_comma(char closing);
  bool skip_value(std::size_t depth);

  std::string_view text_;
  std::size_t pos_ = 0;
  std::optional<std::size_t> error_at_;
  std::array<std::uint8_t, kMaxDepth> open_{};  // entered containers, innermost last
  std::size_t depth_ = 0;
  std::string string_buffer_;
  std::string key_buffer_;
};

// Parses JSON text holding exactly one value into a value tree. A key that
// an object repeats keeps its last value at the place where it first stood.
// Nesting deeper than kMaxDepth is an error.
Result<Value> parse(std::string_view text);

namespace detail {

// The bytes from `pos` on that a string takes as they stand (printable
// ASCII other than '"' and '\\'): a byte needs a look of its own when it is
// a quote, a backslash, below 0x20 or 0x80 and up. With SSE2 (every x86-64)
// sixteen bytes are tested at a time: read as signed, a byte below 0x20 and
// one of 0x80 and up are both less than 0x20, so one compare finds either.
// Elsewhere, and for the last few bytes, eight at a time in a word: the
// zero-byte test may also flag a byte above a flagged one, never one below,
// so the lowest flag is exact.
inline std::size_t plain_string_bytes(std::string_view text, std::size_t pos) noexcept {
  const std::size_t start = pos;
  const char* const data = text.data();
  const std::size_t size = text.size();
#if defined(__SSE2__)
  const __m128i quotes = _mm_set1_epi8('"');
  const __m128i backslashes = _mm_set1_epi8('\\');
  const __m128i spaces = _mm_set1_epi8(0x20);
  while (size - pos >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
    const __m128i special = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, quotes), _mm_cmpeq_epi8(bytes, backslashes)),
        _mm_cmplt_epi8(bytes, spaces));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(special));
    if (mask != 0) {
      return pos - start + static_cast<std::size_t>(std::countr_zero(mask));
    }
    pos += 16;
  }
#endif
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighs = 0x8080808080808080;
  while (size - pos >= 8) {
    std::uint64_t word;
    std::memcpy(&word, data + pos, 8);
    const std::uint64_t quote = word ^ (kOnes * '"');
    const std::uint64_t backslash = word ^ (kOnes * '\\');
    const std::uint64_t flags = (((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) |
                                 ((word - kOnes * 0x20) & ~word) | word) &
                                kHighs;
    if (flags != 0) {
      if constexpr (std::endian::native == std::endian::little) {
        return pos - start + static_cast<std::size_t>(std::countr_zero(flags)) / 8;
      } else {
        return pos - start;  // the byte loop finds it
      }
    }
    pos += 8;
  }
  return pos - start;
}

// The value of the eight decimal digits at `p`, or nothing when one of the
// bytes is no digit. A byte is a digit when its high nibble is 3 and adding
// 6 keeps it so; the value then comes from pairs, quads and the whole word,
// each step one multiplication.
inline std::optional<std::uint64_t> eight_digits(const char* p) noexcept {
  if constexpr (std::endian::native != std::endian::little) {
    return std::nullopt;
  }
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  constexpr std::uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0;
  if (((word & kHighNibbles) | (((word + 0x0606060606060606) & kHighNibbles) >> 4)) != 0x3333333333333333) {
    return std::nullopt;
  }
  word = ((word & 0x0F0F0F0F0F0F0F0F) * 2561) >> 8;
  word = ((word & 0x00FF00FF00FF00FF) * 6553601) >> 16;
  return ((word & 0x0000FFFF0000FFFF) * 42949672960001) >> 32;
}

// The decimal digits from `pos` on, up to nineteen of them (as many as
// always fit 64 bits), added up eight at a time while eight are there:
// where they stop, with their value in `value`.
inline std::size_t unchecked_digits(std::string_view text, std::size_t pos, std::uint64_t& value) noexcept {
  constexpr std::size_t kMost = 19;
  const char* const data = text.data();
  const std::size_t end = std::min(text.size(), pos + kMost);
  std::size_t at = pos;
  std::uint64_t sum = 0;
  while (end - at >= 8) {
    const auto eight = eight_digits(data + at);
    if (!eight) {
      break;
    }
    sum = sum * 100'000'000 + *eight;
    at += 8;
  }
  while (at < end && data[at] >= '0' && data[at] <= '9') {
    sum = sum * 10 + static_cast<std::uint64_t>(data[at] - '0');
    ++at;
  }
  value = sum;
  return at;
}

}  // namespace detail

// A compact reply has no whitespace at all, so the first test mostly
// settles it.
inline void TextReader::skip_whitespace() noexcept {
  while (!at_end()) {
    const char c = peek();
    if (c > ' ' || (c != ' ' && c != '\t' && c != '\n' && c != '\r')) {
      return;
    }
    ++pos_;
  }
}

inline bool TextReader::enter(std::uint8_t kind) {
  ++pos_;  // the bracket
  if (depth_ >= kMaxDepth) {
    return error_here("recursion limit exceeded");
  }
  open_[depth_++] = kind | kFirst;
  return true;
}

// The letters of null, true or false after the first, already matched.
inline bool TextReader::literal(std::string_view rest) {
  if (text_.size() - pos_ > rest.size() && std::memcmp(text_.data() + pos_ + 1, rest.data(), rest.size()) == 0) {
    pos_ += 1 + rest.size();
    return true;
  }
  return literal_byte_by_byte(rest);  // where it goes wrong tells the error
}

// Most strings of a reply hold nothing to decode: they are a view of the
// text, found by the scan alone. The rest go byte by byte from the first
// byte the scan stopped at.
inline bool TextReader::string(std::string& buffer, std::string_view& out) {
  const std::size_t start = pos_ + 1;  // after the opening quote
  const std::size_t end = start + detail::plain_string_bytes(text_, start);
  if (end < text_.size() && text_[end] == '"') {
    out = text_.substr(start, end - start);
    pos_ = end + 1;
    return true;
  }
  pos_ = end;
  return decoded_string(buffer, out, start);
}

// Strings, plain integers and objects, the values of most members, are
// read right away; the rest, whitespace first included, go to the general
// reader.
inline bool TextReader::next(Token& token) {
  if (!at_end()) {
    const char c = peek();
    if (c == '"') {
      token = Token{};
      token.kind = Unexpected::Kind::String;
      return string(string_buffer_, token.text);
    }
    if (c >= '1' && c <= '9') {
      // A plain integer that fits 64 bits, nothing after it that would make
      // it another number.
      std::uint64_t value;
      const std::size_t end = detail::unchecked_digits(text_, pos_, value);
      if (end == text_.size() || !(text_[end] == '.' || text_[end] == 'e' || text_[end] == 'E' ||
                                   (text_[end] >= '0' && text_[end] <= '9'))) {
        token = Token{};
        token.kind = Unexpected::Kind::Unsigned;
        token.unsigned_value = value;
        pos_ = end;
        return true;
      }
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
      token = Token{};
      return number(token);
    }
    if (c == '{') {
      token = Token{};
      token.kind = Unexpected::Kind::Object;
      return enter(0);
    }
  }
  return next_in_general(token);
}

inline bool TextReader::next_if_null(bool& was_null) {
  skip_whitespace();
  was_null = !at_end() && peek() == 'n';
  return !was_null || literal("ull");
}

inline bool TextReader::after_comma(char closing) {
  ++pos_;  // the comma
  skip_whitespace();
  if (!at_end() && peek() == closing) {
    return error_at_peek("trailing comma");
  }
  return true;
}

inline bool TextReader::next_element(bool& more) {
  std::uint8_t& state = innermost();
  skip_whitespace();
  if (at_end()) {
    return error_here(kEofList);
  }
  if (peek() == ']') {
    ++pos_;
    leave();
    more = false;
    return true;
  }
  if (state & kFirst) {
    state &= ~kFirst;
  } else if (peek() == ',') {
    if (!after_comma(']')) {
      return false;
    }
  } else {
    return error_at_peek("expected `,` or `]`");
  }
  more = true;
  return true;
}

// The end of an object, and the usual member of a compact reply, `"key":`
// right after the brace or a comma with a key that needs no decoding, are
// read here; anything else, from the same place, by the general reader.
inline bool TextReader::next_key(std::optional<std::string_view>& key) {
  if (!at_end() && peek() == '}') {
    ++pos_;
    leave();
    key.reset();
    return true;
  }
  std::uint8_t& state = innermost();
  const bool first = (state & kFirst) != 0;
  const std::size_t quote = pos_ + (first ? 0 : 1);
  if (quote < text_.size() && text_[quote] == '"' && (first || text_[pos_] == ',')) {
    const std::size_t start = quote + 1;
    const std::size_t end = start + detail::plain_string_bytes(text_, start);
    if (text_.size() - end >= 2 && text_[end] == '"' && text_[end + 1] == ':') {
      state &= ~kFirst;
      pos_ = end + 2;
      key.emplace(text_.data() + start, end - start);
      return true;
    }
  }
  return next_key_in_general(key);
}

}  // namespace tavro::json
