/*
 * Exercises FileKeyringProvider, which keeps each keyring as a JSON file named after it with a
 * .keyring suffix in a base folder, sealing pairs and phrases with the keyring password. Each case
 * runs the provider's coroutines through run and compares results or error text. The fixture
 * plants raw or serialized files beside the provider to cover damaged, plain-phrase and unusual
 * contents. A program-wide rename override injects write failures, and threaded cases check that
 * concurrent creates and changes neither duplicate keyrings nor lose pairs. The rename flag is
 * global, so TearDown must clear it.
 */
#include "cdk/keyring/file_provider.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "cdk/mnemonic.hpp"
#include "provider_support.hpp"
#include "test_vectors.hpp"

// Fault injection: while `fail_renames` is set, rename() fails with EIO, as
// if the process had died between writing the new file and renaming it. The
// provider's calls bind to this definition because it is part of the program.
namespace {
// Global so the rename override can see it; atomic so reads from other threads are well defined.
std::atomic<bool> fail_renames = false;
}

// Replaces the C library's rename for the whole program. When not failing, it forwards to renameat
// with AT_FDCWD for both paths, which resolves paths as rename does; calling ::rename here would
// call this function again.
extern "C" int rename(const char* from, const char* to) noexcept {
  if (fail_renames) {
    // errno is set before returning -1, so the provider reports EIO (os error 5) just as for a
    // real failure.
    errno = EIO;
    return -1;
  }
  return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}

namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using namespace tavro::cdk;
using tavro::core::SecretBytes;
using tavro::sdk::Keypair;
using tavro::test::bytes_of;
using tavro::test::error_text;
using tavro::test::kAbandonPhrase;
using tavro::test::outcome;
using tavro::test::run;
using tavro::test::secret;

// A keypair from a 32-byte seed of one repeated byte, so a case can rebuild the same key later
// from the same fill and compare public keys.
Keypair keypair_of(std::uint8_t fill) {
  std::array<std::uint8_t, 32> seed;
  seed.fill(fill);
  return Keypair::from_seed(seed);
}

// Stored form of a key: its public key, the key sealed under the password, an optional derivation
// path and the index. The seal result is dereferenced, so encryption must succeed.
StoredKeypair stored(const Keypair& key, std::uint32_t index, std::string_view password,
                     std::optional<std::string> path = std::nullopt) {
  return {key.pubkey(), *encrypt_keypair(key, password), std::move(path), index};
}

std::vector<std::uint32_t> indices_of(const std::vector<DerivedKeypairInfo>& infos) {
  std::vector<std::uint32_t> indices;
  for (const auto& info : infos) {
    indices.push_back(info.index);
  }
  return indices;
}

// Masks with 07777 to drop the file type bits, so the result compares directly to 0700 or 0600.
mode_t mode_of(const fs::path& path) {
  struct stat status;
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

class FileProvider : public ::testing::Test {
 protected:
  // mkdtemp rewrites the XXXXXX in the buffer in place, which is why pattern is then used as the
  // created folder. The provider's base lies two levels below it and does not exist yet, so cases
  // can see which operations create it.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tavro-keyrings-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    base = root / "wallets" / "keyrings";
    provider = std::make_shared<FileKeyringProvider>(base);
  }
  void TearDown() override {
    // The rename flag outlives the fixture, so it is cleared here even if a case stopped between
    // setting and clearing it.
    fail_renames = false;
    fs::remove_all(root);
  }

  // Builds the path without checking the name, so cases can reach files the provider would refuse
  // or that were planted by hand.
  fs::path path_of(std::string_view name) const { return base / (std::string(name) + ".keyring"); }

  std::string read(std::string_view name) const {
    std::ifstream in(path_of(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Writes text straight to the keyring file, bypassing the provider, so damaged or hand-made
  // contents can be placed. The folder is created first because a fresh fixture has none.
  void write(std::string_view name, std::string_view text) const {
    fs::create_directories(base);
    std::ofstream(path_of(name), std::ios::binary) << text;
  }

  // Same as above for a KeyringFile in the provider's own format; serialization is dereferenced
  // and must succeed.
  void write(std::string_view name, const KeyringFile& file) const { write(name, *keyring_file_text(file)); }

  KeyringFile parsed(std::string_view name) const { return *parse_keyring_file(read(name)); }

  // Every name in the base folder, which exposes stray temporary files or files left by a failed
  // call.
  std::set<std::string> folder_entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(base)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  fs::path root;
  fs::path base;
  std::shared_ptr<FileKeyringProvider> provider;
};

// umask is cleared so the observed modes are exactly what the provider requests. exists and load
// of a missing keyring leave the disk untouched. list creates both missing levels as 0700 and
// returns an empty list.
TEST_F(FileProvider, AMissingFolderIsCreatedPrivateByList) {
  const mode_t previous = ::umask(0);
  EXPECT_FALSE(*run(provider->exists("alice")));
  EXPECT_EQ(error_text(run(provider->load("alice", secret("pw")))),
            "Keyring error: Keyring not found: alice");
  EXPECT_FALSE(fs::exists(root / "wallets"));
  EXPECT_TRUE(run(provider->list())->empty());
  ::umask(previous);
  EXPECT_EQ(mode_of(root / "wallets"), 0700u);
  EXPECT_EQ(mode_of(base), 0700u);
}

// Creating without a phrase writes one 0600 file. Its JSON uses two-space indentation, a null
// mnemonic, the public key as a byte array and one pair at index 0 with no path. A second create
// of the same name fails and leaves the file byte for byte as it was.
TEST_F(FileProvider, CreateWritesOnePrivateFile) {
  const mode_t previous = ::umask(0);
  const Keyring keyring = *run(provider->create("alice", secret("pw")));
  ::umask(previous);
  EXPECT_EQ(mode_of(path_of("alice")), 0600u);
  EXPECT_EQ(folder_entries(), std::set<std::string>{"alice.keyring"});

  const std::string text = read("alice");
  EXPECT_TRUE(text.starts_with("{\n  \"name\": \"alice\",\n  \"mnemonic\": null,\n  \"keypairs\": [\n    {\n"
                               "      \"pubkey\": [\n        "));
  EXPECT_TRUE(text.ends_with("\n      \"derivation_path\": null,\n      \"index\": 0\n    }\n  ]\n}"));
  const KeyringFile file = parsed("alice");
  EXPECT_EQ(file.name, "alice");
  EXPECT_FALSE(file.mnemonic.has_value());
  ASSERT_EQ(file.keypairs.size(), 1u);
  EXPECT_EQ(file.keypairs[0].pubkey, keyring.pubkey());
  EXPECT_EQ(file.keypairs[0].encrypted_keypair.size(), 76u);
  // The sealed pair opens with the password to the keyring's own key.
  EXPECT_EQ(decrypt_keypair(file.keypairs[0].encrypted_keypair, "pw")->pubkey(), keyring.pubkey());
  EXPECT_FALSE(keyring.mnemonic().has_value());
  EXPECT_FALSE(keyring.get_keypair(0)->derivation_path().has_value());

  EXPECT_EQ(error_text(run(provider->create("alice", secret("other")))),
            "Keyring error: Keyring already exists: alice");
  EXPECT_EQ(read("alice"), text);
  EXPECT_TRUE(*run(provider->exists("alice")));
}

// A signature from the loaded keyring verifies under the created one, so both hold the same key.
// The password is compared case-sensitively, and a wrong one is reported as a Password-kind error.
TEST_F(FileProvider, LoadOpensEveryPairWithThePassword) {
  const Keyring created = *run(provider->create("alice", secret("pw")));
  const Keyring loaded = *run(provider->load("alice", secret("pw")));
  EXPECT_EQ(loaded.name(), "alice");
  EXPECT_EQ(loaded.pubkey(), parsed("alice").keypairs[0].pubkey);
  const std::array<std::uint8_t, 3> message{1, 2, 3};
  EXPECT_TRUE(created.verify_signature(message, loaded.sign(message)));

  const auto wrong = run(provider->load("alice", secret("Pw")));
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().kind(), ErrorKind::Password);
  EXPECT_EQ(wrong.error().to_string(), "Password error: Invalid password");
}

// A strength of 128 gives twelve words, hence eleven spaces. The phrase is stored sealed, growing
// by kSealOverhead bytes, and its first word appears nowhere in the file text. The key follows
// from the phrase alone: recovering it under another name and password gives the same public key.
TEST_F(FileProvider, PhrasesAreStoredSealed) {
  auto created = run(provider->create_with_mnemonic("alice", 128, secret("pw")));
  ASSERT_TRUE(created) << created.error().to_string();
  const std::string_view phrase = created->phrase.view();
  EXPECT_EQ(std::count(phrase.begin(), phrase.end(), ' '), 11);

  const KeyringFile file = parsed("alice");
  ASSERT_TRUE(file.mnemonic && file.mnemonic->is_sealed());
  const auto& sealed = std::get<SealedBytes>(file.mnemonic->value);
  EXPECT_EQ(sealed.size(), phrase.size() + kSealOverhead);
  EXPECT_EQ(decrypt_bytes(sealed, "pw")->view(), phrase);
  EXPECT_EQ(read("alice").find(std::string(phrase.substr(0, phrase.find(' ')))), std::string::npos);

  const Keyring loaded = *run(provider->load("alice", secret("pw")));
  EXPECT_EQ(loaded.mnemonic(), phrase);
  EXPECT_EQ(loaded.pubkey(), keypair_from_mnemonic(phrase, std::nullopt)->pubkey());
  // Pair 0 of a phrase keyring carries the path of account 0.
  EXPECT_EQ(loaded.get_keypair(0)->derivation_path(), "m/44'/756'/0'/0'");

  const Keyring recovered = *run(provider->recover_from_mnemonic("bob", created->phrase.clone(), secret("x")));
  EXPECT_EQ(recovered.pubkey(), loaded.pubkey());
}

// Deriving index 3 stores a second pair whose path puts the index in the account position.
// next_keypair_index then reports the largest index plus one, 4, and the loaded keyring holds
// indices 0 and 3.
TEST_F(FileProvider, DeriveAppendsThePairOfTheIndex) {
  ASSERT_TRUE(run(provider->recover_from_mnemonic("main", secret(kAbandonPhrase), secret("pw"))));
  const auto info = *run(provider->derive_keypair("main", 3, secret("pw")));
  EXPECT_EQ(info.index, 3u);
  EXPECT_EQ(info.pubkey, derive_keypair(kAbandonPhrase, std::nullopt, 3)->pubkey());
  EXPECT_EQ(info.derivation_path, "m/44'/756'/3'/0'");
  const KeyringFile file = parsed("main");
  ASSERT_EQ(file.keypairs.size(), 2u);
  EXPECT_EQ(file.keypairs[1].index, 3u);
  EXPECT_EQ(file.keypairs[1].derivation_path, "m/44'/756'/3'/0'");
  EXPECT_EQ(*run(provider->next_keypair_index("main")), 4u);
  EXPECT_EQ(*run(provider->get_keypair_info("main", 3)), info);

  const Keyring loaded = *run(provider->load("main", secret("pw")));
  EXPECT_EQ(loaded.list_keypairs(), (std::vector<std::uint32_t>{0, 3}));
  EXPECT_EQ(loaded.get_keypair(3)->public_key(), info.pubkey);
}

// Import takes the largest existing index plus one: with pairs 0 and 5, the new pair gets 6, not
// 1. The derivation path is stored as given, without being parsed.
TEST_F(FileProvider, ImportGoesAfterTheLargestIndexWithThePathAsGiven) {
  ASSERT_TRUE(run(provider->recover_from_mnemonic("main", secret(kAbandonPhrase), secret("pw"))));
  ASSERT_TRUE(run(provider->derive_keypair("main", 5, secret("pw"))));
  const Keypair key = keypair_of(0x42);
  const auto info = *run(provider->import_secret_key("main", SecretBytes(key.secret().span()),
                                                     "anything at all", secret("pw")));
  EXPECT_EQ(info.index, 6u);
  EXPECT_EQ(info.pubkey, key.pubkey());
  EXPECT_EQ(info.derivation_path, "anything at all");
  EXPECT_EQ(indices_of(*run(provider->list_keypairs("main"))), (std::vector<std::uint32_t>{0, 5, 6}));
  EXPECT_EQ(*run(provider->get_keypairs_info("main")), *run(provider->list_keypairs("main")));
  EXPECT_EQ(decrypt_keypair(parsed("main").keypairs[2].encrypted_keypair, "pw")->pubkey(), key.pubkey());
}

// One failing call: a label, the call turned into its outcome text by outcome, and the expected
// text.
struct FailureCase {
  const char* what;
  std::function<asio::awaitable<std::string>(KeyringProvider&)> operation;
  std::string expected;
};

// Every failure with its text; the earlier check decides when several apply.
TEST_F(FileProvider, FailuresAndTheirOrder) {
  ASSERT_TRUE(run(provider->recover_from_mnemonic("main", secret(kAbandonPhrase), secret("right"))));
  ASSERT_TRUE(run(provider->create("random", secret("right"))));
  write("empty", KeyringFile{"empty", std::nullopt, {}});
  // Names are case-sensitive, so Main is unknown. For create_with_mnemonic and recover, a taken
  // name is reported before a bad strength or phrase. Strength must be 128 or 256, and the single
  // word abandon is not a valid phrase.
  const std::vector<FailureCase> cases = {
      {"list_keypairs, unknown", [](auto& p) { return outcome(p.list_keypairs("nobody")); },
       "Keyring error: Keyring not found: nobody"},
      {"get_keypairs_info, unknown", [](auto& p) { return outcome(p.get_keypairs_info("Main")); },
       "Keyring error: Keyring not found: Main"},
      {"get_public_key, unknown", [](auto& p) { return outcome(p.get_public_key("nobody")); },
       "Keyring error: Keyring not found: nobody"},
      {"get_public_key, no pairs", [](auto& p) { return outcome(p.get_public_key("empty")); },
       "Keyring error: Keyring has no keypairs"},
      {"get_keypair_info, no such index", [](auto& p) { return outcome(p.get_keypair_info("main", 9)); },
       "Keyring error: Keypair with index 9 not found in keyring 'main'"},
      {"next_keypair_index, unknown", [](auto& p) { return outcome(p.next_keypair_index("nobody")); },
       "Keyring error: Keyring not found: nobody"},
      {"derive: unknown before password",
       [](auto& p) { return outcome(p.derive_keypair("nobody", 0, secret("wrong"))); },
       "Keyring error: Keyring not found: nobody"},
      {"derive: password before taken index",
       [](auto& p) { return outcome(p.derive_keypair("main", 0, secret("wrong"))); },
       "Password error: Invalid password"},
      {"derive: taken index before the phrase",
       [](auto& p) { return outcome(p.derive_keypair("random", 0, secret("right"))); },
       "Keyring error: Keypair with index 0 already exists"},
      {"derive: no phrase", [](auto& p) { return outcome(p.derive_keypair("random", 1, secret("right"))); },
       "Keyring error: Keyring does not have a mnemonic phrase"},
      {"derive: index beyond the hardened range",
       [](auto& p) { return outcome(p.derive_keypair("main", 2147483648u, secret("right"))); },
       "Keyring error: Cannot parse path"},
      {"import: length before the name",
       [](auto& p) { return outcome(p.import_secret_key("../nobody", SecretBytes(31), std::nullopt, secret("x"))); },
       "Keyring error: Invalid secret key length: expected 32 bytes, got 31"},
      {"import: unknown before password",
       [](auto& p) { return outcome(p.import_secret_key("nobody", SecretBytes(32), std::nullopt, secret("x"))); },
       "Keyring error: Keyring not found: nobody"},
      {"import: wrong password",
       [](auto& p) { return outcome(p.import_secret_key("main", SecretBytes(32), std::nullopt, secret("x"))); },
       "Password error: Invalid password"},
      {"import: a path that cannot be written",
       [](auto& p) { return outcome(p.import_secret_key("main", SecretBytes(32), "\xff", secret("right"))); },
       "Keyring error: Failed to serialize keyring: a text is not valid UTF-8"},
      {"load: unknown", [](auto& p) { return outcome(p.load("nobody", secret("right"))); },
       "Keyring error: Keyring not found: nobody"},
      {"load: no pairs", [](auto& p) { return outcome(p.load("empty", secret("right"))); },
       "Keyring error: Keyring has no keypairs"},
      {"load: wrong password", [](auto& p) { return outcome(p.load("main", secret(""))); },
       "Password error: Invalid password"},
      {"create: taken", [](auto& p) { return outcome(p.create("main", secret("x"))); },
       "Keyring error: Keyring already exists: main"},
      {"create_with_mnemonic: taken before strength",
       [](auto& p) { return outcome(p.create_with_mnemonic("random", 192, secret("x"))); },
       "Keyring error: Keyring already exists: random"},
      {"create_with_mnemonic: strength",
       [](auto& p) { return outcome(p.create_with_mnemonic("new", 64, secret("x"))); },
       "Keyring error: Invalid mnemonic strength: 64. Must be 128 or 256."},
      {"recover: taken before the phrase",
       [](auto& p) { return outcome(p.recover_from_mnemonic("main", secret("no"), secret("x"))); },
       "Keyring error: Keyring already exists: main"},
      {"recover: invalid phrase",
       [](auto& p) { return outcome(p.recover_from_mnemonic("new", secret("abandon"), secret("x"))); },
       "Keyring error: Invalid BIP39 mnemonic phrase"},
  };
  // Snapshots taken after setup: every case must fail without touching these files or adding one.
  const std::string main_before = read("main");
  const std::string random_before = read("random");
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.operation(*provider)), c.expected) << c.what;
  }
  // A failed operation changes nothing.
  EXPECT_EQ(read("main"), main_before);
  EXPECT_EQ(read("random"), random_before);
  // No file for the name new and no temporary file remain.
  EXPECT_EQ(folder_entries(), (std::set<std::string>{"empty.keyring", "main.keyring", "random.keyring"}));
}

// Names that would leave the folder or name no file are refused before
// anything on disk is touched.
TEST_F(FileProvider, UnsafeNamesAreRefused) {
  using namespace std::string_literals;
  // Every operation refuses each name with the same text, while exists answers false instead of
  // failing. The s suffix keeps the embedded NUL inside the last name. Because refusal comes
  // first, the folder is never created.
  for (const std::string& name : {""s, ".."s, "../outside"s, "/tmp/absolute"s, "a/b"s, "./x"s, "a\0b"s}) {
    const std::string expected = "Keyring error: Invalid keyring name: " + name;
    EXPECT_FALSE(*run(provider->exists(name)));
    EXPECT_EQ(error_text(run(provider->create(name, secret("pw")))), expected);
    EXPECT_EQ(error_text(run(provider->create_with_mnemonic(name, 128, secret("pw")))), expected);
    EXPECT_EQ(error_text(run(provider->recover_from_mnemonic(name, secret(kAbandonPhrase), secret("pw")))),
              expected);
    EXPECT_EQ(error_text(run(provider->load(name, secret("pw")))), expected);
    EXPECT_EQ(error_text(run(provider->list_keypairs(name))), expected);
    EXPECT_EQ(error_text(run(provider->get_keypairs_info(name))), expected);
    EXPECT_EQ(error_text(run(provider->get_public_key(name))), expected);
    EXPECT_EQ(error_text(run(provider->get_keypair_info(name, 0))), expected);
    EXPECT_EQ(error_text(run(provider->next_keypair_index(name))), expected);
    EXPECT_EQ(error_text(run(provider->derive_keypair(name, 1, secret("pw")))), expected);
    EXPECT_EQ(error_text(run(provider->import_secret_key(name, SecretBytes(32), std::nullopt, secret("pw")))),
              expected);
  }
  EXPECT_FALSE(fs::exists(root / "wallets"));
  EXPECT_FALSE(fs::exists(root / "wallets" / "outside.keyring"));

  // A name the file system cannot hold is not refused up front: it fails
  // where the file is created, leaving nothing behind.
  const std::string long_name(300, 'k');
  // A 300-byte name passes the name check. create then fails with ENAMETOOLONG (os error 36),
  // while load just reports the keyring as not found.
  EXPECT_FALSE(*run(provider->exists(long_name)));
  EXPECT_EQ(error_text(run(provider->create(long_name, secret("pw")))),
            "Keyring error: Failed to create keyring file: File name too long (os error 36)");
  EXPECT_EQ(error_text(run(provider->load(long_name, secret("pw")))), "Keyring error: Keyring not found: " + long_name);
  EXPECT_TRUE(folder_entries().empty());

  // Dots elsewhere are ordinary characters of the stem.
  ASSERT_TRUE(run(provider->create(".", secret("pw"))));
  ASSERT_TRUE(run(provider->create("a..b", secret("pw"))));
  EXPECT_EQ(folder_entries(), (std::set<std::string>{"..keyring", "a..b.keyring"}));
}

// Listing keeps each entry ending exactly in .keyring with a non-empty stem, even a directory, and
// sorts the stems by byte value. So "." precedes the letters and the two-byte stem comes last.
// B.KEYRING, .keyring, x.keyring.bak, c.txt and the stem made of byte 0xff are dropped.
TEST_F(FileProvider, ListKeepsStemsOfKeyringFilesInByteOrder) {
  fs::create_directories(base / "folder.keyring");
  for (const char* name : {"b.keyring", "a.keyring", "c.txt", "B.KEYRING", ".keyring", "x.keyring.bak",
                           "\xc3\xa9.keyring", "\xff.keyring", "..keyring"}) {
    std::ofstream(base / name) << "{}";
  }
  EXPECT_EQ(*run(provider->list()),
            (std::vector<std::string>{".", "a", "b", "folder", "\xc3\xa9"}));
}

// Each readable keyring contributes the first stored pair. Entries are keyed by file stem, not the
// name inside the file, so other is listed although its file says someone else. Files that fail to
// parse or hold no pairs are skipped, leaving two entries in name order.
TEST_F(FileProvider, ListPublicKeysSkipsDamagedFiles) {
  const Keyring alice = *run(provider->create("alice", secret("pw")));
  write("broken", "{\"name\": \"broken\",");
  write("empty", KeyringFile{"empty", std::nullopt, {}});
  write("other", KeyringFile{"someone else", std::nullopt, {stored(keypair_of(1), 4, "pw")}});
  const auto public_keys = *run(provider->list_public_keys());
  ASSERT_EQ(public_keys.size(), 2u);
  EXPECT_EQ(public_keys[0].first, "alice");
  EXPECT_EQ(public_keys[0].second.pubkey, alice.pubkey());
  EXPECT_EQ(public_keys[0].second.pubkey_string, alice.pubkey_string());
  EXPECT_EQ(public_keys[1].first, "other");
  EXPECT_EQ(public_keys[1].second.index, 4u);
}

// Pairs are stored out of order at indices 4, 2 and 7. list_keypairs sorts them by index,
// get_public_key takes the first stored pair, and the next index is 7 plus 1. Load instead
// renumbers the first stored pair as index 0 with its path and makes it active. The loaded indices
// are therefore 0, 2 and 7, and index 4 is gone.
TEST_F(FileProvider, TheFirstStoredPairLoadsAsPairZero) {
  write("odd", KeyringFile{"odd", std::nullopt,
                           {stored(keypair_of(4), 4, "pw", "path four"), stored(keypair_of(2), 2, "pw"),
                            stored(keypair_of(7), 7, "pw")}});
  EXPECT_EQ(indices_of(*run(provider->list_keypairs("odd"))), (std::vector<std::uint32_t>{2, 4, 7}));
  EXPECT_EQ(*run(provider->get_public_key("odd")), keypair_of(4).pubkey());
  EXPECT_EQ(*run(provider->next_keypair_index("odd")), 8u);

  const Keyring loaded = *run(provider->load("odd", secret("pw")));
  EXPECT_EQ(loaded.list_keypairs(), (std::vector<std::uint32_t>{0, 2, 7}));
  EXPECT_EQ(loaded.active_index(), 0u);
  EXPECT_EQ(loaded.pubkey(), keypair_of(4).pubkey());
  EXPECT_EQ(loaded.get_keypair(0)->derivation_path(), "path four");
  EXPECT_EQ(loaded.get_keypair(7)->public_key(), keypair_of(7).pubkey());
}

// The pairs are opened side by side; the failure reported is still the
// first in the order pair 0, phrase, pairs 1... Damages with distinct texts
// show which one was reported.
TEST_F(FileProvider, LoadReportsTheFirstDamageInFileOrder) {
  // Each case starts from nine intact pairs at indices 0 to 8 and then damages some of them.
  // short_blob is one byte under the seal overhead and reads as invalid data. bad_tag flips the
  // low bit of the last byte and reads as a wrong password. short_plaintext opens, but to 31
  // bytes, and also reads as invalid data. bad_phrase opens to bytes that are not UTF-8.
  constexpr std::size_t kPairs = 9;
  std::vector<SealedBytes> sealed;
  for (std::size_t i = 0; i < kPairs; ++i) {
    sealed.push_back(*encrypt_keypair(keypair_of(static_cast<std::uint8_t>(i + 1)), "pw"));
  }
  const SealedBytes phrase = *encrypt_bytes(bytes_of(kAbandonPhrase), "pw");
  SealedBytes short_blob = sealed[0];
  short_blob.resize(kSealOverhead - 1);
  SealedBytes bad_tag = sealed[0];
  bad_tag.back() ^= 1;
  const SealedBytes short_plaintext = *encrypt_bytes(std::vector<std::uint8_t>(31, 7), "pw");
  const std::array<std::uint8_t, 2> not_utf8{0xc3, 0x28};
  const SealedBytes bad_phrase = *encrypt_bytes(not_utf8, "pw");
  constexpr std::string_view kShort = "Encryption error: Invalid encrypted data";
  constexpr std::string_view kTag = "Password error: Invalid password";
  constexpr std::string_view kPhrase = "Encryption error: Decrypted mnemonic phrase is not valid UTF-8";

  struct Case {
    const char* what;
    std::vector<std::pair<std::size_t, const SealedBytes*>> damaged;  // pair position, blob
    const SealedBytes* phrase;
    std::string_view expected;
  };
  // In the first two cases, positions 4 and 6 swap blobs, and the reported text follows position
  // 4. The phrase is checked after pair 0 but before pair 1, so a bad phrase beats a damaged pair
  // 1 yet loses to a damaged pair 0.
  const std::vector<Case> cases = {
      {"short before bad tag", {{4, &short_blob}, {6, &bad_tag}}, &phrase, kShort},
      {"bad tag before short", {{4, &bad_tag}, {6, &short_blob}}, &phrase, kTag},
      {"the last pair", {{8, &short_plaintext}}, &phrase, kShort},
      {"the phrase before pair 1", {{1, &bad_tag}}, &bad_phrase, kPhrase},
      {"pair 0 before the phrase", {{0, &short_blob}}, &bad_phrase, kShort},
      {"every later pair", {{1, &bad_tag}, {2, &short_blob}, {3, &short_blob}, {5, &short_blob}}, &phrase, kTag},
  };
  for (const Case& c : cases) {
    // Pair i gets the seal of key i+1 and index i before the case's damages replace some blobs.
    KeyringFile file{"damaged", StoredMnemonic{*c.phrase}, {}};
    for (std::size_t i = 0; i < kPairs; ++i) {
      file.keypairs.push_back({keypair_of(static_cast<std::uint8_t>(i + 1)).pubkey(), sealed[i], std::nullopt,
                               static_cast<std::uint32_t>(i)});
    }
    for (const auto& [position, blob] : c.damaged) {
      file.keypairs[position].encrypted_keypair = *blob;
    }
    write("damaged", file);
    EXPECT_EQ(error_text(run(provider->load("damaged", secret("pw")))), c.expected) << c.what;
  }

  // An intact file whose indices are stored in reverse, 9 down to 1. The first stored pair loads
  // as index 0, so the check starts at the second pair, whose stored index 8 must still give key
  // 2.
  KeyringFile whole{"whole", StoredMnemonic{phrase}, {}};
  for (std::size_t i = 0; i < kPairs; ++i) {
    whole.keypairs.push_back({keypair_of(static_cast<std::uint8_t>(i + 1)).pubkey(), sealed[i], std::nullopt,
                              static_cast<std::uint32_t>(kPairs - i)});
  }
  write("whole", whole);
  const Keyring loaded = *run(provider->load("whole", secret("pw")));
  EXPECT_EQ(loaded.mnemonic(), kAbandonPhrase);
  for (std::size_t i = 1; i < kPairs; ++i) {
    EXPECT_EQ(loaded.get_keypair(static_cast<std::uint32_t>(kPairs - i))->public_key(),
              keypair_of(static_cast<std::uint8_t>(i + 1)).pubkey());
  }
}

// Sorting is by index and stable: the two pairs at index 1 keep their file order, key 3 before key
// 4.
TEST_F(FileProvider, PairsAreListedByIndexKeepingFileOrderForEqualOnes) {
  write("mixed", KeyringFile{"mixed", std::nullopt,
                             {stored(keypair_of(1), 2, "pw"), stored(keypair_of(2), 0, "pw"),
                              stored(keypair_of(3), 1, "pw"), stored(keypair_of(4), 1, "pw")}});
  const auto infos = *run(provider->list_keypairs("mixed"));
  EXPECT_EQ(indices_of(infos), (std::vector<std::uint32_t>{0, 1, 1, 2}));
  EXPECT_EQ(infos[1].pubkey, keypair_of(3).pubkey());
  EXPECT_EQ(infos[2].pubkey, keypair_of(4).pubkey());
}

// A phrase stored in plain form still loads. The first change that rewrites the file, here a
// derive, stores the phrase sealed under the given password. After that the word no longer appears
// in the file, and loading still returns the phrase.
TEST_F(FileProvider, APlainPhraseIsSealedByTheFirstRewrite) {
  KeyringFile legacy{"legacy", StoredMnemonic{secret(kAbandonPhrase)},
                     {stored(*keypair_from_mnemonic(kAbandonPhrase, std::nullopt), 0, "old", "m/44'/756'/0'/0'")}};
  write("legacy", legacy);
  EXPECT_EQ(run(provider->load("legacy", secret("old")))->mnemonic(), kAbandonPhrase);

  const auto info = *run(provider->derive_keypair("legacy", 1, secret("old")));
  EXPECT_EQ(info.pubkey, derive_keypair(kAbandonPhrase, std::nullopt, 1)->pubkey());
  const KeyringFile rewritten = parsed("legacy");
  ASSERT_TRUE(rewritten.mnemonic && rewritten.mnemonic->is_sealed());
  EXPECT_EQ(decrypt_bytes(std::get<SealedBytes>(rewritten.mnemonic->value), "old")->view(), kAbandonPhrase);
  EXPECT_EQ(read("legacy").find("abandon"), std::string::npos);
  EXPECT_EQ(run(provider->load("legacy", secret("old")))->mnemonic(), kAbandonPhrase);
}

// A pair at 4294967295, the largest u32, leaves no next index. next_keypair_index and import fail
// with the same text instead of wrapping to 0, and the file stays unchanged.
TEST_F(FileProvider, IndicesNeverWrap) {
  write("full", KeyringFile{"full", std::nullopt, {stored(keypair_of(1), 0, "pw"), stored(keypair_of(2), 4294967295u, "pw")}});
  const std::string before = read("full");
  const std::string limit = "Keyring error: Keyring full has no keypair index after 4294967295";
  EXPECT_EQ(error_text(run(provider->next_keypair_index("full"))), limit);
  EXPECT_EQ(error_text(run(provider->import_secret_key("full", SecretBytes(32), std::nullopt, secret("pw")))),
            limit);
  EXPECT_EQ(read("full"), before);
}

// The reader's own messages, inside "Failed to parse keyring file: {}".
TEST_F(FileProvider, DamagedFilesGiveTheReadersText) {
  // A JSON array of count zeros, used to fill a 32-byte public key.
  auto zeros = [](int count) {
    std::string list = "[";
    for (int i = 0; i < count; ++i) {
      list += i ? ",0" : "0";
    }
    return list + "]";
  };
  const std::string pair = R"({"pubkey":)" + zeros(32) + R"(,"encrypted_keypair":[1,2],"index":3})";
  // Cases with empty expected text must load. Unknown fields are ignored however deeply nested,
  // and a long value read in pieces still works. A keyring or a pair may be an array in field
  // order, and a pair may omit its derivation path.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"name":"a","keypairs":[],"extra":{"x":[1,{}]}})", ""},
      {R"({"name":"a","keypairs":[],"extra":")" + std::string(100000, 'x') + R"("})", ""},  // read in many pieces
      {R"(["a",null,[]])", ""},
      {R"({"name":"a","keypairs":[)" + pair + "]}", ""},
      {R"({"name":"a","keypairs":[[)" + zeros(32) + R"(,[],null,7]]})", ""},
      {"{\n  \"name\": \"a\",\n  \"name\": \"b\",\n  \"keypairs\": []\n}",
       "duplicate field `name` at line 3 column 9"},
      {R"({"name":"a"})", "missing field `keypairs` at line 1 column 12"},
      {R"({"keypairs":[]})", "missing field `name` at line 1 column 15"},
      {R"({"name":5,"keypairs":[]})", "invalid type: integer `5`, expected a string at line 1 column 9"},
      {R"(["a",null])", "invalid length 2, expected struct KeyringFile with 3 elements at line 1 column 10"},
      {R"("a")", "invalid type: string \"a\", expected struct KeyringFile at line 1 column 3"},
      {R"({"name":"a","keypairs":[5]})", "invalid type: integer `5`, expected struct StoredKeypair at line 1 column 25"},
      {R"({"name":"a","keypairs":[[)" + zeros(32) + R"(,[],null]]})",
       "invalid length 3, expected struct StoredKeypair with 4 elements at line 1 column 99"},
      {R"({"name":"a","keypairs":[{"pubkey":[1,2],"encrypted_keypair":[],"index":0}]})",
       "invalid length 2, expected an array of length 32 at line 1 column 39"},
      {R"({"name":"a","keypairs":[{"pubkey":)" + zeros(32) + R"(,"encrypted_keypair":[256],"index":0}]})",
       "invalid value: integer `256`, expected u8 at line 1 column 124"},
      {R"({"name":"a","keypairs":[{"pubkey":)" + zeros(32) + R"(,"encrypted_keypair":[],"index":4294967296}]})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 141"},
      {R"({"name":"a","keypairs":[{"pubkey":)" + zeros(32) + R"(,"index":0,"index":1}]})",
       "duplicate field `index` at line 1 column 118"},
      {R"({"name":"a","mnemonic":5,"keypairs":[]})",
       "invalid type: integer `5`, expected a phrase or a sequence of bytes at line 1 column 24"},
      {R"({"name":"a","mnemonic":[1,-1],"keypairs":[]})",
       "invalid value: integer `-1`, expected u8 at line 1 column 28"},
      {R"({"name":"a","keypairs":[]} x)", "trailing characters at line 1 column 28"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const auto& [text, expected] : cases) {
    write("damaged", text);
    const auto result = run(provider->list_keypairs("damaged"));
    if (expected.empty()) {
      EXPECT_TRUE(result) << text << ": " << result.error().to_string();
    } else {
      EXPECT_EQ(error_text(result), "Keyring error: Failed to parse keyring file: " + expected) << text;
    }
  }
  // A name byte that is not valid UTF-8 fails while reading, before JSON parsing, so the prefix
  // differs.
  write("damaged", "{\"name\": \"\xff\", \"keypairs\": []}");
  EXPECT_EQ(error_text(run(provider->list_keypairs("damaged"))),
            "Keyring error: Failed to read keyring file: stream did not contain valid UTF-8");
  // A directory at the keyring path fails at reading with EISDIR for the read-only, deriving and
  // importing calls alike.
  fs::create_directories(path_of("folder"));
  const std::string is_a_directory = "Keyring error: Failed to read keyring file: Is a directory (os error 21)";
  EXPECT_EQ(error_text(run(provider->get_public_key("folder"))), is_a_directory);
  EXPECT_EQ(error_text(run(provider->derive_keypair("folder", 1, secret("pw")))), is_a_directory);
  EXPECT_EQ(error_text(run(provider->import_secret_key("folder", SecretBytes(32), std::nullopt, secret("pw")))),
            is_a_directory);
}

// With rename failing, the failed rename is reported as a create failure with EIO. The old file
// stays byte for byte as it was and no temporary file is left in the folder. Once renames work
// again, the same derive succeeds.
TEST_F(FileProvider, AFailedRenameLeavesTheOldFileWhole) {
  ASSERT_TRUE(run(provider->recover_from_mnemonic("main", secret(kAbandonPhrase), secret("pw"))));
  const std::string before = read("main");
  fail_renames = true;
  EXPECT_EQ(error_text(run(provider->derive_keypair("main", 1, secret("pw")))),
            "Keyring error: Failed to create keyring file: Input/output error (os error 5)");
  fail_renames = false;
  EXPECT_EQ(read("main"), before);
  EXPECT_EQ(folder_entries(), std::set<std::string>{"main.keyring"});  // no temporary file left
  EXPECT_EQ(indices_of(*run(provider->list_keypairs("main"))), std::vector<std::uint32_t>{0});
  EXPECT_TRUE(run(provider->derive_keypair("main", 1, secret("pw"))));
}

// A keyring file may be a link to a file kept elsewhere; changes go to
// that file and the link stays.
TEST_F(FileProvider, ChangesFollowALinkedKeyringFile) {
  // The keyring file is a symbolic link into another provider's folder. After a derive and an
  // import through the link, it is still a link and no file was added beside it. Both providers
  // see pairs 0, 1 and 2, so the writes reached the target.
  FileKeyringProvider elsewhere(root / "elsewhere");
  ASSERT_TRUE(run(elsewhere.recover_from_mnemonic("main", secret(kAbandonPhrase), secret("pw"))));
  fs::create_directories(base);
  fs::create_symlink(root / "elsewhere" / "main.keyring", path_of("main"));

  ASSERT_TRUE(run(provider->derive_keypair("main", 1, secret("pw"))));
  ASSERT_TRUE(run(provider->import_secret_key("main", SecretBytes(32), std::nullopt, secret("pw"))));
  EXPECT_TRUE(fs::is_symlink(path_of("main")));
  EXPECT_EQ(folder_entries(), std::set<std::string>{"main.keyring"});
  EXPECT_EQ(indices_of(*run(elsewhere.list_keypairs("main"))), (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_EQ(indices_of(*run(provider->list_keypairs("main"))), (std::vector<std::uint32_t>{0, 1, 2}));
}

TEST_F(FileProvider, RacingCreationsOfOneNameMakeOneKeyring) {
  // Eight threads create the same name at once, each writing only its own slot, filled in advance
  // before the threads start. Exactly one create succeeds, holding the key now in the file; all
  // others report that the keyring exists, and one file remains.
  constexpr int kThreads = 8;
  std::vector<Result<Keyring>> results;
  results.reserve(kThreads);
  for (int i = 0; i < kThreads; ++i) {
    results.push_back(fail(TavroError::keyring("not run")));
  }
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] { results[i] = run(provider->create("shared", secret("pw"))); });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  int created = 0;
  for (const auto& result : results) {
    if (result) {
      ++created;
      EXPECT_EQ(result->pubkey(), parsed("shared").keypairs[0].pubkey);
    } else {
      EXPECT_EQ(result.error().to_string(), "Keyring error: Keyring already exists: shared");
    }
  }
  EXPECT_EQ(created, 1);
  EXPECT_EQ(folder_entries(), std::set<std::string>{"shared.keyring"});
}

// Each change reads, extends and rewrites the whole file; the lock on the
// file keeps concurrent changes from overwriting each other's pairs.
TEST_F(FileProvider, ConcurrentChangesLoseNoPair) {
  // Six threads change one keyring: odd ones derive indices 110, 130 and 150, and even ones import
  // the keys of fills 0, 2 and 4. All must succeed, leaving seven pairs at distinct indices. If
  // two changes read the same old file, one rewrite would drop the other's pair.
  ASSERT_TRUE(run(provider->recover_from_mnemonic("shared", secret(kAbandonPhrase), secret("pw"))));
  constexpr int kThreads = 6;
  std::vector<std::thread> threads;
  std::atomic<int> succeeded = 0;
  // Imports take the largest index plus one, so the derived indices are kept
  // far enough apart that no import can land on one of them first.
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      // Three imports made right after 110 reach at most 113, still below the next derived index,
      // 130; the same holds after 130.
      auto result = i % 2 ? run(provider->derive_keypair("shared", 100 + 10 * i, secret("pw")))
                          : run(provider->import_secret_key("shared", SecretBytes(keypair_of(i).secret().span()),
                                                            std::nullopt, secret("pw")));
      EXPECT_TRUE(result) << result.error().to_string();
      succeeded += result.has_value();
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(succeeded, kThreads);
  const auto infos = *run(provider->list_keypairs("shared"));
  EXPECT_EQ(infos.size(), 1u + kThreads);
  std::set<std::uint32_t> distinct;
  for (const auto& info : infos) {
    distinct.insert(info.index);
  }
  EXPECT_EQ(distinct.size(), infos.size());
}

}  // namespace
