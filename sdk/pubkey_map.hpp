#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "core/panic.hpp"
#include "sdk/pubkey.hpp"

namespace tavro::sdk {

// A map from key to value that keeps its entries in the order they were first
// added, like a Python dict: an open-addressing table of entry numbers over a
// plain vector of entries.
//
// Message compilation looks a key up for every account of every instruction,
// against a few hundred keys at most. Hashing all 32 bytes makes a lookup one
// or two probes of a small array, where a tree compares whole keys at every
// level; std::hash<Pubkey> reads only the first 8 bytes, so keys that differ
// at the end (counters written big-endian, as tests and vanity keys are) would
// all collide there.
template <class Value>
class PubkeyMap {
 public:
  struct Entry {
    Pubkey key;
    Value value;
  };

  // Room for `count` keys before the table grows.
  explicit PubkeyMap(std::size_t count = 0) {
    entries_.reserve(count);
    resize_table(count);
  }

  // The entry of `key`, added with `value` when the key is new; the flag says
  // whether it was added.
  std::pair<Entry&, bool> try_emplace(const Pubkey& key, const Value& value) {
    std::size_t slot = home_of(key);
    for (; slots_[slot] != 0; slot = (slot + 1) & mask_) {
      Entry& entry = entries_[slots_[slot] - 1];
      if (same_key(entry.key, key)) {
        return {entry, false};
      }
    }
    return {add(key, value, slot), true};
  }

  const Value* find(const Pubkey& key) const noexcept {
    for (std::size_t slot = home_of(key); slots_[slot] != 0; slot = (slot + 1) & mask_) {
      const Entry& entry = entries_[slots_[slot] - 1];
      if (same_key(entry.key, key)) {
        return &entry.value;
      }
    }
    return nullptr;
  }

  std::size_t size() const noexcept { return entries_.size(); }
  // In the order the keys were first added.
  std::span<const Entry> entries() const noexcept { return entries_; }

 private:
  static std::uint64_t word(const Pubkey& key, std::size_t i) noexcept {
    std::uint64_t value;
    std::memcpy(&value, key.bytes().data() + 8 * i, sizeof value);
    return value;
  }

  // Pubkey's own == calls memcmp; four word compares inline to a few
  // instructions, and a lookup is little else.
  static bool same_key(const Pubkey& a, const Pubkey& b) noexcept {
    return ((word(a, 0) ^ word(b, 0)) | (word(a, 1) ^ word(b, 1)) | (word(a, 2) ^ word(b, 2)) |
            (word(a, 3) ^ word(b, 3))) == 0;
  }

  // The four words are multiplied by distinct odd constants and summed, and
  // the slot is read from the top bits, which every input bit reaches.
  std::size_t home_of(const Pubkey& key) const noexcept {
    const std::uint64_t mixed = word(key, 0) * 0x9E3779B97F4A7C15ULL + word(key, 1) * 0xC2B2AE3D27D4EB4FULL +
                                word(key, 2) * 0x165667B19E3779F9ULL + word(key, 3) * 0xD6E8FEB86659FD93ULL;
    return static_cast<std::size_t>(mixed >> shift_);
  }

  // `slot` is the free slot that the search for `key` ended on.
  Entry& add(const Pubkey& key, const Value& value, std::size_t slot) {
    if (room_ == 0) {
      resize_table(entries_.size() + 1);
      for (slot = home_of(key); slots_[slot] != 0; slot = (slot + 1) & mask_) {
      }
    }
    entries_.push_back({key, value});
    slots_[slot] = static_cast<std::uint32_t>(entries_.size());
    --room_;
    return entries_.back();
  }

  // A power of two at least four times `count`: a quarter full at most, a
  // search mostly ends on its first slot (the few keys named by every
  // instruction, the payer and the program, must not queue behind others),
  // and always ends on a free one. The entries are placed again.
  void resize_table(std::size_t count) {
    if (count >= std::numeric_limits<std::uint32_t>::max() / 8) {
      core::panic("too many keys for one key map");
    }
    std::size_t size = 16;
    unsigned bits = 4;
    while (size < count * kSlotsPerEntry) {
      size *= 2;
      ++bits;
    }
    slots_.assign(size, 0);
    mask_ = size - 1;
    shift_ = 64 - bits;
    room_ = size / kSlotsPerEntry - entries_.size();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      std::size_t slot = home_of(entries_[i].key);
      while (slots_[slot] != 0) {
        slot = (slot + 1) & mask_;
      }
      slots_[slot] = static_cast<std::uint32_t>(i + 1);
    }
  }

  static constexpr std::size_t kSlotsPerEntry = 4;

  std::vector<Entry> entries_;
  std::vector<std::uint32_t> slots_;  // entry number + 1; 0 marks a free slot
  std::size_t mask_ = 0;              // slots_.size() - 1
  unsigned shift_ = 64;               // 64 - log2(slots_.size())
  std::size_t room_ = 0;              // entries that fit before the table grows
};

}  // namespace tavro::sdk
