#pragma once

// A node program (a Python script) in its own process on 127.0.0.1. It
// prints its port on its first line, and exits when its standard input
// closes, so it goes away even if the test program crashes; otherwise it is
// killed when this object goes.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>

#include <fmt/format.h>

extern char** environ;

namespace tavro::test {

class ChildNode {
 public:
  // Runs `python3 script [option]` and waits up to 20 s for its port.
  explicit ChildNode(const std::string& script, const char* option = nullptr) {
    using namespace std::chrono_literals;
    int out[2];
    int in[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0) {
      return;
    }
    stdin_ = in[1];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    char* argv[] = {const_cast<char*>("python3"), const_cast<char*>(script.c_str()),
                    const_cast<char*>(option), nullptr};
    if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv, environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(in[0]);
    std::string line;
    pollfd readable{.fd = out[0], .events = POLLIN, .revents = 0};
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (pid_ > 0 && line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      if (::poll(&readable, 1, 200) <= 0) {
        continue;
      }
      char buffer[64];
      const ssize_t n = ::read(out[0], buffer, sizeof buffer);
      if (n <= 0) {
        break;
      }
      line.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    if (line.find('\n') != std::string::npos) {
      port_ = std::stoi(line);
    }
  }
  ~ChildNode() {
    if (stdin_ >= 0) {
      ::close(stdin_);
    }
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  ChildNode(const ChildNode&) = delete;
  ChildNode& operator=(const ChildNode&) = delete;

  // 0 when the node did not start.
  int port() const { return port_; }
  std::string url(std::string_view path = {}) const { return fmt::format("http://127.0.0.1:{}{}", port_, path); }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  int stdin_ = -1;
};

}  // namespace tavro::test
