#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (corpus/<target>/) from the
fixtures of the C++ tests: the string literals of their sources and their
vector files. Run from anywhere; it replaces the corpora it writes."""

import hashlib
import json
import pathlib
import re
import shutil
import struct

import blake3

ROOT = pathlib.Path(__file__).resolve().parent.parent
TESTS = ROOT / "tests" / "cpp"
CORPUS = ROOT / "fuzz" / "corpus"

# The record each node API test reads, by its position in fuzz/records.hpp.
RECORDS = [
    "get_account_info", "get_accounts_by_owner", "get_all_accounts", "get_balance",
    "get_cluster_nodes", "get_connected_full_nodes", "get_epoch_info", "get_fee_for_message",
    "get_multiple_accounts", "get_qiv_missed_duties", "get_qiv_requests",
    "get_recent_validator_config_hash", "get_signature_statuses", "get_stake_account",
    "get_subscription", "get_token_account_balance", "get_transaction", "get_transaction_count",
    "get_transactions", "get_triggered_transactions", "get_validator_accounts",
    "is_blockhash_valid",
]

RAW = re.compile(r'R"([^(\s]*)\((.*?)\)\1"', re.S)
QUOTED = re.compile(r'(?<![R\w])"((?:[^"\\\n]|\\.)*)"')


def unescape(text):
    return text.encode("latin-1", "backslashreplace").decode("unicode_escape").encode("latin-1", "replace")


def literals(path):
    source = path.read_text()
    found = [m.group(2).encode() for m in RAW.finditer(source)]
    without_raw = RAW.sub("", source)
    for m in QUOTED.finditer(without_raw):
        try:
            found.append(unescape(m.group(1)))
        except (UnicodeDecodeError, UnicodeEncodeError):
            pass
    return found


def write(target, seeds, limit=200):
    folder = CORPUS / target
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    unique = list(dict.fromkeys(seeds))[:limit]
    for seed in unique:
        (folder / hashlib.sha1(seed).hexdigest()).write_bytes(seed)
    print(f"{target}: {len(unique)} seeds")


def main():
    base58 = []
    for line in (TESTS / "data" / "base58_vectors.txt").read_text().splitlines()[:40]:
        base58 += [part.encode() for part in line.split()[1:]]
    base58 += [s for s in literals(TESTS / "core" / "base58_test.cpp") if len(s) < 100]
    write("base58", base58)

    write("multiaddr", [s for s in literals(TESTS / "sdk" / "multiaddr_test.cpp") if s.startswith(b"/")])

    payloads = []
    for programs in ([], [b"\0asm"], [b"\0asm\1\0\0\0", b"", b"xyz" * 20]):
        table = struct.pack("<I", len(programs))
        offset = 4 + 40 * len(programs)
        for program in programs:
            table += struct.pack("<II", offset, len(program)) + blake3.blake3(program).digest()
            offset += len(program)
        payloads.append(table + b"".join(programs))
    payloads.append(struct.pack("<III", 1, 0xFFFFFFF0, 0x20) + bytes(32))
    write("program_table", payloads)

    derivations = json.loads((TESTS / "data" / "cdk" / "derivation.json").read_text())
    keypairs = []
    for case in derivations[:8]:
        keypairs.append(bytes.fromhex(case["secret_key"] + case["public_key"]))
    keypairs.append(keypairs[0][:32] + bytes(32))
    keypairs.append(keypairs[0][:40])
    write("keypair_bytes", keypairs)

    bip39 = json.loads((TESTS / "data" / "cdk" / "bip39.json").read_text())
    phrases = [case["mnemonic"].encode() for case in bip39[:12]]
    phrases += [s for s in literals(TESTS / "cdk" / "mnemonic_test.cpp") if b" " in s]
    write("mnemonic", phrases, 60)

    paths = [s for s in literals(TESTS / "cdk" / "mnemonic_test.cpp") if s.startswith(b"m")]
    paths += [b"m/44'/756'/0'/0'", b"m/44h/756h/7h/0h", b"m", b"m/0/1/2'"]
    write("derivation_path", paths)

    sealed = json.loads((TESTS / "data" / "cdk" / "sealed.json").read_text())
    blobs = [bytes.fromhex(case["blob"]) for case in sealed]
    pubkey = list(bytes(range(32)))
    keyring_files = [
        json.dumps({"name": "alice", "mnemonic": list(blobs[-1]),
                    "keypairs": [{"pubkey": pubkey, "encrypted_keypair": list(blobs[0]),
                                  "derivation_path": "m/44'/756'/0'/0'", "index": 0}]},
                   indent=2).encode(),
        json.dumps(["bob", None, [[pubkey, list(blobs[0]), None, 3]]]).encode(),
        json.dumps({"name": "old", "mnemonic": bip39[0]["mnemonic"], "keypairs": []}).encode(),
    ]
    keyring_files += [s for s in literals(TESTS / "cdk" / "keyring_file_provider_test.cpp")
                      if s[:1] in (b"{", b"[")]
    write("keyring_file", keyring_files)

    records, replies = [], []
    for index, name in enumerate(RECORDS):
        for text in literals(TESTS / "api-types" / f"{name}_test.cpp"):
            if text.strip()[:1] in (b"{", b"[") or text.strip() in (b"null", b"true", b"false"):
                records.append(bytes([index]) + text)
                replies.append(bytes([index, 0, 200]) + b'{"jsonrpc":"2.0","id":1,"result":' + text + b"}")
    replies.append(bytes([0, 0x01, 0xF4]) + b'{"jsonrpc":"2.0","id":1,"error":{"code":-32000,"message":"no"}}')
    replies.append(bytes([0, 0, 200]) + b'{"jsonrpc":"2.0","id":1,"error":{"code":1e400}}')
    write("json_records", records, 400)
    write("node_reply", replies, 400)

    config_texts = []
    for source in sorted((TESTS / "config").glob("*.cpp")) + [TESTS / "cdk" / "config_manager_test.cpp"]:
        config_texts += [s for s in literals(source) if b"\n" in s or b"=" in s or b":" in s or b"{" in s]
    defaults = (ROOT / "cdk" / "config" / "defaults.cpp").read_text()
    config_texts += [m.group(2).encode() for m in RAW.finditer(defaults)]
    config_texts += [b'{"cdk": {"rpc_urls": {"localnet": 1e400}}}', b"a: 1e400\n", b"a = 1e400\n"]
    for target in ("config_json", "config_toml", "config_yaml"):
        write(target, config_texts, 300)


if __name__ == "__main__":
    main()
