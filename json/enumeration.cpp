/*
 * Reads an enumeration variant from a Reader in a fixed order. read_variant_tag takes either a
 * string, which is the whole variant, or enters an object and reads its only key. When the tag has
 * content, the caller reads one value, and end_variant then requires the object to close.
 * read_unit_variant runs that order with null as the content.
 */
#include "json/enumeration.hpp"

namespace tavro::json {
namespace {

// The found value is described only by its kind, so the message reads "invalid value: map,
// expected map with a single key" whatever the object holds.
Unexpected map_found() {
  Unexpected map;
  map.kind = Unexpected::Kind::Object;
  return map;
}

bool fail_single_key(Reader& reader) { return reader.fail_value(map_found(), texts::kSingleKeyMap); }

// On no match, index is left at texts.size() and the error lists every expected text.
bool find_variant(Reader& reader, std::span<const std::string_view> texts, std::string_view text,
                  std::size_t& index) {
  for (index = 0; index < texts.size(); ++index) {
    if (texts[index] == text) {
      return true;
    }
  }
  return reader.fail(texts::unknown_variant(text, texts));
}

}  // namespace

bool read_variant_tag(Reader& reader, std::span<const std::string_view> texts, VariantTag& tag) {
  Token token;
  if (!reader.next(token)) {
    return false;
  }
  if (token.kind == Unexpected::Kind::String) {
    tag.has_content = false;
    return find_variant(reader, texts, token.text, tag.index);
  }
  if (!token.is_object()) {
    return reader.fail_type(token, texts::kStringOrMap);
  }
  // A value tree knows the member count before any member is read.
  if (const auto members = reader.members_hint(); members && *members != 1) {
    return fail_single_key(reader);
  }
  std::optional<std::string_view> key;
  if (!reader.next_key(key)) {
    return false;
  }
  // An empty object gives no key and is refused the same way as an object with several members.
  if (!key) {
    return fail_single_key(reader);
  }
  tag.has_content = true;
  return find_variant(reader, texts, *key, tag.index);
}

bool read_unit_content(Reader& reader) {
  Token token;
  if (!reader.next(token)) {
    return false;
  }
  return token.is_null() || reader.fail_type(token, texts::kUnit);
}

bool end_variant(Reader& reader, const VariantTag& tag) {
  if (!tag.has_content) {
    return true;
  }
  std::optional<std::string_view> key;
  if (!reader.next_key(key)) {
    return false;
  }
  // Any further key means more than one member, which is refused.
  return !key || fail_single_key(reader);
}

bool read_unit_variant(Reader& reader, std::span<const std::string_view> texts, std::size_t& index) {
  VariantTag tag;
  if (!read_variant_tag(reader, texts, tag)) {
    return false;
  }
  if (tag.has_content && !read_unit_content(reader)) {
    return false;
  }
  // index is set before the end check, so it is written even when that check fails.
  index = tag.index;
  return end_variant(reader, tag);
}

}  // namespace tavro::json
