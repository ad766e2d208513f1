"""Base58 and the ledger's transaction wire format, decoded strictly.

Transaction bytes: compact-u16 signature count, 64-byte signatures, then the
message, whose bytes are exactly what each signature covers:

    num_required_signatures          u8
    num_readonly_signed_accounts     u8
    num_readonly_unsigned_accounts   u8
    account keys                     compact-u16 count, 32 bytes each
    valid_from                       i64 LE (milliseconds since the epoch)
    config_hash_prefix               u64 LE
    occ                              u8 (0 or 1)
    instructions                     compact-u16 count, each:
        program_id_index             u8
        account indices              compact-u16 count, u8 each
        data                         compact-u16 length, bytes
"""

import struct
from dataclasses import dataclass, field

_ALPHABET = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz"
_INDEX = {c: i for i, c in enumerate(_ALPHABET)}

SYSTEM_PROGRAM = bytes(32)


class WireError(ValueError):
    """The bytes are not a well-formed transaction or message."""


def b58encode(data: bytes) -> str:
    n = int.from_bytes(data, "big")
    out = []
    while n:
        n, r = divmod(n, 58)
        out.append(_ALPHABET[r])
    zeros = len(data) - len(data.lstrip(b"\0"))
    return "1" * zeros + "".join(reversed(out))


def b58decode(text: str) -> bytes:
    if not isinstance(text, str):
        raise ValueError("not a text")
    n = 0
    for c in text:
        if c not in _INDEX:
            raise ValueError("invalid Base58 character")
        n = n * 58 + _INDEX[c]
    body = n.to_bytes((n.bit_length() + 7) // 8, "big") if n else b""
    zeros = len(text) - len(text.lstrip("1"))
    return b"\0" * zeros + body


def decode_key(text: str, size: int = 32) -> bytes:
    """A Base58 key, hash (32 bytes) or signature (64 bytes); ValueError otherwise."""
    if not isinstance(text, str) or len(text) > (44 if size == 32 else 88):
        raise ValueError("wrong size")
    raw = b58decode(text)
    if len(raw) != size:
        raise ValueError("wrong size")
    return raw


# Program ids of the two loaders; both take the same instruction encoding.
RISC_V_LOADER = decode_key("RiscVLoader11111111111111111111111111111111")
QIV_WASM_V1_LOADER = decode_key("QivWasmV1Loader1111111111111111111111111111")
LOADERS = (RISC_V_LOADER, QIV_WASM_V1_LOADER)


def encode_compact_u16(n: int) -> bytes:
    out = bytearray()
    while n >= 0x80:
        out.append((n & 0x7F) | 0x80)
        n >>= 7
    out.append(n)
    return bytes(out)


class _Reader:
    def __init__(self, data: bytes):
        self.data = data
        self.pos = 0

    def take(self, n: int) -> bytes:
        if n > len(self.data) - self.pos:
            raise WireError("unexpected end of input")
        chunk = self.data[self.pos:self.pos + n]
        self.pos += n
        return chunk

    def u8(self) -> int:
        return self.take(1)[0]

    def compact_u16(self) -> int:
        # At most three bytes; the third carries two bits; no redundant zero groups.
        value = 0
        for i in range(3):
            byte = self.u8()
            if i == 2 and byte > 0x03:
                raise WireError("compact-u16 overflow")
            value |= (byte & 0x7F) << (7 * i)
            if not byte & 0x80:
                if i > 0 and byte == 0:
                    raise WireError("non-canonical compact-u16")
                return value
        raise WireError("compact-u16 overflow")


@dataclass
class CompiledInstruction:
    program_id_index: int
    accounts: list
    data: bytes


@dataclass
class Message:
    num_required_signatures: int
    num_readonly_signed: int
    num_readonly_unsigned: int
    account_keys: list
    valid_from: int
    config_hash_prefix: int
    occ: bool
    instructions: list = field(default_factory=list)
    raw: bytes = b""

    def is_signer(self, index: int) -> bool:
        return index < self.num_required_signatures

    def is_writable(self, index: int) -> bool:
        if index < self.num_required_signatures:
            return index < self.num_required_signatures - self.num_readonly_signed
        return index < len(self.account_keys) - self.num_readonly_unsigned

    def sanitize(self):
        """The structural checks a node makes before it looks at signatures."""
        keys = self.account_keys
        if self.num_required_signatures == 0:
            raise WireError("no fee payer")
        if self.num_required_signatures > len(keys):
            raise WireError("more required signatures than account keys")
        if self.num_readonly_signed >= self.num_required_signatures:
            raise WireError("fee payer must be writable")
        if self.num_readonly_unsigned > len(keys) - self.num_required_signatures:
            raise WireError("invalid read-only account count")
        if len(set(keys)) != len(keys):
            raise WireError("account key listed twice")
        for ix in self.instructions:
            if ix.program_id_index >= len(keys) or ix.program_id_index == 0:
                raise WireError("invalid program id index")
            if any(a >= len(keys) for a in ix.accounts):
                raise WireError("invalid account index")


@dataclass
class Transaction:
    signatures: list
    message: Message
    raw: bytes = b""


def decode_message(data: bytes, reader: _Reader = None) -> Message:
    r = reader or _Reader(data)
    start = r.pos
    header = r.take(3)
    keys = [r.take(32) for _ in range(r.compact_u16())]
    valid_from, prefix = struct.unpack("<qQ", r.take(16))
    occ = r.u8()
    if occ > 1:
        raise WireError("invalid bool")
    instructions = []
    for _ in range(r.compact_u16()):
        program = r.u8()
        accounts = list(r.take(r.compact_u16()))
        instructions.append(CompiledInstruction(program, accounts, r.take(r.compact_u16())))
    if reader is None and r.pos != len(data):
        raise WireError("trailing bytes after the message")
    return Message(header[0], header[1], header[2], keys, valid_from, prefix, bool(occ),
                   instructions, r.data[start:r.pos])


def decode_transaction(data: bytes) -> Transaction:
    r = _Reader(data)
    signatures = [r.take(64) for _ in range(r.compact_u16())]
    message = decode_message(data, r)
    if r.pos != len(data):
        raise WireError("trailing bytes after the transaction")
    if len(signatures) != message.num_required_signatures:
        raise WireError("signature count does not match the header")
    return Transaction(signatures, message, data)


def encode_message(message: Message) -> bytes:
    out = bytearray([message.num_required_signatures, message.num_readonly_signed,
                     message.num_readonly_unsigned])
    out += encode_compact_u16(len(message.account_keys))
    for key in message.account_keys:
        out += key
    out += struct.pack("<qQB", message.valid_from, message.config_hash_prefix, message.occ)
    out += encode_compact_u16(len(message.instructions))
    for ix in message.instructions:
        out.append(ix.program_id_index)
        out += encode_compact_u16(len(ix.accounts)) + bytes(ix.accounts)
        out += encode_compact_u16(len(ix.data)) + ix.data
    return bytes(out)


def encode_transaction(signatures: list, message_bytes: bytes) -> bytes:
    return encode_compact_u16(len(signatures)) + b"".join(signatures) + message_bytes
