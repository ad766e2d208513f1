#pragma once

#include <utility>

#include "cdk/runtime.hpp"

namespace tavro::py {

// The process-wide runtime, created on first use, that is by the first
// blocking call (cdk::get_shared_runtime gives its worker count). When it
// cannot be created the call raises the binding layer's panic exception
// ("Failed to create shared runtime: ...") and the next call tries again.
cdk::Runtime& get_shared_runtime();

// The blocking bridge of every blocking method. The interpreter lock stays
// held; `operation` must own everything it reads (no PyObject*, no reference
// into a Python object), since it runs on the runtime's workers.
template <class T>
T block_on(cdk::asio::awaitable<T> operation) {
  return cdk::block_on(get_shared_runtime(), std::move(operation));
}

}  // namespace tavro::py
