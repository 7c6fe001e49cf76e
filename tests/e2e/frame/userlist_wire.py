#!/usr/bin/env python3
"""The user list's card-view permission on the wire: `frame-lab frame`
started by the lobby stand-in with a watcher of the own chair, against the
loopback table server. With a game running at the table, a right click
on the watcher's row opens the menu and its "允许旁观看牌" item sends 229560
{+16 the watcher, +20 1}; the next open's "禁止旁观看牌" sends +20 = 0. The
server's record is the judge, the chat's permission lines the client's side.

Usage: userlist_wire.py TABLESERVER LOBBY FRAME_LAB PLAIN_SKIN_HOME
"""
import os
import sys

sys.dont_write_bytecode = True  # no cache beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from frame_wire import received, run, word  # noqa: E402
from run_client import CHAIR, USER, check, finish  # noqa: E402

WATCHER = 3003
# The side panel's user list at 1280 x 800: rows of 30 from y 218, the own
# row first, then the watcher's; the menu opens one pixel below and right of
# the press, its items 30 high.
ROW_X, WATCHER_ROW_Y = 1000, 218 + 30 + 15
CARD_VIEW_ITEM = 5


def menu_pick(x, y, item):
    return ("move %d %d\nrdown\nrup\nwait 50\nmove %d %d\ndown\nup\nwait 50\n"
            % (x, y, x + 40, y + 1 + item * 30 + 15))


def main():
    tables, lobby, lab = sys.argv[1:4]
    skins = os.path.abspath(sys.argv[4])
    # The enter answer says a game is running; the lobby goes once the clicks are done.
    server_script = "reply 200110 210220 hex:00000000\n"
    lobby_script = ("on 37125 10000\nsend 1 enter player %d %d look-on %d %d\nwait 3000\nexit\n"
                    % (USER, CHAIR, WATCHER, CHAIR))
    lab_script = "wait 100\n" + menu_pick(ROW_X, WATCHER_ROW_Y, CARD_VIEW_ITEM) * 2
    records, lines, log, text = run("cardview", tables, lobby, lab, skins, server_script, lobby_script, lab_script)
    out = "\n".join(lines)
    answers = received(records, 229560)
    detail = "\n".join(" ".join(r) for r in answers) or " ".join(r[1] for r in records)
    check(len(answers) == 2 and all(a[3] == "40" for a in answers), "two 229560 answers of 40 bytes", detail + "\n" + out)
    if len(answers) == 2:
        check([word(a, 0) for a in answers] == [USER, USER], "the own seat at +0", detail)
        check([word(a, 16) for a in answers] == [WATCHER, WATCHER], "the watcher at +16", detail)
        check([word(a, 20) for a in answers] == [1, 0], "allowed first (+20 = 1), then forbidden (+20 = 0)", detail)
    shown = [l.strip() for l in lines if l.strip().startswith("chat ") and "看牌" in l]
    check(len(shown) == 2 and "P%d允许P%d看牌" % (USER, WATCHER) in shown[0]
          and "P%d禁止P%d看牌" % (USER, WATCHER) in shown[1], "the permission lines in the chat", out)
    finish("the user list's card-view item on the wire")


if __name__ == "__main__":
    main()
