// libsecp256k1 is linked into the module for native code loaded into the same
// process, which finds its context functions and default callbacks among the
// module's exports (py/exports.map); nothing in the module calls them.
//
// The distribution ships the static library without position-independent
// code, so the module links the shared one and defines the exported entry
// points itself: the context functions over the library's preallocated
// context API (as the library implements them), the default callbacks as the
// documented replacement hooks, which stop the operation instead of aborting.
#include <secp256k1.h>
#include <secp256k1_preallocated.h>

#include <cstdlib>

#include <fmt/format.h>

#include "core/panic.hpp"

#define TAVRO_EXPORT __attribute__((visibility("default")))

extern "C" {

TAVRO_EXPORT void secp256k1_default_illegal_callback_fn(const char* message, void*) {
  tavro::core::panic(fmt::format("[libsecp256k1] illegal argument: {}", message ? message : ""));
}

TAVRO_EXPORT void secp256k1_default_error_callback_fn(const char* message, void*) {
  tavro::core::panic(fmt::format("[libsecp256k1] internal consistency check failed: {}", message ? message : ""));
}

TAVRO_EXPORT secp256k1_context* secp256k1_context_create(unsigned int flags) {
  void* memory = std::malloc(secp256k1_context_preallocated_size(flags));
  if (memory == nullptr) {
    secp256k1_default_error_callback_fn("Out of memory", nullptr);
  }
  secp256k1_context* context = secp256k1_context_preallocated_create(memory, flags);
  if (context == nullptr) {
    std::free(memory);
  }
  return context;
}

TAVRO_EXPORT void secp256k1_context_destroy(secp256k1_context* context) {
  secp256k1_context_preallocated_destroy(context);
  std::free(context);
}

}  // extern "C"
