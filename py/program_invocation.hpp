#pragma once

// PyProgramInvocation: one instruction to a deployed program, used once. The
// adders and with_data change the held invocation; sending, simulating or
// converting it takes it out, and every later call reports it consumed.

#include <Python.h>

#include <optional>

#include "cdk/program/invocation.hpp"

namespace tavro::py {

struct PyProgramInvocation {
  std::optional<cdk::program::ProgramInvocation> invocation;

  static PyTypeObject* python_type();
};

}  // namespace tavro::py
