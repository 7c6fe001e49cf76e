#!/usr/bin/env python3
"""Reads a replay file independently of the client and prints what it holds.

Usage: replay_read.py A|B FILE
Prints one line per field ("magic", "code", "game", for B "match" (the match
name's bytes in hex), "version", "steps", "snapshot", "bodylen", "setup") and then one "step TIME ID LENGTH CRC32" line
per step, the CRC-32 of the step's body in hex.
"""
import struct
import sys
import zlib


def main():
    variant, path = sys.argv[1], sys.argv[2]
    data = open(path, "rb").read()
    if variant == "A":
        header = data[:108]
        magic = header[:6]
        code = header[6:16].split(b"\0")[0]
        game, major, minor = struct.unpack_from("<iii", header, 16)
        steps, last_ms, snapshot, body_len = struct.unpack_from("<iiiI", header, 52)
        rest = data[108:]
    else:
        header = data[:172]
        magic = header[:5]
        code = header[5:16].split(b"\0")[0]
        game = None
        major, minor = struct.unpack_from("<ii", header, 16)
        steps, last_ms, snapshot, body_len = struct.unpack_from("<iiiI", header, 48)
        rest = data[172:]
    body = zlib.decompress(rest)
    assert len(body) == body_len, (len(body), body_len)
    if variant == "A":
        seats = struct.unpack_from("<i", body, 8)[0]
        at = 216 + 192 * seats
    else:
        seats = struct.unpack_from("<i", body, 12)[0]
        at = 252 + 180 * seats
    print("magic", magic.hex())
    print("code", code.decode("ascii"))
    print("game", game)
    if variant == "B":
        print("match", header[72:136].split(b"\0")[0].hex())
    print("version", major, minor)
    print("steps", steps)
    print("snapshot", snapshot)
    print("bodylen", body_len)
    print("setup", at)
    for _ in range(steps):
        ms, ident, length = struct.unpack_from("<IIi", body, at)
        piece = body[at + 12:at + 12 + length]
        print("step", ms, ident, length, "%08x" % zlib.crc32(piece))
        at += 12 + length
    assert at <= len(body)


if __name__ == "__main__":
    main()
