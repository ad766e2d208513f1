/*
 * Parses JSON text in one forward pass over a string_view, with `pos_` as the cursor every method
 * shares and each failure recorded by error_here or error_at_peek, whose position located_error
 * turns into a line and column. next_in_general dispatches on the first byte to literal, string,
 * number or enter. Containers are then walked through next_element and next_key, whose state byte
 * in `open_` records whether the first member is still to come. Strings without escapes come back
 * as views into the text, while escaped ones are decoded into a reused buffer that the next string
 * cleared into the same buffer overwrites. next_raw builds a Value tree from these calls, and
 * parse then needs finish to find only whitespace after the one value.
 */
#include "json/text_reader.hpp"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <unordered_map>

#include <fmt/format.h>

#include "core/panic.hpp"

namespace tavro::json {
namespace {

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// Value 0 to 15 of a hex digit in either case, or -1, which hex4 reports as an invalid escape.
int hex_digit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Encodes a code point as one to four bytes; for example U+00E9 (below 0x800) gives 0xc0|(0xe9>>6)
// = 0xc3, then 0x80|(0xe9&0x3f) = 0xa9.
void append_utf8(std::string& out, std::uint32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xc0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3f));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xe0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code_point & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code_point & 0x3f));
  }
}

// Length of the well-formed UTF-8 sequence starting at text[0] (a byte of
// 0x80 or more), or 0 when it is malformed, overlong or a surrogate.
std::size_t utf8_sequence(std::string_view text) noexcept {
  const auto b0 = static_cast<unsigned char>(text[0]);
  std::size_t length;
  std::uint32_t min;
  std::uint32_t code_point;
  // Leads 0xc0 and 0xc1 are left out because they could only start overlong two-byte forms, and
  // 0xf4 is the highest lead whose range reaches 0x10ffff.
  if (b0 >= 0xc2 && b0 <= 0xdf) {
    length = 2, min = 0x80, code_point = b0 & 0x1f;
  } else if (b0 >= 0xe0 && b0 <= 0xef) {
    length = 3, min = 0x800, code_point = b0 & 0x0f;
  } else if (b0 >= 0xf0 && b0 <= 0xf4) {
    length = 4, min = 0x10000, code_point = b0 & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as malformed.
  if (text.size() < length) {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b & 0xc0) != 0x80) {
      return 0;
    }
    code_point = (code_point << 6) | (b & 0x3f);
  }
  // `min` rejects overlong forms: e0 80 80 decodes to 0, which is below 0x800.
  if (code_point < min || code_point > 0x10ffff || (code_point >= 0xd800 && code_point <= 0xdfff)) {
    return 0;
  }
  return length;
}

}  // namespace

bool TextReader::error_here(std::string_view message) {
  // Used when `pos_` has already moved past the offending byte, so that byte gets the reported
  // column.
  error_at_ = pos_;
  return fail(std::string(message));
}

bool TextReader::error_at_peek(std::string_view message) {
  // The column is the count of bytes before the index, so pos_ + 1 names the unread byte at `pos_`
  // with columns counted from 1.
  error_at_ = pos_ + 1;
  return fail(std::string(message));
}

std::string TextReader::located_error() const {
  const std::size_t index = std::min(error_at_.value_or(pos_), text_.size());
  const std::string_view before = text_.substr(0, index);
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return fmt::format("{} at line {} column {}", error(), line, index - line_start);
}

bool TextReader::literal_byte_by_byte(std::string_view rest) {
  // literal falls back here only when its fast compare failed; going one byte at a time puts the
  // error at the first byte that differs or at the end of the text.
  ++pos_;  // the first letter, already matched
  for (const char expected : rest) {
    if (at_end()) {
      return error_here(kEofValue);
    }
    if (text_[pos_++] != expected) {
      return error_here("expected ident");
    }
  }
  return true;
}

bool TextReader::next_in_general(Token& token) {
  // Reset so that no field of a previous token carries over.
  token = Token{};
  using K = Unexpected::Kind;
  skip_whitespace();
  if (at_end()) {
    return error_here(kEofValue);
  }
  switch (peek()) {
    case 'n':
      token.kind = K::Null;
      return literal("ull");
    case 't':
      token.kind = K::Bool;
      token.boolean = true;
      return literal("rue");
    case 'f':
      token.kind = K::Bool;
      return literal("alse");
    case '"':
      token.kind = K::String;
      return string(string_buffer_, token.text);
    case '[':
      token.kind = K::Array;
      return enter(kArray);
    case '{':
      token.kind = K::Object;
      // Kind 0 marks an object; only arrays carry kArray in their state byte.
      return enter(0);
    default:
      // number itself rejects forms such as "-" alone or "01".
      if (const char c = peek(); c == '-' || (c >= '0' && c <= '9')) {
        return number(token);
      }
      return error_at_peek("expected value");
  }
}

// `chunk` marks the first raw byte not yet copied. Until an escape appears nothing is copied and
// the result is a view of the text; after one, each raw run is appended to `buffer` between
// escapes.
bool TextReader::decoded_string(std::string& buffer, std::string_view& out, std::size_t start) {
  buffer.clear();
  bool escaped = false;
  std::size_t chunk = start;
  for (;;) {
    if (at_end()) {
      return error_here(kEofString);
    }
    const auto c = static_cast<unsigned char>(peek());
    if (c == '"') {
      if (escaped) {
        buffer.append(text_.substr(chunk, pos_ - chunk));
        out = buffer;
      } else {
        out = text_.substr(chunk, pos_ - chunk);
      }
      ++pos_;
      return true;
    }
    if (c == '\\') {
      buffer.append(text_.substr(chunk, pos_ - chunk));
      escaped = true;
      ++pos_;
      if (!escape(buffer)) {
        return false;
      }
      chunk = pos_;
    } else if (c < 0x20) {
      ++pos_;
      return error_here("control character (\\u0000-\\u001F) found while parsing a string");
    } else if (c >= 0x80) {
      // A non-ASCII byte must start a valid UTF-8 sequence, which is skipped whole so that the
      // bulk scan resumes on a character boundary.
      const std::size_t length = utf8_sequence(text_.substr(pos_));
      if (length == 0) {
        ++pos_;
        return error_here("invalid unicode code point");
      }
      pos_ += length;
    } else {
      ++pos_;
    }
    // Skips a run of bytes that need no check before the next byte is looked at on its own.
    pos_ += detail::plain_string_bytes(text_, pos_);
  }
}

// Reads exactly four hex digits, most significant first: "00e9" gives 0xe9.
bool TextReader::hex4(std::uint32_t& unit) {
  unit = 0;
  for (int i = 0; i < 4; ++i) {
    if (at_end()) {
      return error_here(kEofString);
    }
    const int digit = hex_digit(text_[pos_++]);
    if (digit < 0) {
      return error_here("invalid escape");
    }
    unit = (unit << 4) | static_cast<std::uint32_t>(digit);
  }
  return true;
}

bool TextReader::escape(std::string& buffer) {
  if (at_end()) {
    return error_here(kEofString);
  }
  switch (text_[pos_++]) {
    case '"': buffer += '"'; return true;
    case '\\': buffer += '\\'; return true;
    case '/': buffer += '/'; return true;
    case 'b': buffer += '\b'; return true;
    case 'f': buffer += '\f'; return true;
    case 'n': buffer += '\n'; return true;
    case 'r': buffer += '\r'; return true;
    case 't': buffer += '\t'; return true;
    case 'u': break;
    default: return error_here("invalid escape");
  }
  std::uint32_t unit;
  if (!hex4(unit)) {
    return false;
  }
  // A low surrogate cannot stand first.
  if (unit >= 0xdc00 && unit <= 0xdfff) {
    return error_here("lone trailing surrogate in hex escape");
  }
  if (unit >= 0xd800 && unit <= 0xdbff) {
    const std::string_view rest = text_.substr(pos_);
    // Text ending right after the high surrogate, or after a lone backslash, is an unterminated
    // string, so the error is placed at the end.
    if (rest.empty() || rest == "\\") {
      pos_ = text_.size();
      return error_here(kEofString);
    }
    if (!rest.starts_with("\\u")) {
      return error_here("lone leading surrogate in hex escape");
    }
    pos_ += 2;
    std::uint32_t low;
    if (!hex4(low)) {
      return false;
    }
    if (low < 0xdc00 || low > 0xdfff) {
      return error_here("lone leading surrogate in hex escape");
    }
    unit = 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
  }
  append_utf8(buffer, unit);
  return true;
}

// Checks the JSON number grammar itself: 64-bit integers are returned directly, and from_chars
// only converts what the grammar has already accepted.
bool TextReader::number(Token& token) {
  using K = Unexpected::Kind;
  const std::size_t start = pos_;
  const bool negative = peek() == '-';
  if (negative) {
    ++pos_;
  }
  if (at_end()) {
    return error_here(kEofValue);
  }
  const char first = text_[pos_++];
  // The integer part is added up while it is scanned: most numbers of a
  // reply are integers within 64 bits, which need nothing more.
  std::uint64_t magnitude = 0;
  bool fits = true;
  // A leading zero may not be followed by a digit, so "012" fails, pointing at the '1'.
  if (first == '0') {
    if (!at_end() && is_digit(peek())) {
      return error_at_peek("invalid number");
    }
  } else if (is_digit(first)) {
    const char* const data = text_.data();
    const std::size_t size = text_.size();
    // Nineteen digits always fit 64 bits; only a longer number checks each step.
    std::size_t at = detail::unchecked_digits(text_, pos_ - 1, magnitude);
    while (at < size && is_digit(data[at])) {
      // Once `fits` is false it stays false, but the loop still runs to find where the digits end.
      fits = fits && !__builtin_mul_overflow(magnitude, 10u, &magnitude) &&
             !__builtin_add_overflow(magnitude, static_cast<std::uint64_t>(data[at] - '0'), &magnitude);
      ++at;
    }
    pos_ = at;
  } else {
    return error_here("invalid number");
  }
  // Anything other than '.', 'e' or 'E' after the digits ends the number as an integer.
  const bool integer = at_end() || (peek() != '.' && peek() != 'e' && peek() != 'E');
  if (integer && fits) {
    if (!negative) {
      token.kind = K::Unsigned;
      token.unsigned_value = magnitude;
      return true;
    }
    // The magnitude may reach 2^63; the unsigned subtraction wraps and the cast gives the negative
    // value.
    if (magnitude != 0 && magnitude <= std::uint64_t{1} << 63) {
      token.kind = K::Signed;
      token.signed_value = static_cast<std::int64_t>(0 - magnitude);  // -2^63 included
      return true;
    }
    // -0, and integers beyond 64 bits, are floating-point numbers.
  }
  // Decimal digits of the integer part before the fraction, to tell an
  // overflow from an underflow later.
  const std::size_t integer_digits = pos_ - start - (negative ? 1 : 0);
  const bool integer_is_zero = first == '0';
  std::size_t leading_fraction_zeros = 0;
  if (!at_end() && peek() == '.') {
    ++pos_;
    if (at_end()) {
      return error_here(kEofValue);
    }
    // A '.' needs at least one digit after it, so "1." and "1.e5" fail.
    if (!is_digit(peek())) {
      ++pos_;
      return error_here("invalid number");
    }
    const std::size_t fraction = pos_;
    while (!at_end() && is_digit(peek())) ++pos_;
    // Counts zeros right after the point: "0.00012" gives 2.
    while (fraction + leading_fraction_zeros < pos_ && text_[fraction + leading_fraction_zeros] == '0') {
      ++leading_fraction_zeros;
    }
  }
  long long exponent = 0;
  if (!at_end() && (peek() == 'e' || peek() == 'E')) {
    ++pos_;
    bool exponent_negative = false;
    if (!at_end() && (peek() == '+' || peek() == '-')) {
      exponent_negative = peek() == '-';
      ++pos_;
    }
    if (at_end()) {
      return error_here(kEofValue);
    }
    if (!is_digit(peek())) {
      ++pos_;
      return error_here("invalid number");
    }
    while (!at_end() && is_digit(peek())) {
      // Accumulation stops once the exponent reaches a million, so a long exponent cannot
      // overflow; its digits are still consumed.
      if (exponent < 1'000'000) exponent = exponent * 10 + (peek() - '0');
      ++pos_;
    }
    if (exponent_negative) exponent = -exponent;
  }
  const std::string_view literal_text = text_.substr(start, pos_ - start);
  const char* begin = literal_text.data();
  const char* end = begin + literal_text.size();
  double value = 0;
  // The literal includes its sign, and the grammar has already been checked, so any from_chars
  // error is only about range.
  const auto result = std::from_chars(begin, end, value);
  if (result.ec == std::errc::result_out_of_range) {
    // Decimal magnitude: where the first significant digit stands.
    const long long magnitude_of_ten =
        integer_is_zero ? exponent - static_cast<long long>(leading_fraction_zeros) - 1
                        : exponent + static_cast<long long>(integer_digits) - 1;
    // "1e400" gives 400 + 1 - 1 = 400 > 0, out of range; "0.001e-400" gives -400 - 2 - 1 = -403,
    // an underflow that becomes zero.
    if (magnitude_of_ten > 0) {
      return error_here("number out of range");
    }
    // Underflow turns into a zero that keeps the sign.
    value = negative ? -0.0 : 0.0;
  } else if (result.ec != std::errc{}) {
    return error_here("invalid number");
  }
  token.kind = K::Float;
  token.float_value = value;
  return true;
}

bool TextReader::next_key_in_general(std::optional<std::string_view>& key) {
  // Valid only while an object entered through next is innermost.
  std::uint8_t& state = innermost();
  skip_whitespace();
  if (at_end()) {
    return error_here(kEofObject);
  }
  if (peek() == '}') {
    ++pos_;
    leave();
    key.reset();
    return true;
  }
  // The first member takes no comma; every later one requires a comma before it.
  if (state & kFirst) {
    state &= ~kFirst;
  } else if (peek() == ',') {
    if (!after_comma('}')) {
      return false;
    }
  } else {
    return error_at_peek("expected `,` or `}`");
  }
  skip_whitespace();
  if (at_end()) {
    return error_here(kEofObject);
  }
  if (peek() != '"') {
    return error_at_peek("key must be a string");
  }
  std::string_view text;
  // Keys are decoded into key_buffer_, so a key does not overwrite a string token held in
  // string_buffer_.
  if (!string(key_buffer_, text)) {
    return false;
  }
  skip_whitespace();
  if (at_end()) {
    return error_here(kEofObject);
  }
  if (peek() != ':') {
    return error_at_peek("expected `:`");
  }
  ++pos_;
  // Member by member: copying the view whole reloads it at a width other
  // than it was stored with, which stalls.
  key.emplace(text.data(), text.size());
  return true;
}

// Skips one value by reading it, recursing through nested containers.
bool TextReader::skip() {
  Token token;
  if (!next(token)) {
    return false;
  }
  if (token.is_array()) {
    bool more;
    while (next_element(more) && more) {
      if (!skip()) return false;
    }
    // The loop ends both on the closing bracket and on failure; an empty error tells the two
    // apart.
    return error().empty();
  }
  if (token.is_object()) {
    std::optional<std::string_view> key;
    while (next_key(key) && key) {
      if (!skip()) return false;
    }
    return error().empty();
  }
  return true;
}

bool TextReader::next_raw(Value& value) {
  Token token;
  if (!next(token)) {
    return false;
  }
  using K = Unexpected::Kind;
  switch (token.kind) {
    case K::Null: value = nullptr; return true;
    case K::Bool: value = token.boolean; return true;
    case K::Unsigned: value = token.unsigned_value; return true;
    case K::Signed: value = token.signed_value; return true;
    case K::Float: value = token.float_value; return true;
    case K::String: value = std::string(token.text); return true;
    case K::Array: {
      value = Value::array();
      // Each element is default-constructed at the back, then filled in place by the recursive
      // call.
      auto& elements = value.get_ref<Value::array_t&>();
      bool more;
      while (next_element(more) && more) {
        elements.emplace_back();
        if (!next_raw(elements.back())) return false;
      }
      return error().empty();
    }
    case K::Object: {
      value = Value::object();
      Members& members = members_of(value);
      // Large objects index their keys so that repeated keys stay linear.
      std::unordered_map<std::string, std::size_t> index;
      // Up to 16 members a linear scan finds repeated keys; at 16 the index is built once from the
      // existing members and kept current after that.
      constexpr std::size_t kIndexFrom = 16;
      std::optional<std::string_view> key;
      while (next_key(key) && key) {
        std::string name(*key);
        Value member;
        if (!next_raw(member)) return false;
        // found == members.size() means the key is new.
        std::size_t found = members.size();
        if (members.size() < kIndexFrom) {
          for (std::size_t i = 0; i < members.size(); ++i) {
            if (members[i].first == name) found = i;
          }
        } else {
          if (index.empty()) {
            for (std::size_t i = 0; i < members.size(); ++i) index.emplace(members[i].first, i);
          }
          if (auto it = index.find(name); it != index.end()) found = it->second;
        }
        if (found < members.size()) {
          // A repeated key keeps the place where it first stood and takes the later value.
          members[found].second = std::move(member);
        } else {
          if (!index.empty()) index.emplace(name, members.size());
          members.emplace_back(std::move(name), std::move(member));
        }
      }
      return error().empty();
    }
  }
  return true;
}

// Called once the expected count of elements has been read: only ']' may follow, and a comma
// followed by ']' is reported as a trailing comma.
bool TextReader::end_fixed_array(std::size_t) {
  skip_whitespace();
  if (at_end()) {
    return error_here(kEofList);
  }
  if (peek() == ']') {
    ++pos_;
    leave();
    return true;
  }
  if (peek() == ',') {
    ++pos_;
    skip_whitespace();
    if (!at_end() && peek() == ']') {
      return error_at_peek("trailing comma");
    }
  }
  return error_at_peek("trailing characters");
}

bool TextReader::finish() {
  skip_whitespace();
  if (!at_end()) {
    // Puts the column at the first byte that is not whitespace.
    return error_at_peek("trailing characters");
  }
  return true;
}

Result<Value> parse(std::string_view text) {
  TextReader reader(text);
  Value value;
  // finish runs only after a value was read successfully.
  if (!reader.next_raw(value) || !reader.finish()) {
    return std::unexpected(Error{reader.located_error()});
  }
  return value;
}

}  // namespace tavro::json
