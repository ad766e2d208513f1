#pragma once

#include <filesystem>
#include <optional>

namespace tavro::cdk {

// The user's directories as the platform reports them, looked up anew on
// every call (never cached), so that a changed environment is seen at once.
// Nothing is created.

// HOME when it is set and not empty, else the home directory of the user
// database's entry for the process's user.
std::optional<std::filesystem::path> user_home_dir();

// XDG_CONFIG_HOME when it holds an absolute path (the XDG rules ignore a
// relative one), else ".config" under the home directory.
std::optional<std::filesystem::path> user_config_dir();

}  // namespace tavro::cdk
