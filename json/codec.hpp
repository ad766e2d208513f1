#pragma once

// Codecs: how one C++ type is read from and written to JSON. A codec is a
// struct with two static functions,
//
//   static bool read(Reader& reader, T& out);   // false: the error is in the reader
//   static Value write(const T& value);
//
// The codecs of this file, and records, take any reader type R in place of
// Reader (`template <class R> static bool read(R& reader, T& out)`). Handed
// the text reader itself, whose class is final, their calls go straight to
// it and inline, which is what keeps reading a reply from its text quick; a
// codec written against Reader& reads through the interface, from either.
//
// json::Codec<T> is the default codec of T: bool, std::string, double,
// integers of each width (with their range texts "u8" ... "i64", and "u128"
// for reading), std::optional,
// std::vector, std::pair, std::map with text or integer keys, raw json::Value, records
// (json/record.hpp) and enumerations (json/enumeration.hpp). A field can name another codec for
// its member (for example json::Usize, or a key written as Base58 text).
//
// Writers of other forms than a value tree (the binding layer builds Python
// objects straight from records) know the codecs of this file and records.
// A codec of another kind may tell them what its JSON form is made of, so
// that they need not build its tree and convert that:
//
//   static std::string_view text(const T& value);  // the form is this string
//   static const U& written_as(const T& value);    // the form is json::Codec<U>'s of the result
//
// Without either, such a writer goes through `write`.

#include <array>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/reader.hpp"
#include "json/value.hpp"

namespace tavro::json {

template <class T>
struct Codec;

// Integers: a JSON integer within range. Out of range is an invalid value,
// a floating-point number (even a whole one) or any other JSON value an
// invalid type, both naming `Name::text`.
template <std::integral Int, class Name>
struct IntegerCodec {
  template <class R>
  static bool read(R& reader, Int& out) {
    Token token;
    return reader.next(token) && from_token(reader, token, out);
  }
  // The integer of a token already read (a number read from a map's key).
  static bool from_token(Reader& reader, const Token& token, Int& out) {
    using K = Unexpected::Kind;
    if (token.kind == K::Unsigned) {
      if (token.unsigned_value <= static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) {
        out = static_cast<Int>(token.unsigned_value);
        return true;
      }
      return reader.fail_value(token, Name::text);
    }
    if (token.kind == K::Signed) {
      if constexpr (std::is_signed_v<Int>) {
        if (token.signed_value >= static_cast<std::int64_t>(std::numeric_limits<Int>::min())) {
          out = static_cast<Int>(token.signed_value);
          return true;
        }
      }
      return reader.fail_value(token, Name::text);
    }
    return reader.fail_type(token, Name::text);
  }
  static Value write(Int value) { return Value(value); }
};

namespace names {
struct U8 { static constexpr std::string_view text = "u8"; };
struct U16 { static constexpr std::string_view text = "u16"; };
struct U32 { static constexpr std::string_view text = "u32"; };
struct U64 { static constexpr std::string_view text = "u64"; };
struct I8 { static constexpr std::string_view text = "i8"; };
struct I16 { static constexpr std::string_view text = "i16"; };
struct I32 { static constexpr std::string_view text = "i32"; };
struct I64 { static constexpr std::string_view text = "i64"; };
struct Usize { static constexpr std::string_view text = "usize"; };
struct U128 { static constexpr std::string_view text = "u128"; };
}  // namespace names

template <> struct Codec<std::uint8_t> : IntegerCodec<std::uint8_t, names::U8> {};
template <> struct Codec<std::uint16_t> : IntegerCodec<std::uint16_t, names::U16> {};
template <> struct Codec<std::uint32_t> : IntegerCodec<std::uint32_t, names::U32> {};
template <> struct Codec<std::uint64_t> : IntegerCodec<std::uint64_t, names::U64> {};
template <> struct Codec<std::int8_t> : IntegerCodec<std::int8_t, names::I8> {};
template <> struct Codec<std::int16_t> : IntegerCodec<std::int16_t, names::I16> {};
template <> struct Codec<std::int32_t> : IntegerCodec<std::int32_t, names::I32> {};
template <> struct Codec<std::int64_t> : IntegerCodec<std::int64_t, names::I64> {};

// A count of machine-word width: read as u64, its errors name "usize".
using Usize = IntegerCodec<std::uint64_t, names::Usize>;

// An unsigned 128-bit integer. A JSON integer reads only up to 64 bits (a
// larger one is a floating-point number), so it accepts what u64 accepts; its
// errors name "u128". Only replies carry it, so it has no writer.
template <>
struct Codec<unsigned __int128> {
  static bool read(Reader& reader, unsigned __int128& out);
};

template <>
struct Codec<bool> {
  template <class R>
  static bool read(R& reader, bool& out) {
    Token token;
    if (!reader.next(token)) {
      return false;
    }
    if (token.kind != Unexpected::Kind::Bool) {
      return reader.fail_type(token, "a boolean");
    }
    out = token.boolean;
    return true;
  }
  static Value write(bool value) { return Value(value); }
};

template <>
struct Codec<std::string> {
  template <class R>
  static bool read(R& reader, std::string& out) {
    Token token;
    if (!reader.next(token)) {
      return false;
    }
    if (token.kind != Unexpected::Kind::String) {
      return reader.fail_type(token, "a string");
    }
    out.assign(token.text);
    return true;
  }
  static Value write(const std::string& value) { return Value(value); }
};

// Any JSON number; an integer is converted.
template <>
struct Codec<double> {
  template <class R>
  static bool read(R& reader, double& out) {
    Token token;
    if (!reader.next(token)) {
      return false;
    }
    using K = Unexpected::Kind;
    switch (token.kind) {
      case K::Unsigned: out = static_cast<double>(token.unsigned_value); return true;
      case K::Signed: out = static_cast<double>(token.signed_value); return true;
      case K::Float: out = token.float_value; return true;
      default: return reader.fail_type(token, "f64");
    }
  }
  static Value write(double value) { return Value(value); }
};

// Any JSON value, null included, taken as it is.
template <>
struct Codec<Value> {
  template <class R>
  static bool read(R& reader, Value& out) { return reader.next_raw(out); }
  static Value write(const Value& value) { return value; }
};

// Null is "absent"; any other value is read by Inner. Absent is written as null.
template <class Inner>
struct OptionalCodec {
  template <class R, class T>
  static bool read(R& reader, std::optional<T>& out) {
    bool was_null;
    if (!reader.next_if_null(was_null)) {
      return false;
    }
    if (was_null) {
      out.reset();
      return true;
    }
    return Inner::read(reader, out.emplace());
  }
  template <class T>
  static Value write(const std::optional<T>& value) {
    return value ? Inner::write(*value) : Value(nullptr);
  }
};

// Starts reading a list: the array's head, else an invalid type "a sequence".
bool begin_list(Reader& reader);

// A JSON array read element by element; the first failing element ends it.
template <class Inner>
struct ListCodec {
  template <class R, class T>
  static bool read(R& reader, std::vector<T>& out) {
    out.clear();
    if (!begin_list(reader)) {
      return false;
    }
    for (;;) {
      bool more;
      if (!reader.next_element(more)) {
        return false;
      }
      if (!more) {
        return true;
      }
      if (!Inner::read(reader, out.emplace_back())) {
        return false;
      }
    }
  }
  template <class T>
  static Value write(const std::vector<T>& values) {
    Value out = Value::array();
    auto& elements = out.get_ref<Value::array_t&>();
    elements.reserve(values.size());
    for (const auto& value : values) {
      elements.push_back(Inner::write(value));
    }
    return out;
  }
};

// Reading a pair: the array's head, then each of the two elements' presence.
bool begin_pair(Reader& reader);
bool next_pair_element(Reader& reader, std::size_t index);

// A JSON array of exactly two values ("a tuple of size 2").
template <class First, class Second>
struct PairCodec {
  template <class R, class A, class B>
  static bool read(R& reader, std::pair<A, B>& out) {
    return begin_pair(reader) && next_pair_element(reader, 0) && First::read(reader, out.first) &&
           next_pair_element(reader, 1) && Second::read(reader, out.second) &&
           reader.end_fixed_array(2);
  }
  template <class A, class B>
  static Value write(const std::pair<A, B>& value) {
    return Value::array({First::write(value.first), Second::write(value.second)});
  }
};

// Reading a fixed-length array: the head, then each element's presence.
bool begin_fixed_array(Reader& reader, std::size_t length);
bool next_fixed_element(Reader& reader, std::size_t index, std::size_t length);

// A JSON array of exactly N values ("an array of length N").
template <class Inner>
struct ArrayCodec {
  template <class R, class T, std::size_t N>
  static bool read(R& reader, std::array<T, N>& out) {
    if (!begin_fixed_array(reader, N)) {
      return false;
    }
    for (std::size_t i = 0; i < N; ++i) {
      if (!next_fixed_element(reader, i, N) || !Inner::read(reader, out[i])) {
        return false;
      }
    }
    return reader.end_fixed_array(N);
  }
  template <class T, std::size_t N>
  static Value write(const std::array<T, N>& values) {
    Value out = Value::array();
    auto& elements = out.get_ref<Value::array_t&>();
    elements.reserve(N);
    for (const auto& value : values) {
      elements.push_back(Inner::write(value));
    }
    return out;
  }
};

// Starts reading a map: the object's head, else an invalid type "a map".
bool begin_map(Reader& reader);

// A JSON object read as a map from member name to value. A name given twice
// keeps its last value; the map's own order is the order of writing.
template <class Inner>
struct MapCodec {
  template <class R, class T>
  static bool read(R& reader, std::map<std::string, T, std::less<>>& out) {
    out.clear();
    if (!begin_map(reader)) {
      return false;
    }
    for (;;) {
      std::optional<std::string_view> key;
      if (!reader.next_key(key)) {
        return false;
      }
      if (!key) {
        return true;
      }
      std::string name(*key);  // the reader's text ends with the next read
      T value{};
      if (!Inner::read(reader, value)) {
        return false;
      }
      out.insert_or_assign(std::move(name), std::move(value));
    }
  }
  template <class T>
  static Value write(const std::map<std::string, T, std::less<>>& values) {
    Value out = Value::object();
    for (const auto& [name, value] : values) {
      out.emplace(name, Inner::write(value));
    }
    return out;
  }
};

// A map key that must hold one JSON number and nothing else ("12", not
// " 12", "12x" or "a"): the number, else "invalid value: expected key to be a
// number in quotes".
bool number_key(Reader& reader, std::string_view key, Token& number);

// A JSON object whose member names are integers, read as a map ordered by
// the integer whatever the members' order. A key's number is checked as the
// key type's integers are ("invalid value: integer `-1`, expected u64"); a
// number given twice keeps its last value. Only replies carry one, so it has
// no writer.
template <std::integral Key, class Inner>
struct IntegerKeyMapCodec {
  template <class R, class T>
  static bool read(R& reader, std::map<Key, T>& out) {
    out.clear();
    if (!begin_map(reader)) {
      return false;
    }
    for (;;) {
      std::optional<std::string_view> name;
      if (!reader.next_key(name)) {
        return false;
      }
      if (!name) {
        return true;
      }
      Token number;
      Key key{};
      if (!number_key(reader, *name, number) || !Codec<Key>::from_token(reader, number, key)) {
        return false;
      }
      T value{};
      if (!Inner::read(reader, value)) {
        return false;
      }
      out.insert_or_assign(key, std::move(value));
    }
  }
};

template <class T>
struct Codec<std::optional<T>> : OptionalCodec<Codec<T>> {};
template <std::integral Key, class T>
struct Codec<std::map<Key, T>> : IntegerKeyMapCodec<Key, Codec<T>> {};
template <class T>
struct Codec<std::map<std::string, T, std::less<>>> : MapCodec<Codec<T>> {};
template <class T, std::size_t N>
struct Codec<std::array<T, N>> : ArrayCodec<Codec<T>> {};
template <class T>
struct Codec<std::vector<T>> : ListCodec<Codec<T>> {};
template <class A, class B>
struct Codec<std::pair<A, B>> : PairCodec<Codec<A>, Codec<B>> {};

}  // namespace tavro::json
