#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "cdk/error.hpp"
#include "cdk/keyring/sealing.hpp"
#include "core/secret.hpp"
#include "json/record.hpp"
#include "sdk/json_codecs.hpp"
#include "sdk/pubkey.hpp"

// The keyring file: one JSON object per keyring, its secrets sealed under
// the keyring's password (cdk/keyring/sealing.hpp), its public parts in
// plain.
//
//   {
//     "name": "alice",
//     "mnemonic": [12, 200, ...],        sealed phrase, null, or (older files) the phrase
//     "keypairs": [
//       {
//         "pubkey": [32 numbers],
//         "encrypted_keypair": [76 numbers],
//         "derivation_path": "m/44'/756'/0'/0'",   or null
//         "index": 0
//       }
//     ]
//   }
//
// Members are written in this order, two spaces per level, byte strings as
// arrays of numbers, no newline after the closing brace. Reading also takes
// the array forms [name, mnemonic, keypairs] and [pubkey, encrypted_keypair,
// derivation_path, index], skips unknown members and refuses repeated ones.
namespace tavro::cdk {

// A keyring's phrase as its file holds it. Files are always written with the
// phrase sealed; a phrase in plain is read from files of earlier versions and
// sealed on their next rewrite.
struct StoredMnemonic {
  std::variant<SealedBytes, core::SecretBytes> value;  // sealed, or the phrase itself

  bool is_sealed() const noexcept { return std::holds_alternative<SealedBytes>(value); }
};

struct StoredKeypair {
  sdk::Pubkey pubkey;
  SealedBytes encrypted_keypair;  // the 32-byte secret, sealed: 76 bytes
  std::optional<std::string> derivation_path;
  std::uint32_t index = 0;  // nothing ties it to the position in the file

  static constexpr json::RecordInfo json_record{"StoredKeypair"};
  static constexpr auto json_fields = std::tuple{
      json::field("pubkey", &StoredKeypair::pubkey),
      json::field("encrypted_keypair", &StoredKeypair::encrypted_keypair),
      json::field("derivation_path", &StoredKeypair::derivation_path, json::optional),
      json::field("index", &StoredKeypair::index),
  };
};

struct KeyringFile {
  std::string name;  // as created; operations go by the file's name instead
  std::optional<StoredMnemonic> mnemonic;
  std::vector<StoredKeypair> keypairs;  // in the order they were stored

  static constexpr json::RecordInfo json_record{"KeyringFile"};
  static constexpr auto json_fields = std::tuple{
      json::field("name", &KeyringFile::name),
      json::field("mnemonic", &KeyringFile::mnemonic, json::optional),
      json::field("keypairs", &KeyringFile::keypairs),
  };
};

// Reads a keyring file's text; errors end " at line L column C".
json::Result<KeyringFile> parse_keyring_file(std::string_view text);

// The file's text, laid out as above. "Failed to serialize keyring: {}"
// (Keyring) when a text in it is not valid UTF-8.
Result<std::string> keyring_file_text(const KeyringFile& file);

// Whether the bytes are well-formed UTF-8 (no surrogates, no overlong forms).
bool is_valid_utf8(std::string_view text) noexcept;

}  // namespace tavro::cdk

namespace tavro::json {

// The phrase member: a string (plain) or an array of byte values (sealed).
template <>
struct Codec<cdk::StoredMnemonic> {
  static bool read(Reader& reader, cdk::StoredMnemonic& out);
  static Value write(const cdk::StoredMnemonic& value);
};

}  // namespace tavro::json
