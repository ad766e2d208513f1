// The value classes that Python cannot construct (SecretSharingPubkey,
// DerivedKeypair, Account) are made here the way the module's own operations
// make them, then used from Python; encrypt_secret, which needs a
// SecretSharingPubkey, is checked here too.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "embedded_python.hpp"
#include "py/registry.hpp"
#include "py/toolkit/toolkit.hpp"
#include "py/value_classes.hpp"
#include "sdk/keypair.hpp"

namespace {

using namespace tavro;
using py::testing::define;
using py::testing::exec;
using py::testing::outcome;

// ristretto255.encode(3 * B), a valid threshold key.
constexpr const char* kThresholdKey = "94741f5d5d52755ece4f23f044ee27d5d1ea1e2bd196b462166b16152a9d0259";

// Builds a SecretSharingPubkey in C++ because Python cannot construct one. The text is stored
// unchecked, so "abc" is accepted here and fails only inside encrypt_secret.
py::Ref threshold_key(std::string text, std::uint64_t epoch) {
  return py::make_instance(py::PySecretSharingPubkey{{std::move(text), epoch}});
}

// A 32-byte seed of one repeated byte. Fill 7 matches seed7 in Python, so C++ and Python derive
// the same keys.
sdk::Keypair keypair_of_seed(std::uint8_t fill) {
  std::array<std::uint8_t, 32> seed;
  seed.fill(fill);
  return sdk::Keypair::from_seed(seed);
}

class ValueClasses : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The module is created and executed the way an import would. ASSERT stops the suite setup if
    // exec_module fails.
    py::Ref module = py::Ref::steal(PyModule_New("_tavro_py_cdk"));
    ASSERT_EQ(py::exec_module(module.get()), 0) << py::testing::describe_current_error();
    define("tavro", module);
    // derived and account share seed 7, so their keys match; account has index 2 and no path.
    // imported uses seed 8 and no path.
    define("derived", py::make_instance(py::PyDerivedKeypair{
                          cdk::DerivedKeypair(keypair_of_seed(7), 5, "m/44'/756'/5'/0'")}));
    define("imported", py::make_instance(py::PyDerivedKeypair{cdk::DerivedKeypair(keypair_of_seed(8), 0, std::nullopt)}));
    define("account", py::make_instance(py::PyAccount{cdk::DerivedKeypair(keypair_of_seed(7), 2, std::nullopt)}));
    // keypair7 is the Python-side keypair, whose last 32 bytes are checked below against
    // derived.pubkey.
    exec("seed7 = bytes([7]) * 32\nkeypair7 = tavro.keypair_from_seed(seed7)\n");
  }
};

TEST_F(ValueClasses, SecretSharingPubkeyShowsTheKeyTextAsTheNodeSentIt) {
  define("abc", threshold_key("abc", 7));
  // Covers a quote, a backslash, a newline, a control byte, and the largest uint64 epoch.
  define("odd", threshold_key("a\"b\\c\nd\x01", 18446744073709551615ULL));
  EXPECT_EQ(outcome("repr(abc)"), R"('SecretSharingPubkey(public_key="abc", epoch=7)')");
  EXPECT_EQ(outcome("(abc.public_key, abc.epoch)"), "('abc', 7)");
  EXPECT_EQ(outcome("repr(odd)"),
            R"('SecretSharingPubkey(public_key="a\\"b\\\\c\\nd\\u{1}", epoch=18446744073709551615)')");
  EXPECT_EQ(outcome("odd.epoch"), "18446744073709551615");
  // Control characters beyond ASCII and invisible code points are escaped
  // too; letters outside ASCII show as themselves.
  define("unicode", threshold_key("\u00e9\u0085\u200b\u00a0", 1));
  EXPECT_EQ(outcome("repr(unicode)"), R"('SecretSharingPubkey(public_key="é\\u{85}\\u{200b}\\u{a0}", epoch=1)')");
  define("not_utf8", threshold_key("a\xff" "b", 1));
  // The invalid byte 0xff is shown as the replacement character U+FFFD.
  EXPECT_EQ(outcome("repr(not_utf8)"), R"('SecretSharingPubkey(public_key="a\\u{fffd}b", epoch=1)')");
  // The failing constructor call decides the outcome, so the whole tuple yields that TypeError.
  EXPECT_EQ(outcome("type(abc).__name__, type(abc)()"),
            "TypeError: cannot create 'SecretSharingPubkey' instances");
  EXPECT_EQ(outcome("setattr(abc, 'epoch', 1)"),
            "AttributeError: attribute 'epoch' of 'SecretSharingPubkey' objects is not writable");
}

// The threshold payload opened as the network would, by the independent
// ristretto255 of the Python tests and `cryptography`'s HKDF and
// ChaCha20-Poly1305, from the threshold secret 3.
TEST_F(ValueClasses, EncryptSecretOpensWithTheThresholdSecret) {
  define("sk_pub", threshold_key(kThresholdKey, 42));
  // open_payload reads byte 0, then an 8-byte little-endian epoch, a 32-byte ephemeral key, a
  // 4-byte little-endian ciphertext size, the ciphertext, and a 12-byte nonce. The ACL is read
  // from offset 61 + size to the end.
  exec("import sys\nsys.path.insert(0, '" TAVRO_TEST_DATA_DIR "/../../py')\n"
       R"(
import ristretto255
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import ChaCha20Poly1305
from cryptography.hazmat.primitives.kdf.hkdf import HKDF

def open_payload(payload, k):
    epoch, ephemeral = payload[1:9], payload[9:41]
    size = int.from_bytes(payload[41:45], 'little')
    ciphertext, nonce = payload[45:45 + size], payload[45 + size:57 + size]
    acl = payload[61 + size:]
    shared = ristretto255.encode(ristretto255.scalar_mult(k, ristretto255.decode(ephemeral)))
    key = HKDF(algorithm=hashes.SHA256(), length=32, salt=b'TAVRO_DKG_THRESHOLD_V1',
               info=epoch + ephemeral + acl).derive(shared)
    return ChaCha20Poly1305(key).decrypt(nonce, ciphertext, acl)

assert ristretto255.base_mult(3).hex() == sk_pub.public_key
creator = tavro.PyPublicKey(bytes(range(32)))
secret = 'api token \u00e9\U0001f511'
payload = tavro.encrypt_secret(secret, creator, sk_pub)
)");
  // The overhead is 125 bytes: 45 header + 16 tag inside the ciphertext + 12 nonce + 4 + 48 ACL.
  EXPECT_EQ(outcome("type(payload).__name__, len(payload) == len(secret.encode()) + 125"), "('bytes', True)");
  EXPECT_EQ(outcome("payload[0], int.from_bytes(payload[1:9], 'little')"), "(2, 42)");
  // The ACL is a 16-byte label followed by the creator's 32-byte key, 48 bytes in all.
  EXPECT_EQ(outcome("payload[-48:] == b'TAVRO_DKG_ACL_V1' + creator.to_bytes()"), "True");
  EXPECT_EQ(outcome("open_payload(payload, 3).decode() == secret"), "True");
  // Encrypting the same inputs twice gives different payloads, so the output is not deterministic.
  EXPECT_EQ(outcome("tavro.encrypt_secret(secret, creator, sk_pub) != payload"), "True");
}

TEST_F(ValueClasses, EncryptSecretFailuresAreMapped) {
  define("sk_pub", threshold_key(kThresholdKey, 42));
  define("bad_key", threshold_key("abc", 1));
  EXPECT_EQ(outcome("tavro.encrypt_secret('', tavro.PyPublicKey(bytes(32)), sk_pub)"),
            "TavroException: [InvalidInput:1004] Secret cannot be empty");
  EXPECT_EQ(outcome("tavro.encrypt_secret('x' * 65537, tavro.PyPublicKey(bytes(32)), sk_pub)"),
            "TavroException: [InvalidInput:1001] Secret exceeds maximum length of 65536 bytes (got 65537 bytes)");
  // 65536 bytes is the largest accepted secret: 65536 + 125 = 65661.
  EXPECT_EQ(outcome("len(tavro.encrypt_secret('x' * 65536, tavro.PyPublicKey(bytes(32)), sk_pub))"), "65661");
  // "abc" has three hex digits, so decoding fails before any encryption.
  EXPECT_EQ(outcome("tavro.encrypt_secret('x', tavro.PyPublicKey(bytes(32)), bad_key)"),
            "TavroException: [InvalidInput:1005] Threshold public key is not valid hex: Odd number of digits");
}

TEST_F(ValueClasses, DerivedKeypairMembers) {
  EXPECT_EQ(outcome("derived.index"), "5");
  EXPECT_EQ(outcome("derived.pubkey.to_bytes() == keypair7[32:]"), "True");
  // Each read of pubkey produces a new Python object.
  EXPECT_EQ(outcome("derived.pubkey is not derived.pubkey"), "True");
  EXPECT_EQ(outcome("derived.pubkey_string() == str(tavro.public_key_from_keypair(keypair7))"), "True");
  EXPECT_EQ(outcome("derived.derivation_path()"), "\"m/44'/756'/5'/0'\"");
  EXPECT_EQ(outcome("imported.derivation_path()"), "None");
  // Signing through derived equals signing with keypair7 because both come from seed 7.
  EXPECT_EQ(outcome("derived.sign(b'msg').to_bytes() == tavro.sign(keypair7, b'msg').to_bytes()"), "True");
  EXPECT_EQ(outcome("derived.sign(bytearray(b'msg')).to_bytes() == tavro.sign(keypair7, b'msg').to_bytes()"),
            "True");
  // The message accepts bytes-like values and int sequences but refuses str.
  EXPECT_EQ(outcome("derived.sign('msg')"),
            "TypeError: argument 'message': 'str' object cannot be extracted as a sequence | while processing 'message'");
  EXPECT_EQ(outcome("setattr(derived, 'index', 1)"),
            "AttributeError: attribute 'index' of 'DerivedKeypair' objects is not writable");
}

TEST_F(ValueClasses, AccountHasTheSameMembers) {
  EXPECT_EQ(outcome("(account.index, account.derivation_path())"), "(2, None)");
  EXPECT_EQ(outcome("account.pubkey_string() == derived.pubkey_string()"), "True");
  EXPECT_EQ(outcome("account.sign(b'm').to_bytes() == derived.sign(b'm').to_bytes()"), "True");
  EXPECT_EQ(outcome("type(account).__name__"), "'Account'");
}

// Every method of the value classes only reads its object, so a call that
// re-enters the same object while its arguments are converted (here through
// __index__ of a message byte) shares the borrow and succeeds; none of these
// classes has a method that changes its object, so no overlap can raise.
TEST_F(ValueClasses, ReentrantCallsDuringArgumentConversionShareTheBorrow) {
  // The first message element converts to 1 through __index__, after three reading calls on
  // derived. The signature must therefore equal that of b'\x01\x02', and calls must hold exactly
  // one entry with index 5.
  exec(R"(
class Reenter:
    calls = []
    def __index__(self):
        Reenter.calls.append((derived.pubkey_string(), derived.sign(b'inner').to_bytes(), derived.index))
        return 1
signature = derived.sign([Reenter(), 2])
)");
  EXPECT_EQ(outcome("signature.to_bytes() == derived.sign(b'\\x01\\x02').to_bytes()"), "True");
  EXPECT_EQ(outcome("len(Reenter.calls), Reenter.calls[0][2]"), "(1, 5)");
}

}  // namespace
