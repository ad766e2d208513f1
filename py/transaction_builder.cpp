#include "py/transaction_builder.hpp"

#include <cstdint>
#include <string>

#include "py/keyring_classes.hpp"
#include "py/tavro_exception.hpp"
#include "py/toolkit/toolkit.hpp"
#include "py/value_classes.hpp"

namespace tavro::py {

namespace {

PyTransactionBuilder create(const PyPublicKey& payer, std::int64_t valid_from, std::uint64_t config_hash_prefix) {
  return {cdk::transaction::TransactionBuilder(payer.pubkey, valid_from, config_hash_prefix)};
}

// The changing methods return None, not the builder: calls do not chain.
void add_instruction(PyTransactionBuilder& self, const PyInstruction& instruction) {
  self.builder.add_instruction(instruction.instruction);
}

void add_transfer_instruction(PyTransactionBuilder& self, const PyPublicKey& from, const PyPublicKey& to,
                              std::uint64_t nubrel) {
  self.builder.add_transfer_instruction(from.pubkey, to.pubkey, nubrel);
}

void with_occ(PyTransactionBuilder& self, bool occ) { self.builder.occ = occ; }

// Kept as given: the builder reports an index beyond 32 bits as a pair it
// does not find rather than narrowing it onto another pair.
void with_account_index(PyTransactionBuilder& self, std::uint64_t account_index) {
  self.builder.account_index = account_index;
}

ByteVector build(const PyTransactionBuilder& self) { return convert_result(self.builder.build()); }

ByteVector sign_with_keyring(const PyTransactionBuilder& self, const PyKeyring& keyring) {
  return convert_result(self.builder.sign(keyring.keyring));
}

ByteVector sign_with_keypair(const PyTransactionBuilder& self, const PyKeyring& keyring,
                             std::uint32_t keypair_index) {
  return convert_result(self.builder.sign_with_keypair(keyring.keyring, keypair_index));
}

ByteVector sign(const PyTransactionBuilder& self, const PyWallet& wallet) {
  return convert_result(self.builder.sign(wallet.keyring));
}

ByteVector sign_with_account(const PyTransactionBuilder& self, const PyWallet& wallet,
                             std::uint32_t account_index) {
  return convert_result(self.builder.sign_with_account(wallet.keyring, account_index));
}

}  // namespace

PyTypeObject* PyTransactionBuilder::python_type() {
  static TypeCache cache;
  return cache.get([] {
    return ClassBuilder<PyTransactionBuilder>::constructible<
               "PyTransactionBuilder(payer, valid_from, config_hash_prefix)", &create>(
               "Python-compatible wrapper for TransactionBuilder")
        .method<"add_instruction($self, instruction)", &add_instruction>("Add an instruction to the transaction")
        .method<"add_transfer_instruction($self, from, to, nubrel)", &add_transfer_instruction>(
            "Add a transfer instruction to the transaction")
        .method<"with_occ($self, occ)", &with_occ>(
            "Specifies whether the transaction should be executed with the OCC scheduler.")
        .method<"with_account_index($self, account_index)", &with_account_index>(
            "Set the account index to use for signing")
        .method<"build($self)", &build>("Build the transaction message without signing it")
        .method<"sign_with_keyring($self, keyring)", &sign_with_keyring>(
            "Build and sign the transaction with a keyring")
        .method<"sign_with_keypair($self, keyring, keypair_index)", &sign_with_keypair>(
            "Build and sign the transaction with a specific keypair from the keyring")
        .method<"sign($self, wallet)", &sign>("Deprecated: Use sign_with_keyring instead")
        .method<"sign_with_account($self, wallet, account_index)", &sign_with_account>(
            "Deprecated: Use sign_with_keypair instead")
        .repr<[](const PyTransactionBuilder&) { return std::string("PyTransactionBuilder(instructions=TBD)"); }>()
        .build();
  });
}

}  // namespace tavro::py
