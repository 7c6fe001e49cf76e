#!/usr/bin/env python3
"""Captures of the notifications one chair receives, written from a script of
notifications laid out by the protocol's byte tables, each with the state the
client must show after it (the golden).

A capture has the loopback server's --capture layout: per notification a
little-endian u32 id, u32 length and the body. A state line is
  <id> status=0x.. banker=B current=C suit=S value=V caller=K count=N levels=a,b,c,d base=X
and the test view adds "view-start status=0x.." when the game data is handed
to it at the start of a deal (before the view sets 0x21).

make_captures.py DIR           writes DIR/<name>.cap and DIR/<name>.state
make_captures.py --check DIR   exits 1 when any file differs
"""
import os
import struct
import sys

TABLE_BYTES, DEAL_BYTES, RESULT_BYTES = 11492, 384, 1424


def words(size, fields):
    body = bytearray(size)
    for offset, value in fields.items():
        struct.pack_into('<i', body, offset, value)
    return bytes(body)


def table_record(status, banker, turn, levels):
    fields = {48: 0, 52: banker, 56: turn, 60: status, 64: 30, 88: 30, 112: 2, 116: 25,
              2600: 4, 2604: 2, 9564: -1, 9568: -1, 9572: 0, 36: 100}
    for chair, level in enumerate(levels):
        fields[352 + 4 * chair] = level
    return words(TABLE_BYTES, fields)


def deal_record(status, banker, rank, levels, cards):
    fields = {52: banker, 56: banker, 60: status, 84: 0x40000, 112: rank}
    for chair, level in enumerate(levels):
        fields[352 + 4 * chair] = level
    for i in range(54):
        fields[136 + 4 * i] = cards[i] if i < len(cards) else -1
    return words(DEAL_BYTES, fields)


def result_record(levels, next_banker, next_base):
    fields = {464: 85, 468: 1, 472: 2, 476: 20, 516: next_banker, 520: next_base, 528: 5}
    for chair, level in enumerate(levels):
        fields[484 + 4 * chair] = level
    return words(RESULT_BYTES, fields)


def seat(chair):
    return struct.pack('<4i', 1001 + chair, 3, 5, chair)


def state(id_, status, banker, current, suit, value, caller, count, levels, base):
    return ('%d status=0x%x banker=%d current=%d suit=%d value=%d caller=%d count=%d levels=%s base=%d'
            % (id_, status, banker, current, suit, value, caller, count, ','.join(map(str, levels)), base))


def called_game():
    """A game as chair 2 sees it: two calls during the deal, the trump
    turned by the last caller, one play, the result."""
    out = []
    lv = [2, 2, 2, 2]
    out.append((211160, table_record(0x2, 0, 0, lv), [state(211160, 0x2, 0, 0, 4, 2, -1, 0, lv, 100)]))
    for chair in range(4):
        out.append((201160, seat(chair) + bytes(16), [state(201160, 0x2, 0, 0, 4, 2, -1, 0, lv, 100)]))
    dl = [3, 2, 3, 2]
    # The deal record carries status 0x1; the view sets 0x21 when it starts dealing.
    out.append((211040, deal_record(0x1, 1, 3, dl, [5, 18, 40, 211]),
                ['view-start status=0x1', state(211040, 0x21, 1, 1, 4, 2, -1, 0, dl, 0)]))
    out.append((19840344, seat(3) + struct.pack('<6i', 2, 1, 3, 1, 0, 0),
                [state(19840344, 0x21, 1, 1, 4, 2, 3, 1, dl, 0)]))
    out.append((19840344, seat(0) + struct.pack('<6i', 1, 2, 3, 2, 0, 0),
                [state(19840344, 0x21, 1, 1, 4, 2, 0, 2, dl, 0)]))
    out.append((19840346, struct.pack('<7i', 1, 0, 1, 2, 0, 0, 1),
                [state(19840346, 0x101, 1, 1, 1, 2, 0, 2, dl, 0)]))
    play = bytearray(seat(1) + bytes(80) + struct.pack('<4i', 1, 1, 2, 1) + struct.pack("<i", 40))
    struct.pack_into('<i', play, 76, 30)
    out.append((222170, bytes(play), [state(222170, 0x101, 1, 1, 1, 2, 0, 2, dl, 0)]))
    nl = [4, 2, 4, 6]
    # Banker 3 next: the trump value follows its level, the base the result's +520.
    out.append((211080, result_record(nl, 3, 150), [state(211080, 0x2, 3, 1, 1, 6, 0, 2, nl, 150)]))
    return out


def nobody_calls():
    """No call during the deal, at a fresh table (the recorded trump suit is
    the initial 0): the server turns the trump (+24 = 0, no caller)."""
    out = []
    dl = [2, 2, 2, 2]
    out.append((211040, deal_record(0x1, 0, 2, dl, [1, 2, 3]),
                ['view-start status=0x1', state(211040, 0x21, 0, 0, 0, 2, -1, 0, dl, 0)]))
    out.append((19840346, struct.pack('<7i', 0, -1, 3, 1, 0, 0, 0),
                [state(19840346, 0x101, 0, 0, 3, 2, -1, 1, dl, 0)]))
    return out


def auction():
    """An auction table: the server opens it with a record of status 0x11."""
    out = []
    lv = [5, 3, 5, 3]
    out.append((211160, table_record(0x11, 0, 2, lv), [state(211160, 0x11, 0, 2, 4, 2, -1, 0, lv, 100)]))
    out.append((222150, seat(2) + struct.pack('<2i', 0, 160) + bytes(16),
                [state(222150, 0x11, 0, 2, 4, 2, -1, 0, lv, 100)]))
    out.append((222150, seat(3) + struct.pack('<2i', 1, 0) + bytes(16),
                [state(222150, 0x11, 0, 2, 4, 2, -1, 0, lv, 100)]))
    out.append((222151, struct.pack('<i', 2), [state(222151, 0x41, 2, 2, 4, 2, -1, 0, lv, 100)]))
    # Count 0 is read as 1.
    out.append((222156, struct.pack('<6i', 0, 2, 40, 3, 2, 0), [state(222156, 0x41, 2, 2, 3, 2, 2, 1, lv, 100)]))
    out.append((225166, struct.pack('<i', 2), [state(225166, 0x101, 2, 2, 3, 2, 2, 1, lv, 100)]))
    return out


SCRIPTS = {'called_game': called_game, 'nobody_calls': nobody_calls, 'auction': auction}


def render(script):
    cap = bytearray()
    lines = []
    for id_, body, expected in script():
        cap += struct.pack('<2I', id_, len(body)) + body
        lines.extend(expected)
    return bytes(cap), ('\n'.join(lines) + '\n').encode()


def main(argv):
    check = argv[1] == '--check'
    folder = argv[2] if check else argv[1]
    differs = False
    for name, script in SCRIPTS.items():
        for suffix, data in zip(('.cap', '.state'), render(script)):
            path = os.path.join(folder, name + suffix)
            if check:
                with open(path, 'rb') as f:
                    differs |= f.read() != data
            else:
                with open(path, 'wb') as f:
                    f.write(data)
    return 1 if differs else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
