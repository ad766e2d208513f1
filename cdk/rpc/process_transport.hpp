#pragma once

// The HTTP client of one RPC client, bound to the process that uses it.

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <optional>

#include <boost/asio/any_io_executor.hpp>

#include "cdk/process_id.hpp"
#include "cdk/rpc/http.hpp"
#include "cdk/rpc/proxy.hpp"

namespace tavro::cdk::rpc {

// An HTTP client made at its first use in a process, so that making an RPC
// client starts nothing, and made afresh in a child process made by fork():
// the child has none of its parent's runtime threads, so a client left
// bound to the parent's executor would wait for ever there.
//
// The parent's HTTP client is never used, written to or shut down in the
// child, and it is never destroyed there either: its destructor runs
// curl_multi_cleanup, which may write a TLS close_notify to a pooled
// connection whose socket the parent still owns. The child leaks it, and
// with it its copies of the parent's connection descriptors, which nothing
// writes to and which close with the child; the parent's calls go on
// unaffected.
class ProcessTransport {
 public:
  // HTTP clients on `executor`, or, when there is none, on the shared
  // runtime of the process that makes them.
  ProcessTransport(std::optional<asio::any_io_executor> executor, ProxySettings proxies);
  ~ProcessTransport();
  ProcessTransport(const ProcessTransport&) = delete;
  ProcessTransport& operator=(const ProcessTransport&) = delete;

  // The calling process's HTTP client, made on its first use there.
  // Panics with "Failed to create shared runtime: ..." when that runtime
  // is needed and cannot be created, and as HttpClient::create does.
  std::shared_ptr<HttpClient> get() const {
    const Binding* bound = binding_.load(std::memory_order_acquire);
    if (bound != nullptr && bound->process == this_process_id()) [[likely]] {
      return bound->http;
    }
    return bind();
  }

 private:
  struct Binding {
    std::shared_ptr<HttpClient> http;
    pid_t process;  // the process that made `http`
  };

  std::shared_ptr<HttpClient> bind() const;
  asio::any_io_executor executor_for_binding() const;

  std::optional<asio::any_io_executor> executor_;
  ProxySettings proxies_;
  // Published once per process and never freed while this lives, so that a
  // reader may use what it loaded without a lock.
  mutable std::atomic<Binding*> binding_{nullptr};
};

}  // namespace tavro::cdk::rpc
