#include "cdk/process_id.hpp"

#include <pthread.h>
#include <unistd.h>

#include <atomic>

namespace tavro::cdk {

namespace {

std::atomic<pid_t> known_process_id{0};

void renew_after_fork_in_child() noexcept { known_process_id.store(::getpid(), std::memory_order_relaxed); }

}  // namespace

pid_t this_process_id() noexcept {
  // The handler is registered before the first id is handed out, so every
  // fork() after it renews the copy; a process forked before it, from one
  // that never asked, registers its own on its first question.
  static const bool registered = [] {
    ::pthread_atfork(nullptr, nullptr, &renew_after_fork_in_child);
    renew_after_fork_in_child();
    return true;
  }();
  (void)registered;
  return known_process_id.load(std::memory_order_relaxed);
}

}  // namespace tavro::cdk
