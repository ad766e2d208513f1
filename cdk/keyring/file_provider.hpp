#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cdk/keyring/keyring_file_format.hpp"
#include "cdk/keyring/provider.hpp"

namespace tavro::cdk {

// Keyrings on disk: one file per keyring, `<base_dir>/<name>.keyring`
// (cdk/keyring/keyring_file_format.hpp), its secrets sealed under the keyring's
// password. The provider holds nothing but the folder: every operation reads
// the file anew and every change rewrites it whole, so providers, processes
// and Python objects over one folder see each other's keyrings.
//
// File-system work is done with ordinary blocking calls on the thread that
// runs the operation. Changes never leave a half-written file (write beside,
// flush, rename); a new keyring is published only if its name is still free;
// changes to one keyring take an advisory lock on its file, so concurrent
// changes from any thread or process lose nothing. Files are created 0600,
// folders 0700.
//
// A name is a file stem taken as given. One that could leave the folder or
// name no file (empty, "..", holding "/" or NUL) is refused before the disk
// is touched with "Invalid keyring name: {}"; `exists` answers false for it.
class FileKeyringProvider final : public KeyringProvider {
 public:
  // Looks at nothing: the folder is created by the first operation that needs it.
  explicit FileKeyringProvider(std::filesystem::path base_dir) : base_dir_(std::move(base_dir)) {}

  const std::filesystem::path& base_dir() const noexcept { return base_dir_; }

  asio::awaitable<Result<std::vector<DerivedKeypairInfo>>> list_keypairs(std::string name) override;
  asio::awaitable<Result<DerivedKeypairInfo>> derive_keypair(std::string name,
                                                             std::uint32_t keypair_index,
                                                             core::SecretBytes password) override;
  asio::awaitable<Result<sdk::Pubkey>> get_public_key(std::string name) override;
  asio::awaitable<Result<DerivedKeypairInfo>> get_keypair_info(std::string name,
                                                               std::uint32_t keypair_index) override;
  asio::awaitable<Result<std::vector<NamedKeypairInfo>>> list_public_keys() override;
  asio::awaitable<Result<std::vector<DerivedKeypairInfo>>> get_keypairs_info(std::string name) override;
  asio::awaitable<Result<DerivedKeypairInfo>> import_secret_key(
      std::string name, core::SecretBytes secret_key, std::optional<std::string> derivation_path,
      core::SecretBytes password) override;
  asio::awaitable<Result<std::uint32_t>> next_keypair_index(std::string name) override;
  asio::awaitable<Result<KeyringWithPhrase>> create_with_mnemonic(std::string name,
                                                                  std::uint32_t strength_bits,
                                                                  core::SecretBytes password) override;
  asio::awaitable<Result<Keyring>> recover_from_mnemonic(std::string name,
                                                         core::SecretBytes mnemonic,
                                                         core::SecretBytes password) override;
  asio::awaitable<Result<std::vector<std::string>>> list() override;
  asio::awaitable<Result<Keyring>> load(std::string name, core::SecretBytes password) override;
  asio::awaitable<Result<Keyring>> create(std::string name, core::SecretBytes password) override;
  asio::awaitable<Result<bool>> exists(std::string name) override;

  // The parsed file of a keyring: "Failed to open keyring file: {}", "Failed
  // to read keyring file: {}" or "Failed to parse keyring file: {}".
  Result<KeyringFile> read_keyring_file(std::string_view name) const;
  // Replaces the keyring's file with `file`: "Failed to serialize keyring: {}",
  // "Failed to create keyring file: {}" or "Failed to write keyring file: {}".
  Result<void> save_keyring_file(std::string_view name, const KeyringFile& file) const;

 private:
  std::filesystem::path keyring_path(std::string_view name) const;
  // The file's existence for a valid name; "Invalid keyring name: {}" or
  // "Keyring not found: {}" otherwise.
  Result<void> check_present(std::string_view name) const;
  // check_present, then read_keyring_file.
  Result<KeyringFile> read_present_keyring(std::string_view name) const;
  // The same for a name about to be created: "Keyring already exists: {}".
  Result<void> check_absent(std::string_view name) const;
  Result<void> create_base_dir() const;
  // Publishes the file of a new keyring unless its name was taken meanwhile.
  Result<void> save_new_keyring_file(std::string_view name, const KeyringFile& file) const;
  // Creates a keyring whose pair 0 is account 0 of `phrase`.
  Result<Keyring> create_from_phrase(std::string name, core::SecretBytes phrase,
                                     std::string_view password) const;
  // The read-modify-write cycle of derive_keypair and import_secret_key: the
  // file read under its lock, the password checked on its first pair, then
  // `add` appends one pair, and the file is saved with its phrase sealed.
  template <class Add>
  Result<DerivedKeypairInfo> add_keypair(std::string_view name, std::string_view password,
                                         Add&& add) const;
  std::vector<std::string> keyring_names(Result<void>& status) const;

  std::filesystem::path base_dir_;
};

}  // namespace tavro::cdk
