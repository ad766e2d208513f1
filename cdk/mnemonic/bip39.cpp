/*
 * Parses, generates and stretches English BIP-39 phrases, keeping every intermediate copy of
 * secret text or indices in wiped buffers. Parsing normalises the text to NFKD, splits it at
 * Unicode white space, maps each word to its 11-bit index, packs those indices into a bit string,
 * and checks the trailing checksum bits against SHA-256 of the leading entropy. Generation runs
 * the same bit layout in reverse. The seed is PBKDF2-HMAC-SHA512 over the normalised phrase and
 * passphrase.
 */
#include "cdk/mnemonic/bip39.hpp"

#include <sodium.h>
#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include <fmt/format.h>

#include "cdk/kdf.hpp"
#include "cdk/mnemonic/english_words.hpp"
#include "core/panic.hpp"

namespace tavro::cdk {
namespace {

constexpr std::size_t kBitsPerWord = 11;
constexpr std::size_t kMaxWordLength = 8;  // longest word of the English list
constexpr std::size_t kMaxWordCount = 24;

// Each English word packed into 8 bytes, so that a lookup can compare every
// entry without branching on the (secret) word.
const std::array<std::uint64_t, kEnglishWordCount>& packed_english_words() {
  // Built once on first use. Each word's letters fill the low-addressed bytes and the rest stay
  // zero, so distinct words of at most 8 letters give distinct values.
  static const auto table = [] {
    std::array<std::uint64_t, kEnglishWordCount> packed{};
    for (std::size_t i = 0; i < kEnglishWordCount; ++i) {
      const auto word = english_words()[i];
      std::uint64_t value = 0;
      std::memcpy(&value, word.data(), word.size());
      packed[i] = value;
    }
    return packed;
  }();
  return table;
}

// The word's index in the list, or -1. In constant time, only the word's
// length and whether it is made of a-z steer the control flow; which entry
// matches does not.
std::int32_t english_word_index(std::span<const std::uint8_t> word, bool constant_time) noexcept {
  // Empty, over-long or non-a-z input is rejected before the 8-byte packing below, so a word with
  // a capital letter or a zero byte can never match.
  if (word.empty() || word.size() > kMaxWordLength ||
      !std::all_of(word.begin(), word.end(), [](std::uint8_t c) { return c >= 'a' && c <= 'z'; })) {
    return -1;
  }
  if (!constant_time) {
    const auto& words = english_words();
    const std::string_view text(reinterpret_cast<const char*>(word.data()), word.size());
    // The fast path relies on the word list being sorted for binary search.
    const auto found = std::lower_bound(words.begin(), words.end(), text);
    if (found == words.end() || *found != text) {
      return -1;
    }
    return static_cast<std::int32_t>(found - words.begin());
  }
  std::uint64_t wanted = 0;
  std::memcpy(&wanted, word.data(), word.size());
  const auto& table = packed_english_words();
  std::uint64_t found = 0;
  std::uint64_t index = 0;
  for (std::uint64_t i = 0; i < kEnglishWordCount; ++i) {
    const std::uint64_t diff = table[i] ^ wanted;
    // diff | -diff has its top bit set exactly when diff is nonzero. Shifting gives 1 or 0, and
    // subtracting 1 turns that into 0 or all ones, so only a match (diff 0) yields all ones.
    const std::uint64_t mask = ((diff | (0 - diff)) >> 63) - 1;  // all ones when equal
    found |= mask;
    // Every entry is visited, and only the matching entry's position survives the AND. Because
    // entries are unique, index ends up holding that one position.
    index |= i & mask;
  }
  sodium_memzero(&wanted, sizeof wanted);
  return found != 0 ? static_cast<std::int32_t>(index) : -1;
}

// Unicode White_Space, which separates the words of a phrase.
bool is_white_space(utf8proc_int32_t c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

struct WordSpan {
  std::size_t offset;
  std::size_t size;
};

std::vector<WordSpan> split_words(std::span<const std::uint8_t> text) {
  std::vector<WordSpan> words;
  std::size_t start = 0;
  bool in_word = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    utf8proc_int32_t c = -1;
    const auto remaining = static_cast<utf8proc_ssize_t>(text.size() - pos);
    auto step = utf8proc_iterate(text.data() + pos, remaining, &c);
    // A byte that is not valid UTF-8 is stepped over one at a time and is never white space. It
    // therefore stays inside a word, whose lookup then fails as an unknown word.
    if (step <= 0) {
      step = 1;  // not UTF-8: a byte that belongs to a word
      c = -1;
    }
    if (is_white_space(c)) {
      if (in_word) {
        words.push_back({start, pos - start});
        in_word = false;
      }
    } else if (!in_word) {
      start = pos;
      in_word = true;
    }
    pos += static_cast<std::size_t>(step);
  }
  if (in_word) {
    // A word that runs to the end of the text has no closing white space, so it is closed here.
    words.push_back({start, text.size() - start});
  }
  return words;
}

bool is_valid_word_count(std::size_t count) noexcept {
  return count >= 12 && count <= kMaxWordCount && count % 3 == 0;
}

// Bit `bit` (most significant first) of a byte string.
unsigned bit_at(std::span<const std::uint8_t> bytes, std::size_t bit) noexcept {
  // Bit 0 is the top bit of byte 0; bit 9 is mask 0x40 of byte 1.
  return (bytes[bit / 8] >> (7 - bit % 8)) & 1u;
}

core::Secret<crypto_hash_sha256_BYTES> sha256(std::span<const std::uint8_t> data) {
  core::Secret<crypto_hash_sha256_BYTES> digest;
  crypto_hash_sha256(digest.data(), data.data(), data.size());
  return digest;
}

}  // namespace

std::string Bip39Error::to_string() const {
  switch (kind) {
    case Kind::UnknownWord:
      return fmt::format("invalid word in phrase with index {}", value);
    case Kind::BadWordCount:
      return fmt::format("invalid number of words in phrase: {}", value);
    case Kind::BadChecksum:
      // A checksum error, and any kind not listed, falls through to the text after the switch.
      break;
  }
  return "invalid checksum";
}

core::SecretBytes nfkd(std::string_view text) {
  constexpr auto options =
      static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPAT | UTF8PROC_DECOMPOSE);
  const auto* input = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  const auto length = static_cast<utf8proc_ssize_t>(text.size());
  // The first call only measures the decomposed length in code points; a negative result means the
  // input is not valid UTF-8.
  const utf8proc_ssize_t code_points = utf8proc_decompose(input, length, nullptr, 0, options);
  if (code_points < 0) {
    return core::SecretBytes::from_text(text);
  }
  if (code_points == 0) {
    return core::SecretBytes();
  }
  // Decomposed code points, then re-encoded as UTF-8 in place: the text never
  // lands in memory that is freed without wiping.
  core::SecretBytes work(static_cast<std::size_t>(code_points) * sizeof(utf8proc_int32_t));
  auto* buffer = reinterpret_cast<utf8proc_int32_t*>(work.data());
  if (utf8proc_decompose(input, length, buffer, code_points, options) != code_points) {
    core::panic("Unicode decomposition changed length between passes");
  }
  // Re-encoding writes UTF-8 over the same buffer. Each code point needs at most 4 bytes, the size
  // it already occupies, so the output always fits.
  const utf8proc_ssize_t bytes = utf8proc_reencode(buffer, code_points, options);
  if (bytes < 0) {
    core::panic("Unicode re-encoding failed");
  }
  return core::SecretBytes(work.span().first(static_cast<std::size_t>(bytes)));
}

std::expected<ParsedMnemonic, Bip39Error> parse_english_mnemonic(std::string_view phrase) {
  const core::SecretBytes normalized = nfkd(phrase);
  const std::vector<WordSpan> words = split_words(normalized.span());

  // The indices are held in wiped memory as well, since together they encode the entropy.
  core::SecretBytes indices(words.size() * sizeof(std::uint16_t));
  auto* index_of = reinterpret_cast<std::uint16_t*>(indices.data());
  std::size_t joined_size = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const auto word = normalized.span().subspan(words[i].offset, words[i].size);
    // A phrase of more than 24 words is refused anyway: it gets the fast
    // lookup, so that a huge text cannot make parsing slow.
    const std::int32_t index = english_word_index(word, words.size() <= kMaxWordCount);
    if (index < 0) {
      return std::unexpected(Bip39Error{Bip39Error::Kind::UnknownWord, i});
    }
    index_of[i] = static_cast<std::uint16_t>(index);
    // Counts each word plus one separating space: two 7-letter words give 7 + 1 + 7 = 15 bytes.
    joined_size += words[i].size + (i == 0 ? 0 : 1);
  }
  // The count is checked only after every word, so a 13-word phrase with a bad word reports the
  // word, not the count.
  if (!is_valid_word_count(words.size())) {
    return std::unexpected(Bip39Error{Bip39Error::Kind::BadWordCount, words.size()});
  }

  const std::size_t total_bits = words.size() * kBitsPerWord;
  // 12 words give 132 bits, of which 4 are checksum and 128 are entropy; 24 words give 264, 8 and
  // 256.
  const std::size_t checksum_bits = total_bits / 33;
  const std::size_t entropy_bits = total_bits - checksum_bits;
  core::SecretBytes bits((total_bits + 7) / 8);
  for (std::size_t bit = 0; bit < total_bits; ++bit) {
    const unsigned shift = kBitsPerWord - 1 - bit % kBitsPerWord;
    const unsigned value = (index_of[bit / kBitsPerWord] >> shift) & 1u;
    // Each word contributes its 11 index bits, most significant first, packed end to end into
    // bytes.
    bits.data()[bit / 8] |= static_cast<std::uint8_t>(value << (7 - bit % 8));
  }
  ParsedMnemonic parsed;
  parsed.entropy = core::SecretBytes(bits.span().first(entropy_bits / 8));
  const auto digest = sha256(parsed.entropy.span());
  unsigned mismatch = 0;
  for (std::size_t bit = 0; bit < checksum_bits; ++bit) {
    // Every checksum bit is compared with no early exit, so the time does not depend on where a
    // mismatch sits.
    mismatch |= bit_at(digest.span(), bit) ^ bit_at(bits.span(), entropy_bits + bit);
  }
  if (mismatch != 0) {
    return std::unexpected(Bip39Error{Bip39Error::Kind::BadChecksum, 0});
  }

  // The returned phrase is the normalised words rejoined by single spaces, sized by the
  // joined_size counted earlier.
  parsed.phrase = core::SecretBytes(joined_size);
  std::size_t out = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i != 0) {
      parsed.phrase.data()[out++] = ' ';
    }
    std::copy_n(normalized.data() + words[i].offset, words[i].size, parsed.phrase.data() + out);
    out += words[i].size;
  }
  return parsed;
}

core::SecretBytes english_mnemonic_from_entropy(std::span<const std::uint8_t> entropy) {
  // Any other length ends the process instead of returning an error.
  if (entropy.size() < 16 || entropy.size() > 32 || entropy.size() % 4 != 0) {
    core::panic("BIP-39 entropy must be 16, 20, 24, 28 or 32 bytes");
  }
  const std::size_t entropy_bits = entropy.size() * 8;
  // 16 bytes give (128 + 4) / 11 = 12 words; 32 bytes give (256 + 8) / 11 = 24 words.
  const std::size_t word_count = (entropy_bits + entropy_bits / 32) / kBitsPerWord;
  const auto digest = sha256(entropy);

  // Entropy followed by the checksum (at most one byte of it is needed).
  core::SecretBytes bits(entropy.size() + 1);
  std::copy(entropy.begin(), entropy.end(), bits.data());
  // For 16 bytes only the top 4 bits of this byte are read, as bits 128 to 131.
  bits.data()[entropy.size()] = digest.data()[0];

  core::SecretBytes indices(word_count * sizeof(std::uint16_t));
  auto* index_of = reinterpret_cast<std::uint16_t*>(indices.data());
  // Starts with one space between each pair of words, then adds each word's length.
  std::size_t phrase_size = word_count - 1;
  for (std::size_t w = 0; w < word_count; ++w) {
    unsigned index = 0;
    for (std::size_t b = 0; b < kBitsPerWord; ++b) {
      index = (index << 1) | bit_at(bits.span(), w * kBitsPerWord + b);
    }
    index_of[w] = static_cast<std::uint16_t>(index);
    phrase_size += english_words()[index].size();
  }

  core::SecretBytes phrase(phrase_size);
  std::size_t out = 0;
  for (std::size_t w = 0; w < word_count; ++w) {
    if (w != 0) {
      phrase.data()[out++] = ' ';
    }
    const auto word = english_words()[index_of[w]];
    std::copy(word.begin(), word.end(), phrase.data() + out);
    out += word.size();
  }
  return phrase;
}

core::Secret<64> bip39_seed(std::string_view phrase, std::string_view passphrase) {
  static constexpr std::string_view kSaltPrefix = "mnemonic";
  const core::SecretBytes normalized_phrase = nfkd(phrase);
  const core::SecretBytes normalized_passphrase = nfkd(passphrase);
  core::SecretBytes salt(kSaltPrefix.size() + normalized_passphrase.size());
  std::copy(kSaltPrefix.begin(), kSaltPrefix.end(), salt.data());
  std::copy_n(normalized_passphrase.data(), normalized_passphrase.size(),
              salt.data() + kSaltPrefix.size());

  core::Secret<64> seed;
  // A failure here ends the process, because the function returns a bare seed rather than a
  // result.
  if (!pbkdf2_hmac("SHA512", normalized_phrase.span(), salt.span(), 2048, seed.span())) {
    core::panic("PBKDF2-HMAC-SHA512 failed");
  }
  return seed;
}

}  // namespace tavro::cdk
