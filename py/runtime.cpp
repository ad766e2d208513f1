/*
 * Forwards the binding layer's runtime to the CDK's process-wide one.
 */
#include "py/runtime.hpp"

namespace tavro::py {

cdk::Runtime& get_shared_runtime() { return cdk::shared_runtime(); }

}  // namespace tavro::py
