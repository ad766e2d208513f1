/*
 * Implements memory wiping, length-checked constant-time comparison and heap-backed secret storage
 * on top of libsodium's memzero and memcmp.
 */
#include "core/secret.hpp"

#include <sodium.h>

#include <algorithm>
#include <utility>

namespace tavro::core {

void secure_wipe(void* data, std::size_t size) noexcept {
  // A null pointer or zero size is skipped before the library call.
  if (data != nullptr && size != 0) {
    sodium_memzero(data, size);
  }
}

bool constant_time_equal(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) noexcept {
  if (a.size() != b.size()) {
    return false;
  }
  // Two empty ranges are equal without calling sodium_memcmp, since an empty SecretBytes has a
  // null data pointer.
  if (a.empty()) {
    return true;
  }
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Size zero keeps data_ null; any other size allocates zeroed bytes.
SecretBytes::SecretBytes(std::size_t size)
    : data_(size == 0 ? nullptr : new std::uint8_t[size]()), size_(size) {}

SecretBytes::SecretBytes(std::span<const std::uint8_t> bytes) : SecretBytes(bytes.size()) {
  std::copy(bytes.begin(), bytes.end(), data_.get());
}

SecretBytes SecretBytes::from_text(std::string_view text) {
  return SecretBytes(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : data_(std::move(other.data_)), size_(std::exchange(other.size_, 0)) {}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
  if (this != &other) {
    // The current bytes are wiped before the buffer is replaced, so move-assignment never releases
    // unwiped memory.
    clear();
    data_ = std::move(other.data_);
    // exchange leaves the source at size 0, matching its now null data_, so its own clear() wipes
    // nothing.
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

SecretBytes::~SecretBytes() { clear(); }

void SecretBytes::clear() noexcept {
  secure_wipe(data_.get(), size_);
  data_.reset();
  size_ = 0;
}

}  // namespace tavro::core
