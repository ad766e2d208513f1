#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "config/value.hpp"

namespace tavro::config {

// Values show as their JSON text in failure messages (non-finite floats as 0).
inline void PrintTo(const ConfigValue& value, std::ostream* out) {
  *out << ConfigValue::to_json_value(value).dump();
}

}  // namespace tavro::config

namespace config_test {

// A value written as JSON text, members in the order written.
inline tavro::config::ConfigValue value(std::string_view json) {
  return tavro::config::ConfigValue::from_json_value(nlohmann::ordered_json::parse(json));
}

inline tavro::config::ConfigMap members(std::string_view json) {
  return *value(json).as_object();
}

// A fresh directory under the system's temporary directory, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavro-config-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  std::filesystem::path write(const std::string& name, std::string_view content) const {
    const auto file = path_ / name;
    std::ofstream(file, std::ios::binary) << content;
    return file;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace config_test
