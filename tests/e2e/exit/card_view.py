#!/usr/bin/env python3
"""The card-view exchange between two real clients: the player at chair 2 and
a user looking on at that chair through the table server's --look-on port,
each driven by its TRVK_SCRIPT and judged by its snapshots' scene dumps.
The player starts the game; once it plays, the look-on user presses
btn_AskCardView; the player's question box ("view-asked", with "SndHi") is
answered with its allow button; both chats then show the allowing line, the
look-on user's dump shows every card of chair 2 face up with its code, and
his button is gone. The start notice shows for the bots' chairs only.
With RejectKanPaiAsk=1 in a program folder's own trvk.ini the
player's client shows no question and answers nothing: the server gets no
229560, and the watched hand stays face down for the look-on user.

usage: card_view.py BUILD_DIR
"""
import os
import shutil
import signal
import sys
import tempfile

import exit_flow
from exit_flow import check, failures

PLAYER = "phase waiting\nwait 4000\nclick btn_StartGame\nphase view-asked\nwait 500\nclick ViewCardsAllow\n" \
         "wait 1500\nshot answered\n"
WATCHER = "phase play\nwait 300\nclick btn_AskCardView\nphase cards-shown\n"
TABLE = exit_flow.SEATED % " look-on 3001 2"
GAME_SECONDS = 150
# The refusing player looks 8 s after the look-on user's press (the
# question would have come and gone in that time).
REFUSING_PLAYER = "phase waiting\nwait 4000\nclick btn_StartGame\nphase play\nwait 8000\nshot refused\n"
REFUSED_WATCHER = "phase play\nwait 300\nclick btn_AskCardView\nwait 3000\nshot asked\n"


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
    if not two_clients(work, secrets, env, port, look_on, PLAYER, WATCHER, "answered", "cards-shown"):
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


def two_clients(work, secrets, env, port, look_on, player_script, watcher_script, player_last, watcher_last):
    """Starts the player and the look-on user with their scripts and waits
    for their last snapshots; true when both came."""
    player, player_out, _, entered = exit_flow.start_client(exit_flow.build, secrets, env, work, port, 2001, 0,
                                                           TABLE, player_script)
    check(entered, "the player is at the table", "\n".join(player_out.lines))
    runtime = os.path.join(work, "watcher-runtime")
    os.makedirs(runtime, mode=0o700)
    watcher, out, _, entered = exit_flow.start_client(exit_flow.build, secrets, dict(env, XDG_RUNTIME_DIR=runtime),
                                                      work, look_on, 3001, 1, TABLE, watcher_script)
    check(entered, "the look-on user is at the table", "\n".join(out.lines))
    try:
        # The deal, the calls and the banker's bottom go first: a game's pace.
        watched = out.until(r"^phase \d+ %s$" % watcher_last, GAME_SECONDS) is not None
        played = player_out.until(r"^phase \d+ %s$" % player_last, GAME_SECONDS) is not None
        check(watched and played, "both clients reached their last snapshots",
              "\n".join(player_out.lines + ["--"] + out.lines))
    finally:
        for proc in (watcher, player):
            os.killpg(proc.pid, signal.SIGKILL)
    out.rest()
    player_out.rest()
    return watched and played


def judge_refused(work, secrets, env, record, port, look_on):
    check(look_on is not None, "refused: the server gives a look-on port")
    if look_on is None or not two_clients(work, secrets, env, port, look_on, REFUSING_PLAYER, REFUSED_WATCHER,
                                          "refused", "asked"):
        return
    got = exit_flow.received(record)
    check("229560" not in got, "refused: the player answered nothing", " ".join(got))
    folder = os.path.join(work, "snapshots-2001")
    check(not any(n.endswith("-view-asked.txt") for n in os.listdir(folder)), "refused: no question box",
          " ".join(sorted(os.listdir(folder))))
    refused = dump(work, 2001, "refused")
    check("允许" not in "".join(lines_of(refused, "chat")), "refused: no allowing line in the player's chat")
    seen = dump(work, 3001, "asked")
    check(r" <c=2906200>请求" in "".join(lines_of(seen, "chat")), "refused: the look-on user's request went out",
          "".join(lines_of(seen, "chat")))
    hand = [line for line in lines_of(seen, "card") if " state=1 " in line and " owner=2 " in line]
    check(len(hand) > 0 and not any(" faceUp=1 " in line for line in hand),
          "refused: the watched hand stays face down", "\n".join(hand[:5]))


def with_refusing_ini(build, run):
    """Runs `run` on a program folder of its own whose trvk.ini holds
    RejectKanPaiAsk=1: a copy of the program beside the build's skins and
    fonts, since every client writes its folder's trvk.ini at exit and one
    started by another test meanwhile would write over the shared one."""
    own = tempfile.mkdtemp(prefix="card-view-build-")
    try:
        os.makedirs(os.path.join(own, "game"))
        os.symlink(os.path.join(build, "tools"), os.path.join(own, "tools"))
        shutil.copy2(os.path.join(build, "game", "trvk"), os.path.join(own, "game", "trvk"))
        for part in ("skins", "fonts", "Share"):
            if os.path.exists(os.path.join(build, "game", part)):
                os.symlink(os.path.join(build, "game", part), os.path.join(own, "game", part))
        with open(os.path.join(own, "game", "trvk.ini"), "w") as f:
            f.write("[GAMESET]\nSoundEffect=1\nMusic=0\nRejectKanPaiAsk=1\nScoreType=0\nHaveRemindBtn=1\n"
                    "FlashClickTip=1\n")
        shared, exit_flow.build = exit_flow.build, own  # the clients start from exit_flow.build
        try:
            run(own)
        finally:
            exit_flow.build = shared
    finally:
        shutil.rmtree(own)


if __name__ == "__main__":
    exit_flow.build = os.path.abspath(sys.argv[1])
    exit_flow.case(exit_flow.build, "card-view", ["--look-on", "--bot-delay", "3000"], judge)
    with_refusing_ini(exit_flow.build, lambda own: exit_flow.case(own, "card-view-refused",
                                                                  ["--look-on", "--bot-delay", "3000"], judge_refused))
    if failures:
        print("%d failed: %s" % (len(failures), "; ".join(failures)))
        sys.exit(1)
    print("ok: the look-on user asked, the player allowed, the watched hand lies face up; a player refusing "
          "card views answered nothing and the hand stayed face down")
