#include "cdk/program/invocation.hpp"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "cdk/program/valid_from.hpp"
#include "cdk/transaction/builder.hpp"

namespace tavro::cdk::program {

namespace {

// The one-instruction transaction of an invocation, signed by the payer's
// active key pair.
Result<std::vector<std::uint8_t>> signed_transaction(ProgramInvocation invocation, const Keyring& payer,
                                                     std::int64_t valid_from, std::uint64_t config_hash_prefix) {
  transaction::TransactionBuilder builder(payer.pubkey(), valid_from, config_hash_prefix);
  builder.add_instruction(std::move(invocation).into_instruction());
  return builder.sign(payer);
}

}  // namespace

ProgramInvocation& ProgramInvocation::add_account(const sdk::Pubkey& pubkey, bool is_signer, bool is_writable) {
  accounts_.push_back({pubkey, is_signer, is_writable});
  return *this;
}

ProgramInvocation& ProgramInvocation::with_data(std::vector<std::uint8_t> data) {
  data_ = std::move(data);
  return *this;
}

asio::awaitable<Result<std::string>> ProgramInvocation::invoke(ProgramInvocation invocation,
                                                                const rpc::RpcClient& client, const Keyring& payer) {
  const auto valid_from = valid_from_now();
  if (!valid_from) {
    co_return fail(valid_from.error());
  }
  auto config_hash_prefix = co_await client.get_config_hash_prefix();
  if (!config_hash_prefix) {
    co_return fail(std::move(config_hash_prefix.error()));
  }
  // No check of the data here: an empty instruction is the program's business.
  auto transaction = signed_transaction(std::move(invocation), payer, *valid_from, *config_hash_prefix);
  if (!transaction) {
    co_return fail(std::move(transaction.error()));
  }
  auto signature = co_await client.send_transaction(std::move(*transaction), std::nullopt);
  if (!signature) {
    co_return fail(std::move(signature.error()));
  }
  co_return signature->to_string();
}

asio::awaitable<Result<void>> ProgramInvocation::simulate(ProgramInvocation invocation, const Keyring& payer) {
  const auto valid_from = valid_from_now();
  if (!valid_from) {
    co_return fail(valid_from.error());
  }
  if (invocation.data_.empty()) {
    co_return fail(TavroError::invalid_input("Instruction data is empty"));
  }
  // Built and signed only to show that it can be; a node would refuse the
  // prefix 0, so the bytes are dropped.
  auto transaction = signed_transaction(std::move(invocation), payer, *valid_from, 0);
  if (!transaction) {
    co_return fail(std::move(transaction.error()));
  }
  // A closed standard output does not make the simulation fail.
  static_cast<void>(write_line_to_stdout("Program invocation simulation passed\n"));
  co_return Result<void>{};
}

bool write_line_to_stdout(std::string_view line) noexcept {
  // SIGPIPE is held back on this thread while writing; one that the write
  // raised is taken off again, so a closed reader only makes write() fail.
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  sigset_t pending_before;
  sigpending(&pending_before);
  const bool was_pending = sigismember(&pending_before, SIGPIPE) == 1;
  sigset_t previous_mask;
  pthread_sigmask(SIG_BLOCK, &pipe_only, &previous_mask);

  bool complete = true;
  while (!line.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, line.data(), line.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      if (errno == EPIPE && !was_pending) {
        const timespec no_wait{0, 0};
        while (sigtimedwait(&pipe_only, nullptr, &no_wait) < 0 && errno == EINTR) {
        }
      }
      complete = false;
      break;
    }
    line.remove_prefix(static_cast<std::size_t>(written));
  }
  pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
  return complete;
}

}  // namespace tavro::cdk::program
