"""Times the module against the Python libraries a user would otherwise reach
for, side by side in one run, and prints peer/ours for each measure (above 1:
ours is faster).

Each round times ours and then the peer (the order alternates between
rounds), so that a machine shared with other work slows both alike; the
ratio printed is the median of the rounds' ratios. Run it against a build
of the module, never an installed copy:

    PYTHONPATH=build/dev/python python3 bench/python_bench.py [--rounds N] [--pairs N]
        [--native build/bench/bench/tavro_bench]

Measures the module offers no call for are timed by tavro_bench, one measure
per run, and need --native: bare PBKDF2, and a node reply read as the RPC
client reads it (in one pass, straight into the records; through a value tree
for replies that do not read that way); the reply's peer is orjson
(requirements-dev.txt).

The RPC rows call a local canned-reply server (bench/canned_server.c, compiled
here with $CC or cc) with PyHttpRpcClient, http.client and httpx
(requirements-dev.txt).
"""

import argparse
import collections
import concurrent.futures
import contextlib
import hashlib
import http.client
import json
import os
import pathlib
import re
import statistics
import struct
import subprocess
import sys
import tempfile
import time

import base58
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC
from mnemonic import Mnemonic
from nacl.signing import SigningKey

import _tavro_py_cdk as tavro

PASSWORD = "correct horse battery staple"
PHRASE = "abandon " * 11 + "about"


def password_key(password, salt):
    return PBKDF2HMAC(algorithm=hashes.SHA256(), length=32, salt=salt, iterations=100000).derive(password.encode())


def seal(plaintext, password=PASSWORD):
    salt, nonce = os.urandom(16), os.urandom(12)
    return list(salt + nonce + AESGCM(password_key(password, salt)).encrypt(nonce, plaintext, None))


def open_sealed(sealed, password=PASSWORD):
    sealed = bytes(sealed)
    return AESGCM(password_key(password, sealed[:16])).decrypt(sealed[16:28], sealed[28:], None)


def sealed_pair(index):
    seed = hashlib.sha256(index.to_bytes(4, "little")).digest()
    return {"pubkey": list(bytes(SigningKey(seed).verify_key)), "encrypted_keypair": seal(seed),
            "derivation_path": None, "index": index}


def write_keyring(folder, name, pairs):
    """A keyring file of `pairs` pairs, sealed in parallel (it is only the setup)."""
    with concurrent.futures.ProcessPoolExecutor() as pool:
        keypairs = list(pool.map(sealed_pair, range(pairs), chunksize=8))
    document = {"name": name, "mnemonic": None, "keypairs": keypairs}
    (folder / f"{name}.keyring").write_text(json.dumps(document, indent=2), encoding="utf-8")


def load_in_python(path, password=PASSWORD):
    """The steps of a keyring load, one pair after another: read, parse, open, rebuild the keys."""
    document = json.loads(path.read_text(encoding="utf-8"))
    return [SigningKey(open_sealed(pair["encrypted_keypair"], password)[:32]) for pair in document["keypairs"]]


def per_call(function, calls):
    start = time.perf_counter()
    for _ in range(calls):
        function()
    return (time.perf_counter() - start) / calls


def native_seconds(native, measure):
    output = subprocess.run([native, measure], capture_output=True, text=True, check=True).stdout
    match = re.search(r"([0-9.]+) ns/op", output)
    if not match:
        raise RuntimeError(f"unexpected output of {native}: {output!r}")
    return float(match.group(1)) * 1e-9


def signature_infos_text():
    """The reply text tavro_bench reads: one signature's text in every entry, heights and times that
    change from entry to entry, one entry in ten failed with a text."""
    signature = base58.b58encode(os.urandom(64)).decode()
    infos = [{"signature": signature, "blockHeight": 12345678 + i, "blockTime": 1700000000 + i,
              "err": "InstructionError" if i % 10 == 0 else None}
             for i in range(1000)]
    return json.dumps({"jsonrpc": "2.0", "result": infos, "id": 1}, separators=(",", ":"))


SYSTEM_PROGRAM = bytes(32)


def transfers(payer, keys, count):
    """`count` transfers from `payer` naming `keys` keys in all (the payer, the
    system program and keys - 2 recipients, taken in turn; with 2 keys the
    payer pays itself), as (program, [(key, signer, writable)], data)."""
    recipients = [hashlib.sha256(i.to_bytes(4, "little")).digest() for i in range(keys - 2)] or [payer]
    return [(SYSTEM_PROGRAM, [(payer, True, True), (recipients[i % len(recipients)], False, True)],
             (2).to_bytes(4, "little") + (1000 + i).to_bytes(8, "little")) for i in range(count)]


def compact_u16(value):
    if value < 0x80:
        return bytes((value,))
    out = bytearray()
    while value >= 0x80:
        out.append(value & 0x7F | 0x80)
        value >>= 7
    out.append(value)
    return bytes(out)


def message_in_python(payer, valid_from, prefix, occ, instructions):
    """The builder's message in plain Python: a dict merges each key's flags and
    then gives its index; struct writes the fixed-width fields."""
    flags = {payer: (True, True)}
    for program, metas, _ in instructions:
        for key, signer, writable in metas:
            s, w = flags.get(key, (False, False))
            flags[key] = (s or signer, w or writable)
        flags.setdefault(program, (False, False))
    rank = {(True, True): 0, (True, False): 1, (False, True): 2, (False, False): 3}
    others = sorted((key for key in flags if key != payer), key=lambda key: (rank[flags[key]], key))
    keys = [payer] + others
    signers = sum(1 for key in keys if flags[key][0])
    readonly_signed = sum(1 for key in keys if flags[key] == (True, False))
    readonly_unsigned = sum(1 for key in keys if flags[key] == (False, False))
    index = {key: i for i, key in enumerate(keys)}
    parts = [struct.pack("<BBB", signers, readonly_signed, readonly_unsigned), compact_u16(len(keys)), *keys,
             struct.pack("<qQB", valid_from, prefix, occ), compact_u16(len(instructions))]
    for program, metas, data in instructions:
        parts += [struct.pack("<B", index[program]), compact_u16(len(metas)),
                  bytes([index[key] for key, _, _ in metas]), compact_u16(len(data)), data]
    return b"".join(parts)


def filled_builder(payer, instructions):
    builder = tavro.PyTransactionBuilder(tavro.PyPublicKey(payer), 1_700_000_000_000, 7)
    for program, metas, data in instructions:
        builder.add_instruction(tavro.PyInstruction(
            tavro.PyPublicKey(program), [tavro.PyAccountMeta(tavro.PyPublicKey(key), signer, writable)
                                         for key, signer, writable in metas], data))
    return builder


def message_measures(args):
    """Rows for build() and build + sign of a large message against plain
    Python; prints at once, before them, how build() grows with instructions
    and keys."""
    seed = hashlib.sha256(b"payer").digest()
    signing_key = SigningKey(seed)
    payer = bytes(signing_key.verify_key)
    keyring = tavro.Keyring("payer", seed + payer)
    instructions = transfers(payer, 255, 1000)
    builder = filled_builder(payer, instructions)
    in_python = lambda: message_in_python(payer, 1_700_000_000_000, 7, 0, instructions)

    def sign_in_python():
        message = in_python()
        return b"\x01" + signing_key.sign(message).signature + message

    assert builder.build() == in_python()
    assert builder.sign_with_keyring(keyring) == sign_in_python()

    print(f"{'build() as it grows, no peer (ours: per call; beside it: per instruction)':<74}")
    for count in (1, 10, 100, 1000):
        for keys in (2, 16, 64, 255):
            if keys > count + 2:
                continue  # too few transfers to name that many keys
            grown = filled_builder(payer, transfers(payer, keys, count))
            seconds = statistics.median(per_call(grown.build, max(1, 20000 // count)) for _ in range(args.rounds))
            print(f"{f'  {count:,} transfers naming {keys} keys':<74} {show(seconds):>10} "
                  f"{seconds / count * 1e9:>7.0f} ns", flush=True)

    return [
        ("message of 1,000 transfers naming 255 keys (build(); peer: plain Python)",
         lambda: per_call(builder.build, 200), lambda: per_call(in_python, 20), 17),
        ("build + sign of that transaction (peer: struct + PyNaCl)",
         lambda: per_call(lambda: builder.sign_with_keyring(keyring), 200), lambda: per_call(sign_in_python, 20), 7),
    ]


def measures(args, folder):
    """(name, ours, peer, goal): ours and peer return seconds per operation."""
    seed = os.urandom(32)
    keypair = tavro.keypair_from_seed(seed)
    message = os.urandom(200)
    signature = tavro.sign(keypair, message)
    public = tavro.public_key_from_keypair(keypair)
    nacl_key = SigningKey(seed)
    nacl_signature = nacl_key.sign(message).signature
    nacl_verify_key = nacl_key.verify_key
    public_bytes = public.to_bytes()

    provider = tavro.FileKeyringProvider(str(folder))
    write_keyring(folder, "one", 1)
    write_keyring(folder, "many", args.pairs)
    salt = os.urandom(16)

    result = []
    if args.native:
        result.append(("PBKDF2-HMAC-SHA256, 100000 rounds (native)",
                       lambda: native_seconds(args.native, "pbkdf2-hmac-sha256 (100000 rounds)"),
                       lambda: per_call(lambda: password_key(PASSWORD, salt), 10), 1.2))
    result += [
        ("PBKDF2-HMAC-SHA256, 100000 rounds (ours: load of a 1-pair keyring)",
         lambda: per_call(lambda: provider.load("one", PASSWORD), 10),
         lambda: per_call(lambda: password_key(PASSWORD, salt), 10), 1.2),
        (f"keyring load of {args.pairs} pairs (peer: the same steps in Python)",
         lambda: per_call(lambda: provider.load("many", PASSWORD), 1),
         lambda: per_call(lambda: load_in_python(folder / "many.keyring"), 1), 4.0),
        ("verify (200 bytes)",
         lambda: per_call(lambda: tavro.verify(public, message, signature), 20000),
         lambda: per_call(lambda: nacl_verify_key.verify(message, nacl_signature), 20000), 1.0),
        ("sign (200 bytes)",
         lambda: per_call(lambda: tavro.sign(keypair, message), 20000),
         lambda: per_call(lambda: nacl_key.sign(message), 20000), None),
        ("base58 text of a public key",
         lambda: per_call(lambda: str(public), 100000),
         lambda: per_call(lambda: base58.b58encode(public_bytes), 100000), None),
        ("keypair from a mnemonic (peer: the BIP-39 seed alone)",
         lambda: per_call(lambda: tavro.keypair_from_mnemonic(PHRASE), 200),
         lambda: per_call(lambda: Mnemonic.to_seed(PHRASE), 200), None),
    ]
    if args.native:
        try:
            import orjson
        except ImportError:
            print("orjson is not installed (requirements-dev.txt): the node reply measure is left out\n")
        else:
            text = signature_infos_text()
            result.append(("node reply of 1000 signature infos, text to records (native)",
                           lambda: native_seconds(args.native, "node reply, 1000 signature infos, in one pass"),
                           lambda: per_call(lambda: orjson.loads(text), 200), 0.75))
            result.append(("the same through a value tree, as replies that fail are read (native)",
                           lambda: native_seconds(args.native, "node reply, 1000 signature infos, through a tree"),
                           lambda: per_call(lambda: orjson.loads(text), 200), None))
    else:
        print("no --native program: the node reply measure is left out\n")
    result += message_measures(args)
    return result


# -- RPC calls against a canned-reply server ----------------------------------------------------

CANNED_SERVER_SOURCE = pathlib.Path(__file__).resolve().with_name("canned_server.c")


def build_canned_server(folder):
    """Compiles bench/canned_server.c into `folder` with the C compiler ($CC, else cc).

    Built here rather than by CMake: the module under test comes from a test
    build, which has no benchmark targets, and the server needs nothing but a
    C compiler (a fraction of a second)."""
    program = folder / "canned_server"
    compiler = os.environ.get("CC", "cc")
    subprocess.run([compiler, "-O2", "-o", str(program), str(CANNED_SERVER_SOURCE)], check=True)
    return program


@contextlib.contextmanager
def canned_server(program, folder, body):
    """A canned_server answering every POST with `body`; yields its port."""
    reply_file = folder / "canned_reply.json"
    reply_file.write_text(body, encoding="utf-8")
    process = subprocess.Popen([str(program), str(reply_file)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               text=True)
    try:
        # The server prints its port at once, or exits and the line is empty.
        yield int(process.stdout.readline())
    finally:
        process.stdin.close()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        process.stdout.close()


def server_round_trip(program, port, rounds):
    """The server's own round trip, timed by its C client on a kept connection."""
    times = []
    for _ in range(rounds):
        output = subprocess.run([str(program), "--round-trip", str(port), "20000"], capture_output=True, text=True,
                                check=True, timeout=120).stdout
        match = re.search(r"([0-9.]+) ns/round trip", output)
        if not match:
            raise RuntimeError(f"unexpected output of {program}: {output!r}")
        times.append(float(match.group(1)) * 1e-9)
    return statistics.median(times)


def balance_reply():
    return json.dumps({"jsonrpc": "2.0", "result": {"context": {"slot": 48213, "api_version": "1.0.0"},
                                                    "value": 2_000_000_000}, "id": 1}, separators=(",", ":"))


def signatures_reply(entries):
    """A getSignaturesForAddress reply of `entries` SignatureInfo records, newest first; one in ten failed."""
    failed = json.dumps({"InstructionError": [0, {"Custom": 1}]}, separators=(",", ":"))
    infos = [{"signature": base58.b58encode(os.urandom(64)).decode(), "blockHeight": 9_000_000 - i,
              "blockTime": 1_700_000_000 - i, "err": failed if i % 10 == 9 else None}
             for i in range(entries)]
    return json.dumps({"jsonrpc": "2.0", "result": infos, "id": 1}, separators=(",", ":"))


@contextlib.contextmanager
def rpc_peers(port, method, address, pick):
    """The ways a user would make the same call without the module: yields (name, call) each; `pick`
    takes what the call returns out of the reply's result."""
    import httpx
    import orjson

    payload = {"jsonrpc": "2.0", "id": 1, "method": method, "params": [{"version": 0, "address": address}]}
    url = f"http://127.0.0.1:{port}/"
    headers = {"Content-Type": "application/json"}
    connection = http.client.HTTPConnection("127.0.0.1", port)
    session = httpx.Client()

    def with_http_client():
        connection.request("POST", "/", body=json.dumps(payload), headers=headers)
        return pick(json.loads(connection.getresponse().read())["result"])

    def with_httpx():
        return pick(session.post(url, json=payload).json()["result"])

    def with_httpx_orjson():
        return pick(orjson.loads(session.post(url, content=orjson.dumps(payload), headers=headers).content)["result"])

    with contextlib.closing(connection), session:
        yield [("http.client + json", with_http_client), ("httpx + .json()", with_httpx),
               ("httpx + orjson.loads", with_httpx_orjson)]


# ours: the module's call on a client; pick: what the peers take out of the reply's result to
# return the same value; calls: per timing; entries: of the reply's list, for the per-entry cost;
# goals: peer/ours by peer name.
RpcCase = collections.namedtuple("RpcCase", "name method reply ours pick calls entries goals")


def rpc_rows(args, folder):
    """PyHttpRpcClient against http.client and httpx, each calling a local server whose replies are
    fixed at its start, so that the figures are the clients' own. Our calls run in this process
    (holding the interpreter lock is harmless: the server is another process)."""
    try:
        import httpx  # noqa: F401
        import orjson  # noqa: F401
    except ImportError:
        print("\nhttpx or orjson is not installed (requirements-dev.txt): the RPC measures are left out")
        return
    try:
        program = build_canned_server(folder)
    except (OSError, subprocess.CalledProcessError) as error:
        print(f"\nno C compiler could build {CANNED_SERVER_SOURCE.name} ({error}): the RPC measures are left out")
        return

    key = tavro.public_key_from_keypair(tavro.generate_keypair())
    cases = [RpcCase("get_balance", "getBalance", balance_reply(), lambda client: client.get_balance(key),
                     lambda result: result["value"], 2000, None, {"http.client + json": 3, "httpx + .json()": 12})]
    for entries, calls in ((100, 500), (1000, 60), (10000, 6)):
        cases.append(RpcCase(f"get_signatures_for_address, {entries:,} entries", "getSignaturesForAddress",
                             signatures_reply(entries), lambda client: client.get_signatures_for_address(key),
                             lambda result: result, calls, entries, {"httpx + orjson.loads": 1.0}))

    print(f"\nRPC calls one after another on a kept connection to {CANNED_SERVER_SOURCE.name} (127.0.0.1); "
          f"httpx is an httpx.Client")
    with canned_server(program, folder, balance_reply()) as port:
        print(f"{'the server alone: its round trip, timed by its C client':<74} "
              f"{show(server_round_trip(program, port, args.rounds)):>10}", flush=True)
    for case in cases:
        with canned_server(program, folder, case.reply) as port:
            client = tavro.PyHttpRpcClient(f"http://127.0.0.1:{port}")
            ours = case.ours(client)
            with rpc_peers(port, case.method, str(key), case.pick) as peers:
                for peer_name, peer in peers:
                    if peer() != ours:
                        raise RuntimeError(f"{case.name}: {peer_name} and ours read the reply differently")
                    ours_time, peer_time = compare(f"{case.name} (peer: {peer_name})",
                                                   lambda: per_call(lambda: case.ours(client), case.calls),
                                                   lambda: per_call(peer, case.calls), case.goals.get(peer_name),
                                                   args.rounds)
                    if case.entries:
                        print(f"{'  the same, per entry':<74} {show(ours_time / case.entries):>10} "
                              f"{show(peer_time / case.entries):>10}", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=5, help="rounds per measure (default 5)")
    parser.add_argument("--pairs", type=int, default=1000, help="pairs of the large keyring (default 1000)")
    parser.add_argument("--native", help="the tavro_bench program, for the node reply measure")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as folder:
        folder = pathlib.Path(folder)
        print(f"{os.cpu_count()} processors, load average {os.getloadavg()[0]:.1f}; {args.rounds} rounds\n")
        print(f"{'measure':<74} {'ours':>10} {'peer':>10} {'peer/ours':>9} {'goal':>6}")
        for name, ours, peer, goal in measures(args, folder):
            compare(name, ours, peer, goal, args.rounds)

        exists = tavro.FileKeyringProvider(str(folder)).exists
        memory_exists = tavro.InMemoryKeyringProvider().exists
        calls = [per_call(lambda: exists("one"), 20000) for _ in range(args.rounds)]
        memory_calls = [per_call(lambda: memory_exists("one"), 20000) for _ in range(args.rounds)]
        print(f"{'a provider call that does no work: file exists':<74} {show(statistics.median(calls)):>10}"
              f" {'-':>10} {'-':>9} {'<=5us':>6}")
        print(f"{'a provider call that does no work: in-memory exists':<74} "
              f"{show(statistics.median(memory_calls)):>10} {'-':>10} {'-':>9} {'<=5us':>6}")

        rpc_rows(args, folder)


def compare(name, ours, peer, goal, rounds):
    """Times ours and the peer side by side, prints the row, returns (ours, peer) medians."""
    ratios, ours_times, peer_times = [], [], []
    for round_index in range(rounds):
        if round_index % 2 == 0:
            ours_time, peer_time = ours(), peer()
        else:
            peer_time, ours_time = peer(), ours()
        ours_times.append(ours_time)
        peer_times.append(peer_time)
        ratios.append(peer_time / ours_time)
    goal_text = f">={goal}" if goal else ""
    ours_median, peer_median = statistics.median(ours_times), statistics.median(peer_times)
    print(f"{name:<74} {show(ours_median):>10} {show(peer_median):>10} "
          f"{statistics.median(ratios):>9.2f} {goal_text:>6}", flush=True)
    return ours_median, peer_median


def show(seconds):
    if seconds >= 1e-3:
        return f"{seconds * 1e3:.2f} ms"
    return f"{seconds * 1e6:.2f} us"


if __name__ == "__main__":
    sys.exit(main())
