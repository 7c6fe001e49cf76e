#!/usr/bin/env python3
"""Golden lobby records, written from the record layouts alone.

Usage: lobby_records.py OUTDIR [WINDOW]

Writes leave_2.bin and leave_5.bin (the leave notice, 188 bytes, in the
clear) and enter_game.bin (an enter-game payload, not padded, not
enciphered) for the client started with the command line
"7|127.0.0.1|3|4242|0|1001|5|2|0|0|测试|31203" (or with any other lobby
window in field 3: the records do not carry it). Given the client's main
window handle WINDOW, also client_leave_2.bin and client_leave_5.bin: the
notices that window sends on leaving, the second lost during a game.
"""
import os
import struct
import sys

GAME_ID, ROOM_FIELD, LOBBY_WND, UID, TABLE, CHAIR = 7, 3, 4242, 1001, 5, 2


def gbk_field(text, size):
    raw = text.encode("gbk")
    assert len(raw) < size
    return raw + b"\0" * (size - len(raw))


def leave_notice(window, lost, major, minor):
    head = struct.pack("<10i", window, UID, TABLE, CHAIR, major, 0, lost, GAME_ID, minor, ROOM_FIELD)
    return head + b"\0" * (188 - len(head))


def room_info():
    b = bytearray(444)
    struct.pack_into("<i", b, 0, ROOM_FIELD)         # room id
    struct.pack_into("<i", b, 12, 88)                # room value
    struct.pack_into("<i", b, 16, 0x4)               # silver room
    b[20:84] = gbk_field("测试房间", 64)
    b[212:288] = gbk_field("北京", 76)
    struct.pack_into("<i", b, 292, 0x40)             # game option 0x40 without 0x2
    struct.pack_into("<i", b, 308, 0x20000)
    struct.pack_into("<i", b, 320, 1)                # a level-title text follows
    struct.pack_into("<i", b, 328, 0)                # no room list
    return bytes(b)


def table_info(players, look_ons):
    b = bytearray(176)
    struct.pack_into("<iiii", b, 0, TABLE, 0, players, look_ons)
    return bytes(b)


def user(uid, state, name, nick, chair, look_on):
    b = bytearray(320)
    struct.pack_into("<iii", b, 0, uid, 1, state)
    b[20:52] = gbk_field(name, 32)
    b[52:68] = gbk_field(nick, 16)
    struct.pack_into("<iii", b, 76, 3, 5000, 2)      # character, silver, level
    b[88:104] = gbk_field("高手", 16)
    struct.pack_into("<i", b, 104, 150)              # score
    struct.pack_into("<iii", b, 140, TABLE, chair, look_on)
    return bytes(b)


def enter_game():
    players = [user(UID, 12, "自己", "", CHAIR, 0),      # the own record, state 12 all the same
               user(2002, 1, "对手", "阿二", 0, 0)]
    look_ons = [user(3003, 0, "旁观者", "", 0, 1)]
    title = gbk_field("新手|高手||大师", 360)
    return room_info() + table_info(len(players), len(look_ons)) + b"".join(players) + b"".join(look_ons) + title


def main():
    out = sys.argv[1]
    files = {
        "leave_2.bin": leave_notice(77, 0, 0, 0),
        "leave_5.bin": leave_notice(0, 1, 2, 5),
        "enter_game.bin": enter_game(),
    }
    if len(sys.argv) > 2:
        window = int(sys.argv[2])
        files["client_leave_2.bin"] = leave_notice(window, 0, 0, 0)
        files["client_leave_5.bin"] = leave_notice(window, 1, 0, 0)
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
