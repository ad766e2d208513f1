"""PyProgramInvocation: the transaction the local ledger node receives from an
invocation, decoded here and its signature checked with PyNaCl; the local
simulation and its line on descriptor 1; single use and argument checks."""

import base64

import pytest
from nacl.signing import SigningKey, VerifyKey

import _tavro_py_cdk as tavro
from _tavro_py_cdk import (Keyring, PyInstruction, PyProgramInvocation, PyPublicKey, TavroException,
                           Wallet)
from ledger.wire import b58decode, decode_message, decode_transaction
from raised import bracketed

CONSUMED = "[Program:5004] Invocation has been consumed"


@pytest.fixture
def client(node):
    return tavro.PyHttpRpcClient(node.url)


def key(seed):
    return PyPublicKey(bytes(SigningKey(bytes([seed]) * 32).verify_key))


def keypair_bytes(signer):
    return bytes(signer) + bytes(signer.verify_key)


@pytest.fixture
def payer(node):
    keyring = Keyring("payer", keypair_bytes(SigningKey.generate()))
    node.control("fund", pubkey=keyring.get_public_key_string(), amount=10**12)
    return keyring


def test_invoke_sends_one_transaction_signed_by_the_payer(node, client, payer):
    program, writable, readonly = key(1), key(2), key(3)
    # The one signer is the payer: its meta merges into the fee payer's key.
    signer = payer.get_public_key()
    invocation = PyProgramInvocation(program)
    assert invocation.add_writable_account(writable) is None
    invocation.add_readonly_account(readonly)
    invocation.add_signer_account(signer, False)
    invocation.with_data(b"first")
    invocation.with_data([9, 8, 7])
    signature = invocation.invoke_with_keyring(client, payer)

    sent = node.control("requests", method="sendTransaction")
    assert len(sent) == 1
    raw = base64.b64decode(sent[0]["params"][0]["transaction"])
    transaction = decode_transaction(raw)
    message = transaction.message
    payer_key = b58decode(payer.get_public_key_string())
    # One signature, the payer's, over the message; the text returned is its Base58 form.
    assert len(transaction.signatures) == 1
    VerifyKey(payer_key).verify(raw[65:], transaction.signatures[0])
    assert tavro.PySignature.from_string(signature).to_bytes() == transaction.signatures[0]
    assert message.account_keys[0] == payer_key
    assert len(node.control("requests", method="getRecentValidatorConfigHash")) == 1
    assert message.config_hash_prefix == client.get_config_hash_prefix()
    assert len(message.instructions) == 1
    instruction = message.instructions[0]
    keys = message.account_keys
    assert keys[instruction.program_id_index] == program.to_bytes()
    metas = [(keys[i], message.is_signer(i), message.is_writable(i)) for i in instruction.accounts]
    assert metas == [(writable.to_bytes(), False, True), (readonly.to_bytes(), False, False),
                     (payer_key, True, True)]
    assert instruction.data == bytes([9, 8, 7])
    assert bracketed(lambda: invocation.invoke_with_keyring(client, payer)) == CONSUMED


def test_another_signer_gets_no_signature_and_the_node_refuses_it(node, client, payer):
    invocation = PyProgramInvocation(key(1))
    invocation.add_signer_account(key(4), True)
    invocation.with_data(b"\x01")
    assert bracketed(lambda: invocation.invoke_with_keyring(client, payer)) == \
        "[Network:2003] invalid transaction: signature count does not match the header"
    sent = node.control("requests", method="sendTransaction")
    raw = base64.b64decode(sent[0]["params"][0]["transaction"])
    assert raw[0] == 1  # one signature
    assert decode_message(raw[65:]).num_required_signatures == 2


def test_invoke_with_a_wallet_and_empty_data_still_sends(node, client):
    wallet = Wallet("wallet", keypair_bytes(SigningKey.generate()))
    node.control("fund", pubkey=wallet.get_public_key_string(), amount=10**12)
    invocation = PyProgramInvocation(key(5))
    signature = invocation.invoke(client, wallet)
    assert len(tavro.PySignature.from_string(signature).to_bytes()) == 64
    transaction = decode_transaction(
        base64.b64decode(node.control("requests", method="sendTransaction")[0]["params"][0]["transaction"]))
    assert transaction.message.instructions[0].data == b""


def test_a_failed_invoke_consumes_the_invocation(node, client, payer):
    node.control("script", method="sendTransaction", reply={"error": {"code": -32002, "message": "rate limited"}},
                 count=1)
    invocation = PyProgramInvocation(key(1))
    invocation.with_data(b"x")
    assert bracketed(lambda: invocation.invoke_with_keyring(client, payer)) == "[Network:2004] rate limited"
    assert bracketed(lambda: invocation.add_readonly_account(key(2))) == CONSUMED


@pytest.mark.parametrize("simulate", ["simulate_with_keyring", "simulate"])
def test_simulation_prints_its_line_on_descriptor_one_and_sends_nothing(node, capfd, simulate):
    payer_class = Keyring if simulate == "simulate_with_keyring" else Wallet
    payer = payer_class("payer", keypair_bytes(SigningKey.generate()))
    invocation = PyProgramInvocation(key(1))
    invocation.add_writable_account(key(2))
    invocation.with_data(b"\x01")
    assert getattr(invocation, simulate)(payer) is None
    assert capfd.readouterr().out == "Program invocation simulation passed\n"
    assert node.control("requests") == []
    assert bracketed(lambda: getattr(invocation, simulate)(payer)) == CONSUMED


def test_simulating_empty_data_fails_and_prints_nothing(capfd):
    invocation = PyProgramInvocation(key(1))
    payer = Keyring("payer", keypair_bytes(SigningKey.generate()))
    assert bracketed(lambda: invocation.simulate_with_keyring(payer)) == \
        "[InvalidInput:1004] Instruction data is empty"
    assert capfd.readouterr().out == ""
    assert bracketed(lambda: invocation.with_data(b"x")) == CONSUMED


def test_into_instruction_hands_over_everything_once():
    invocation = PyProgramInvocation(key(1))
    invocation.add_readonly_account(key(2))
    invocation.add_writable_account(key(2))
    invocation.add_account(key(3), True, True)
    invocation.with_data(bytearray(b"\x05\x06"))
    instruction = invocation.into_instruction()
    assert isinstance(instruction, PyInstruction)
    assert instruction.program_id.to_bytes() == key(1).to_bytes()
    assert [(m.pubkey.to_bytes(), m.is_signer, m.is_writable) for m in instruction.accounts] == [
        (key(2).to_bytes(), False, False), (key(2).to_bytes(), False, True), (key(3).to_bytes(), True, True)]
    assert instruction.data == b"\x05\x06"
    assert bracketed(invocation.into_instruction) == CONSUMED

    empty = PyProgramInvocation(key(7)).into_instruction()
    assert (empty.accounts, empty.data) == ([], b"")


def test_argument_errors_leave_the_invocation_open():
    invocation = PyProgramInvocation(key(1))
    for call, parameter, error in [
        (lambda: invocation.add_account(key(2), 1, True), "is_signer", TypeError),
        (lambda: invocation.add_signer_account(bytes(32), True), "pubkey", TypeError),
        (lambda: invocation.with_data("text"), "data", TypeError),
        (lambda: invocation.with_data([256]), "data", OverflowError),
        (lambda: invocation.simulate(Keyring("k", keypair_bytes(SigningKey.generate()))), "payer", TypeError),
    ]:
        with pytest.raises(error) as raised:
            call()
        assert f"while processing '{parameter}'" in getattr(raised.value, "__notes__", [])
    assert invocation.add_signer_account(key(2), False) is None
    assert invocation.into_instruction().accounts[0].is_signer is True


def test_the_class_face():
    assert PyProgramInvocation.__text_signature__ == "(program_id)"
    assert PyProgramInvocation.__doc__ == "Python-compatible wrapper for ProgramInvocation"
    methods = [name for name in vars(PyProgramInvocation) if not name.startswith("_")]
    assert methods == ["add_account", "add_readonly_account", "add_writable_account", "add_signer_account",
                       "with_data", "invoke_with_keyring", "invoke", "simulate_with_keyring", "simulate",
                       "into_instruction"]
    assert PyProgramInvocation.add_signer_account.__text_signature__ == "($self, pubkey, is_writable)"
    assert PyProgramInvocation.simulate.__doc__ == "Deprecated: Use simulate_with_keyring instead"
    with pytest.raises(TypeError):
        PyProgramInvocation(bytes(32))
