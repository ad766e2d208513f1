"""Cross-checks of key sealing, mnemonics and threshold encryption against
independent libraries, through the keyring_crypto_tool helper program (the
Python module does not offer these functions directly)."""

import pathlib
import random

import mnemonic
import pytest
from cryptography.exceptions import InvalidTag
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM, ChaCha20Poly1305
from cryptography.hazmat.primitives.kdf.hkdf import HKDF
from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC
from mnemonic import Mnemonic

import ristretto255

REPOSITORY = pathlib.Path(__file__).resolve().parents[2]
rng = random.Random(7)


@pytest.fixture(scope="module")
def tool(native_tool):
    """keyring_crypto_tool: arguments as lines on stdin, "ok <value>" or "error <text>" out."""

    def run(command, *lines, argument=None, whole_output=False, extra=()):
        args = [command] + ([argument] if argument is not None else []) + list(extra)
        stdin = "".join(f"{line}\n" for line in lines).encode()
        output = native_tool("keyring_crypto_tool", *args, input=stdin).decode()
        if whole_output:
            return output
        status, _, value = output.rstrip("\n").partition(" ")
        return status, value

    return run


def password_key(password, salt):
    return PBKDF2HMAC(algorithm=hashes.SHA256(), length=32, salt=salt, iterations=100000).derive(password.encode())


# --- BIP-39 --------------------------------------------------------------------

def test_word_list_is_the_mnemonic_package_list(tool):
    english = Mnemonic("english")
    package_folder = pathlib.Path(mnemonic.__file__).parent
    assert (REPOSITORY / "cdk/mnemonic/english.txt").read_bytes() == (package_folder / "wordlist/english.txt").read_bytes()
    assert tool("words", whole_output=True).splitlines() == english.wordlist


@pytest.mark.parametrize("bits, words", [(128, 12), (256, 24)])
def test_generated_phrases_are_valid_bip39(tool, bits, words):
    english = Mnemonic("english")
    phrases = set()
    for _ in range(5):
        status, phrase = tool("generate-mnemonic", argument=bits)
        assert status == "ok"
        assert len(phrase.split(" ")) == words
        assert english.check(phrase)
        phrases.add(phrase)
    assert len(phrases) == 5


def test_other_strengths_are_refused(tool):
    assert tool("generate-mnemonic", argument=192) == (
        "error", "Keyring error: Invalid mnemonic strength: 192. Must be 128 or 256.")


# --- PBKDF2 --------------------------------------------------------------------

# Passwords around the HMAC block sizes (64 and 128 bytes: longer keys are
# hashed first), empty and long salts, output lengths that end mid-block and
# span several blocks.
@pytest.mark.parametrize("digest, password, salt, iterations, length", [
    ("SHA256", b"", b"", 1, 32),
    ("SHA256", b"password", b"salt", 1, 32),
    ("SHA256", b"password", b"salt", 2, 32),
    ("SHA256", b"p\xc3\xa4ss w\xc3\xb6rd", bytes(range(16)), 100000, 32),
    ("SHA256", b"k" * 63, b"s" * 16, 2, 20),
    ("SHA256", b"k" * 64, b"s" * 16, 100000, 32),
    ("SHA256", b"k" * 65, b"s" * 200, 2, 65),
    ("SHA256", bytes(range(256)) * 2, b"", 100000, 100),
    ("SHA512", b"", b"mnemonic", 1, 64),
    ("SHA512", b"abandon " * 12, b"mnemonicTREZOR", 2048, 64),
    ("SHA512", b"k" * 128, b"salt", 2, 64),
    ("SHA512", b"k" * 129, b"salt", 100000, 130),
])
def test_pbkdf2_matches_cryptography(tool, digest, password, salt, iterations, length):
    algorithm = hashes.SHA256() if digest == "SHA256" else hashes.SHA512()
    expected = PBKDF2HMAC(algorithm=algorithm, length=length, salt=salt, iterations=iterations).derive(password)
    assert tool("pbkdf2", password.hex(), salt.hex(), extra=(digest, iterations, length)) == ("ok", expected.hex())


# --- Password sealing ----------------------------------------------------------

@pytest.mark.parametrize("password", ["", "correct horse", "p\u00e4ssw\u00f6rd \U0001f511"])
@pytest.mark.parametrize("size", [0, 32, 100])
def test_python_opens_what_we_seal(tool, password, size):
    plaintext = rng.randbytes(size)
    status, sealed_hex = tool("seal", password.encode().hex(), plaintext.hex())
    assert status == "ok"
    sealed = bytes.fromhex(sealed_hex)
    assert len(sealed) == 16 + 12 + size + 16
    salt, nonce, body = sealed[:16], sealed[16:28], sealed[28:]
    assert AESGCM(password_key(password, salt)).decrypt(nonce, body, None) == plaintext


def test_sealing_twice_differs(tool):
    first = bytes.fromhex(tool("seal", "7077", "00" * 32)[1])
    second = bytes.fromhex(tool("seal", "7077", "00" * 32)[1])
    assert first[:16] != second[:16] and first[16:28] != second[16:28] and first[28:60] != second[28:60]


def test_we_open_what_python_seals(tool):
    password = "hunter2 \u00e9"
    plaintext = rng.randbytes(32)
    salt, nonce = rng.randbytes(16), rng.randbytes(12)
    sealed = salt + nonce + AESGCM(password_key(password, salt)).encrypt(nonce, plaintext, None)
    assert tool("open", password.encode().hex(), sealed.hex()) == ("ok", plaintext.hex())
    assert tool("open", b"hunter2".hex(), sealed.hex()) == ("error", "Password error: Invalid password")
    assert tool("open", b"x".hex(), sealed[:43].hex()) == ("error", "Encryption error: Invalid encrypted data")


# --- Threshold encryption ------------------------------------------------------

def open_threshold_payload(payload, k):
    """Decrypts as the network would, from the threshold secret k."""
    assert payload[0] == 2
    epoch, ephemeral = payload[1:9], payload[9:41]
    size = int.from_bytes(payload[41:45], "little")
    ciphertext = payload[45:45 + size]
    nonce = payload[45 + size:57 + size]
    acl_size = int.from_bytes(payload[57 + size:61 + size], "little")
    acl = payload[61 + size:]
    assert acl_size == len(acl) == 48
    point = ristretto255.decode(ephemeral)
    if point is None:
        raise InvalidTag()
    shared = ristretto255.encode(ristretto255.scalar_mult(k, point))
    key = HKDF(algorithm=hashes.SHA256(), length=32, salt=b"TAVRO_DKG_THRESHOLD_V1",
               info=epoch + ephemeral + acl).derive(shared)
    return ChaCha20Poly1305(key).decrypt(nonce, ciphertext, acl)


@pytest.mark.parametrize("size", [1, 100, 65536])
def test_threshold_payload_opens_with_the_threshold_secret(tool, size):
    k = rng.randrange(1, ristretto255.L)
    secret, creator, epoch = rng.randbytes(size), rng.randbytes(32), rng.randrange(2**64)
    status, payload_hex = tool("encrypt-secret", secret.hex(), creator.hex(), epoch, ristretto255.base_mult(k).hex())
    assert status == "ok"
    payload = bytes.fromhex(payload_hex)
    assert len(payload) == size + 125
    assert payload[1:9] == epoch.to_bytes(8, "little")
    assert payload[-48:] == b"TAVRO_DKG_ACL_V1" + creator
    assert open_threshold_payload(payload, k) == secret

    # The epoch, R and the access list are all bound to the ciphertext.
    acl_start = len(payload) - 48
    for offset in [1, 8, 9, 40, acl_start, acl_start + 15, acl_start + 16, len(payload) - 1]:
        tampered = bytearray(payload)
        tampered[offset] ^= 0x01
        with pytest.raises(InvalidTag):
            open_threshold_payload(bytes(tampered), k)


@pytest.mark.parametrize("secret_size, key_text, message", [
    (65537, None, "Secret exceeds maximum length of 65536 bytes (got 65537 bytes)"),
    (0, None, "Secret cannot be empty"),
    (1, "abc", "Threshold public key is not valid hex: Odd number of digits"),
    (0, "0x" + "00" * 31, "Threshold public key is not valid hex: Invalid character 'x' at position 1"),
    (1, "00" * 31, "Threshold public key must be 32 bytes, got 31"),
    (1, "ff" * 32, "Invalid threshold public key"),
    (1, "00" * 32, "Invalid threshold public key"),
])
def test_threshold_errors(tool, secret_size, key_text, message):
    if key_text is None:
        key_text = ristretto255.base_mult(5).hex()
    result = tool("encrypt-secret", "01" * secret_size, "11" * 32, 3, key_text)
    assert result == ("error", "Invalid input: " + message)
