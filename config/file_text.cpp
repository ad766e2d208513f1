#include "config/file_text.hpp"

#include "core/os_error.hpp"
#include "core/utf8.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavro::config::detail {

std::string display_path(const std::filesystem::path& path) { return core::lossy_utf8(path.native()); }

bool path_exists(const std::filesystem::path& path) noexcept {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

std::expected<std::string, std::string> read_utf8_file(const std::filesystem::path& path) {
  // A FIFO would block open() until a writer comes, and reading it or a
  // device such as /dev/zero might never end: nothing but a regular file is
  // read, and no further than its size when it was opened.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    return std::unexpected(core::os_error_text(errno));
  }
  struct stat status;
  if (::fstat(fd, &status) != 0) {
    const int error = errno;
    ::close(fd);
    return std::unexpected(core::os_error_text(error));
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    // A folder gives the error that reading it would give.
    return std::unexpected(S_ISDIR(status.st_mode) ? core::os_error_text(EISDIR) : "not a regular file");
  }
  const auto limit = static_cast<std::size_t>(std::max<off_t>(status.st_size, 0));
  std::string text;
  int error = 0;
  char buffer[1 << 16];
  while (text.size() < limit) {
    const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, limit - text.size()));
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
