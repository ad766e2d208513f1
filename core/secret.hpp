#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace tavro::core {

// Wipes memory so that the compiler cannot elide the stores.
void secure_wipe(void* data, std::size_t size) noexcept;

// Compares two byte ranges of equal length in time independent of content.
bool constant_time_equal(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) noexcept;

// A fixed-size secret: not copyable, wiped on destruction and when moved from.
// It has no printing of any kind.
template <std::size_t N>
class Secret {
 public:
  Secret() noexcept { bytes_.fill(0); }
  explicit Secret(std::span<const std::uint8_t, N> bytes) noexcept {
    std::copy(bytes.begin(), bytes.end(), bytes_.begin());
  }
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  Secret(Secret&& other) noexcept : bytes_(other.bytes_) { other.wipe(); }
  Secret& operator=(Secret&& other) noexcept {
    if (this != &other) {
      bytes_ = other.bytes_;
      other.wipe();
    }
    return *this;
  }
  ~Secret() { wipe(); }

  static constexpr std::size_t size() noexcept { return N; }
  std::uint8_t* data() noexcept { return bytes_.data(); }
  const std::uint8_t* data() const noexcept { return bytes_.data(); }
  std::span<std::uint8_t, N> span() noexcept { return bytes_; }
  std::span<const std::uint8_t, N> span() const noexcept { return bytes_; }

  Secret clone() const noexcept { return Secret(span()); }
  void wipe() noexcept { secure_wipe(bytes_.data(), N); }

  friend bool operator==(const Secret& a, const Secret& b) noexcept {
    return constant_time_equal(a.span(), b.span());
  }

 private:
  std::array<std::uint8_t, N> bytes_;
};

// A secret of run-time length (passwords, phrases, plaintexts): heap storage
// that is wiped before it is released, never reallocated behind the caller's back.
class SecretBytes {
 public:
  SecretBytes() noexcept = default;
  explicit SecretBytes(std::size_t size);
  explicit SecretBytes(std::span<const std::uint8_t> bytes);
  static SecretBytes from_text(std::string_view text);

  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  SecretBytes(SecretBytes&& other) noexcept;
  SecretBytes& operator=(SecretBytes&& other) noexcept;
  ~SecretBytes();

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  std::uint8_t* data() noexcept { return data_.get(); }
  const std::uint8_t* data() const noexcept { return data_.get(); }
  std::span<std::uint8_t> span() noexcept { return {data_.get(), size_}; }
  std::span<const std::uint8_t> span() const noexcept { return {data_.get(), size_}; }
  // A view of the bytes as text, for APIs that take the secret as characters.
  std::string_view view() const noexcept {
    return {reinterpret_cast<const char*>(data_.get()), size_};
  }

  SecretBytes clone() const { return SecretBytes(span()); }
  void clear() noexcept;

  friend bool operator==(const SecretBytes& a, const SecretBytes& b) noexcept {
    return a.size_ == b.size_ && constant_time_equal(a.span(), b.span());
  }

 private:
  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t size_ = 0;
};

}  // namespace tavro::core
