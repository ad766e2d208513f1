#pragma once

// The configuration fuzz targets: the input is a user's configuration file,
// read as the kit reads one (a file layer over the embedded defaults,
// resolved, then read into the schema). The file lives in memory (memfd), so
// the fuzzer does no disk writes. A JSON file that reads also survives being
// written out and read again.

#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "cdk/config/manager.hpp"
#include "config/builder.hpp"
#include "config/layers.hpp"
#include "config/value.hpp"
#include "fuzz/fuzz_support.hpp"

namespace tavro::fuzz {

class MemoryFile {
 public:
  MemoryFile() : fd_(::memfd_create("config", MFD_CLOEXEC)) { require(fd_ >= 0, "memfd_create"); }
  ~MemoryFile() { ::close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // The file's path after it was given `content`.
  std::string hold(const std::uint8_t* data, std::size_t size) {
    require(::ftruncate(fd_, 0) == 0, "ftruncate");
    std::size_t done = 0;
    while (done < size) {
      const ssize_t written = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
      require(written > 0, "pwrite");
      done += static_cast<std::size_t>(written);
    }
    return "/proc/self/fd/" + std::to_string(fd_);
  }

 private:
  int fd_;
};

inline config::Result<config::ConfigLayer> read_layer(config::FileFormat format,
                                                      const std::uint8_t* data, std::size_t size) {
  static MemoryFile file;
  return config::FileLayer(file.hold(data, size)).with_format(format).build();
}

inline int read_config(config::FileFormat format, const std::uint8_t* data, std::size_t size) {
  auto layer = read_layer(format, data, size);
  if (!layer) {
    return 0;
  }
  const auto root = config::ConfigValue::object(layer->values);
  static const auto defaults = cdk::ConfigManager::create_default_layer();
  require(defaults.has_value(), "the embedded defaults do not read");
  auto layered = config::LayeredConfigBuilder()
                     .with_layer(*defaults)
                     .with_layer(*std::move(layer))
                     .build();
  const auto schema = cdk::ConfigManager("config", std::move(layered)).load();
  if (schema) {
    (void)cdk::ConfigUtils::get_rpc_url(*schema, std::nullopt);
  }

  if (format == config::FileFormat::Json) {
    const std::string text = config::ConfigValue::to_json_value(root).dump();
    auto again = read_layer(format, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    require(again.has_value(), "a written JSON configuration does not read back");
    require(config::ConfigValue::object(again->values) == root,
            "a written JSON configuration reads back to another");
  }
  return 0;
}

}  // namespace tavro::fuzz
