#include "config/readers.hpp"

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "json/value.hpp"

namespace tavro::config::detail {
namespace {

using Json = nlohmann::ordered_json;

// Objects with more members than this find repeated keys through a hash
// index; smaller ones are searched in place.
constexpr std::size_t kIndexedMembers = 16;

// Builds the document from the parser's events. The library's own builder
// inserts every member through a linear search of its object, so reading an
// object of n members costs O(n^2); this one appends, searching large objects
// through an index. A repeated key keeps its last value at the place where
// it first stood, as the library's builder does. It also stops at the depth
// limit, so that the conversions after it can recurse safely, and keeps the
// parser's error (syntax or number range) as text rather than as an exception.
class DocumentBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  bool null() { return put(nullptr); }
  bool boolean(bool value) { return put(value); }
  bool number_integer(number_integer_t value) { return put(value); }
  bool number_unsigned(number_unsigned_t value) { return put(value); }
  bool number_float(number_float_t value, const string_t&) { return put(value); }
  bool string(string_t& value) { return put(std::move(value)); }
  bool binary(binary_t&) { return put(nullptr); }  // JSON text has none

  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(string_t& key) {
    Container& object = open_.back();
    auto& members = json::members_of(*object.value);
    if (const auto found = find_member(object, members, key)) {
      pending_ = &members[*found].second;
      return true;
    }
    if (!object.index.empty() || members.size() >= kIndexedMembers) {
      if (object.index.empty()) {
        for (std::size_t i = 0; i < members.size(); ++i) {
          object.index.emplace(members[i].first, i);
        }
      }
      object.index.emplace(key, members.size());
    }
    members.emplace_back(std::move(key), nullptr);
    pending_ = &members.back().second;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    // Drop the library's "[json.exception.parse_error.101] " tag.
    std::string_view message = error.what();
    if (message.starts_with('[')) {
      if (const auto end = message.find("] "); end != std::string_view::npos) {
        message.remove_prefix(end + 2);
      }
    }
    error_ = message;
    return false;
  }

  Json& root() noexcept { return root_; }
  std::string& error() noexcept { return error_; }

 private:
  struct Container {
    Json* value;
    std::unordered_map<std::string, std::size_t> index;
  };

  static std::optional<std::size_t> find_member(const Container& object, const json::Members& members,
                                                const std::string& key) {
    if (!object.index.empty()) {
      const auto found = object.index.find(key);
      return found == object.index.end() ? std::nullopt : std::optional(found->second);
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (members[i].first == key) {
        return i;
      }
    }
    return std::nullopt;
  }

  // Stores a value where the document expects the next one. Containers are
  // not moved while they are open: only the innermost one grows.
  template <typename T>
  Json* place(T&& value) {
    if (open_.empty()) {
      root_ = std::forward<T>(value);
      return &root_;
    }
    Json& container = *open_.back().value;
    if (container.is_array()) {
      container.get_ref<Json::array_t&>().emplace_back(std::forward<T>(value));
      return &container.get_ref<Json::array_t&>().back();
    }
    *pending_ = std::forward<T>(value);
    return pending_;
  }

  template <typename T>
  bool put(T&& value) {
    place(std::forward<T>(value));
    return true;
  }

  bool open(Json empty) {
    if (open_.size() >= kMaxNesting) {
      error_ = nesting_message();
      return false;
    }
    open_.push_back({place(std::move(empty)), {}});
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  Json root_;
  std::vector<Container> open_;  // innermost last
  Json* pending_ = nullptr;      // the member whose key was read last
  std::string error_;
};

}  // namespace

std::expected<nlohmann::ordered_json, std::string> read_json(std::string_view text) {
  DocumentBuilder builder;
  // The parser is iterative and reports every failure through the builder;
  // only memory exhaustion can still throw.
  if (!Json::sax_parse(text, &builder)) {
    return std::unexpected(std::move(builder.error()));
  }
  return std::move(builder.root());
}

}  // namespace tavro::config::detail
