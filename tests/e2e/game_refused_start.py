#!/usr/bin/env python3
"""A start that cannot go out, with the real programs, headless: tools/lobby
starts build/game/trvk against tools/tableserver --game trvk --bots 3, whose
script ends the client's connection at the waiting table (after the client's
first game-data request, which follows its table). The plain start request is
sent without waiting for an answer, so the connection's own text is the
refusal the client can meet; a click on btn_StartGame (TRVK_SCRIPT) then

- shows that text in the message box (headless, the box writes
  "CAPTION: TEXT" to stderr), once;
- closes the window: the client ends by itself, its script never quits it;
- and the client, the lobby and the server all exit 0, with no 201160 having
  reached the server.

usage: game_refused_start.py TABLESERVER LOBBY CLIENT
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_waiting  # noqa: E402  (the table's setup)

CHAIR = 0
LOST = "与服务器连接断开。"
# No quit step: only the refused start may end the client.
SCRIPT = "phase waiting\nwait 300\nclick btn_StartGame\n"
check, failures = game_waiting.check, game_waiting.failures


def main():
    tableserver, lobby, client = sys.argv[1:4]
    work = tempfile.mkdtemp(prefix="game-refused-start-")
    server_script = os.path.join(work, "server.script")
    with open(server_script, "w") as f:
        f.write("close after 229510\n")
    record = os.path.join(work, "record.txt")
    env, command = game_waiting.prepare(tableserver, CHAIR, work, SCRIPT,
                                        ["--script", server_script, "--record", record])
    srv, port = game_waiting.start_server(command, env)
    check(port is not None, "the table server listens")
    if port is None:
        srv.kill()
        return 1
    # A session of its own: on a time-out the lobby and the client go together.
    lob = subprocess.Popen(game_waiting.lobby_command(lobby, client, CHAIR, work, port), env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
    try:
        out, err = lob.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        os.killpg(lob.pid, signal.SIGKILL)
        out, err = lob.communicate()
        err += b"\nthe client did not end within 60 s\n"
    try:
        rest = srv.communicate(timeout=30)[0].decode(errors="replace")
    except subprocess.TimeoutExpired:
        srv.kill()
        rest = srv.communicate()[0].decode(errors="replace") + "\nthe server did not end within 30 s\n"
    out, err = out.decode(errors="replace"), err.decode(errors="replace")
    check("\nphase 01 waiting\n" in "\n" + out, "the waiting table was shown", out[-2000:])
    check(lob.returncode == 0, "the lobby ends normally", out[-2000:] + err[-2000:])
    check("client ended, status 0" in out, "the client exits 0", out[-2000:])
    check(srv.returncode == 0, "the server ends normally", rest)
    boxes = [line for line in err.splitlines() if line.endswith(": " + LOST)]
    check(len(boxes) == 1, "one box with the connection's text", err[-2000:])
    requests = [line.split()[1] for line in open(record, encoding="ascii", errors="replace")]
    check("229510" in requests and "201160" not in requests, "no start request reached the server", str(requests))
    if failures:
        print("kept", work)
        print("%d failures" % len(failures))
        return 1
    shutil.rmtree(work)
    print("refused start: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
