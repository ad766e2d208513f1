/*
 * Deploys a program. It loads the program bytes once from a source, picks the loader from their
 * header and then runs the deployment steps in order: account preparation or buffer creation, a
 * wait for the buffer, chunk writes, the loader's deploy instruction and its confirmation.
 * ProgramDeployment keeps the loaded bytes and the loader type between calls, and deploy calls
 * load_program_data first so the type is settled before any step uses it. The first failing step's
 * error ends the deployment. Progress is reported through deployment_event.
 */
#include "cdk/program/deployment.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include <fmt/format.h>

#include "cdk/program/deployment_steps.hpp"
#include "cdk/program/diagnostics.hpp"
#include "sdk/program_table.hpp"

namespace tavro::cdk::program {

namespace {

using core::diag::Level;

constexpr std::array<std::uint8_t, 4> kRiscVMagic = {0x50, 0x56, 0x4D, 0x00};
constexpr std::array<std::uint8_t, 8> kWasmComponentHeader = {0x00, 0x61, 0x73, 0x6D,
                                                               0x0D, 0x00, 0x01, 0x00};

// True only when `bytes` holds at least N bytes beginning with `prefix`, so shorter input never
// matches.
template <std::size_t N>
bool starts_with(std::span<const std::uint8_t> bytes, const std::array<std::uint8_t, N>& prefix) {
  return bytes.size() >= N && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// The rent-exempt minimum with a fifth on top, so that the account stays
// exempt; the fraction is cut off and the product saturates.
std::uint64_t required_balance_for(std::uint64_t minimum) {
  // For example, a minimum of 1000 gives 1200, and a minimum of 7 gives 8.4, cut to 8.
  const double wanted = static_cast<double>(minimum) * 1.2;
  if (wanted >= 18446744073709551616.0) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return static_cast<std::uint64_t>(wanted);
}

}  // namespace

// A size equal to the limit passes. One byte more fails with invalid input that names both
// numbers.
Result<void> check_program_data_size(std::uint64_t size) {
  if (size > kMaxProgramDataSize) {
    return fail(TavroError::invalid_input(fmt::format(
        "Program data of {} bytes is too large: the loader takes at most {} bytes", size, kMaxProgramDataSize)));
  }
  return {};
}

// The program key pair is made once here, and its public key is the address deploy announces and
// returns.
ProgramDeployment::ProgramDeployment(std::unique_ptr<const ProgramDataSource> source)
    : source_(std::move(source)), program_keypair_(sdk::Keypair::generate()) {}

ProgramDeployment ProgramDeployment::from_file(std::string path) {
  return ProgramDeployment(std::make_unique<FileProgramDataSource>(std::move(path)));
}

// A successful load is cached, so later calls return the same bytes and leave the loader type
// alone. A failed load caches nothing, so the next call asks the source again.
Result<std::span<const std::uint8_t>> ProgramDeployment::load_program_data() {
  if (program_data_) {
    return std::span<const std::uint8_t>(*program_data_);
  }
  auto bytes = source_->load_program_data();
  if (!bytes) {
    return fail(std::move(bytes.error()));
  }
  // A RiscV header sets the loader whatever it was before. A WASM component is wrapped into a
  // table only when the loader is already QivWasmV1; otherwise the bytes are kept as they are.
  if (starts_with(*bytes, kRiscVMagic)) {
    loader_type_ = LoaderType::RiscV;
  } else if (loader_type_ == LoaderType::QivWasmV1 && starts_with(*bytes, kWasmComponentHeader)) {
    // The Qiv WASM v1 loader takes program tables only.
    auto table = sdk::qiv_wasm_v1_loader::create_single_program_payload(*bytes);
    if (!table) {
      // The table adds its header to the component: name the size it would have.
      return fail(check_program_data_size(std::uint64_t{bytes->size()} + 44).error());
    }
    *bytes = std::move(*table);
  }
  // The returned span points into the cache and stays valid while the cache holds these bytes.
  program_data_ = std::move(*bytes);
  return std::span<const std::uint8_t>(*program_data_);
}

asio::awaitable<Result<sdk::Pubkey>> ProgramDeployment::deploy(const rpc::RpcClient& client, const Keyring& payer) {
  auto loaded = load_program_data();
  if (!loaded) {
    co_return fail(std::move(loaded.error()));
  }
  // The bytes are copied out of the cache, and every later step of this deployment works on this
  // copy.
  const std::vector<std::uint8_t> data(loaded->begin(), loaded->end());
  // Lengths and offsets travel as 32-bit numbers: refused before anything is sent.
  if (auto fits = check_program_data_size(data.size()); !fits) {
    co_return fail(std::move(fits.error()));
  }
  const auto data_len = static_cast<std::uint32_t>(data.size());
  const sdk::Pubkey program_pubkey = program_keypair_.pubkey();
  deployment_event(Level::Info, "Program will be deployed",
                   [&] { return std::vector{text_field("program_pubkey", program_pubkey.to_string())}; });
  deployment_event(Level::Info, "Program data loaded",
                   [&] { return std::vector{count_field("data_size", data.size())}; });

  auto config_hash_prefix = co_await client.get_config_hash_prefix();
  if (!config_hash_prefix) {
    co_return fail(std::move(config_hash_prefix.error()));
  }
  // Wiped by the key pair type on every way out of this frame.
  auto payer_keypair = convert_keyring_to_keypair(payer);
  if (!payer_keypair) {
    co_return fail(std::move(payer_keypair.error()));
  }
  // The rent minimum is asked for the final data length, so a wrapped component includes its table
  // header.
  auto minimum = co_await client.get_minimum_balance_for_rent_exemption(data.size());
  if (!minimum) {
    co_return fail(std::move(minimum.error()));
  }
  const std::uint64_t required_balance = required_balance_for(*minimum);

  // The settings and keys passed to every step below, gathered once so each step sees the same
  // loader type, retry settings and chunk and batch sizes.
  const detail::DeployRun run{
      .client = client,
      .payer = *payer_keypair,
      .program = program_keypair_,
      .config_hash_prefix = *config_hash_prefix,
      .loader_type = loader_type_,
      .retry = retry_,
      .chunk_size = chunk_size_,
      .batch_size = batch_size_,
  };
  // Whatever keeps the account from being fetched, a new buffer is made.
  auto existing = co_await client.get_account_info(program_pubkey);
  Result<void> prepared;
  if (existing) {
    // An account that already exists is brought to the required balance and data length.
    prepared = co_await detail::prepare_existing_account(run, *existing, required_balance, data_len);
  } else {
    prepared = co_await detail::create_buffer(run, required_balance, data_len);
  }
  if (!prepared) {
    co_return fail(std::move(prepared.error()));
  }
  // Chunk writes start only after this wait succeeds.
  if (auto ready = co_await wait_for_buffer_ready(client, retry_, loader_type_, program_pubkey, data.size());
      !ready) {
    co_return fail(std::move(ready.error()));
  }
  if (auto written = co_await detail::write_chunks(run, data); !written) {
    co_return fail(std::move(written.error()));
  }

  // The deploy instruction is built for the same loader type the buffer was prepared with, and it
  // names the program account and the payer.
  const sdk::Instruction deploy_instruction =
      loader_instructions(loader_type_).deploy(program_pubkey, payer_keypair->pubkey());
  auto signature = co_await detail::send_transaction(run, std::span(&deploy_instruction, 1));
  if (!signature) {
    co_return fail(std::move(signature.error()));
  }
  deployment_event(Level::Info, "Program deployment executed",
                   [&] { return std::vector{text_field("signature", signature->to_string())}; });
  // An error here is returned even though the deploy transaction was already sent. Completion is
  // logged only after confirmation.
  if (auto confirmed = co_await wait_for_transaction_confirmation(client, retry_, *signature); !confirmed) {
    co_return fail(std::move(confirmed.error()));
  }
  deployment_event(Level::Info, "Program deployment completed",
                   [&] { return std::vector{text_field("program_pubkey", program_pubkey.to_string())}; });
  co_return program_pubkey;
}

}  // namespace tavro::cdk::program
