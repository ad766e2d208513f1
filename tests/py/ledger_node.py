#!/usr/bin/env python3
"""A local ledger node for the tests and the example: a small in-memory ledger behind JSON-RPC.

Run `python3 ledger_node.py`: it binds 127.0.0.1 on a free port, prints the port
number and a newline as the first line of standard output, serves HTTP/1.1
(keep-alive) until its standard input reaches end of file, then exits. It never
listens on another address. Python standard library and PyNaCl only.

The ledger
    Accounts (balance in nubrel, owner, data, executable), one block per
    transaction (the genesis block is slot and height 0; slot = block height),
    the last 150 blockhashes, signature statuses, a threshold ristretto255 key
    for "getSecretSharingPubkey" (epoch 1 until an epoch change) and a
    configuration hash prefix (default 0x0BADC0FFEE0DD1) for
    "getRecentValidatorConfigHash".

    Every POST to a path other than /control is a JSON-RPC 2.0 request; all 35
    methods of the client are answered. JSON-RPC errors: -32700 "Parse error",
    -32600 "Invalid Request", -32601 "Method not found", -32602 "Invalid
    params: ..." / "Invalid param: ..." (params of the wrong shape, a bad key
    text), -32004 "... not found" / "Block not available for height N" (no such
    transaction, subscription or block). "sendTransaction" takes the standard
    Base64 of the wire format, decodes it strictly (a malformed transaction is
    the JSON-RPC error -32602 "invalid transaction: ..."), and records the
    transaction under its first signature, failed with a TransactionError JSON
    where a ledger would fail it, checked in this order:
        "SignatureFailure"            a signature does not verify (no fee)
        "InvalidConfigHashPrefix"     the message's prefix is not the node's (no fee)
        "TimestampTooStale"           valid_from older than max_age_ms (120 s; no fee)
        "TimestampInFuture"           valid_from more than max_future_ms ahead (30 s; no fee)
        a "fail_transactions" script  (no fee, no change)
        "AccountNotFound"             the fee payer has no account (no fee)
        "InvalidAccountForFee"        the fee payer is not a plain system account
        "InsufficientFundsForFee"     balance below the fee
        "ProgramAccountNotFound" / "InvalidProgramForExecution"
        {"InstructionError": [i, e]}  instruction i failed; the fee stays charged and
                                      nothing else changes. The system program fails
                                      with {"Custom": 1} for insufficient funds and
                                      {"Custom": 0} for an account already in use.
    The fee is 5000 nubrel per signature, charged to the fee payer (key 0)
    (also for the last two kinds). A transaction whose first signature the
    ledger already holds is not applied again; its signature is returned. A
    plain system account left with no nubrel disappears.
    System create-account and transfer, and the loader instructions of both
    loaders (set program length, write, deploy, retract) are applied; a program
    account holds a 48-byte header (slot u64, authority, status u64) followed by
    the program, so its space is program length + 48. Instructions to a deployed
    (executable) program succeed without effect. "requestAirdrop" sends a signed
    transfer from the node's own faucet account through the same path.

    Statuses: a transaction is applied at once, but the first `status_polls`
    queries of its signature (each "getSignatureStatuses" entry or
    "getTransaction" counts one) answer "not yet executed": a status entry
    {"slot", "err": null, "executed": false} and a "getTransaction" reply with
    "block_height" 0. Afterwards the entry is {"slot", "err": E or null,
    "executed": E is null}. An unknown signature has the pending entry in
    "getSignatureStatuses" and the JSON-RPC error -32004 in "getTransaction".

Control: POST /control with a JSON object {"command": NAME, ...args}; the reply
is {"ok": true, "result": ...} or {"ok": false, "error": "text"}, HTTP 200.
    "script"      {"method": M, "reply": R, "count": n or null}: the next n calls
                  of M (null: until "reset") get R instead of the ledger's own
                  answer. R holds at most one of {"result": v}, {"error": {"code",
                  "message"}}, {"status": int, "body": text}, {"body": text} (a
                  200 reply with that raw body), {"drop": true} (the connection is
                  closed without a reply), plus optionally "delay_ms" (alone: the
                  ledger's answer, delayed). Scripts of one method queue up in
                  order. A scripted call does not reach the ledger.
    "reset"       drops every script and scripted failure; the ledger stays.
    "requests"    {"method": M optional} -> the JSON-RPC requests received, in
                  order, each {"method", "params", "id"}.
    "clear_requests"  empties that log.
    "fund"        {"pubkey": base58, "amount": int}: credits a system account,
                  creating it.
    "account"     {"pubkey": base58} -> null or {"balance", "owner" (base58),
                  "data" (base64), "executable", "space"}.
    "fail_transactions"  {"count": n, "error": TransactionError JSON,
                  "program_id": base58 optional}: the next n transactions (those
                  with an instruction to program_id, if given) are recorded as
                  failed with that error and change no account.
    "set"         any of {"status_polls" (default 1), "fee_per_signature" (5000),
                  "config_hash_prefix", "max_age_ms", "max_future_ms"}: applies
                  to transactions received afterwards.
    "threshold_secret"  -> hex of the secret ristretto255 scalar (32 bytes,
                  little endian) behind "getSecretSharingPubkey".
    "token_account"  {"pubkey", "amount", "decimals"}: the balance that
                  "getTokenAccountBalance" reports for that address (other
                  addresses: JSON-RPC error -32602 "Invalid param: not a Token account").
    "subscription"   {"subscriber", "nonce", "subscription": record}: what
                  "getSubscription" answers for that pair (others: error -32004).
    "triggered"   {"subscription": base58, "transactions": [{"signature",
                  "blockNumber"}]}: what "getTriggeredTransactions" lists.
"""

import sys
import threading

from ledger.server import Node, Server


def main():
    server = Server(Node())
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    print(server.server_address[1], flush=True)
    # The parent closes our standard input to stop us.
    while sys.stdin.buffer.read(65536):
        pass
    server.shutdown()
    server.server_close()


if __name__ == "__main__":
    main()
