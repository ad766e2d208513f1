/*
 * Computes BLAKE3 hashes. update fills 64-byte blocks inside 1024-byte chunks and compresses each
 * full block into the chunk's chaining value. A full chunk is reduced to one value and pushed onto
 * a stack, where complete subtrees are merged by parent compressions. Blocks and chunks are closed
 * only once more input arrives, so the last block of the last chunk stays open for finalize to
 * mark. finalize folds that open chunk with the stacked values without changing any state, so
 * hashing may continue afterwards.
 */
#include "sdk/blake3.hpp"

#include <algorithm>
#include <bit>

namespace tavro::sdk {

namespace {

// The starting chaining value of every chunk and parent, and also the fixed words 8 to 11 of every
// compression state.
constexpr std::array<std::uint32_t, 8> kIv = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                                              0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};

// The reshuffle of message words between rounds: the new word i is the old word kPermutation[i].
constexpr std::array<std::size_t, 16> kPermutation = {2, 6, 3, 10, 7, 0, 4, 13,
                                                      1, 11, 12, 5, 9, 14, 15, 8};

// Domain flags, ORed into state word 15. A chunk's first block carries start and its last carries
// end, so a chunk of one block carries both.
constexpr std::uint32_t kChunkStart = 1 << 0;
constexpr std::uint32_t kChunkEnd = 1 << 1;
constexpr std::uint32_t kParent = 1 << 2;
constexpr std::uint32_t kRoot = 1 << 3;

using Words = std::array<std::uint32_t, 8>;
using BlockWords = std::array<std::uint32_t, 16>;

// A quarter-round over four state words and two message words; unsigned 32-bit arithmetic wraps,
// so each sum is taken mod 2^32.
inline void mix(std::array<std::uint32_t, 16>& s, std::size_t a, std::size_t b, std::size_t c,
                std::size_t d, std::uint32_t x, std::uint32_t y) {
  s[a] = s[a] + s[b] + x;
  s[d] = std::rotr(s[d] ^ s[a], 16);
  s[c] = s[c] + s[d];
  s[b] = std::rotr(s[b] ^ s[c], 12);
  s[a] = s[a] + s[b] + y;
  s[d] = std::rotr(s[d] ^ s[a], 8);
  s[c] = s[c] + s[d];
  s[b] = std::rotr(s[b] ^ s[c], 7);
}

// The compression function; returns the full 16-word state, whose first
// eight words are the next chaining value.
std::array<std::uint32_t, 16> compress(const Words& chaining_value, BlockWords m,
                                       std::uint64_t counter, std::uint32_t block_length,
                                       std::uint32_t flags) {
  // The state rows are the chaining value, four constant words, the 64-bit counter split into low
  // then high words, the block length and the flags.
  std::array<std::uint32_t, 16> s = {
      chaining_value[0], chaining_value[1], chaining_value[2], chaining_value[3],
      chaining_value[4], chaining_value[5], chaining_value[6], chaining_value[7],
      kIv[0],            kIv[1],            kIv[2],            kIv[3],
      static_cast<std::uint32_t>(counter), static_cast<std::uint32_t>(counter >> 32),
      block_length,      flags,
  };
  // Seven rounds, each mixing the four columns and then the four diagonals; the permutation after
  // the seventh round is never read.
  for (int round = 0; round < 7; ++round) {
    mix(s, 0, 4, 8, 12, m[0], m[1]);
    mix(s, 1, 5, 9, 13, m[2], m[3]);
    mix(s, 2, 6, 10, 14, m[4], m[5]);
    mix(s, 3, 7, 11, 15, m[6], m[7]);
    mix(s, 0, 5, 10, 15, m[8], m[9]);
    mix(s, 1, 6, 11, 12, m[10], m[11]);
    mix(s, 2, 7, 8, 13, m[12], m[13]);
    mix(s, 3, 4, 9, 14, m[14], m[15]);
    BlockWords permuted;
    for (std::size_t i = 0; i < 16; ++i) {
      permuted[i] = m[kPermutation[i]];
    }
    m = permuted;
  }
  // Feed-forward: the low half becomes the XOR of both halves and the high half is XORed with the
  // input chaining value, giving the 64-byte extended output.
  for (std::size_t i = 0; i < 8; ++i) {
    s[i] ^= s[i + 8];
    s[i + 8] ^= chaining_value[i];
  }
  return s;
}

// Reads the block as 16 little-endian words, so bytes 01 02 03 04 give the word 0x04030201.
BlockWords words_of(std::span<const std::uint8_t, 64> block) {
  BlockWords words;
  for (std::size_t i = 0; i < 16; ++i) {
    const std::uint8_t* p = block.data() + 4 * i;
    words[i] = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
               std::uint32_t(p[3]) << 24;
  }
  return words;
}

Words first_eight(const std::array<std::uint32_t, 16>& state) {
  Words words;
  std::copy_n(state.begin(), 8, words.begin());
  return words;
}

// A compression whose result is not yet decided: the chaining value of a
// chunk or parent, or, with the root flag, the final hash.
struct Output {
  Words chaining_value;
  BlockWords block;
  // The chunk index for chunk outputs; zero for parents.
  std::uint64_t counter;
  std::uint32_t block_length;
  std::uint32_t flags;

  Words next_chaining_value() const {
    return first_eight(compress(chaining_value, block, counter, block_length, flags));
  }
  Blake3::Digest root_hash() const {
    // The root compression always uses counter 0 and adds the root flag, and only state words 0 to
    // 7 are written out, each least significant byte first.
    const auto state = compress(chaining_value, block, 0, block_length, flags | kRoot);
    Blake3::Digest digest;
    for (std::size_t i = 0; i < 8; ++i) {
      for (std::size_t j = 0; j < 4; ++j) {
        digest[4 * i + j] = static_cast<std::uint8_t>(state[i] >> (8 * j));
      }
    }
    return digest;
  }
};

// Both child chaining values fill the 16-word block, keyed by kIv, with block length 64 and the
// parent flag.
Output parent_output(const Words& left, const Words& right) {
  BlockWords block;
  std::copy(left.begin(), left.end(), block.begin());
  std::copy(right.begin(), right.end(), block.begin() + 8);
  return Output{kIv, block, 0, 64, kParent};
}

}  // namespace

std::uint32_t Blake3::ChunkState::start_flag() const noexcept {
  // Only the block compressed while no block of this chunk has been compressed yet gets the
  // chunk-start flag.
  return blocks_compressed == 0 ? kChunkStart : 0;
}

Blake3::Blake3() noexcept { chunk_.chaining_value = kIv; }

void Blake3::push_chaining_value(const Words& value, std::uint64_t total_chunks) noexcept {
  // Each trailing zero bit of the chunk count closes one complete subtree.
  Words merged = value;
  // A count of 4 (binary 100) gives two merges: chunk 3 with chunk 2, then that result with the
  // stored parent of chunks 0 and 1. A count of 3 (binary 11) merges nothing, so the stack holds
  // one value per set bit of the count.
  while ((total_chunks & 1) == 0) {
    merged = parent_output(stack_[--stack_size_], merged).next_chaining_value();
    total_chunks >>= 1;
  }
  stack_[stack_size_++] = merged;
}

void Blake3::update(std::span<const std::uint8_t> input) noexcept {
  while (!input.empty()) {
    // A full chunk is closed only once more input shows it is not the last.
    if (chunk_.length() == kChunkSize) {
      const Output output{chunk_.chaining_value, words_of(chunk_.block), chunk_.counter,
                          kBlockSize, chunk_.start_flag() | kChunkEnd};
      // Chunk counters start at 0, so counter + 1 is the number of chunks closed so far and also
      // the counter of the next chunk.
      const std::uint64_t total_chunks = chunk_.counter + 1;
      push_chaining_value(output.next_chaining_value(), total_chunks);
      chunk_ = ChunkState{.chaining_value = kIv, .counter = total_chunks};
    }
    // Likewise a full block is compressed only when more input follows it.
    if (chunk_.block_length == kBlockSize) {
      // The full block is compressed without chunk-end because input follows it. The buffer is
      // then zeroed so that a shorter final block is padded with zeros.
      chunk_.chaining_value = first_eight(compress(chunk_.chaining_value, words_of(chunk_.block),
                                                   chunk_.counter, kBlockSize, chunk_.start_flag()));
      ++chunk_.blocks_compressed;
      chunk_.block.fill(0);
      chunk_.block_length = 0;
    }
    // Copies at most what fits in the current block, so one loop pass moves no more than 64 bytes.
    const std::size_t take = std::min(kBlockSize - chunk_.block_length, input.size());
    std::copy_n(input.begin(), take, chunk_.block.begin() + chunk_.block_length);
    chunk_.block_length += take;
    input = input.subspan(take);
  }
}

Blake3::Digest Blake3::finalize() const noexcept {
  // The open chunk is always treated as the last one, even when it is empty; empty input gives
  // block length 0 with the start and end flags.
  Output output{chunk_.chaining_value, words_of(chunk_.block), chunk_.counter,
                static_cast<std::uint32_t>(chunk_.block_length), chunk_.start_flag() | kChunkEnd};
  // Walks from the newest stacked subtree to the oldest, making the current output the right child
  // each time. Only the final output gets the root flag, so input of at most one chunk is hashed
  // as a root chunk.
  for (std::size_t i = stack_size_; i-- > 0;) {
    output = parent_output(stack_[i], output.next_chaining_value());
  }
  return output.root_hash();
}

}  // namespace tavro::sdk
