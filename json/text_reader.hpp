#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/reader.hpp"
#include "json/value.hpp"

namespace tavro::json {

// Reads typed records straight from JSON text, in one pass. Unlike a value
// tree, text can repeat a key, which a record reports as a duplicate field;
// an array form that is too long is a syntax error ("trailing characters").
// Every error, typed or syntactic, ends with " at line {} column {}": where
// reading stopped (columns count bytes from 1).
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

  bool at_end() const noexcept { return pos_ >= text_.size(); }
  char peek() const noexcept { return text_[pos_]; }
  void skip_whitespace() noexcept;
  // A syntax error at the last byte read, or at the byte about to be read.
  bool error_here(std::string_view message);
  bool error_at_peek(std::string_view message);

  bool enter(std::uint8_t kind);
  bool literal(std::string_view rest);
  bool string(std::string& buffer, std::string_view& out);
  // The rest of a string from `pos_`, the first byte the fast scan left.
  bool decoded_string(std::string& buffer, std::string_view& out, std::size_t start);
  bool escape(std::string& buffer);
  bool hex4(std::uint32_t& unit);
  bool number(Token& token);
  // After ',' inside an array or object: a closing bracket is a trailing comma.
  bool after_comma(char closing);
  bool skip_value(std::size_t depth);

  std::string_view text_;
  std::size_t pos_ = 0;
  std::optional<std::size_t> error_at_;
  std::vector<std::uint8_t> open_;  // entered containers, innermost last
  std::string string_buffer_;
  std::string key_buffer_;
};

// Parses JSON text holding exactly one value into a value tree. A key that
// an object repeats keeps its last value at the place where it first stood.
// Nesting deeper than kMaxDepth is an error.
Result<Value> parse(std::string_view text);

}  // namespace tavro::json
