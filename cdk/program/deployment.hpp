#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "cdk/error.hpp"
#include "cdk/keyring/keyring.hpp"
#include "cdk/program/loader_type.hpp"
#include "cdk/program/source.hpp"
#include "cdk/program/waits.hpp"
#include "cdk/rpc/rpc_client.hpp"
#include "sdk/keypair.hpp"
#include "sdk/pubkey.hpp"

namespace tavro::cdk::program {

// The loaders take program lengths and write offsets as 32-bit numbers, so
// program data must stay below 4 GiB.
inline constexpr std::uint64_t kMaxProgramDataSize = (std::uint64_t{1} << 32) - 1;

// Refuses, as InvalidInput naming both sizes, program data the loaders
// cannot address.
Result<void> check_program_data_size(std::uint64_t size);

// One program's deployment: where its bytes come from, the key pair of its
// program account, and how it is uploaded. `deploy` makes the account hold
// the program through the chosen loader and has the loader deploy it; it
// may be run again, and then redeploys the bytes of the first load to the
// same account.
class ProgramDeployment {
 public:
  static constexpr std::uint64_t kChunkSize = 3700;
  static constexpr std::uint64_t kBatchSize = 25;

  // A deployment of `source` to a fresh random program key pair, through the
  // RISC-V loader.
  explicit ProgramDeployment(std::unique_ptr<const ProgramDataSource> source);
  static ProgramDeployment from_file(std::string path);

  ProgramDeployment(ProgramDeployment&&) noexcept = default;
  ProgramDeployment& operator=(ProgramDeployment&&) noexcept = default;

  const sdk::Keypair& program_keypair() const noexcept { return program_keypair_; }
  void set_program_keypair(sdk::Keypair keypair) noexcept { program_keypair_ = std::move(keypair); }
  // Kept for the caller; every loader instruction names the payer as its authority.
  const std::optional<sdk::Pubkey>& authority() const noexcept { return authority_; }
  void set_authority(const sdk::Pubkey& authority) noexcept { authority_ = authority; }
  LoaderType loader_type() const noexcept { return loader_type_; }
  void set_loader_type(LoaderType type) noexcept { loader_type_ = type; }

  std::uint64_t chunk_size() const noexcept { return chunk_size_; }
  std::uint64_t batch_size() const noexcept { return batch_size_; }
  const RetrySettings& retry_settings() const noexcept { return retry_; }

  // The program bytes, read from the source at the first successful call and
  // kept from then on. That first load switches the loader to RISC-V for a
  // RISC-V image, and under the Qiv WASM v1 loader wraps a single WASM
  // component into a one-entry program table.
  Result<std::span<const std::uint8_t>> load_program_data();

  // Deploys the program with `payer`'s active key pair paying and signing
  // every transaction, and returns the program's address. `client` and
  // `payer` are borrowed, and the deployment held, until the awaitable ends.
  asio::awaitable<Result<sdk::Pubkey>> deploy(const rpc::RpcClient& client, const Keyring& payer);

 private:
  std::unique_ptr<const ProgramDataSource> source_;
  std::optional<std::vector<std::uint8_t>> program_data_;
  sdk::Keypair program_keypair_;
  std::uint64_t chunk_size_ = kChunkSize;
  RetrySettings retry_;
  std::uint64_t batch_size_ = kBatchSize;
  std::optional<sdk::Pubkey> authority_;
  LoaderType loader_type_ = LoaderType::RiscV;
};

}  // namespace tavro::cdk::program
