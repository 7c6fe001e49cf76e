#!/usr/bin/env python3
"""An independent reference of the Kpl wire format, for the tests.

It builds and reads frames with nothing but struct, zlib and the AES of
python3-cryptography, from the format's own description:

  message   = header (6 x int32: reserved, id, 4 x reserved) + int32 L + body
  step      = 4 x int32 header (flags, input length, 0, 0) + int32 data length + data
  encoded   = cipher step over (compress step over message)
  pieces    = int32 len + len bytes, len <= 4000
  frame     = int32 n + 13 x int32 fragment header + int32 len + piece, n = len + 56
  crc       = crc32 over the n + 4 bytes with header words 2 and 3 zero

Modes:
  kpl_ref.py --driver PATH --work DIR   cross-check our program against this
  kpl_ref.py --write-replay FILE        write the server-to-client replay fixture
  kpl_ref.py --write-client FILE        write the client-to-server fixture
"""
import argparse
import os
import random
import struct
import subprocess
import sys
import zlib

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

KEY = bytes(range(16))
AES_FLAG = 0x100
ZLIB_FLAG = 0x400
MAX_PIECE = 4000
OVERHEAD = 56


def aes_ecb(key, data, encrypt):
    cipher = Cipher(algorithms.AES(key), modes.ECB())
    ctx = cipher.encryptor() if encrypt else cipher.decryptor()
    return ctx.update(data) + ctx.finalize()


def serialize(msg_id, body):
    return struct.pack("<6i", 0, msg_id, 0, 0, 0, 0) + struct.pack("<i", len(body)) + body


def step(flags, input_len, data):
    return struct.pack("<4i", flags, input_len, 0, 0) + struct.pack("<i", len(data)) + data


def deflate_sync(data):
    """zlib level -1, 32768-byte input chunks each ended by a sync flush, never finished."""
    c = zlib.compressobj(-1)
    out = b""
    for i in range(0, len(data), 32768):
        out += c.compress(data[i:i + 32768]) + c.flush(zlib.Z_SYNC_FLUSH)
    return out


def encode(serialized, compress, finished=False):
    if compress:
        packed = zlib.compress(serialized) if finished else deflate_sync(serialized)
        inner = step(ZLIB_FLAG, len(serialized), packed)
    else:
        inner = step(0, len(serialized), serialized)
    # ECB, the last block the remaining 0-15 bytes and zeros: floor(len/16)+1 blocks.
    padded = inner + bytes(16 - len(inner) % 16)
    return step(AES_FLAG, len(inner), aes_ecb(KEY, padded, True))


def pieces(encoded, max_piece=MAX_PIECE):
    return [encoded[i:i + max_piece] for i in range(0, len(encoded), max_piece)]


def frame(ftype, seq, msg_id, frag, last, wanted, piece, crc=True, crc_value=None, piece_len=None):
    n = len(piece) + OVERHEAD
    plen = len(piece) if piece_len is None else piece_len
    def build(flag, value):
        head = struct.pack("<3iI9i", ftype, seq, flag, value, 0, 0, msg_id, frag, last, 0, wanted, 0, 0)
        return struct.pack("<i", n) + head + struct.pack("<i", plen) + piece
    if not crc:
        return build(0, 0)
    value = zlib.crc32(build(0, 0)) & 0xFFFFFFFF
    return build(1, value if crc_value is None else crc_value)


class Writer:
    """One peer's counters: message ids and fragment sequence, both from 1."""

    def __init__(self):
        self.messages = 0
        self.fragments = 0

    def message(self, encoded, wanted=0, ftype=1, msg_id=None, crc=True):
        if msg_id is None:
            self.messages += 1
            msg_id = self.messages
        parts = pieces(encoded)
        out = b""
        for k, p in enumerate(parts, 1):
            self.fragments += 1
            out += frame(ftype, self.fragments, msg_id, k, int(k == len(parts)), wanted, p, crc)
        return out


def decode_frames(stream):
    """Reads a stream of type-1 frames into (envelope id, wanted, message id, body) tuples."""
    out, pos, partial = [], 0, None
    while pos + 4 <= len(stream):
        (n,) = struct.unpack_from("<i", stream, pos)
        fr = stream[pos:pos + n + 4]
        pos += n + 4
        words = struct.unpack_from("<3iI9i", fr, 4)
        ftype, _, flag, crc, _, _, msg_id, frag, last, _, wanted, _, _ = words
        if flag:
            zeroed = fr[:12] + bytes(8) + fr[20:]
            assert zlib.crc32(zeroed) & 0xFFFFFFFF == crc, "crc"
        (plen,) = struct.unpack_from("<i", fr, 56)
        assert plen == n - OVERHEAD and ftype == 1
        if frag == 1:
            partial = [msg_id, wanted, b""]
        assert partial and partial[0] == msg_id
        partial[2] += fr[60:60 + plen]
        if last:
            out.append((partial[0], partial[1]) + decode_message(partial[2]))
            partial = None
    return out


def decode_message(encoded):
    flags, input_len, _, _, dlen = struct.unpack_from("<5i", encoded)
    data = encoded[20:]
    assert flags == AES_FLAG and dlen == len(data) and dlen % 16 == 0
    inner = aes_ecb(KEY, data, False)[:input_len]
    flags, input_len, _, _, dlen = struct.unpack_from("<5i", inner)
    data = inner[20:]
    assert dlen == len(data)
    if flags == ZLIB_FLAG:
        data = zlib.decompressobj().decompress(data)
    else:
        assert flags == 0
    (msg_id,) = struct.unpack_from("<i", data, 4)
    (length,) = struct.unpack_from("<i", data, 24)
    return msg_id, data[28:28 + length]


def random_messages(count, seed):
    rng = random.Random(seed)
    out = []
    for _ in range(count):
        size = rng.randint(0, 20000)
        # Record-like bodies: small integers and zero runs, so zlib has work.
        body = bytearray()
        while len(body) < size:
            if rng.random() < 0.3:
                body += bytes(rng.randint(1, 40))
            else:
                body += struct.pack("<i", rng.randint(-300, 300))
        out.append((rng.randint(-2**31, 2**31 - 1), rng.randint(0, 1), bytes(body[:size])))
    return out


def run_driver(driver, mode, data, work):
    src = os.path.join(work, "ref-in.bin")
    dst = os.path.join(work, "ref-out.bin")
    with open(src, "wb") as f:
        f.write(data)
    subprocess.run([driver, mode, src, dst], check=True)
    with open(dst, "rb") as f:
        return f.read()


def records(data):
    out, pos = [], 0
    while pos < len(data):
        env_id, wanted, msg_id, length = struct.unpack_from("<4i", data, pos)
        out.append((env_id, wanted, msg_id, data[pos + 16:pos + 16 + length]))
        pos += 16 + length
    return out


def cross_check(driver, work, count, seed):
    msgs = random_messages(count, seed)
    failures = 0

    # Plain (compress 0): our frames equal the reference's byte for byte.
    ours = run_driver(driver, "encode", b"".join(
        struct.pack("<4i", m, w, 0, len(b)) + b for m, w, b in msgs), work)
    writer = Writer()
    theirs = b"".join(writer.message(encode(serialize(m, b), False), w) for m, w, b in msgs)
    if ours != theirs:
        at = next(i for i in range(min(len(ours), len(theirs))) if ours[i] != theirs[i]) \
            if ours[:len(theirs)] != theirs[:len(ours)] else min(len(ours), len(theirs))
        print(f"compress 0: streams differ at byte {at} ({len(ours)} vs {len(theirs)})")
        failures += 1

    expected = [(k + 1, w, m, b) for k, (m, w, b) in enumerate(msgs)]
    # Compressed: each side decodes the other's frames to the same messages.
    ours = run_driver(driver, "encode", b"".join(
        struct.pack("<4i", m, w, ZLIB_FLAG, len(b)) + b for m, w, b in msgs), work)
    if decode_frames(ours) != expected:
        print("compress 0x400: the reference does not read our frames back")
        failures += 1
    for finished in (False, True):
        writer = Writer()
        stream = b"".join(writer.message(encode(serialize(m, b), True, finished), w) for m, w, b in msgs)
        if records(run_driver(driver, "decode", stream, work)) != expected:
            print(f"compress 0x400 (finished={finished}): our decoder disagrees")
            failures += 1

    # Base64 of random bytes against base64.b64encode.
    import base64
    rng = random.Random(seed + 1)
    blobs = [bytes(rng.getrandbits(8) for _ in range(rng.randint(0, 300))) for _ in range(200)]
    out = run_driver(driver, "base64", b"".join(struct.pack("<i", len(b)) + b for b in blobs), work)
    got, pos = [], 0
    while pos < len(out):
        (n,) = struct.unpack_from("<i", out, pos)
        got.append(out[pos + 4:pos + 4 + n])
        pos += 4 + n
    if got != [base64.b64encode(b) for b in blobs]:
        print("base64: encodings differ")
        failures += 1

    print(f"{count} messages, {len(blobs)} base64 inputs: {'ok' if failures == 0 else 'FAILED'}")
    return failures


def write_replay(path):
    """Server-to-client frames covering each receive rule; the expected
    outcomes beside the file are written by hand from the rules, not from
    this script."""
    w = Writer()
    out = b""
    big = bytes(range(256)) * 40  # 10240 bytes: three fragments
    # Single-frame notifications, one asking for a response it never gets.
    out += w.message(encode(serialize(1001, b"hello"), False))
    out += w.message(encode(serialize(1002, b"wants an answer"), False), wanted=1)
    # A message of three fragments.
    out += w.message(encode(serialize(1003, big), False))
    # Out of order: fragment 2 of the next message before its fragment 1,
    # then fragment 1 alone; the message after it breaks it.
    p = pieces(encode(serialize(1004, big), False))
    w.messages += 1
    out += frame(1, 90, w.messages, 2, 0, 0, p[1])
    out += frame(1, 91, w.messages, 1, 0, 0, p[0])
    # A duplicate fragment breaks the open message too.
    out += frame(1, 92, w.messages, 1, 0, 0, p[0])
    # A gap: fragment 1, then 3.
    w.messages += 1
    out += frame(1, 93, w.messages, 1, 0, 0, p[0])
    out += frame(1, 94, w.messages, 3, 1, 0, p[2])
    # No CRC: accepted unchecked.
    out += w.message(encode(serialize(1005, b"unchecked"), False), crc=False)
    # A wrong CRC, a bad type, a piece length other than n - 56.
    q = pieces(encode(serialize(1006, b"x"), False))[0]
    out += frame(1, 95, 50, 1, 1, 0, q, crc_value=0x12345678)
    out += frame(3, 96, 51, 1, 1, 0, q)
    out += frame(1, 97, 52, 1, 1, 0, q, piece_len=len(q) - 1)
    # A compressed message.
    out += w.message(encode(serialize(1007, big), True))
    # Responses: the awaited id 7 (in two fragments, one duplicated), a late
    # one (5) while 9 is awaited, then 9, then 12 while 11 is awaited, and
    # finally one when nothing is awaited.
    r = pieces(encode(serialize(0, big[:5000]), False))
    out += frame(2, 98, 7, 1, 0, 0, r[0])
    out += frame(2, 99, 7, 1, 0, 0, r[0])
    out += frame(2, 100, 7, 2, 1, 0, r[1])
    ok = pieces(encode(serialize(0, b"OK"), False))[0]
    out += frame(2, 101, 5, 1, 1, 0, ok)
    out += frame(2, 102, 9, 1, 1, 0, ok)
    out += frame(2, 103, 12, 1, 1, 0, ok)
    out += frame(2, 104, 13, 1, 1, 0, ok)
    # A last notification after all of it still arrives.
    out += w.message(encode(serialize(1008, b"bye"), False))
    with open(path, "wb") as f:
        f.write(out)


def write_client_stream(path):
    """Client-to-server: the raw greeting frame (21 bytes of fixture text, no
    header, no CRC), then two requests as the client sends them."""
    greeting = b"fixture-greeting-0001"
    assert len(greeting) == 21
    w = Writer()
    out = struct.pack("<i", len(greeting)) + greeting
    out += w.message(encode(serialize(201001, b""), False), wanted=1)
    out += w.message(encode(serialize(201002, bytes(range(256)) * 20), False), wanted=0)
    with open(path, "wb") as f:
        f.write(out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--driver")
    ap.add_argument("--work", default=".")
    ap.add_argument("--count", type=int, default=1000)
    ap.add_argument("--seed", type=int, default=20240303)
    ap.add_argument("--write-replay")
    ap.add_argument("--write-client")
    args = ap.parse_args()
    if args.write_replay or args.write_client:
        if args.write_replay:
            write_replay(args.write_replay)
        if args.write_client:
            write_client_stream(args.write_client)
        return 0
    if not args.driver:
        ap.error("--driver or --write-replay")
    return 1 if cross_check(args.driver, args.work, args.count, args.seed) else 0


if __name__ == "__main__":
    sys.exit(main())
