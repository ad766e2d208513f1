"""The keyring and wallet provider classes: keyring files checked by an
independent reader (json, `cryptography`, PyNaCl, bip-utils) both ways, the
bracket-form error texts, argument conversion, and the keyrings with several
pairs that only providers can make (seen through Keyring, Wallet and
PyTransactionBuilder)."""

import json
import os
import pathlib
import struct
import warnings

import pytest
from bip_utils import Bip32Slip10Ed25519, Bip39SeedGenerator
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC
from mnemonic import Mnemonic
from nacl.signing import SigningKey, VerifyKey

import _tavro_py_cdk as tavro
from _tavro_py_cdk import (FileKeyringProvider, FileWalletProvider, InMemoryKeyringProvider, InMemoryWalletProvider,
                           Keyring, PyPublicKey, PyTransactionBuilder, TavroException, Wallet)
from test_transaction_wire import decode

ABANDON = "abandon " * 11 + "about"
PASSWORD = "s\u00e9same"
INFO_KEYS = ["index", "pubkey", "pubkeyString", "derivationPath"]


def account_seed(phrase, account):
    seed = Bip39SeedGenerator(phrase).Generate("")
    return Bip32Slip10Ed25519.FromSeed(seed).DerivePath(f"m/44'/756'/{account}'/0'").PrivateKey().Raw().ToBytes()


def public_key(seed):
    return bytes(SigningKey(seed).verify_key)


def password_key(password, salt):
    return PBKDF2HMAC(algorithm=hashes.SHA256(), length=32, salt=salt, iterations=100000).derive(password.encode())


def open_sealed(sealed, password):
    sealed = bytes(sealed)
    assert len(sealed) >= 44
    return AESGCM(password_key(password, sealed[:16])).decrypt(sealed[16:28], sealed[28:], None)


def seal(plaintext, password):
    salt, nonce = os.urandom(16), os.urandom(12)
    return list(salt + nonce + AESGCM(password_key(password, salt)).encrypt(nonce, plaintext, None))


def bracketed(call):
    with pytest.raises(TavroException) as raised:
        call()
    assert not hasattr(raised.value, "code")
    return str(raised.value)


@pytest.fixture(params=["memory", "file"])
def provider(request, tmp_path):
    return InMemoryKeyringProvider() if request.param == "memory" else FileKeyringProvider(str(tmp_path / "rings"))


# --- Keyring files both ways ----------------------------------------------------------

def test_a_file_written_through_the_provider_opens_independently(tmp_path):
    provider = FileKeyringProvider(str(tmp_path))
    keyring, phrase = provider.create_with_mnemonic("main", 128, PASSWORD)
    provider.derive_keypair("main", 3, PASSWORD)
    imported = bytes(range(32))
    provider.import_secret_key("main", imported, "imported/path", PASSWORD)

    document = json.loads((tmp_path / "main.keyring").read_text(encoding="utf-8"))
    assert document["name"] == "main"
    assert open_sealed(document["mnemonic"], PASSWORD).decode() == phrase
    pairs = document["keypairs"]
    assert [pair["index"] for pair in pairs] == [0, 3, 4]
    expected_seeds = [account_seed(phrase, 0), account_seed(phrase, 3), imported]
    for pair, seed in zip(pairs, expected_seeds):
        secret = open_sealed(pair["encrypted_keypair"], PASSWORD)
        assert secret == seed
        assert bytes(pair["pubkey"]) == public_key(secret)
    assert pairs[2]["derivation_path"] == "imported/path"
    # What the provider reports matches the file.
    assert [(info["index"], info["pubkey"]) for info in provider.list_keypairs("main")] == \
        [(pair["index"], bytes(pair["pubkey"])) for pair in pairs]
    assert keyring.get_public_key().to_bytes() == bytes(pairs[0]["pubkey"])


def test_a_file_written_independently_loads_through_the_provider(tmp_path):
    seed0, seed1 = account_seed(ABANDON, 0), account_seed(ABANDON, 1)
    document = {
        "name": "made-in-python",
        "mnemonic": seal(ABANDON.encode(), PASSWORD),
        "keypairs": [{"pubkey": list(public_key(seed0)), "encrypted_keypair": seal(seed0, PASSWORD),
                      "derivation_path": "m/44'/756'/0'/0'", "index": 0}],
    }
    (tmp_path / "made-in-python.keyring").write_text(json.dumps(document, indent=2), encoding="utf-8")

    provider = FileKeyringProvider(str(tmp_path))
    keyring = provider.load("made-in-python", PASSWORD)
    assert type(keyring) is Keyring
    assert keyring.get_public_key().to_bytes() == public_key(seed0)
    assert keyring.get_mnemonic() == ABANDON
    assert keyring.sign(b"m") == SigningKey(seed0).sign(b"m").signature
    # Deriving opens the sealed phrase: pair 1 is account 1 of it.
    assert provider.derive_keypair("made-in-python", 1, PASSWORD)["pubkey"] == public_key(seed1)
    assert bracketed(lambda: provider.load("made-in-python", "wrong")) == \
        "[Internal:9001] Password error: Invalid password"


# --- The keyring provider methods ------------------------------------------------------

def test_create_load_and_the_listing_methods(provider):
    assert provider.list() == [] and provider.list_public_keys() == []
    created = provider.create("b", PASSWORD)
    assert type(created) is Keyring and created.name == "b"
    provider.create("a", PASSWORD)
    assert provider.list() == ["a", "b"]
    assert provider.exists("a") is True and provider.exists("c") is False

    loaded = provider.load("b", PASSWORD)
    assert loaded.get_public_key().to_bytes() == created.get_public_key().to_bytes()
    key = provider.get_public_key("b")
    assert type(key) is PyPublicKey and key.to_bytes() == created.pubkey()

    listed = provider.list_public_keys()
    assert [type(item) for item in listed] == [tuple, tuple] and all(len(item) == 2 for item in listed)
    assert [name for name, _ in listed] == ["a", "b"]
    info = dict(listed)["b"]
    assert list(info) == INFO_KEYS and info["pubkey"] == key.to_bytes()
    assert info == created.get_keypair_info(0)
    assert provider.next_keypair_index("b") == 1
    assert provider.list_keypairs("b") == provider.get_keypairs_info("b") == [info]
    assert provider.get_keypair_info("b", 0) == info


def test_mnemonic_keyrings(provider):
    keyring, phrase = provider.create_with_mnemonic("first", 256, PASSWORD)
    assert type(keyring) is Keyring and len(phrase.split()) == 24 and Mnemonic("english").check(phrase)
    assert keyring.get_mnemonic() == phrase
    recovered = provider.recover_from_mnemonic("second", phrase, PASSWORD)
    assert type(recovered) is Keyring and recovered.get_mnemonic() == phrase
    expected = public_key(account_seed(phrase, 0))
    assert keyring.pubkey() == recovered.pubkey() == expected == tavro.keypair_from_mnemonic(phrase)[32:]

    derived = provider.derive_keypair("second", 2, PASSWORD)
    assert derived == {"index": 2, "pubkey": public_key(account_seed(phrase, 2)),
                       "pubkeyString": str(PyPublicKey(public_key(account_seed(phrase, 2)))),
                       "derivationPath": "m/44'/756'/2'/0'"}
    assert provider.next_keypair_index("second") == 3
    assert [info["index"] for info in provider.get_keypairs_info("second")] == [0, 2]


@pytest.mark.parametrize("secret", [bytes([7] * 32), bytearray([7] * 32), [7] * 32])
def test_import_secret_key_takes_any_byte_sequence(provider, secret):
    provider.create("main", PASSWORD)
    info = provider.import_secret_key("main", secret, None, PASSWORD)
    assert info == {"index": 1, "pubkey": public_key(bytes([7] * 32)),
                    "pubkeyString": str(PyPublicKey(public_key(bytes([7] * 32)))), "derivationPath": None}
    pair = provider.load("main", PASSWORD).get_keypair(1)
    assert pair.sign(b"m").to_bytes() == SigningKey(bytes([7] * 32)).sign(b"m").signature


ERRORS = [
    (lambda p: p.load("main", "wrong"), "[Internal:9001] Password error: Invalid password"),
    (lambda p: p.load("nobody", PASSWORD), "[Wallet:3001] Keyring not found: nobody"),
    (lambda p: p.get_public_key("nobody"), "[Wallet:3001] Keyring not found: nobody"),
    (lambda p: p.import_secret_key("main", bytes(31), None, PASSWORD),
     "[Wallet:3006] Invalid secret key length: expected 32 bytes, got 31"),
    (lambda p: p.import_secret_key("nobody", bytes(64), None, "any"),
     "[Wallet:3006] Invalid secret key length: expected 32 bytes, got 64"),
    (lambda p: p.create("main", PASSWORD), "[Wallet:3003] Keyring already exists: main"),
    (lambda p: p.derive_keypair("main", 0, PASSWORD), "[Wallet:3003] Keypair with index 0 already exists"),
    (lambda p: p.derive_keypair("main", 1, "wrong"), "[Internal:9001] Password error: Invalid password"),
    (lambda p: p.create_with_mnemonic("other", 192, PASSWORD),
     "[Wallet:3006] Invalid mnemonic strength: 192. Must be 128 or 256."),
    (lambda p: p.recover_from_mnemonic("other", "abandon abandon", PASSWORD),
     "[Wallet:3006] Invalid BIP39 mnemonic phrase"),
]


@pytest.mark.parametrize("call, text", ERRORS)
def test_error_texts(provider, call, text):
    provider.create_with_mnemonic("main", 128, PASSWORD)
    assert bracketed(lambda: call(provider)) == text
    # A failed call changes nothing.
    assert provider.list() == ["main"] and provider.next_keypair_index("main") == 1


@pytest.mark.parametrize("name", ["../outside", "a/b", "", ".."])
def test_file_names_that_leave_the_folder_are_refused(tmp_path, name):
    provider = FileKeyringProvider(str(tmp_path / "rings"))
    assert bracketed(lambda: provider.create(name, PASSWORD)) == f"[Wallet:3006] Invalid keyring name: {name}"
    assert provider.exists(name) is False
    assert list(tmp_path.iterdir()) == []


def test_keyrings_are_independent_copies(provider):
    provider.create_with_mnemonic("main", 128, PASSWORD)
    provider.derive_keypair("main", 1, PASSWORD)
    keyring = provider.load("main", PASSWORD)
    keyring.set_active_keypair(1)
    assert provider.load("main", PASSWORD).pubkey() == provider.get_public_key("main").to_bytes() != keyring.pubkey()
    provider.derive_keypair("main", 2, PASSWORD)
    assert keyring.list_keypairs() == [0, 1]


def test_in_memory_stores_are_per_object():
    first, second = InMemoryKeyringProvider(), InMemoryKeyringProvider()
    first.create("main", PASSWORD)
    assert second.exists("main") is False and second.list() == []
    wallets = InMemoryWalletProvider()
    assert wallets.exists("main") is False
    wallets.create("w", PASSWORD)
    assert first.exists("w") is False


def test_file_providers_over_one_folder_share_keyrings(tmp_path):
    first, second = FileKeyringProvider(str(tmp_path)), FileKeyringProvider(str(tmp_path))
    created, phrase = first.create_with_mnemonic("main", 128, PASSWORD)
    assert second.load("main", PASSWORD).pubkey() == created.pubkey()
    wallet = FileWalletProvider(str(tmp_path)).load("main", PASSWORD)
    assert type(wallet) is Wallet and wallet.get_mnemonic() == phrase
    FileWalletProvider(str(tmp_path)).create("w", PASSWORD)
    as_keyring = first.load("w", PASSWORD)
    assert type(as_keyring) is Keyring and as_keyring.list_keypairs() == [0]
    assert FileWalletProvider(str(tmp_path)).get_public_key("w").to_bytes() == first.get_public_key("w").to_bytes()


def test_constructing_a_file_provider_touches_nothing(tmp_path):
    FileKeyringProvider(str(tmp_path / "missing" / "deeper"))
    FileWalletProvider("")
    assert list(tmp_path.iterdir()) == []
    assert FileKeyringProvider(str(tmp_path / "missing")).list() == []


# --- Argument conversion ---------------------------------------------------------------

@pytest.mark.parametrize("call, error, parameter", [
    (lambda p: p.import_secret_key("main", bytes(32), password=PASSWORD), TypeError, "derivation_path"),
    (lambda p: p.import_secret_key("main", "x" * 32, None, PASSWORD), TypeError, "secret_key"),
    (lambda p: p.import_secret_key("main", [1] * 31 + [256], None, PASSWORD), OverflowError, None),
    (lambda p: p.import_secret_key("main", bytes(32), 5, PASSWORD), TypeError, "derivation_path"),
    (lambda p: p.derive_keypair("main", -1, PASSWORD), OverflowError, None),
    (lambda p: p.derive_keypair("main", 2**32, PASSWORD), OverflowError, None),
    (lambda p: p.derive_keypair("main", 1.0, PASSWORD), TypeError, "keypair_index"),
    (lambda p: p.get_keypair_info("main", 2**32), OverflowError, None),
    (lambda p: p.create_with_mnemonic("main", "128", PASSWORD), TypeError, "strength_bits"),
    (lambda p: p.load(b"main", PASSWORD), TypeError, "name"),
    (lambda p: p.load("main", None), TypeError, "password"),
    (lambda p: p.recover_from_mnemonic("main", ABANDON.split(), PASSWORD), TypeError, "mnemonic"),
    (lambda p: p.list(1), TypeError, None),
    (lambda p: p.list_public_keys(name="main"), TypeError, None),
    (lambda p: p.exists(), TypeError, "name"),
    (lambda p: p.exists("main", "extra"), TypeError, None),
])
def test_argument_errors(call, error, parameter):
    provider = InMemoryKeyringProvider()
    with pytest.raises(error, match=parameter):
        call(provider)
    assert provider.list() == []  # nothing reached the provider


def test_true_is_index_one(provider):
    provider.create_with_mnemonic("main", 128, PASSWORD)
    assert provider.derive_keypair("main", True, PASSWORD)["index"] == 1


@pytest.mark.parametrize("call", [lambda: InMemoryKeyringProvider(1), lambda: FileKeyringProvider(),
                                  lambda: FileKeyringProvider(pathlib.Path("/tmp")),
                                  lambda: InMemoryWalletProvider(None), lambda: FileWalletProvider(b"/tmp")])
def test_constructor_argument_errors(call):
    with pytest.raises(TypeError):
        call()


def test_a_path_object_is_refused_by_name():
    with pytest.raises(TypeError, match="base_dir"):
        FileKeyringProvider(pathlib.Path("/tmp"))


# --- Keyrings with several pairs -------------------------------------------------------

@pytest.fixture
def three_pairs():
    """A keyring with pairs 0, 1 and 2 of ABANDON, derived out of order."""
    provider = InMemoryKeyringProvider()
    provider.recover_from_mnemonic("main", ABANDON, PASSWORD)
    provider.derive_keypair("main", 2, PASSWORD)
    provider.derive_keypair("main", 1, PASSWORD)
    return provider.load("main", PASSWORD)


def test_a_keyring_of_three_pairs(three_pairs):
    keyring = three_pairs
    seeds = [account_seed(ABANDON, account) for account in range(3)]
    assert keyring.list_keypairs() == keyring.list_accounts() == [0, 1, 2]
    assert [info["pubkey"] for info in keyring.get_keypairs_info()] == [public_key(seed) for seed in seeds]
    assert sorted(keyring.get_keypairs()) == sorted(str(PyPublicKey(public_key(seed))) for seed in seeds)
    assert keyring.sign_with_keypair(b"m", 2) == SigningKey(seeds[2]).sign(b"m").signature
    keyring.set_active_keypair(1)
    assert keyring.sign(b"m") == SigningKey(seeds[1]).sign(b"m").signature
    assert keyring.verify(b"m", keyring.sign(b"m")) is True
    assert keyring.get_keypair(2).derivation_path() == "m/44'/756'/2'/0'"


def test_a_wallet_shows_account_zero_of_three_pairs(tmp_path):
    keyrings = FileKeyringProvider(str(tmp_path))
    keyrings.recover_from_mnemonic("main", ABANDON, PASSWORD)
    keyrings.derive_keypair("main", 1, PASSWORD)
    keyrings.derive_keypair("main", 2, PASSWORD)
    wallet = FileWalletProvider(str(tmp_path)).load("main", PASSWORD)
    assert sorted(wallet.list_accounts()) == [0, 1, 2]
    assert len(wallet.get_accounts()) == 3
    assert wallet.sign_with_account(b"m", 0) == SigningKey(account_seed(ABANDON, 0)).sign(b"m").signature
    with pytest.raises(TavroException) as raised:
        wallet.sign_with_account(b"m", 1)  # pair 1 exists, but a wallet knows account 0 only
    assert (raised.value.code, str(raised.value)) == (2001, "Account index 1 not found")

    # The builder's wallet method is not limited to account 0.
    payer = public_key(account_seed(ABANDON, 1))
    builder = PyTransactionBuilder(PyPublicKey(payer), 1, 2)
    builder.add_transfer_instruction(PyPublicKey(payer), PyPublicKey(bytes([9] * 32)), 10)
    tx = decode(builder.sign_with_account(wallet, 1))
    VerifyKey(payer).verify(tx["message"], tx["signatures"][0])


def test_the_builder_signs_with_the_account_index(three_pairs):
    payer = public_key(account_seed(ABANDON, 1))
    builder = PyTransactionBuilder(PyPublicKey(payer), 5, 6)
    builder.add_transfer_instruction(PyPublicKey(payer), PyPublicKey(bytes([9] * 32)), 10)
    assert three_pairs.pubkey() == public_key(account_seed(ABANDON, 0))  # pair 0 is active
    builder.with_account_index(1)
    tx = decode(builder.sign_with_keyring(three_pairs))
    VerifyKey(payer).verify(tx["message"], tx["signatures"][0])
    assert tx["instructions"] == [(2, [0, 1], struct.pack("<IQ", 2, 10))]
    assert builder.sign_with_keypair(three_pairs, 1) == builder.sign_with_keyring(three_pairs)


# --- The wallet providers ----------------------------------------------------------------

@pytest.fixture(params=["memory", "file"])
def wallet_provider(request, tmp_path):
    return InMemoryWalletProvider() if request.param == "memory" else FileWalletProvider(str(tmp_path))


def test_wallet_providers_hand_out_wallets(wallet_provider):
    created = wallet_provider.create("main", PASSWORD)
    loaded = wallet_provider.load("main", PASSWORD)
    assert type(created) is type(loaded) is Wallet
    assert not isinstance(loaded, Keyring)
    assert loaded.get_public_key_string() == created.get_public_key_string()
    assert wallet_provider.exists("main") is True and wallet_provider.list() == ["main"]
    assert wallet_provider.get_public_key("main").to_bytes() == created.get_public_key().to_bytes()
    assert bracketed(lambda: wallet_provider.load("main", "wrong")) == \
        "[Internal:9001] Password error: Invalid password"
    assert bracketed(lambda: wallet_provider.load("nobody", PASSWORD)) == "[Wallet:3001] Keyring not found: nobody"


@pytest.mark.parametrize("cls", [InMemoryWalletProvider, FileWalletProvider])
def test_wallet_providers_have_five_methods(cls):
    assert [name for name in vars(cls) if not name.startswith("__")] == \
        ["create", "load", "list", "exists", "get_public_key"]
    for name in ["create_with_mnemonic", "derive_keypair", "list_public_keys", "next_keypair_index"]:
        with pytest.raises(AttributeError):
            getattr(cls("/tmp") if cls is FileWalletProvider else cls(), name)


def test_constructing_the_deprecated_classes_warns_nothing(tmp_path):
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        InMemoryWalletProvider()
        FileWalletProvider(str(tmp_path)).list()


# --- Members, text signatures and docs ----------------------------------------------------

KEYRING_PROVIDER_METHODS = [
    ("create(name, password)", "Create a new keyring with a random keypair at index 0."),
    ("create_with_mnemonic(name, strength_bits, password)", "Create a new keyring with a generated BIP39 mnemonic."),
    ("recover_from_mnemonic(name, mnemonic, password)", "Recover a keyring from an existing BIP39 mnemonic phrase."),
    ("load(name, password)", "Load an existing keyring by name. Active keypair defaults to index 0."),
    ("list()", "List all keyring names, sorted alphabetically."),
    ("exists(name)", "Check if a keyring exists by name."),
    ("get_public_key(name)", "Get the active keypair's public key for a keyring (without loading)."),
    ("list_public_keys()", "List all keyrings with their active keypair's public info."),
    ("list_keypairs(name)", "List keypair metadata for a specific keyring, sorted by ascending index."),
    ("derive_keypair(name, keypair_index, password)", "Derive a new keypair at the specified index."),
    ("import_secret_key(name, secret_key, derivation_path, password)",
     "Import an existing 32-byte Ed25519 secret key into a keyring."),
    ("get_keypair_info(name, keypair_index)", "Get metadata for a specific keypair by index."),
    ("get_keypairs_info(name)", "Get metadata for all keypairs in a keyring, sorted by ascending index."),
    ("next_keypair_index(name)", "Get the next available keypair index for a keyring."),
]
WALLET_PROVIDER_METHODS = [
    ("create(name, password)", "Create a new wallet"),
    ("load(name, password)", "Load an existing wallet"),
    ("list()", "List all wallet names"),
    ("exists(name)", "Check if a wallet exists"),
    ("get_public_key(name)", "Get public key for a wallet"),
]


@pytest.mark.parametrize("cls, methods", [
    (InMemoryKeyringProvider, KEYRING_PROVIDER_METHODS), (FileKeyringProvider, KEYRING_PROVIDER_METHODS),
    (InMemoryWalletProvider, WALLET_PROVIDER_METHODS), (FileWalletProvider, WALLET_PROVIDER_METHODS),
])
def test_methods_in_table_order(cls, methods):
    assert [name for name in vars(cls) if not name.startswith("__")] == \
        [signature.partition("(")[0] for signature, _ in methods]
    for signature, first_line in methods:
        name, _, parameters = signature.partition("(")
        method = getattr(cls, name)
        assert method.__text_signature__ == "($self" + (", " if parameters != ")" else "") + parameters
        assert method.__doc__.splitlines()[0] == first_line


def test_the_docs_that_carry_more_than_one_line():
    assert InMemoryKeyringProvider.create_with_mnemonic.__doc__.splitlines()[3:10] == [
        "    name: The keyring name.",
        "    strength_bits: Mnemonic strength \u2014 128 (12 words) or 256 (24 words).",
        "    password: The password to encrypt the keyring.",
        "",
        "Returns:",
        "    A tuple of (Keyring, mnemonic_phrase). The mnemonic is returned ONCE",
        "    for backup \u2014 it is NOT stored on the keyring contract.",
    ]
    assert InMemoryWalletProvider.__doc__ == (
        "Deprecated: Use PyInMemoryKeyringProvider instead.\n\n"
        "This type only exposes the original create/load/list/exists/get_public_key\n"
        "methods. New contract methods (create_with_mnemonic, recover_from_mnemonic,\n"
        "list_public_keys, list_keypairs, derive_keypair, import_secret_key,\n"
        "get_keypair_info, get_keypairs_info, next_keypair_index) are only available\n"
        "on `InMemoryKeyringProvider`.")
    assert FileWalletProvider.__doc__ == "Deprecated: Use PyFileKeyringProvider instead"
    for cls in [InMemoryKeyringProvider, FileKeyringProvider]:
        assert "synchronous" in cls.__doc__ and "DerivedKeypairInfo.from_dict(result)" in cls.__doc__
