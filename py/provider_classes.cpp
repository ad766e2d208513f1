/*
 * Exposes the CDK keyring providers to Python as four classes: two full keyring providers and two
 * deprecated wallet providers, each backed by either an in-memory or a folder-based provider.
 * Every Python method is one function template, instantiated per class, that packs its converted
 * arguments into a move-only lambda and hands it to run. run drives the provider's coroutine to
 * completion on the shared runtime and unwraps its result. The classes differ only in constructor,
 * docstring and method list; the wallet classes return keyrings as Wallet instead of Keyring. Each
 * type object is built on the first python_type call and cached.
 */
#include "py/provider_classes.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "cdk/keyring/file_provider.hpp"
#include "cdk/keyring/memory_provider.hpp"
#include "py/keyring_classes.hpp"
#include "py/runtime.hpp"
#include "py/tavro_exception.hpp"
#include "py/toolkit/toolkit.hpp"
#include "py/value_classes.hpp"

namespace tavro::py {

namespace {

using cdk::KeyringProvider;

// Runs one provider operation to completion on the shared runtime. `call`
// owns the operation's arguments and hands them to the provider; the
// coroutine owns a clone of the handle, so the provider outlives the
// operation whatever happens to the Python object. A failure is raised in
// the bracket form.
template <class Call>
auto run(const std::shared_ptr<KeyringProvider>& provider, Call call) {
  using Operation = std::invoke_result_t<Call&, KeyringProvider&>;  // awaitable<Result<V>>
  using Outcome = typename Operation::value_type;
  // The lambda captures nothing on purpose. The handle and the call are coroutine parameters, so
  // the coroutine frame holds its own copies for as long as it runs. Captures would instead live
  // in the lambda object, which is only a temporary here.
  auto operation = [](std::shared_ptr<KeyringProvider> handle, Call owned) -> cdk::asio::awaitable<Outcome> {
    // The call is invoked exactly once, so each mutable operation lambda may move its captures on
    // into the provider.
    co_return co_await owned(*handle);
  };
  // block_on waits on the calling thread until the coroutine has finished; convert_result then
  // unwraps the value held in the Result.
  return convert_result(block_on(operation(provider, std::move(call))));
}

// Takes the infos by value so each one can be moved, not copied, into its dict wrapper; an empty
// list gives an empty list.
std::vector<KeypairInfoDict> info_dicts(std::vector<cdk::DerivedKeypairInfo> infos) {
  std::vector<KeypairInfoDict> dicts;
  dicts.reserve(infos.size());
  for (auto& info : infos) {
    dicts.push_back({std::move(info)});
  }
  return dicts;
}

// --- The operations, shared by every provider class --------------------------------
//
// `Face` is the class a returned keyring is wrapped in: Keyring, or Wallet
// for the wallet providers.

template <class Face, class T>
Face create(const T& self, std::string name, SecretText password) {
  // The password's UTF-8 text is moved into the lambda, so the task owns its own copy. The lambda
  // is mutable so that its captures can be moved on into the provider. The result
  // brace-initialises Face, which is Keyring or Wallet, around the returned keyring.
  return {run(self.provider, [name = std::move(name), password = std::move(password.utf8)](
                                 KeyringProvider& provider) mutable {
    return provider.create(std::move(name), std::move(password));
  })};
}

// Has the same shape as create; only the provider call differs, and Face again chooses Keyring or
// Wallet for the result.
template <class Face, class T>
Face load(const T& self, std::string name, SecretText password) {
  return {run(self.provider, [name = std::move(name), password = std::move(password.utf8)](
                                 KeyringProvider& provider) mutable {
    return provider.load(std::move(name), std::move(password));
  })};
}

template <class T>
Ref create_with_mnemonic(const T& self, std::string name, std::uint32_t strength_bits, SecretText password) {
  // The keyring and its phrase come back together. The phrase is read through a view while
  // `created` still holds it. The Python value is always built as a Keyring, whichever class calls
  // this.
  cdk::KeyringWithPhrase created =
      run(self.provider, [name = std::move(name), strength_bits, password = std::move(password.utf8)](
                             KeyringProvider& provider) mutable {
        return provider.create_with_mnemonic(std::move(name), strength_bits, std::move(password));
      });
  return keyring_with_phrase_to_python<PyKeyring>(std::move(created.keyring), created.phrase.view());
}

// Always returns a Keyring; only the keyring provider classes register this method.
template <class T>
PyKeyring recover_from_mnemonic(const T& self, std::string name, SecretText mnemonic, SecretText password) {
  return {run(self.provider, [name = std::move(name), mnemonic = std::move(mnemonic.utf8),
                              password = std::move(password.utf8)](KeyringProvider& provider) mutable {
    return provider.recover_from_mnemonic(std::move(name), std::move(mnemonic), std::move(password));
  })};
}

// There is no argument to own, so the lambda captures nothing and the provider's names come back
// as the provider gives them.
template <class T>
std::vector<std::string> list(const T& self) {
  return run(self.provider, [](KeyringProvider& provider) { return provider.list(); });
}

// Returns the provider's answer as a plain bool; a provider failure still raises through run
// rather than giving false.
template <class T>
bool exists(const T& self, std::string name) {
  return run(self.provider,
             [name = std::move(name)](KeyringProvider& provider) mutable { return provider.exists(std::move(name)); });
}

// Wraps the provider's key in PyPublicKey by brace initialisation.
template <class T>
PyPublicKey get_public_key(const T& self, std::string name) {
  return {run(self.provider, [name = std::move(name)](KeyringProvider& provider) mutable {
    return provider.get_public_key(std::move(name));
  })};
}

template <class T>
std::vector<std::pair<std::string, KeypairInfoDict>> list_public_keys(const T& self) {
  // Rebuilds each (name, info) pair with the info wrapped as KeypairInfoDict; names and their
  // order stay as the provider gave them.
  auto named = run(self.provider, [](KeyringProvider& provider) { return provider.list_public_keys(); });
  std::vector<std::pair<std::string, KeypairInfoDict>> pairs;
  pairs.reserve(named.size());
  for (auto& [name, info] : named) {
    pairs.emplace_back(std::move(name), KeypairInfoDict{std::move(info)});
  }
  return pairs;
}

// Shares info_dicts with get_keypairs_info to wrap each returned info; the order is the
// provider's.
template <class T>
std::vector<KeypairInfoDict> list_keypairs(const T& self, std::string name) {
  return info_dicts(run(self.provider, [name = std::move(name)](KeyringProvider& provider) mutable {
    return provider.list_keypairs(std::move(name));
  }));
}

// keypair_index is copied into the lambda. Any check on the index, such as one already in use, is
// left to the provider.
template <class T>
KeypairInfoDict derive_keypair(const T& self, std::string name, std::uint32_t keypair_index, SecretText password) {
  return {run(self.provider, [name = std::move(name), keypair_index, password = std::move(password.utf8)](
                                 KeyringProvider& provider) mutable {
    return provider.derive_keypair(std::move(name), keypair_index, std::move(password));
  })};
}

// The secret's length is the provider's to check.
template <class T>
KeypairInfoDict import_secret_key(const T& self, std::string name, core::SecretBytes secret_key,
                                  std::optional<std::string> derivation_path, SecretText password) {
  // The secret bytes, the optional path, the name and the password all move into the lambda, so no
  // copy of the secret is made here. An absent path stays an empty optional all the way to the
  // provider.
  return {run(self.provider, [name = std::move(name), secret_key = std::move(secret_key),
                              derivation_path = std::move(derivation_path),
                              password = std::move(password.utf8)](KeyringProvider& provider) mutable {
    return provider.import_secret_key(std::move(name), std::move(secret_key), std::move(derivation_path),
                                      std::move(password));
  })};
}

template <class T>
KeypairInfoDict get_keypair_info(const T& self, std::string name, std::uint32_t keypair_index) {
  // Like derive_keypair, but it takes no password and only reads the keypair's metadata.
  return {run(self.provider, [name = std::move(name), keypair_index](KeyringProvider& provider) mutable {
    return provider.get_keypair_info(std::move(name), keypair_index);
  })};
}

template <class T>
std::vector<KeypairInfoDict> get_keypairs_info(const T& self, std::string name) {
  // Takes the same path as list_keypairs but calls the provider's get_keypairs_info.
  return info_dicts(run(self.provider, [name = std::move(name)](KeyringProvider& provider) mutable {
    return provider.get_keypairs_info(std::move(name));
  }));
}

template <class T>
std::uint32_t next_keypair_index(const T& self, std::string name) {
  // The index comes back as the provider's uint32 without any change.
  return run(self.provider, [name = std::move(name)](KeyringProvider& provider) mutable {
    return provider.next_keypair_index(std::move(name));
  });
}

// --- Constructors -------------------------------------------------------------------

template <class T>
T in_memory() {
  // Each Python construction makes its own provider instance. Handles cloned by running calls keep
  // that instance alive.
  return {std::make_shared<cdk::InMemoryKeyringProvider>()};
}

// The folder exactly as given: nothing expanded, normalised or looked at.
template <class T>
T in_folder(std::string base_dir) {
  // Two objects given the same folder text get separate provider instances over the same path.
  return {std::make_shared<cdk::FileKeyringProvider>(std::filesystem::path(std::move(base_dir)))};
}

// --- The classes ----------------------------------------------------------------------

constexpr const char* kSynchronousNote =
    "\n"
    "All methods are synchronous: each one runs the provider's operation on the\n"
    "module's internal async runtime (the execute_async() bridge) and returns when it\n"
    "has finished, so call them directly, without `await`.\n"
    "\n"
    "The metadata methods (list_keypairs, get_keypair_info, derive_keypair and the\n"
    "like) return plain dicts; convert one with `DerivedKeypairInfo.from_dict(result)`\n"
    "where a typed value is wanted.";

template <class T>
ClassBuilder<T>& add_keyring_provider_methods(ClassBuilder<T>& builder) {
  // Registers all fourteen keyring operations in one chain. The `.template` keyword is required
  // because the builder's type depends on T. Each signature string lists the Python parameters
  // matched to the function template after it.
  return builder
      .template method<"create($self, name, password)", &create<PyKeyring, T>>(
          "Create a new keyring with a random keypair at index 0.")
      .template method<"create_with_mnemonic($self, name, strength_bits, password)", &create_with_mnemonic<T>>(
          "Create a new keyring with a generated BIP39 mnemonic.\n"
          "\n"
          "Args:\n"
          "    name: The keyring name.\n"
          "    strength_bits: Mnemonic strength \u2014 128 (12 words) or 256 (24 words).\n"
          "    password: The password to encrypt the keyring.\n"
          "\n"
          "Returns:\n"
          "    A tuple of (Keyring, mnemonic_phrase). The mnemonic is returned ONCE\n"
          "    for backup \u2014 it is NOT stored on the keyring contract.")
      .template method<"recover_from_mnemonic($self, name, mnemonic, password)", &recover_from_mnemonic<T>>(
          "Recover a keyring from an existing BIP39 mnemonic phrase.\n"
          "Initializes one keypair at index 0 derived from the mnemonic.\n"
          "\n"
          "Args:\n"
          "    name: The keyring name.\n"
          "    mnemonic: The BIP39 mnemonic phrase.\n"
          "    password: The password to encrypt the keyring.\n"
          "\n"
          "Returns:\n"
          "    The recovered Keyring.")
      .template method<"load($self, name, password)", &load<PyKeyring, T>>(
          "Load an existing keyring by name. Active keypair defaults to index 0.")
      .template method<"list($self)", &list<T>>("List all keyring names, sorted alphabetically.")
      .template method<"exists($self, name)", &exists<T>>("Check if a keyring exists by name.")
      .template method<"get_public_key($self, name)", &get_public_key<T>>(
          "Get the active keypair's public key for a keyring (without loading).")
      .template method<"list_public_keys($self)", &list_public_keys<T>>(
          "List all keyrings with their active keypair's public info.\n"
          "\n"
          "Returns:\n"
          "    A list of (name, info_dict) tuples, sorted alphabetically by name.\n"
          "    Each info_dict contains: index, pubkey (bytes), pubkey_string, derivation_path.")
      .template method<"list_keypairs($self, name)", &list_keypairs<T>>(
          "List keypair metadata for a specific keyring, sorted by ascending index.\n"
          "\n"
          "Args:\n"
          "    name: The keyring name.\n"
          "\n"
          "Returns:\n"
          "    A list of dicts, each containing: index, pubkey (bytes), pubkey_string,\n"
          "    derivation_path.")
      .template method<"derive_keypair($self, name, keypair_index, password)", &derive_keypair<T>>(
          "Derive a new keypair at the specified index.\n"
          "Errors if the index already exists.\n"
          "\n"
          "Args:\n"
          "    name: The keyring name.\n"
          "    keypair_index: The keypair index to derive.\n"
          "    password: The keyring password.\n"
          "\n"
          "Returns:\n"
          "    A dict with: index, pubkey (bytes), pubkey_string, derivation_path.")
      .template method<"import_secret_key($self, name, secret_key, derivation_path, password)",
                       &import_secret_key<T>>(
          "Import an existing 32-byte Ed25519 secret key into a keyring.\n"
          "Assigns the next available index (max(existing) + 1).\n"
          "\n"
          "Policy: this method accepts 32-byte secret keys (raw Ed25519 seed).\n"
          "Legacy helper functions (generate_keypair, keypair_from_seed, etc.)\n"
          "continue to use 64-byte keypairs and are NOT changed.\n"
          "\n"
          "Args:\n"
          "    name: The keyring name.\n"
          "    secret_key: The 32-byte Ed25519 secret key.\n"
          "    password: The keyring password.\n"
          "    derivation_path: Optional HD derivation path metadata.\n"
          "\n"
          "Returns:\n"
          "    A dict with: index, pubkey (bytes), pubkey_string, derivation_path.")
      .template method<"get_keypair_info($self, name, keypair_index)", &get_keypair_info<T>>(
          "Get metadata for a specific keypair by index.\n"
          "\n"
          "Args:\n"
          "    name: The keyring name.\n"
          "    keypair_index: The keypair index.\n"
          "\n"
          "Returns:\n"
          "    A dict with: index, pubkey (bytes), pubkey_string, derivation_path.")
      .template method<"get_keypairs_info($self, name)", &get_keypairs_info<T>>(
          "Get metadata for all keypairs in a keyring, sorted by ascending index.\n"
          "\n"
          "Args:\n"
          "    name: The keyring name.\n"
          "\n"
          "Returns:\n"
          "    A list of dicts, each containing: index, pubkey (bytes), pubkey_string,\n"
          "    derivation_path.")
      .template method<"next_keypair_index($self, name)", &next_keypair_index<T>>(
          "Get the next available keypair index for a keyring.\n"
          "Returns max(existing indices) + 1, or 0 if empty.\n"
          "\n"
          "Args:\n"
          "    name: The keyring name.\n"
          "\n"
          "Returns:\n"
          "    The next available keypair index.");
}

template <class T>
ClassBuilder<T>& add_wallet_provider_methods(ClassBuilder<T>& builder) {
  // The wallet classes get only five of the operations. Their create and load are instantiated
  // with PyWallet, so results come back as Wallet objects.
  return builder.template method<"create($self, name, password)", &create<PyWallet, T>>("Create a new wallet")
      .template method<"load($self, name, password)", &load<PyWallet, T>>("Load an existing wallet")
      .template method<"list($self)", &list<T>>("List all wallet names")
      .template method<"exists($self, name)", &exists<T>>("Check if a wallet exists")
      .template method<"get_public_key($self, name)", &get_public_key<T>>("Get public key for a wallet");
}

}  // namespace

PyTypeObject* PyInMemoryKeyringProvider::python_type() {
  using T = PyInMemoryKeyringProvider;
  // The TypeCache is static, so the lambda that builds the type runs only on the first call; later
  // calls return the cached type.
  static TypeCache cache;
  return cache.get([] {
    // The docstring is joined through std::string because both parts are plain C strings.
    auto builder = ClassBuilder<T>::constructible<"InMemoryKeyringProvider()", &in_memory<T>>(
        std::string("In-memory keyring provider for testing and ephemeral use.\n") + kSynchronousNote);
    return add_keyring_provider_methods(builder).build();
  });
}

PyTypeObject* PyFileKeyringProvider::python_type() {
  using T = PyFileKeyringProvider;
  static TypeCache cache;
  return cache.get([] {
    // Matches the in-memory class except for the constructor, which takes one base_dir text and
    // goes through in_folder.
    auto builder = ClassBuilder<T>::constructible<"FileKeyringProvider(base_dir)", &in_folder<T>>(
        std::string("File-based keyring provider with encrypted persistent storage.\n") + kSynchronousNote);
    return add_keyring_provider_methods(builder).build();
  });
}

PyTypeObject* PyInMemoryWalletProvider::python_type() {
  using T = PyInMemoryWalletProvider;
  static TypeCache cache;
  return cache.get([] {
    // The wallet classes do not append kSynchronousNote, but their methods still block through run
    // like the others.
    auto builder = ClassBuilder<T>::constructible<"InMemoryWalletProvider()", &in_memory<T>>(
        "Deprecated: Use PyInMemoryKeyringProvider instead.\n"
        "\n"
        "This type only exposes the original create/load/list/exists/get_public_key\n"
        "methods. New contract methods (create_with_mnemonic, recover_from_mnemonic,\n"
        "list_public_keys, list_keypairs, derive_keypair, import_secret_key,\n"
        "get_keypair_info, get_keypairs_info, next_keypair_index) are only available\n"
        "on `InMemoryKeyringProvider`.");
    return add_wallet_provider_methods(builder).build();
  });
}

PyTypeObject* PyFileWalletProvider::python_type() {
  using T = PyFileWalletProvider;
  static TypeCache cache;
  return cache.get([] {
    // Builds the same five wallet methods over a folder-based provider.
    auto builder = ClassBuilder<T>::constructible<"FileWalletProvider(base_dir)", &in_folder<T>>(
        "Deprecated: Use PyFileKeyringProvider instead");
    return add_wallet_provider_methods(builder).build();
  });
}

}  // namespace tavro::py
