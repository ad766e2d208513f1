#pragma once

// Enumerations in their external-tag JSON form: a variant is its text as a
// JSON string, or a single-member object whose key is the text and whose
// value is the variant's content (null for a variant without payload).
//
// An enumeration without payload is declared with one constexpr function
// found beside it, listing the texts in the order of its values 0, 1, 2 ...:
//
//   enum class SubscriptionKind : std::uint8_t { Persistent, OneShot };
//   constexpr std::array<std::string_view, 2> json_enum_texts(SubscriptionKind) {
//     return {"Persistent", "OneShot"};
//   }
//
// Enumerations with payloads read their tag with read_variant_tag and their
// content with the codecs, then call end_variant.

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "json/codec.hpp"

namespace tavro::json {

template <class E>
concept Enumeration = std::is_enum_v<E> && requires(E e) { json_enum_texts(e); };

struct VariantTag {
  std::size_t index = 0;
  // Given as a single-member object: the content is the next value to read.
  bool has_content = false;
};

// Reads a string or a single-member object up to the variant's content.
// Errors: "unknown variant `x`, expected ..."; "invalid value: map, expected
// map with a single key"; "invalid type: {}, expected string or map".
bool read_variant_tag(Reader& reader, std::span<const std::string_view> texts, VariantTag& tag);
// The content of a variant without payload: null, else "invalid type: {}, expected unit".
bool read_unit_content(Reader& reader);
// After the content of a single-member object: the object must end.
bool end_variant(Reader& reader, const VariantTag& tag);
// A variant without payload, by text or single-member object.
bool read_unit_variant(Reader& reader, std::span<const std::string_view> texts, std::size_t& index);

template <Enumeration E>
struct Codec<E> {
  static constexpr auto texts = json_enum_texts(E{});

  static bool read(Reader& reader, E& out) {
    std::size_t index;
    if (!read_unit_variant(reader, texts, index)) {
      return false;
    }
    out = static_cast<E>(index);
    return true;
  }
  static Value write(E value) { return Value(std::string(text(value))); }
  static constexpr std::string_view text(E value) { return texts[static_cast<std::size_t>(value)]; }
};

// The text of an enumeration value.
template <Enumeration E>
constexpr std::string_view enum_text(E value) {
  return Codec<E>::texts[static_cast<std::size_t>(value)];
}

}  // namespace tavro::json
