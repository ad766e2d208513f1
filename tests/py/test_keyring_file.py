"""The keyring files of the file keyring provider, read and written here
independently: Python's json module for the layout, `cryptography` for the
sealing, PyNaCl for public keys and bip-utils for derivation. The provider is
driven through the keyring_file_tool helper program."""

import json
import os
import pathlib
import stat
import subprocess

import pytest
from bip_utils import Bip32Slip10Ed25519, Bip39SeedGenerator
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC
from mnemonic import Mnemonic
from nacl.signing import SigningKey

ABANDON = "abandon " * 11 + "about"


@pytest.fixture(scope="module")
def tool_program():
    tools_dir = os.environ.get("TAVRO_TEST_TOOLS_DIR")
    if not tools_dir:
        pytest.skip("TAVRO_TEST_TOOLS_DIR is not set (scripts/test.sh sets it)")
    return str(pathlib.Path(tools_dir) / "keyring_file_tool")


def command_line(program, command, folder, *args):
    return [program, command, str(folder), *map(str, args)]


def stdin_of(lines):
    return "".join(f"{line}\n" for line in lines).encode()


def outcome(output):
    status, _, value = output.decode().rstrip("\n").partition(" ")
    return (status, json.loads(value)) if status == "ok" else (status, value)


@pytest.fixture
def tool(tool_program):
    """Runs one provider operation: ("ok", JSON result) or ("error", text)."""

    def run(command, folder, *args, lines=()):
        result = subprocess.run(command_line(tool_program, command, folder, *args), input=stdin_of(lines),
                                capture_output=True, timeout=60, check=True)
        return outcome(result.stdout)

    return run


def password_key(password, salt):
    return PBKDF2HMAC(algorithm=hashes.SHA256(), length=32, salt=salt, iterations=100000).derive(password.encode())


def open_sealed(sealed, password):
    sealed = bytes(sealed)
    return AESGCM(password_key(password, sealed[:16])).decrypt(sealed[16:28], sealed[28:], None)


def seal(plaintext, password):
    salt, nonce = os.urandom(16), os.urandom(12)
    return list(salt + nonce + AESGCM(password_key(password, salt)).encrypt(nonce, plaintext, None))


def account_seed(phrase, account):
    seed = Bip39SeedGenerator(phrase).Generate("")
    node = Bip32Slip10Ed25519.FromSeed(seed).DerivePath(f"m/44'/756'/{account}'/0'")
    return node.PrivateKey().Raw().ToBytes()


def public_key(seed):
    return SigningKey(seed).verify_key.encode()


def stored_pair(seed, index, password, path=None):
    return {"pubkey": list(public_key(seed)), "encrypted_keypair": seal(seed, password),
            "derivation_path": path, "index": index}


@pytest.mark.parametrize("name, path", [
    ("alice", "m/44'/756'/9'/0'"),
    ("\u00e5lice \u2713 \"q\" \\ \t\x01\x7f \U0001f511", "p\u00e4th \"q\" \\ \x1f\x7f \u2028 \U0001f511"),
])
def test_written_files_have_the_standard_layout(tool, tmp_path, name, path):
    folder = tmp_path / "keyrings"
    assert tool("create-with-mnemonic", folder, name, 128, lines=["pw"])[0] == "ok"
    assert tool("derive", folder, name, 2, lines=["pw"])[0] == "ok"
    assert tool("import", folder, name, lines=["pw", "11" * 32, path])[0] == "ok"

    file = folder / f"{name}.keyring"
    text = file.read_text(encoding="utf-8")
    document = json.loads(text)
    assert text == json.dumps(document, indent=2, ensure_ascii=False)
    assert list(document) == ["name", "mnemonic", "keypairs"]
    assert document["name"] == name
    assert [list(pair) for pair in document["keypairs"]] == [["pubkey", "encrypted_keypair", "derivation_path", "index"]] * 3
    assert [pair["index"] for pair in document["keypairs"]] == [0, 2, 3]
    assert document["keypairs"][2]["derivation_path"] == path
    assert stat.S_IMODE(file.stat().st_mode) == 0o600 & ~current_umask()
    assert stat.S_IMODE(folder.stat().st_mode) == 0o700 & ~current_umask()
    assert os.listdir(folder) == [file.name]


def current_umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


def test_secrets_open_with_independent_libraries(tool, tmp_path):
    status, created = tool("create-with-mnemonic", tmp_path, "main", 256, lines=["s\u00e9same"])
    assert status == "ok"
    phrase = created["returned_phrase"]
    assert created["phrase"] == phrase
    assert len(phrase.split(" ")) == 24 and Mnemonic("english").check(phrase)
    assert tool("derive", tmp_path, "main", 5, lines=["s\u00e9same"])[0] == "ok"

    document = json.loads((tmp_path / "main.keyring").read_text(encoding="utf-8"))
    assert open_sealed(document["mnemonic"], "s\u00e9same").decode() == phrase
    assert len(document["mnemonic"]) == 16 + 12 + len(phrase.encode()) + 16
    for pair, account in zip(document["keypairs"], [0, 5]):
        assert len(pair["encrypted_keypair"]) == 76
        seed = open_sealed(pair["encrypted_keypair"], "s\u00e9same")
        assert seed == account_seed(phrase, account)
        assert bytes(pair["pubkey"]) == public_key(seed)
        assert pair["derivation_path"] == f"m/44'/756'/{account}'/0'"

    status, random_keyring = tool("create", tmp_path, "random", lines=["pw"])
    document = json.loads((tmp_path / "random.keyring").read_text(encoding="utf-8"))
    assert document["mnemonic"] is None and document["keypairs"][0]["derivation_path"] is None
    seed = open_sealed(document["keypairs"][0]["encrypted_keypair"], "pw")
    assert public_key(seed).hex() == random_keyring["pairs"][0]["pubkey"]


def test_a_plain_phrase_is_sealed_on_the_first_rewrite(tool, tmp_path):
    legacy = {"name": "legacy", "mnemonic": ABANDON,
              "keypairs": [stored_pair(account_seed(ABANDON, 0), 0, "old", "m/44'/756'/0'/0'")]}
    (tmp_path / "legacy.keyring").write_text(json.dumps(legacy))

    status, loaded = tool("load", tmp_path, "legacy", lines=["old"])
    assert status == "ok" and loaded["phrase"] == ABANDON
    status, info = tool("derive", tmp_path, "legacy", 1, lines=["old"])
    assert status == "ok"
    assert info["pubkey"] == public_key(account_seed(ABANDON, 1)).hex()

    rewritten = json.loads((tmp_path / "legacy.keyring").read_text(encoding="utf-8"))
    assert isinstance(rewritten["mnemonic"], list)
    assert open_sealed(rewritten["mnemonic"], "old").decode() == ABANDON
    assert rewritten["keypairs"][0] == legacy["keypairs"][0]


def test_the_first_stored_pair_loads_as_index_zero(tool, tmp_path):
    seeds = [os.urandom(32) for _ in range(2)]
    pair_4 = stored_pair(seeds[0], 4, "pw", "first")
    pair_9 = stored_pair(seeds[1], 9, "pw")
    # Another writer's array forms, unknown members and other layout.
    document = ["other name", None, [list(pair_4.values()), dict(pair_9, comment={"any": [1, None]})]]
    (tmp_path / "odd.keyring").write_text(json.dumps(document, separators=(",", ":")))

    status, loaded = tool("load", tmp_path, "odd", lines=["pw"])
    assert status == "ok"
    assert loaded["name"] == "odd" and loaded["active"] == 0 and loaded["phrase"] is None
    assert [(p["index"], p["pubkey"], p["path"]) for p in loaded["pairs"]] == [
        (0, public_key(seeds[0]).hex(), "first"), (9, public_key(seeds[1]).hex(), None)]
    status, listed = tool("list-public-keys", tmp_path)
    assert status == "ok" and [(k["name"], k["first"]["index"]) for k in listed] == [("odd", 4)]
    assert tool("load", tmp_path, "odd", lines=["PW"]) == ("error", "Password error: Invalid password")


def test_duplicate_members_are_refused(tool, tmp_path):
    (tmp_path / "twice.keyring").write_text('{\n  "name": "a",\n  "keypairs": [],\n  "name": "b"\n}')
    assert tool("load", tmp_path, "twice", lines=["pw"]) == (
        "error", "Keyring error: Failed to parse keyring file: duplicate field `name` at line 4 column 9")


def start_all(tool_program, folder, command, name, line_sets):
    processes = [subprocess.Popen(command_line(tool_program, command, folder, name), stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE) for _ in line_sets]
    for process, lines in zip(processes, line_sets):
        process.stdin.write(stdin_of(lines))
        process.stdin.close()
    outputs = []
    for process in processes:
        outputs.append(outcome(process.stdout.read()))
        assert process.wait(timeout=60) == 0
    return outputs


def test_racing_creations_in_several_processes_make_one_keyring(tool_program, tmp_path):
    outputs = start_all(tool_program, tmp_path, "create", "shared", [[f"pw{i}"] for i in range(6)])
    winners = [value for status, value in outputs if status == "ok"]
    assert len(winners) == 1
    assert sorted(value for status, value in outputs if status == "error") == [
        "Keyring error: Keyring already exists: shared"] * 5
    document = json.loads((tmp_path / "shared.keyring").read_text(encoding="utf-8"))
    assert bytes(document["keypairs"][0]["pubkey"]).hex() == winners[0]["pairs"][0]["pubkey"]
    assert os.listdir(tmp_path) == ["shared.keyring"]


def test_changes_from_several_processes_lose_no_pair(tool, tool_program, tmp_path):
    assert tool("recover", tmp_path, "shared", lines=["pw", ABANDON])[0] == "ok"
    seeds = [os.urandom(32) for _ in range(6)]
    outputs = start_all(tool_program, tmp_path, "import", "shared", [["pw", seed.hex()] for seed in seeds])
    assert [status for status, _ in outputs] == ["ok"] * 6
    assert sorted(info["index"] for _, info in outputs) == [1, 2, 3, 4, 5, 6]

    status, loaded = tool("load", tmp_path, "shared", lines=["pw"])
    assert status == "ok"
    assert [p["index"] for p in loaded["pairs"]] == list(range(7))
    assert {p["pubkey"] for p in loaded["pairs"][1:]} == {public_key(seed).hex() for seed in seeds}
