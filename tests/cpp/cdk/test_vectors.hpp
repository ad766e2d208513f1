#pragma once

#include <cstdint>
#include <fstream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tests/cpp/support/hex.hpp"

// Helpers for the known-answer vectors under tests/cpp/data/cdk (written by
// generate_vectors.py there).
namespace tavro::test {

inline nlohmann::ordered_json load_vectors(const std::string& name) {
  std::ifstream file(std::string(TAVRO_TEST_DATA_DIR) + "/cdk/" + name);
  if (!file) {
    throw std::runtime_error("missing test vectors " + name);
  }
  return nlohmann::ordered_json::parse(file);
}

inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace tavro::test
