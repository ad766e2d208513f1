#include "cdk/keyring/posix_files.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "core/secret.hpp"

namespace tavro::cdk::posix_files {
namespace {

std::unexpected<IoError> os_error() { return std::unexpected(IoError::from_errno(errno)); }

std::unexpected<WriteError> write_error(WriteError::Stage stage, int error_number = errno) {
  return std::unexpected(WriteError{stage, IoError::from_errno(error_number)});
}

bool write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Removes the temporary file on every path that does not publish it.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!path_.empty()) {
      ::unlink(path_.c_str());
    }
  }
  const char* c_str() const noexcept { return path_.c_str(); }
  void published() noexcept { path_.clear(); }

 private:
  std::string path_;
};

// Moves the temporary file onto the target unless something is there.
// renameat2 does that in one step; file systems without it get link(),
// which refuses an existing target just as well (the temporary name is
// then removed by its owner).
int publish_new(const TemporaryFile& temporary, const char* target, bool& renamed) {
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target, RENAME_NOREPLACE) == 0) {
    renamed = true;
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
    return -1;
  }
  renamed = false;
  return ::link(temporary.c_str(), target);
}

std::expected<void, IoError> sync_directory(const std::filesystem::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return os_error();
  }
  UniqueFd directory(fd);
  // Some file systems cannot flush a directory; the rename stands regardless.
  if (::fsync(fd) != 0 && errno != EINVAL) {
    return os_error();
  }
  return {};
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

std::expected<void, IoError> UniqueFd::close() {
  // Linux releases the descriptor even when close() fails: never retry it.
  if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR) {
    return os_error();
  }
  return {};
}

std::expected<UniqueFd, IoError> open_for_reading(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return os_error();
  }
  return UniqueFd(fd);
}

std::expected<UniqueFd, IoError> open_locked(const std::filesystem::path& path) {
  for (;;) {
    // NFS emulates flock with record locks, which need a file open for
    // writing; a file that may only be read still locks on local disks. A
    // folder opens only for reading, so that it fails at the read as it
    // does for the operations that only read.
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EISDIR)) {
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) {
      return os_error();
    }
    UniqueFd file(fd);
    while (::flock(fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        return os_error();
      }
    }
    struct stat held;
    struct stat current;
    if (::fstat(fd, &held) != 0 || ::stat(path.c_str(), &current) != 0) {
      return os_error();
    }
    if (held.st_dev == current.st_dev && held.st_ino == current.st_ino) {
      return file;
    }
  }
}

std::expected<std::string, IoError> read_all(int fd) {
  // Older keyring files hold their phrase in plain: no copy of the text is
  // left behind in freed memory, on success or failure.
  std::string content;
  char buffer[16384];
  struct WipeOnExit {
    std::string& content;
    char (&buffer)[16384];
    bool keep = false;
    ~WipeOnExit() {
      core::secure_wipe(buffer, sizeof buffer);
      if (!keep) {
        core::secure_wipe(content.data(), content.size());
      }
    }
  } guard{content, buffer};
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return os_error();
    }
    if (got == 0) {
      guard.keep = true;
      return std::move(content);
    }
    const auto size = static_cast<std::size_t>(got);
    if (content.size() + size > content.capacity()) {
      std::string larger;
      larger.reserve(std::max(content.capacity() * 2, content.size() + size));
      larger.append(content);
      core::secure_wipe(content.data(), content.size());
      content.swap(larger);
    }
    content.append(buffer, size);
  }
}

std::expected<void, WriteError> write_file_atomically(const std::filesystem::path& link_or_target,
                                                      std::string_view content, Publish publish) {
  using Stage = WriteError::Stage;
  // A keyring file may be a symbolic link to the real file elsewhere: that
  // file is the one to replace, or the link would be replaced by a copy and
  // the file it names would silently stop getting changes.
  std::filesystem::path target = link_or_target;
  struct stat link_status;
  if (publish == Publish::Replace && ::lstat(target.c_str(), &link_status) == 0 &&
      S_ISLNK(link_status.st_mode)) {
    std::error_code error;
    if (auto resolved = std::filesystem::canonical(target, error); !error) {
      target = std::move(resolved);
    }
  }
  const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
  std::string name = (dir / ".keyring-tmp-XXXXXX").string();
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) {
    return write_error(Stage::Create);
  }
  UniqueFd file(fd);
  TemporaryFile temporary(std::move(name));

  if (!write_all(file.get(), content) || ::fsync(file.get()) != 0) {
    return write_error(Stage::Write);
  }
  if (auto closed = file.close(); !closed) {
    return std::unexpected(WriteError{Stage::Write, std::move(closed).error()});
  }

  // Renaming puts the file under the target's name, so its failures (a name
  // too long for the file system, say) are failures to create that file.
  if (publish == Publish::Replace) {
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
      return write_error(Stage::Create);
    }
    temporary.published();
  } else {
    bool renamed = false;
    if (publish_new(temporary, target.c_str(), renamed) != 0) {
      return write_error(errno == EEXIST ? Stage::Exists : Stage::Create);
    }
    if (renamed) {
      temporary.published();
    }
  }

  // Without this the rename itself may not survive a crash. The new file is
  // in place by now, but the caller learns that it may not stay.
  if (auto synced = sync_directory(dir); !synced) {
    return std::unexpected(WriteError{Stage::Write, std::move(synced).error()});
  }
  return {};
}

std::expected<void, IoError> create_private_directories(const std::filesystem::path& dir) {
  struct stat status;
  if (::stat(dir.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    return {};
  }
  std::filesystem::path prefix;
  for (const auto& part : dir) {
    prefix /= part;
    if (::mkdir(prefix.c_str(), 0700) == 0) {
      continue;
    }
    const int error = errno;
    if (error != EEXIST || ::stat(prefix.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
      return std::unexpected(IoError::from_errno(error));
    }
  }
  return {};
}

}  // namespace tavro::cdk::posix_files
