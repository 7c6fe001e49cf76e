#!/usr/bin/env python3
"""A trump call during the deal with the real programs: tools/tableserver
(three bots, a seed that deals the client a trump-rank card of diamonds
early), tools/lobby and the client at chair 2 on SDL's dummy driver. The
client clicks the four suit buttons through its TRVK_SCRIPT with most of
its deal is shown; only the buttons of suits it holds are enabled. The
server's --trace shows:
  - the client's 19840344 (chair 2, the deal's trump rank, its count),
    accepted (result 10), and its echo to every chair with the call's kind;
  - no 19840346 before the client's 19840345, which closes the calls.

usage: calls_e2e.py BUILD_DIR
"""
import os
import re
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from rebuild_e2e import CHAIR, check, end, failures, fields, start_client, start_server  # noqa: E402

SEED = "1"  # chair 2 holds a diamond of rank 2 among its first cards
CLICKS = "".join("click %s\nwait 50\n" % b for b in ("定主黑桃", "定主红桃", "定主草花", "定主方块"))
STEPS = "phase waiting\nclick btn_StartGame\nphase deal\nwait 5000\n" + CLICKS + "phase play\nclose\n"
RC_OK = "10"


def main():
    build = os.path.abspath(sys.argv[1])
    work, secrets, env, server, port, _, trace = start_server(build, "calls", ["--seed", SEED, "--bot-delay", "300"])
    if port is not None:
        lobby, out, pid, _ = start_client(build, secrets, env, work, port, "calls", STEPS)
        check(pid is not None and out.until(r"^phase \d+ play$") is not None, "the client reaches trick play",
              "\n".join(out.lines[-30:]))
        end(lobby)
    end(server)
    lines = open(trace, encoding="ascii", errors="replace").read().splitlines() if port is not None else []

    def at(pattern):
        return [i for i, l in enumerate(lines) if re.match(pattern, l)]

    sent = at(r"C>S 19840344 chair=%d " % CHAIR)
    check(len(sent) >= 1, "the client's call is sent", "\n".join(lines[:40]))
    for i in sent:
        call = fields(lines[i])
        check(int(call["count"]) >= 1 and call["rank"] == "2", "a call of the trump rank", lines[i])
        replies = [j for j in at(r"S>C reply 19840344 chair=%d " % CHAIR) if j > i]
        check(replies and fields(lines[replies[0]]).get("result") == RC_OK, "the call accepted",
              "\n".join(lines[i:i + 4]))
        echoes = [fields(lines[j]) for j in at(r"S>C 19840344 to=all ") if j > i]
        check(any(e["chair"] == str(CHAIR) and e["suit"] == call["suit"] and e["count"] == call["count"] and
                  int(e["kind"]) >= 1 for e in echoes), "the call's echo with its kind", "\n".join(lines[i:i + 4]))
    done = at(r"C>S 229510/19840345 chair=%d " % CHAIR)
    turned = at(r"S>C 19840346 ")
    check(len(done) == 1 and len(turned) == 1 and done[0] < turned[0] and (not sent or sent[-1] < done[0]),
          "the trump is turned only after the client's 19840345", "\n".join(lines[:60]))
    if turned and sent:
        check(fields(lines[turned[0]]).get("caller") == str(CHAIR) or fields(lines[turned[0]]).get("by") == "1",
              "the trump turned from a call", lines[turned[0]])
    if failures:
        print("kept", work)
        print("%d failed: %s" % (len(failures), "; ".join(failures)))
        return 1
    shutil.rmtree(work, ignore_errors=True)
    print("calls e2e: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
