#pragma once

// Keys, hashes and signatures in records: JSON arrays of their bytes (32,
// 32 and 64 integers from 0 to 255), never Base58 text. Records that carry
// an address as text keep it in a std::string.

#include <array>
#include <cstdint>

#include "json/codec.hpp"
#include "sdk/hash.hpp"
#include "sdk/pubkey.hpp"
#include "sdk/signature.hpp"

namespace tavro::json {

// Reads and writes a value type made from its fixed-size byte array.
template <class T>
struct ByteArrayCodec {
  static bool read(Reader& reader, T& out) {
    typename T::Bytes bytes;
    if (!Codec<typename T::Bytes>::read(reader, bytes)) {
      return false;
    }
    out = T(bytes);
    return true;
  }
  static Value write(const T& value) { return Codec<typename T::Bytes>::write(written_as(value)); }
  static const typename T::Bytes& written_as(const T& value) { return value.bytes(); }
};

template <> struct Codec<sdk::Pubkey> : ByteArrayCodec<sdk::Pubkey> {};
template <> struct Codec<sdk::Hash> : ByteArrayCodec<sdk::Hash> {};
template <> struct Codec<sdk::Signature> : ByteArrayCodec<sdk::Signature> {};

}  // namespace tavro::json
