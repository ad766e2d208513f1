#include "config/file_text.hpp"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavro::config::detail {
namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0
// when it is ill-formed; `*maximal` then holds the length of its longest
// prefix that could still begin a well-formed sequence (at least 1), which is
// what one replacement character stands for.
std::size_t sequence_length(std::string_view text, std::size_t* maximal) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  *maximal = 1;
  if (lead < 0x80) {
    return 1;
  }
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= text.size()) {
      return 0;
    }
    const unsigned char next = byte(i);
    if (next < low || next > high) {
      return 0;
    }
    low = 0x80;
    high = 0xBF;
    *maximal = i + 1;
  }
  return length;
}

// The system's text for an I/O error, with its number.
std::string errno_text(int error) {
  char buffer[256];
  const char* text = ::strerror_r(error, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(error) + ")";
}

}  // namespace

bool is_valid_utf8(std::string_view text) noexcept {
  while (!text.empty()) {
    std::size_t maximal = 0;
    const std::size_t length = sequence_length(text, &maximal);
    if (length == 0) {
      return false;
    }
    text.remove_prefix(length);
  }
  return true;
}

std::string lossy_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    std::size_t maximal = 0;
    const std::size_t length = sequence_length(text, &maximal);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      text.remove_prefix(maximal);
    } else {
      out.append(text.substr(0, length));
      text.remove_prefix(length);
    }
  }
  return out;
}

std::string display_path(const std::filesystem::path& path) { return lossy_utf8(path.native()); }

bool path_exists(const std::filesystem::path& path) noexcept {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

std::expected<std::string, std::string> read_utf8_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return std::unexpected(errno_text(errno));
  }
  std::string text;
  int error = 0;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      error = errno;
      break;
    }
  }
  ::close(fd);
  if (error != 0) {
    return std::unexpected(errno_text(error));
  }
  if (!is_valid_utf8(text)) {
    return std::unexpected("stream did not contain valid UTF-8");
  }
  return text;
}

}  // namespace tavro::config::detail
