#pragma once

// PyHttpRpcClient: the Python face of the node client. The object holds one
// shared reference to its HttpRpcClient and never changes it; each method
// borrows the object for reading, converts its arguments into owned values,
// clones the reference and waits for one client operation on the shared
// runtime (py/rpc_call.hpp). Other classes that talk to the node take a
// PyHttpRpcClient argument and clone `inner` the same way.

#include <Python.h>

#include <cstdint>
#include <memory>
#include <string>

#include "cdk/rpc/client.hpp"
#include "py/toolkit/function.hpp"
#include "sdk/pubkey.hpp"
#include "sdk/signature.hpp"

namespace tavro::py {

struct PyHttpRpcClient {
  std::shared_ptr<cdk::rpc::HttpRpcClient> inner;

  static PyTypeObject* python_type();
  static PyHttpRpcClient create(std::string url);

  // The airdrop behind both the method request_airdrop and airdrop_tvr; its
  // failure is raised in the plain form.
  static sdk::Signature request_airdrop(const PyHttpRpcClient& client, const sdk::Pubkey& pubkey,
                                        std::uint64_t nubrels);
};

// airdrop_tvr(client, pubkey, tvr_amount): an airdrop with its amount in TVR.
extern const FunctionDef airdrop_tvr_function;

}  // namespace tavro::py
