#!/usr/bin/env python3
"""Goldens of the game's request bodies, written from the byte tables of the
protocol (offsets and values), never from the client's structs.

trvk_layouts.py OUT      writes the goldens to OUT
trvk_layouts.py --check OUT  exits 1 when OUT differs from what it would write
"""
import struct
import sys

USER, ROOM, TABLE, CHAIR = 1001, 3, 5, 2
SEAT = struct.pack('<4i', USER, ROOM, TABLE, CHAIR)


def throw_three():
    # Three fives of diamonds from decks 0, 1 and 2: a triple (type 4), its
    # comparison kind 20, its key the kind index of the five (0 x 14 + 4).
    cards = [3, 16, 29]
    body = SEAT + bytes(80) + struct.pack('<4i', 4, 20, 4, len(cards)) + struct.pack('<3i', *cards)
    assert len(body) == 124
    return body


def bid():
    # A bid of 160 points, not a pass.
    return SEAT + struct.pack('<2i', 0, 160) + bytes(16)


def deal_call():
    # Hearts called with two trump-rank cards; +24 the deal's trump rank,
    # which the table record holds at +112 (7 in the test's record).
    return SEAT + struct.pack('<3i', 2, 2, 7) + bytes(12)


def game_data(sub_id, payload):
    return struct.pack('<5i', ROOM, USER, sub_id, 0, len(payload)) + payload


def view_cards():
    return SEAT + bytes(16)


def view_cards_answer():
    # User 2002 may see the own cards.
    return SEAT + struct.pack('<2i', 2002, 1) + bytes(16)


def notify_error():
    # The failing notification: 229500 of 40 bytes with sub-id 19840329 at
    # tick 5000; the last one recorded: 211080 of 1424 bytes at tick 4000.
    head = struct.pack('<5i', USER, ROOM, TABLE, TABLE, 0)
    failing = struct.pack('<4i', 229500, 19840329, 40, 5000)
    last = struct.pack('<4i', 211080, 0, 1424, 4000)
    return head + failing + last + bytes(76)


CASES = [
    ('throw_3_cards', throw_three()),
    ('bid_160', bid()),
    ('deal_call', deal_call()),
    ('game_data_empty', game_data(19840327, b'')),
    ('game_data_autoplay_on', game_data(19840329, struct.pack('<i', CHAIR))),
    ('view_cards', view_cards()),
    ('view_cards_answer', view_cards_answer()),
    ('notify_error', notify_error()),
]

EXPECTED_SIZES = {'throw_3_cards': 124, 'bid_160': 40, 'deal_call': 40, 'game_data_empty': 20,
                  'game_data_autoplay_on': 24, 'view_cards': 32, 'view_cards_answer': 40, 'notify_error': 128}


def render():
    lines = []
    for name, body in CASES:
        assert len(body) == EXPECTED_SIZES[name], name
        lines.append('%s %d %s' % (name, len(body), body.hex()))
    return '\n'.join(lines) + '\n'


def main(argv):
    if len(argv) == 3 and argv[1] == '--check':
        with open(argv[2]) as f:
            return 0 if f.read() == render() else 1
    with open(argv[1], 'w') as f:
        f.write(render())
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
