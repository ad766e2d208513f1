#pragma once

// The blocking call that every method of PyHttpRpcClient shares, its three
// ways of raising a client error, and the hand-over of result records as
// the Python objects of their JSON form.

#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

#include "cdk/error.hpp"
#include "cdk/rpc/client.hpp"
#include "py/runtime.hpp"
#include "py/tavro_exception.hpp"
#include "py/toolkit/handle.hpp"
#include "py/toolkit/json_form_to_py.hpp"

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

// What the top level of a result's Python form must be: a dict for a
// record, a list for a list of records.
enum class Expect { Dict, List };

// `object` when it is of the `expect` kind; anything else (None, for an
// absent record) raises the fixed guard text of that kind.
Ref checked_result(Ref object, Expect expect);

// A result record (or a list of them, an optional one, a pair) as the Python
// objects of its JSON form: every key in the writer's order, absent values
// None; built straight from the record, never through a value tree.
template <class T>
Ref record_to_py(const T& result, Expect expect) {
  return checked_result(json_form_to_py(result), expect);
}

}  // namespace tavro::py
