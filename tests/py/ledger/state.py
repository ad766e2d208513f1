"""The ledger's state: accounts, blocks, recorded transactions and their statuses.

Every recorded transaction gets a block of its own (slot = block height, the
genesis block being slot 0). A transaction is applied as soon as it arrives;
only its status lags: the first `status_polls` queries of its signature answer
"not yet executed" before the final status shows.
"""

import hashlib
import secrets
import time
from dataclasses import dataclass, field

import nacl.exceptions
import nacl.signing
import ristretto255

from . import programs
from .programs import Account, Context, InstructionFailure
from .wire import (LOADERS, SYSTEM_PROGRAM, CompiledInstruction, Message, WireError,
                   b58encode, decode_transaction, encode_message, encode_transaction)

FEE_PER_SIGNATURE = 5000
DEFAULT_CONFIG_HASH_PREFIX = 0x0BADC0FFEE0DD1
FAUCET_BALANCE = 10**18
SLOTS_PER_EPOCH = 432000
RECENT_BLOCKHASHES = 150


def _validator(index: int) -> dict:
    """A made-up validator of the local cluster, in the form an epoch change carries."""
    def key(tag):
        return b58encode(hashlib.sha256(f"validator {index} {tag}".encode()).digest())
    return {"stake": 1_000_000 * (index + 1),
            "consensusAddress": f"/ip4/127.0.0.1/udp/{9000 + index}",
            "subdagSyncAddress": f"/ip4/127.0.0.1/tcp/{9100 + index}",
            "networkServiceAddress": f"/ip4/127.0.0.1/tcp/{9200 + index}/http",
            "hostname": f"validator-{index}", "authorityKey": key("authority"),
            "protocolKey": key("protocol"), "networkKey": key("network"),
            "signingKey": key("signing")}


def rent_exempt_minimum(data_length: int) -> int:
    return (128 + data_length) * 6960


@dataclass
class Block:
    slot: int
    blockhash: str
    previous_blockhash: str
    block_time: int
    signatures: list = field(default_factory=list)


@dataclass
class Record:
    """One transaction the ledger has taken, whatever its outcome."""
    signature: str
    transaction: object
    slot: int
    block_time: int
    err: object = None
    fee: int = 0
    logs: list = field(default_factory=list)
    polls_left: int = 0

    def status_visible(self) -> bool:
        return self.polls_left <= 0


class Ledger:
    def __init__(self):
        self.accounts = {}
        self.records = {}
        self.order = []  # signatures in arrival order
        self.blocks = []
        self.settings = {
            "status_polls": 1,
            "fee_per_signature": FEE_PER_SIGNATURE,
            "config_hash_prefix": DEFAULT_CONFIG_HASH_PREFIX,
            "max_age_ms": 120_000,
            "max_future_ms": 30_000,
        }
        self.epoch = 1
        self.validators = [_validator(i) for i in range(2)]
        self.token_accounts = {}  # address text -> token balance record
        self.subscriptions = {}  # (subscriber text, nonce) -> subscription record
        self.triggered = {}  # subscription address text -> triggered transaction records
        # The network's threshold key: a ristretto255 scalar and its point.
        self.threshold_secret = secrets.randbelow(ristretto255.L - 1) + 1
        self.threshold_pubkey = ristretto255.base_mult(self.threshold_secret)
        self.failures = []  # scripted failures: [remaining, error, program_id or None]
        self.faucet = nacl.signing.SigningKey.generate()
        faucet_key = bytes(self.faucet.verify_key)
        self.accounts[faucet_key] = Account(FAUCET_BALANCE)
        self._new_block([])

    # -- blocks ------------------------------------------------------------------------------

    @property
    def slot(self) -> int:
        return self.blocks[-1].slot

    def _new_block(self, signatures) -> Block:
        previous = self.blocks[-1].blockhash if self.blocks else b58encode(bytes(32))
        slot = len(self.blocks)
        digest = hashlib.sha256(previous.encode() + slot.to_bytes(8, "little")
                                + b"".join(s.encode() for s in signatures)).digest()
        block = Block(slot, b58encode(digest), previous, int(time.time()), list(signatures))
        self.blocks.append(block)
        return block

    def block_at(self, height: int):
        return self.blocks[height] if 0 <= height < len(self.blocks) else None

    def is_recent_blockhash(self, blockhash: str) -> bool:
        return any(b.blockhash == blockhash for b in self.blocks[-RECENT_BLOCKHASHES:])

    # -- accounts ----------------------------------------------------------------------------

    def fund(self, key: bytes, amount: int):
        account = self.accounts.setdefault(key, Account(0))
        account.balance += amount

    def fee_for(self, message: Message) -> int:
        return message.num_required_signatures * self.settings["fee_per_signature"]

    # -- transactions ------------------------------------------------------------------------

    def poll(self, signature: str):
        """One status query of a signature: the record once its status shows, else None."""
        record = self.records.get(signature)
        if record is None:
            return None
        if record.polls_left > 0:
            record.polls_left -= 1
            return None
        return record

    def submit(self, raw: bytes) -> str:
        """Takes a transaction's bytes; returns its signature text. WireError when malformed."""
        tx = decode_transaction(raw)
        tx.message.sanitize()
        signature = b58encode(tx.signatures[0])
        if signature in self.records:
            return signature  # the same transaction again: already taken
        err, fee, logs = self._execute(tx)
        block = self._new_block([signature])
        self.records[signature] = Record(signature, tx, block.slot, block.block_time, err, fee,
                                         logs, self.settings["status_polls"])
        self.order.append(signature)
        return signature

    def airdrop(self, key: bytes, amount: int) -> str:
        """A transfer from the node's faucet, sent through the same path as any transaction."""
        faucet_key = bytes(self.faucet.verify_key)
        data = (2).to_bytes(4, "little") + amount.to_bytes(8, "little")
        keys = [faucet_key] + ([key] if key != faucet_key else []) + [SYSTEM_PROGRAM]
        message = Message(1, 0, 1, keys, int(time.time() * 1000),
                          self.settings["config_hash_prefix"], False,
                          [CompiledInstruction(len(keys) - 1, [0, len(keys) - 2], data)])
        message_bytes = encode_message(message)
        signature = self.faucet.sign(message_bytes).signature
        self.accounts[faucet_key].balance = max(self.accounts[faucet_key].balance,
                                                FAUCET_BALANCE)
        return self.submit(encode_transaction([signature], message_bytes))

    def _execute(self, tx):
        """Checks and applies a transaction: (error JSON or None, fee charged, log lines)."""
        message = tx.message
        for key, sig in zip(message.account_keys, tx.signatures):
            try:
                nacl.signing.VerifyKey(key).verify(message.raw, sig)
            except (nacl.exceptions.CryptoError, ValueError, TypeError):
                return "SignatureFailure", 0, []
        if message.config_hash_prefix != self.settings["config_hash_prefix"]:
            return "InvalidConfigHashPrefix", 0, []
        now_ms = int(time.time() * 1000)
        if message.valid_from < now_ms - self.settings["max_age_ms"]:
            return "TimestampTooStale", 0, []
        if message.valid_from > now_ms + self.settings["max_future_ms"]:
            return "TimestampInFuture", 0, []
        scripted = self._scripted_failure(message)
        if scripted is not None:
            return scripted, 0, []
        payer = self.accounts.get(message.account_keys[0])
        fee = self.fee_for(message)
        if payer is None:
            return "AccountNotFound", 0, []
        if payer.owner != SYSTEM_PROGRAM or payer.data:
            return "InvalidAccountForFee", 0, []
        if payer.balance < fee:
            return "InsufficientFundsForFee", 0, []
        payer.balance -= fee
        logs = []
        working = {k: a.copy() for k, a in self.accounts.items()}
        for index, instruction in enumerate(message.instructions):
            program_id = message.account_keys[instruction.program_id_index]
            program_text = b58encode(program_id)
            if program_id != SYSTEM_PROGRAM and program_id not in LOADERS:
                program = working.get(program_id)
                if program is None:
                    return "ProgramAccountNotFound", fee, logs
                if not program.executable:
                    return "InvalidProgramForExecution", fee, logs
            logs.append(f"Program {program_text} invoke [1]")
            ctx = Context(working, message, instruction, rent_exempt_minimum, self.slot + 1)
            try:
                programs.run(ctx, program_id)
            except InstructionFailure as failure:
                logs.append(f"Program {program_text} failed")
                return {"InstructionError": [index, failure.error]}, fee, logs
            logs.append(f"Program {program_text} success")
        self.accounts = {k: a for k, a in working.items()
                         if a.balance or a.data or a.owner != SYSTEM_PROGRAM}
        return None, fee, logs

    def _scripted_failure(self, message):
        for entry in self.failures:
            remaining, error, program_id = entry
            if remaining <= 0:
                continue
            programs_named = {message.account_keys[ix.program_id_index]
                              for ix in message.instructions}
            if program_id is None or program_id in programs_named:
                entry[0] -= 1
                return error
        return None

    # -- queries -----------------------------------------------------------------------------

    def records_newest_first(self, address: bytes = None):
        for signature in reversed(self.order):
            record = self.records[signature]
            if address is None or address in record.transaction.message.account_keys:
                yield record


__all__ = ["Ledger", "Record", "Block", "WireError", "rent_exempt_minimum"]
