/*
 * Checks mnemonic handling end to end: BIP39 English phrases against published vectors, and the
 * order and text of parse errors. It also covers whitespace and Unicode normalisation before word
 * lookup, SLIP-10 Ed25519 derivation, derivation path parsing and the kit's fixed path shape.
 * derive_keypair joins these steps, going from phrase to seed to hardened path to keypair, and its
 * errors wrap the lower-level messages. Phrase generation is checked for word count, validity and
 * freshness.
 */
#include "cdk/mnemonic.hpp"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "cdk/mnemonic/bip39.hpp"
#include "cdk/mnemonic/english_words.hpp"
#include "cdk/mnemonic/slip10.hpp"
#include "test_vectors.hpp"

namespace {

using namespace tavro::cdk;
using tavro::test::from_hex;
using tavro::test::load_vectors;
using tavro::test::to_hex;

// A valid 12-word phrase used as the fixed input for the derivation tests.
constexpr std::string_view kZeroPhrase =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";

// Checks the kind inside and still returns the text, so a wrong kind and a wrong message show as
// separate failures.
std::string keyring_error(const TavroError& error) {
  EXPECT_EQ(error.kind(), ErrorKind::Keyring);
  return error.payload_text();
}

TEST(Bip39, MatchesThePublicEnglishVectors) {
  for (const auto& v : load_vectors("bip39.json")) {
    const auto phrase = v["mnemonic"].get<std::string>();
    const auto entropy = from_hex(v["entropy"].get<std::string>());
    // Each vector is checked both ways, entropy to phrase and phrase back to entropy, then through
    // the seed with its passphrase.
    EXPECT_EQ(english_mnemonic_from_entropy(entropy).view(), phrase);

    const auto parsed = parse_english_mnemonic(phrase);
    ASSERT_TRUE(parsed.has_value()) << phrase;
    EXPECT_EQ(to_hex(parsed->entropy.span()), v["entropy"].get<std::string>());
    EXPECT_EQ(parsed->phrase.view(), phrase);
    EXPECT_EQ(to_hex(bip39_seed(phrase, v["passphrase"].get<std::string>()).span()), v["seed"].get<std::string>())
        << phrase << " / " << v["passphrase"].get<std::string>();
  }
}

TEST(Bip39, WordListIsTheStandardOne) {
  const auto& words = english_words();
  EXPECT_EQ(words.front(), "abandon");
  EXPECT_EQ(words.back(), "zoo");
  // The list must be sorted and free of duplicates, with the expected first and last words.
  EXPECT_TRUE(std::is_sorted(words.begin(), words.end()));
  EXPECT_EQ(std::set<std::string_view>(words.begin(), words.end()).size(), words.size());
}

TEST(Bip39, ChecksRunInOrderWordThenCountThenChecksum) {
  struct Case {
    std::string phrase;
    const char* reason;
  };
  // The four-word phrase also has a bad count, so a word error wins over a count error. The
  // capitalised phrase shows that lookup is case-sensitive. The last two have known words and a
  // valid count but fail the checksum, and an empty phrase counts as zero words.
  const Case cases[] = {
      {"abandon abandon notaword abandon", "invalid word in phrase with index 2"},
      {"abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
       "abandon abandon zzzz",
       "invalid word in phrase with index 14"},
      {"Abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about",
       "invalid word in phrase with index 0"},
      {"abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about",
       "invalid number of words in phrase: 11"},
      {"", "invalid number of words in phrase: 0"},
      {"abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon",
       "invalid checksum"},
      {"zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo", "invalid checksum"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_english_mnemonic(c.phrase);
    ASSERT_FALSE(parsed.has_value()) << c.phrase;
    EXPECT_EQ(parsed.error().to_string(), c.reason);
    // The same failure is reported by validate_mnemonic as false and by derive_keypair with an
    // "Invalid mnemonic: " prefix.
    EXPECT_FALSE(validate_mnemonic(c.phrase));
    EXPECT_EQ(keyring_error(derive_keypair(c.phrase, std::nullopt, 0).error()),
              std::string("Invalid mnemonic: ") + c.reason);
  }
}

TEST(Bip39, LongPhrasesAreRefusedQuickly) {
  std::string phrase;
  for (int i = 0; i < 300000; ++i) {
    phrase += "abandon ";
  }
  // 300000 known words fail on the count.
  EXPECT_EQ(parse_english_mnemonic(phrase).error().to_string(),
            "invalid number of words in phrase: 300000");
  // The trailing space makes "abandoned" word 300000. It is not in the list, so the word check
  // fires before the count check.
  phrase += "abandoned";
  EXPECT_EQ(parse_english_mnemonic(phrase).error().to_string(),
            "invalid word in phrase with index 300000");
}

TEST(Bip39, AnyWhiteSpaceSeparatesWordsAndTheSeedUsesSingleSpaces) {
  const auto expected = keypair_from_mnemonic(kZeroPhrase, std::nullopt).value().pubkey();
  std::string spaced(kZeroPhrase);
  // Separators include two spaces, tab, newline and two non-ASCII spaces; the phrase also starts
  // with two spaces and ends with a separator.
  for (const std::string_view separator : {"  ", "\t", "\n", "\xc2\xa0" /* no-break space */,
                                           "\xe3\x80\x80" /* ideographic space */}) {
    std::string phrase = "  ";
    std::istringstream words{std::string(kZeroPhrase)};
    // istringstream splits on ASCII whitespace only, which is enough here because kZeroPhrase is
    // single-spaced.
    for (std::string word; words >> word;) {
      phrase += word;
      phrase += separator;
    }
    // Every variant must give the key of the single-spaced phrase, so the seed is computed from
    // the words rejoined with single spaces.
    EXPECT_EQ(keypair_from_mnemonic(phrase, std::nullopt).value().pubkey(), expected) << phrase;
  }
}

TEST(Bip39, PhraseIsNormalisedBeforeLookup) {
  // Full-width letters decompose (NFKD) to the ASCII word.
  std::string phrase(kZeroPhrase);
  phrase.replace(0, 7, "\xef\xbd\x81\xef\xbd\x82\xef\xbd\x81\xef\xbd\x8e\xef\xbd\x84\xef\xbd\x8f\xef\xbd\x8e");
  // Validation and derivation both see the normalised word.
  EXPECT_TRUE(validate_mnemonic(phrase));
  EXPECT_EQ(keypair_from_mnemonic(phrase, std::nullopt).value().pubkey(),
            keypair_from_mnemonic(kZeroPhrase, std::nullopt).value().pubkey());
}

TEST(Bip39, TextThatIsNotUtf8IsAnUnknownWord) {
  std::string phrase(kZeroPhrase);
  // Position 8 is the start of the second word, so the error points at index 1.
  phrase.insert(8, "\xff");
  EXPECT_EQ(parse_english_mnemonic(phrase).error().to_string(), "invalid word in phrase with index 1");
}

TEST(Slip10, MatchesTheStandardEd25519Vectors) {
  for (const auto& v : load_vectors("slip10.json")) {
    const auto path = DerivationPath::parse(v["path"].get<std::string>());
    ASSERT_TRUE(path.has_value());
    // Derives the chain code and secret key along the parsed path, then checks the public key
    // rebuilt from that secret key.
    const auto node = slip10_ed25519_derive(from_hex(v["seed"].get<std::string>()), *path);
    ASSERT_TRUE(node.has_value());
    EXPECT_EQ(to_hex(node->chain_code.span()), v["chain_code"].get<std::string>()) << v["path"];
    EXPECT_EQ(to_hex(node->secret_key.span()), v["private_key"].get<std::string>()) << v["path"];
    const auto keypair = tavro::sdk::Keypair::from_seed(node->secret_key.span());
    EXPECT_EQ(to_hex(keypair.pubkey().bytes()), v["public_key"].get<std::string>()) << v["path"];
  }
}

TEST(Slip10, HasNoNormalChildren) {
  const std::uint8_t seed[16] = {};
  // Only hardened levels are derived, so a path ending in the normal level 1 gives no node.
  EXPECT_FALSE(slip10_ed25519_derive(seed, *DerivationPath::parse("m/0'/1")).has_value());
}

TEST(DeriveKeypair, MatchesBipUtilsAlongTheKitPath) {
  for (const auto& v : load_vectors("derivation.json")) {
    const auto phrase = v["mnemonic"].get<std::string>();
    const auto passphrase = v["passphrase"].get<std::string>();
    const auto account = v["account"].get<std::uint32_t>();
    const auto keypair = derive_keypair(phrase, passphrase, account);
    ASSERT_TRUE(keypair.has_value()) << keypair.error().to_string();
    EXPECT_EQ(to_hex(keypair->secret().span()), v["secret_key"].get<std::string>()) << account;
    EXPECT_EQ(to_hex(keypair->pubkey().bytes()), v["public_key"].get<std::string>()) << account;
    // With an empty passphrase, passing none must give the same key.
    if (passphrase.empty()) {
      EXPECT_EQ(derive_keypair(phrase, std::nullopt, account)->pubkey(), keypair->pubkey());
    }
  }
}

TEST(DeriveKeypair, AccountZeroIsKeypairFromMnemonicAndPassphraseMatters) {
  const auto from_mnemonic = keypair_from_mnemonic(kZeroPhrase, "pass").value();
  // Account 0 of derive_keypair is the same key as keypair_from_mnemonic with the same passphrase.
  EXPECT_EQ(derive_keypair(kZeroPhrase, "pass", 0).value().pubkey(), from_mnemonic.pubkey());
  // The passphrase is case-sensitive, and a different account gives a different key.
  EXPECT_NE(keypair_from_mnemonic(kZeroPhrase, "Pass").value().pubkey(), from_mnemonic.pubkey());
  EXPECT_NE(derive_keypair(kZeroPhrase, "pass", 1).value().pubkey(), from_mnemonic.pubkey());
}

TEST(DeriveKeypair, AccountsFromTwoToTheThirtyFirstCannotBeParsed) {
  // 2^31 - 1 is the largest account; hardened, it becomes 0xFFFFFFFF.
  EXPECT_TRUE(derive_keypair(kZeroPhrase, std::nullopt, 2147483647u).has_value());
  for (const std::uint32_t account : {2147483648u, 4294967295u}) {
    // From 2^31 upward the hardened index would not fit in 32 bits, which DerivationPath::parse
    // refuses, just as it refuses m/2147483648' below.
    EXPECT_EQ(keyring_error(derive_keypair(kZeroPhrase, std::nullopt, account).error()), "Cannot parse path");
  }
  // The phrase is checked first.
  EXPECT_EQ(keyring_error(derive_keypair("zoo", std::nullopt, 2147483648u).error()),
            "Invalid mnemonic: invalid number of words in phrase: 1");
}

TEST(DerivationPath, ParsesHardenedMarksAndRefusesMalformedText) {
  // 'h' is read as a hardened mark and printed as an apostrophe; an unmarked level stays unmarked.
  EXPECT_EQ(DerivationPath::parse("m/44'/756h/0'/0")->to_string(), "m/44'/756'/0'/0");
  EXPECT_EQ(DerivationPath::parse("m")->levels().size(), 0u);
  // A hardened level stores index + 2^31: 2147483647 + 2147483648 = 0xFFFFFFFF.
  EXPECT_EQ(DerivationPath::parse("m/2147483647'")->levels()[0].value(), 0xFFFFFFFFu);
  for (const char* text : {"", "M/0", "m/", "m//0", "m/0/", "m/2147483648'", "m/99999999999",
                           "m/-1", "m/1''", "m/ 1", "m/1H", "n/0", "m0"}) {
    EXPECT_FALSE(DerivationPath::parse(text).has_value()) << text;
  }
}

TEST(ValidatePath, AcceptsOnlyTheKitShape) {
  // No path means the default path for account 0.
  EXPECT_EQ(validate_path(std::nullopt).value().to_string(), "m/44'/756'/0'/0'");
  EXPECT_EQ(validate_path(DerivationPath::parse("m/44'/756'/3'/0'")).value().to_string(), "m/44'/756'/3'/0'");
  const std::string must_be = "Invalid path: must be m/44'/756'/<account>'/0' with all hardened";
  // The level count is checked before the shape. With four levels, any unhardened level, or a
  // first level other than 44, a second other than 756 or a fourth other than 0, gives the same
  // message.
  const std::pair<const char*, std::string> cases[] = {
      {"m/44'/756'/0'", "Invalid path: expected 4 levels"},
      {"m/44'/756'/0'/0'/0'", "Invalid path: expected 4 levels"},
      {"m", "Invalid path: expected 4 levels"},
      {"m/44'/756'/0/0'", must_be},
      {"m/44'/757'/0'/0'", must_be},
      {"m/44/756'/0'/0'", must_be},
      {"m/43'/756'/0'/0'", must_be},
      {"m/44'/756'/0'/0", must_be},
      {"m/44'/756'/0'/1'", must_be},
  };
  for (const auto& [text, message] : cases) {
    EXPECT_EQ(keyring_error(validate_path(DerivationPath::parse(text)).error()), message) << text;
  }
}

TEST(GenerateMnemonic, MakesValidPhrasesOfTheAskedStrength) {
  const auto word_count = [](std::string_view phrase) {
    // Counting spaces works because generated phrases put exactly one space between words.
    return std::count(phrase.begin(), phrase.end(), ' ') + 1;
  };
  const auto twelve = generate_mnemonic();
  EXPECT_EQ(word_count(twelve.view()), 12);
  EXPECT_TRUE(validate_mnemonic(twelve.view()));
  // Two generated phrases differ, so generation is not deterministic.
  EXPECT_FALSE(generate_mnemonic() == twelve);

  const auto strong = generate_mnemonic_with_strength(256).value();
  EXPECT_EQ(word_count(strong.view()), 24);
  EXPECT_TRUE(validate_mnemonic(strong.view()));
  EXPECT_EQ(word_count(generate_mnemonic_with_strength(128).value().view()), 12);

  // Only 128 and 256 bits are accepted; 160, 192 and 224 are refused with the same message as the
  // out-of-range values.
  for (const std::uint32_t bits : {0u, 127u, 160u, 192u, 224u, 512u}) {
    EXPECT_EQ(keyring_error(generate_mnemonic_with_strength(bits).error()),
              "Invalid mnemonic strength: " + std::to_string(bits) + ". Must be 128 or 256.");
  }
}

}  // namespace
