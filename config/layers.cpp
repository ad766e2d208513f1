/*
 * Turns configuration sources into ConfigLayers. A FileLayer checks its path, reads the file as
 * UTF-8, picks TOML, JSON or YAML from its set format or its extension, parses it, and keeps the
 * root object's members as the layer's values. An InMemoryLayer takes its values directly. Both
 * builders are chained on rvalues and consumed by build(). Parsed documents are checked against
 * the nesting limit before use, and get_value looks a key up whole or as a dot-separated path.
 */
#include "config/layers.hpp"

#include "core/utf8.hpp"

#include <fmt/format.h>

#include "config/file_text.hpp"
#include "config/readers.hpp"
#include "core/diagnostics.hpp"

namespace tavro::config {
namespace {

namespace diag = core::diag;

constexpr std::string_view kTraceTarget = "tavro_modular_config::layers";

// The reader's text goes in as the cause, so to_string shows only the file-level message and
// chain() shows both.
ConfigError parse_failure(std::string_view format, const std::string& path, std::string cause) {
  return ConfigError(fmt::format("Failed to parse {} config file: {}", format, path), std::move(cause));
}

// The root of a parsed document as the layer's values, or the root error.
Result<ConfigMap> root_members(ConfigValue root, std::string_view not_an_object) {
  if (auto* members = root.as_object()) {
    return std::move(*members);
  }
  return std::unexpected(ConfigError(std::string(not_an_object)));
}

Result<ConfigMap> parse_toml(const std::string& text, const std::string& path) {
  auto table = detail::read_toml(text);
  if (!table) {
    return std::unexpected(parse_failure("TOML", path, std::move(table.error())));
  }
  auto root = ConfigValue::from_toml_value(*table);
  // The depth check runs before root_members, so a document nested too deep fails as a parse
  // failure of this file.
  if (detail::nests_too_deep(root)) {
    return std::unexpected(parse_failure("TOML", path, detail::nesting_message()));
  }
  return root_members(std::move(root), "TOML root must be a table/object");
}

Result<ConfigMap> parse_yaml(const std::string& text, const std::string& path) {
  auto document = detail::read_yaml(text);
  if (!document) {
    return std::unexpected(parse_failure("YAML", path, std::move(document.error())));
  }
  auto root = ConfigValue::from_serializable(*document);
  // A conversion error is passed on as it is, without the file's path.
  if (!root) {
    return std::unexpected(std::move(root.error()));
  }
  if (detail::nests_too_deep(*root)) {
    return std::unexpected(parse_failure("YAML", path, detail::nesting_message()));
  }
  return root_members(std::move(*root), "YAML root must be an object/mapping");
}

Result<ConfigMap> parse_json(const std::string& text, const std::string& path) {
  auto document = detail::read_json(text);
  if (!document) {
    return std::unexpected(parse_failure("JSON", path, std::move(document.error())));
  }
  auto root = ConfigValue::from_serializable(*document);
  if (!root) {
    return std::unexpected(std::move(root.error()));
  }
  if (detail::nests_too_deep(*root)) {
    return std::unexpected(parse_failure("JSON", path, detail::nesting_message()));
  }
  return root_members(std::move(*root), "JSON root must be an object");
}

}  // namespace

ConfigLayerSource ConfigLayerSource::with_path(const std::filesystem::path& path) const {
  if (!is_file_kind()) {
    return *this;
  }
  return ConfigLayerSource(kind_, path);
}

// A key stored with dots in its name wins over the nested path: "a.b" returns values["a.b"] if it
// exists, otherwise values["a"]["b"].
const ConfigValue* ConfigLayer::get_value(std::string_view key) const {
  if (const auto* whole = values.find(key)) {
    return whole;
  }
  auto dot = key.find('.');
  if (dot == std::string_view::npos) {
    return nullptr;
  }
  const ConfigValue* current = values.find(key.substr(0, dot));
  while (current != nullptr) {
    key.remove_prefix(dot + 1);
    const auto* members = current->as_object();
    // Every segment but the last must name an object, so a scalar in the middle of the path gives
    // null.
    if (members == nullptr) {
      return nullptr;
    }
    dot = key.find('.');
    current = members->find(key.substr(0, dot));
    // At the last segment, the lookup result is the answer, whether found or not.
    if (dot == std::string_view::npos) {
      return current;
    }
  }
  return nullptr;
}

std::optional<FileFormat> FileFormat::from_extension(const std::filesystem::path& path) {
  const std::string name = path.filename().native();
  const auto dot = name.rfind('.');
  // A hidden name with no further dot (".toml") and ".." have no extension; "x.TOML" becomes
  // "toml" below.
  if (name == ".." || dot == std::string::npos || dot == 0) {
    return std::nullopt;
  }
  std::string extension = name.substr(dot + 1);
  if (!core::is_valid_utf8(extension)) {
    return std::nullopt;
  }
  // ASCII lower-casing decides as full Unicode lower-casing would: no other
  // character lower-cases to a letter of these four names.
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  if (extension == "toml") return FileFormat::Toml;
  if (extension == "json") return FileFormat::Json;
  if (extension == "yaml" || extension == "yml") return FileFormat::Yaml;
  return std::nullopt;
}

FileLayer::FileLayer(std::filesystem::path path)
    : source_(ConfigLayerSource::user_file({})), path_(std::move(path)) {}

FileLayer FileLayer::with_source(ConfigLayerSource source) && {
  // The layer's own path replaces the given source's path, but only for file kinds, since
  // with_path leaves other kinds as they are.
  source_ = source.with_path(path_);
  return std::move(*this);
}

FileLayer FileLayer::with_required(bool required) && {
  required_ = required;
  return std::move(*this);
}

FileLayer FileLayer::with_priority(std::int32_t priority) && {
  priority_ = priority;
  return std::move(*this);
}

FileLayer FileLayer::with_format(FileFormat format) && {
  format_ = format;
  return std::move(*this);
}

Result<ConfigLayer> FileLayer::build() && {
  const std::string shown = detail::display_path(path_);
  // A missing optional file still makes a layer with no values, keeping its source and priority.
  if (!detail::path_exists(path_)) {
    if (required_) {
      return std::unexpected(ConfigError(fmt::format("Required config file does not exist: {}", shown)));
    }
    return ConfigLayer{source_.with_path(path_), {}, priority_};
  }

  // The message is formatted only when trace output for this target is on.
  if (diag::enabled(diag::Level::Trace, kTraceTarget)) {
    diag::event(diag::Level::Trace, kTraceTarget, fmt::format("Loading config layer from file: {}", shown));
  }

  // A read failure keeps the I/O error text as the cause.
  auto text = detail::read_utf8_file(path_);
  if (!text) {
    return std::unexpected(
        ConfigError(fmt::format("Failed to read config file: {}", shown), std::move(text.error())));
  }

  // A format set explicitly wins over the extension; "conf.txt" with no format set fails here.
  const auto format = format_ ? format_ : FileFormat::from_extension(path_);
  if (!format) {
    return std::unexpected(ConfigError(fmt::format("Could not determine file format for: {}", shown)));
  }

  Result<ConfigMap> values = [&] {
    switch (*format) {
      case FileFormat::Toml:
        return parse_toml(*text, shown);
      case FileFormat::Json:
        return parse_json(*text, shown);
      // Yaml falls out of the switch, so the lambda ends in a return on every path.
      case FileFormat::Yaml:
        break;
    }
    return parse_yaml(*text, shown);
  }();
  if (!values) {
    return std::unexpected(std::move(values.error()));
  }
  return ConfigLayer{source_.with_path(path_), std::move(*values), priority_};
}

InMemoryLayer InMemoryLayer::with_config_values(ConfigMap values) && {
  // Values are added to those already held, so chained calls accumulate; each entry is moved out
  // of the argument.
  for (auto& [key, value] : values) {
    values_.insert(std::move(key), std::move(value));
  }
  return std::move(*this);
}

InMemoryLayer InMemoryLayer::with_priority(std::int32_t priority) && {
  priority_ = priority;
  return std::move(*this);
}

ConfigLayer InMemoryLayer::build() && { return ConfigLayer{std::move(source_), std::move(values_), priority_}; }

}  // namespace tavro::config
