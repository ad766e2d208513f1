#pragma once

#include <sys/types.h>

namespace tavro::cdk {

// The calling process's id, as getpid() gives it, from memory: the kit asks
// on every exchange whether it still runs in the process that set up its
// transport, and getpid() is a system call each time (glibc keeps no copy).
// A child made by fork() renews the copy before fork() returns there
// (pthread_atfork), so it never sees its parent's id.
pid_t this_process_id() noexcept;

}  // namespace tavro::cdk
