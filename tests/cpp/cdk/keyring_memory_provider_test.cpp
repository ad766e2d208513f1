/*
 * Tests for the in-memory keyring provider, checking each result through `run`, `error_text` and
 * `outcome`. Most tests start from a fixture holding a phrase keyring and a random keyring, both
 * with the password "right". They check the exact text of every failure and which check wins when
 * several apply, compare phrase derivation with independent test vectors, and cover the limits of
 * keypair indices. They also check that loaded keyrings are copies, that names list in byte order,
 * and that racing threads leave exactly one winner.
 */
#include "cdk/keyring/memory_provider.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "cdk/mnemonic.hpp"
#include "provider_support.hpp"
#include "test_vectors.hpp"

namespace {

namespace asio = boost::asio;
using namespace tavro::cdk;
using tavro::core::SecretBytes;
using tavro::test::error_text;
using tavro::test::kAbandonPhrase;
using tavro::test::outcome;
using tavro::test::run;
using tavro::test::secret;

// The public key of account `account` of the "abandon ... about" phrase,
// from the independent SLIP-0010 vectors.
tavro::sdk::Pubkey abandon_pubkey(std::uint32_t account) {
  // The first vector that matches the phrase, an empty passphrase and the account gives the key.
  // If none matches, the function throws rather than returning a default key, so a missing vector
  // fails the test instead of comparing against zeros.
  for (const auto& vector : tavro::test::load_vectors("derivation.json")) {
    if (vector["mnemonic"] == kAbandonPhrase && vector["passphrase"] == "" &&
        vector["account"] == account) {
      const auto bytes = tavro::test::from_hex(vector["public_key"].get<std::string>());
      // The key starts zero-filled and is then filled from the decoded hex bytes of the vector.
      tavro::sdk::Pubkey::Bytes key{};
      std::copy(bytes.begin(), bytes.end(), key.begin());
      return tavro::sdk::Pubkey(key);
    }
  }
  throw std::runtime_error("no vector for that account");
}

// Keeps the order of `infos`, so a result can be compared against a whole index sequence such as
// {0, 5, 6}.
std::vector<std::uint32_t> indices_of(const std::vector<DerivedKeypairInfo>& infos) {
  std::vector<std::uint32_t> indices;
  for (const auto& info : infos) {
    indices.push_back(info.index);
  }
  return indices;
}

// Every test starts with "main", recovered from the abandon phrase with pair 0, and "random",
// created with pair 0, both with the password "right".
class InMemoryProvider : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(run(provider.recover_from_mnemonic("main", secret(kAbandonPhrase), secret("right"))));
    ASSERT_TRUE(run(provider.create("random", secret("right"))));
  }

  InMemoryKeyringProvider provider;
};

TEST(InMemoryProviderEmpty, HasNoKeyrings) {
  InMemoryKeyringProvider provider;
  EXPECT_TRUE(run(provider.list())->empty());
  EXPECT_TRUE(run(provider.list_public_keys())->empty());
  EXPECT_FALSE(*run(provider.exists("")));
  EXPECT_EQ(error_text(run(provider.load("main", secret("pw")))),
            "Keyring error: Keyring not found: main");
}

// `what` labels a failing expectation. `operation` takes any `KeyringProvider` and yields the text
// of its result, which is compared with `expected`.
struct FailureCase {
  const char* what;
  std::function<asio::awaitable<std::string>(KeyringProvider&)> operation;
  std::string expected;
};

// Every failure with its text; the earlier check decides when several apply.
TEST_F(InMemoryProvider, FailuresAndTheirOrder) {
  // Neighbouring cases show which check runs first. For "nobody" with a wrong password, the
  // missing name is reported. For "main" with index 0 and a wrong password, the password is
  // reported before the taken index. An import of 31 bytes into "nobody" reports the length before
  // the name. 2147483648 is 2^31, the first index past the hardened range, so a phrase keyring
  // cannot form its path.
  const std::vector<FailureCase> cases = {
      {"list_keypairs, unknown", [](auto& p) { return outcome(p.list_keypairs("nobody")); },
       "Keyring error: Keyring not found: nobody"},
      {"get_keypairs_info, unknown", [](auto& p) { return outcome(p.get_keypairs_info("Main")); },
       "Keyring error: Keyring not found: Main"},
      {"get_public_key, unknown", [](auto& p) { return outcome(p.get_public_key("")); },
       "Keyring error: Keyring not found: "},
      {"get_keypair_info, unknown", [](auto& p) { return outcome(p.get_keypair_info("nobody", 0)); },
       "Keyring error: Keyring not found: nobody"},
      {"get_keypair_info, no such index", [](auto& p) { return outcome(p.get_keypair_info("main", 9)); },
       "Keyring error: Keypair 9 not found in keyring main"},
      {"next_keypair_index, unknown", [](auto& p) { return outcome(p.next_keypair_index("nobody")); },
       "Keyring error: Keyring not found: nobody"},
      {"derive: unknown before password",
       [](auto& p) { return outcome(p.derive_keypair("nobody", 0, secret("wrong"))); },
       "Keyring error: Keyring not found: nobody"},
      {"derive: password before taken index",
       [](auto& p) { return outcome(p.derive_keypair("main", 0, secret("wrong"))); },
       "Password error: Invalid password"},
      {"derive: taken index", [](auto& p) { return outcome(p.derive_keypair("main", 0, secret("right"))); },
       "Keyring error: Keypair with index 0 already exists"},
      {"derive: index beyond the hardened range of a phrase",
       [](auto& p) { return outcome(p.derive_keypair("main", 2147483648u, secret("right"))); },
       "Keyring error: Cannot parse path"},
      {"import: length before the name",
       [](auto& p) { return outcome(p.import_secret_key("nobody", SecretBytes(31), std::nullopt, secret("x"))); },
       "Keyring error: Invalid secret key length: expected 32 bytes, got 31"},
      {"import: the 64-byte form is refused",
       [](auto& p) { return outcome(p.import_secret_key("main", SecretBytes(64), std::nullopt, secret("right"))); },
       "Keyring error: Invalid secret key length: expected 32 bytes, got 64"},
      {"import: unknown before password",
       [](auto& p) { return outcome(p.import_secret_key("nobody", SecretBytes(32), std::nullopt, secret("x"))); },
       "Keyring error: Keyring not found: nobody"},
      {"import: wrong password",
       [](auto& p) { return outcome(p.import_secret_key("main", SecretBytes(32), std::nullopt, secret("Right"))); },
       "Password error: Invalid password"},
      {"load: unknown", [](auto& p) { return outcome(p.load("nobody", secret("right"))); },
       "Keyring error: Keyring not found: nobody"},
      {"load: wrong password", [](auto& p) { return outcome(p.load("main", secret(""))); },
       "Password error: Invalid password"},
      {"create: taken", [](auto& p) { return outcome(p.create("main", secret("other"))); },
       "Keyring error: Keyring already exists: main"},
      {"create_with_mnemonic: taken before strength",
       [](auto& p) { return outcome(p.create_with_mnemonic("random", 192, secret("x"))); },
       "Keyring error: Keyring already exists: random"},
      {"create_with_mnemonic: strength",
       [](auto& p) { return outcome(p.create_with_mnemonic("new", 192, secret("x"))); },
       "Keyring error: Invalid mnemonic strength: 192. Must be 128 or 256."},
      {"recover: taken before the phrase",
       [](auto& p) { return outcome(p.recover_from_mnemonic("main", secret("not a phrase"), secret("x"))); },
       "Keyring error: Keyring already exists: main"},
      {"recover: invalid phrase",
       [](auto& p) { return outcome(p.recover_from_mnemonic("new", secret("abandon abandon"), secret("x"))); },
       "Keyring error: Invalid BIP39 mnemonic phrase"},
  };
  // The pairs of "main" are taken before any failure, so the check at the end can show that no
  // case changed them.
  const auto before = *run(provider.list_keypairs("main"));
  for (const auto& c : cases) {
    // The label of the case goes into the message, so a mismatch names the operation that failed.
    EXPECT_EQ(run(c.operation(provider)), c.expected) << c.what;
  }
  // A failed operation changes nothing.
  EXPECT_EQ(*run(provider.list()), (std::vector<std::string>{"main", "random"}));
  // This holds only if every case above failed without writing, including "create: taken", which
  // must not replace the existing "main".
  EXPECT_EQ(*run(provider.list_keypairs("main")), before);
}

// Phrase keyrings derive pair N at the path m/44'/756'/N'/0'. The test checks N = 0, N = 1 and the
// last hardened index, 2147483647 (2^31 − 1), against the vectors. After pair 1 is derived, the
// next index is 2, and deriving 1 again fails.
TEST_F(InMemoryProvider, KeyringsFromPhrasesUseTheStandardDerivation) {
  const Keyring main = *run(provider.load("main", secret("right")));
  EXPECT_EQ(main.mnemonic(), kAbandonPhrase);
  EXPECT_EQ(main.pubkey(), abandon_pubkey(0));
  EXPECT_EQ(main.get_keypair(0)->derivation_path(), "m/44'/756'/0'/0'");

  const DerivedKeypairInfo info = *run(provider.derive_keypair("main", 1, secret("right")));
  EXPECT_EQ(info.index, 1u);
  EXPECT_EQ(info.pubkey, abandon_pubkey(1));
  EXPECT_EQ(info.pubkey_string, abandon_pubkey(1).to_string());
  EXPECT_EQ(info.derivation_path, "m/44'/756'/1'/0'");
  EXPECT_EQ(*run(provider.get_keypair_info("main", 1)), info);
  EXPECT_EQ(*run(provider.next_keypair_index("main")), 2u);
  EXPECT_EQ(error_text(run(provider.derive_keypair("main", 1, secret("right")))),
            "Keyring error: Keypair with index 1 already exists");

  const DerivedKeypairInfo last = *run(provider.derive_keypair("main", 2147483647u, secret("right")));
  EXPECT_EQ(last.pubkey, abandon_pubkey(2147483647u));
}

// 128 bits give 12 words, counted as 11 spaces, and 256 bits give 24 words, counted as 23 spaces.
// Recovering the returned phrase under a new name with a different password gives the same public
// key, so the password takes no part in derivation.
TEST_F(InMemoryProvider, CreateWithMnemonicReturnsThePhraseOfPairZero) {
  for (const auto& [bits, words] : {std::pair{128u, 12}, std::pair{256u, 24}}) {
    const std::string name = "phrase" + std::to_string(bits);
    auto created = run(provider.create_with_mnemonic(name, bits, secret("pw")));
    ASSERT_TRUE(created) << created.error().to_string();
    const std::string_view phrase = created->phrase.view();
    EXPECT_EQ(std::count(phrase.begin(), phrase.end(), ' '), words - 1);
    EXPECT_EQ(created->keyring.mnemonic(), phrase);
    EXPECT_EQ(created->keyring.pubkey(), keypair_from_mnemonic(phrase, std::nullopt)->pubkey());
    EXPECT_EQ(created->keyring.get_keypair(0)->derivation_path(), "m/44'/756'/0'/0'");

    const Keyring recovered =
        *run(provider.recover_from_mnemonic(name + "-again", created->phrase.clone(), secret("other")));
    EXPECT_EQ(recovered.pubkey(), created->keyring.pubkey());
  }
}

// Two separate providers each derive index 7 in a random keyring and get different keys, so random
// pairs do not depend on the index. The new pair has no path, and the loaded keyring has no phrase
// and lists {0, 7}.
TEST_F(InMemoryProvider, RandomKeyringsDeriveRandomPairsWithoutPath) {
  InMemoryKeyringProvider other;
  ASSERT_TRUE(run(other.create("random", secret("right"))));
  const auto mine = *run(provider.derive_keypair("random", 7, secret("right")));
  const auto theirs = *run(other.derive_keypair("random", 7, secret("right")));
  EXPECT_EQ(mine.index, 7u);
  EXPECT_FALSE(mine.derivation_path.has_value());
  EXPECT_NE(mine.pubkey, theirs.pubkey);
  const Keyring loaded = *run(provider.load("random", secret("right")));
  EXPECT_FALSE(loaded.mnemonic().has_value());
  EXPECT_EQ(loaded.list_keypairs(), (std::vector<std::uint32_t>{0, 7}));
  EXPECT_FALSE(loaded.get_keypair(0)->derivation_path().has_value());
}

// With pairs 0 and 5 present, the import takes 6, which is the largest index plus one and not the
// first free index, 1. The path is kept exactly as given even though it is not a valid path. The
// first byte of the stored secret is checked against the seed value 0x42.
TEST_F(InMemoryProvider, ImportGoesAfterTheLargestIndexWithThePathAsGiven) {
  ASSERT_TRUE(run(provider.derive_keypair("main", 5, secret("right"))));
  std::array<std::uint8_t, 32> seed;
  seed.fill(0x42);
  const auto info = *run(provider.import_secret_key("main", SecretBytes(seed), "not/a path", secret("right")));
  EXPECT_EQ(info.index, 6u);
  EXPECT_EQ(info.pubkey, tavro::sdk::Keypair::from_seed(seed).pubkey());
  EXPECT_EQ(info.derivation_path, "not/a path");
  EXPECT_EQ(indices_of(*run(provider.list_keypairs("main"))), (std::vector<std::uint32_t>{0, 5, 6}));
  // `get_keypairs_info` and `list_keypairs` must give the same list in the same order.
  EXPECT_EQ(*run(provider.get_keypairs_info("main")), *run(provider.list_keypairs("main")));
  const Keyring loaded = *run(provider.load("main", secret("right")));
  EXPECT_EQ(loaded.get_keypair(6)->signing_key().secret().span()[0], 0x42);
}

// After index 4294967295, the largest `uint32_t`, exists, both the next-index query and an import
// fail with the same text rather than wrapping to 0. The failed import leaves the indices at {0,
// 4294967295}.
TEST_F(InMemoryProvider, IndicesNeverWrap) {
  ASSERT_TRUE(run(provider.derive_keypair("random", 4294967295u, secret("right"))));
  const std::string limit = "Keyring error: Keyring random has no keypair index after 4294967295";
  EXPECT_EQ(error_text(run(provider.next_keypair_index("random"))), limit);
  EXPECT_EQ(error_text(run(provider.import_secret_key("random", SecretBytes(32), std::nullopt,
                                                       secret("right")))),
            limit);
  EXPECT_EQ(indices_of(*run(provider.list_keypairs("random"))),
            (std::vector<std::uint32_t>{0, 4294967295u}));
}

// `first` is a copy. A pair derived in the store after the load does not show in it, and its own
// active-pair change and added pair 9 do not reach the store, as the second load and the public
// key of "main" show.
TEST_F(InMemoryProvider, LoadedKeyringsAreCopies) {
  Keyring first = *run(provider.load("main", secret("right")));
  ASSERT_TRUE(run(provider.derive_keypair("main", 3, secret("right"))));
  EXPECT_EQ(first.list_keypairs(), std::vector<std::uint32_t>{0});  // later changes do not reach it
  ASSERT_TRUE(first.set_active_keypair(0));
  first.add_keypair(DerivedKeypair(tavro::sdk::Keypair::generate(), 9, std::nullopt));
  const Keyring second = *run(provider.load("main", secret("right")));
  EXPECT_EQ(second.list_keypairs(), (std::vector<std::uint32_t>{0, 3}));
  EXPECT_EQ(second.active_index(), 0u);
  EXPECT_EQ(*run(provider.get_public_key("main")), abandon_pubkey(0));
}

// Byte order puts "B" (0x42) before "a" (0x61) and "b", and the two-byte "é" (0xC3 0xA9) after
// every ASCII name. The public-key list follows the same order, so "main" is at position 3, with
// the info of its first pair.
TEST_F(InMemoryProvider, ListsNamesInByteOrder) {
  for (const char* name : {"b", "a", "B", "\xc3\xa9"}) {
    ASSERT_TRUE(run(provider.create(name, secret(""))));
  }
  EXPECT_EQ(*run(provider.list()), (std::vector<std::string>{"B", "a", "b", "main", "random", "\xc3\xa9"}));
  const auto public_keys = *run(provider.list_public_keys());
  ASSERT_EQ(public_keys.size(), 6u);
  EXPECT_EQ(public_keys[0].first, "B");
  EXPECT_EQ(public_keys[3].first, "main");
  EXPECT_EQ(public_keys[3].second, (*run(provider.list_keypairs("main")))[0]);
}

// Many operations at once on one name: the look-up under the write lock
// decides, so exactly one of each racing group wins.
TEST(InMemoryProviderConcurrency, RacingChangesOfOneNameHaveOneWinner) {
  // The provider is shared by all threads, and the lambdas capture it and the counters by
  // reference.
  auto provider = std::make_shared<InMemoryKeyringProvider>();
  constexpr int kThreads = 8;
  std::atomic<int> created = 0;
  std::atomic<int> derived = 0;
  // Each thread writes only its own slot of `errors`, so the threads share no string.
  std::vector<std::string> errors(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      // Eight creates of "shared" race with one another. Exactly one succeeds, and the other seven
      // must fail with "already exists".
      auto result = run(provider->create("shared", secret("pw")));
      if (result) {
        ++created;
      } else {
        errors[i] = result.error().to_string();
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(created, 1);
  EXPECT_EQ(std::count(errors.begin(), errors.end(), "Keyring error: Keyring already exists: shared"),
            kThreads - 1);

  threads.clear();
  for (int i = 0; i < kThreads; ++i) {
    // The same index is derived eight times at once. Only one thread may add it, so the keyring
    // ends with exactly {0, 1} and no duplicate entry.
    threads.emplace_back([&] {
      if (run(provider->derive_keypair("shared", 1, secret("pw")))) {
        ++derived;
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(derived, 1);
  EXPECT_EQ(indices_of(*run(provider->list_keypairs("shared"))), (std::vector<std::uint32_t>{0, 1}));
}

}  // namespace
