// Secret keys taken or made by the module functions leave no copy behind: no
// heap block that held one is given back unwiped, for a key read from a key
// file (whether the file reads as a key pair or fails at its elements, after
// its array or at its count), taken as a list of numbers, or derived from a
// phrase, nor for a secret given to encrypt_secret. Every C++ heap block
// freed while a call is watched is searched for the secret's first bytes.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

#include "embedded_python.hpp"
#include "py/registry.hpp"
#include "py/toolkit/toolkit.hpp"
#include "py/value_classes.hpp"

namespace {

constexpr unsigned char kKeyStart[] = {167, 60, 145, 94, 210, 8, 107, 244};

std::array<unsigned char, 8> watched = std::to_array(kKeyStart);
std::atomic<bool> watching{false};
std::atomic<int> unwiped_blocks{0};

void inspect(const void* block, std::size_t size) noexcept {
  if (block == nullptr || !watching.load(std::memory_order_relaxed)) {
    return;
  }
  const auto* bytes = static_cast<const unsigned char*>(block);
  if (std::search(bytes, bytes + size, watched.begin(), watched.end()) != bytes + size) {
    unwiped_blocks.fetch_add(1, std::memory_order_relaxed);
  }
}

}  // namespace

// The program's allocation and deallocation functions, replaced. The
// allocation functions are replaced too, so that every block freed here comes
// from malloc: the standard ones need not take their memory from it (under
// AddressSanitizer they do not, and freeing their blocks is a mismatch).
void* operator new(std::size_t size) {
  if (void* block = std::malloc(size == 0 ? 1 : size)) {
    return block;
  }
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size == 0 ? 1 : size);
}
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
    const std::string call = "wiped_tavro.keypair_from_file('" + c.path + "')";
    unwiped_blocks = 0;
    watching = true;
    const std::string result = outcome(call);
    watching = false;
    EXPECT_EQ(result.rfind(c.outcome_prefix, 0), 0u) << c.name << ": " << result;
    EXPECT_EQ(unwiped_blocks.load(), 0) << c.name;
  }
}

// The first 8 bytes of a secret, as the list of numbers Python writes.
std::array<unsigned char, 8> secret_start(const std::string& expression) {
  py::testing::exec("secret_start = list(" + expression + ")[:8]");
  std::array<unsigned char, 8> start{};
  for (std::size_t i = 0; i < start.size(); ++i) {
    start[i] = static_cast<unsigned char>(std::stoi(outcome("secret_start[" + std::to_string(i) + "]")));
  }
  return start;
}

TEST(SecretArguments, AreWipedAfterUse) {
  py::Ref module = py::Ref::steal(PyModule_New("_tavro_py_cdk"));
  ASSERT_EQ(py::exec_module(module.get()), 0) << py::testing::describe_current_error();
  py::testing::define("wiped_tavro", module);
  py::testing::define("sk_pub", py::make_instance(py::PySecretSharingPubkey{{"94741f5d5d52755ece4f23f044ee27d5d1ea1e2bd196b462166b16152a9d0259", 1}}));
  py::testing::exec(
      "seed = bytes([167, 60, 145, 94, 210, 8, 107, 244]) + bytes(range(24))\n"
      "keypair = wiped_tavro.keypair_from_seed(seed)\n"
      "phrase = 'abandon ' * 11 + 'about'\n");

  struct Case {
    const char* secret;  // an expression for the secret, evaluated first
    const char* call;    // the call that takes or makes it, watched
  };
  const Case cases[] = {
      {"seed", "wiped_tavro.keypair_from_seed(list(seed))"},
      {"seed", "wiped_tavro.keypair_from_seed(list(seed) + [1])"},
      {"seed", "wiped_tavro.sign(list(keypair), b'message')"},
      {"seed", "wiped_tavro.public_key_from_keypair(tuple(keypair))"},
      {"wiped_tavro.keypair_from_mnemonic(phrase)", "wiped_tavro.keypair_from_mnemonic(phrase)"},
      {"wiped_tavro.keypair_from_mnemonic(phrase, 'TREZOR')", "wiped_tavro.keypair_from_mnemonic(phrase, 'TREZOR')"},
      {"b'SeCrEt!#'", "wiped_tavro.encrypt_secret('SeCrEt!# api token', wiped_tavro.PyPublicKey(bytes(32)), sk_pub)"},
  };
  for (const Case& c : cases) {
    watched = secret_start(c.secret);
    const std::string call = c.call;  // made before watching: its text may show the secret
    unwiped_blocks = 0;
    watching = true;
    const std::string result = outcome(call);
    watching = false;
    EXPECT_EQ(unwiped_blocks.load(), 0) << c.call << " -> " << result;
  }
  watched = std::to_array(kKeyStart);
}

}  // namespace
