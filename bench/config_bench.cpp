// Times the configuration's costs against the size of one table: reading a
// JSON file whose table holds n keys, and one URL lookup over it (resolving
// the layers and reading the result into the schema, as every lookup does).
// Each is timed at n and 8n keys; a linear cost shows a ratio near 8.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <fmt/format.h>

#include "cdk/config/manager.hpp"
#include "config/builder.hpp"
#include "config/layers.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tavro;

template <class Work>
double seconds(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A user file whose URL table holds `keys` networks.
fs::path write_table(const fs::path& dir, std::size_t keys) {
  const fs::path path = dir / fmt::format("config-{}.json", keys);
  std::ofstream out(path);
  out << R"({"cdk": {"network": "localnet", "rpc_urls": {)";
  for (std::size_t i = 0; i < keys; ++i) {
    out << fmt::format(R"("net{}": "http://127.0.0.1:{}", )", i, i % 65536);
  }
  out << R"("localnet": "http://127.0.0.1:8899"}}})";
  return path;
}

struct Costs {
  double read;
  double lookup;
};

Costs measure(const fs::path& path) {
  Costs costs{};
  config::Result<config::ConfigLayer> layer = std::unexpected(config::ConfigError("unread"));
  costs.read = seconds([&] { layer = config::FileLayer(path).build(); });
  if (!layer) {
    std::fprintf(stderr, "%s\n", layer.error().chain().c_str());
    std::exit(1);
  }
  const cdk::ConfigManager manager(path, config::LayeredConfigBuilder()
                                             .with_layer(*cdk::ConfigManager::create_default_layer())
                                             .with_layer(*std::move(layer))
                                             .build());
  costs.lookup = seconds([&] {
    const auto schema = manager.load();
    if (!schema || cdk::ConfigUtils::get_rpc_url(*schema, "localnet").value_or("") != "http://127.0.0.1:8899") {
      std::fprintf(stderr, "lookup failed\n");
      std::exit(1);
    }
  });
  return costs;
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / fmt::format("tavro-config-bench-{}", ::getpid());
  fs::create_directories(dir);
  for (const std::size_t keys : {12500, 100000}) {
    const Costs small = measure(write_table(dir, keys));
    const Costs large = measure(write_table(dir, 8 * keys));
    std::printf("read JSON table   %7zu -> %7zu keys: %8.3f s -> %8.3f s (x%.1f)\n", keys, 8 * keys,
                small.read, large.read, large.read / small.read);
    std::printf("URL lookup        %7zu -> %7zu keys: %8.3f s -> %8.3f s (x%.1f)\n", keys, 8 * keys,
                small.lookup, large.lookup, large.lookup / small.lookup);
  }
  fs::remove_all(dir);
}
