/*
 * Finds the user's home and configuration directories, preferring the environment and falling back
 * to the user database through getpwuid_r only for the home directory.
 */
#include "cdk/config/user_dirs.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace tavro::cdk {

namespace {

// The user database's home directory of the process's user.
std::optional<std::filesystem::path> home_from_user_database() {
  // sysconf answers -1 when it has no suggested size, and 4096 bytes is the starting size then.
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
  constexpr std::size_t kMaxBuffer = std::size_t{1} << 20;
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    const int status = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    // ERANGE means the entry did not fit, so the buffer doubles (4096, 8192, and so on) until it
    // reaches 1 MiB; an ERANGE at that size falls through and gives nullopt.
    if (status == ERANGE && buffer.size() < kMaxBuffer) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    // An unknown user (status 0 with found null) and an empty home directory also give nullopt.
    if (status != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
      return std::nullopt;
    }
    return std::filesystem::path(found->pw_dir);
  }
}

}  // namespace

std::optional<std::filesystem::path> user_home_dir() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    return std::filesystem::path(home);
  }
  return home_from_user_database();
}

std::optional<std::filesystem::path> user_config_dir() {
  // Only the first character is checked: "/x" is used as it stands, while "x" or an empty value
  // falls back to the home directory.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
    return std::filesystem::path(xdg);
  }
  auto home = user_home_dir();
  if (!home) {
    return std::nullopt;
  }
  return *home / ".config";
}

}  // namespace tavro::cdk
