#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "cdk/error.hpp"
#include "cdk/keyring/keyring.hpp"
#include "cdk/rpc/rpc_client.hpp"
#include "cdk/transaction/instruction.hpp"
#include "sdk/pubkey.hpp"

namespace tavro::cdk::program {

namespace asio = boost::asio;

// One instruction to a deployed program, sent in a transaction of its own
// (`invoke`) or only built and signed (`simulate`). Both sign with the
// keyring's active key pair, which is the payer and the one signer.
class ProgramInvocation {
 public:
  explicit ProgramInvocation(const sdk::Pubkey& program_id) : program_id_(program_id) {}

  // Appends the account; a key added twice is listed twice.
  ProgramInvocation& add_account(const sdk::Pubkey& pubkey, bool is_signer, bool is_writable);
  // Replaces the instruction data.
  ProgramInvocation& with_data(std::vector<std::uint8_t> data);

  const sdk::Pubkey& program_id() const noexcept { return program_id_; }
  const std::vector<transaction::AccountMeta>& accounts() const noexcept { return accounts_; }
  const std::vector<std::uint8_t>& data() const noexcept { return data_; }
  transaction::Instruction into_instruction() && {
    return {program_id_, std::move(accounts_), std::move(data_)};
  }

  // Sends the instruction with the node's configuration hash prefix and
  // returns the Base58 signature the node answers with, without waiting for
  // the transaction to be confirmed.
  static asio::awaitable<Result<std::string>> invoke(ProgramInvocation invocation, const rpc::RpcClient& client,
                                                     const Keyring& payer);

  // Builds and signs the transaction with the prefix 0, contacts no node,
  // and on success writes "Program invocation simulation passed" and a line
  // feed straight to file descriptor 1. Empty data is refused. Runs to its
  // end without suspending.
  static asio::awaitable<Result<void>> simulate(ProgramInvocation invocation, const Keyring& payer);

 private:
  sdk::Pubkey program_id_;
  std::vector<transaction::AccountMeta> accounts_;
  std::vector<std::uint8_t> data_;
};

// Writes `line` to file descriptor 1 whole, and reports whether it got
// there. A closed reader raises no SIGPIPE: the failure is only returned.
bool write_line_to_stdout(std::string_view line) noexcept;

}  // namespace tavro::cdk::program
