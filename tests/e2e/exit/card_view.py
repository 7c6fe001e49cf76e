#!/usr/bin/env python3
"""The card-view exchange between two real clients: the player at chair 2 and
a user looking on at that chair through the table server's --look-on port,
each driven by its TRVK_SCRIPT and judged by its snapshots' scene dumps.
The player starts the game; once it plays, the look-on user presses
btn_AskCardView; the player's question box ("view-asked", with "SndHi") is
answered with its allow button; both chats then show the allowing line, the
look-on user's dump shows every card of chair 2 face up with its code, and
his button is gone. The start notice shows for the bots' chairs only.

usage: card_view.py BUILD_DIR
"""
import os
import signal
import sys

import exit_flow
from exit_flow import check, failures

PLAYER = "phase waiting\nwait 4000\nclick btn_StartGame\nphase view-asked\nwait 500\nclick ViewCardsAllow\n" \
         "wait 1500\nshot answered\n"
WATCHER = "phase play\nwait 300\nclick btn_AskCardView\nphase cards-shown\n"
TABLE = exit_flow.SEATED % " look-on 3001 2"
GAME_SECONDS = 150


def dump(work, user, phase):
    folder = os.path.join(work, "snapshots-%d" % user)
    for name in sorted(os.listdir(folder)):
        if name.endswith("-%s.txt" % phase):
            return open(os.path.join(folder, name), "rb").read().decode("gbk", "replace")
    return ""


def lines_of(text, kind):
    return [line for line in text.splitlines() if line.startswith(kind + " ")]


def judge(work, secrets, env, record, port, look_on):
    check(look_on is not None, "the server gives a look-on port")
    if look_on is None:
        return
    player, player_out, _, entered = exit_flow.start_client(exit_flow.build, secrets, env, work, port, 2001, 0,
                                                           TABLE, PLAYER)
    check(entered, "the player is at the table", "\n".join(player_out.lines))
    runtime = os.path.join(work, "watcher-runtime")
    os.makedirs(runtime, mode=0o700)
    watcher, out, _, entered = exit_flow.start_client(exit_flow.build, secrets, dict(env, XDG_RUNTIME_DIR=runtime),
                                                      work, look_on, 3001, 1, TABLE, WATCHER)
    check(entered, "the look-on user is at the table", "\n".join(out.lines))
    # The deal, the calls and the banker's bottom go first: a game's pace.
    shown = out.until(r"^phase \d+ cards-shown$", GAME_SECONDS) is not None
    answered = player_out.until(r"^phase \d+ answered$", GAME_SECONDS) is not None
    check(shown and answered, "the exchange ran to the shown hand",
          "\n".join(player_out.lines + ["--"] + out.lines))
    for proc in (watcher, player):
        os.killpg(proc.pid, signal.SIGKILL)
    out.rest()
    player_out.rest()
    if not (shown and answered):
        return

    asked = dump(work, 2001, "view-asked")
    check(any("path=SndHi " in line for line in lines_of(asked, "sound")), "the question box says SndHi", asked)
    player_chat = "".join(lines_of(dump(work, 2001, "answered"), "chat"))
    check(r" <c=2906200>P2001允许P3001看牌 \r\n" in player_chat, "the player's chat shows his answer", player_chat)
    check("已经开始" in player_chat and "<c=8421504> P2001" not in player_chat,
          "the start notice shows for the other chairs only", player_chat)

    seen = dump(work, 3001, "cards-shown")
    watcher_chat = "".join(lines_of(seen, "chat"))
    check(r" <c=2906200>请求" in watcher_chat and "允许P3001看牌 " in watcher_chat,
          "the look-on user's chat shows his request and the answer", watcher_chat)
    hand = [line for line in lines_of(seen, "card") if " state=1 " in line and " owner=2 " in line]
    check(len(hand) > 0 and all(" faceUp=1 " in line and " code=-1 " not in line for line in hand),
          "the watched hand lies face up with its codes", "\n".join(hand[:5]))
    button = [line for line in lines_of(seen, "button") if "btn_AskCardView" in line]
    check(len(button) == 1 and " shown=0 " in button[0], "the ask button is gone", "\n".join(button))


if __name__ == "__main__":
    exit_flow.build = os.path.abspath(sys.argv[1])
    exit_flow.case(exit_flow.build, "card-view", ["--look-on", "--bot-delay", "3000"], judge)
    if failures:
        print("%d failed: %s" % (len(failures), "; ".join(failures)))
        sys.exit(1)
    print("ok: the look-on user asked, the player allowed, the watched hand lies face up")
