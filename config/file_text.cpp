#include "config/file_text.hpp"

#include "core/os_error.hpp"
#include "core/utf8.hpp"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavro::config::detail {
namespace {

}  // namespace

std::string display_path(const std::filesystem::path& path) { return core::lossy_utf8(path.native()); }

bool path_exists(const std::filesystem::path& path) noexcept {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

std::expected<std::string, std::string> read_utf8_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return std::unexpected(core::os_error_text(errno));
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
    return std::unexpected(core::os_error_text(error));
  }
  if (!core::is_valid_utf8(text)) {
    return std::unexpected("stream did not contain valid UTF-8");
  }
  return text;
}

}  // namespace tavro::config::detail
