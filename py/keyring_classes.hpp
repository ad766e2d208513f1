#pragma once

// Keyring and Wallet: two Python faces of one CDK keyring value. Keyring
// shows every pair; Wallet, the older single-account face, signs only with
// the active pair and knows only account 0. Each object owns its keyring
// alone, so nothing it does reaches a provider's copy.

#include <Python.h>

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "cdk/keyring/keyring.hpp"
#include "core/secret.hpp"
#include "py/toolkit/convert.hpp"
#include "py/toolkit/function.hpp"
#include "py/toolkit/handle.hpp"

namespace tavro::py {

struct PyKeyring {
  cdk::Keyring keyring;

  static PyTypeObject* python_type();
};

struct PyWallet {
  cdk::Keyring keyring;

  static PyTypeObject* python_type();
};

// The public summary of one pair, handed to Python as a dict with the keys
// "index", "pubkey", "pubkeyString" and "derivationPath", in that order.
struct KeypairInfoDict {
  cdk::DerivedKeypairInfo info;
};
Ref to_python(const KeypairInfoDict& value);

// The keyring of the constructors' 64-byte key pair string: pair 0 from the
// secret half (the public half is never read), active.
cdk::Keyring create_keyring_from_bytes(std::string name, const core::SecretBytes& keypair,
                                       std::optional<SecretText> mnemonic,
                                       std::optional<std::string> derivation_path);

// A str made straight from secret text (a phrase), leaving no copy behind.
Ref secret_text_to_python(std::string_view text);

// The tuple (new object of class T holding `keyring`, phrase as str).
template <class T>
Ref keyring_with_phrase_to_python(cdk::Keyring keyring, std::string_view phrase) {
  Ref object = to_python(T{std::move(keyring)});
  Ref text = secret_text_to_python(phrase);
  return to_python(std::tuple<Ref, Ref>(std::move(object), std::move(text)));
}

extern const FunctionDef create_keyring_with_mnemonic_function;
extern const FunctionDef recover_keyring_from_mnemonic_function;
extern const FunctionDef create_wallet_with_mnemonic_function;
extern const FunctionDef recover_wallet_from_mnemonic_function;

}  // namespace tavro::py
