#!/usr/bin/env python3
"""Writes blake3_vectors.txt: BLAKE3-256 hashes from the `blake3` package.

Each line is "<length> <hex digest>" of the input whose byte i is i mod 251,
at lengths around the block (64), chunk (1024) and subtree boundaries.
Run from this directory: python3 make_blake3_vectors.py
"""
from pathlib import Path

import blake3

LENGTHS = [0, 1, 63, 64, 65, 1023, 1024, 1025, 2048, 2049, 3072, 3073, 4096, 8193, 102400]


def main() -> None:
    lines = []
    for length in LENGTHS:
        data = bytes(i % 251 for i in range(length))
        lines.append(f"{length} {blake3.blake3(data).hexdigest()}\n")
    Path(__file__).with_name("blake3_vectors.txt").write_text("".join(lines))


if __name__ == "__main__":
    main()
