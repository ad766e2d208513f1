#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tavro::config {

// A map from text keys to values that remembers the order in which keys were
// first inserted. Inserting a present key replaces its value where it stands.
// Lookups go through a hash index, so building a large table stays linear.
//
// `V` may be incomplete where the map is declared (a value tree holds maps of
// itself); members are instantiated only where they are used.
template <typename V>
class OrderedMap {
 public:
  using Entry = std::pair<std::string, V>;
  using const_iterator = typename std::vector<Entry>::const_iterator;
  using iterator = typename std::vector<Entry>::iterator;

  OrderedMap() = default;

  std::size_t size() const noexcept { return entries_.size(); }
  bool empty() const noexcept { return entries_.empty(); }

  const_iterator begin() const noexcept { return entries_.begin(); }
  const_iterator end() const noexcept { return entries_.end(); }
  iterator begin() noexcept { return entries_.begin(); }
  iterator end() noexcept { return entries_.end(); }

  const V* find(std::string_view key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }
  V* find(std::string_view key) {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }
  bool contains(std::string_view key) const { return index_.find(key) != index_.end(); }

  // Inserts or replaces; returns the stored value.
  V& insert(std::string key, V value) {
    if (auto it = index_.find(key); it != index_.end()) {
      auto& slot = entries_[it->second].second;
      slot = std::move(value);
      return slot;
    }
    index_.emplace(key, entries_.size());
    entries_.emplace_back(std::move(key), std::move(value));
    return entries_.back().second;
  }

  // The value under `key`, inserted as `make()` first when absent.
  template <typename Make>
  V& find_or_insert(std::string_view key, Make&& make) {
    if (auto it = index_.find(key); it != index_.end()) {
      return entries_[it->second].second;
    }
    return insert(std::string(key), make());
  }

  // Same entries in the same order.
  friend bool operator==(const OrderedMap& a, const OrderedMap& b) { return a.entries_ == b.entries_; }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept {
      return std::hash<std::string_view>{}(key);
    }
  };

  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> index_;
};

}  // namespace tavro::config
