#pragma once

// The text readers behind file layers. Each returns the parsed document, or
// the text of what went wrong (the reader's own message, or one of ours for
// documents too deep or too large to take in), which becomes the cause of the
// layer's error.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <toml++/toml.h>
#include <yaml-cpp/yaml.h>

#include "config/value.hpp"

namespace tavro::config::detail {

// How deep a configuration file may nest. A level is an array element or one
// segment of a member's key: keys are split at their full stops when the
// resolved configuration is rebuilt, so "a.b" = {...} nests as deep as a = {b = {...}}.
inline constexpr std::size_t kMaxNesting = 128;

// Aliases may repeat at most this much of a YAML document: one unit for every
// value and one for every byte of scalar text they copy.
inline constexpr std::size_t kMaxAliasExpansion = std::size_t{1} << 22;

std::string nesting_message();

std::expected<toml::table, std::string> read_toml(std::string_view text);
std::expected<nlohmann::ordered_json, std::string> read_json(std::string_view text);
// Exactly one YAML document (an empty text is a null document).
std::expected<YAML::Node, std::string> read_yaml(std::string_view text);

// Whether a path below `value` is longer than `kMaxNesting` levels.
bool nests_too_deep(const ConfigValue& value);

}  // namespace tavro::config::detail
