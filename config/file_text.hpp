#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tavro::config::detail {

// A path as shown in messages: its bytes as text, lossily.
std::string display_path(const std::filesystem::path& path);

// Whether the path's metadata can be read, following symbolic links.
bool path_exists(const std::filesystem::path& path) noexcept;

// The whole file as UTF-8 text, or the text of the I/O error. Opening does
// not wait (a FIFO does not block it); anything but a regular file is
// refused unread, and a file is read no further than its size when opened.
std::expected<std::string, std::string> read_utf8_file(const std::filesystem::path& path);

}  // namespace tavro::config::detail
