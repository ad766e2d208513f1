#include "py/value_classes.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "py/toolkit/debug_text.hpp"
#include "py/tavro_exception.hpp"
#include "py/toolkit/toolkit.hpp"

namespace tavro::py {

namespace {

// Exactly N bytes, else the coded length error "<what>: must be N bytes, got n".
template <std::size_t N>
std::array<std::uint8_t, N> exact_bytes(const ByteVector& bytes, std::string_view what) {
  if (bytes.size() != N) {
    throw new_err_with_code(fmt::format("Invalid {} length: must be {} bytes, got {}", what, N, bytes.size()),
                            1002);
  }
  std::array<std::uint8_t, N> array;
  std::copy(bytes.begin(), bytes.end(), array.begin());
  return array;
}

template <std::size_t N>
ByteVector to_byte_vector(const std::array<std::uint8_t, N>& bytes) {
  return ByteVector(bytes.begin(), bytes.end());
}

// "Name('<Base58 text>')".
std::string quoted_repr(std::string_view name, const std::string& text) {
  return fmt::format("{}('{}')", name, text);
}

const char* flag_text(bool flag) { return flag ? "true" : "false"; }

}  // namespace

// --- PyHash --------------------------------------------------------------------

PyHash PyHash::create(ByteVector bytes) { return {sdk::Hash(exact_bytes<sdk::Hash::kSize>(bytes, "hash"))}; }

PyHash PyHash::from_string(std::string text) {
  auto hash = sdk::Hash::from_str(text);
  if (!hash) {
    throw new_err_with_code(std::string(sdk::to_string(hash.error())), 1003);
  }
  return {*hash};
}

PyTypeObject* PyHash::python_type() {
  static TypeCache cache;
  return cache.get([] {
    return ClassBuilder<PyHash>::constructible<"PyHash(bytes)", &PyHash::create>(
               "Python-compatible wrapper for Hash")
        .static_method<"from_string(s)", &PyHash::from_string>("Create a Hash from a base58 string")
        .method<"to_bytes($self)", [](const PyHash& self) { return to_byte_vector(self.hash.bytes()); }>(
            "Get the Hash as bytes")
        .str<[](const PyHash& self) { return self.hash.to_string(); }>()
        .repr<[](const PyHash& self) { return quoted_repr("PyHash", self.hash.to_string()); }>()
        .build();
  });
}

// --- PyPublicKey ---------------------------------------------------------------

PyPublicKey PyPublicKey::create(ByteVector bytes) {
  return {sdk::Pubkey(exact_bytes<sdk::Pubkey::kSize>(bytes, "public key"))};
}

PyPublicKey PyPublicKey::from_string(std::string text) {
  if (text.empty()) {
    throw new_err_with_code("Empty string cannot be parsed as PublicKey", 1003);
  }
  auto pubkey = sdk::Pubkey::from_str(text);
  if (!pubkey) {
    throw new_err_with_code(std::string(sdk::to_string(pubkey.error())), 1003);
  }
  return {*pubkey};
}

PyTypeObject* PyPublicKey::python_type() {
  static TypeCache cache;
  return cache.get([] {
    return ClassBuilder<PyPublicKey>::constructible<"PyPublicKey(bytes)", &PyPublicKey::create>(
               "Python-compatible wrapper for PublicKey")
        .static_method<"from_string(s)", &PyPublicKey::from_string>("Create a PublicKey from a base58 string")
        .method<"to_bytes($self)",
                [](const PyPublicKey& self) { return to_byte_vector(self.pubkey.bytes()); }>(
            "Get the PublicKey as bytes")
        .str<[](const PyPublicKey& self) { return self.pubkey.to_string(); }>()
        .repr<[](const PyPublicKey& self) { return quoted_repr("PyPublicKey", self.pubkey.to_string()); }>()
        .build();
  });
}

// --- PySignature ---------------------------------------------------------------

PySignature PySignature::create(ByteVector bytes) {
  return {sdk::Signature(exact_bytes<sdk::Signature::kSize>(bytes, "signature"))};
}

PySignature PySignature::from_string(std::string text) {
  auto signature = sdk::Signature::from_str(text);
  if (!signature) {
    throw new_err_with_code(std::string(sdk::to_string(signature.error())), 1003);
  }
  return {*signature};
}

namespace {

Py_ssize_t signature_length(PyObject*) noexcept { return sdk::Signature::kSize; }

}  // namespace

PyTypeObject* PySignature::python_type() {
  static TypeCache cache;
  return cache.get([] {
    return ClassBuilder<PySignature>::constructible<"PySignature(bytes)", &PySignature::create>(
               "Python-compatible wrapper for Signature")
        .static_method<"from_string(s)", &PySignature::from_string>("Create a Signature from a base58 string")
        .method<"to_bytes($self)",
                [](const PySignature& self) { return to_byte_vector(self.signature.bytes()); }>(
            "Get the Signature as bytes")
        .str<[](const PySignature& self) { return self.signature.to_string(); }>()
        .repr<[](const PySignature& self) { return quoted_repr("PySignature", self.signature.to_string()); }>()
        .slot(Py_sq_length, reinterpret_cast<void*>(&signature_length))
        .build();
  });
}

// --- SecretSharingPubkey -------------------------------------------------------

PyTypeObject* PySecretSharingPubkey::python_type() {
  static TypeCache cache;
  return cache.get([] {
    return ClassBuilder<PySecretSharingPubkey>::not_constructible(
               "SecretSharingPubkey",
               "Python-compatible wrapper for the active threshold public key used for secret sharing.\n"
               "\n"
               "Instances are returned by `PyHttpRpcClient.get_secret_sharing_pubkey()` and are\n"
               "passed directly to `encrypt_secret`. Each one carries the epoch its key belongs\n"
               "to, so the epoch needs no separate handling.")
        .property<[](const PySecretSharingPubkey& self) { return self.key.pubkey; }>(
            "public_key", "The compressed 32-byte Ristretto public key, as hex.")
        .property<[](const PySecretSharingPubkey& self) { return self.key.epoch; }>(
            "epoch", "The active epoch this threshold key belongs to.")
        .repr<[](const PySecretSharingPubkey& self) {
          return fmt::format("SecretSharingPubkey(public_key={}, epoch={})", debug_quoted(self.key.pubkey),
                             self.key.epoch);
        }>()
        .build();
  });
}

// --- PyAccountMeta -------------------------------------------------------------

PyAccountMeta PyAccountMeta::create(const PyPublicKey& pubkey, bool is_signer, bool is_writable) {
  return {{pubkey.pubkey, is_signer, is_writable}};
}

PyTypeObject* PyAccountMeta::python_type() {
  static TypeCache cache;
  return cache.get([] {
    return ClassBuilder<PyAccountMeta>::constructible<"PyAccountMeta(pubkey, is_signer, is_writable)",
                                                      &PyAccountMeta::create>(
               "Python-compatible wrapper for AccountMeta")
        .property<[](const PyAccountMeta& self) { return PyPublicKey{self.meta.pubkey}; }>(
            "pubkey", "Get the public key")
        .property<[](const PyAccountMeta& self) { return self.meta.is_signer; }>(
            "is_signer", "Check if this account is a signer")
        .property<[](const PyAccountMeta& self) { return self.meta.is_writable; }>(
            "is_writable", "Check if this account is writable")
        .repr<[](const PyAccountMeta& self) {
          return fmt::format("PyAccountMeta(pubkey='{}', is_signer={}, is_writable={})",
                             self.meta.pubkey.to_string(), flag_text(self.meta.is_signer),
                             flag_text(self.meta.is_writable));
        }>()
        .build();
  });
}

// --- PyInstruction -------------------------------------------------------------

PyInstruction PyInstruction::create(const PyPublicKey& program_id, std::vector<PyAccountMeta> accounts,
                                    ByteVector data) {
  cdk::transaction::Instruction instruction{program_id.pubkey, {}, std::move(data)};
  instruction.accounts.reserve(accounts.size());
  for (const PyAccountMeta& account : accounts) {
    instruction.accounts.push_back(account.meta);
  }
  return {std::move(instruction)};
}

namespace {

std::vector<PyAccountMeta> instruction_accounts(const PyInstruction& self) {
  std::vector<PyAccountMeta> accounts;
  accounts.reserve(self.instruction.accounts.size());
  for (const auto& meta : self.instruction.accounts) {
    accounts.push_back({meta});
  }
  return accounts;
}

}  // namespace

PyTypeObject* PyInstruction::python_type() {
  static TypeCache cache;
  return cache.get([] {
    return ClassBuilder<PyInstruction>::constructible<"PyInstruction(program_id, accounts, data)",
                                                      &PyInstruction::create>(
               "Python-compatible wrapper for Instruction")
        .property<[](const PyInstruction& self) { return PyPublicKey{self.instruction.program_id}; }>(
            "program_id", "Get the program ID")
        .property<&instruction_accounts>("accounts", "Get the accounts")
        .property<[](const PyInstruction& self) { return self.instruction.data; }>(
            "data", "Get the instruction data")
        .repr<[](const PyInstruction& self) {
          return fmt::format("PyInstruction(program_id='{}', accounts={}, data_len={})",
                             self.instruction.program_id.to_string(), self.instruction.accounts.size(),
                             self.instruction.data.size());
        }>()
        .build();
  });
}

// --- DerivedKeypair and Account ------------------------------------------------

namespace {

// The members the two classes share; only their docs differ.
template <class T>
std::uint32_t keypair_index(const T& self) {
  return self.keypair.index();
}
template <class T>
PyPublicKey keypair_pubkey(const T& self) {
  return {self.keypair.public_key()};
}
template <class T>
std::string keypair_pubkey_string(const T& self) {
  return self.keypair.pubkey_string();
}
template <class T>
std::optional<std::string> keypair_derivation_path(const T& self) {
  return self.keypair.derivation_path();
}
template <class T>
PySignature keypair_sign(const T& self, ByteVector message) {
  return {self.keypair.sign(message)};
}

}  // namespace

PyTypeObject* PyDerivedKeypair::python_type() {
  using T = PyDerivedKeypair;
  static TypeCache cache;
  return cache.get([] {
    return ClassBuilder<T>::not_constructible(
               "DerivedKeypair",
               "Python-compatible wrapper for DerivedKeypair (formerly Account)\n"
               "\n"
               "A derived keypair contains a single Ed25519 keypair with its derivation metadata.\n"
               "This is NOT an on-chain account - it's the cryptographic material used to sign\n"
               "transactions that interact with on-chain accounts.")
        .property<&keypair_index<T>>("index", "Get the keypair index")
        .property<&keypair_pubkey<T>>("pubkey", "Get the keypair public key as a PyPublicKey")
        .method<"pubkey_string($self)", &keypair_pubkey_string<T>>("Get the keypair public key as a base58 string")
        .method<"derivation_path($self)", &keypair_derivation_path<T>>("Get the derivation path if available")
        .method<"sign($self, message)", &keypair_sign<T>>("Sign a message with this keypair")
        .build();
  });
}

PyTypeObject* PyAccount::python_type() {
  using T = PyAccount;
  static TypeCache cache;
  return cache.get([] {
    return ClassBuilder<T>::not_constructible("Account", "Deprecated: Use PyDerivedKeypair instead")
        .property<&keypair_index<T>>("index", "Get the account index")
        .property<&keypair_pubkey<T>>("pubkey", "Get the account public key as a PyPublicKey")
        .method<"pubkey_string($self)", &keypair_pubkey_string<T>>("Get the account public key as a base58 string")
        .method<"derivation_path($self)", &keypair_derivation_path<T>>("Get the derivation path if available")
        .method<"sign($self, message)", &keypair_sign<T>>("Sign a message with this account's keypair")
        .build();
  });
}

// --- PyLoaderType --------------------------------------------------------------

namespace {

PyObject* loader_type_int(PyObject* self) noexcept {
  return barrier([&] {
    return to_python(static_cast<unsigned>(Instance<PyLoaderType>::from(self)->value().loader_type));
  });
}

}  // namespace

PyTypeObject* PyLoaderType::python_type() {
  static TypeCache cache;
  return cache.get([] {
    return ClassBuilder<PyLoaderType>::not_constructible("PyLoaderType", "Python-compatible enum for LoaderType")
        .class_attribute("RiscV",
                         [](PyTypeObject* type) { return wrap_in_type(type, PyLoaderType{LoaderType::RiscV}); })
        .repr<[](const PyLoaderType&) { return std::string("PyLoaderType.RiscV"); }>()
        .slot(Py_nb_int, reinterpret_cast<void*>(&loader_type_int))
        .build();
  });
}

}  // namespace tavro::py
