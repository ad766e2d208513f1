#pragma once

// The blocking call that every method of PyHttpRpcClient shares, its three
// ways of raising a client error, and the hand-over of result records
// through their JSON form.

#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

#include "cdk/error.hpp"
#include "cdk/rpc/client.hpp"
#include "json/value.hpp"
#include "py/runtime.hpp"
#include "py/tavro_exception.hpp"
#include "py/toolkit/handle.hpp"

namespace tavro::py {

// How a method raises the error of its operation.
enum class ErrorForm {
  Bracket,          // "[Category:code] message"
  Plain,            // the error's own display text
  PrefixedBracket,  // "TavroException: [Category:code] message"
};

// The exception of `error` in `form`.
Error client_error(const cdk::TavroError& error, ErrorForm form);

// Runs one client operation to completion on the shared runtime while the
// calling thread waits (with the interpreter lock held). `start` owns the
// operation's converted arguments and, called once, starts the operation on
// the client (it may move its arguments into it); the task owns a clone of
// `client`, so the client outlives the call whatever Python does meanwhile.
// Returns the operation's value or throws its error in `Form`.
template <ErrorForm Form = ErrorForm::Bracket, class Start>
auto run_operation(const std::shared_ptr<cdk::rpc::HttpRpcClient>& client, Start start) {
  using Operation = std::invoke_result_t<Start&, const cdk::rpc::HttpRpcClient&>;  // awaitable<Result<V>>
  using Outcome = typename Operation::value_type;
  auto task = [](std::shared_ptr<cdk::rpc::HttpRpcClient> handle, Start owned) -> cdk::asio::awaitable<Outcome> {
    co_return co_await owned(std::as_const(*handle));
  };
  Outcome outcome = block_on(task(client, std::move(start)));
  if (!outcome) {
    throw client_error(outcome.error(), Form);
  }
  return std::move(*outcome);
}

// A result record's JSON form as Python objects: every key in the writer's
// order, absent values None. `expect` is what the top level must be (a dict
// for a record, a list for a list of records); anything else raises the
// fixed guard text of that kind.
enum class Expect { Dict, List };
Ref record_to_py(const json::Value& written, Expect expect);

}  // namespace tavro::py
