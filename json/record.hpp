#pragma once

// Typed JSON records, declared once as a field table.
//
//   struct AccountMeta {
//     std::string pubkey;
//     bool is_signer = false;
//     std::optional<std::string> note;
//
//     static constexpr json::RecordInfo json_record{"AccountMeta"};
//     static constexpr auto json_fields = std::tuple{
//         json::field("pubkey", &AccountMeta::pubkey),
//         json::field("is_signer", &AccountMeta::is_signer),
//         json::field("note", &AccountMeta::note, json::optional, json::left_out),
//     };
//   };
//
// From the table come, for any record T:
//   json::from_json<T>(value)         a value tree, object or array form
//   json::from_json_object<T>(value)  the object form only
//   json::from_json_array<T>(value)   the array form only
//   json::from_json_str<T>(text)      JSON text, errors end " at line L column C"
//   json::to_json<T>(record)          an object, keys in declaration order
// and records nest: a member of record type, a std::vector or std::optional
// of one, is read and written by its own table.
//
// Field options, in any order after the member pointer:
//   reading class  json::required (default), json::optional (member is a
//                  std::optional: key absent or null gives none, the array
//                  form must still hold the element), json::defaulted (key
//                  absent or array ended: the member keeps its default; null
//                  is refused), json::defaulted_optional (absent, null or
//                  array ended: none).
//   writing class  json::written_as_null (default: every key written, an
//                  absent optional as null) or json::left_out (an absent
//                  optional leaves its key out).
//   codec          json::codec<C> reads and writes the member with codec C
//                  instead of json::Codec<Member> (json/codec.hpp), e.g.
//                  json::codec<json::Usize> for a count whose errors say "usize".
//
// Member types with a default codec: bool, std::string, double, the integer
// widths, std::optional, std::vector, std::pair ("a tuple of size 2"),
// std::array, json::Value (any JSON, taken as it is), other records,
// enumerations declared as json/enumeration.hpp shows, and the key, hash and
// signature types once sdk/json_codecs.hpp is included.
//
// RecordInfo names the record as its error texts do ("struct AccountMeta",
// "struct AccountMeta with 3 elements") and says how they describe null:
// "unit value" by default, "null" with json::NullWord::Null. The innermost
// record being read decides. An object member the table does not name is
// passed over, unless the record refuses unknown keys:
//
//   static constexpr json::RecordInfo json_record{
//       "WalletDefaults", json::NullWord::UnitValue, json::refuse_unknown_keys};
//
// which fails with "unknown field `x`, expected `a` or `b`".
//
// Declare named entry points (T::from_json ...) in the record's header and
// define them in its source with the templates below, so that each record's
// reader is compiled once.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "json/codec.hpp"
#include "json/enumeration.hpp"
#include "json/errors.hpp"
#include "json/reader.hpp"
#include "json/text_reader.hpp"
#include "json/value.hpp"
#include "json/value_reader.hpp"

namespace tavro::json {

enum class Presence : std::uint8_t { Required, Optional, Defaulted, DefaultedOptional };
enum class Absence : std::uint8_t { WrittenAsNull, LeftOut };

inline constexpr Presence required = Presence::Required;
inline constexpr Presence optional = Presence::Optional;
inline constexpr Presence defaulted = Presence::Defaulted;
inline constexpr Presence defaulted_optional = Presence::DefaultedOptional;
inline constexpr Absence written_as_null = Absence::WrittenAsNull;
inline constexpr Absence left_out = Absence::LeftOut;

template <class C>
struct CodecTag {
  using type = C;
};
template <class C>
inline constexpr CodecTag<C> codec{};

enum class UnknownKeys : std::uint8_t { Ignored, Refused };
inline constexpr UnknownKeys ignore_unknown_keys = UnknownKeys::Ignored;
inline constexpr UnknownKeys refuse_unknown_keys = UnknownKeys::Refused;

struct RecordInfo {
  std::string_view name;
  NullWord null_word = NullWord::UnitValue;
  UnknownKeys unknown_keys = UnknownKeys::Ignored;
};

template <class Owner, class Member, class MemberCodec>
struct Field {
  using owner_type = Owner;
  using member_type = Member;
  using codec_type = MemberCodec;

  std::string_view key;
  Member Owner::*member;
  Presence presence = Presence::Required;
  Absence absence = Absence::WrittenAsNull;
};

namespace detail {

template <class T>
inline constexpr bool is_optional = false;
template <class T>
inline constexpr bool is_optional<std::optional<T>> = true;

template <class Default, class... Options>
struct PickCodec {
  using type = Default;
};
template <class Default, class C, class... Rest>
struct PickCodec<Default, CodecTag<C>, Rest...> {
  using type = C;
};
template <class Default, class First, class... Rest>
struct PickCodec<Default, First, Rest...> : PickCodec<Default, Rest...> {};

}  // namespace detail

template <class Owner, class Member, class... Options>
constexpr auto field(std::string_view key, Member Owner::*member, Options... options) {
  using MemberCodec = typename detail::PickCodec<Codec<Member>, Options...>::type;
  Field<Owner, Member, MemberCodec> result{key, member};
  [[maybe_unused]] auto apply = [&result]<class Option>(Option option) {
    if constexpr (std::is_same_v<Option, Presence>) {
      result.presence = option;
    } else if constexpr (std::is_same_v<Option, Absence>) {
      result.absence = option;
    }
  };
  (apply(options), ...);
  return result;
}

template <class T>
concept Record = requires {
  { T::json_record } -> std::convertible_to<RecordInfo>;
  std::tuple_size<std::remove_cvref_t<decltype(T::json_fields)>>::value;
};

// Which forms a record reader accepts.
enum class Form : std::uint8_t { Any, Object, Array };

namespace detail {

// The record-level parts of reading, shared by every record.
struct RecordShape {
  RecordInfo info;
  std::span<const std::string_view> keys;
  std::span<const Presence> presences;
};

// A value that is no record of `shape` where one was expected.
bool fail_not_record(Reader& reader, const Token& found, const RecordShape& shape);
bool fail_duplicate(Reader& reader, std::string_view key);
// A key the table does not name: passed over, or the error of a record that refuses it.
bool unknown_key(Reader& reader, const RecordShape& shape, std::string_view key);
// After the last member: the first required field not given.
bool check_missing(Reader& reader, const RecordShape& shape, std::span<const bool> seen);
// The array form ended before field `index`: defaulted fields go on, others fail.
bool array_ended_before(Reader& reader, const RecordShape& shape, std::size_t index);

template <class T>
inline constexpr std::size_t field_count = std::tuple_size_v<std::remove_cvref_t<decltype(T::json_fields)>>;

template <class T>
struct Table {
  static constexpr std::size_t N = field_count<T>;
  static constexpr auto keys = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<std::string_view, N>{std::get<I>(T::json_fields).key...};
  }(std::make_index_sequence<N>{});
  static constexpr auto presences = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<Presence, N>{std::get<I>(T::json_fields).presence...};
  }(std::make_index_sequence<N>{});
  static constexpr RecordShape shape{T::json_record, keys, presences};
};

template <class T, std::size_t I>
bool is_key_of(std::string_view key) noexcept {
  constexpr std::string_view name = std::get<I>(T::json_fields).key;
  return key == name;
}

// The declared field of `key`, N when none. Each key of the table is known
// at compile time, so a test is a length compare and, for the key of that
// length, a compare of fixed size that the compiler writes out in place.
template <class T, std::size_t... I>
std::size_t field_of_key(std::string_view key, std::index_sequence<I...>) noexcept {
  std::size_t index = sizeof...(I);
  (void)((is_key_of<T, I>(key) && ((index = I), true)) || ...);
  return index;
}

// Whether every required field was given: which fields are required is
// known at compile time, so this is one test for each of them.
template <class T, std::size_t... I>
bool seen_required(const std::array<bool, sizeof...(I)>& seen, std::index_sequence<I...>) noexcept {
  return ((Table<T>::presences[I] != Presence::Required || seen[I]) && ...);
}

// The head of a record: whether it is an object or an array, or the error.
template <class R>
bool begin_record(R& reader, const RecordShape& shape, Form form, bool& is_object) {
  Token token;
  if (!reader.next(token)) {
    return false;
  }
  is_object = token.is_object();
  if ((token.is_object() && form != Form::Array) || (token.is_array() && form != Form::Object)) {
    return true;
  }
  return fail_not_record(reader, token, shape);
}

template <class T, std::size_t I, class R>
bool read_field(R& reader, T& out) {
  constexpr const auto& f = std::get<I>(T::json_fields);
  using F = std::remove_cvref_t<decltype(f)>;
  static_assert(std::is_same_v<typename F::owner_type, T>, "a field of another record");
  static_assert(f.presence == Presence::Required || f.presence == Presence::Defaulted ||
                    is_optional<typename F::member_type>,
                "an optional field needs a std::optional member");
  return F::codec_type::read(reader, out.*(f.member));
}

template <class T, class R, std::size_t... I>
bool read_field_at(R& reader, T& out, std::size_t index, std::index_sequence<I...>) {
  bool ok = true;
  (void)((I == index && ((ok = read_field<T, I>(reader, out)), true)) || ...);
  return ok;
}

template <class T, class R>
bool read_object_form(R& reader, T& out) {
  using Tbl = Table<T>;
  std::array<bool, Tbl::N> seen{};
  for (;;) {
    std::optional<std::string_view> key;
    if (!reader.next_key(key)) {
      return false;
    }
    if (!key) {
      return seen_required<T>(seen, std::make_index_sequence<Tbl::N>{}) ||
             check_missing(reader, Tbl::shape, seen);
    }
    const std::size_t index = field_of_key<T>(*key, std::make_index_sequence<Tbl::N>{});
    if (index == Tbl::N) {
      if (!unknown_key(reader, Tbl::shape, *key)) {
        return false;
      }
      continue;
    }
    if (seen[index]) {
      return fail_duplicate(reader, *key);
    }
    seen[index] = true;
    if (!read_field_at(reader, out, index, std::make_index_sequence<Tbl::N>{})) {
      return false;
    }
  }
}

template <class T, class R>
bool read_array_form(R& reader, T& out) {
  using Tbl = Table<T>;
  for (std::size_t index = 0; index < Tbl::N; ++index) {
    bool more;
    if (!reader.next_element(more)) {
      return false;
    }
    if (!more) {
      return array_ended_before(reader, Tbl::shape, index);
    }
    if (!read_field_at(reader, out, index, std::make_index_sequence<Tbl::N>{})) {
      return false;
    }
  }
  return reader.end_fixed_array(Tbl::N);
}

// Sets the record's word for null while it is being read.
class NullWordScope {
 public:
  NullWordScope(Reader& reader, NullWord word) noexcept
      : reader_(reader), previous_(reader.set_null_word(word)) {}
  ~NullWordScope() { reader_.set_null_word(previous_); }
  NullWordScope(const NullWordScope&) = delete;
  NullWordScope& operator=(const NullWordScope&) = delete;

 private:
  Reader& reader_;
  NullWord previous_;
};

template <class T, class R>
bool read_record(R& reader, T& out, Form form) {
  NullWordScope scope(reader, T::json_record.null_word);
  bool is_object;
  if (!begin_record(reader, Table<T>::shape, form, is_object)) {
    return false;
  }
  return is_object ? read_object_form(reader, out) : read_array_form(reader, out);
}

template <class T>
Value write_record(const T& record) {
  Value out = Value::object();
  Members& members = members_of(out);
  members.reserve(field_count<T>);
  std::apply(
      [&](const auto&... f) {
        auto write_one = [&](const auto& f1) {
          using F = std::remove_cvref_t<decltype(f1)>;
          const auto& value = record.*(f1.member);
          if constexpr (is_optional<typename F::member_type>) {
            if (!value && f1.absence == Absence::LeftOut) {
              return;
            }
          }
          members.emplace_back(std::string(f1.key), F::codec_type::write(value));
        };
        (write_one(f), ...);
      },
      T::json_fields);
  return out;
}

template <class T, class R>
bool read_any(R& reader, T& out, Form form) {
  if constexpr (Record<T>) {
    return read_record(reader, out, form);
  } else {
    return Codec<T>::read(reader, out);
  }
}

template <class T>
Result<T> read_tree(const Value& value, Form form, NullWord null_word = NullWord::UnitValue) {
  ValueReader tree(value);
  // A tree is read through the interface: only text, the hot path, has
  // instances of the readers of its own.
  Reader& reader = tree;
  reader.set_null_word(null_word);
  T out{};
  if (!read_any(reader, out, form)) {
    return std::unexpected(Error{reader.take_error()});
  }
  return out;
}

}  // namespace detail

template <Record T>
struct Codec<T> {
  template <class R>
  static bool read(R& reader, T& out) { return detail::read_record(reader, out, Form::Any); }
  static Value write(const T& value) { return detail::write_record(value); }
};

// Reads T from a value tree: a record in either form, or any type with a codec.
// Each record describes null its own way; `null_word` is the word outside any
// record, for a reply that is a bare list or value (the node API says "null").
template <class T>
Result<T> from_json(const Value& value, NullWord null_word = NullWord::UnitValue) {
  return detail::read_tree<T>(value, Form::Any, null_word);
}

template <Record T>
Result<T> from_json_object(const Value& value) {
  return detail::read_tree<T>(value, Form::Object);
}

template <Record T>
Result<T> from_json_array(const Value& value) {
  return detail::read_tree<T>(value, Form::Array);
}

// Reads T from JSON text holding exactly one value and nothing after it but
// whitespace.
template <class T>
Result<T> from_json_str(std::string_view text) {
  TextReader reader(text);
  T out{};
  if (!detail::read_any(reader, out, Form::Any) || !reader.finish()) {
    return std::unexpected(Error{reader.located_error()});
  }
  return out;
}

template <class T>
Value to_json(const T& value) {
  return Codec<T>::write(value);
}

}  // namespace tavro::json

// The named entry points of a record, declared inside the record:
//
//   struct GetBalanceResponse {
//     ...
//     TAVRO_JSON_READERS(GetBalanceResponse);
//   };
//
// and defined once, in the record's source file, at namespace scope:
//
//   TAVRO_JSON_DEFINE_READERS(GetBalanceResponse)
#define TAVRO_JSON_READERS(T)                                                     \
  static ::tavro::json::Result<T> from_json(const ::tavro::json::Value& value);   \
  static ::tavro::json::Result<T> from_json_object(const ::tavro::json::Value& value); \
  static ::tavro::json::Result<T> from_json_array(const ::tavro::json::Value& value)

#define TAVRO_JSON_DEFINE_READERS(T)                                                   \
  ::tavro::json::Result<T> T::from_json(const ::tavro::json::Value& value) {           \
    return ::tavro::json::from_json<T>(value);                                         \
  }                                                                                    \
  ::tavro::json::Result<T> T::from_json_object(const ::tavro::json::Value& value) {    \
    return ::tavro::json::from_json_object<T>(value);                                  \
  }                                                                                    \
  ::tavro::json::Result<T> T::from_json_array(const ::tavro::json::Value& value) {     \
    return ::tavro::json::from_json_array<T>(value);                                   \
  }

// A request record's writers: `to_json` (the object) and `to_params` (the
// one-element array sent as a JSON-RPC call's "params").
#define TAVRO_JSON_REQUEST_WRITERS()          \
  ::tavro::json::Value to_json() const;       \
  ::tavro::json::Value to_params() const

#define TAVRO_JSON_DEFINE_REQUEST_WRITERS(T)                                            \
  ::tavro::json::Value T::to_json() const { return ::tavro::json::to_json(*this); }     \
  ::tavro::json::Value T::to_params() const {                                           \
    auto params = ::tavro::json::Value::array();                                        \
    params.push_back(to_json());                                                        \
    return params;                                                                      \
  }
