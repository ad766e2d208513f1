// The values read from a key file may be a secret key: no heap block that
// held them is given back unwiped, whether the file reads as a key pair or
// fails at its elements, after its array or at its count. Every C++ heap
// block freed while a read is watched is searched for the key's first bytes.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

#include "embedded_python.hpp"
#include "py/registry.hpp"

namespace {

constexpr unsigned char kKeyStart[] = {167, 60, 145, 94, 210, 8, 107, 244};

std::atomic<bool> watching{false};
std::atomic<int> unwiped_blocks{0};

void inspect(const void* block, std::size_t size) noexcept {
  if (block == nullptr || !watching.load(std::memory_order_relaxed)) {
    return;
  }
  const auto* bytes = static_cast<const unsigned char*>(block);
  if (std::search(bytes, bytes + size, std::begin(kKeyStart), std::end(kKeyStart)) != bytes + size) {
    unwiped_blocks.fetch_add(1, std::memory_order_relaxed);
  }
}

}  // namespace

// The program's deallocation functions, replaced (the allocation functions
// stay the standard ones, which take their memory from malloc).
void operator delete(void* block) noexcept {
  inspect(block, block ? malloc_usable_size(block) : 0);
  std::free(block);
}
void operator delete(void* block, std::size_t size) noexcept {
  inspect(block, size);
  std::free(block);
}

namespace {

using namespace tavro;
using py::testing::outcome;

std::string key_file(const std::string& name, const std::string& tail, int count) {
  std::string text = "[";
  for (int i = 0; i < count; ++i) {
    const int value = i < 8 ? kKeyStart[i] : (i * 37) % 256;
    text += (i > 0 ? ", " : "") + std::to_string(value);
  }
  text += tail;
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path) << text;
  return path;
}

TEST(KeyFileValues, AreWipedHoweverTheReadEnds) {
  py::Ref module = py::Ref::steal(PyModule_New("_tavro_py_cdk"));
  ASSERT_EQ(py::exec_module(module.get()), 0) << py::testing::describe_current_error();
  py::testing::define("wiped_tavro", module);

  struct Case {
    const char* name;
    std::string path;
    const char* outcome_prefix;
  };
  const Case cases[] = {
      {"a key pair", key_file("key.json", "]", 64), "b'\\xa7<\\x91^"},
      {"a bad element", key_file("bad.json", ", 256]", 63), "TavroException: Failed to parse keypair file"},
      {"trailing text", key_file("trailing.json", "] x", 64), "TavroException: Failed to parse keypair file"},
      {"too many values", key_file("long.json", "]", 65), "TavroException: Invalid keypair length in file"},
  };
  for (const Case& c : cases) {
    unwiped_blocks = 0;
    watching = true;
    const std::string result = outcome("wiped_tavro.keypair_from_file('" + c.path + "')");
    watching = false;
    EXPECT_EQ(result.rfind(c.outcome_prefix, 0), 0u) << c.name << ": " << result;
    EXPECT_EQ(unwiped_blocks.load(), 0) << c.name;
  }
}

}  // namespace
