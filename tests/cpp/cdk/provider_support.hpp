#pragma once

#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "cdk/keyring/provider.hpp"
#include "cdk/runtime.hpp"
#include "core/secret.hpp"

// Running provider operations from tests: each call blocks on a small
// runtime shared by the test program, as the Python classes will.
namespace tavro::test {

inline cdk::Runtime& test_runtime() {
  static cdk::Runtime runtime(4);
  return runtime;
}

template <class T>
T run(boost::asio::awaitable<T> operation) {
  return cdk::block_on(test_runtime(), std::move(operation));
}

inline core::SecretBytes secret(std::string_view text) { return core::SecretBytes::from_text(text); }

// "ok" or the error's display text.
template <class T>
boost::asio::awaitable<std::string> outcome(boost::asio::awaitable<cdk::Result<T>> operation) {
  auto result = co_await std::move(operation);
  co_return result ? std::string("ok") : result.error().to_string();
}

// The text of a failed operation; "ok" when it succeeded.
template <class T>
std::string error_text(const cdk::Result<T>& result) {
  return result ? std::string("ok") : result.error().to_string();
}

inline constexpr std::string_view kAbandonPhrase =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";

}  // namespace tavro::test
