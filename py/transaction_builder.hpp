#pragma once

// PyTransactionBuilder: one CDK transaction builder owned by its Python
// object, built and signed with the keyring inside a Keyring or Wallet.

#include <Python.h>

#include "cdk/transaction/builder.hpp"

namespace tavro::py {

struct PyTransactionBuilder {
  cdk::transaction::TransactionBuilder builder;

  static PyTypeObject* python_type();
};

}  // namespace tavro::py
