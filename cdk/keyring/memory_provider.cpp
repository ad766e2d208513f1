/*
 * Keeps keyrings in a name-ordered map, each with a password verifier, behind one shared mutex.
 * Read-only calls take the shared lock and return copies. Paths that create a keyring check the
 * name early, build the keyring and verifier without the lock, and let store() decide under the
 * write lock. Derivation and import copy what they need under the read lock, check the password
 * and do the slow work unlocked, then retake the write lock to insert the new pair.
 */
#include "cdk/keyring/memory_provider.hpp"

#include <algorithm>
#include <mutex>

#include <fmt/format.h>

#include "cdk/mnemonic.hpp"
#include "cdk/os_random.hpp"

namespace tavro::cdk {

// Each verifier gets its own random salt, so the same password gives different digests in
// different keyrings. A failure of the random source or of derive_key is returned before any
// digest is kept.
Result<InMemoryKeyringProvider::PasswordVerifier> InMemoryKeyringProvider::PasswordVerifier::make(
    std::string_view password) {
  PasswordVerifier verifier;
  if (!fill_from_os_random(verifier.salt)) {
    return fail(TavroError::encryption("Failed to generate salt"));
  }
  auto digest = derive_key(password, verifier.salt);
  if (!digest) {
    return fail(std::move(digest).error());
  }
  verifier.digest = *std::move(digest);
  return verifier;
}

// Re-derives with the stored salt and compares digests. A derive_key failure is returned as it is,
// not as "Invalid password".
Result<void> InMemoryKeyringProvider::PasswordVerifier::check(std::string_view password) const {
  auto digest = derive_key(password, salt);
  if (!digest) {
    return fail(std::move(digest).error());
  }
  if (!(*digest == this->digest)) {  // Secret's == is constant-time
    return fail(TavroError::password("Invalid password"));
  }
  return {};
}

// Only an early check. Another call may take the name right after this returns, which is why
// store() checks again.
bool InMemoryKeyringProvider::contains(std::string_view name) const {
  std::shared_lock lock(mutex_);
  return entries_.find(name) != entries_.end();
}

// Returns a clone so that the caller can run the slow password check after this lock is released.
Result<InMemoryKeyringProvider::PasswordVerifier> InMemoryKeyringProvider::verifier_of(
    std::string_view name) const {
  std::shared_lock lock(mutex_);
  const auto found = entries_.find(name);
  if (found == entries_.end()) {
    return fail(keyring_errors::not_found(name));
  }
  return found->second.verifier.clone();
}

// index_taken is only a hint taken at snapshot time; derive_keypair checks again under the write
// lock. phrase stays empty for keyrings without a mnemonic, such as those from create().
Result<InMemoryKeyringProvider::DeriveSnapshot> InMemoryKeyringProvider::derive_snapshot(
    std::string_view name, std::uint32_t keypair_index) const {
  std::shared_lock lock(mutex_);
  const auto found = entries_.find(name);
  if (found == entries_.end()) {
    return fail(keyring_errors::not_found(name));
  }
  const Keyring& keyring = found->second.keyring;
  DeriveSnapshot snapshot{found->second.verifier.clone(), std::nullopt,
                          keyring.get_keypair(keypair_index) != nullptr};
  if (const auto phrase = keyring.mnemonic()) {
    snapshot.phrase = core::SecretBytes::from_text(*phrase);
  }
  return snapshot;
}

// The name is copied before the emplace because the keyring is moved into the Entry in that same
// call. The caller gets a clone while the map owns the stored keyring.
Result<Keyring> InMemoryKeyringProvider::store(Keyring keyring, PasswordVerifier verifier) {
  std::unique_lock lock(mutex_);
  if (entries_.contains(keyring.name())) {
    return fail(keyring_errors::already_exists(keyring.name()));
  }
  Keyring copy = keyring.clone();
  std::string name = keyring.name();
  entries_.emplace(std::move(name), Entry{std::move(keyring), std::move(verifier)});
  return copy;
}

// Both fallible steps, derivation and salting, finish before store() takes the lock. A failure
// there leaves the map untouched.
Result<Keyring> InMemoryKeyringProvider::store_from_phrase(std::string name,
                                                           const core::SecretBytes& phrase,
                                                           std::string_view password) {
  auto key = cdk::derive_keypair(phrase.view(), std::nullopt, 0);
  if (!key) {
    return fail(std::move(key).error());
  }
  auto verifier = PasswordVerifier::make(password);
  if (!verifier) {
    return fail(std::move(verifier).error());
  }
  return store(Keyring(std::move(name), *std::move(key), phrase.clone(),
                       std::string(kDefaultDerivationPath)),
               *std::move(verifier));
}

asio::awaitable<Result<std::vector<DerivedKeypairInfo>>> InMemoryKeyringProvider::list_keypairs(
    std::string name) {
  std::shared_lock lock(mutex_);
  const auto found = entries_.find(name);
  if (found == entries_.end()) {
    co_return fail(keyring_errors::not_found(name));
  }
  std::vector<DerivedKeypairInfo> infos;
  infos.reserve(found->second.keyring.keypairs().size());
  for (const auto& [index, keypair] : found->second.keyring.keypairs()) {  // ascending
    infos.push_back(keypair.to_info());
  }
  co_return infos;
}

// The password is checked before index_taken, so a wrong password fails with "Invalid password"
// even when the index is already used.
asio::awaitable<Result<DerivedKeypairInfo>> InMemoryKeyringProvider::derive_keypair(
    std::string name, std::uint32_t keypair_index, core::SecretBytes password) {
  auto snapshot = derive_snapshot(name, keypair_index);
  if (!snapshot) {
    co_return fail(std::move(snapshot).error());
  }
  if (auto checked = snapshot->verifier.check(password.view()); !checked) {
    co_return fail(std::move(checked).error());
  }
  if (snapshot->index_taken) {
    co_return fail(keyring_errors::index_taken(keypair_index));
  }

  std::optional<std::string> path;
  std::optional<sdk::Keypair> key;
  // With a phrase, index 3 becomes account 3 of the phrase, and its path is
  // derivation_path_text(3). Without one, the pair is random and has no path.
  if (snapshot->phrase) {
    auto derived = cdk::derive_keypair(snapshot->phrase->view(), std::nullopt, keypair_index);
    if (!derived) {
      co_return fail(std::move(derived).error());
    }
    key.emplace(*std::move(derived));
    path = derivation_path_text(keypair_index);
  } else {
    key.emplace(sdk::Keypair::generate());
  }
  DerivedKeypair keypair(*std::move(key), keypair_index, std::move(path));
  DerivedKeypairInfo info = keypair.to_info();

  // The write lock is taken only now. The find is not checked because the snapshot proved the name
  // exists and entries are never removed.
  std::unique_lock lock(mutex_);
  Keyring& keyring = entries_.find(name)->second.keyring;  // entries are never removed
  if (keyring.get_keypair(keypair_index) != nullptr) {     // a racing derivation won
    co_return fail(keyring_errors::index_taken(keypair_index));
  }
  keyring.add_keypair(std::move(keypair));
  co_return info;
}

asio::awaitable<Result<sdk::Pubkey>> InMemoryKeyringProvider::get_public_key(std::string name) {
  std::shared_lock lock(mutex_);
  const auto found = entries_.find(name);
  if (found == entries_.end()) {
    co_return fail(keyring_errors::not_found(name));
  }
  co_return found->second.keyring.pubkey();  // the stored keyring's active pair is pair 0
}

asio::awaitable<Result<DerivedKeypairInfo>> InMemoryKeyringProvider::get_keypair_info(
    std::string name, std::uint32_t keypair_index) {
  std::shared_lock lock(mutex_);
  const auto found = entries_.find(name);
  if (found == entries_.end()) {
    co_return fail(keyring_errors::not_found(name));
  }
  // A missing pair gives a Keyring error naming both values, for example "Keypair 5 not found in
  // keyring main".
  const DerivedKeypair* keypair = found->second.keyring.get_keypair(keypair_index);
  if (keypair == nullptr) {
    co_return fail(TavroError::keyring(
        fmt::format("Keypair {} not found in keyring {}", keypair_index, name)));
  }
  co_return keypair->to_info();
}

// One item per keyring, in name order, each describing the keyring's active pair.
asio::awaitable<Result<std::vector<NamedKeypairInfo>>> InMemoryKeyringProvider::list_public_keys() {
  std::shared_lock lock(mutex_);
  std::vector<NamedKeypairInfo> result;
  result.reserve(entries_.size());
  for (const auto& [name, entry] : entries_) {  // std::string orders by bytes
    const Keyring& keyring = entry.keyring;
    result.emplace_back(name, keyring.get_keypair(keyring.active_index())->to_info());
  }
  co_return result;
}

asio::awaitable<Result<std::vector<DerivedKeypairInfo>>> InMemoryKeyringProvider::get_keypairs_info(
    std::string name) {
  // Holds no lock of its own; list_keypairs takes and releases its lock.
  co_return co_await list_keypairs(std::move(name));
}

// The length is checked first, so a wrong-sized key fails before the name is even looked up. From
// then on the steps are the same as in load(): the verifier is fetched and the password checked
// without the lock.
asio::awaitable<Result<DerivedKeypairInfo>> InMemoryKeyringProvider::import_secret_key(
    std::string name, core::SecretBytes secret_key, std::optional<std::string> derivation_path,
    core::SecretBytes password) {
  if (secret_key.size() != sdk::Keypair::kSeedSize) {
    co_return fail(keyring_errors::secret_key_length(secret_key.size()));
  }
  auto verifier = verifier_of(name);
  if (!verifier) {
    co_return fail(std::move(verifier).error());
  }
  if (auto checked = verifier->check(password.view()); !checked) {
    co_return fail(std::move(checked).error());
  }
  sdk::Keypair key = sdk::Keypair::from_seed(secret_key.span().first<sdk::Keypair::kSeedSize>());

  std::unique_lock lock(mutex_);
  Keyring& keyring = entries_.find(name)->second.keyring;  // entries are never removed
  // The index is chosen under the write lock, from the highest existing index (4 when the pairs
  // are 0, 1 and 4). Two concurrent imports therefore get different indices.
  auto index = next_index_after(keyring.keypairs().rbegin()->first, name);
  if (!index) {
    co_return fail(std::move(index).error());
  }
  DerivedKeypair keypair(std::move(key), *index, std::move(derivation_path));
  DerivedKeypairInfo info = keypair.to_info();
  keyring.add_keypair(std::move(keypair));
  co_return info;
}

asio::awaitable<Result<std::uint32_t>> InMemoryKeyringProvider::next_keypair_index(std::string name) {
  std::shared_lock lock(mutex_);
  const auto found = entries_.find(name);
  if (found == entries_.end()) {
    co_return fail(keyring_errors::not_found(name));
  }
  // An empty pair map passes nullopt rather than a highest index.
  const auto& keypairs = found->second.keyring.keypairs();
  co_return next_index_after(keypairs.empty() ? std::nullopt
                                              : std::optional(keypairs.rbegin()->first),
                             name);
}

asio::awaitable<Result<KeyringWithPhrase>> InMemoryKeyringProvider::create_with_mnemonic(
    std::string name, std::uint32_t strength_bits, core::SecretBytes password) {
  // Spares generating a phrase for a taken name. A racing creation is still caught by store().
  if (contains(name)) {
    co_return fail(keyring_errors::already_exists(name));
  }
  auto phrase = generate_mnemonic_with_strength(strength_bits);
  if (!phrase) {
    co_return fail(std::move(phrase).error());
  }
  auto keyring = store_from_phrase(std::move(name), *phrase, password.view());
  if (!keyring) {
    co_return fail(std::move(keyring).error());
  }
  // The phrase is returned along with the keyring, because the caller cannot get it back from the
  // stored keyring.
  co_return KeyringWithPhrase{*std::move(keyring), *std::move(phrase)};
}

asio::awaitable<Result<Keyring>> InMemoryKeyringProvider::recover_from_mnemonic(
    std::string name, core::SecretBytes mnemonic, core::SecretBytes password) {
  if (contains(name)) {
    co_return fail(keyring_errors::already_exists(name));
  }
  // An invalid phrase is refused before any key derivation or salting.
  if (!validate_mnemonic(mnemonic.view())) {
    co_return fail(keyring_errors::invalid_phrase());
  }
  co_return store_from_phrase(std::move(name), mnemonic, password.view());
}

asio::awaitable<Result<std::vector<std::string>>> InMemoryKeyringProvider::list() {
  std::shared_lock lock(mutex_);
  std::vector<std::string> names;
  names.reserve(entries_.size());
  // The map's ordering makes the names come out in byte order.
  for (const auto& [name, entry] : entries_) {
    names.push_back(name);
  }
  co_return names;
}

asio::awaitable<Result<Keyring>> InMemoryKeyringProvider::load(std::string name,
                                                               core::SecretBytes password) {
  auto verifier = verifier_of(name);
  if (!verifier) {
    co_return fail(std::move(verifier).error());
  }
  // The password is checked without the lock, and the shared lock is retaken only to clone the
  // keyring.
  if (auto checked = verifier->check(password.view()); !checked) {
    co_return fail(std::move(checked).error());
  }
  std::shared_lock lock(mutex_);
  co_return entries_.find(name)->second.keyring.clone();  // entries are never removed
}

asio::awaitable<Result<Keyring>> InMemoryKeyringProvider::create(std::string name,
                                                                 core::SecretBytes password) {
  if (contains(name)) {
    co_return fail(keyring_errors::already_exists(name));
  }
  // Pair 0 is random and the keyring has no phrase or path, so later derive_keypair calls on it
  // give random pairs.
  Keyring keyring(std::move(name), sdk::Keypair::generate(), std::nullopt, std::nullopt);
  auto verifier = PasswordVerifier::make(password.view());
  if (!verifier) {
    co_return fail(std::move(verifier).error());
  }
  co_return store(std::move(keyring), *std::move(verifier));
}

asio::awaitable<Result<bool>> InMemoryKeyringProvider::exists(std::string name) {
  // Never fails; unlike load(), it needs no password.
  co_return contains(name);
}

}  // namespace tavro::cdk
