#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tavro::config::detail {

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or code
// points beyond U+10FFFF).
bool is_valid_utf8(std::string_view text) noexcept;

// `text` with every ill-formed subsequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view text);

// A path as shown in messages: its bytes as text, lossily.
std::string display_path(const std::filesystem::path& path);

// Whether the path's metadata can be read, following symbolic links.
bool path_exists(const std::filesystem::path& path) noexcept;

// The whole file as UTF-8 text, or the text of the I/O error.
std::expected<std::string, std::string> read_utf8_file(const std::filesystem::path& path);

}  // namespace tavro::config::detail
