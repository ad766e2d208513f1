#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/errors.hpp"
#include "json/value.hpp"

namespace tavro::json {

// The head of one JSON value as a reader meets it: a whole scalar, or the
// opening of an array or object whose contents follow through the reader.
// A string's text stays valid until the reader moves on.
struct Token : Unexpected {
  bool is_null() const noexcept { return kind == Kind::Null; }
  bool is_array() const noexcept { return kind == Kind::Array; }
  bool is_object() const noexcept { return kind == Kind::Object; }
};

// A source of JSON that the typed readers pull from, one value at a time:
// a value tree (ValueReader) or JSON text (TextReader). A reading function
// returns false on failure, with the error kept in the reader; after a
// failure nothing more is read.
class Reader {
 public:
  virtual ~Reader() = default;

  // Reads the head of the next value. An array or object is entered: its
  // contents are read with next_element / next_key until they report the end.
  virtual bool next(Token& token) = 0;
  // Inside an array: whether another element follows (then read it with
  // next or skip); false at the end, which leaves the array.
  virtual bool next_element(bool& more) = 0;
  // Inside an object: the next member's key (then read its value with next
  // or skip), or nothing at the end, which leaves the object.
  virtual bool next_key(std::optional<std::string_view>& key) = 0;
  // Consumes the next value when it is null, telling whether it was.
  virtual bool next_if_null(bool& was_null) = 0;
  // Reads the whole next value as a value tree.
  virtual bool next_raw(Value& value) = 0;
  // Passes over the next value whatever it holds.
  virtual bool skip() = 0;
  // Inside an array whose `read` first elements were a fixed-length form:
  // fails if more elements follow, else leaves the array.
  virtual bool end_fixed_array(std::size_t read) = 0;
  // Members left in the object just entered, when the source knows them
  // without reading on (a value tree does, text does not).
  virtual std::optional<std::size_t> members_hint() const { return std::nullopt; }

  // Records set the word for null while they are being read.
  NullWord null_word() const noexcept { return null_word_; }
  NullWord set_null_word(NullWord word) noexcept {
    const NullWord previous = null_word_;
    null_word_ = word;
    return previous;
  }

  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }
  bool fail_type(const Unexpected& found, std::string_view expected) {
    return fail(texts::invalid_type(found.describe(null_word_), expected));
  }
  bool fail_value(const Unexpected& found, std::string_view expected) {
    return fail(texts::invalid_value(found.describe(null_word_), expected));
  }
  const std::string& error() const noexcept { return error_; }
  std::string take_error() noexcept { return std::move(error_); }

 private:
  std::string error_;
  NullWord null_word_ = NullWord::UnitValue;
};

}  // namespace tavro::json
