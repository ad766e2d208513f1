#pragma once

#include <stdexcept>
#include <string>

namespace tavro::core {

// A condition that cannot occur with valid state. It stops the current
// operation; the Python binding turns it into its own exception, and nothing
// in the tree ever aborts the process.
class Panic : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] inline void panic(const std::string& message) { throw Panic(message); }

}  // namespace tavro::core
