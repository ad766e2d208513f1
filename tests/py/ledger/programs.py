"""The built-in programs: the system program and the two program loaders.

Each instruction runs against a working copy of the accounts; raising
InstructionFailure leaves the copy to be thrown away. Errors use the JSON
names of the ledger's InstructionError ("Custom" codes are the system
program's own: 0 account already in use, 1 insufficient funds).

A loader-owned program account holds a 48-byte header followed by the program:

    deploy slot   u64 LE   slot of the last deploy or retract
    authority     32 bytes the key that must sign every later loader instruction
    status        u64 LE   0 retracted (writable), 1 deployed (executable)
"""

import struct
from dataclasses import dataclass

from .wire import LOADERS, SYSTEM_PROGRAM

HEADER_SIZE = 48
STATUS_RETRACTED = 0
STATUS_DEPLOYED = 1

SYSTEM_ALREADY_IN_USE = {"Custom": 0}
SYSTEM_INSUFFICIENT_FUNDS = {"Custom": 1}


@dataclass
class Account:
    balance: int
    owner: bytes = SYSTEM_PROGRAM
    data: bytes = b""
    executable: bool = False

    def copy(self):
        return Account(self.balance, self.owner, bytes(self.data), self.executable)


class InstructionFailure(Exception):
    def __init__(self, error):
        super().__init__(error)
        self.error = error


class Context:
    """One instruction: its accounts (by key), their flags and the ledger's rent rule."""

    def __init__(self, accounts, message, instruction, rent, slot):
        self.accounts = accounts
        self.message = message
        self.keys = [message.account_keys[i] for i in instruction.accounts]
        self.indices = instruction.accounts
        self.data = instruction.data
        self.rent = rent
        self.slot = slot

    def key(self, position):
        if position >= len(self.keys):
            raise InstructionFailure("NotEnoughAccountKeys")
        return self.keys[position]

    def require_signer(self, position):
        self.key(position)
        if not self.message.is_signer(self.indices[position]):
            raise InstructionFailure("MissingRequiredSignature")

    def require_writable(self, position):
        self.key(position)
        if not self.message.is_writable(self.indices[position]):
            raise InstructionFailure("ReadonlyDataModified")


def _tag(data):
    if len(data) < 4:
        raise InstructionFailure("InvalidInstructionData")
    return struct.unpack_from("<I", data)[0]


def run_system(ctx: Context):
    tag = _tag(ctx.data)
    if tag == 0:  # create account: amount u64, space u64, owner 32 bytes
        if len(ctx.data) != 52:
            raise InstructionFailure("InvalidInstructionData")
        amount, space = struct.unpack_from("<QQ", ctx.data, 4)
        owner = ctx.data[20:52]
        source, target = ctx.key(0), ctx.key(1)
        ctx.require_signer(0)
        ctx.require_signer(1)
        ctx.require_writable(0)
        ctx.require_writable(1)
        existing = ctx.accounts.get(target)
        if existing is not None and (existing.data or existing.owner != SYSTEM_PROGRAM
                                     or existing.balance):
            raise InstructionFailure(SYSTEM_ALREADY_IN_USE)
        if space > 10 * 1024 * 1024:
            raise InstructionFailure("InvalidArgument")
        _debit(ctx, source, amount)
        ctx.accounts[target] = Account(amount, owner, bytes(space))
    elif tag == 2:  # transfer: amount u64
        if len(ctx.data) != 12:
            raise InstructionFailure("InvalidInstructionData")
        (amount,) = struct.unpack_from("<Q", ctx.data, 4)
        source, target = ctx.key(0), ctx.key(1)
        ctx.require_signer(0)
        ctx.require_writable(0)
        ctx.require_writable(1)
        _debit(ctx, source, amount)
        account = ctx.accounts.setdefault(target, Account(0))
        account.balance += amount
    else:
        raise InstructionFailure("InvalidInstructionData")


def _debit(ctx, source, amount):
    account = ctx.accounts.get(source)
    if account is None or account.balance < amount:
        raise InstructionFailure(SYSTEM_INSUFFICIENT_FUNDS)
    if account.owner != SYSTEM_PROGRAM or account.data:
        raise InstructionFailure("InvalidArgument")
    account.balance -= amount


def run_loader(ctx: Context, loader_id: bytes):
    tag = _tag(ctx.data)
    if tag not in (0, 2, 3, 4):
        raise InstructionFailure("InvalidInstructionData")
    program_key = ctx.key(0)
    ctx.key(1)
    ctx.require_writable(0)
    ctx.require_signer(1)
    program = ctx.accounts.get(program_key)
    if program is None:
        raise InstructionFailure("MissingAccount")
    if program.owner != loader_id:
        raise InstructionFailure("InvalidAccountOwner")
    authority = ctx.key(1)
    if tag == 2:
        _set_program_length(ctx, program, authority)
        return
    slot, stored_authority, status = _header(program)
    if stored_authority != authority:
        raise InstructionFailure("IncorrectAuthority")
    if tag == 0:  # write: offset u32, bytes (u64 length, then the bytes)
        if len(ctx.data) < 16:
            raise InstructionFailure("InvalidInstructionData")
        offset, length = struct.unpack_from("<IQ", ctx.data, 4)
        chunk = ctx.data[16:]
        if len(chunk) != length:
            raise InstructionFailure("InvalidInstructionData")
        if status != STATUS_RETRACTED:
            raise InstructionFailure("InvalidArgument")
        start = HEADER_SIZE + offset
        if start + length > len(program.data):
            raise InstructionFailure("AccountDataTooSmall")
        program.data = program.data[:start] + chunk + program.data[start + length:]
    elif tag == 3:  # deploy
        if status != STATUS_RETRACTED or len(program.data) <= HEADER_SIZE:
            raise InstructionFailure("InvalidArgument")
        _write_header(program, ctx.slot, authority, STATUS_DEPLOYED)
        program.executable = True
    else:  # retract
        if status != STATUS_DEPLOYED:
            raise InstructionFailure("InvalidArgument")
        _write_header(program, ctx.slot, authority, STATUS_RETRACTED)
        program.executable = False


def _set_program_length(ctx, program, authority):
    if len(ctx.data) != 8:
        raise InstructionFailure("InvalidInstructionData")
    (new_size,) = struct.unpack_from("<I", ctx.data, 4)
    recipient = ctx.key(2)
    ctx.require_writable(2)
    if len(program.data) == 0:
        # A fresh buffer: the first length sets its authority.
        _write_header(program, ctx.slot, authority, STATUS_RETRACTED)
    else:
        _, stored_authority, status = _header(program)
        if stored_authority != authority:
            raise InstructionFailure("IncorrectAuthority")
        if status != STATUS_RETRACTED:
            raise InstructionFailure("InvalidArgument")
    if new_size == 0:
        # Closing: the account's whole balance goes to the recipient.
        amount, program.balance = program.balance, 0
        program.data = b""
        ctx.accounts.setdefault(recipient, Account(0)).balance += amount
        return
    if program.balance < ctx.rent(new_size):
        raise InstructionFailure("InsufficientFunds")
    size = HEADER_SIZE + new_size
    program.data = program.data[:size] + bytes(max(0, size - len(program.data)))


def _header(program):
    if len(program.data) < HEADER_SIZE:
        raise InstructionFailure("UninitializedAccount")
    slot, authority, status = struct.unpack_from("<Q32sQ", program.data)
    return slot, authority, status


def _write_header(program, slot, authority, status):
    header = struct.pack("<Q32sQ", slot, authority, status)
    program.data = header + program.data[HEADER_SIZE:]


def run(ctx: Context, program_id: bytes):
    """Runs one instruction; returns the log lines of a program that has no built-in effect."""
    if program_id == SYSTEM_PROGRAM:
        run_system(ctx)
    elif program_id in LOADERS:
        run_loader(ctx, program_id)
    else:
        # A deployed program: the node cannot run its code, so the call succeeds without effect.
        return []
    return []
