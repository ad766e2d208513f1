#include "cdk/keyring/posix_files.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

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

// A FIFO would block open() until a writer comes; O_NONBLOCK makes open
// return at once (read() would block too, but nothing but a regular file is
// read). O_NOCTTY keeps a terminal from becoming the controlling one. Regular
// files ignore O_NONBLOCK; it is cleared anyway so that no file system's
// locking rules make a later read fail with EAGAIN.
int open_without_waiting(const std::filesystem::path& path, int access) {
  const int fd = ::open(path.c_str(), access | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd >= 0) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
  }
  return fd;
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

bool names_same_file(int fd, const std::string& path) {
  struct stat held;
  struct stat named;
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Temporary files are named kTemporaryPrefix and six characters (mkostemp's).
constexpr std::string_view kTemporaryPrefix = ".keyring-tmp-";
constexpr std::size_t kTemporaryNameSize = kTemporaryPrefix.size() + 6;

// A writer holds an exclusive flock on its temporary file from creation until
// it is renamed or removed; the kernel drops the lock when the writer dies. A
// temporary file whose lock can be taken is thus abandoned, by a writer
// killed before it could rename or remove it, and holds a whole copy of a
// keyring: it is removed. A writer takes its lock only after creating the
// file, so it checks after locking that the name is still its file, and
// starts over with a new one when a cleaner removed it meanwhile.
void remove_abandoned_temporaries(const std::filesystem::path& dir) {
  std::error_code error;
  std::filesystem::directory_iterator entries(dir, error);
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    const std::string name = entries->path().filename().string();
    if (name.size() != kTemporaryNameSize || !name.starts_with(kTemporaryPrefix)) {
      continue;
    }
    const std::string path = entries->path().string();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
      continue;
    }
    UniqueFd file(fd);
    struct stat status;
    // A file system without flock keeps every temporary: none can be told abandoned.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      continue;
    }
    if (names_same_file(fd, path)) {
      ::unlink(path.c_str());
    }
  }
}

// A new temporary file in `dir` (mode 0600), locked, and its path.
std::expected<std::pair<UniqueFd, std::string>, IoError> create_temporary(const std::filesystem::path& dir) {
  for (;;) {
    std::string name = (dir / (std::string(kTemporaryPrefix) + "XXXXXX")).string();
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
      return os_error();
    }
    UniqueFd file(fd);
    int locked;
    while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    // Without flock no cleaner can take the file either: it is safe unlocked.
    if (locked != 0 || names_same_file(fd, name)) {
      return std::pair{std::move(file), std::move(name)};
    }
  }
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
  const int fd = open_without_waiting(path, O_RDONLY);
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
    int fd = open_without_waiting(path, O_RDWR);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EISDIR)) {
      fd = open_without_waiting(path, O_RDONLY);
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
  // Anything but a regular file is refused before it is read: a FIFO would
  // block the read forever, a device such as /dev/zero never ends. A folder
  // gives the error that reading it would give.
  struct stat status;
  if (::fstat(fd, &status) != 0) {
    return os_error();
  }
  if (S_ISDIR(status.st_mode)) {
    return std::unexpected(IoError::from_errno(EISDIR));
  }
  if (!S_ISREG(status.st_mode)) {
    return std::unexpected(IoError::custom("not a regular file"));
  }
  // A file that grows while it is read is read up to its size at the start:
  // a writer appending without end cannot make this read grow without end.
  const auto limit = static_cast<std::uint64_t>(std::max<off_t>(status.st_size, 0));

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
    const std::uint64_t left = limit - content.size();
    const ssize_t got =
        left == 0 ? 0 : ::read(fd, buffer, static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof buffer)));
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
  if (publish == Publish::Replace) {
    remove_abandoned_temporaries(dir);
  }
  auto created = create_temporary(dir);
  if (!created) {
    return std::unexpected(WriteError{Stage::Create, std::move(created).error()});
  }
  // Closed only once the temporary is published or removed: its lock tells
  // other writers that it is not abandoned.
  UniqueFd file = std::move(created->first);
  TemporaryFile temporary(std::move(created->second));

  if (!write_all(file.get(), content) || ::fsync(file.get()) != 0) {
    return write_error(Stage::Write);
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

  // The file is in place by now, but the caller learns that it may not stay:
  // a failing close may have lost written data (on NFS), and without flushing
  // the folder the rename itself may not survive a crash.
  if (auto closed = file.close(); !closed) {
    return std::unexpected(WriteError{Stage::Write, std::move(closed).error()});
  }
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
      // Until its parent is flushed, a new folder (and every file later put
      // in it) may vanish in a power loss, even after those files are flushed.
      const auto parent = prefix.has_parent_path() ? prefix.parent_path() : std::filesystem::path(".");
      // A parent that may not be read cannot be flushed; the folder stands regardless.
      if (auto synced = sync_directory(parent); !synced && synced.error().code != EACCES) {
        return std::unexpected(std::move(synced).error());
      }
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
