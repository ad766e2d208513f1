/*
 * Seals a secret to one epoch's threshold key. check_inputs rejects bad lengths and bad points,
 * draw_ephemeral picks a random nonzero scalar r and a nonce, and encrypt_checked turns r times
 * the key into a ChaCha20-Poly1305 key through HKDF-SHA256, then writes the payload laid out in
 * the header. encrypt_secret first turns the node's hex text into 32 bytes with parsed_pubkey.
 * detail::encrypt_secret_with takes the same path with a given ephemeral, so the payload can be
 * checked byte for byte.
 */
#include "cdk/threshold_encryption.hpp"

#include <sodium.h>
#include <utf8proc.h>

#include <string_view>

#include <fmt/format.h>

#include "cdk/kdf.hpp"
#include "cdk/os_random.hpp"
#include "cdk/threshold_encryption_detail.hpp"
#include "core/little_endian.hpp"
#include "core/panic.hpp"

namespace tavro::cdk {
namespace {

constexpr std::string_view kAclTag = "TAVRO_DKG_ACL_V1";
constexpr std::string_view kSessionKeySalt = "TAVRO_DKG_THRESHOLD_V1";
constexpr std::string_view kNotHex = "Threshold public key is not valid hex: ";
constexpr std::size_t kAclSize = 16 + sdk::Pubkey::kSize;
constexpr std::size_t kPointSize = crypto_core_ristretto255_BYTES;
constexpr std::size_t kNonceSize = crypto_aead_chacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagSize = crypto_aead_chacha20poly1305_ietf_ABYTES;
// 1 version + 8 epoch + 32 point + 4 length + 16 tag + 12 nonce + 4 length + 48 access list = 125.
// The 48 is the 16-character tag plus a 32-byte key.
constexpr std::size_t kPayloadOverhead =
    1 + 8 + kPointSize + 4 + kTagSize + kNonceSize + 4 + kAclSize;
static_assert(kPayloadOverhead == 125);
static_assert(kMaxThresholdSecretSize + kTagSize < (std::uint64_t{1} << 32),
              "the ciphertext length is written as a u32");
static_assert(kNonceSize == 12 && kTagSize == 16 && kPointSize == 32);

std::span<const std::uint8_t> text_bytes(std::string_view text) noexcept {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// sodium_init returns 1 when the library is already set up, so only a negative result is a failure
// and calling this again is harmless.
void ensure_sodium() {
  if (sodium_init() < 0) {
    core::panic("libsodium could not be initialised");
  }
}

// A character as a debug form shows it: in single quotes, with \0 \t \r \n
// \' \\ escaped, and \u{...} for other characters that do not print.
std::string quote_character(std::string_view text, std::size_t position) {
  // The replacement character stands in for a sequence that is malformed or cut short by the end
  // of the text, so the message still shows something.
  utf8proc_int32_t c = 0xFFFD;
  const auto* start = reinterpret_cast<const utf8proc_uint8_t*>(text.data() + position);
  if (utf8proc_iterate(start, static_cast<utf8proc_ssize_t>(text.size() - position), &c) <= 0) {
    c = 0xFFFD;
  }
  switch (c) {
    case 0: return "'\\0'";
    case '\t': return "'\\t'";
    case '\r': return "'\\r'";
    case '\n': return "'\\n'";
    case '\'': return "'\\''";
    case '\\': return "'\\\\'";
    default: break;
  }
  switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_CC: case UTF8PROC_CATEGORY_CF: case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO: case UTF8PROC_CATEGORY_CN: case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP: case UTF8PROC_CATEGORY_MN: case UTF8PROC_CATEGORY_ME:
      return fmt::format("'\\u{{{:x}}}'", c);
    case UTF8PROC_CATEGORY_ZS:
      if (c != ' ') {
        return fmt::format("'\\u{{{:x}}}'", c);
      }
      break;
    default:
      break;
  }
  // Any other character is written back as UTF-8, at most four bytes, between quotes, for example
  // 'g'.
  utf8proc_uint8_t encoded[4];
  const auto size = utf8proc_encode_char(c, encoded);
  return fmt::format("'{}'", std::string_view(reinterpret_cast<const char*>(encoded),
                                              static_cast<std::size_t>(size)));
}

// Returns -1 for anything that is not a hex digit, so the caller can name the exact position.
int hex_digit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

TavroError invalid_key() { return TavroError::invalid_input("Invalid threshold public key"); }

// The length and point checks, in the order they are reported.
Result<void> check_inputs(std::span<const std::uint8_t> secret,
                          std::span<const std::uint8_t, 32> threshold_key) {
  // Errors come out in this order: empty, then too long, then a bad key. 65536 bytes are accepted
  // and 65537 are refused.
  if (secret.empty()) {
    return fail(TavroError::invalid_input("Secret cannot be empty"));
  }
  if (secret.size() > kMaxThresholdSecretSize) {
    return fail(TavroError::invalid_input(
        fmt::format("Secret exceeds maximum length of {} bytes (got {} bytes)",
                    kMaxThresholdSecretSize, secret.size())));
  }
  // libsodium must be set up before its point checks run.
  ensure_sodium();
  // The identity is a valid encoding, but a secret sealed to it is readable by
  // anyone (the shared point would be the identity too).
  if (crypto_core_ristretto255_is_valid_point(threshold_key.data()) != 1 ||
      sodium_is_zero(threshold_key.data(), threshold_key.size()) == 1) {
    return fail(invalid_key());
  }
  return {};
}

Result<EncryptedSecret> encrypt_checked(std::span<const std::uint8_t> secret,
                                        const sdk::Pubkey& creator_pubkey, std::uint64_t epoch,
                                        std::span<const std::uint8_t, 32> threshold_key,
                                        const detail::ThresholdEphemeral& ephemeral) {
  // The access list is the 16 tag bytes followed by the creator's key. It is the AEAD's associated
  // data, it is part of the HKDF info, and it is written in the clear at the end of the payload.
  std::array<std::uint8_t, kAclSize> acl;
  std::copy(kAclTag.begin(), kAclTag.end(), acl.begin());
  std::copy(creator_pubkey.bytes().begin(), creator_pubkey.bytes().end(),
            acl.begin() + kAclTag.size());

  std::array<std::uint8_t, kPointSize> ephemeral_point;
  // This call fails only for a zero scalar. draw_ephemeral never gives one, so only an ephemeral
  // that was passed in can reach this panic.
  if (crypto_scalarmult_ristretto255_base(ephemeral_point.data(), ephemeral.scalar.data()) != 0) {
    core::panic("the ephemeral scalar must not be zero");
  }
  core::Secret<kPointSize> shared_point;
  // This fails when the product is the identity. check_inputs has already refused the identity
  // key, and that case is reported as an invalid key.
  if (crypto_scalarmult_ristretto255(shared_point.data(), ephemeral.scalar.data(),
                                     threshold_key.data()) != 0) {
    return fail(invalid_key());
  }

  // info = epoch (u64 LE) || R || access list
  std::array<std::uint8_t, 8 + kPointSize + kAclSize> info;
  // Writes the epoch little-endian, so epoch 1 becomes 01 followed by seven zero bytes.
  for (int i = 0; i < 8; ++i) {
    info[i] = static_cast<std::uint8_t>(epoch >> (8 * i));
  }
  std::copy(ephemeral_point.begin(), ephemeral_point.end(), info.begin() + 8);
  std::copy(acl.begin(), acl.end(), info.begin() + 8 + kPointSize);
  core::Secret<crypto_aead_chacha20poly1305_ietf_KEYBYTES> session_key;
  // The salt is fixed. The info ties the key to the epoch, to R and to the creator, so a change to
  // any of them gives a different session key.
  if (!hkdf_sha256(shared_point.span(), text_bytes(kSessionKeySalt), info, session_key.span())) {
    return fail(TavroError::encryption("Failed to derive DKG session key"));
  }

  // For a 5-byte secret this is 21, and the reserved payload is 130 bytes.
  const std::size_t ciphertext_size = secret.size() + kTagSize;
  EncryptedSecret payload;
  payload.reserve(secret.size() + kPayloadOverhead);
  core::ByteWriter writer(payload);
  writer.u8(kThresholdPayloadVersion);
  writer.u64(epoch);
  writer.bytes(ephemeral_point);
  writer.u32(static_cast<std::uint32_t>(ciphertext_size));
  // The ciphertext starts at offset 45 (1 + 8 + 32 + 4). The payload is grown first so that the
  // cipher writes straight into it, and the nonce and access list then follow at 61 + n.
  const std::size_t ciphertext_offset = payload.size();
  payload.resize(ciphertext_offset + ciphertext_size);
  unsigned long long written = 0;
  // Because the access list is bound in as associated data, changing it in transit makes the tag
  // fail at decryption.
  if (crypto_aead_chacha20poly1305_ietf_encrypt(payload.data() + ciphertext_offset, &written,
                                                secret.data(), secret.size(), acl.data(),
                                                acl.size(), nullptr, ephemeral.nonce.data(),
                                                session_key.data()) != 0 ||
      written != ciphertext_size) {
    return fail(TavroError::encryption("Threshold encryption failed"));
  }
  writer.bytes(ephemeral.nonce);
  writer.u32(static_cast<std::uint32_t>(acl.size()));
  writer.bytes(acl);
  return payload;
}

// Reducing 64 random bytes modulo the group order gives a nearly uniform scalar. A failing OS
// random source panics here instead of returning an error.
detail::ThresholdEphemeral draw_ephemeral() {
  detail::ThresholdEphemeral ephemeral;
  core::Secret<crypto_core_ristretto255_NONREDUCEDSCALARBYTES> wide;
  // A zero scalar would make R the identity; it comes up with probability 2^-252.
  do {
    if (!fill_from_os_random(wide.span())) {
      core::panic("the operating system's random source failed");
    }
    crypto_core_ristretto255_scalar_reduce(ephemeral.scalar.data(), wide.data());
  } while (sodium_is_zero(ephemeral.scalar.data(), ephemeral.scalar.size()) == 1);
  if (!fill_from_os_random(ephemeral.nonce)) {
    core::panic("the operating system's random source failed");
  }
  return ephemeral;
}

}  // namespace

// Checks run in a fixed order: odd length first, then each digit pair, then the byte count. "0g…"
// reports 'g' at position 1, and 66 valid digits report "got 33".
Result<std::array<std::uint8_t, 32>> SecretSharingPubkey::parsed_pubkey() const {
  if (pubkey.size() % 2 != 0) {
    return fail(TavroError::invalid_input(std::string(kNotHex) + "Odd number of digits"));
  }
  // The whole text is checked as hex before its length, but only 32 bytes
  // are ever kept, whatever the node sent.
  std::array<std::uint8_t, 32> key{};
  for (std::size_t i = 0; i < pubkey.size(); i += 2) {
    const int high = hex_digit(pubkey[i]);
    const int low = hex_digit(pubkey[i + 1]);
    if (high < 0 || low < 0) {
      // The high digit is reported first when both digits of a pair are bad.
      const std::size_t position = high < 0 ? i : i + 1;
      return fail(TavroError::invalid_input(fmt::format("{}Invalid character {} at position {}",
                                                        kNotHex, quote_character(pubkey, position),
                                                        position)));
    }
    // Bytes past the 32nd are never stored, so text of any length cannot overrun the key.
    if (i / 2 < key.size()) {
      key[i / 2] = static_cast<std::uint8_t>(high << 4 | low);
    }
  }
  // An empty text gets through the loop and is reported here as "got 0".
  if (pubkey.size() / 2 != key.size()) {
    return fail(TavroError::invalid_input(
        fmt::format("Threshold public key must be 32 bytes, got {}", pubkey.size() / 2)));
  }
  return key;
}

Result<EncryptedSecret> encrypt_secret(std::span<const std::uint8_t> secret,
                                       const sdk::Pubkey& creator_pubkey,
                                       const SecretSharingPubkey& sk_pub) {
  const auto key = sk_pub.parsed_pubkey();
  if (!key) {
    return fail(key.error());
  }
  return encrypt_secret_bytes_with_epoch(secret, creator_pubkey, sk_pub.epoch, *key);
}

Result<EncryptedSecret> encrypt_secret_bytes_with_epoch(
    std::span<const std::uint8_t> secret, const sdk::Pubkey& creator_pubkey, std::uint64_t epoch,
    std::span<const std::uint8_t, 32> threshold_key) {
  if (auto checked = check_inputs(secret, threshold_key); !checked) {
    return fail(std::move(checked).error());
  }
  // draw_ephemeral runs only after the checks pass, so rejected input draws no randomness.
  return encrypt_checked(secret, creator_pubkey, epoch, threshold_key, draw_ephemeral());
}

namespace detail {

Result<EncryptedSecret> encrypt_secret_with(std::span<const std::uint8_t> secret,
                                            const sdk::Pubkey& creator_pubkey, std::uint64_t epoch,
                                            std::span<const std::uint8_t, 32> threshold_key,
                                            const ThresholdEphemeral& ephemeral) {
  // Uses the same checks as the public path, so tests see the same errors for the same inputs.
  if (auto checked = check_inputs(secret, threshold_key); !checked) {
    return fail(std::move(checked).error());
  }
  return encrypt_checked(secret, creator_pubkey, epoch, threshold_key, ephemeral);
}

}  // namespace detail
}  // namespace tavro::cdk
