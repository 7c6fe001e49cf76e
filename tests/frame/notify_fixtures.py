#!/usr/bin/env python3
"""A recorded sequence of server notifications and the conversions' offset
tables, written from the record layouts alone.

Usage: notify_fixtures.py OUTDIR

seq.bin: one {u32 id, u32 length, body} after another, little-endian. Id 1
is frame-lab's own setting step, not a notification: body {u32 key, i32
value}, keys 1 game under way, 2 game options, 3 look-on, 4 own chair.

conversions.txt: per conversion a "conversion NAME" line, the source record
("source HEX"), then what the destination must hold afterwards:
"map SRC DST WIDTH" (the source's bytes), "bytes DST HEX" (exactly these),
"clear DST WIDTH" (zeros). DST is "user:N", "room:N" or "table:N"; the user
record starts filled with 0xEE, so a byte the conversion must not write
stays 0xEE and a byte it must clear reads 0.
"""
import os
import struct
import sys

OWN = 1001            # frame-lab's own user id
GAME = 7              # and its game id
TITLES = {1: "新手", 2: "高手", 3: "大师"}  # its level-title map


def gbk(text, size):
    raw = text.encode("gbk")
    assert len(raw) <= size
    return raw + b"\0" * (size - len(raw))


def server_user(uid, chair, name, nick="", table=5, level=1, silver=1000, score=100, seconds=3725):
    """ServerUserRecord, 136 bytes."""
    b = bytearray(136)
    struct.pack_into("<9i", b, 0, uid, 0x1 if uid % 2 else 0, 3, table, chair, 20 + uid, 24 + uid, 28, uid % 10)
    b[36:68] = gbk(name, 32)
    b[68:84] = gbk(nick, 16)
    struct.pack_into("<9i", b, 84, silver, level, score, 2, 10, 11, 12, 13, seconds)
    return bytes(b)


def table_player(uid, name, silver, seat_value=0):
    """TablePlayerRecord, 288 bytes."""
    b = bytearray(288)
    struct.pack_into("<5i", b, 0, uid, 0x1000 if uid == 1002 else 0, 8 + uid, 12 + uid, uid % 7)
    b[20:52] = gbk(name, 32)
    b[52:68] = gbk("昵" + str(uid % 10), 16)
    struct.pack_into("<i", b, 88, 1 if seat_value else 0)
    struct.pack_into("<i", b, 96, seat_value)
    struct.pack_into("<9i", b, 184, 0, 0, silver, 5, 6, 7, 8, 9, 7200)
    return bytes(b)


def note(id_, body):
    return struct.pack("<II", id_, len(body)) + body


def setting(key, value):
    return note(1, struct.pack("<Ii", key, value))


def sequence():
    out = []
    # 211028: three players at table 5, the own user at chair 1; then 8 bytes the game reads.
    head = bytearray(64)
    struct.pack_into("<5i", head, 0, 0, 5, 3, 1002, OWN)
    struct.pack_into("<i", head, 20, 1003)
    players = server_user(1002, 0, "乙", "小乙", level=2) + server_user(OWN, 1, "甲") + server_user(1003, 2, "丙", level=3)
    out.append(note(211028, bytes(head) + players + b"EXTRADAT"))
    # 211011 for the empty chair 3: ignored while a game runs without option 0x1000, then added.
    enter = server_user(1004, 3, "丁", "阿丁", silver=2500, score=300)
    out += [setting(1, 1), setting(2, 0), note(211011, enter)]
    out += [setting(2, 0x1000), note(211011, enter), setting(1, 0), setting(2, 0)]
    # 211010 for a player (chair 2), then for the own chair as a watcher (watching chair 0).
    out.append(note(211010, struct.pack("<2i20x2i", 1003, 2, 5, 0)))
    out += [setting(3, 1), setting(4, 0), note(211010, struct.pack("<2i20x2i", 1002, 0, 5, 0))]
    out += [setting(3, 0), setting(4, 1)]
    # 211030: the own user's update with a 24-byte title and no NUL, and an unknown user.
    records = struct.pack("<12x4i", OWN, 500, 6000, 3) + "大师级别的高手称号二十四".encode("gbk")
    records += struct.pack("<12x4i", 9999, 1, 2, 3) + gbk("无名", 24)
    out.append(note(211030, struct.pack("<ii", 2, 0) + records))
    # 211510, 211600, 211601 for chairs 3, 1 and 3.
    out.append(note(211510, struct.pack("<i i 16x 4i 4x i", 0, 3, 20, -100, 300, 2000, 2) + gbk("高手", 16)))
    out.append(note(211600, struct.pack("<5i", 0, 1, 1, 0, 7777)))
    out.append(note(211601, struct.pack("<5i", 0, 3, 0, 0, 333)))
    # 211930 (chair at +112) and 211931 (chair at +152), kind 2, this game, which 0 and 1.
    asset = bytearray(116)
    struct.pack_into("<4i", asset, 0, OWN, 2, 0, GAME)
    struct.pack_into("<i", asset, 24, 8888)
    struct.pack_into("<i", asset, 112, 1)
    out.append(note(211930, bytes(asset)))
    asset2 = bytearray(156)
    struct.pack_into("<4i", asset2, 0, 1004, 2, 1, GAME)
    struct.pack_into("<i", asset2, 24, 444)
    struct.pack_into("<i", asset2, 152, 3)
    out.append(note(211931, bytes(asset2)))
    # 211910: 52 bytes a chair.
    names = gbk("", 52) + gbk("甲改名", 52) + gbk("", 52) + gbk("丁改名", 52)
    out.append(note(211910, names))
    # 211430: a look change; in a random-seat room another player's change is not taken, the own one is.
    out.append(note(211430, struct.pack("<3i", 1004, 3, 9)))
    out += [setting(2, 0x8), note(211430, struct.pack("<3i", 1004, 3, 11)), note(211430, struct.pack("<3i", OWN, 1, 12))]
    out.append(setting(2, 0))
    # 211440: the member badge of chair 3.
    out.append(note(211440, struct.pack("<3i", 1004, 3, 1)))
    # 211700: table 6, own chair 1, two records seated by their own chairs.
    table = bytearray(68)
    struct.pack_into("<3i", table, 8, 6, 1, 2)
    out.append(note(211700, bytes(table) + server_user(OWN, 1, "甲", table=6) + server_user(1006, 2, "戊", table=6)))
    # 211150: four table players; the own user is player 2.
    state = bytearray(244)
    struct.pack_into("<4i", state, 0, 3, 77, 6, 4)
    struct.pack_into("<i", state, 140, 1)
    tp = table_player(1002, "乙", 100, 3) + table_player(1004, "丁", 200) + table_player(OWN, "甲", 300) + table_player(1006, "戊", 400)
    out.append(note(211150, bytes(state) + tp))
    # 211170: four rows, the first flagged; the own row has the highest key.
    view = bytearray(24)
    struct.pack_into("<i", view, 4, 4)
    struct.pack_into("<i", view, 8, 1)
    struct.pack_into("<i", view, 20, 1)
    rows = b"".join(struct.pack("<4i48x", uid, score, silver, key) for uid, score, silver, key in
                    [(1006, 10, 11, 50), (1004, 20, 21, 10), (OWN, 30, 31, 90), (1002, 40, 41, 30)])
    out.append(note(211170, bytes(view) + rows))
    return b"".join(out)


def conversions():
    lines = []

    def table(name, source, rows):
        lines.append("conversion " + name)
        lines.append("source " + source.hex())
        lines.extend(rows)

    # UnpackUserRecord: ServerUserRecord -> UserRecord.
    rec = server_user(4321, 2, "转换用户", "昵称", table=9, level=2, silver=12345, score=-77, seconds=3725)
    unpack = ["map 0 user:0 4", "map 4 user:4 4", "map 8 user:8 4", "map 12 user:140 4", "map 16 user:144 4",
              "map 20 user:68 4", "map 24 user:72 4", "map 28 user:116 4", "map 32 user:76 4",
              "map 36 user:20 32", "map 68 user:52 16", "map 84 user:80 4", "map 88 user:84 4",
              "map 92 user:104 4", "map 96 user:112 4", "map 100 user:120 4", "map 104 user:124 4",
              "map 108 user:128 4", "map 112 user:132 4", "map 116 user:136 4",
              "bytes user:88 " + gbk(TITLES[2], 16).hex(),
              "bytes user:108 " + struct.pack("<i", 3725 // 60).hex()]
    table("unpack", rec, unpack)
    # PackUserRecord(UnpackUserRecord(r)) gives r back, byte for byte.
    table("roundtrip", rec, ["map %d user:%d 4" % (o, o) for o in range(0, 136, 4)])
    # FillUserFromTablePlayer: TablePlayerRecord -> UserRecord, chair 3, table 8, the own user.
    tp = table_player(OWN, "自己", 5555)
    fill = ["map 0 user:0 4", "map 4 user:4 4", "map 20 user:20 32", "map 52 user:52 16", "map 8 user:68 4",
            "map 12 user:72 4", "map 16 user:76 4", "map 192 user:80 4", "map 212 user:112 4",
            "map 196 user:120 4", "map 200 user:124 4", "map 204 user:128 4", "map 208 user:132 4",
            "map 216 user:136 4", "bytes user:140 " + struct.pack("<ii", 8, 3).hex(), "clear user:148 24",
            "bytes user:8 eeeeeeee", "bytes user:84 eeeeeeee", "bytes user:172 eeeeeeee",
            "bytes table:0 " + struct.pack("<i", 8).hex(), "own-chair 3"]
    table("fill", tp, fill)
    # SetRoomInfo: the replay's room record.
    room = bytearray(68)
    struct.pack_into("<3i", room, 0, 61, 8, 4)
    struct.pack_into("<i", room, 16, 0x4)
    struct.pack_into("<i", room, 64, 0x1008)
    table("room", bytes(room), ["map 0 room:0 4", "map 4 table:0 4", "map 8 table:8 4", "map 16 room:16 4",
                                "map 64 room:292 4"])
    # CopyUserRecord: the replay's 128-byte seat record.
    seat = bytearray(128)
    struct.pack_into("<7i", seat, 0, 2468, 1, 2, 3, 68, 72, 5)
    seat[28:60] = gbk("回放玩家", 32)
    seat[60:76] = gbk("回放", 16)
    struct.pack_into("<2i", seat, 76, 999, 3)
    seat[84:100] = gbk("大师", 16)
    struct.pack_into("<7i", seat, 100, 450, 4, 30, 31, 32, 33, 7000)
    copy = ["map 0 user:0 4", "map 4 user:4 4", "map 8 user:8 4", "map 12 user:144 4", "map 16 user:68 4",
            "map 20 user:72 4", "map 24 user:76 4", "map 28 user:20 32", "map 60 user:52 16",
            "map 76 user:80 4", "map 80 user:84 4", "map 84 user:88 16", "map 100 user:104 4",
            "map 104 user:112 4", "map 108 user:120 4", "map 112 user:124 4", "map 116 user:128 4",
            "map 120 user:132 4", "map 124 user:136 4", "bytes user:108 eeeeeeee", "bytes user:140 eeeeeeee"]
    table("copy", bytes(seat), copy)
    return "\n".join(lines) + "\n"


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "seq.bin"), "wb") as f:
        f.write(sequence())
    with open(os.path.join(out, "conversions.txt"), "w") as f:
        f.write(conversions())


if __name__ == "__main__":
    main()
