// The methods of PyHttpRpcClient that send transactions and wait for them,
// request airdrops, look up transactions, statuses, subscriptions,
// workflows and Qiv requests, submit the epoch change and fetch the
// network's threshold key. The few conversions done here rather than in the
// client (signature texts, the epoch change's JSON text, the attributes of a
// lineage request) fail before anything is sent.

#include <string>
#include <utility>

#include <fmt/format.h>

#include "cdk/types/epoch_change.hpp"
#include "py/rpc_call.hpp"
#include "py/rpc_client_methods.hpp"
#include "py/toolkit/toolkit.hpp"

namespace tavro::py::rpc_methods {

namespace {

using cdk::rpc::HttpRpcClient;

Ref confirmed_to_py(const cdk::types::ConfirmedTransaction& confirmed) {
  return record_to_py(confirmed, Expect::Dict);
}

// The attribute `name` of `object`, or null when it is missing (or cannot
// be read): the optional settings of a lineage request are dropped rather
// than refused.
Ref attribute_or_null(PyObject* object, const char* name) {
  Ref value = Ref::steal(PyObject_GetAttrString(object, name));
  if (!value) {
    PyErr_Clear();
  }
  return value;
}

std::optional<std::uint32_t> max_depth_of(PyObject* request) {
  Ref value = attribute_or_null(request, "max_depth");
  if (!value) {
    return std::nullopt;
  }
  try {
    return u32_from_python(value.get());
  } catch (const ErrorAlreadySet&) {
    PyErr_Clear();
    return std::nullopt;
  }
}

std::optional<bool> include_events_of(PyObject* request) {
  Ref value = attribute_or_null(request, "include_events");
  if (!value || !PyBool_Check(value.get())) {
    return std::nullopt;
  }
  return value.get() == Py_True;
}

}  // namespace

PySignature send_transaction(Self self, ByteVector transaction) {
  return {run_operation(self.inner, [transaction = std::move(transaction)](const HttpRpcClient& rpc) mutable {
    return rpc.send_transaction(std::move(transaction), std::nullopt);
  })};
}

PySignature request_airdrop(Self self, const PyPublicKey& pubkey, std::uint64_t amount) {
  return {PyHttpRpcClient::request_airdrop(self, pubkey.pubkey, amount)};
}

Ref get_transaction(Self self, const PySignature& signature) {
  auto response = run_operation(self.inner, [signature = signature.signature](const HttpRpcClient& rpc) {
    return rpc.get_transaction(signature);
  });
  return record_to_py(response, Expect::Dict);
}

// Every text is parsed before anything is sent; the first that is no
// signature stops the call.
Ref get_signature_statuses(Self self, std::vector<std::string> signatures) {
  std::vector<sdk::Signature> parsed;
  parsed.reserve(signatures.size());
  for (const std::string& text : signatures) {
    auto signature = sdk::Signature::from_str(text);
    if (!signature) {
      throw tavro_exception(fmt::format("Invalid signature format: {}", sdk::to_string(signature.error())));
    }
    parsed.push_back(*signature);
  }
  auto statuses = run_operation(self.inner, [parsed = std::move(parsed)](const HttpRpcClient& rpc) mutable {
    return rpc.get_signature_statuses(std::move(parsed));
  });
  return record_to_py(statuses, Expect::List);
}

Ref get_subscription(Self self, const PyPublicKey& subscriber, std::string nonce) {
  auto subscription =
      run_operation(self.inner, [key = subscriber.pubkey, nonce = std::move(nonce)](const HttpRpcClient& rpc) {
        return rpc.get_subscription(key, nonce);
      });
  return record_to_py(subscription, Expect::Dict);
}

Ref get_triggered_transactions(Self self, const PyPublicKey& subscription_account,
                               std::optional<std::uint32_t> limit) {
  auto transactions =
      run_operation(self.inner, [key = subscription_account.pubkey, limit](const HttpRpcClient& rpc) {
        return rpc.get_triggered_transactions(key, limit);
      });
  return record_to_py(transactions, Expect::List);
}

Ref get_signatures_for_address(Self self, const PyPublicKey& address) {
  auto signatures = run_operation(self.inner, [key = address.pubkey](const HttpRpcClient& rpc) {
    return rpc.get_signatures_for_address(key, std::nullopt);
  });
  return record_to_py(signatures, Expect::List);
}

Ref get_transactions(Self self) {
  auto transactions =
      run_operation(self.inner, [](const HttpRpcClient& rpc) { return rpc.get_transactions(std::nullopt); });
  return record_to_py(transactions, Expect::List);
}

// Any object with the attributes: "signature" must be a str (its absence or
// another type raises the interpreter's error unchanged); "max_depth" and
// "include_events" are sent only when they hold a u32 and a bool.
Ref get_workflow_lineage(Self self, Ref request) {
  cdk::rpc::GetWorkflowLineageRequest lineage;
  {
    Ref signature = check(Ref::steal(PyObject_GetAttrString(request.get(), "signature")));
    lineage.signature = text_from_python(signature.get());
  }
  lineage.max_depth = max_depth_of(request.get());
  lineage.include_events = include_events_of(request.get());
  auto response = run_operation(self.inner, [lineage = std::move(lineage)](const HttpRpcClient& rpc) mutable {
    return rpc.get_workflow_lineage(std::move(lineage));
  });
  return record_to_py(response, Expect::Dict);
}

PySecretSharingPubkey get_secret_sharing_pubkey(Self self) {
  return {run_operation<ErrorForm::PrefixedBracket>(
      self.inner, [](const HttpRpcClient& rpc) { return rpc.get_secret_sharing_pubkey(); })};
}

Ref get_qiv_requests(Self self, const PyPublicKey& creator, std::optional<std::string> nonce) {
  auto requests =
      run_operation(self.inner, [key = creator.pubkey, nonce = std::move(nonce)](const HttpRpcClient& rpc) {
        return rpc.get_qiv_requests(key, nonce);
      });
  return record_to_py(requests, Expect::List);
}

std::vector<std::uint64_t> get_qiv_missed_duties(Self self, const PyPublicKey& creator, std::string nonce) {
  return run_operation(self.inner, [key = creator.pubkey, nonce = std::move(nonce)](const HttpRpcClient& rpc) {
    return rpc.get_qiv_missed_duties(key, nonce);
  });
}

// The request is read from the text in full before anything is sent; the
// reader's error says what is wrong and at which line and column.
Ref send_admin_transaction(Self self, std::string request_json) {
  auto request = cdk::types::SubmitEpochChangeRequest::from_json_str(request_json);
  if (!request) {
    throw tavro_exception(fmt::format("Invalid JSON: {}", request.error().message));
  }
  auto response = run_operation(self.inner, [request = std::move(*request)](const HttpRpcClient& rpc) mutable {
    return rpc.send_admin_transaction(std::move(request));
  });
  return record_to_py(response, Expect::Dict);
}

Ref send_and_confirm_transaction(Self self, ByteVector transaction) {
  return confirmed_to_py(run_operation(self.inner, [transaction = std::move(transaction)](const HttpRpcClient& rpc) mutable {
    return rpc.send_and_confirm_transaction(std::move(transaction), std::nullopt);
  }));
}

// The text goes to the client unparsed: the confirmation loop reports a bad one.
Ref confirm_transaction(Self self, std::string signature) {
  return confirmed_to_py(run_operation(self.inner, [signature = std::move(signature)](const HttpRpcClient& rpc) {
    return rpc.confirm_transaction(signature, std::nullopt);
  }));
}

Ref request_airdrop_and_confirm(Self self, const PyPublicKey& pubkey, std::uint64_t amount) {
  return confirmed_to_py(run_operation(self.inner, [key = pubkey.pubkey, amount](const HttpRpcClient& rpc) {
    return rpc.request_airdrop_and_confirm(key, amount);
  }));
}

}  // namespace tavro::py::rpc_methods
