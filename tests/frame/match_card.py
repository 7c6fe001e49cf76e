#!/usr/bin/env python3
"""Writes the match player card fixture: a 288-byte table-state player record
and the 160-byte card the detail board builds from it, laid out with struct
from the card's table (offset, source offset), independently of the C++ code.

Usage: match_card.py OUT   (one line of record hex, one line of card hex)
"""
import struct
import sys

RECORD = 288
CARD = 160

record = bytearray(RECORD)
# Every word holds a value of its own offset, so a word taken from the wrong
# place shows.
for offset in range(0, RECORD, 4):
    struct.pack_into("<i", record, offset, 100000 + offset)
name = "张三".encode("gbk")
record[20:52] = name + b"\0" + bytes(range(1, 32 - len(name)))
record[52:68] = b"nick" + b"\0" * 12

card = bytearray(CARD)
words = [(0, 0), (4, 4), (8, 8), (12, 12), (16, 16),
         (68, 96), (72, 100), (76, 264),
         (80, 108), (84, 112), (88, 116), (92, 120), (96, 124)]
for dst, src in words:
    card[dst:dst + 4] = record[src:src + 4]
card[20:52] = record[20:52]
card[52:68] = record[52:68]
for k in range(8):
    card[104 + 4 * k:108 + 4 * k] = record[184 + 4 * k:188 + 4 * k]

with open(sys.argv[1], "w") as out:
    out.write(record.hex() + "\n" + card.hex() + "\n")
