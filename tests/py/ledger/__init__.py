"""The in-memory ledger behind tests/py/ledger_node.py: wire decoding, state, RPC methods, server."""
