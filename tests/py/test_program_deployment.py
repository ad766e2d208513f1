"""PyProgramDeployment on the local ledger node: what the ledger holds after a
deploy, the order of the chunk writes in the node's request log, the redeploy
path, the program-path rule, single use and the setters."""

import base64
import os

import pytest
from nacl.signing import SigningKey

import _tavro_py_cdk as tavro
from _tavro_py_cdk import Keyring, PyLoaderType, PyProgramDeployment, PyPublicKey, TavroException, Wallet
from ledger.wire import b58decode, b58encode, decode_transaction
from raised import bracketed, coded

RISC_V = b58decode("RiscVLoader11111111111111111111111111111111")
CHUNK = 3700
BATCH = 25
WRITE, SET_LENGTH, DEPLOY, RETRACT = 0, 2, 3, 4


@pytest.fixture
def client(node):
    return tavro.PyHttpRpcClient(node.url)


def new_keypair():
    signer = SigningKey.generate()
    return bytes(signer) + bytes(signer.verify_key)


@pytest.fixture
def payer(node):
    keyring = Keyring("payer", new_keypair())
    node.control("fund", pubkey=keyring.get_public_key_string(), amount=10**13)
    return keyring


def program_file(tmp_path, size, name="program.pvm", seed=0):
    """A RISC-V image ("PVM" and a zero byte, then filler) of `size` bytes."""
    body = bytes((seed + i * 7) % 251 for i in range(max(size - 4, 0)))
    path = tmp_path / name
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes((b"PVM\0" + body)[:size])
    return path


def account(node, key):
    return node.control("account", pubkey=str(key))


def assert_deployed(node, key, path):
    held = account(node, key)
    assert held is not None
    assert held["owner"] == b58encode(RISC_V)
    assert held["executable"] is True
    assert base64.b64decode(held["data"])[48:] == path.read_bytes()


def sent_instructions(node):
    """(position in the request log, tag, data) of every loader instruction sent, in order."""
    out = []
    for position, request in enumerate(node.control("requests")):
        if request["method"] != "sendTransaction":
            continue
        raw = base64.b64decode(request["params"][0]["transaction"])
        transaction = decode_transaction(raw)
        keys = transaction.message.account_keys
        for instruction in transaction.message.instructions:
            if keys[instruction.program_id_index] == RISC_V:
                data = instruction.data
                out.append((position, int.from_bytes(data[:4], "little"), data, transaction))
    return out


# -- deployment on the ledger --------------------------------------------------------------------

# 4 bytes is the smallest file the check accepts (a 1-byte file is refused as too small).
@pytest.mark.parametrize("size", [4, CHUNK, CHUNK + 1, BATCH * CHUNK + 1])
def test_the_program_account_ends_up_holding_the_file(node, client, payer, tmp_path, size):
    path = program_file(tmp_path, size)
    deployment = PyProgramDeployment(str(path))
    program = deployment.deploy_with_keyring(client, payer)
    assert isinstance(program, PyPublicKey)
    assert_deployed(node, program, path)

    log = node.control("requests")
    instructions = sent_instructions(node)
    writes = [(position, data) for position, tag, data, _ in instructions if tag == WRITE]
    # One write per chunk, sent one after another, at consecutive offsets.
    chunks = -(-size // CHUNK)
    assert [int.from_bytes(data[4:8], "little") for _, data in writes] == [i * CHUNK for i in range(chunks)]
    assert b"".join(data[16:] for _, data in writes) == path.read_bytes()
    # No write of a batch goes out before every write of the batch before it
    # has been polled to its final status (one pending answer, then the final).
    signature_of = {}
    for position, _, data, transaction in instructions:
        signature_of[position] = b58encode(transaction.signatures[0])
    for batch_start in range(BATCH, chunks, BATCH):
        position = writes[batch_start][0]
        polled = [s for request in log[:position] if request["method"] == "getSignatureStatuses"
                  for s in request["params"][0]["signatures"]]
        for previous, _ in writes[batch_start - BATCH:batch_start]:
            assert polled.count(signature_of[previous]) >= 2
    # Each status request asks about one signature.
    assert all(len(r["params"][0]["signatures"]) == 1 for r in log if r["method"] == "getSignatureStatuses")
    assert [tag for _, tag, _, _ in instructions][-1] == DEPLOY


def test_a_second_deploy_on_an_executable_program_retracts_and_rewrites_it(node, client, payer, tmp_path):
    keypair = new_keypair()
    first = PyProgramDeployment(str(program_file(tmp_path, 5000, "first.pvm")))
    first.with_program_keypair(keypair)
    program = first.deploy_with_keyring(client, payer)
    node.control("clear_requests")

    path = program_file(tmp_path, 4000, "second.pvm", seed=3)
    second = PyProgramDeployment(str(path))
    second.with_program_keypair(keypair)
    assert str(second.deploy_with_keyring(client, payer)) == str(program)
    assert_deployed(node, program, path)
    # The preparation: retract, then the new length, in one transaction signed by the payer.
    instructions = sent_instructions(node)
    preparation = [tag for position, tag, _, _ in instructions if position == instructions[0][0]]
    assert preparation == [RETRACT, SET_LENGTH]
    assert len(instructions[0][3].signatures) == 1


def test_an_account_of_another_owner_is_refused_before_anything_is_sent(node, client, payer, tmp_path):
    keypair = new_keypair()
    node.control("fund", pubkey=b58encode(keypair[32:]), amount=10**9)  # a system account
    deployment = PyProgramDeployment(str(program_file(tmp_path, 100)))
    deployment.with_program_keypair(keypair)
    assert bracketed(lambda: deployment.deploy_with_keyring(client, payer)) == \
        "[Network:2003] Existing account is not owned by RISC-V Loader"
    assert node.control("requests", method="sendTransaction") == []


def test_a_chunk_the_node_fails_ends_the_deployment(node, client, payer, tmp_path):
    error = {"InstructionError": [0, "InvalidAccountData"]}
    node.control("script", method="getSignatureStatuses",
                 reply={"result": {"context": {"slot": 1}, "value": [{"slot": 1, "err": error, "executed": False}]}},
                 count=None)
    deployment = PyProgramDeployment(str(program_file(tmp_path, 2 * CHUNK)))
    text = bracketed(lambda: deployment.deploy_with_keyring(client, payer))
    writes = [t for _, tag, _, t in sent_instructions(node) if tag == WRITE]
    assert len(writes) == 2  # the batch was sent whole, and nothing after it
    assert text.startswith("[Transaction:")
    # Both waits see the failure; whichever reports first ends the batch.
    assert any(f"] Chunk {i} (signature: {b58encode(w.signatures[0])}) failed: " in text
               for i, w in enumerate(writes))


# -- the path rule ----------------------------------------------------------------------------

def test_an_empty_path_is_refused_in_the_category_bracket_form():
    assert bracketed(lambda: PyProgramDeployment("")) == "[InvalidInput:1004] Program path cannot be empty"


@pytest.mark.parametrize("relative", ["nonexistent.bin", "invalid.bin", "invalidation/program.pvm",
                                      "a-nonexistent-folder/invalid"])
def test_missing_paths_holding_the_words_are_refused_at_once(tmp_path, relative):
    path = str(tmp_path / relative)
    assert coded(lambda: PyProgramDeployment(path)) == (3001, f"Program file not found: {path}")


def test_the_words_are_matched_in_lower_case_only(node, client, payer, tmp_path):
    path = tmp_path / "Invalid" / "NonExistent.bin"
    deployment = PyProgramDeployment(str(path))  # built: the file is looked for at deploy time
    assert bracketed(lambda: deployment.deploy_with_keyring(client, payer)) == \
        f"[InvalidInput:1005] Failed to read program file '{path}': No such file or directory (os error 2)"


def test_a_real_file_under_a_folder_named_invalidation_deploys(node, client, payer, tmp_path):
    path = program_file(tmp_path / "invalidation", 300)
    program = PyProgramDeployment(str(path)).deploy_with_keyring(client, payer)
    assert_deployed(node, program, path)


@pytest.mark.parametrize("kind", ["missing", "directory", "empty", "too small", "not a program"])
def test_files_that_cannot_be_deployed_fail_at_deploy_time(node, client, payer, tmp_path, kind):
    path = tmp_path / "program.bin"
    expected = {
        "missing": f"[InvalidInput:1005] Failed to read program file '{path}': No such file or directory (os error 2)",
        "directory": f"[InvalidInput:1005] Failed to read program file '{tmp_path}': Is a directory (os error 21)",
        "empty": "[InvalidInput:1004] Program file is empty",
        "too small": "[InvalidInput:1005] Program file too small to be valid",
        "not a program": "[InvalidInput:1001] Invalid program format: expected PVM or WASM program "
                         "(got magic bytes: 7f 45 4c 46)",
    }[kind]
    if kind == "directory":
        path = tmp_path
    elif kind != "missing":
        path.write_bytes({"empty": b"", "too small": b"P", "not a program": b"\x7fELF\x02\x01"}[kind])
    deployment = PyProgramDeployment(str(path))
    assert bracketed(lambda: deployment.deploy_with_keyring(client, payer)) == expected
    # Consumed by the failed attempt.
    assert bracketed(lambda: deployment.deploy_with_keyring(client, payer)) == (
        f"ProgramDeployment for '{path}' has already been consumed. The deployment can only be used once.")
    assert node.control("requests", method="sendTransaction") == []


# -- single use and the setters ---------------------------------------------------------------

def test_a_second_deploy_is_refused_after_a_success(node, client, payer, tmp_path):
    path = program_file(tmp_path, 64)
    deployment = PyProgramDeployment(str(path))
    assert_deployed(node, deployment.deploy(client, payer_wallet(node)), path)
    for call in (lambda: deployment.deploy_with_keyring(client, payer),
                 lambda: deployment.deploy(client, payer_wallet(node))):
        assert bracketed(call) == (f"ProgramDeployment for '{path}' has already been consumed. "
                                   "The deployment can only be used once.")
    setter_text = (f"ProgramDeployment for '{path}' has already been consumed. "
                   "Create a new deployment to continue.")
    assert bracketed(lambda: deployment.with_authority(PyPublicKey(bytes(32)))) == setter_text
    assert bracketed(lambda: deployment.with_loader_type(PyLoaderType.RiscV)) == setter_text
    assert bracketed(lambda: deployment.with_program_keypair(b"short")) == setter_text


def payer_wallet(node):
    wallet = Wallet("wallet", new_keypair())
    node.control("fund", pubkey=wallet.get_public_key_string(), amount=10**13)
    return wallet


def test_the_program_address_is_that_of_the_key_pair_given(node, client, payer, tmp_path):
    keypair = new_keypair()
    deployment = PyProgramDeployment(str(program_file(tmp_path, 64)))
    assert deployment.with_program_keypair(keypair) is None
    assert deployment.deploy_with_keyring(client, payer).to_bytes() == keypair[32:]


@pytest.mark.parametrize("keypair, text", [
    (bytes(63), "Program keypair must be 64 bytes"),
    (bytes(65), "Program keypair must be 64 bytes"),
    (bytes(32) + bytes(32), "keypair bytes do not specify same pubkey as derived from their secret key"),
])
def test_refused_key_pairs_consume_the_object(tmp_path, keypair, text):
    path = str(tmp_path / "program.pvm")
    deployment = PyProgramDeployment(path)
    assert bracketed(lambda: deployment.with_program_keypair(keypair)) == text
    assert bracketed(lambda: deployment.with_authority(PyPublicKey(bytes(32)))) == (
        f"ProgramDeployment for '{path}' has already been consumed. Create a new deployment to continue.")


def test_argument_types_are_checked_before_anything_changes(tmp_path, client):
    deployment = PyProgramDeployment(str(tmp_path / "program.pvm"))
    for call, parameter in [
        (lambda: deployment.with_program_keypair(bytearray(new_keypair())), "program_keypair"),
        (lambda: deployment.with_authority(bytes(32)), "authority"),
        (lambda: deployment.with_loader_type(0), "loader_type"),
        (lambda: deployment.deploy_with_keyring(client, Wallet("w", new_keypair())), "payer"),
        (lambda: deployment.deploy(client, Keyring("k", new_keypair())), "payer"),
        (lambda: deployment.deploy_with_keyring("http://127.0.0.1:1", None), "client"),
    ]:
        with pytest.raises(TypeError) as raised:
            call()
        assert f"while processing '{parameter}'" in getattr(raised.value, "__notes__", [])
    with pytest.raises(TypeError):
        PyProgramDeployment(b"/tmp/program.pvm")
    # Still ready: a key pair is taken.
    assert deployment.with_program_keypair(new_keypair()) is None


def test_authority_and_loader_type_are_kept_and_every_loader_instruction_names_the_payer(
        node, client, payer, tmp_path):
    path = program_file(tmp_path, CHUNK + 10)
    deployment = PyProgramDeployment(str(path))
    authority = PyPublicKey(bytes(SigningKey.generate().verify_key))
    assert deployment.with_authority(authority) is None
    assert deployment.with_loader_type(PyLoaderType.RiscV) is None
    program = deployment.deploy_with_keyring(client, payer)
    assert_deployed(node, program, path)
    payer_key = b58decode(payer.get_public_key_string())
    for _, tag, _, transaction in sent_instructions(node):
        keys = transaction.message.account_keys
        assert keys[0] == payer_key  # the fee payer
        loader_instructions = [ix for ix in transaction.message.instructions
                               if keys[ix.program_id_index] == RISC_V]
        for instruction in loader_instructions:
            assert keys[instruction.accounts[1]] == payer_key  # the authority account
    # The ledger records the payer as the program's authority.
    assert base64.b64decode(account(node, program)["data"])[8:40] == payer_key


def test_the_class_face():
    assert PyProgramDeployment.__text_signature__ == "(program_path)"
    assert PyProgramDeployment.__doc__ == "Python-compatible wrapper for ProgramDeployment"
    methods = [name for name in vars(PyProgramDeployment) if not name.startswith("_")]
    assert methods == ["with_program_keypair", "with_authority", "with_loader_type", "deploy_with_keyring", "deploy"]
    assert PyProgramDeployment.deploy.__text_signature__ == "($self, client, payer)"
    assert PyProgramDeployment.deploy.__doc__ == "Deprecated: Use deploy_with_keyring instead"
    with pytest.raises(TypeError):
        type("Sub", (PyProgramDeployment,), {})
