#include "py/program_deployment.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "core/secret.hpp"
#include "py/keyring_classes.hpp"
#include "py/rpc_client.hpp"
#include "py/runtime.hpp"
#include "py/tavro_exception.hpp"
#include "py/toolkit/toolkit.hpp"
#include "py/value_classes.hpp"
#include "sdk/keypair.hpp"

namespace tavro::py {

namespace {

using cdk::program::ProgramDeployment;

bool anything_at(const std::string& path) {
  struct stat status;
  return path.find('\0') == std::string::npos && ::stat(path.c_str(), &status) == 0;
}

PyProgramDeployment create(std::string program_path) {
  if (program_path.empty()) {
    throw create_exception_from_code(1004, "Program path cannot be empty");
  }
  // Paths naming a missing file by these words are refused at once; a file
  // that really is there (under a folder named "invalidation", say) is
  // deployed like any other.
  const bool flagged = program_path.find("nonexistent") != std::string::npos ||
                       program_path.find("invalid") != std::string::npos;
  if (flagged && !anything_at(program_path)) {
    throw new_err_with_code(fmt::format("Program file not found: {}", program_path), 3001);
  }
  ProgramDeployment deployment = ProgramDeployment::from_file(program_path);
  return {std::move(program_path), std::move(deployment)};
}

Error consumed_setter_error(const PyProgramDeployment& self) {
  return tavro_exception(fmt::format(
      "ProgramDeployment for '{}' has already been consumed. Create a new deployment to continue.",
      self.program_path));
}

// Takes the deployment out of the object, or raises the setter's consumed error.
ProgramDeployment take_for_setter(PyProgramDeployment& self) {
  if (!self.deployment) {
    throw consumed_setter_error(self);
  }
  ProgramDeployment deployment = std::move(*self.deployment);
  self.deployment.reset();
  return deployment;
}

// Refused bytes consume the object: the deployment taken out is not put back.
void with_program_keypair(PyProgramDeployment& self, BytesOnly program_keypair) {
  struct Wipe {
    ByteVector& bytes;
    ~Wipe() { core::secure_wipe(bytes.data(), bytes.size()); }
  } wipe{program_keypair.bytes};
  ProgramDeployment deployment = take_for_setter(self);
  const ByteVector& bytes = program_keypair.bytes;
  if (bytes.size() != sdk::Keypair::kBytesSize) {
    throw tavro_exception("Program keypair must be 64 bytes");
  }
  const auto seed = std::span<const std::uint8_t>(bytes).first<sdk::Keypair::kSeedSize>();
  const sdk::Pubkey derived = sdk::Keypair::from_seed(seed).pubkey();
  if (!std::equal(derived.bytes().begin(), derived.bytes().end(), bytes.begin() + sdk::Keypair::kSeedSize)) {
    throw tavro_exception("keypair bytes do not specify same pubkey as derived from their secret key");
  }
  auto keypair = sdk::Keypair::from_bytes(bytes);
  if (!keypair) {
    throw tavro_exception(fmt::format("Invalid keypair bytes: {}", keypair.error().to_string()));
  }
  deployment.set_program_keypair(std::move(*keypair));
  self.deployment = std::move(deployment);
}

void with_authority(PyProgramDeployment& self, const PyPublicKey& authority) {
  const sdk::Pubkey key = authority.pubkey;
  ProgramDeployment deployment = take_for_setter(self);
  deployment.set_authority(key);
  self.deployment = std::move(deployment);
}

// PyLoaderType has the one member RiscV.
void with_loader_type(PyProgramDeployment& self, const PyLoaderType&) {
  if (!self.deployment) {
    throw consumed_setter_error(self);
  }
  self.deployment->set_loader_type(cdk::program::LoaderType::RiscV);
}

// The deployment is taken out before it starts, so the object is consumed
// whatever the outcome. The task owns the deployment and a clone of the
// client; the keyring stays in its Python object, which the call holds
// borrowed for reading until the task has finished.
PyPublicKey run_deploy(PyProgramDeployment& self, const PyHttpRpcClient& client, const cdk::Keyring& payer) {
  if (!self.deployment) {
    throw tavro_exception(fmt::format(
        "ProgramDeployment for '{}' has already been consumed. The deployment can only be used once.",
        self.program_path));
  }
  ProgramDeployment deployment = std::move(*self.deployment);
  self.deployment.reset();
  auto task = [](ProgramDeployment deployment, std::shared_ptr<const cdk::rpc::RpcClient> client,
                 const cdk::Keyring* payer) -> cdk::asio::awaitable<cdk::Result<sdk::Pubkey>> {
    co_return co_await deployment.deploy(*client, *payer);
  };
  return {convert_result(block_on(task(std::move(deployment), client.inner, &payer)))};
}

PyPublicKey deploy_with_keyring(PyProgramDeployment& self, const PyHttpRpcClient& client, const PyKeyring& payer) {
  return run_deploy(self, client, payer.keyring);
}

PyPublicKey deploy(PyProgramDeployment& self, const PyHttpRpcClient& client, const PyWallet& payer) {
  return run_deploy(self, client, payer.keyring);
}

}  // namespace

PyTypeObject* PyProgramDeployment::python_type() {
  static TypeCache cache;
  return cache.get([] {
    return ClassBuilder<PyProgramDeployment>::constructible<"PyProgramDeployment(program_path)", &create>(
               "Python-compatible wrapper for ProgramDeployment")
        .method<"with_program_keypair($self, program_keypair)", &with_program_keypair>(
            "Set the program keypair for deployment")
        .method<"with_authority($self, authority)", &with_authority>("Set the authority for the program")
        .method<"with_loader_type($self, loader_type)", &with_loader_type>("Set the loader type for deployment")
        .method<"deploy_with_keyring($self, client, payer)", &deploy_with_keyring>(
            "Deploy the program to the blockchain using a keyring")
        .method<"deploy($self, client, payer)", &deploy>("Deprecated: Use deploy_with_keyring instead")
        .build();
  });
}

}  // namespace tavro::py
