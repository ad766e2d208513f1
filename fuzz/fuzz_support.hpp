#pragma once

// What every fuzz target shares: the libFuzzer entry point's signature and a
// check that stops the run on a broken property, so that the fuzzer keeps
// the input as a finding. Built with libFuzzer, or with replay.cpp as a
// program that runs the committed corpus.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>

#define TAVRO_FUZZ_TARGET \
  extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)

namespace tavro::fuzz {

[[noreturn]] inline void property_broken(const char* what) {
  std::fprintf(stderr, "fuzz property broken: %s\n", what);
  __builtin_trap();
}

inline void require(bool holds, const char* what) {
  if (!holds) {
    property_broken(what);
  }
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

inline std::span<const std::uint8_t> as_bytes(const std::uint8_t* data, std::size_t size) {
  return {data, size};
}

}  // namespace tavro::fuzz
