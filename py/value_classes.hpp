#pragma once

// The value classes: small ledger values carried across the Python boundary
// as plain copies, never shared with the CDK objects they came from.

#include <Python.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cdk/keyring/keyring.hpp"
#include "cdk/threshold_encryption.hpp"
#include "cdk/transaction/instruction.hpp"
#include "py/toolkit/convert.hpp"
#include "sdk/hash.hpp"
#include "sdk/pubkey.hpp"
#include "sdk/signature.hpp"

namespace tavro::py {

struct PyHash {
  sdk::Hash hash;

  static PyTypeObject* python_type();
  static PyHash create(ByteVector bytes);
  static PyHash from_string(std::string text);
};

struct PyPublicKey {
  sdk::Pubkey pubkey;

  static PyTypeObject* python_type();
  static PyPublicKey create(ByteVector bytes);
  static PyPublicKey from_string(std::string text);
};

struct PySignature {
  sdk::Signature signature;

  static PyTypeObject* python_type();
  static PySignature create(ByteVector bytes);
  static PySignature from_string(std::string text);
};

// The network's threshold key as the node reported it; made only by the RPC
// client, taken by encrypt_secret.
struct PySecretSharingPubkey {
  cdk::SecretSharingPubkey key;

  static PyTypeObject* python_type();
};

struct PyAccountMeta {
  cdk::transaction::AccountMeta meta;

  static PyTypeObject* python_type();
  static PyAccountMeta create(const PyPublicKey& pubkey, bool is_signer, bool is_writable);
};

struct PyInstruction {
  cdk::transaction::Instruction instruction;

  static PyTypeObject* python_type();
  static PyInstruction create(const PyPublicKey& program_id, std::vector<PyAccountMeta> accounts,
                              ByteVector data);
};

// One key pair of a keyring, a copy made by Keyring.get_keypair.
struct PyDerivedKeypair {
  cdk::DerivedKeypair keypair;

  static PyTypeObject* python_type();
};

// The deprecated name of the same value; no operation makes one.
struct PyAccount {
  cdk::DerivedKeypair keypair;

  static PyTypeObject* python_type();
};

enum class LoaderType : std::uint8_t { RiscV = 0 };

struct PyLoaderType {
  LoaderType loader_type;

  static PyTypeObject* python_type();
};

}  // namespace tavro::py
