/*
 * Holds the record-reading checks that do not depend on the record type. Each record's template
 * code passes its compile-time table as a RecordShape, so all records share one copy of these
 * error paths.
 */
#include "json/record.hpp"

#include <fmt/format.h>

namespace tavro::json::detail {

bool fail_not_record(Reader& reader, const Token& found, const RecordShape& shape) {
  return reader.fail_type(found, fmt::format("struct {}", shape.info.name));
}

bool fail_duplicate(Reader& reader, std::string_view key) {
  return reader.fail(texts::duplicate_field(key));
}

bool unknown_key(Reader& reader, const RecordShape& shape, std::string_view key) {
  if (shape.info.unknown_keys == UnknownKeys::Refused) {
    return reader.fail(texts::unknown_field(key, shape.keys));
  }
  // skip consumes the member's value so that the next next_key call finds the following key.
  return reader.skip();
}

bool check_missing(Reader& reader, const RecordShape& shape, std::span<const bool> seen) {
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // Only the first missing required field, in declaration order, is reported.
    if (!seen[i] && shape.presences[i] == Presence::Required) {
      return reader.fail(texts::missing_field(shape.keys[i]));
    }
  }
  return true;
}

bool array_ended_before(Reader& reader, const RecordShape& shape, std::size_t index) {
  for (std::size_t i = index; i < shape.presences.size(); ++i) {
    const Presence presence = shape.presences[i];
    // Required and optional fields both need their element here. For example, a 3-field record
    // whose array stops after 1 element, with field 1 required, fails with "invalid length 1,
    // expected struct X with 3 elements".
    if (presence != Presence::Defaulted && presence != Presence::DefaultedOptional) {
      return reader.fail(
          texts::invalid_length(i, texts::record_length(shape.info.name, shape.keys.size())));
    }
  }
  return true;
}

}  // namespace tavro::json::detail
