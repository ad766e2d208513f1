/*
 * Exposes a CDK keyring to Python as two classes, Keyring and Wallet, plus module functions that
 * create or recover one from a mnemonic phrase. Both classes are built by the same constructor
 * from key pair bytes and share the template helpers for naming, signing and listing. Keyring adds
 * per-index lookups, verification and signing, turning keyring failures into coded errors. Wallet
 * accepts account 0 only and always uses the active pair. Each class's type object is built on
 * first request and cached, and the create functions return the new object together with its
 * phrase.
 */
#include "py/keyring_classes.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "cdk/mnemonic.hpp"
#include "py/tavro_exception.hpp"
#include "py/toolkit/toolkit.hpp"
#include "py/value_classes.hpp"
#include "sdk/keypair.hpp"

namespace tavro::py {

// Builds a fresh dict one key at a time; a failed insert raises through check_status, and the
// pubkey's raw bytes are copied into a ByteVector so Python receives bytes rather than the pubkey
// object.
Ref to_python(const KeypairInfoDict& value) {
  const cdk::DerivedKeypairInfo& info = value.info;
  Ref dict = check(Ref::steal(PyDict_New()));
  // item is taken by value, so its Ref drops its own reference after the insert, since
  // PyDict_SetItemString adds a reference of its own rather than stealing one.
  auto set = [&](const char* key, Ref item) { check_status(PyDict_SetItemString(dict.get(), key, item.get())); };
  set("index", to_python(info.index));
  set("pubkey", to_python(ByteVector(info.pubkey.bytes().begin(), info.pubkey.bytes().end())));
  set("pubkeyString", to_python(info.pubkey_string));
  set("derivationPath", to_python(info.derivation_path));
  return dict;
}

// Uses the explicit length, so the text needs no terminator and no std::string copy is made; text
// that is not valid UTF-8 makes the call fail, and check raises it.
Ref secret_text_to_python(std::string_view text) {
  return check(Ref::steal(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()))));
}

cdk::Keyring create_keyring_from_bytes(std::string name, const core::SecretBytes& keypair,
                                       std::optional<SecretText> mnemonic,
                                       std::optional<std::string> derivation_path) {
  // The length check comes before any slicing, because first<kSeedSize>() reads a fixed count of
  // bytes; for example, a 32-byte input raises code 1002 with "got 32" in its message.
  if (keypair.size() != sdk::Keypair::kBytesSize) {
    throw new_err_with_code(fmt::format("Keypair must be {} bytes, got {}", sdk::Keypair::kBytesSize, keypair.size()),
                            1002);
  }
  std::optional<core::SecretBytes> phrase;
  if (mnemonic) {
    // Moving the UTF-8 bytes out of the phrase hands the keyring the only copy instead of
    // duplicating the secret.
    phrase = std::move(mnemonic->utf8);
  }
  // Only the first kSeedSize bytes are read; the pair is rebuilt from that seed.
  return cdk::Keyring(std::move(name), sdk::Keypair::from_seed(keypair.span().first<sdk::Keypair::kSeedSize>()),
                      std::move(phrase), std::move(derivation_path));
}

namespace {

// --- What both classes share -----------------------------------------------------

template <class T>
T construct(std::string name, core::SecretBytes keypair, std::optional<SecretText> mnemonic,
            std::optional<std::string> derivation_path) {
  // The constructor target for both classes; T is brace-initialized from the keyring, which is its
  // only member.
  return {create_keyring_from_bytes(std::move(name), keypair, std::move(mnemonic), std::move(derivation_path))};
}

template <class T>
std::string name_of(const T& self) {
  return self.keyring.name();
}
template <class T>
std::string pubkey_string(const T& self) {
  return self.keyring.pubkey_string();
}
template <class T>
PyPublicKey public_key(const T& self) {
  return {self.keyring.pubkey()};
}
template <class T>
ByteVector sign(const T& self, ByteVector message) {
  // Signs with the active pair and copies the signature into a ByteVector, while sign_message
  // below returns it wrapped as a PySignature.
  const sdk::Signature signature = self.keyring.sign(message);
  return ByteVector(signature.bytes().begin(), signature.bytes().end());
}
template <class T>
PySignature sign_message(const T& self, BytesOnly message) {
  return {self.keyring.sign(message.bytes)};
}
template <class T>
Ref get_mnemonic(const T& self) {
  const auto phrase = self.keyring.mnemonic();
  // Returns None when the keyring holds no phrase; otherwise the phrase goes straight into a str.
  return phrase ? secret_text_to_python(*phrase) : none();
}
template <class T>
std::vector<std::string> get_keypairs(const T& self) {
  return self.keyring.get_keypairs();
}
template <class T>
std::vector<std::uint32_t> sorted_indices(const T& self) {
  // Sorting the copied indices makes the order ascending whatever order list_keypairs returns; for
  // example, [3, 0, 1] becomes [0, 1, 3].
  std::vector<std::uint32_t> indices = self.keyring.list_keypairs();
  std::sort(indices.begin(), indices.end());
  return indices;
}

[[noreturn]] void raise_keyring_error(const cdk::TavroError& error) {
  // Every keyring failure raised here uses code 2001, with the error's own text as the message.
  throw new_err_with_code(error.to_string(), 2001);
}

// --- Keyring -------------------------------------------------------------------

bool keyring_verify(const PyKeyring& self, ByteVector message, ByteVector sig) {
  // A wrong length is rejected with code 2000 before the copy, because the copy below writes into
  // a fixed array of exactly kSize bytes.
  if (sig.size() != sdk::Signature::kSize) {
    throw new_err_with_code(
        fmt::format("Invalid signature length: expected {} bytes, got {}", sdk::Signature::kSize, sig.size()), 2000);
  }
  std::array<std::uint8_t, sdk::Signature::kSize> bytes;
  std::copy(sig.begin(), sig.end(), bytes.begin());
  // Checks against the active pair only; a mismatch returns False rather than raising.
  return self.keyring.verify_signature(message, sdk::Signature(bytes));
}

std::optional<KeypairInfoDict> keyring_get_keypair_info(const PyKeyring& self, std::uint32_t index) {
  const cdk::DerivedKeypair* keypair = self.keyring.get_keypair(index);
  // An unknown index gives None in Python rather than an error.
  if (keypair == nullptr) {
    return std::nullopt;
  }
  return KeypairInfoDict{keypair->to_info()};
}

std::vector<KeypairInfoDict> keyring_get_keypairs_info(const PyKeyring& self) {
  std::vector<KeypairInfoDict> infos;
  for (const std::uint32_t index : sorted_indices(self)) {
    // Each index comes from the keyring's own list, and the result is dereferenced without a null
    // check, so this relies on every listed index having a pair.
    infos.push_back({self.keyring.get_keypair(index)->to_info()});
  }
  return infos;
}

void keyring_set_active_keypair(PyKeyring& self, std::uint32_t keypair_index) {
  // A refused index, for example one that has no pair, becomes a Python error with code 2001, and
  // the active pair stays unchanged.
  if (auto done = self.keyring.set_active_keypair(keypair_index); !done) {
    raise_keyring_error(done.error());
  }
}

ByteVector keyring_sign_with_keypair(const PyKeyring& self, ByteVector message, std::uint32_t keypair_index) {
  // The signature is wrapped in a result, so a failure at the given index is raised as code 2001
  // before its bytes are copied out.
  auto signature = self.keyring.sign_with_keypair(message, keypair_index);
  if (!signature) {
    raise_keyring_error(signature.error());
  }
  return ByteVector(signature->bytes().begin(), signature->bytes().end());
}

std::optional<PyDerivedKeypair> keyring_get_keypair(const PyKeyring& self, std::uint32_t keypair_index) {
  const cdk::DerivedKeypair* keypair = self.keyring.get_keypair(keypair_index);
  if (keypair == nullptr) {
    return std::nullopt;
  }
  // Hands Python the value that clone returns, never the pointer, which points into this keyring.
  return PyDerivedKeypair{keypair->clone()};
}

// --- Wallet --------------------------------------------------------------------

// A wallet knows one account, 0; other indices are refused without looking
// at the keyring's pairs.
void require_account_zero(std::uint32_t account_index) {
  if (account_index != 0) {
    // For example, an index of 1 raises "Account index 1 not found" with code 2001.
    throw new_err_with_code(fmt::format("Account index {} not found", account_index), 2001);
  }
}

// Accepting 0 changes nothing: the active pair stays whichever pair is already active.
void wallet_set_active_account(PyWallet&, std::uint32_t account_index) { require_account_zero(account_index); }

ByteVector wallet_sign_with_account(const PyWallet& self, ByteVector message, std::uint32_t account_index) {
  require_account_zero(account_index);
  // Account 0 signs with the active pair, which need not be pair 0.
  return sign(self, std::move(message));
}

// Every index, including 0, gives None.
Ref wallet_get_account(const PyWallet&, std::uint32_t) { return none(); }

// --- The mnemonic functions ------------------------------------------------------

template <class T>
Ref create_with_mnemonic(std::string name) {
  // Derives the pair from a newly generated phrase with no derivation path; the keyring receives a
  // clone, and the original is kept so it can be returned to the caller.
  const core::SecretBytes phrase = cdk::generate_mnemonic();
  // A failed derivation is raised as a Python error by convert_result before any keyring is built.
  sdk::Keypair keypair = convert_result(cdk::keypair_from_mnemonic(phrase.view(), std::nullopt));
  cdk::Keyring keyring(std::move(name), std::move(keypair), phrase.clone(), std::nullopt);
  // Returns the tuple (new object, phrase as str), so the caller sees the phrase once.
  return keyring_with_phrase_to_python<T>(std::move(keyring), phrase.view());
}

template <class T>
T recover_from_mnemonic(std::string name, SecretText mnemonic) {
  sdk::Keypair keypair = convert_result(cdk::keypair_from_mnemonic(mnemonic.view(), std::nullopt));
  // The caller's phrase bytes move into the keyring, and only the object is returned, with no
  // phrase alongside it.
  return {cdk::Keyring(std::move(name), std::move(keypair), std::move(mnemonic.utf8), std::nullopt)};
}

}  // namespace

PyTypeObject* PyKeyring::python_type() {
  using T = PyKeyring;
  // The function-local cache builds the type on the first call, and every later call returns that
  // same type object.
  static TypeCache cache;
  return cache.get([] {
    // The constructor, with optional mnemonic and derivation_path, is construct<T>; get_accounts
    // and list_accounts are aliases of get_keypairs and the sorted list_keypairs.
    return ClassBuilder<T>::constructible<"Keyring(name, keypair, mnemonic=None, derivation_path=None)",
                                          &construct<T>>(
               "Python-compatible wrapper for Keyring (formerly Wallet)\n"
               "\n"
               "A keyring manages cryptographic keys used for signing blockchain transactions.\n"
               "It maintains multiple derived keypairs and tracks which one is currently active\n"
               "for signing operations.\n"
               "\n"
               "Note: A keyring does NOT store assets or balances. Balances exist on-chain and are\n"
               "queried via RPC using the public keys from the keyring's derived keypairs.")
        .weak_references()
        .property<&name_of<T>>("name", "Get the keyring name")
        .method<"get_public_key_string($self)", &pubkey_string<T>>(
            "Get the active keypair's public key as a base58 string")
        .method<"get_public_key($self)", &public_key<T>>("Get the active keypair's public key as PyPublicKey")
        .method<"pubkey($self)", [](const T& self) {
          return ByteVector(self.keyring.pubkey().bytes().begin(), self.keyring.pubkey().bytes().end());
        }>("Active keypair's public key as bytes (contract method).")
        .method<"sign($self, message)", &sign<T>>("Sign a message with the active keypair")
        .method<"get_mnemonic($self)", &get_mnemonic<T>>("Get the keyring's mnemonic phrase if available")
        .method<"get_keypairs($self)", &get_keypairs<T>>("Get all keypair public keys as base58 strings")
        .method<"list_keypairs($self)", &sorted_indices<T>>("List all keypair indices")
        .method<"sign_message($self, message)", &sign_message<T>>(
            "Sign a message with the keyring's active keypair")
        .method<"verify($self, message, sig)", &keyring_verify>("Verify a signature with the active keypair.")
        .method<"pubkey_string($self)", &pubkey_string<T>>(
            "Active keypair's public key as base58 string (contract method).")
        .method<"get_keypair_info($self, index)", &keyring_get_keypair_info>(
            "Get public metadata for a keypair by index.")
        .method<"get_keypairs_info($self)", &keyring_get_keypairs_info>(
            "Get public metadata for all keypairs, sorted by ascending index.")
        .method<"set_active_keypair($self, keypair_index)", &keyring_set_active_keypair>(
            "Set the active keypair by index (facade operation).")
        .method<"sign_with_keypair($self, message, keypair_index)", &keyring_sign_with_keypair>(
            "Sign with a specific keypair by index.")
        .method<"get_keypair($self, keypair_index)", &keyring_get_keypair>("Get keypair by index")
        .method<"get_accounts($self)", &get_keypairs<T>>("Deprecated: Use get_keypairs() instead")
        .method<"list_accounts($self)", &sorted_indices<T>>("Deprecated: Use list_keypairs() instead")
        .build();
  });
}

PyTypeObject* PyWallet::python_type() {
  using T = PyWallet;
  static TypeCache cache;
  return cache.get([] {
    // Unlike Keyring, Wallet's list_accounts returns the indices unsorted, and Wallet has no
    // verify or per-index info methods.
    return ClassBuilder<T>::constructible<"Wallet(name, keypair, mnemonic=None, derivation_path=None)",
                                          &construct<T>>("Deprecated: Use PyKeyring instead")
        .weak_references()
        .property<&name_of<T>>("name", "Get the wallet name")
        .method<"get_public_key_string($self)", &pubkey_string<T>>(
            "Get the active account's public key as a base58 string")
        .method<"get_public_key($self)", &public_key<T>>("Get the active account's public key as PyPublicKey")
        .method<"sign($self, message)", &sign<T>>("Sign a message with the active account's keypair")
        .method<"get_mnemonic($self)", &get_mnemonic<T>>("Get the wallet's mnemonic phrase if available")
        .method<"get_accounts($self)", &get_keypairs<T>>("Get all account public keys as base58 strings")
        .method<"list_accounts($self)", [](const T& self) { return self.keyring.list_keypairs(); }>(
            "List all account indices")
        .method<"sign_message($self, message)", &sign_message<T>>("Sign a message with the wallet's active keypair")
        .method<"set_active_account($self, account_index)", &wallet_set_active_account>(
            "Set the active account by index")
        .method<"sign_with_account($self, message, account_index)", &wallet_sign_with_account>(
            "Sign with a specific account")
        .method<"get_account($self, account_index)", &wallet_get_account>("Get account by index")
        .build();
  });
}

// The wallet functions reuse the same templates with PyWallet, so only the returned class differs.
const FunctionDef create_keyring_with_mnemonic_function =
    function<"create_keyring_with_mnemonic(name)", &create_with_mnemonic<PyKeyring>>(
        "Create a keyring with mnemonic for recovery");
const FunctionDef recover_keyring_from_mnemonic_function =
    function<"recover_keyring_from_mnemonic(name, mnemonic)", &recover_from_mnemonic<PyKeyring>>(
        "Recover a keyring from an existing mnemonic phrase");
const FunctionDef create_wallet_with_mnemonic_function =
    function<"create_wallet_with_mnemonic(name)", &create_with_mnemonic<PyWallet>>(
        "Deprecated: Use create_keyring_with_mnemonic instead");
const FunctionDef recover_wallet_from_mnemonic_function =
    function<"recover_wallet_from_mnemonic(name, mnemonic)", &recover_from_mnemonic<PyWallet>>(
        "Deprecated: Use recover_keyring_from_mnemonic instead");

}  // namespace tavro::py
