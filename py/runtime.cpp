#include "py/runtime.hpp"

#include <fmt/format.h>

#include "core/panic.hpp"

namespace tavro::py {

cdk::Runtime& get_shared_runtime() {
  auto runtime = cdk::get_shared_runtime();
  if (!runtime) {
    core::panic(fmt::format("Failed to create shared runtime: {}", runtime.error()));
  }
  return **runtime;
}

}  // namespace tavro::py
