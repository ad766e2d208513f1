"""The value classes: Base58 forms against the base58 package, the coded
errors of constructors and from_string, reprs, properties and the absence of
value equality."""

import random
import weakref

import base58
import pytest

import _tavro_py_cdk as tavro
from _tavro_py_cdk import (PyAccountMeta, PyHash, PyInstruction, PyLoaderType, PyPublicKey, PySignature,
                           TavroException)

rng = random.Random(8)

# class, its size, and the Base58 text length limit.
BASE58_CLASSES = [(PyHash, 32, 44), (PyPublicKey, 32, 44), (PySignature, 64, 88)]


@pytest.mark.parametrize("cls, size, _", BASE58_CLASSES)
@pytest.mark.parametrize("fill", ["zeros", "ones", "random", "leading-zeros"])
def test_base58_round_trip_matches_the_base58_package(cls, size, _, fill):
    data = {
        "zeros": bytes(size),
        "ones": b"\xff" * size,
        "random": rng.randbytes(size),
        "leading-zeros": bytes(3) + rng.randbytes(size - 3),
    }[fill]
    value = cls(data)
    text = base58.b58encode(data).decode()
    assert str(value) == text
    assert repr(value) == f"{cls.__name__}('{text}')"
    assert value.to_bytes() == data
    assert cls.from_string(text).to_bytes() == data


def test_the_zero_key_reads_as_32_ones():
    key = PyPublicKey(bytes(32))
    assert str(key) == "1" * 32
    assert repr(key) == "PyPublicKey('" + "1" * 32 + "')"
    # The text of the all-zero key parses back like any other.
    assert PyPublicKey.from_string("1" * 32).to_bytes() == bytes(32)


@pytest.mark.parametrize("cls", [PyHash, PyPublicKey, PySignature])
@pytest.mark.parametrize("argument", [bytearray(range(32)), list(range(32)), tuple(range(64))])
def test_constructors_take_any_byte_sequence(cls, argument):
    size = 64 if cls is PySignature else 32
    data = bytes(argument)[:size].ljust(size, b"\x07")
    assert cls(type(argument)(data)).to_bytes() == data


CODED_ERRORS = [
    (PyHash, b"abc", 1002, "Invalid hash length: must be 32 bytes, got 3"),
    (PyHash, bytes(33), 1002, "Invalid hash length: must be 32 bytes, got 33"),
    (PyPublicKey, bytes(31), 1002, "Invalid public key length: must be 32 bytes, got 31"),
    (PyPublicKey, b"", 1002, "Invalid public key length: must be 32 bytes, got 0"),
    (PySignature, bytes(63), 1002, "Invalid signature length: must be 64 bytes, got 63"),
    (PyHash.from_string, "1" * 45, 1003, "string decoded to wrong size for hash"),
    (PyHash.from_string, "1" * 31, 1003, "string decoded to wrong size for hash"),
    (PyHash.from_string, "0" * 32, 1003, "failed to decoded string to hash"),
    (PyPublicKey.from_string, "", 1003, "Empty string cannot be parsed as PublicKey"),
    (PyPublicKey.from_string, "1" * 45, 1003, "String is the wrong size"),
    (PyPublicKey.from_string, "z" * 44, 1003, "Invalid Base58 string"),  # too large for 32 bytes
    (PyPublicKey.from_string, "l" * 32, 1003, "Invalid Base58 string"),
    (PySignature.from_string, "1" * 89, 1003, "string decoded to wrong size for signature"),
    (PySignature.from_string, "I" * 88, 1003, "failed to decode string to signature"),
]


@pytest.mark.parametrize("make, argument, code, message", CODED_ERRORS)
def test_coded_errors(make, argument, code, message):
    with pytest.raises(TavroException) as raised:
        make(argument)
    error = raised.value
    assert str(error) == message
    assert (error.code, error.message, error.category) == (code, message, "Unknown")


key = PyPublicKey(bytes(range(32)))
meta = PyAccountMeta(key, True, False)

TYPE_ERRORS = [
    lambda: PyHash("1" * 32),  # a str is not bytes
    lambda: PyPublicKey(None),
    lambda: PyPublicKey([256] + [0] * 31),  # not a byte value: OverflowError
    lambda: PyPublicKey.from_string(b"1" * 32),
    lambda: PyAccountMeta(meta, True, True),  # a meta where a key is expected
    lambda: PyAccountMeta(key, 1, True),  # an int is not a bool
    lambda: PyAccountMeta(key, True, None),
    lambda: PyInstruction(key, "ab", b""),  # a str is not a list of metas
    lambda: PyInstruction(key, [key], b""),
    lambda: PyInstruction(key.to_bytes(), [], b""),
    lambda: PyInstruction(key, [], "data"),
]


@pytest.mark.parametrize("call", TYPE_ERRORS)
def test_wrong_argument_types_are_binding_errors(call):
    with pytest.raises((TypeError, OverflowError)) as raised:
        call()
    assert not isinstance(raised.value, TavroException)


def test_signature_has_a_length_and_no_other_class_does():
    assert len(PySignature(bytes(64))) == 64
    for value in [PyHash(bytes(32)), key, meta, PyInstruction(key, [], b"")]:
        with pytest.raises(TypeError):
            len(value)


@pytest.mark.parametrize("value", [PyHash(bytes(32)), key, PySignature(bytes(64))])
def test_no_conversion_through_bytes(value):
    with pytest.raises(TypeError):
        bytes(value)


@pytest.mark.parametrize("cls", [PyHash, PyPublicKey, PySignature, PyAccountMeta, PyInstruction, PyLoaderType,
                                 tavro.SecretSharingPubkey, tavro.DerivedKeypair, tavro.Account, tavro.PyConfig])
def test_classes_carry_no_module_qualifier(cls):
    assert cls.__module__ == "builtins"
    assert repr(cls) == f"<class '{cls.__name__}'>"


def test_no_value_equality_or_hashing():
    first, second = PyPublicKey(bytes(32)), PyPublicKey(bytes(32))
    assert first.to_bytes() == second.to_bytes()
    assert first != second and not (first == second)
    assert first == first
    assert len({first, second}) == 2


def test_instances_take_no_new_attributes_and_properties_are_read_only():
    with pytest.raises(AttributeError):
        key.foo = 1
    with pytest.raises(AttributeError):
        meta.is_signer = False
    with pytest.raises(TypeError):
        weakref.ref(key)


def test_account_meta():
    assert meta.is_signer is True and meta.is_writable is False
    assert meta.pubkey.to_bytes() == key.to_bytes()
    assert meta.pubkey is not meta.pubkey  # a new key on every read
    assert repr(meta) == f"PyAccountMeta(pubkey='{key}', is_signer=true, is_writable=false)"
    assert repr(PyAccountMeta(key, False, True)).endswith("is_signer=false, is_writable=true)")


def test_instruction_copies_in_and_out():
    other = PyPublicKey(bytes([9] * 32))
    metas = [PyAccountMeta(other, False, True), meta]
    instruction = PyInstruction(key, metas, bytearray(range(12)))
    metas.clear()
    assert repr(instruction) == f"PyInstruction(program_id='{key}', accounts=2, data_len=12)"
    assert instruction.program_id.to_bytes() == key.to_bytes()
    assert instruction.data == bytes(range(12)) and type(instruction.data) is bytes

    accounts = instruction.accounts
    assert [(m.pubkey.to_bytes(), m.is_signer, m.is_writable) for m in accounts] == [
        (other.to_bytes(), False, True), (key.to_bytes(), True, False)]
    accounts.pop()
    assert len(instruction.accounts) == 2
    assert instruction.accounts is not instruction.accounts
    # Any sequence of metas and of byte values will do.
    assert repr(PyInstruction(key, (meta,), [1, 2, 3])).endswith("accounts=1, data_len=3)")


def test_loader_type():
    riscv = PyLoaderType.RiscV
    assert riscv is PyLoaderType.RiscV
    assert int(riscv) == 0
    assert repr(riscv) == "PyLoaderType.RiscV"
    assert type(riscv) is PyLoaderType


# Doc texts of the members, as help() shows them.
MEMBER_DOCS = [
    (PyHash.from_string, "from_string(s)", "Create a Hash from a base58 string"),
    (PyHash.to_bytes, "to_bytes($self)", "Get the Hash as bytes"),
    (PyPublicKey.from_string, "from_string(s)", "Create a PublicKey from a base58 string"),
    (PyPublicKey.to_bytes, "to_bytes($self)", "Get the PublicKey as bytes"),
    (PySignature.from_string, "from_string(s)", "Create a Signature from a base58 string"),
    (PySignature.to_bytes, "to_bytes($self)", "Get the Signature as bytes"),
    (tavro.DerivedKeypair.pubkey_string, "pubkey_string($self)", "Get the keypair public key as a base58 string"),
    (tavro.DerivedKeypair.derivation_path, "derivation_path($self)", "Get the derivation path if available"),
    (tavro.DerivedKeypair.sign, "sign($self, message)", "Sign a message with this keypair"),
    (tavro.Account.sign, "sign($self, message)", "Sign a message with this account's keypair"),
]


@pytest.mark.parametrize("member, signature, doc", MEMBER_DOCS)
def test_member_docs(member, signature, doc):
    name, _, parameters = signature.partition("(")
    assert member.__name__ == name
    assert member.__text_signature__ == "(" + parameters
    assert member.__doc__ == doc


PROPERTY_DOCS = [
    (PyAccountMeta, "pubkey", "Get the public key"),
    (PyAccountMeta, "is_signer", "Check if this account is a signer"),
    (PyAccountMeta, "is_writable", "Check if this account is writable"),
    (PyInstruction, "program_id", "Get the program ID"),
    (PyInstruction, "accounts", "Get the accounts"),
    (PyInstruction, "data", "Get the instruction data"),
    (tavro.SecretSharingPubkey, "public_key", "The compressed 32-byte Ristretto public key, as hex."),
    (tavro.SecretSharingPubkey, "epoch", "The active epoch this threshold key belongs to."),
    (tavro.DerivedKeypair, "index", "Get the keypair index"),
    (tavro.DerivedKeypair, "pubkey", "Get the keypair public key as a PyPublicKey"),
    (tavro.Account, "index", "Get the account index"),
    (tavro.Account, "pubkey", "Get the account public key as a PyPublicKey"),
]


@pytest.mark.parametrize("cls, name, doc", PROPERTY_DOCS)
def test_property_docs(cls, name, doc):
    assert vars(cls)[name].__doc__ == doc


def test_class_docs_of_the_classes_python_cannot_construct():
    assert tavro.DerivedKeypair.__doc__.splitlines()[1:] == [
        "",
        "A derived keypair contains a single Ed25519 keypair with its derivation metadata.",
        "This is NOT an on-chain account - it's the cryptographic material used to sign",
        "transactions that interact with on-chain accounts.",
    ]
    lines = tavro.SecretSharingPubkey.__doc__.splitlines()
    assert lines[1] == "" and len(lines) == 5
    assert "get_secret_sharing_pubkey" in lines[2] and "encrypt_secret" in lines[3] and "epoch" in lines[4]
