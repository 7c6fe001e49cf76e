#!/usr/bin/env python3
"""The game client's close at a waiting table, with the real programs: the
loopback table server with three bots, the lobby stand-in and the client on
SDL's dummy video driver, closed by SIGTERM as the window manager's close
would. Judged by what the server received, the lobby's lines and the
client's status:
- let go: 201130 then 201125, one 188-byte leave notice, status 0;
- refused (--refuse-leave escape): 201125 answered, no leave notice, the
  client still running with the refusal's text in a 5 s box;
- a user looking on at the client's chair (--look-on, the lobby's --look 1)
  enters the look-on port and leaves at once with one notice, status 0;
- in a game (started through the client's TRVK_SCRIPT): the close asks
  201130, which the server answers 210030, sends no 201125 and the window
  stays with the reason box of a forced-exit request;
- the same in a room without those requests (game option 0x2): the penalty
  question (style 53, a face, 5 s) instead;
- and in such a room that is also a no-escape room (the server's answer to
  201130 gives the room option 0x4000): "生命不息，战斗不止，请继续游戏。…"
  (style 49) instead.

usage: exit_flow.py BUILD_DIR
"""
import os
import re
import signal
import stat
import subprocess
import sys
import tempfile
import time

failures = []
TIMEOUT = 30  # seconds any one program may take to reach a state


def check(ok, what, detail=""):
    if not ok:
        failures.append(what)
        print("FAIL: %s%s" % (what, ("\n" + detail) if detail else ""))


def fixture(work):
    """A configuration folder with fixture secrets, never real ones."""
    folder = os.path.join(work, "config", "trvk")
    os.makedirs(folder, mode=0o700)
    secrets = os.path.join(folder, "kpl.ini")
    with open(secrets, "w") as f:
        f.write("[KPL]\nKeyRow0 = 00112233445566778899aabbccddeeff\nKeyRow2 = 000102030405060708090a0b0c0d0e0f\n"
                "Greeting = ABCDEFGHIJKLMNOPQRST\n\n[LOBBY]\nKey = 2b7e151628aed2a6abf7158809cf4f3c\n\n"
                "[WEB]\nDomainKey = 2b7e151628aed2a6abf7158809cf4f3d\n")
    os.chmod(secrets, stat.S_IRUSR | stat.S_IWUSR)
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"), SDL_VIDEODRIVER="dummy",
               SDL_AUDIODRIVER="dummy", XDG_RUNTIME_DIR=runtime)
    return secrets, env


class Lines:
    """A program's output lines, read as they come until a pattern shows."""

    def __init__(self, proc):
        self.proc, self.lines = proc, []

    def until(self, pattern, seconds=TIMEOUT):
        deadline = time.monotonic() + seconds
        for raw in self.proc.stdout:
            line = re.sub(r"^\s*\d+ ", "", raw.decode("utf-8", "replace").rstrip("\n"))
            self.lines.append(line)
            match = re.search(pattern, line)
            if match:
                return match
            if time.monotonic() > deadline:
                break
        return None

    def rest(self):
        try:
            out, _ = self.proc.communicate(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            out, _ = self.proc.communicate()
        self.lines += [re.sub(r"^\s*\d+ ", "", l) for l in out.decode("utf-8", "replace").splitlines()]
        return "\n".join(self.lines)


def start_server(build, secrets, env, record, extra):
    server = subprocess.Popen([build + "/tools/tableserver/tableserver", "--secrets", secrets, "--game", "trvk",
                               "--bots", "3", "--port", "0", "--room", "3", "--table", "5", "--chair", "2",
                               "--record", record] + extra, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
    out = Lines(server)
    look_on = None
    if "--look-on" in extra:
        match = out.until(r"^look-on 127\.0\.0\.1:(\d+)$")
        look_on = int(match.group(1)) if match else None
    match = out.until(r"^listening 127\.0\.0\.1:(\d+)$")
    return server, out, (int(match.group(1)) if match else None), look_on


def start_client(build, secrets, env, work, port, user, look, script, client_script=None):
    path = os.path.join(work, "lobby-%d.script" % user)
    with open(path, "w") as f:
        f.write(script)
    if client_script is not None:
        # The client's hooks: its phases as snapshots and the script's input.
        steps = os.path.join(work, "client-%d.script" % user)
        with open(steps, "w") as f:
            f.write(client_script)
        snaps = os.path.join(work, "snapshots-%d" % user)
        os.makedirs(snaps)
        env = dict(env, TRVK_SCRIPT=steps, TRVK_SNAPSHOT=snaps)
    lobby = subprocess.Popen([build + "/tools/lobby/lobby", "--secrets", secrets, "--client-seconds", "0", "--gid",
                              "7", "--server", "127.0.0.1", "--port", str(port), "--room", "3", "--uid", str(user),
                              "--table", "5", "--chair", "2", "--look", str(look), "--title", "玩家", "--script",
                              path, "--", build + "/game/trvk"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             env=env, start_new_session=True)
    out = Lines(lobby)
    match = out.until(r"start \S+/game/trvk pid (\d+)")
    pid = int(match.group(1)) if match else None
    entered = out.until(r"act send 1 to .*delivered") is not None
    return lobby, out, pid, entered


def received(record):
    return [line.split()[1] for line in open(record) if line.strip()] if os.path.exists(record) else []


def wait_for(condition):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return False


SEATED = "on 37125 30000\nsend 1 enter player 2001 2 player 1000 0 player 1001 1 player 1003 3%s\n"


def case(build, name, server_extra, judge):
    work = tempfile.mkdtemp(prefix="exit-flow-%s-" % name)
    secrets, env = fixture(work)
    record = os.path.join(work, "received.log")
    server, server_out, port, look_on = start_server(build, secrets, env, record, server_extra)
    check(port is not None, name + ": the table server listens")
    if port is None:
        server.kill()
        return
    try:
        judge(work, secrets, env, record, port, look_on)
    finally:
        if server.poll() is None:
            server.send_signal(signal.SIGTERM)
        text = server_out.rest()
    check("refused" not in text, name + ": the table refused no request", text)


def close_seated(name, work, secrets, env, port):
    """Seats the player's client and closes its window: the lobby, its lines
    and the client's pid, or None when it never reached the table."""
    lobby, out, pid, entered = start_client(build, secrets, env, work, port, 2001, 0, SEATED % "")
    check(pid is not None and entered, name + ": the client is at the table", "\n".join(out.lines))
    if pid is None:
        lobby.kill()
        return None
    os.kill(pid, signal.SIGTERM)
    return lobby, out, pid


def let_go(work, secrets, env, record, port, _):
    seated = close_seated("let go", work, secrets, env, port)
    if seated is None:
        return
    lobby, out, _ = seated
    text = out.rest()
    check(lobby.returncode == 0 and re.search(r"client ended, status 0$", text, re.M) is not None,
          "let go: the client ends with status 0", text)
    check(len(re.findall(r"copy-data [25] bytes 188 ", text)) == 1, "let go: one leave notice reaches the lobby", text)
    got = received(record)
    check(got[-2:] == ["201130", "201125"], "let go: the client asked 201130 then 201125", " ".join(got))


# Closes the window at the waiting table and looks at it 1.5 s later.
CLOSE_WAITING = "phase waiting\nwait 1500\nclose\nwait 1500\nshot after-close\n"


def refused(work, secrets, env, record, port, _):
    lobby, out, pid, entered = start_client(build, secrets, env, work, port, 2001, 0, SEATED % "", CLOSE_WAITING)
    try:
        check(pid is not None and entered, "refused: the client is at the table", "\n".join(out.lines))
        check(out.until(r"^phase \d+ after-close$") is not None, "refused: the client closed its window",
              "\n".join(out.lines))
        check("201125" in received(record), "refused: the client asked to leave")
        check(lobby.poll() is None and not wait_for_end(pid, 1.0), "refused: the window stays")
        # The server's refusal in a plain 5 s box.
        boxes = [b for b in open_boxes(work, 2001, "after-close") if b["shown"] == "1"]
        check(len(boxes) == 1 and boxes[0]["text"] == NO_ESCAPE_TEXT and boxes[0]["flags"] == "0"
              and 0 < int(boxes[0]["seconds"]) <= 5, "refused: the refusal's text in a 5 s box", str(boxes))
    finally:
        os.killpg(lobby.pid, signal.SIGKILL)
    text = out.rest()
    check("bytes 188" not in text, "refused: no leave notice", text)


# Starts a game at the waiting table, then closes the window while it runs.
CLOSE_IN_GAME = "phase waiting\nwait 1500\nclick btn_StartGame\nphase deal\nclose\nwait 1500\nshot after-close\n"


PENALTY_TEXT = "游戏还没有结束，现在退出要扣你分。确定退出吗？"
NO_ESCAPE_TEXT = r"生命不息，战斗不止，请继续游戏。\r\n(如果游戏中有玩家长时间不活动，请您等待2分钟后再退出)"
# Game option 0x2: no forced-exit requests, so the close asks or refuses.
NO_REQUESTS = " options 2"
# The answer to 201130 gives the room's options: 0x4000, no escape.
NO_ESCAPE_SERVER = ["--room-options", str(0x4000)]


def open_boxes(work, user, phase):
    """The message boxes open in the client's snapshot of that phase."""
    folder = os.path.join(work, "snapshots-%d" % user)
    names = [n for n in sorted(os.listdir(folder)) if n.endswith("-%s.txt" % phase)] if os.path.isdir(folder) else []
    text = open(os.path.join(folder, names[0]), "rb").read().decode("gbk", "replace") if names else ""
    boxes = []
    for line in text.splitlines():
        if not line.startswith("infobox ") or " text=" not in line:
            continue
        head, box_text = line.split(" text=", 1)
        boxes.append(dict(w.split("=", 1) for w in head.split() if "=" in w) | {"text": box_text})
    return boxes


def closed_in_game(name, table, box_text, box_flags):
    """Starts a game at the waiting table, closes the window while it runs:
    the close asks 201130, sends no 201125, and the window stays with the
    one box, shown for 5 s with its style and face."""

    def judge(work, secrets, env, record, port, _):
        lobby, out, pid, entered = start_client(build, secrets, env, work, port, 2001, 0, SEATED % table,
                                                CLOSE_IN_GAME)
        try:
            judge_closed(work, record, lobby, out, pid, entered)
        finally:
            os.killpg(lobby.pid, signal.SIGKILL)
        text = out.rest()
        check("bytes 188" not in text, name + ": no leave notice", text)

    def judge_closed(work, record, lobby, out, pid, entered):
        check(pid is not None and entered, name + ": the client is at the table", "\n".join(out.lines))
        closed = out.until(r"^phase \d+ after-close$") is not None
        check(closed, name + ": the client started the game and closed its window", "\n".join(out.lines))
        got = received(record)
        if closed:
            # The game's own messages (game data of the deal) may follow the question.
            asked = "201160" in got and "201130" in got[got.index("201160"):]
            check(asked and "201125" not in got,
                  name + ": the close asks whether a game runs and does not leave", " ".join(got))
            check(lobby.poll() is None and not wait_for_end(pid, 1.0), name + ": the window stays")
            boxes = [b for b in open_boxes(work, 2001, "after-close") if b["shown"] == "1"]
            if box_text is None:
                check(boxes == [], name + ": the reason box, not a message box", str(boxes))
            else:
                check(len(boxes) == 1 and boxes[0]["text"] == box_text and boxes[0]["flags"] == str(box_flags)
                      and boxes[0]["face"] == "1" and 0 < int(boxes[0]["seconds"]) <= 5,
                      name + ": one box with its text, style %d and face, closing within 5 s" % box_flags,
                      str(boxes))

    return judge


def wait_for_end(pid, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            return True
        time.sleep(0.05)
    return False


def looking_on(work, secrets, env, record, port, look_on):
    check(look_on is not None, "look-on: the server gives a look-on port")
    player, player_out, player_pid, entered = start_client(build, secrets, env, work, port, 2001, 0, SEATED % "")
    check(entered, "look-on: the player is at the table", "\n".join(player_out.lines))
    if look_on is None or not entered:
        os.killpg(player.pid, signal.SIGKILL)
        return
    # A second lobby on this host: its link lives in a runtime folder of its own.
    runtime = os.path.join(work, "watcher-runtime")
    os.makedirs(runtime, mode=0o700)
    watcher, out, pid, entered = start_client(build, secrets, dict(env, XDG_RUNTIME_DIR=runtime), work, look_on,
                                              3001, 1, SEATED % " look-on 3001 2")
    check(pid is not None and entered, "look-on: the look-on client is at the table", "\n".join(out.lines))
    if pid is not None:
        os.kill(pid, signal.SIGTERM)
    text = out.rest()
    check(watcher.returncode == 0 and re.search(r"client ended, status 0$", text, re.M) is not None,
          "look-on: the look-on client ends with status 0", text)
    check(len(re.findall(r"leave game-wnd .* look-on 1 ", text)) == 1, "look-on: one leave notice, looking on", text)
    if player_pid is not None:
        os.kill(player_pid, signal.SIGTERM)
    player_out.rest()


if __name__ == "__main__":
    build = os.path.abspath(sys.argv[1])
    case(build, "let-go", [], let_go)
    case(build, "refused", ["--refuse-leave", "escape"], refused)
    case(build, "look-on", ["--look-on"], looking_on)
    case(build, "in-game", ["--bot-delay", "700"], closed_in_game("in a game", "", None, 0))
    case(build, "penalty", ["--bot-delay", "700"], closed_in_game("penalty", NO_REQUESTS, PENALTY_TEXT, 53))
    case(build, "no-escape", ["--bot-delay", "700"] + NO_ESCAPE_SERVER,
         closed_in_game("no-escape room", NO_REQUESTS, NO_ESCAPE_TEXT, 49))
    if failures:
        print("%d failed: %s" % (len(failures), "; ".join(failures)))
        sys.exit(1)
    print("ok: the close at a waiting table leaves, a refusal keeps the window, a look-on user leaves at once, "
          "a running game keeps the window with the penalty question, a no-escape room with its box")
