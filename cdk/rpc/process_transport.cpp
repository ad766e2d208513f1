#include "cdk/rpc/process_transport.hpp"

#include <utility>

#include "cdk/runtime.hpp"

namespace tavro::cdk::rpc {

ProcessTransport::ProcessTransport(std::optional<asio::any_io_executor> executor, ProxySettings proxies)
    : executor_(std::move(executor)), proxies_(std::move(proxies)) {}

ProcessTransport::~ProcessTransport() {
  Binding* const bound = binding_.load(std::memory_order_acquire);
  if (bound != nullptr && bound->process == this_process_id()) {
    delete bound;
  }
  // Otherwise it was made by the process this one was forked from: left
  // alone, for the reason the class comment gives.
}

asio::any_io_executor ProcessTransport::executor_for_binding() const {
  if (executor_) {
    return *executor_;
  }
  return shared_runtime().executor();
}

// Lock-free, so that a fork() in the middle of another thread's binding
// cannot leave the child a lock that nobody will release. Concurrent first
// calls may each make an HTTP client, but only one is published and used;
// the others are destroyed unused, in the process that made them.
std::shared_ptr<HttpClient> ProcessTransport::bind() const {
  const pid_t process = this_process_id();
  auto made = std::make_unique<Binding>(Binding{HttpClient::create(executor_for_binding(), proxies_), process});
  Binding* seen = binding_.load(std::memory_order_acquire);
  while (seen == nullptr || seen->process != process) {
    if (binding_.compare_exchange_weak(seen, made.get(), std::memory_order_acq_rel, std::memory_order_acquire)) {
      // `seen`, if any, is the parent's, and is leaked on purpose.
      return made.release()->http;
    }
  }
  return seen->http;
}

}  // namespace tavro::cdk::rpc
