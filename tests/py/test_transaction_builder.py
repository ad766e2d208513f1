"""PyTransactionBuilder: transactions it signs decoded by an independent
decoder (struct) and verified with PyNaCl; its failures, its argument types
and its setters that return None."""

import struct

import pytest
from nacl.signing import SigningKey, VerifyKey

import _tavro_py_cdk as tavro
from _tavro_py_cdk import Keyring, PyAccountMeta, PyInstruction, PyPublicKey, PyTransactionBuilder, TavroException, Wallet
from raised import bracketed
from test_transaction_wire import SYSTEM_PROGRAM, decode, expected_order

PAYER_SEED = bytes([0x21] * 32)
PAYER = bytes(SigningKey(PAYER_SEED).verify_key)
RECIPIENT = bytes([0xEE] * 32)


def keyring(cls=Keyring, seed=PAYER_SEED):
    return cls("payer", seed + bytes(32))


def transfer_builder(amount=1_500_000_000, valid_from=1_700_000_000_123, prefix=0x0102030405060708):
    builder = PyTransactionBuilder(PyPublicKey(PAYER), valid_from, prefix)
    builder.add_transfer_instruction(PyPublicKey(PAYER), PyPublicKey(RECIPIENT), amount)
    return builder


@pytest.mark.parametrize("amount, valid_from, prefix, occ", [
    (1_500_000_000, 1_700_000_000_123, 0x0102030405060708, False),
    (2**64 - 1, -(2**63), 2**64 - 1, True),
    (0, 2**63 - 1, 0, False),
])
def test_a_signed_transfer_decodes_and_verifies(amount, valid_from, prefix, occ):
    builder = transfer_builder(amount, valid_from, prefix)
    assert builder.with_occ(occ) is None
    tx = decode(builder.sign_with_keyring(keyring()))

    assert tx["keys"] == [PAYER, RECIPIENT, SYSTEM_PROGRAM]
    assert tx["header"] == (1, 0, 1)
    assert (tx["valid_from"], tx["prefix"], tx["occ"]) == (valid_from, prefix, int(occ))
    assert tx["instructions"] == [(2, [0, 1], struct.pack("<IQ", 2, amount))]
    assert len(tx["signatures"]) == 1
    VerifyKey(PAYER).verify(tx["message"], tx["signatures"][0])
    assert tx["message"] == builder.build()


def test_any_instruction_is_written_with_its_metas_and_data():
    program = bytes([0x55] * 32)
    other = bytes([0x03] * 32)
    instruction = PyInstruction(PyPublicKey(program),
                                [PyAccountMeta(PyPublicKey(other), False, True),
                                 PyAccountMeta(PyPublicKey(PAYER), True, False)], b"\x01\x02\x03")
    builder = PyTransactionBuilder(PyPublicKey(PAYER), 7, 9)
    assert builder.add_instruction(instruction) is None
    tx = decode(builder.sign_with_keyring(keyring()))
    assert tx["keys"] == [PAYER, other, program]
    assert tx["instructions"] == [(2, [1, 0], b"\x01\x02\x03")]
    VerifyKey(PAYER).verify(tx["message"], tx["signatures"][0])


def test_the_builder_keeps_its_value_across_calls():
    builder = PyTransactionBuilder(PyPublicKey(PAYER), 1, 2)
    assert decode(b"\x00" + builder.build())["instructions"] == []  # nothing added yet
    builder.add_transfer_instruction(PyPublicKey(PAYER), PyPublicKey(RECIPIENT), 5)
    signer = keyring()
    first = builder.sign_with_keyring(signer)
    assert builder.sign_with_keyring(signer) == first  # Ed25519 is deterministic
    assert len(decode(first)["instructions"]) == 1
    builder.add_transfer_instruction(PyPublicKey(PAYER), PyPublicKey(RECIPIENT), 6)
    assert len(decode(builder.sign_with_keyring(signer))["instructions"]) == 2


def test_setters_return_none_and_repr_is_constant():
    builder = PyTransactionBuilder(PyPublicKey(PAYER), 1, 2)
    assert repr(builder) == "PyTransactionBuilder(instructions=TBD)"
    results = [builder.add_transfer_instruction(PyPublicKey(PAYER), PyPublicKey(RECIPIENT), n) for n in range(3)]
    results += [builder.with_occ(True), builder.with_account_index(0)]
    assert results == [None] * 5
    assert repr(builder) == "PyTransactionBuilder(instructions=TBD)"


def test_the_wallet_methods_sign_like_the_keyring_ones():
    builder = transfer_builder()
    signed = builder.sign_with_keyring(keyring())
    assert builder.sign(keyring(Wallet)) == signed
    assert builder.sign_with_keypair(keyring(), 0) == signed
    assert builder.sign_with_account(keyring(Wallet), 0) == signed
    builder.with_account_index(0)
    assert builder.sign_with_keyring(keyring()) == signed


def test_the_signer_is_the_keyring_not_the_payer():
    # The builder signs with what the keyring holds; a keyring of another key
    # gives a signature that the payer's key refuses.
    other_seed = bytes([0x77] * 32)
    tx = decode(transfer_builder().sign_with_keyring(keyring(seed=other_seed)))
    VerifyKey(bytes(SigningKey(other_seed).verify_key)).verify(tx["message"], tx["signatures"][0])


BUILDER_ERRORS = [
    (lambda b: b.sign_with_keypair(keyring(), 5), "[Wallet:3001] Keypair index 5 not found"),
    (lambda b: b.sign_with_account(keyring(Wallet), 1), "[Wallet:3001] Keypair index 1 not found"),
    # An index above 32 bits is reported in full, never narrowed onto pair 0.
    (lambda b: (b.with_account_index(2**32), b.sign_with_keyring(keyring())),
     "[Wallet:3001] Keypair index 4294967296 not found"),
    (lambda b: (b.with_account_index(2**64 - 1), b.sign(keyring(Wallet))),
     "[Wallet:3001] Keypair index 18446744073709551615 not found"),
]


@pytest.mark.parametrize("call, text", BUILDER_ERRORS)
def test_builder_errors(call, text):
    builder = transfer_builder()
    assert bracketed(lambda: call(builder)) == text
    # A failed call leaves the builder as it was.
    builder.with_account_index(0)
    assert len(decode(builder.sign_with_keyring(keyring()))["instructions"]) == 1


def test_too_many_accounts_is_a_transaction_error():
    builder = PyTransactionBuilder(PyPublicKey(PAYER), 1, 2)
    for n in range(256):
        builder.add_transfer_instruction(PyPublicKey(PAYER), PyPublicKey(n.to_bytes(32, "big")), 1)
    assert bracketed(builder.build).startswith("[Transaction:")


def compact_u16(value):
    out = bytearray()
    while value >= 0x80:
        out.append(value & 0x7F | 0x80)
        value >>= 7
    return bytes(out + bytes([value]))


def encoded_message(valid_from, prefix, occ, instructions):
    """The message bytes by an encoder of this file's own: the key order of
    test_transaction_wire, indices from a dict, fixed fields by struct."""
    metas = [meta for program, accounts, _ in instructions for meta in accounts + [(program, False, False)]]
    keys, header = expected_order(PAYER, metas)
    index = {key: i for i, key in enumerate(keys)}
    out = struct.pack("<BBB", *header) + compact_u16(len(keys)) + b"".join(keys)
    out += struct.pack("<qQB", valid_from, prefix, occ) + compact_u16(len(instructions))
    for program, accounts, data in instructions:
        out += bytes([index[program]]) + compact_u16(len(accounts)) + bytes(index[key] for key, _, _ in accounts)
        out += compact_u16(len(data)) + data
    return out


def numbered(n):
    # Keys that differ only in their last bytes.
    return n.to_bytes(32, "big")


def transfers_to(count):
    return [(SYSTEM_PROGRAM, [(PAYER, True, True), (numbered(n), False, True)], struct.pack("<IQ", 2, n))
            for n in range(count)]


PROGRAM = bytes([0x55] * 32)
K1, K2 = bytes([0x10] * 32), bytes([0x90] * 31 + [1])
MESSAGES = {
    "duplicate keys": [
        (PROGRAM, [(K1, False, False), (K2, True, False), (K1, False, True), (K2, False, False)], b"\x01"),
        (PROGRAM, [(K2, False, True), (K1, False, False)], b""),
    ],
    "the payer and the program named as accounts": [
        (PROGRAM, [(PAYER, False, False), (PROGRAM, False, True), (K1, True, True)], b"\x07\x08"),
        (SYSTEM_PROGRAM, [(PAYER, True, True), (PROGRAM, False, False)], bytes(130)),
    ],
    "255 keys": transfers_to(253),
    "256 keys": transfers_to(254) * 2,
    "256 keys, 255 of them sign": [(PROGRAM, [(numbered(n), True, False) for n in range(254)], b"")],
}


@pytest.mark.parametrize("name", MESSAGES)
def test_messages_match_an_independent_encoder(name):
    instructions = MESSAGES[name]
    builder = PyTransactionBuilder(PyPublicKey(PAYER), -7, 2**64 - 2)
    builder.with_occ(True)
    for program, accounts, data in instructions:
        builder.add_instruction(PyInstruction(
            PyPublicKey(program), [PyAccountMeta(PyPublicKey(key), *flags) for key, *flags in accounts], data))
    message = encoded_message(-7, 2**64 - 2, 1, instructions)
    assert builder.build() == message
    signature = SigningKey(PAYER_SEED).sign(message).signature
    assert builder.sign_with_keyring(keyring()) == b"\x01" + signature + message


@pytest.mark.parametrize("accounts, text", [
    ([(numbered(n), False, False) for n in range(255)],
     "[Transaction:4002] Too many account keys: 257 (max 256)"),
    ([(numbered(n), True, False) for n in range(254)] + [(PROGRAM, True, False)],
     "[Transaction:4002] Too many accounts of one kind for the message header (max 255)"),
])
def test_messages_past_one_byte_are_refused(accounts, text):
    builder = PyTransactionBuilder(PyPublicKey(PAYER), 1, 2)
    builder.add_instruction(PyInstruction(
        PyPublicKey(PROGRAM), [PyAccountMeta(PyPublicKey(key), *flags) for key, *flags in accounts], b""))
    assert bracketed(builder.build) == text
    assert bracketed(lambda: builder.sign_with_keyring(keyring())) == text


@pytest.mark.parametrize("call, error, parameter", [
    (lambda b: b.sign_with_keyring(keyring(Wallet)), TypeError, "keyring"),
    (lambda b: b.sign_with_keypair(keyring(Wallet), 0), TypeError, "keyring"),
    (lambda b: b.sign(keyring()), TypeError, "wallet"),
    (lambda b: b.sign_with_account(keyring(), 0), TypeError, "wallet"),
    (lambda b: b.with_occ(1), TypeError, "occ"),
    (lambda b: b.with_account_index(-1), OverflowError, None),
    (lambda b: b.with_account_index(2**64), OverflowError, None),
    (lambda b: b.sign_with_keypair(keyring(), 2**32), OverflowError, None),
    (lambda b: b.add_transfer_instruction(PyPublicKey(PAYER), RECIPIENT, 1), TypeError, "to"),
    (lambda b: b.add_transfer_instruction(PyPublicKey(PAYER), PyPublicKey(RECIPIENT), 2**64), OverflowError, None),
    (lambda b: b.add_instruction(tavro.transfer_instruction), TypeError, "instruction"),
])
def test_argument_errors(call, error, parameter):
    with pytest.raises(error, match=parameter):
        call(transfer_builder())


@pytest.mark.parametrize("arguments, error", [
    ((PAYER, 1, 2), TypeError),
    ((PyPublicKey(PAYER), 2**63, 2), OverflowError),
    ((PyPublicKey(PAYER), 1, -1), OverflowError),
    ((PyPublicKey(PAYER), 1.0, 2), TypeError),
])
def test_constructor_argument_errors(arguments, error):
    with pytest.raises(error):
        PyTransactionBuilder(*arguments)


MEMBERS = [
    ("add_instruction(instruction)", "Add an instruction to the transaction"),
    ("add_transfer_instruction(from, to, nubrel)", "Add a transfer instruction to the transaction"),
    ("with_occ(occ)", "Specifies whether the transaction should be executed with the OCC scheduler."),
    ("with_account_index(account_index)", "Set the account index to use for signing"),
    ("build()", "Build the transaction message without signing it"),
    ("sign_with_keyring(keyring)", "Build and sign the transaction with a keyring"),
    ("sign_with_keypair(keyring, keypair_index)", "Build and sign the transaction with a specific keypair from the keyring"),
    ("sign(wallet)", "Deprecated: Use sign_with_keyring instead"),
    ("sign_with_account(wallet, account_index)", "Deprecated: Use sign_with_keypair instead"),
]


def test_members_in_declaration_order():
    declared = [name for name in vars(PyTransactionBuilder) if not name.startswith("__")]
    assert declared == [signature.partition("(")[0] for signature, _ in MEMBERS]
    for signature, doc in MEMBERS:
        name, _, parameters = signature.partition("(")
        method = getattr(PyTransactionBuilder, name)
        assert method.__text_signature__ == "($self" + (", " if parameters != ")" else "") + parameters
        assert method.__doc__ == doc
