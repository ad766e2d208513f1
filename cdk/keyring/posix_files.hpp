#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "cdk/error.hpp"

// The file-system steps of the file keyring provider, in POSIX terms, so that
// the provider reads as its operations: whole-file reads, a lock that
// serialises read-modify-write cycles across threads and processes, and
// writes that never leave a half-written file behind.
namespace tavro::cdk::posix_files {

// An open file descriptor, closed on destruction (which also drops its lock).
class UniqueFd {
 public:
  UniqueFd() noexcept = default;
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }
  // Closes now, reporting the error close() gives (written data may be lost then).
  std::expected<void, IoError> close();

 private:
  int fd_ = -1;
};

// Opens without waiting: a FIFO at `path` does not block the call.
std::expected<UniqueFd, IoError> open_for_reading(const std::filesystem::path& path);

// Opens `path` and holds an exclusive advisory lock (flock) on
// it, opened as open_for_reading does. Every writer of an existing file takes this lock before reading, so
// read-modify-write cycles on one file run one after the other. Writers
// replace the file by renaming, so a waiter may wake up holding the lock on
// a file that is no longer at `path`: it then opens the path again.
std::expected<UniqueFd, IoError> open_locked(const std::filesystem::path& path);

// The whole content of a regular file from the current position, read up to
// the file's size when the call starts; anything else (a FIFO, a device, a
// folder) is refused unread. No partial copy of it is left in freed memory
// (the caller wipes the result when done).
std::expected<std::string, IoError> read_all(int fd);

enum class Publish : std::uint8_t {
  Replace,    // rename over the file at the target, if any
  CreateNew,  // fail with Stage::Exists when the target exists
};

struct WriteError {
  enum class Stage : std::uint8_t { Create, Write, Exists };
  Stage stage;
  IoError error;
};

// Writes `content` so that readers see either the old file or the whole new
// one, even after a crash: a new file beside the target (mode 0600, a name
// starting with "." that does not end in the target's extension), written
// and flushed to disk, then renamed onto the target, then the folder flushed.
// On failure the new file is removed and the target is as it was. When
// replacing, a target that is a symbolic link is followed: the file it names
// is replaced and the link stays. A replacing write first removes the
// temporary files that writers killed before their rename left in the
// folder; the temporary of a writer still running is never taken for one.
std::expected<void, WriteError> write_file_atomically(const std::filesystem::path& target,
                                                      std::string_view content, Publish publish);

// Creates `dir` with its missing parents, each with mode 0700 (narrowed by
// the file-creation mask) and flushed into its parent. An existing directory
// is fine.
std::expected<void, IoError> create_private_directories(const std::filesystem::path& dir);

}  // namespace tavro::cdk::posix_files
