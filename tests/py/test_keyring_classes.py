"""Keyring and Wallet built from key pair strings and from mnemonics: keys
against PyNaCl and bip-utils, the info dict, strict verification, the coded
errors of each class, and the wallet's account-0-only face."""

import hashlib
import random
import weakref

import pytest
from bip_utils import Bip32Slip10Ed25519, Bip39SeedGenerator
from mnemonic import Mnemonic
from nacl.signing import SigningKey

import _tavro_py_cdk as tavro
from _tavro_py_cdk import Keyring, PyPublicKey, PySignature, TavroException, Wallet
from raised import bracketed, coded

rng = random.Random(9)
L = 2**252 + 27742317777372353535851937790883648493
SEED = bytes(range(1, 33))
PUBLIC = bytes(SigningKey(SEED).verify_key)
MESSAGE = b"pay 5 nubrel"


@pytest.fixture(params=[Keyring, Wallet])
def cls(request):
    return request.param


# --- Construction ----------------------------------------------------------------

def test_only_the_secret_half_makes_the_key(cls):
    # The public half is never read: zeros or another key's bytes change nothing.
    for public_half in [bytes(32), bytes(SigningKey(bytes(32)).verify_key), PUBLIC]:
        keyring = cls("main", SEED + public_half)
        assert keyring.get_public_key().to_bytes() == PUBLIC
        assert keyring.sign(MESSAGE) == SigningKey(SEED).sign(MESSAGE).signature


@pytest.mark.parametrize("length", [0, 32, 63, 65])
def test_a_key_pair_string_of_another_length_is_refused(cls, length):
    assert coded(lambda: cls("main", bytes(length))) == (1002, f"Keypair must be 64 bytes, got {length}")


@pytest.mark.parametrize("keypair", [bytearray(SEED + PUBLIC), list(SEED + PUBLIC)])
def test_the_key_pair_string_takes_any_byte_sequence(cls, keypair):
    assert cls("main", keypair).get_public_key().to_bytes() == PUBLIC


@pytest.mark.parametrize("arguments, keywords, parameter", [
    ((b"main", SEED + PUBLIC), {}, "name"),
    (("main", "x" * 64), {}, "keypair"),
    (("main", SEED + PUBLIC, b"phrase"), {}, "mnemonic"),
    (("main", SEED + PUBLIC), {"derivation_path": 7}, "derivation_path"),
])
def test_constructor_argument_types(cls, arguments, keywords, parameter):
    with pytest.raises(TypeError, match=parameter):
        cls(*arguments, **keywords)


def test_constructor_keeps_mnemonic_and_path_as_given(cls):
    phrase = "not checked here"
    keyring = cls("main", SEED + PUBLIC, phrase, "m/44'/756'/0'/0'")
    assert keyring.name == "main"
    assert keyring.get_mnemonic() == phrase
    assert cls("main", SEED + PUBLIC).get_mnemonic() is None


# --- Keyring ---------------------------------------------------------------------

def test_the_info_dict():
    keyring = Keyring("main", SEED + PUBLIC, derivation_path="m/44'/756'/0'/0'")
    info = keyring.get_keypair_info(0)
    assert list(info) == ["index", "pubkey", "pubkeyString", "derivationPath"]
    assert info == {"index": 0, "pubkey": PUBLIC, "pubkeyString": str(PyPublicKey(PUBLIC)),
                    "derivationPath": "m/44'/756'/0'/0'"}
    assert keyring.get_keypairs_info() == [info]
    assert Keyring("main", SEED + PUBLIC).get_keypair_info(0)["derivationPath"] is None
    assert keyring.get_keypair_info(1) is None


def test_keyring_readers():
    keyring = Keyring("main", SEED + PUBLIC)
    text = str(PyPublicKey(PUBLIC))
    assert keyring.get_public_key_string() == keyring.pubkey_string() == text
    assert keyring.pubkey() == PUBLIC
    assert keyring.get_keypairs() == keyring.get_accounts() == [text]
    assert keyring.list_keypairs() == keyring.list_accounts() == [0]
    pair = keyring.get_keypair(0)
    assert type(pair) is tavro.DerivedKeypair
    assert (pair.index, pair.pubkey.to_bytes(), pair.derivation_path()) == (0, PUBLIC, None)
    assert keyring.get_keypair(1) is None


def test_sign_message_takes_only_bytes(cls):
    keyring = cls("main", SEED + PUBLIC)
    signature = keyring.sign_message(MESSAGE)
    assert type(signature) is PySignature
    assert signature.to_bytes() == keyring.sign(bytearray(MESSAGE)) == keyring.sign(list(MESSAGE))
    for refused in [bytearray(MESSAGE), list(MESSAGE), MESSAGE.decode()]:
        with pytest.raises(TypeError, match="message"):
            keyring.sign_message(refused)


def small_order_r_signature(seed, message):
    """R the identity point and S = h*a: valid under the cofactorless equation,
    refused by a strict verifier for its small-order R."""
    digest = hashlib.sha512(seed).digest()
    a = int.from_bytes(digest[:32], "little")
    a &= (1 << 254) - 8
    a |= 1 << 254
    public = bytes(SigningKey(seed).verify_key)
    r = (1).to_bytes(32, "little")
    h = int.from_bytes(hashlib.sha512(r + public + message).digest(), "little") % L
    return r + (h * a % L).to_bytes(32, "little")


def test_verify_is_strict():
    keyring = Keyring("main", SEED + PUBLIC)
    assert keyring.verify(MESSAGE, keyring.sign(MESSAGE)) is True
    assert keyring.verify(MESSAGE + b"!", keyring.sign(MESSAGE)) is False
    forged = small_order_r_signature(SEED, MESSAGE)
    # The lenient module function takes it, so only strictness refuses it.
    assert tavro.verify(PyPublicKey(PUBLIC), MESSAGE, PySignature(forged)) is True
    assert keyring.verify(MESSAGE, forged) is False


KEYRING_ERRORS = [
    (lambda k: k.verify(MESSAGE, bytes(63)), 2000, "Invalid signature length: expected 64 bytes, got 63"),
    (lambda k: k.verify(MESSAGE, bytes(65)), 2000, "Invalid signature length: expected 64 bytes, got 65"),
    (lambda k: k.set_active_keypair(7), 2001, "Keyring error: Keypair not found"),
    (lambda k: k.sign_with_keypair(MESSAGE, 3), 2001, "Keyring error: Keypair index 3 not found"),
    (lambda k: k.sign_with_keypair(MESSAGE, 2**32 - 1), 2001, "Keyring error: Keypair index 4294967295 not found"),
]


@pytest.mark.parametrize("call, code, text", KEYRING_ERRORS)
def test_keyring_errors(call, code, text):
    keyring = Keyring("main", SEED + PUBLIC)
    assert coded(lambda: call(keyring)) == (code, text)
    # Nothing changed: the same pair still signs.
    assert keyring.sign(MESSAGE) == SigningKey(SEED).sign(MESSAGE).signature


def test_keyring_index_conversions():
    keyring = Keyring("main", SEED + PUBLIC)
    for index in [-1, 2**32]:
        with pytest.raises(OverflowError):
            keyring.set_active_keypair(index)
        with pytest.raises(OverflowError):
            keyring.get_keypair_info(index)
    with pytest.raises(TypeError, match="keypair_index"):
        keyring.sign_with_keypair(MESSAGE, 1.0)
    assert keyring.set_active_keypair(0) is None
    assert keyring.sign_with_keypair(MESSAGE, False) == keyring.sign(MESSAGE)


# --- Wallet ----------------------------------------------------------------------

WALLET_ERRORS = [
    (lambda w: w.set_active_account(1), "Account index 1 not found"),
    (lambda w: w.sign_with_account(MESSAGE, 1), "Account index 1 not found"),
    (lambda w: w.sign_with_account(MESSAGE, 4294967295), "Account index 4294967295 not found"),
]


@pytest.mark.parametrize("call, text", WALLET_ERRORS)
def test_wallet_errors(call, text):
    assert coded(lambda: call(Wallet("main", SEED + PUBLIC))) == (2001, text)


def test_wallet_knows_account_zero_only():
    wallet = Wallet("main", SEED + PUBLIC)
    text = str(PyPublicKey(PUBLIC))
    assert wallet.sign_with_account(MESSAGE, 0) == wallet.sign(MESSAGE)
    assert wallet.set_active_account(0) is None
    assert wallet.get_account(0) is None and wallet.get_account(5) is None
    assert wallet.get_accounts() == [text] and wallet.list_accounts() == [0]
    assert wallet.get_public_key_string() == text
    # The wallet's narrower face: no keyring-only members.
    for name in ["pubkey", "verify", "list_keypairs", "get_keypair_info", "set_active_keypair",
                 "sign_with_keypair", "get_keypair"]:
        assert not hasattr(wallet, name)


def test_weak_references_reach_keyring_and_wallet(cls):
    keyring = cls("main", SEED + PUBLIC)
    reference = weakref.ref(keyring)
    assert reference() is keyring
    del keyring
    assert reference() is None


# --- Members: order, text signatures, docs ----------------------------------------

KEYRING_MEMBERS = [
    ("get_public_key_string()", "Get the active keypair's public key as a base58 string"),
    ("get_public_key()", "Get the active keypair's public key as PyPublicKey"),
    ("pubkey()", "Active keypair's public key as bytes (contract method)."),
    ("sign(message)", "Sign a message with the active keypair"),
    ("get_mnemonic()", "Get the keyring's mnemonic phrase if available"),
    ("get_keypairs()", "Get all keypair public keys as base58 strings"),
    ("list_keypairs()", "List all keypair indices"),
    ("sign_message(message)", "Sign a message with the keyring's active keypair"),
    ("verify(message, sig)", "Verify a signature with the active keypair."),
    ("pubkey_string()", "Active keypair's public key as base58 string (contract method)."),
    ("get_keypair_info(index)", "Get public metadata for a keypair by index."),
    ("get_keypairs_info()", "Get public metadata for all keypairs, sorted by ascending index."),
    ("set_active_keypair(keypair_index)", "Set the active keypair by index (facade operation)."),
    ("sign_with_keypair(message, keypair_index)", "Sign with a specific keypair by index."),
    ("get_keypair(keypair_index)", "Get keypair by index"),
    ("get_accounts()", "Deprecated: Use get_keypairs() instead"),
    ("list_accounts()", "Deprecated: Use list_keypairs() instead"),
]
WALLET_MEMBERS = [
    ("get_public_key_string()", "Get the active account's public key as a base58 string"),
    ("get_public_key()", "Get the active account's public key as PyPublicKey"),
    ("sign(message)", "Sign a message with the active account's keypair"),
    ("get_mnemonic()", "Get the wallet's mnemonic phrase if available"),
    ("get_accounts()", "Get all account public keys as base58 strings"),
    ("list_accounts()", "List all account indices"),
    ("sign_message(message)", "Sign a message with the wallet's active keypair"),
    ("set_active_account(account_index)", "Set the active account by index"),
    ("sign_with_account(message, account_index)", "Sign with a specific account"),
    ("get_account(account_index)", "Get account by index"),
]


@pytest.mark.parametrize("cls, members, name_doc", [(Keyring, KEYRING_MEMBERS, "Get the keyring name"),
                                                    (Wallet, WALLET_MEMBERS, "Get the wallet name")])
def test_members_in_declaration_order(cls, members, name_doc):
    declared = [name for name in vars(cls) if not name.startswith("__") and name != "name"]
    assert declared == [signature.partition("(")[0] for signature, _ in members]
    assert cls.name.__doc__ == name_doc
    for signature, doc in members:
        name, _, parameters = signature.partition("(")
        method = getattr(cls, name)
        assert method.__text_signature__ == "($self" + (", " if parameters != ")" else "") + parameters
        assert method.__doc__ == doc


def test_class_docs():
    assert Keyring.__doc__ == (
        "Python-compatible wrapper for Keyring (formerly Wallet)\n\n"
        "A keyring manages cryptographic keys used for signing blockchain transactions.\n"
        "It maintains multiple derived keypairs and tracks which one is currently active\n"
        "for signing operations.\n\n"
        "Note: A keyring does NOT store assets or balances. Balances exist on-chain and are\n"
        "queried via RPC using the public keys from the keyring's derived keypairs.")
    assert Wallet.__doc__ == "Deprecated: Use PyKeyring instead"


# --- The mnemonic functions -------------------------------------------------------

def slip10_public_key(phrase):
    seed = Bip39SeedGenerator(phrase).Generate("")
    node = Bip32Slip10Ed25519.FromSeed(seed).DerivePath("m/44'/756'/0'/0'")
    return node.PublicKey().RawCompressed().ToBytes()[1:]


@pytest.mark.parametrize("create, recover, cls", [
    (tavro.create_keyring_with_mnemonic, tavro.recover_keyring_from_mnemonic, Keyring),
    (tavro.create_wallet_with_mnemonic, tavro.recover_wallet_from_mnemonic, Wallet),
])
def test_create_then_recover_gives_the_same_key(create, recover, cls):
    created = create("first")
    assert type(created) is tuple and len(created) == 2
    keyring, phrase = created
    assert type(keyring) is cls and type(phrase) is str
    assert len(phrase.split()) == 12 and Mnemonic("english").check(phrase)
    assert keyring.get_mnemonic() == phrase
    assert keyring.name == "first"

    recovered = recover("second", phrase)
    assert type(recovered) is cls and recovered.name == "second"
    public = slip10_public_key(phrase)
    assert keyring.get_public_key().to_bytes() == recovered.get_public_key().to_bytes() == public
    assert tavro.keypair_from_mnemonic(phrase)[32:] == public
    for made in [keyring, recovered]:
        pair_info = Keyring("x", tavro.keypair_from_mnemonic(phrase)).get_keypair_info(0)
        assert made.get_public_key_string() == pair_info["pubkeyString"]


def test_the_mnemonic_functions_store_no_derivation_path():
    created, phrase = tavro.create_keyring_with_mnemonic("main")
    for keyring in [created, tavro.recover_keyring_from_mnemonic("main", phrase)]:
        assert keyring.get_keypair_info(0)["derivationPath"] is None
        assert keyring.get_keypair(0).derivation_path() is None


def test_recover_keeps_the_phrase_as_passed():
    phrase = Mnemonic("english").to_mnemonic(bytes(range(16)))
    keyring = tavro.recover_keyring_from_mnemonic("main", phrase)
    assert keyring.get_mnemonic() == phrase
    assert keyring.get_public_key().to_bytes() == slip10_public_key(phrase)


def wrong_checksum(phrase):
    words = phrase.split()
    for candidate in Mnemonic("english").wordlist:
        attempt = " ".join(words[:-1] + [candidate])
        if not Mnemonic("english").check(attempt):
            return attempt
    raise AssertionError("unreachable")


@pytest.mark.parametrize("recover", [tavro.recover_keyring_from_mnemonic, tavro.recover_wallet_from_mnemonic])
@pytest.mark.parametrize("phrase, text", [
    (wrong_checksum("abandon " * 11 + "about"), "[Wallet:3006] Invalid mnemonic: invalid checksum"),
    ("abandon " * 11 + "zzz", None),
    ("", None),
])
def test_bad_phrases_raise_the_bracket_form(recover, phrase, text):
    raised = bracketed(lambda: recover("main", phrase))
    assert raised.startswith("[Wallet:") and "Invalid mnemonic: " in raised
    assert text is None or raised == text


@pytest.mark.parametrize("call, parameter", [
    (lambda: tavro.create_keyring_with_mnemonic(b"main"), "name"),
    (lambda: tavro.recover_keyring_from_mnemonic("main", b"abandon"), "mnemonic"),
    (lambda: tavro.recover_wallet_from_mnemonic(1, "abandon"), "name"),
])
def test_mnemonic_function_argument_types(call, parameter):
    with pytest.raises(TypeError, match=parameter):
        call()


FUNCTION_DOCS = [
    ("create_keyring_with_mnemonic(name)", "Create a keyring with mnemonic for recovery"),
    ("recover_keyring_from_mnemonic(name, mnemonic)", "Recover a keyring from an existing mnemonic phrase"),
    ("create_wallet_with_mnemonic(name)", "Deprecated: Use create_keyring_with_mnemonic instead"),
    ("recover_wallet_from_mnemonic(name, mnemonic)", "Deprecated: Use recover_keyring_from_mnemonic instead"),
]


@pytest.mark.parametrize("signature, doc", FUNCTION_DOCS)
def test_mnemonic_function_signatures_and_docs(signature, doc):
    name, _, parameters = signature.partition("(")
    function = getattr(tavro, name)
    assert function.__text_signature__ == "(" + parameters
    assert function.__doc__ == doc
