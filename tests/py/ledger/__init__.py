"""The in-memory ledger behind ledger_node.py: wire decoding, state, programs, RPC, server."""
