#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "config/error.hpp"
#include "config/value.hpp"

namespace tavro::config {

// Where a layer came from. Kinds 2, 3 and 4 are the file kinds and carry a
// path; kind 7 carries a text; the others carry nothing.
class ConfigLayerSource {
 public:
  enum class Kind : std::uint8_t {
    Defaults,
    Reserved1,
    UserFile,
    PathKind3,
    PathKind4,
    Reserved5,
    Reserved6,
    TextKind7,
  };

  static ConfigLayerSource defaults() { return ConfigLayerSource(Kind::Defaults, {}); }
  static ConfigLayerSource reserved1() { return ConfigLayerSource(Kind::Reserved1, {}); }
  static ConfigLayerSource user_file(std::filesystem::path path) {
    return ConfigLayerSource(Kind::UserFile, std::move(path));
  }
  static ConfigLayerSource path_kind3(std::filesystem::path path) {
    return ConfigLayerSource(Kind::PathKind3, std::move(path));
  }
  static ConfigLayerSource path_kind4(std::filesystem::path path) {
    return ConfigLayerSource(Kind::PathKind4, std::move(path));
  }
  static ConfigLayerSource reserved5() { return ConfigLayerSource(Kind::Reserved5, {}); }
  static ConfigLayerSource reserved6() { return ConfigLayerSource(Kind::Reserved6, {}); }
  static ConfigLayerSource text_kind7(std::string text) {
    return ConfigLayerSource(Kind::TextKind7, std::move(text));
  }

  Kind kind() const noexcept { return kind_; }
  bool is_file_kind() const noexcept {
    return kind_ == Kind::UserFile || kind_ == Kind::PathKind3 || kind_ == Kind::PathKind4;
  }
  // The path of a file kind, else null.
  const std::filesystem::path* path() const noexcept { return std::get_if<std::filesystem::path>(&payload_); }
  // The text of `TextKind7`, else null.
  const std::string* text() const noexcept { return std::get_if<std::string>(&payload_); }

  // The same kind carrying `path` instead; kinds that carry no path are unchanged.
  ConfigLayerSource with_path(const std::filesystem::path& path) const;

  friend bool operator==(const ConfigLayerSource&, const ConfigLayerSource&) = default;

 private:
  using Payload = std::variant<std::monostate, std::filesystem::path, std::string>;
  ConfigLayerSource(Kind kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}

  Kind kind_;
  Payload payload_;
};

// One source of configuration: its top-level keys and values, where it came
// from, and the priority that places it among the other layers (its position
// among them when absent).
struct ConfigLayer {
  ConfigLayerSource source;
  ConfigMap values;
  std::optional<std::int32_t> priority;

  // The value at `key`: the top-level member named by the whole key when there
  // is one (such a key may contain full stops), else the member found by
  // following the dotted key's segments through nested Objects. Arrays are
  // never indexed. The result points into the layer.
  const ConfigValue* get_value(std::string_view key) const;
};

class FileFormat {
 public:
  enum Kind : std::uint8_t { Toml, Json, Yaml };

  constexpr FileFormat(Kind kind) noexcept : kind_(kind) {}
  constexpr operator Kind() const noexcept { return kind_; }

  // From the extension of the path's file name, ignoring case: toml, json,
  // yaml or yml. A name whose only full stop comes first (".toml") has none.
  static std::optional<FileFormat> from_extension(const std::filesystem::path& path);

 private:
  Kind kind_;
};

// Builds a layer from a TOML, JSON or YAML file whose root is a table.
class FileLayer {
 public:
  // A required `UserFile` layer at `path`, format from the extension, no priority.
  explicit FileLayer(std::filesystem::path path);

  // A file kind of source carries this layer's own path, whatever path it came with.
  FileLayer with_source(ConfigLayerSource source) &&;
  FileLayer with_required(bool required) &&;
  FileLayer with_priority(std::int32_t priority) &&;
  FileLayer with_format(FileFormat format) &&;

  // Reads the file once. A missing file that is not required gives an empty layer.
  Result<ConfigLayer> build() &&;

 private:
  ConfigLayerSource source_;
  std::filesystem::path path_;
  std::optional<std::int32_t> priority_;
  bool required_ = true;
  std::optional<FileFormat> format_;
};

// Builds a layer from values held in memory.
class InMemoryLayer {
 public:
  explicit InMemoryLayer(ConfigLayerSource source) : source_(std::move(source)) {}

  // Adds the entries in their order; a present key takes the new value in its place.
  InMemoryLayer with_config_values(ConfigMap values) &&;
  InMemoryLayer with_priority(std::int32_t priority) &&;

  ConfigLayer build() &&;

 private:
  ConfigLayerSource source_;
  ConfigMap values_;
  std::optional<std::int32_t> priority_;
};

}  // namespace tavro::config
