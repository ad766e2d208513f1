#pragma once

// The keyring and wallet provider classes: Python faces of the CDK keyring
// providers. Each object holds one shared handle to its provider; every call
// clones it, copies its arguments into owned values and blocks on the shared
// runtime until the provider's operation has finished. All keyring logic,
// checks and error texts are the provider's.

#include <Python.h>

#include <memory>

#include "cdk/keyring/provider.hpp"

namespace tavro::py {

struct PyInMemoryKeyringProvider {
  std::shared_ptr<cdk::KeyringProvider> provider;

  static PyTypeObject* python_type();
};

struct PyFileKeyringProvider {
  std::shared_ptr<cdk::KeyringProvider> provider;

  static PyTypeObject* python_type();
};

// The deprecated wallet faces of the same two providers: five operations,
// keyrings handed out as Wallet objects.
struct PyInMemoryWalletProvider {
  std::shared_ptr<cdk::KeyringProvider> provider;

  static PyTypeObject* python_type();
};

struct PyFileWalletProvider {
  std::shared_ptr<cdk::KeyringProvider> provider;

  static PyTypeObject* python_type();
};

}  // namespace tavro::py
