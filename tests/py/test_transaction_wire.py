"""Decodes transactions written by the C++ writer with a decoder of its own.

The decoder uses only struct and PyNaCl; the C++ side is the native test
program write_transaction (tests/cpp/tools/write_transaction.cpp).
"""
import struct

import pytest
from nacl.signing import SigningKey

SYSTEM_PROGRAM = bytes(32)
RISC_V_LOADER = bytes.fromhex("065548f1ba78cb527f00e2b3e71aea5f324acaa5e7bb7aaf18881a8b00000000")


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
def test_cpp_transaction_decodes_and_verifies(native_tool, amount, valid_from, prefix, occ,
                                              offset, payload):
    payer_seed, program_seed = bytes([0x11] * 32), bytes(range(32))
    recipient = bytes([0xEE] * 32)
    output = native_tool("write_transaction", payer_seed.hex(), program_seed.hex(), recipient.hex(),
                         amount, valid_from, prefix, occ, offset, payload.hex())
    tx = decode(bytes.fromhex(output.decode().strip()))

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
