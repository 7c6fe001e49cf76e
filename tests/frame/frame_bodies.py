#!/usr/bin/env python3
"""Golden bodies of the frame's requests, written from the record layouts alone.

Usage: frame_bodies.py OUTDIR

Writes NAME.bin for every request body below and flags.txt with one line
"NAME WANTED" per body (the response-wanted flag the request goes out with).
The client state they assume: user 1001 (flags 0x11, "玩家甲", level 3, score
120, 4 games won, 3600 s played, silver 4000) at chair 2 of table 5, room 3,
game 7; user 2002 at chair 1; machine identifier from the one adapter
00:11:22:33:44:55; room word +296 = 0x55, +304 = 0x66; table-state value 77;
a silver room (0x4) with game option 0x1000000.
"""
import os
import struct
import sys

UID, OTHER, GAME, ROOM, TABLE, CHAIR, OTHER_CHAIR = 1001, 2002, 7, 3, 5, 2, 1
OPTIONS2, ROOM_WORD, TABLE_STATE, SILVER = 0x55, 0x66, 77, 4000
# The adapter buffer (128 bytes) as hex digits, cut to 31 and NUL-terminated.
MACHINE = (bytes.fromhex("001122334455").hex() + "00" * 122)[:31].encode() + b"\0"
NAME = "玩家甲".encode("gbk")


def body(size, *fields):
    """A zeroed body with (offset, format, value) fields packed in."""
    b = bytearray(size)
    for offset, fmt, value in fields:
        if fmt == "bytes":
            b[offset:offset + len(value)] = value
        else:
            struct.pack_into("<" + fmt, b, offset, value)
    return bytes(b)


def seat(uid=UID, room=ROOM, table=TABLE, chair=CHAIR):
    return [(0, "i", uid), (4, "i", room), (8, "i", table), (12, "i", chair)]


def server_user():
    return body(136, (0, "i", UID), (4, "i", 0x11), (12, "i", TABLE), (16, "i", CHAIR), (36, "bytes", NAME),
                (84, "i", SILVER), (88, "i", 3), (92, "i", 120), (100, "i", 4), (116, "i", 3600))


def game_head(flags=0x11, room_word=ROOM_WORD, machine=MACHINE):
    """The 108-byte head; the whole client's runs pass their own user flags,
    room word and this host's machine identifier."""
    return body(108, (0, "i", UID), (4, "i", flags), (8, "i", GAME), (12, "i", ROOM), (16, "i", TABLE),
                (20, "i", CHAIR), (24, "bytes", machine), (56, "i", 0), (72, "i", 0), (88, "i", room_word))


def leave(user, value):
    return body(96, (0, "i", user), (4, "i", ROOM), (8, "i", TABLE), (12, "i", value), (16, "i", int(user != UID)),
                (20, "i", TABLE), (24, "i", CHAIR), (28, "i", UID), (32, "bytes", MACHINE))


def chat(text):
    return body(128, *seat(), (16, "bytes", MACHINE), (48, "bytes", text))


def safebox_move(amount, answer, kind):
    return body(112, (0, "i", UID), (4, "i", GAME), (8, "i", ROOM), (12, "i", TABLE), (16, "i", CHAIR),
                (20, "i", amount), (24, "i", answer), (48, "bytes", MACHINE), (80, "i", SILVER), (84, "i", kind))


def allowance(value, kind, size, machine, name=NAME, place=None):
    """214000 (104 bytes) and 214001 (136, `machine` the identifier or True
    for the fixture's); `place` the seat's (uid, room, table, chair)."""
    fields = seat(*(place or ())) + [(16, "bytes", name), (52, "i", value), (56, "i", kind)]
    if machine:
        fields.append((72, "bytes", MACHINE if machine is True else machine))
    return body(size, *fields)


def allowance_config(value, place=None):
    return body(320, *seat(*(place or ())), (16, "i", value))


def take_reward(amount, uid=UID, game=GAME, room=ROOM, table=TABLE, chair=CHAIR, machine=MACHINE):
    return body(192, (0, "i", uid), (4, "i", game), (8, "i", room), (12, "i", table), (16, "i", chair),
                (20, "i", amount), (28, "bytes", machine))


SEAT32 = body(32, *seat())

BODIES = {
    "enter_game_108": (game_head(), 1),
    "enter_game_244": (game_head() + server_user(), 1),
    "enter_match": (body(176, (0, "i", UID), (4, "i", 0x11), (8, "i", GAME), (12, "i", TABLE_STATE),
                         (16, "i", ROOM), (20, "i", TABLE), (24, "i", CHAIR), (28, "bytes", MACHINE), (60, "i", 0),
                         (64, "i", OPTIONS2), (68, "i", ROOM_WORD)), 1),
    "game_running": (SEAT32, 1),
    "start": (SEAT32, 0),
    "start_checked": (SEAT32, 1),
    "table_201161": (SEAT32, 0),
    "change_table": (SEAT32, 1),
    "check_silver": (SEAT32, 1),
    "leave_own": (leave(UID, CHAIR), 0),
    "leave_other": (leave(OTHER, OTHER_CHAIR), 0),
    "ask_leave_own": (leave(UID, CHAIR), 1),
    "ask_leave_other": (leave(OTHER, OTHER_CHAIR), 1),
    "chat_100": (chat(b"a" * 61), 0),
    "chat_pair_at_61": (chat(b"a" * 60), 0),
    "call_player": (body(40, *seat(), (16, "i", OTHER), (20, "i", OTHER_CHAIR)), 0),
    "exit_request": (body(84, *seat(), (20, "bytes", "有事先走".encode("gbk"))), 0),
    "exit_answer": (body(40, *seat(), (16, "i", OTHER), (20, "i", 1)), 0),
    "user_action": (body(32, (0, "i", ROOM), (4, "i", UID), (8, "i", 9)), 0),
    "match_query": (body(32, (0, "i", UID), (4, "i", TABLE_STATE), (8, "i", ROOM), (12, "i", ROOM_WORD)), 0),
    "sign_up": (body(56, (0, "i", UID), (4, "i", GAME), (8, "i", ROOM)), 0),
    "give_up": (body(56, (0, "i", UID), (4, "i", GAME), (8, "i", ROOM)), 0),
    "take_reward": (take_reward(500), 1),
    "safebox_open": (body(76, (0, "i", UID), (4, "i", GAME), (12, "bytes", MACHINE)), 1),
    "safebox_key": (body(76, (0, "i", UID), (4, "i", GAME), (12, "bytes", MACHINE)), 1),
    "safebox_take": (safebox_move(800, 4321, 2), 1),
    "safebox_save": (safebox_move(700, 0, 1), 1),
    "allowance_config": (allowance_config(6), 1),
    "allowance": (allowance(6, 1, 104, False), 1),
    "allowance2": (allowance(6, 0, 136, True), 1),
    "net_stats": (body(16, (0, "i", UID)), 0),
    # Failing notification 229500 (sub-id 17 at +8, 40 bytes) at tick 5000;
    # the handler's last one 211000, 64 bytes, at tick 4000.
    "notify_error": (body(128, (0, "i", UID), (4, "i", ROOM), (8, "i", TABLE), (12, "i", TABLE), (16, "i", 0),
                          (20, "i", 229500), (24, "i", 17), (28, "i", 40), (32, "I", 5000), (36, "i", 211000),
                          (40, "i", 0), (44, "i", 64), (48, "I", 4000)), 0),
}


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "flags.txt"), "w") as flags:
        for name, (data, wanted) in BODIES.items():
            with open(os.path.join(out, name + ".bin"), "wb") as f:
                f.write(data)
            flags.write("%s %d\n" % (name, wanted))


if __name__ == "__main__":
    main()
