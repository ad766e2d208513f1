#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tavro::sdk {

// BLAKE3 in its plain hashing mode with a 32-byte output; portable code, one
// compression at a time. Input may be given over several calls of any size.
class Blake3 {
 public:
  static constexpr std::size_t kOutputSize = 32;
  using Digest = std::array<std::uint8_t, kOutputSize>;

  Blake3() noexcept;

  void update(std::span<const std::uint8_t> input) noexcept;
  // The hash of everything given so far; the hasher may keep taking input.
  Digest finalize() const noexcept;

  static Digest hash(std::span<const std::uint8_t> input) noexcept {
    Blake3 hasher;
    hasher.update(input);
    return hasher.finalize();
  }

 private:
  static constexpr std::size_t kBlockSize = 64;
  static constexpr std::size_t kChunkSize = 1024;
  // Enough chaining values for 2^54 chunks, more than any byte count here.
  static constexpr std::size_t kMaxDepth = 54;
  using Words = std::array<std::uint32_t, 8>;

  struct ChunkState {
    Words chaining_value;
    std::uint64_t counter = 0;
    std::array<std::uint8_t, kBlockSize> block{};
    std::size_t block_length = 0;
    std::size_t blocks_compressed = 0;

    std::size_t length() const noexcept { return kBlockSize * blocks_compressed + block_length; }
    std::uint32_t start_flag() const noexcept;
  };

  void push_chaining_value(const Words& value, std::uint64_t total_chunks) noexcept;

  ChunkState chunk_;
  std::array<Words, kMaxDepth> stack_{};
  std::size_t stack_size_ = 0;
};

}  // namespace tavro::sdk
