/*
 * Turns a KeyringFile into JSON text and back through the json codecs. It checks UTF-8 with
 * utf8proc and reads the phrase member in both its plain and sealed forms.
 */
#include "cdk/keyring/keyring_file_format.hpp"

#include <utf8proc.h>

#include <fmt/format.h>

namespace tavro::cdk {

json::Result<KeyringFile> parse_keyring_file(std::string_view text) {
  return json::from_json_str<KeyringFile>(text);
}

Result<std::string> keyring_file_text(const KeyringFile& file) {
  try {
    // Two-space indent, non-ASCII left as is, and a strict handler that throws type_error on
    // invalid UTF-8 instead of replacing it.
    return json::to_json(file).dump(2, ' ', false, json::Value::error_handler_t::strict);
  } catch (const json::Value::type_error&) {
    // The only failure of a strict dump: a name or path that is not UTF-8.
    return fail(TavroError::keyring("Failed to serialize keyring: a text is not valid UTF-8"));
  }
}

bool is_valid_utf8(std::string_view text) noexcept {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  auto left = static_cast<utf8proc_ssize_t>(text.size());
  // Walks one code point at a time; utf8proc_iterate returns a negative length on a malformed
  // sequence, and empty text counts as valid.
  while (left > 0) {
    utf8proc_int32_t code_point;
    const utf8proc_ssize_t length = utf8proc_iterate(bytes, left, &code_point);
    if (length <= 0) {
      return false;
    }
    bytes += length;
    left -= length;
  }
  return true;
}

}  // namespace tavro::cdk

namespace tavro::json {

bool Codec<cdk::StoredMnemonic>::read(Reader& reader, cdk::StoredMnemonic& out) {
  Token token;
  if (!reader.next(token)) {
    return false;
  }
  if (token.kind == Token::Kind::String) {
    out.value = core::SecretBytes::from_text(token.text);
    return true;
  }
  if (!token.is_array()) {
    return reader.fail_type(token, "a phrase or a sequence of bytes");
  }
  cdk::SealedBytes sealed;
  for (;;) {
    bool more;
    if (!reader.next_element(more)) {
      return false;
    }
    if (!more) {
      break;
    }
    // Each element is read into a new byte appended to the sealed buffer, so the buffer keeps the
    // file's order.
    if (!Codec<std::uint8_t>::read(reader, sealed.emplace_back())) {
      return false;
    }
  }
  out.value = std::move(sealed);
  return true;
}

Value Codec<cdk::StoredMnemonic>::write(const cdk::StoredMnemonic& value) {
  if (const auto* sealed = std::get_if<cdk::SealedBytes>(&value.value)) {
    return Codec<cdk::SealedBytes>::write(*sealed);
  }
  return Value(std::string(std::get<core::SecretBytes>(value.value).view()));
}

}  // namespace tavro::json
