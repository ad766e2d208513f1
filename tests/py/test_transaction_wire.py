"""Decodes transactions written by the C++ writer with a decoder of its own.

The decoder uses only struct and PyNaCl; the C++ side is driven through the
helper program tavro_write_transaction (tests/cpp/tools). scripts/test.sh
names it in TAVRO_WRITE_TRANSACTION; outside that script the test looks in
build/*/ and skips when no build has it.
"""
import os
import struct
import subprocess
from pathlib import Path

import pytest
from nacl.signing import SigningKey

ROOT = Path(__file__).resolve().parents[2]
SYSTEM_PROGRAM = bytes(32)
RISC_V_LOADER = bytes.fromhex("065548f1ba78cb527f00e2b3e71aea5f324acaa5e7bb7aaf18881a8b00000000")


def tool() -> Path:
    named = os.environ.get("TAVRO_WRITE_TRANSACTION")
    if named:
        return Path(named)
    found = sorted(ROOT.glob("build/*/tests/cpp/tools/tavro_write_transaction"))
    if not found:
        pytest.skip("tavro_write_transaction is not built")
    return found[0]


class Reader:
    def __init__(self, data: bytes):
        self.data, self.at = data, 0

    def take(self, n: int) -> bytes:
        assert self.at + n <= len(self.data), "truncated"
        chunk = self.data[self.at : self.at + n]
        self.at += n
        return chunk

    def unpack(self, fmt: str):
        return struct.unpack(fmt, self.take(struct.calcsize(fmt)))

    def compact_u16(self) -> int:
        value = 0
        for i in range(3):
            (byte,) = self.unpack("<B")
            value |= (byte & 0x7F) << (7 * i)
            if not byte & 0x80:
                # Shortest form only: no trailing zero group.
                assert i == 0 or byte != 0, "non-canonical compact-u16"
                assert value <= 0xFFFF
                return value
        raise AssertionError("compact-u16 longer than 3 bytes")


def decode(raw: bytes) -> dict:
    r = Reader(raw)
    signatures = [r.take(64) for _ in range(r.compact_u16())]
    message_start = r.at
    header = r.unpack("<BBB")
    keys = [r.take(32) for _ in range(r.compact_u16())]
    valid_from, prefix, occ = r.unpack("<qQB")
    instructions = []
    for _ in range(r.compact_u16()):
        (program_index,) = r.unpack("<B")
        accounts = list(r.take(r.compact_u16()))
        data = r.take(r.compact_u16())
        instructions.append((program_index, accounts, data))
    assert r.at == len(raw), "trailing bytes"
    return dict(signatures=signatures, message=raw[message_start:], header=header, keys=keys,
                valid_from=valid_from, prefix=prefix, occ=occ, instructions=instructions)


def expected_order(payer, metas):
    """Payer; then signer+writable, signer, writable, other keys, each by bytes."""
    flags = {}
    for key, signer, writable in metas:
        s, w = flags.get(key, (False, False))
        flags[key] = (s or signer, w or writable)
    flags.pop(payer, None)
    groups = [sorted(k for k, f in flags.items() if f == want)
              for want in [(True, True), (True, False), (False, True), (False, False)]]
    keys = [payer] + [k for g in groups for k in g]
    return keys, (1 + len(groups[0]) + len(groups[1]), len(groups[1]), len(groups[3]))


CASES = [
    # amount, valid_from, prefix, occ, offset, write data
    (1, 1_700_000_000_123, 0x0102030405060708, 1, 0, b""),
    (2**64 - 1, -1, 2**64 - 1, 0, 0x100, bytes(range(112))),  # write data of 128 bytes: 80 01
    (0, 0, 0, 1, 2**32 - 1, bytes(i % 251 for i in range(20000))),  # 3-byte prefix
]


@pytest.mark.parametrize("amount,valid_from,prefix,occ,offset,payload", CASES)
def test_cpp_transaction_decodes_and_verifies(amount, valid_from, prefix, occ, offset, payload):
    payer_seed, program_seed = bytes([0x11] * 32), bytes(range(32))
    recipient = bytes([0xEE] * 32)
    run = subprocess.run(
        [str(tool()), payer_seed.hex(), program_seed.hex(), recipient.hex(), str(amount),
         str(valid_from), str(prefix), str(occ), str(offset), payload.hex()],
        capture_output=True, text=True, timeout=60, check=True)
    tx = decode(bytes.fromhex(run.stdout.strip()))

    payer = SigningKey(payer_seed).verify_key
    program = SigningKey(program_seed).verify_key
    payer_key, program_key = bytes(payer), bytes(program)

    metas = [(SYSTEM_PROGRAM, False, False), (payer_key, True, True), (program_key, True, True),
             (payer_key, True, True), (recipient, False, True),
             (RISC_V_LOADER, False, False), (program_key, False, True), (payer_key, True, False)]
    keys, header = expected_order(payer_key, metas)
    assert tx["keys"] == keys
    assert tx["header"] == header == (2, 0, 2)
    assert (tx["valid_from"], tx["prefix"], tx["occ"]) == (valid_from, prefix, occ)

    index = keys.index
    assert tx["instructions"] == [
        (index(SYSTEM_PROGRAM), [index(payer_key), index(program_key)],
         struct.pack("<IQQ", 0, amount, 0) + RISC_V_LOADER),
        (index(SYSTEM_PROGRAM), [index(payer_key), index(recipient)], struct.pack("<IQ", 2, amount)),
        (index(RISC_V_LOADER), [index(program_key), index(payer_key)],
         struct.pack("<IIQ", 0, offset, len(payload)) + payload),
    ]

    assert len(tx["signatures"]) == 2
    payer.verify(tx["message"], tx["signatures"][0])
    program.verify(tx["message"], tx["signatures"][1])
