"""Writes base58_vectors.txt: random 32- and 64-byte values with 0, 1, 2 and 31
leading zero bytes, as "hex base58" lines, encoded by the `base58` package."""

import pathlib
import random

import base58

rng = random.Random(58)
lines = []
for size in (32, 64):
    for zeros in (0, 1, 2, 31):
        for _ in range(4):
            tail = bytes([rng.randrange(1, 256)]) + rng.randbytes(size - zeros - 1)
            value = bytes(zeros) + tail
            lines.append(f"{value.hex()} {base58.b58encode(value).decode()}")
    for value in (bytes(size), bytes([255]) * size):
        lines.append(f"{value.hex()} {base58.b58encode(value).decode()}")

pathlib.Path(__file__).with_name("base58_vectors.txt").write_text("\n".join(lines) + "\n")
