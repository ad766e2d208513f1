/*
 * Wraps a program invocation in a Python class whose object holds the invocation in an optional
 * until something consumes it. Each builder method takes the invocation out, changes it and puts
 * it back, so if a call throws in between, the object is left consumed. invoke, simulate and
 * into_instruction take it out for good, and any later call raises code 5004. Invoke and simulate
 * run their coroutine to completion with block_on, so each Python call waits for the result.
 */
#include "py/program_invocation.hpp"

#include <memory>
#include <string>
#include <utility>

#include "py/keyring_classes.hpp"
#include "py/rpc_client.hpp"
#include "py/runtime.hpp"
#include "py/tavro_exception.hpp"
#include "py/toolkit/toolkit.hpp"
#include "py/value_classes.hpp"

namespace tavro::py {

namespace {

using cdk::program::ProgramInvocation;

PyProgramInvocation create(const PyPublicKey& program_id) { return {ProgramInvocation(program_id.pubkey)}; }

// Takes the invocation out of the object, or raises the consumed error.
ProgramInvocation take(PyProgramInvocation& self) {
  if (!self.invocation) {
    // Every method on a consumed object ends here with code 5004.
    throw create_exception_from_code(5004, "Invocation has been consumed");
  }
  ProgramInvocation invocation = std::move(*self.invocation);
  self.invocation.reset();
  return invocation;
}

void add(PyProgramInvocation& self, const sdk::Pubkey& pubkey, bool is_signer, bool is_writable) {
  // Take, change, then restore: if add_account throws, the invocation is not put back and the
  // object stays consumed.
  ProgramInvocation invocation = take(self);
  invocation.add_account(pubkey, is_signer, is_writable);
  self.invocation = std::move(invocation);
}

void add_account(PyProgramInvocation& self, const PyPublicKey& pubkey, bool is_signer, bool is_writable) {
  add(self, pubkey.pubkey, is_signer, is_writable);
}

void add_readonly_account(PyProgramInvocation& self, const PyPublicKey& pubkey) {
  // Read-only means neither signer nor writable: (false, false).
  add(self, pubkey.pubkey, false, false);
}

void add_writable_account(PyProgramInvocation& self, const PyPublicKey& pubkey) {
  // Writable but not a signer: (false, true).
  add(self, pubkey.pubkey, false, true);
}

void add_signer_account(PyProgramInvocation& self, const PyPublicKey& pubkey, bool is_writable) {
  // Always a signer; only writability is left to the caller.
  add(self, pubkey.pubkey, true, is_writable);
}

void with_data(PyProgramInvocation& self, ByteVector data) {
  // The data is moved into the invocation rather than copied, and the invocation goes back into
  // the object afterwards.
  ProgramInvocation invocation = take(self);
  invocation.with_data(std::move(data));
  self.invocation = std::move(invocation);
}

// The task owns the invocation and a clone of the client; the keyring stays
// in its Python object, which the call holds borrowed for reading until the
// task has finished.
std::string run_invoke(PyProgramInvocation& self, const PyHttpRpcClient& client, const cdk::Keyring& payer) {
  // The invocation is taken before the task starts, so the object is consumed whether the invoke
  // succeeds or fails.
  ProgramInvocation invocation = take(self);
  auto task = [](ProgramInvocation invocation, std::shared_ptr<const cdk::rpc::RpcClient> client,
                 const cdk::Keyring* payer) -> cdk::asio::awaitable<cdk::Result<std::string>> {
    co_return co_await ProgramInvocation::invoke(std::move(invocation), *client, *payer);
  };
  // Waits until the task finishes; a failed result is raised as a Python error, and a success
  // returns its string.
  return convert_result(block_on(task(std::move(invocation), client.inner, &payer)));
}

// Simulation needs no client, and its result carries no value, so only a failure becomes visible,
// raised by convert_result.
void run_simulate(PyProgramInvocation& self, const cdk::Keyring& payer) {
  ProgramInvocation invocation = take(self);
  auto task = [](ProgramInvocation invocation, const cdk::Keyring* payer) -> cdk::asio::awaitable<cdk::Result<void>> {
    co_return co_await ProgramInvocation::simulate(std::move(invocation), *payer);
  };
  convert_result(block_on(task(std::move(invocation), &payer)));
}

std::string invoke_with_keyring(PyProgramInvocation& self, const PyHttpRpcClient& client, const PyKeyring& payer) {
  return run_invoke(self, client, payer.keyring);
}

std::string invoke(PyProgramInvocation& self, const PyHttpRpcClient& client, const PyWallet& payer) {
  return run_invoke(self, client, payer.keyring);
}

void simulate_with_keyring(PyProgramInvocation& self, const PyKeyring& payer) { run_simulate(self, payer.keyring); }

void simulate(PyProgramInvocation& self, const PyWallet& payer) { run_simulate(self, payer.keyring); }

// Converting also consumes the object; the instruction is built from the invocation that was taken
// out.
PyInstruction into_instruction(PyProgramInvocation& self) { return {take(self).into_instruction()}; }

}  // namespace

PyTypeObject* PyProgramInvocation::python_type() {
  // The function-local cache builds the type on the first call, and every later call reuses it.
  static TypeCache cache;
  return cache.get([] {
    return ClassBuilder<PyProgramInvocation>::constructible<"PyProgramInvocation(program_id)", &create>(
               "Python-compatible wrapper for ProgramInvocation")
        .method<"add_account($self, pubkey, is_signer, is_writable)", &add_account>(
            "Add an account to the instruction")
        .method<"add_readonly_account($self, pubkey)", &add_readonly_account>("Add a read-only account")
        .method<"add_writable_account($self, pubkey)", &add_writable_account>("Add a writable account")
        .method<"add_signer_account($self, pubkey, is_writable)", &add_signer_account>("Add a signer account")
        .method<"with_data($self, data)", &with_data>("Set the instruction data")
        .method<"invoke_with_keyring($self, client, payer)", &invoke_with_keyring>(
            "Invoke the program using a keyring")
        .method<"invoke($self, client, payer)", &invoke>("Deprecated: Use invoke_with_keyring instead")
        .method<"simulate_with_keyring($self, payer)", &simulate_with_keyring>(
            "Simulate the program invocation using a keyring")
        .method<"simulate($self, payer)", &simulate>("Deprecated: Use simulate_with_keyring instead")
        .method<"into_instruction($self)", &into_instruction>("Convert to instruction")
        .build();
  });
}

}  // namespace tavro::py
