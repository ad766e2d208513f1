#pragma once

// Runs the binding toolkit inside an embedded interpreter: a scratch module
// holds what a test defines, and expressions are evaluated in it, their
// outcome written as text ("repr" or "ExceptionType: text | note | note").
#include <Python.h>

#include <gtest/gtest.h>

#include <string>

#include "py/toolkit/handle.hpp"

namespace tavro::py::testing {

class EmbeddedPython : public ::testing::Environment {
 public:
  void SetUp() override;
};

// The scratch module of this test program.
PyObject* scratch_module();

// Adds `value` to the scratch module under `name`.
void define(const char* name, Ref value);

// Runs statements in the scratch module; a failure fails the test.
void exec(const std::string& code);

// The outcome of evaluating `expression` in the scratch module.
std::string outcome(const std::string& expression);

// The current Python error as "Type: text | note ..." (and clears it).
std::string describe_current_error();

}  // namespace tavro::py::testing
