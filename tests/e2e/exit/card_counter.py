#!/usr/bin/env python3
"""The card counter (记牌器) in a real game: the lobby stand-in enters the
client in a room whose option word 3 has the counter bit (0x40000), the
client starts the game and, once trick play begins, presses btn_Cardmaster.
Judged by the snapshots' counter lines (game/ui/TrvkSceneDump):
- the button is shown and the panel opens;
- the remaining count is the 162 cards the client did not hold, less every
  card the other players have shown, and the panel's line says "剩余N张";
- the count falls as the game goes on;
- in a room without the bit there is no button.

usage: card_counter.py BUILD_DIR
"""
import os
import re
import sys

import exit_flow
import side_panel_voices
from exit_flow import check, failures

COUNTER_OPTION = 0x40000
# The panel opened as trick play starts, then looked at again when the
# other three have played to the client's first turn (the bots a second and
# a half apart, so that the first look comes before most of their plays).
CLIENT = ("phase waiting\nwait 1500\nclick btn_StartGame\nphase play\nclick btn_Cardmaster\nwait 300\n"
          "shot counter-open\nphase own-turn\nwait 1000\nshot counter-later\nwait 1500\nquit\n")


def counter_line(dump):
    match = re.search(r"^counter (.*)$", dump, re.M)
    return side_panel_voices.fields("counter " + match.group(1)) if match else None


def own_chair(dump):
    match = re.search(r"^table .* chair=(\d+)", dump, re.M)
    return int(match.group(1)) if match else -1


def check_counts(name, dump):
    """The counter's remaining count, or None when its line is missing."""
    counter = counter_line(dump)
    check(counter is not None, name + ": the dump has the counter", dump[-1500:])
    if counter is None:
        return None
    remaining = int(counter["remaining"])
    played = [int(n) for n in counter["played"].split(",")]
    others = sum(n for chair, n in enumerate(played) if chair != own_chair(dump))
    check(counter["button"] == "1", name + ": btn_Cardmaster is shown", str(counter))
    check(counter["shown"] == "1", name + ": the counter panel is open", str(counter))
    check(remaining + others == 162, name + ": 162 less the other players' shown cards remain", str(counter))
    check(counter["title"] == "剩余%d张" % remaining, name + ": the panel says 剩余%d张" % remaining, str(counter))
    return remaining


if __name__ == "__main__":
    build = os.path.abspath(sys.argv[1])
    exit_flow.build = build
    snaps, _ = side_panel_voices.run(build, "1280x800", ["--seed", "3", "--bot-delay", "1500"], " options3 %d" % COUNTER_OPTION, CLIENT,
                                     "counter-later")
    if snaps is not None:
        opened = check_counts("opened", side_panel_voices.snapshots(snaps, "counter-open")[0])
        later = check_counts("later", side_panel_voices.snapshots(snaps, "counter-later")[0])
        check(opened is not None and later is not None and later < opened, "the count falls as cards are played",
              "%s then %s" % (opened, later))
    # The same table without the bit: the deal's end shows no button.
    snaps, _ = side_panel_voices.run(build, "1280x800", ["--seed", "3"], "", side_panel_voices.CLIENT)
    if snaps is not None:
        counter = counter_line(side_panel_voices.snapshots(snaps, "side")[0])
        check(counter is not None and counter["button"] == "0", "without the bit there is no counter button",
              str(counter))
    if failures:
        print("%d failed: %s" % (len(failures), "; ".join(failures)))
        sys.exit(1)
    print("ok: the counter opened in a real game with 162 less the shown cards, its count fell; no button "
          "without the room's bit")
