/*
 * Stores keyrings as one file per name, "<name>.keyring" under base_dir_, and carries out the
 * provider's operations on them. Reads go through read_open_file, which reads the whole file,
 * checks that it is UTF-8, parses it and wipes the raw text. Writes serialise with
 * keyring_file_text and publish through write_file_atomically, either replacing a file or creating
 * a new one. Creating methods first check that the name is free and create the base directory.
 * Adding methods go through add_keypair, which holds a lock on the file while it reads, checks the
 * password against the first pair, applies the change, seals any plain phrase and saves.
 */
#include "cdk/keyring/file_provider.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <span>
#include <system_error>
#include <variant>

#include <fmt/format.h>

#include "cdk/concurrent_jobs.hpp"
#include "cdk/keyring/posix_files.hpp"
#include "cdk/mnemonic.hpp"
#include "core/secret.hpp"

namespace tavro::cdk {
namespace {

// Used both to build each file's path and to pick keyring files out of the directory listing, so
// the two stay in step.
constexpr std::string_view kExtension = "keyring";

// A name is refused when it is empty, equals "..", or holds '/' or NUL, so the joined path always
// names one entry directly inside base_dir_.
bool is_valid_name(std::string_view name) noexcept {
  return !name.empty() && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

Result<void> check_name(std::string_view name) {
  if (!is_valid_name(name)) {
    return fail(TavroError::keyring(fmt::format("Invalid keyring name: {}", name)));
  }
  return {};
}

// Makes a Keyring-kind error of the form "<what>: <OS message>", so I/O failures while handling
// keyrings are reported as Keyring, not Io.
TavroError keyring_error(std::string_view what, const IoError& error) {
  return TavroError::keyring(fmt::format("{}: {}", what, error.message));
}

// Reads and parses an open keyring file. The text is wiped afterwards: an
// older file may hold its phrase in plain.
Result<KeyringFile> read_open_file(int fd) {
  auto text = posix_files::read_all(fd);
  if (!text) {
    return fail(keyring_error("Failed to read keyring file", text.error()));
  }
  // Declared right after the read succeeds, so its destructor wipes the buffer on every later
  // return, the error returns included.
  const struct WipeText {
    std::string& text;
    ~WipeText() { core::secure_wipe(text.data(), text.size()); }
  } wipe{*text};
  // Checked before parsing, so bytes that are not UTF-8 get their own message instead of a parser
  // error.
  if (!is_valid_utf8(*text)) {
    return fail(TavroError::keyring("Failed to read keyring file: stream did not contain valid UTF-8"));
  }
  auto file = parse_keyring_file(*text);
  if (!file) {
    return fail(TavroError::keyring("Failed to parse keyring file: " + file.error().message));
  }
  return *std::move(file);
}

// Built from stored public data only; no decryption is needed.
DerivedKeypairInfo info_of(const StoredKeypair& keypair) {
  return {keypair.index, keypair.pubkey, keypair.pubkey.to_string(), keypair.derivation_path};
}

// An empty file gives nullopt rather than 0, so a keyring with no pairs can be told apart from one
// whose largest index is 0.
std::optional<std::uint32_t> largest_index(const KeyringFile& file) {
  if (file.keypairs.empty()) {
    return std::nullopt;
  }
  return std::ranges::max(file.keypairs, {}, &StoredKeypair::index).index;
}

// Whatever opening the first pair reports, a wrong password is all it tells.
Result<void> check_password(const KeyringFile& file, std::string_view password) {
  // A file with no pairs has nothing to try, so any password passes.
  if (!file.keypairs.empty() && !decrypt_keypair(file.keypairs.front().encrypted_keypair, password)) {
    return fail(TavroError::password("Invalid password"));
  }
  return {};
}

// The file's phrase in plain, if it has one.
Result<std::optional<core::SecretBytes>> open_phrase(const KeyringFile& file,
                                                     std::string_view password) {
  // Having no phrase counts as success and holds nullopt; callers that need a phrase test
  // file.mnemonic themselves first.
  if (!file.mnemonic) {
    return std::nullopt;
  }
  if (const auto* plain = std::get_if<core::SecretBytes>(&file.mnemonic->value)) {
    // A phrase stored in plain is cloned, which leaves the file's own copy in place for
    // seal_plain_phrase to seal later.
    return plain->clone();
  }
  // A sealed phrase needs the password, and a failure to decrypt is passed on with its own kind.
  auto phrase = decrypt_bytes(std::get<SealedBytes>(file.mnemonic->value), password);
  if (!phrase) {
    return fail(std::move(phrase).error());
  }
  if (!is_valid_utf8(phrase->view())) {
    return fail(TavroError::encryption("Decrypted mnemonic phrase is not valid UTF-8"));
  }
  return std::optional(*std::move(phrase));
}

// Files are always written with the phrase sealed: one read in plain is
// sealed with the password of the change that rewrites the file.
Result<void> seal_plain_phrase(KeyringFile& file, std::string_view password) {
  // Returns at once when there is no phrase or it is already sealed, so every save can call it.
  if (!file.mnemonic || file.mnemonic->is_sealed()) {
    return {};
  }
  auto sealed = encrypt_bytes(std::get<core::SecretBytes>(file.mnemonic->value).span(), password);
  if (!sealed) {
    return fail(std::move(sealed).error());
  }
  // Replacing the variant's alternative destroys the plain SecretBytes it held.
  file.mnemonic->value = *std::move(sealed);
  return {};
}

// Only the Exists stage becomes already_exists; Create and Write failures keep the OS text under a
// Keyring error.
Result<void> map_write_error(std::string_view name, const posix_files::WriteError& error) {
  using Stage = posix_files::WriteError::Stage;
  // Stage::Write breaks out of the switch, so the single return after the switch handles it.
  switch (error.stage) {
    case Stage::Create:
      return fail(keyring_error("Failed to create keyring file", error.error));
    case Stage::Exists:
      return fail(keyring_errors::already_exists(name));
    case Stage::Write:
      break;
  }
  return fail(keyring_error("Failed to write keyring file", error.error));
}

}  // namespace

// No name check is done here: "main" gives base_dir_/main.keyring, and every caller has validated
// the name before it reaches this path.
std::filesystem::path FileKeyringProvider::keyring_path(std::string_view name) const {
  return base_dir_ / fmt::format("{}.{}", name, kExtension);
}

// Any stat failure, permission errors included, is reported as not_found, and any entry that stat
// can see counts as present.
Result<void> FileKeyringProvider::check_present(std::string_view name) const {
  if (auto valid = check_name(name); !valid) {
    return valid;
  }
  struct stat status;
  if (::stat(keyring_path(name).c_str(), &status) != 0) {
    return fail(keyring_errors::not_found(name));
  }
  return {};
}

// The presence check comes first, so a missing file becomes not_found instead of the open
// failure's OS text.
Result<KeyringFile> FileKeyringProvider::read_present_keyring(std::string_view name) const {
  if (auto present = check_present(name); !present) {
    return fail(std::move(present).error());
  }
  return read_keyring_file(name);
}

// The reverse of check_present: a successful stat means already_exists, and any stat failure
// counts as absent.
Result<void> FileKeyringProvider::check_absent(std::string_view name) const {
  if (auto valid = check_name(name); !valid) {
    return valid;
  }
  struct stat status;
  if (::stat(keyring_path(name).c_str(), &status) == 0) {
    return fail(keyring_errors::already_exists(name));
  }
  return {};
}

// Failures here come back as Io-kind errors, unlike the Keyring-kind errors from reading and
// writing files.
Result<void> FileKeyringProvider::create_base_dir() const {
  if (auto created = posix_files::create_private_directories(base_dir_); !created) {
    return fail(TavroError::io(std::move(created).error()));
  }
  return {};
}

// Validates the name but skips the presence check, so a missing file gives "Failed to open keyring
// file: ..."; list_public_keys skips such errors.
Result<KeyringFile> FileKeyringProvider::read_keyring_file(std::string_view name) const {
  if (auto valid = check_name(name); !valid) {
    return fail(std::move(valid).error());
  }
  auto fd = posix_files::open_for_reading(keyring_path(name));
  if (!fd) {
    return fail(keyring_error("Failed to open keyring file", fd.error()));
  }
  return read_open_file(fd->get());
}

// Publishing with Replace lets an existing file be overwritten; add_keypair saves through this
// method.
Result<void> FileKeyringProvider::save_keyring_file(std::string_view name,
                                                    const KeyringFile& file) const {
  if (auto valid = check_name(name); !valid) {
    return valid;
  }
  auto text = keyring_file_text(file);
  if (!text) {
    return fail(std::move(text).error());
  }
  if (auto written = posix_files::write_file_atomically(keyring_path(name), *text,
                                                       posix_files::Publish::Replace);
      !written) {
    return map_write_error(name, written.error());
  }
  return {};
}

// Publishes with CreateNew and repeats no name check. Its only callers, create_from_phrase and
// create, are reached after check_absent has checked the name.
Result<void> FileKeyringProvider::save_new_keyring_file(std::string_view name,
                                                        const KeyringFile& file) const {
  auto text = keyring_file_text(file);
  if (!text) {
    return fail(std::move(text).error());
  }
  if (auto written = posix_files::write_file_atomically(keyring_path(name), *text,
                                                       posix_files::Publish::CreateNew);
      !written) {
    return map_write_error(name, written.error());
  }
  return {};
}

// Shared body of derive_keypair and import_secret_key. The caller's add edits the file in memory
// and returns the new pair's info. Nothing is written unless opening the lock, reading, the
// password check, add and sealing all succeed.
template <class Add>
Result<DerivedKeypairInfo> FileKeyringProvider::add_keypair(std::string_view name,
                                                            std::string_view password,
                                                            Add&& add) const {
  // Held until the new file has replaced this one.
  auto lock = posix_files::open_locked(keyring_path(name));
  if (!lock) {
    return fail(keyring_error("Failed to open keyring file", lock.error()));
  }
  // Reads through the locked descriptor rather than reopening by path, so the contents read are
  // those of the file the lock holds.
  auto file = read_open_file(lock->get());
  if (!file) {
    return fail(std::move(file).error());
  }
  if (auto checked = check_password(*file, password); !checked) {
    return fail(std::move(checked).error());
  }
  // An error from add returns before any save, leaving the file on disk as it was.
  auto info = add(*file);
  if (!info) {
    return info;
  }
  // Sealing comes after the password check, so a plain phrase is sealed with a password already
  // tried against the first pair, when there is one.
  if (auto sealed = seal_plain_phrase(*file, password); !sealed) {
    return fail(std::move(sealed).error());
  }
  // The lock is released only when lock leaves scope at the return, after the replacement has been
  // written.
  if (auto saved = save_keyring_file(name, *file); !saved) {
    return fail(std::move(saved).error());
  }
  return info;
}

// Derives pair 0 from the phrase and seals both the key and the phrase with the same password. It
// then writes a new file holding that single pair at index 0 under kDefaultDerivationPath. The
// returned Keyring keeps the phrase in plain.
Result<Keyring> FileKeyringProvider::create_from_phrase(std::string name, core::SecretBytes phrase,
                                                        std::string_view password) const {
  auto key = cdk::derive_keypair(phrase.view(), std::nullopt, 0);
  if (!key) {
    return fail(std::move(key).error());
  }
  auto sealed_key = encrypt_keypair(*key, password);
  if (!sealed_key) {
    return fail(std::move(sealed_key).error());
  }
  auto sealed_phrase = encrypt_bytes(phrase.span(), password);
  if (!sealed_phrase) {
    return fail(std::move(sealed_phrase).error());
  }
  // name is copied into the file here and used again for saving, so it is moved into the Keyring
  // only at the end.
  KeyringFile file{name, StoredMnemonic{*std::move(sealed_phrase)}, {}};
  file.keypairs.push_back(
      {key->pubkey(), *std::move(sealed_key), std::string(kDefaultDerivationPath), 0});
  if (auto saved = save_new_keyring_file(name, file); !saved) {
    return fail(std::move(saved).error());
  }
  return Keyring(std::move(name), *std::move(key), std::move(phrase),
                 std::string(kDefaultDerivationPath));
}

// Needs no password, because only public data is read; stable_sort keeps file order among pairs
// with equal indices.
asio::awaitable<Result<std::vector<DerivedKeypairInfo>>> FileKeyringProvider::list_keypairs(
    std::string name) {
  auto file = read_present_keyring(name);
  if (!file) {
    co_return fail(std::move(file).error());
  }
  std::vector<DerivedKeypairInfo> infos;
  infos.reserve(file->keypairs.size());
  for (const StoredKeypair& keypair : file->keypairs) {
    infos.push_back(info_of(keypair));
  }
  std::ranges::stable_sort(infos, {}, &DerivedKeypairInfo::index);
  co_return infos;
}

asio::awaitable<Result<DerivedKeypairInfo>> FileKeyringProvider::derive_keypair(
    std::string name, std::uint32_t keypair_index, core::SecretBytes password) {
  // Checked outside the lock, so a missing keyring is reported as not_found.
  if (auto present = check_present(name); !present) {
    co_return fail(std::move(present).error());
  }
  // The lambda captures by reference; add_keypair runs it before returning, while name,
  // keypair_index and password are still alive.
  co_return add_keypair(name, password.view(), [&](KeyringFile& file) -> Result<DerivedKeypairInfo> {
    // An index that is already stored is refused, so asking for 0 in a freshly created keyring
    // fails with index_taken.
    if (std::ranges::any_of(file.keypairs,
                            [&](const StoredKeypair& stored) { return stored.index == keypair_index; })) {
      return fail(keyring_errors::index_taken(keypair_index));
    }
    // Keyrings made by create store no phrase, so no further pairs can be derived in them.
    if (!file.mnemonic) {
      return fail(TavroError::keyring("Keyring does not have a mnemonic phrase"));
    }
    auto phrase = open_phrase(file, password.view());
    if (!phrase) {
      return fail(std::move(phrase).error());
    }
    // The phrase may be stored in plain; open_phrase handles both forms, and seal_plain_phrase
    // then seals it before the save.
    auto key = cdk::derive_keypair((*phrase)->view(), std::nullopt, keypair_index);
    if (!key) {
      return fail(std::move(key).error());
    }
    auto sealed = encrypt_keypair(*key, password.view());
    if (!sealed) {
      return fail(std::move(sealed).error());
    }
    file.keypairs.push_back(
        {key->pubkey(), *std::move(sealed), derivation_path_text(keypair_index), keypair_index});
    return info_of(file.keypairs.back());
  });
}

asio::awaitable<Result<sdk::Pubkey>> FileKeyringProvider::get_public_key(std::string name) {
  auto file = read_present_keyring(name);
  if (!file) {
    co_return fail(std::move(file).error());
  }
  // This is the first stored pair, which load also treats as pair 0; it is not necessarily the
  // pair stored under index 0.
  if (file->keypairs.empty()) {
    co_return fail(TavroError::keyring("Keyring has no keypairs"));
  }
  co_return file->keypairs.front().pubkey;
}

asio::awaitable<Result<DerivedKeypairInfo>> FileKeyringProvider::get_keypair_info(
    std::string name, std::uint32_t keypair_index) {
  auto file = read_present_keyring(name);
  if (!file) {
    co_return fail(std::move(file).error());
  }
  // When several pairs share the index, the first stored one is returned.
  const auto found = std::ranges::find(file->keypairs, keypair_index, &StoredKeypair::index);
  if (found == file->keypairs.end()) {
    co_return fail(TavroError::keyring(
        fmt::format("Keypair with index {} not found in keyring '{}'", keypair_index, name)));
  }
  co_return info_of(*found);
}

asio::awaitable<Result<std::vector<NamedKeypairInfo>>> FileKeyringProvider::list_public_keys() {
  auto names = co_await list();
  if (!names) {
    co_return fail(std::move(names).error());
  }
  std::vector<NamedKeypairInfo> result;
  for (std::string& name : *names) {
    // A keyring whose file cannot be read is left out, not reported.
    auto file = read_keyring_file(name);
    if (!file || file->keypairs.empty()) {
      continue;
    }
    // The name is moved into the result only after its last use in read_keyring_file.
    result.emplace_back(std::move(name), info_of(file->keypairs.front()));
  }
  co_return result;
}

asio::awaitable<Result<std::vector<DerivedKeypairInfo>>> FileKeyringProvider::get_keypairs_info(
    std::string name) {
  co_return co_await list_keypairs(std::move(name));
}

asio::awaitable<Result<DerivedKeypairInfo>> FileKeyringProvider::import_secret_key(
    std::string name, core::SecretBytes secret_key, std::optional<std::string> derivation_path,
    core::SecretBytes password) {
  // Checked before any disk access: the length must equal kSeedSize exactly, and the later
  // first<kSeedSize>() relies on that.
  if (secret_key.size() != sdk::Keypair::kSeedSize) {
    co_return fail(keyring_errors::secret_key_length(secret_key.size()));
  }
  if (auto present = check_present(name); !present) {
    co_return fail(std::move(present).error());
  }
  co_return add_keypair(name, password.view(), [&](KeyringFile& file) -> Result<DerivedKeypairInfo> {
    // The index is worked out inside add_keypair from the largest index in the file read under the
    // lock; an empty keyring passes nullopt to next_index_after.
    auto index = next_index_after(largest_index(file), name);
    if (!index) {
      return fail(std::move(index).error());
    }
    const auto key = sdk::Keypair::from_seed(secret_key.span().first<sdk::Keypair::kSeedSize>());
    auto sealed = encrypt_keypair(key, password.view());
    if (!sealed) {
      return fail(std::move(sealed).error());
    }
    // The caller's derivation path is stored as given and may be absent.
    file.keypairs.push_back({key.pubkey(), *std::move(sealed), std::move(derivation_path), *index});
    return info_of(file.keypairs.back());
  });
}

asio::awaitable<Result<std::uint32_t>> FileKeyringProvider::next_keypair_index(std::string name) {
  auto file = read_present_keyring(name);
  if (!file) {
    co_return fail(std::move(file).error());
  }
  // Reads without a lock or a password and reports what next_index_after gives for the current
  // largest index.
  co_return next_index_after(largest_index(*file), name);
}

asio::awaitable<Result<KeyringWithPhrase>> FileKeyringProvider::create_with_mnemonic(
    std::string name, std::uint32_t strength_bits, core::SecretBytes password) {
  // The name must be free before the directory is created and the phrase generated, so a taken
  // name costs no generation.
  if (auto absent = check_absent(name); !absent) {
    co_return fail(std::move(absent).error());
  }
  if (auto created = create_base_dir(); !created) {
    co_return fail(std::move(created).error());
  }
  auto phrase = generate_mnemonic_with_strength(strength_bits);
  if (!phrase) {
    co_return fail(std::move(phrase).error());
  }
  // A clone goes into the keyring, so the caller also gets the generated phrase back.
  auto keyring = create_from_phrase(std::move(name), phrase->clone(), password.view());
  if (!keyring) {
    co_return fail(std::move(keyring).error());
  }
  co_return KeyringWithPhrase{*std::move(keyring), *std::move(phrase)};
}

asio::awaitable<Result<Keyring>> FileKeyringProvider::recover_from_mnemonic(
    std::string name, core::SecretBytes mnemonic, core::SecretBytes password) {
  if (auto absent = check_absent(name); !absent) {
    co_return fail(std::move(absent).error());
  }
  // The phrase is validated before the directory is created, so a bad phrase leaves the disk
  // untouched.
  if (!validate_mnemonic(mnemonic.view())) {
    co_return fail(keyring_errors::invalid_phrase());
  }
  if (auto created = create_base_dir(); !created) {
    co_return fail(std::move(created).error());
  }
  co_return create_from_phrase(std::move(name), std::move(mnemonic), password.view());
}

asio::awaitable<Result<std::vector<std::string>>> FileKeyringProvider::list() {
  struct stat status;
  // A base directory that stat cannot see is created and reported as empty; only a failure to
  // create it is an error.
  if (::stat(base_dir_.c_str(), &status) != 0) {
    if (auto created = create_base_dir(); !created) {
      co_return fail(std::move(created).error());
    }
    co_return std::vector<std::string>{};
  }
  std::error_code error;
  std::filesystem::directory_iterator entries(base_dir_, error);
  if (error) {
    co_return fail(keyring_error("Failed to read keyring directory", IoError::from_error_code(error)));
  }
  std::vector<std::string> names;
  // Iteration uses the error_code form of increment; on a failure the loop stops, and the error
  // return after it discards the names gathered so far.
  for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    if (error) {
      break;
    }
    // "<stem>.keyring", the stem not empty: ".keyring" alone has no extension.
    const std::string file_name = entries->path().filename().string();
    // rfind takes the last dot: "a.b.keyring" gives the stem "a.b", "x.keyring.bak" is skipped,
    // and ".keyring" has its dot at 0 and is skipped.
    const std::size_t dot = file_name.rfind('.');
    if (dot == std::string::npos || dot == 0 || std::string_view(file_name).substr(dot + 1) != kExtension) {
      continue;
    }
    std::string stem = file_name.substr(0, dot);
    // Stems that are not valid UTF-8 are left out without an error.
    if (is_valid_utf8(stem)) {
      names.push_back(std::move(stem));
    }
  }
  if (error) {
    co_return fail(keyring_error("Failed to read directory entry", IoError::from_error_code(error)));
  }
  std::ranges::sort(names);  // std::string compares bytes as unsigned
  co_return names;
}

// The order is: presence, at least one pair, decryption of the first pair, then everything else.
asio::awaitable<Result<Keyring>> FileKeyringProvider::load(std::string name,
                                                           core::SecretBytes password) {
  auto file = read_present_keyring(name);
  if (!file) {
    co_return fail(std::move(file).error());
  }
  if (file->keypairs.empty()) {
    co_return fail(TavroError::keyring("Keyring has no keypairs"));
  }
  const StoredKeypair& first = file->keypairs.front();
  // Pair 0 alone first: a wrong password costs one derivation, as it did
  // when every pair was opened in turn.
  auto first_key = decrypt_keypair(first.encrypted_keypair, password.view());
  if (!first_key) {
    // A wrong password stops here, before any of the concurrent jobs start.
    co_return fail(std::move(first_key).error());
  }
  // Then the phrase (job 0) and the other pairs (job i for pair i), one key
  // derivation each, side by side; the error reported is the one the loop
  // in that order would meet first.
  const std::span<const StoredKeypair> rest = std::span(file->keypairs).subspan(1);
  std::optional<core::SecretBytes> phrase;
  std::vector<std::optional<sdk::Keypair>> keys(rest.size());
  // Each job writes only its own slot: phrase for job 0 and keys[job - 1] otherwise. Three stored
  // pairs give three jobs: the phrase, pair 1 and pair 2.
  auto opened = co_await run_concurrently_in_order(1 + rest.size(), [&](std::size_t job) -> Result<void> {
    if (job == 0) {
      auto plain = open_phrase(*file, password.view());
      if (!plain) {
        return fail(std::move(plain).error());
      }
      phrase = *std::move(plain);
      return {};
    }
    auto key = decrypt_keypair(rest[job - 1].encrypted_keypair, password.view());
    if (!key) {
      return fail(std::move(key).error());
    }
    keys[job - 1].emplace(*std::move(key));
    return {};
  });
  // A failed job fails the whole load, and no partial keyring is returned.
  if (!opened) {
    co_return fail(std::move(opened).error());
  }
  // The first stored pair is pair 0 whatever index it was stored under.
  Keyring keyring(std::move(name), *std::move(first_key), std::move(phrase), first.derivation_path);
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // Every slot holds a key because every job succeeded; the later pairs keep their stored index
    // and derivation path.
    keyring.add_keypair(DerivedKeypair(*std::move(keys[i]), rest[i].index, rest[i].derivation_path));
  }
  co_return keyring;
}

asio::awaitable<Result<Keyring>> FileKeyringProvider::create(std::string name,
                                                             core::SecretBytes password) {
  if (auto absent = check_absent(name); !absent) {
    co_return fail(std::move(absent).error());
  }
  if (auto created = create_base_dir(); !created) {
    co_return fail(std::move(created).error());
  }
  // A random key with no phrase: the file gets no mnemonic and the pair no derivation path, at
  // index 0, so derive_keypair later fails on this keyring.
  sdk::Keypair key = sdk::Keypair::generate();
  auto sealed = encrypt_keypair(key, password.view());
  if (!sealed) {
    co_return fail(std::move(sealed).error());
  }
  KeyringFile file{name, std::nullopt, {}};
  file.keypairs.push_back({key.pubkey(), *std::move(sealed), std::nullopt, 0});
  if (auto saved = save_new_keyring_file(name, file); !saved) {
    co_return fail(std::move(saved).error());
  }
  co_return Keyring(std::move(name), std::move(key), std::nullopt, std::nullopt);
}

asio::awaitable<Result<bool>> FileKeyringProvider::exists(std::string name) {
  struct stat status;
  // Never an error: an invalid name answers false, and any entry that stat can see answers true.
  co_return is_valid_name(name) && ::stat(keyring_path(name).c_str(), &status) == 0;
}

}  // namespace tavro::cdk
