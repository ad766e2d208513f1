// Base58 text from outside: decoding never reads or writes out of bounds,
// and text and bytes map one to one.

#include <array>
#include <vector>

#include "core/base58.hpp"
#include "fuzz/fuzz_support.hpp"

using namespace tavro;

TAVRO_FUZZ_TARGET {
  const auto text = fuzz::as_text(data, size);
  const auto decoded = core::base58_decode(text);
  if (decoded) {
    fuzz::require(decoded->size() <= text.size(), "decoded longer than the text");
    fuzz::require(core::base58_encode(*decoded) == text, "decode then encode changed the text");
  }

  // The fixed-size form, as public keys and signatures are read.
  std::array<std::uint8_t, 32> key{};
  const auto into = core::base58_decode_into(text, key);
  fuzz::require(into.has_value() == (decoded && decoded->size() <= key.size()),
                "fixed-size decoding disagrees with decoding");
  if (into) {
    fuzz::require(std::equal(key.begin(), key.begin() + *into, decoded->begin(), decoded->end()),
                  "fixed-size decoding gave other bytes");
  }

  // Any bytes survive encoding.
  const auto encoded = core::base58_encode(fuzz::as_bytes(data, size));
  const auto back = core::base58_decode(encoded);
  fuzz::require(back && std::equal(back->begin(), back->end(), data, data + size) &&
                    back->size() == size,
                "encode then decode changed the bytes");
  return 0;
}
