"""The module-level key, signing, unit and secret functions against
independent implementations: PyNaCl and `cryptography` for Ed25519,
bip-utils for SLIP-0010 derivation, the mnemonic package for BIP-39."""

import hashlib
import json
import os
import random
import struct

import pytest
from bip_utils import Bip32Slip10Ed25519, Bip39SeedGenerator
from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PublicKey
from mnemonic import Mnemonic
from nacl.bindings import crypto_scalarmult_ed25519_base_noclamp
from nacl.exceptions import BadSignatureError
from nacl.signing import SigningKey, VerifyKey

import _tavro_py_cdk as tavro
from _tavro_py_cdk import PyPublicKey, PySignature, TavroException

rng = random.Random(9)

# RFC 8032, section 7.1, TEST 1 and TEST 2.
RFC8032 = [
    ("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"),
    ("4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"),
]


def coded(call):
    with pytest.raises(TavroException) as raised:
        call()
    return raised.value.code, str(raised.value)


# --- Keys and signatures -------------------------------------------------------

@pytest.mark.parametrize("secret, public, message, signature", RFC8032)
def test_rfc8032_vectors(secret, public, message, signature):
    keypair = tavro.keypair_from_seed(bytes.fromhex(secret))
    assert keypair == bytes.fromhex(secret + public)
    assert tavro.public_key_from_keypair(keypair).to_bytes().hex() == public
    made = tavro.sign(keypair, bytes.fromhex(message))
    assert type(made) is PySignature and made.to_bytes().hex() == signature
    assert tavro.verify(PyPublicKey(bytes.fromhex(public)), bytes.fromhex(message), made) is True


@pytest.mark.parametrize("seed", [bytes(32), b"\xff" * 32, rng.randbytes(32), rng.randbytes(32)])
def test_seed_keys_and_signatures_match_pynacl(seed):
    signing_key = SigningKey(seed)
    keypair = tavro.keypair_from_seed(bytearray(seed))
    assert type(keypair) is bytes
    assert keypair == seed + bytes(signing_key.verify_key)
    for message in [b"", b"x", rng.randbytes(1000)]:
        assert tavro.sign(keypair, message).to_bytes() == signing_key.sign(message).signature


def test_generated_keypairs_are_fresh_and_consistent():
    first, second = tavro.generate_keypair(), tavro.generate_keypair()
    assert first != second
    for keypair in (first, second):
        assert len(keypair) == 64
        assert keypair[32:] == bytes(SigningKey(keypair[:32]).verify_key)
        assert tavro.public_key_from_keypair(keypair).to_bytes() == keypair[32:]


@pytest.mark.parametrize("public_half", [bytes(32), b"\x01" * 32, "other key"])
def test_only_the_secret_half_signs(public_half):
    keypair = tavro.keypair_from_seed(rng.randbytes(32))
    if public_half == "other key":
        public_half = tavro.generate_keypair()[32:]
    altered = keypair[:32] + public_half
    message = b"the same message"
    assert tavro.sign(altered, message).to_bytes() == tavro.sign(keypair, message).to_bytes()
    assert tavro.public_key_from_keypair(altered).to_bytes() == keypair[32:]


@pytest.mark.parametrize("call, expected", [
    (lambda: tavro.keypair_from_seed(bytes(31)), (1001, "Invalid seed length: must be 32 bytes, got 31")),
    (lambda: tavro.keypair_from_seed(bytes(64)), (1001, "Invalid seed length: must be 32 bytes, got 64")),
    (lambda: tavro.sign(bytes(32), b"m"), (1002, "Invalid keypair length: must be 64 bytes, got 32")),
    (lambda: tavro.public_key_from_keypair(bytes(65)), (1002, "Invalid keypair length: must be 64 bytes, got 65")),
])
def test_key_length_errors(call, expected):
    assert coded(call) == expected


def is_edwards_point(encoded):
    """Whether 32 bytes decompress to a point: (y^2-1)/(d y^2+1) has a square root."""
    p = 2**255 - 19
    d = -121665 * pow(121666, -1, p) % p
    y = int.from_bytes(encoded, "little") & ((1 << 255) - 1)
    u, v = (y * y - 1) % p, (d * y * y + 1) % p
    x2 = u * pow(v, -1, p) % p
    return x2 == 0 or pow(x2, (p - 1) // 2, p) == 1


def off_curve_key():
    for y in range(2, 100):
        encoded = y.to_bytes(32, "little")
        if not is_edwards_point(encoded):
            return encoded
    raise AssertionError("no off-curve value found")


def cryptography_accepts(public_key, message, signature):
    try:
        Ed25519PublicKey.from_public_bytes(public_key).verify(signature, message)
        return True
    except (InvalidSignature, ValueError):
        return False


def pynacl_accepts(public_key, message, signature):
    try:
        VerifyKey(public_key).verify(message, signature)
        return True
    except (BadSignatureError, ValueError, TypeError, RuntimeError):
        return False


ORDER = 2**252 + 27742317777372353535851937790883648493
FIELD = 2**255 - 19
IDENTITY = (1).to_bytes(32, "little")
# A point of order 8 (one of libsodium's listed small-order encodings).
ORDER_8_POINT = bytes.fromhex("26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05")


def challenge(r, public, message):
    return int.from_bytes(hashlib.sha512(r + public + message).digest(), "little") % ORDER


def scalar_base(s):
    return crypto_scalarmult_ed25519_base_noclamp(s.to_bytes(32, "little"))


def signature_under_small_order_key(public, message):
    """R = [s]B and S = s verify when [k]A vanishes, i.e. when 8 divides k."""
    while True:
        s = rng.randrange(1, ORDER)
        r = scalar_base(s)
        if challenge(r, public, message) % 8 == 0:
            return r + s.to_bytes(32, "little")


def verify_cases():
    seed = rng.randbytes(32)
    signing_key = SigningKey(seed)
    public = bytes(signing_key.verify_key)
    signature = signing_key.sign(b"message").signature
    s = int.from_bytes(signature[32:], "little")
    # The signing scalar, to forge a signature whose R is the identity:
    # S = k*a gives [S]B = [k]A = R + [k]A.
    expanded = bytearray(hashlib.sha512(seed).digest()[:32])
    expanded[0] &= 248
    expanded[31] = (expanded[31] & 127) | 64
    a = int.from_bytes(expanded, "little")
    small_r = IDENTITY + (challenge(IDENTITY, public, b"message") * a % ORDER).to_bytes(32, "little")
    # The identity written with y = p + 1: a non-canonical key.
    non_canonical_identity = (FIELD + 1).to_bytes(32, "little")
    return {
        "valid": (public, b"message", signature, True),
        "other message": (public, b"massage", signature, False),
        "flipped signature bit": (public, b"message", signature[:5] + bytes([signature[5] ^ 1]) + signature[6:], False),
        "S plus the group order": (public, b"message", signature[:32] + (s + ORDER).to_bytes(32, "little"), False),
        # The identity key with R the identity and S = 0 passes the lenient
        # check for every message; a strict verifier refuses it.
        "identity key": (IDENTITY, b"anything", IDENTITY + bytes(32), True),
        "small-order R": (public, b"message", small_r, True),
        "small-order key": (ORDER_8_POINT, b"message",
                            signature_under_small_order_key(ORDER_8_POINT, b"message"), True),
        "non-canonical key": (non_canonical_identity, b"message",
                              scalar_base(5) + (5).to_bytes(32, "little"), True),
        "non-canonical R": (IDENTITY, b"anything", non_canonical_identity + bytes(32), False),
        "off-curve key": (off_curve_key(), b"message", signature, False),
        "zero signature": (public, b"message", bytes(64), False),
    }


VERIFY_CASES = verify_cases()


# libsodium (PyNaCl) is tried first and the lenient check (`cryptography`'s
# RFC 8032 verification) only when it refuses: whatever libsodium accepts,
# the lenient check accepts too, so both paths give the same answer.
@pytest.mark.parametrize("case", VERIFY_CASES)
def test_verify_agrees_with_cryptography(case):
    public, message, signature, expected = VERIFY_CASES[case]
    result = tavro.verify(PyPublicKey(public), message, PySignature(signature))
    assert result is expected
    if is_edwards_point(public):
        assert cryptography_accepts(public, message, signature) is expected
    if pynacl_accepts(public, message, signature):
        assert expected is True


# --- Mnemonics -----------------------------------------------------------------

PHRASE = "abandon " * 11 + "about"
PATH = "m/44'/756'/0'/0'"


def slip10_keypair(phrase, passphrase):
    seed = Bip39SeedGenerator(phrase).Generate(passphrase)
    node = Bip32Slip10Ed25519.FromSeed(seed).DerivePath(PATH)
    return node.PrivateKey().Raw().ToBytes() + node.PublicKey().RawCompressed().ToBytes()[1:]


@pytest.mark.parametrize("passphrase", [None, "", "TREZOR", "p\u00e4ss \U0001f511"])
def test_keypair_from_mnemonic_matches_bip_utils(passphrase):
    keypair = tavro.keypair_from_mnemonic(PHRASE, passphrase)
    assert keypair == slip10_keypair(PHRASE, passphrase or "")
    assert tavro.keypair_from_mnemonic(mnemonic_phrase=PHRASE, passphrase=passphrase) == keypair


def test_passphrase_changes_the_key_and_none_equals_empty():
    plain = tavro.keypair_from_mnemonic(PHRASE)
    assert plain == tavro.keypair_from_mnemonic(PHRASE, None) == tavro.keypair_from_mnemonic(PHRASE, "")
    assert plain != tavro.keypair_from_mnemonic(PHRASE, "TREZOR")


@pytest.mark.parametrize("phrase, text", [
    ("abandon " * 11 + "abandon", "[Wallet:3006] Invalid mnemonic: invalid checksum"),
    ("", "[Wallet:3006] Invalid mnemonic: invalid number of words in phrase: 0"),
])
def test_bad_phrases_raise_the_mapped_form(phrase, text):
    with pytest.raises(TavroException) as raised:
        tavro.keypair_from_mnemonic(phrase)
    assert str(raised.value) == text
    assert not hasattr(raised.value, "code")


def test_generated_mnemonics_are_valid_bip39_and_fresh():
    english = Mnemonic("english")
    phrases = {tavro.generate_mnemonic() for _ in range(5)}
    assert len(phrases) == 5
    for phrase in phrases:
        assert type(phrase) is str and len(phrase.split(" ")) == 12
        assert english.check(phrase)
        tavro.keypair_from_mnemonic(phrase)


# --- Key files -----------------------------------------------------------------

def write(path, content):
    path.write_bytes(content if isinstance(content, bytes) else content.encode())
    return str(path)


def test_a_key_file_is_returned_unchanged(tmp_path):
    values = rng.randbytes(64)  # the public half is not checked against the secret
    path = write(tmp_path / "id.json", json.dumps(list(values), indent=2) + "\n")
    assert tavro.keypair_from_file(path) == values
    assert tavro.keypair_from_file(file_path=path) == values


KEY_FILE_ERRORS = [
    # Step 1: reading, before the content is looked at.
    ("missing", None, 1003, "Failed to read keypair file '{}': No such file or directory (os error 2)"),
    ("directory", None, 1003, "Failed to read keypair file '{}': Is a directory (os error 21)"),
    ("latin1", b"[\xff]", 1003, "Failed to read keypair file '{}': stream did not contain valid UTF-8"),
    ("nul\0suffix", None, 1003, "Failed to read keypair file '{}': file name contained an unexpected NUL byte"),
    # Step 2: parsing, whatever the length.
    ("256", "[" + "1," * 62 + "256]", 1004,
     "Failed to parse keypair file '{}': invalid value: integer `256`, expected u8 at line 1 column 128"),
    ("text element", '[1, "secret"]', 1004,
     "Failed to parse keypair file '{}': invalid type: string \"secret\", expected u8 at line 1 column 12"),
    ("object", "{}", 1004, "Failed to parse keypair file '{}': invalid type: map, expected a sequence at line 1 column 1"),
    ("trailing", "[1, 2] x", 1004, "Failed to parse keypair file '{}': trailing characters at line 1 column 8"),
    ("empty", "", 1004, "Failed to parse keypair file '{}': EOF while parsing a value at line 1 column 0"),
    # Step 3: the length.
    ("63", json.dumps([7] * 63), 1002, "Invalid keypair length in file '{}': must be 64 bytes, got 63"),
    ("65", json.dumps([7] * 65), 1002, "Invalid keypair length in file '{}': must be 64 bytes, got 65"),
]


@pytest.mark.parametrize("name, content, code, template", KEY_FILE_ERRORS)
def test_key_file_errors_in_step_order(tmp_path, name, content, code, template):
    path = tmp_path / name
    if "\0" in name:
        write(tmp_path / "nul", json.dumps([1] * 64))  # what the name would open if cut at the NUL
        path = f"{tmp_path}/{name}"
    elif name == "directory":
        path.mkdir()
    elif content is not None:
        write(path, content)
    assert coded(lambda: tavro.keypair_from_file(str(path))) == (code, template.format(path))


def test_endless_and_blocking_files_are_refused(tmp_path):
    code, text = coded(lambda: tavro.keypair_from_file("/dev/zero"))
    assert code == 1003 and text.startswith("Failed to read keypair file '/dev/zero': ")
    # A named pipe without a writer must not hang the call.
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    assert coded(lambda: tavro.keypair_from_file(str(fifo)))[0] == 1004


def test_key_file_errors_show_no_other_key_bytes(tmp_path):
    secret = [200 + i % 50 for i in range(63)]
    path = write(tmp_path / "k.json", json.dumps(secret + ["oops"]))
    code, text = coded(lambda: tavro.keypair_from_file(path))
    assert code == 1004 and "200" not in text and "oops" in text


# --- Units and transfers -------------------------------------------------------

def test_unit_functions_return_floats():
    assert tavro.get_default_num_accounts() == 3
    assert tavro.get_nubrel_per_tvr() == tavro.NUBREL_PER_TVR == 1_000_000_000
    assert type(tavro.tvr_to_nubrel(1.5)) is float and tavro.tvr_to_nubrel(1.5) == 1.5e9
    assert type(tavro.tvr_to_nubrel(2)) is float and tavro.tvr_to_nubrel(2) == 2e9
    assert tavro.nubrel_to_tvr(1) == 1e-09 and type(tavro.nubrel_to_tvr(1)) is float
    assert tavro.tvr_to_nubrel(1e300) == 1e309  # no range limit: inf
    with pytest.raises(TypeError):
        tavro.tvr_to_nubrel("1")


@pytest.mark.parametrize("amount", [0, 1, 2**64 - 1])
def test_transfer_instruction(amount):
    source, target = PyPublicKey(rng.randbytes(32)), PyPublicKey(rng.randbytes(32))
    instruction = tavro.transfer_instruction(source, target, amount)
    assert instruction.program_id.to_bytes() == bytes(32)
    assert [(m.pubkey.to_bytes(), m.is_signer, m.is_writable) for m in instruction.accounts] == [
        (source.to_bytes(), True, True), (target.to_bytes(), False, True)]
    assert instruction.data == struct.pack("<IQ", 2, amount)


@pytest.mark.parametrize("amount, error", [(2**64, OverflowError), (-1, OverflowError), (1.0, TypeError)])
def test_transfer_amount_conversion(amount, error):
    key = PyPublicKey(bytes(32))
    with pytest.raises(error):
        tavro.transfer_instruction(key, key, amount)


def test_encrypt_secret_takes_only_a_threshold_key_object():
    with pytest.raises(TypeError, match="sk_pub"):
        tavro.encrypt_secret("secret", PyPublicKey(bytes(32)), "e2f2ae0a6abc4e71a884a961c500515f58e30b6aa582dd8db6a65945e08d2d76")
    with pytest.raises(TypeError, match="secret"):
        tavro.encrypt_secret(b"secret", PyPublicKey(bytes(32)), None)


# --- Signatures and docs -------------------------------------------------------

FUNCTION_DOCS = [
    ("get_default_num_accounts()", "Get the default number of accounts to generate"),
    ("get_nubrel_per_tvr()", "Get the number of nubrel per TVR"),
    ("generate_keypair()", "Generate a random Ed25519 keypair"),
    ("keypair_from_seed(seed)", "Create a keypair from a 32-byte seed"),
    ("keypair_from_mnemonic(mnemonic_phrase, passphrase=None)", "Create a keypair from a BIP39 mnemonic phrase"),
    ("generate_mnemonic()", "Generate a BIP39 mnemonic phrase"),
    ("keypair_from_file(file_path)", None),
    ("public_key_from_keypair(keypair)", "Get the public key from a keypair"),
    ("sign(keypair, message)", "Sign a message with a keypair"),
    ("verify(public_key, message, signature)", "Verify a signature against a message and public key"),
    ("transfer_instruction(from, to, nubrel)", "Create a transfer instruction for the System Program"),
    ("tvr_to_nubrel(tvr)", "Convert TVR to nubrel (smallest unit)"),
    ("nubrel_to_tvr(nubrel)", "Convert nubrel to TVR"),
    ("encrypt_secret(secret, creator_pubkey, sk_pub)",
     "Encrypt a secret using the active threshold public key and return the raw encrypted bytes."),
]


@pytest.mark.parametrize("signature, first_line", FUNCTION_DOCS)
def test_function_signatures_and_docs(signature, first_line):
    name, _, parameters = signature.partition("(")
    function = getattr(tavro, name)
    assert function.__name__ == name
    assert function.__text_signature__ == "(" + parameters
    lines = function.__doc__.splitlines()
    assert lines[0] == (first_line or lines[0])
    if name != "encrypt_secret":
        assert len(lines) == 1


def test_encrypt_secret_doc_sections():
    doc = tavro.encrypt_secret.__doc__
    for heading in ["# Arguments", "# Returns", "# Example"]:
        assert heading in doc.splitlines()
