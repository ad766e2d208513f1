#pragma once

// PyProgramDeployment: one program file's deployment, used once. The object
// holds the deployment until a deploy method takes it (or a refused key pair
// discards it); from then on every method reports it consumed.

#include <Python.h>

#include <optional>
#include <string>

#include "cdk/program/deployment.hpp"

namespace tavro::py {

struct PyProgramDeployment {
  std::string program_path;  // as given; names the object in its errors
  std::optional<cdk::program::ProgramDeployment> deployment;

  static PyTypeObject* python_type();
};

}  // namespace tavro::py
