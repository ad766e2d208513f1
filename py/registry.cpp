/*
 * Fills the extension module at execution time from one fixed table. Each row names a function
 * definition, a class, a constant or the exception, and register_row turns it into a module
 * attribute. Every name added is also appended, in table order, to the module's __all__ list,
 * which is created with the first row. Registration stops at the first failing step, and the error
 * reaches Python through exec_module's status.
 */
#include "py/registry.hpp"

#include <span>
#include <string_view>

#include "py/toolkit/class_builder.hpp"
#include "py/config.hpp"
#include "py/toolkit/convert.hpp"
#include "py/toolkit/errors.hpp"
#include "py/toolkit/function.hpp"
#include "py/toolkit/handle.hpp"
#include "py/key_functions.hpp"
#include "py/keyring_classes.hpp"
#include "py/provider_classes.hpp"
#include "py/rpc_client.hpp"
#include "py/tavro_exception.hpp"
#include "py/transaction_builder.hpp"
#include "py/value_classes.hpp"

namespace tavro::py {

namespace {

// One entry of the module's contents. The table below is the only place
// where the order lives; each row points at a definition in its own file.
struct Row {
  // Only the fields for the row's kind are set; the helpers below fill them by position and leave
  // the rest null or empty.
  enum class Kind { Function, Class, Constant, Exception };

  Kind kind;
  const FunctionDef* function = nullptr;   // Function
  // Class and exception rows hold the type's accessor, not the type itself, so each type object is
  // built only when its row is registered.
  PyTypeObject* (*type)() = nullptr;       // Class, Exception
  std::string_view name;                   // Constant
  // Called at registration to produce the constant's Python value.
  Ref (*value)() = nullptr;                // Constant
};

// These helpers use positional aggregate initialisation, so the order of Row's fields decides
// where each argument lands. Reordering those fields would break every helper.
constexpr Row function_row(const FunctionDef& definition) { return {Row::Kind::Function, &definition}; }
constexpr Row class_row(PyTypeObject* (*type)()) { return {Row::Kind::Class, nullptr, type}; }
constexpr Row constant_row(std::string_view name, Ref (*value)()) {
  return {Row::Kind::Constant, nullptr, nullptr, name, value};
}
// Exception rows carry the same data as class rows, and register_row handles the two kinds in one
// case.
constexpr Row exception_row(PyTypeObject* (*type)()) { return {Row::Kind::Exception, nullptr, type}; }

// One TVR in nubrel.
constexpr unsigned long long kNubrelPerTvr = 1'000'000'000;

// Always True. It is borrowed because Py_True is an existing object, unlike the new integer below,
// whose reference is stolen.
Ref file_storage_available() { return Ref::borrow(Py_True); }
// steal adopts the new integer's reference, and check raises if PyLong_FromUnsignedLongLong
// returned null. The value is 1,000,000,000.
Ref nubrel_per_tvr() { return check(Ref::steal(PyLong_FromUnsignedLongLong(kNubrelPerTvr))); }

// Rows still commented out are added, in place, together with their
// definitions; each file declares what its rows point at in its header
// (`extern const FunctionDef sign_function;`, `struct PyHash { static
// PyTypeObject* python_type(); ... };`).
const Row kRows[] = {
    function_row(get_localnet_url_function),                     //  1 get_localnet_url
    function_row(get_devnet_url_function),                       //  2 get_devnet_url
    function_row(get_testnet_url_function),                      //  3 get_testnet_url
    function_row(get_mainnet_url_function),                      //  4 get_mainnet_url
    function_row(get_default_num_accounts_function),             //  5 get_default_num_accounts
    function_row(get_nubrel_per_tvr_function),                   //  6 get_nubrel_per_tvr
    class_row(&PyHash::python_type),                             //  7 PyHash
    class_row(&PyPublicKey::python_type),                        //  8 PyPublicKey
    class_row(&PySecretSharingPubkey::python_type),              //  9 SecretSharingPubkey
    class_row(&PySignature::python_type),                        // 10 PySignature
    class_row(&PyAccountMeta::python_type),                      // 11 PyAccountMeta
    class_row(&PyInstruction::python_type),                      // 12 PyInstruction
    class_row(&PyDerivedKeypair::python_type),                   // 13 DerivedKeypair
    class_row(&PyKeyring::python_type),                          // 14 Keyring
    class_row(&PyInMemoryKeyringProvider::python_type),          // 15 InMemoryKeyringProvider
    class_row(&PyFileKeyringProvider::python_type),              // 16 FileKeyringProvider
    class_row(&PyAccount::python_type),                          // 17 Account
    class_row(&PyWallet::python_type),                           // 18 Wallet
    class_row(&PyInMemoryWalletProvider::python_type),           // 19 InMemoryWalletProvider
    class_row(&PyFileWalletProvider::python_type),               // 20 FileWalletProvider
    class_row(&PyHttpRpcClient::python_type),                    // 21 PyHttpRpcClient
    class_row(&PyTransactionBuilder::python_type),               // 22 PyTransactionBuilder
    // class_row(&PyProgramDeployment::python_type),             // 23 PyProgramDeployment
    // class_row(&PyProgramInvocation::python_type),             // 24 PyProgramInvocation
    class_row(&PyLoaderType::python_type),                       // 25 PyLoaderType
    class_row(&PyConfig::python_type),                           // 26 PyConfig
    constant_row("FILE_STORAGE_AVAILABLE", &file_storage_available),  // 27
    constant_row("NUBREL_PER_TVR", &nubrel_per_tvr),                  // 28
    function_row(generate_keypair_function),                     // 29 generate_keypair
    function_row(keypair_from_seed_function),                    // 30 keypair_from_seed
    function_row(keypair_from_mnemonic_function),                // 31 keypair_from_mnemonic
    function_row(generate_mnemonic_function),                    // 32 generate_mnemonic
    function_row(keypair_from_file_function),                    // 33 keypair_from_file
    function_row(public_key_from_keypair_function),              // 34 public_key_from_keypair
    function_row(sign_function),                                 // 35 sign
    function_row(verify_function),                               // 36 verify
    function_row(transfer_instruction_function),                 // 37 transfer_instruction
    function_row(tvr_to_nubrel_function),                        // 38 tvr_to_nubrel
    function_row(nubrel_to_tvr_function),                        // 39 nubrel_to_tvr
    function_row(create_keyring_with_mnemonic_function),         // 40 create_keyring_with_mnemonic
    function_row(recover_keyring_from_mnemonic_function),        // 41 recover_keyring_from_mnemonic
    function_row(create_wallet_with_mnemonic_function),          // 42 create_wallet_with_mnemonic
    function_row(recover_wallet_from_mnemonic_function),         // 43 recover_wallet_from_mnemonic
    function_row(airdrop_tvr_function),                          // 44 airdrop_tvr
    function_row(encrypt_secret_function),                       // 45 encrypt_secret
    function_row(get_rpc_url_for_network_function),              // 46 get_rpc_url_for_network
    function_row(list_available_networks_function),              // 47 list_available_networks
    exception_row(&tavro_exception_type),  // 48 TavroException
};

// Appends the name to `__all__` (made on the first addition), then sets the
// attribute.
void add_name(PyObject* module, Ref& all, PyObject* name, PyObject* value) {
  // __all__ is set to the list object itself. Later appends through `all` therefore show in the
  // module's __all__ without setting it again.
  if (!all) {
    all = check(Ref::steal(PyList_New(0)));
    check_status(PyObject_SetAttrString(module, "__all__", all.get()));
  }
  // The name is appended to __all__ before the attribute is set. If setting the attribute then
  // fails, the name stays listed and the error ends registration.
  check_status(PyList_Append(all.get(), name));
  check_status(PyObject_SetAttr(module, name, value));
}

void register_row(PyObject* module, Ref& all, const Row& row) {
  switch (row.kind) {
    case Row::Kind::Function: {
      // The function object is made with the module bound to it, and its Python name comes from
      // the definition.
      Ref function = make_module_function(*row.function, module);
      Ref name = to_python(row.function->name());
      add_name(module, all, name.get(), function.get());
      return;
    }
    case Row::Kind::Class:
    case Row::Kind::Exception: {
      // row.type() builds or fetches the type object, and check raises if it is null. The casts
      // only pass the pointer through check as a PyObject.
      PyObject* type = reinterpret_cast<PyObject*>(check(reinterpret_cast<PyObject*>(row.type())));
      // The name is read from the type's __name__, so the module exposes each class under the name
      // its type reports.
      Ref name = check(Ref::steal(PyObject_GetAttrString(type, "__name__")));
      add_name(module, all, name.get(), type);
      return;
    }
    case Row::Kind::Constant: {
      // The constant's value is made fresh at each registration, and its name is the row's text.
      Ref value = row.value();
      Ref name = to_python(std::string(row.name));
      add_name(module, all, name.get(), value.get());
      return;
    }
  }
}

}  // namespace

int exec_module(PyObject* module) noexcept {
  // barrier_status catches whatever the lambda throws, so no C++ exception crosses into the
  // interpreter.
  return barrier_status([&] {
    // A non-module argument is refused before any row is touched.
    if (!PyModule_Check(module)) {
      raise_cannot_convert(module, "module");
    }
    // Starts empty on each execution, so running the module a second time builds and sets a fresh
    // __all__.
    Ref all;
    for (const Row& row : kRows) {
      register_row(module, all, row);
    }
  });
}

}  // namespace tavro::py
