#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tavro::core {

// Appends fixed-width little-endian integers and raw bytes to a byte vector.
// Encoders are written once against the writer interface and run twice: first
// with a SizeCounter to learn the exact length, then with a ByteWriter into a
// buffer reserved to that length.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<std::uint8_t>& out) noexcept : out_(out) {}

  void u8(std::uint8_t value) { out_.push_back(value); }
  void u16(std::uint16_t value) { put(value, 2); }
  void u32(std::uint32_t value) { put(value, 4); }
  void u64(std::uint64_t value) { put(value, 8); }
  void i64(std::int64_t value) { put(static_cast<std::uint64_t>(value), 8); }
  void bytes(std::span<const std::uint8_t> data) { out_.insert(out_.end(), data.begin(), data.end()); }
  void text(std::string_view data) { out_.insert(out_.end(), data.begin(), data.end()); }

 private:
  void put(std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) {
      out_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
  }
  std::vector<std::uint8_t>& out_;
};

class SizeCounter {
 public:
  void u8(std::uint8_t) noexcept { size_ += 1; }
  void u16(std::uint16_t) noexcept { size_ += 2; }
  void u32(std::uint32_t) noexcept { size_ += 4; }
  void u64(std::uint64_t) noexcept { size_ += 8; }
  void i64(std::int64_t) noexcept { size_ += 8; }
  void bytes(std::span<const std::uint8_t> data) noexcept { size_ += data.size(); }
  void text(std::string_view data) noexcept { size_ += data.size(); }
  std::size_t size() const noexcept { return size_; }

 private:
  std::size_t size_ = 0;
};

// Runs `encode(writer)` once to measure and once to write, allocating once.
template <class Encode>
std::vector<std::uint8_t> encode_exact(Encode&& encode) {
  SizeCounter counter;
  encode(counter);
  std::vector<std::uint8_t> out;
  out.reserve(counter.size());
  ByteWriter writer(out);
  encode(writer);
  return out;
}

inline std::uint32_t read_u32_le(const std::uint8_t* p) noexcept {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

inline std::uint64_t read_u64_le(const std::uint8_t* p) noexcept {
  return std::uint64_t(read_u32_le(p)) | std::uint64_t(read_u32_le(p + 4)) << 32;
}

}  // namespace tavro::core
