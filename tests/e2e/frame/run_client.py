#!/usr/bin/env python3
"""`frame-lab run` as the running client, from the lobby's command line to
its end: the loopback table server and the lobby stand-in on a fixture
platform (its own configuration folder with the secrets file, the platform
settings and the lobby's settings without a proxy). Each case is judged by
the server's records (what it received, and what it sent), the lobby's lines,
the client's log and its status.

Usage: run_client.py TABLESERVER LOBBY FRAME_LAB
"""
import os
import re
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import threading
import time

# In a real X window the display libraries SDL loads (D-Bus, and those it
# unloads at exit) leave allocations the leak checker reports with no frame of
# ours; the client's own leaks are checked on the null backend.
if os.environ.get("SDL_VIDEODRIVER") == "x11":
    os.environ["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS", ""), "detect_leaks=0"]))

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "frame"))
import frame_bodies  # noqa: E402  the connection's goldens, written from the layouts alone

KEY_ROW = "000102030405060708090a0b0c0d0e0f"  # fixture values, never real ones
GREETING = "ABCDEFGHIJKLMNOPQRST"
LOBBY_KEY = "2b7e151628aed2a6abf7158809cf4f3c"
USER, TABLE, CHAIR = 1001, 5, 2
failures = []


def check(condition, what, detail=""):
    if not condition:
        failures.append(what)
        print("FAIL " + what)
        for line in detail.splitlines()[-40:]:
            print("  | " + line)


def platform_fixture(work):
    config = os.path.join(work, "config", "trvk")
    os.makedirs(config, mode=0o700)
    secrets = os.path.join(config, "kpl.ini")
    with open(secrets, "w") as f:
        f.write("[KPL]\nKeyRow2=%s\nGreeting=%s\n[LOBBY]\nKey=%s\n" % (KEY_ROW, GREETING, LOBBY_KEY))
    os.chmod(secrets, stat.S_IRUSR | stat.S_IWUSR)
    root = os.path.join(work, "platform")
    os.makedirs(root)
    with open(os.path.join(config, "wkrn.ini"), "w") as f:
        f.write("[SYSTEM]\nExePath=%s/ZereZeza.exe\n" % root)
    with open(os.path.join(root, "ZereZeza.ini"), "w") as f:
        f.write("[PROXY]\nNeed=0\n")
    program = os.path.join(work, "program") + "/"
    os.makedirs(program)
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"), FRAME_LAB_HOME=program,
               XDG_RUNTIME_DIR=work)
    return secrets, program, env


def closed_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def client_log(program):
    text = ""
    for name in sorted(os.listdir(program)):
        if name.endswith(".log"):
            text += open(os.path.join(program, name), "rb").read().decode("gbk", "replace")
    return text


def server_lines(record):
    if not os.path.exists(record):
        return []
    return [line.split() for line in open(record) if line.strip()]


def start_server(case, tables, secrets, script, record, env, answers=None):
    """Starts the table server on its script, recording what it receives and,
    when answers names a file, what it sends; returns it with its port, or
    (None, None) when it does not listen."""
    command = [tables, "--secrets", secrets, "--script", script, "--record", record]
    if answers is not None:
        command += ["--answers", answers]
    server = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
    first = server.stdout.readline().decode()
    match = re.search(r"listening 127\.0\.0\.1:(\d+)", first)
    if not match:
        check(False, case + ": the table server did not listen", first)
        server.kill()
        return None, None
    return server, int(match.group(1))


def await_server(case, server):
    """Waits for the table server to see its client go."""
    try:
        server.wait(timeout=10)
    except subprocess.TimeoutExpired:
        server.kill()
        check(False, case + ": the table server never saw the client go")


def finish(summary):
    if failures:
        print("%d failed: %s" % (len(failures), "; ".join(failures)))
        sys.exit(1)
    print("ok: " + summary)


def run(case, tables, lobby, lab, server_script, lobby_script, on_start=None, with_server=True, on_log=None,
        keep=None, env_change=None, proxy_port=None):
    """Runs one case; returns the server's records, the lobby's lines, the
    client's log and the lobby's status (the client's). on_log runs on a
    thread of its own with the client's program folder while the client runs;
    keep, when a dict, gets the work folder and the lines of what the server
    sent ("answers": stamp, answer or notify, the answered request or -, the
    result or id, length, hex); env_change sets variables (None
    removes one); proxy_port, when given, is the lobby's SOCKS5 proxy on the
    loopback host."""
    work = tempfile.mkdtemp(prefix="run-client-%s-" % case)
    if keep is not None:
        keep["work"] = work
    secrets, program, env = platform_fixture(work)
    if proxy_port is not None:
        with open(os.path.join(work, "platform", "ZereZeza.ini"), "w") as f:
            f.write("[PROXY]\nNeed=1\nHost=127.0.0.1\nPort=%d\n" % proxy_port)
    for name, value in (env_change or {}).items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    record = os.path.join(work, "srv.log")
    answers = os.path.join(work, "answers.log")
    server = None
    port = closed_port()
    if with_server:
        script = os.path.join(work, "server.tss")
        with open(script, "w") as f:
            f.write(server_script)
        server, port = start_server(case, tables, secrets, script, record, env, answers=answers)
        if server is None:
            return [], [], "", -1
    script = os.path.join(work, "lobby.script")
    with open(script, "w") as f:
        f.write(lobby_script)
    cmdline = "7|127.0.0.1|3|%%H|0|%d|%d|%d|0|0|测试|%d" % (USER, TABLE, CHAIR, port)
    command = [lobby, "--secrets", secrets, "--cmdline", cmdline, "--script", script, "--", lab, "run"]
    started = time.monotonic()
    proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
    watcher = None
    if on_log is not None:
        watcher = threading.Thread(target=on_log, args=(program,), daemon=True)
        watcher.start()
    lines = []
    stamped = keep.setdefault("stamped", []) if keep is not None else []
    for raw in proc.stdout:
        text = raw.decode("utf-8", "replace").rstrip("\n")
        line = re.sub(r"^\s*\d+ ", "", text)
        lines.append(line)
        stamp = re.match(r"^\s*(\d+) ", text)
        if stamp:
            stamped.append((int(stamp.group(1)), line))  # microseconds since the lobby started
        if on_start is not None:
            on_start(line)
    status = proc.wait(timeout=60)
    if watcher is not None:
        watcher.join(timeout=30)  # what it did may have ended the client before it noted it
    lines.append("elapsed %.1f" % (time.monotonic() - started))
    if server is not None:
        await_server(case, server)
    if keep is not None:
        keep["answers"] = server_lines(answers)
    return server_lines(record), lines, client_log(program), status


def machine_id(work):
    """The identifier a request head carries on this host: the Ethernet
    adapters' addresses in interface order as hex digits, 31 of them, else the
    UniqueID the client keeps in the platform settings; NUL-terminated in 32."""
    adapters = []
    for name in os.listdir("/sys/class/net"):
        base = os.path.join("/sys/class/net", name)
        try:
            kind = int(open(base + "/type").read())
            index = int(open(base + "/ifindex").read())
            flags = int(open(base + "/flags").read(), 16)
            address = bytes.fromhex(open(base + "/address").read().strip().replace(":", ""))
        except (OSError, ValueError):
            continue
        if kind == 1 and not flags & 0x8 and len(address) == 6 and any(address):
            adapters.append((index, address))
    macs = b"".join(a for _, a in sorted(adapters))[:126]
    if macs:
        text = (macs + bytes(128 - len(macs))).hex()[:31]
    else:
        ini = open(os.path.join(work, "platform", "ZereZeza.ini"), encoding="gbk").read()
        text = re.search(r"UniqueID\s*=\s*(\S*)", ini).group(1)[:31]
    return (text.encode() + b"\0").ljust(32, b"\0")


def ids(records):
    return [r[1] for r in records]


def ended_with(lines, status):
    return any(l == "client ended, status %d" % status for l in lines)


def leave_notices(lines):
    return [l for l in lines if re.match(r"copy-data [25] bytes 188 ", l)]


def crop(image, rect, out):
    left, top, right, bottom = rect
    subprocess.run(["convert", image, "-alpha", "off", "-crop", "%dx%d+%d+%d" % (right - left, bottom - top, left, top),
                    "+repage", out], check=True)


def tip_shot_matches(shots, shown, dumps):
    """The tip's box in the screenshot equals the box in the headless dump of
    a number the log showed while the shot was taken."""
    if not shown.get("ok"):
        return False
    crop(os.path.join(shots, "shot.png"), shown["rect"], os.path.join(shots, "shot-box.png"))
    for n in set(shown["numbers"]):
        dump = os.path.join(shots, "dump-%d.png" % n)
        if n not in dumps or not os.path.exists(dump):
            continue
        crop(dump, dumps[n], os.path.join(shots, "dump-box.png"))
        diff = subprocess.run(["compare", "-metric", "AE", os.path.join(shots, "shot-box.png"),
                               os.path.join(shots, "dump-box.png"), "null:"], capture_output=True, text=True)
        if diff.stderr.strip() == "0":
            return True
        print("tip %d differs from its dump in %s pixels" % (n, diff.stderr.strip()))
    return False


def main():
    tables, lobby, lab = sys.argv[1:4]

    # 1. Start-up on the wire, then the lobby goes away. On a display with
    # xdotool, the main window is looked up by its title meanwhile.
    windows = []
    use_xdotool = bool(os.environ.get("DISPLAY")) and subprocess.run(["sh", "-c", "command -v xdotool"],
                                                                        capture_output=True).returncode == 0

    def find_window(line):
        # Every named window, then the title compared here: xdotool's own
        # pattern match misses non-ASCII titles in some locales. The server
        # may show the window a moment after the client made it.
        if not use_xdotool or not line.startswith("act send 1 "):
            return
        utf8 = dict(os.environ, LC_ALL="C.UTF-8")
        for _ in range(20):
            found = subprocess.run(["xdotool", "search", "--name", "."], capture_output=True, text=True,
                                   env=utf8).stdout.split()
            for window in found:
                name = subprocess.run(["xdotool", "getwindowname", window], capture_output=True, text=True,
                                      env=utf8).stdout
                if name.strip() == "测试":
                    windows.append(subprocess.run(["xdotool", "getwindowgeometry", window], capture_output=True,
                                                  text=True, env=utf8).stdout)
            if windows:
                return
            time.sleep(0.1)
    start_work = {}
    records, lines, log, status = run(
        "start", tables, lobby, lab, open(os.path.join(HERE, "enter.tss")).read(),
        open(os.path.join(HERE, "enter.lobby")).read(), on_start=find_window, keep=start_work)
    if use_xdotool:
        check(len(windows) == 1 and "Position: 0,0" in windows[0] and "Geometry: 1280x800" in windows[0],
              "start: one 1280 x 800 window at (0, 0) named 测试", "\n".join(windows) or "none")
    out = "\n".join(lines)
    check(len(records) >= 3 and records[0][1] == "greeting" and records[0][3] == "21",
          "start: the greeting (21 bytes) comes first", out)
    check(ids(records)[1:3] == ["201001", "200110"], "start: 201001, then 200110", "\n".join(map(" ".join, records)))
    entry = [r for r in records if r[1] == "200110"]
    check(len(entry) == 1 and entry[0][3] == "108", "start: 200110 carries 108 bytes")
    if entry:
        # The lobby's own user has no flags and its room no request word.
        golden = frame_bodies.game_head(flags=0, room_word=0, machine=machine_id(start_work["work"]))
        check(entry[0][4] == golden.hex(), "start: 200110 equals the connection's golden",
              "wire   %s\ngolden %s" % (entry[0][4], golden.hex()))
    post = [l for l in lines if l.startswith("post 37125 ")]
    check(len(post) == 1 and post[0].endswith("lparam %d" % TABLE), "start: 37125 with the table as lparam", out)
    check(any(re.match(r"act send 1 .*delivered, answer 1", l) for l in lines), "start: command 1 delivered", out)
    check(ended_with(lines, 0), "start: the client ends with 0 once the lobby is gone", out)
    # What the server sent: one answer each to 201001 (the version 21.0) and
    # to 200110 (the table entered, 210200).
    sent = start_work["answers"]
    version = [a for a in sent if a[1:3] == ["answer", "201001"]]
    check(len(version) == 1 and version[0][3] == "0" and version[0][5][:16] == "1500000000000000",
          "start: 201001 answered once with the version 21.0", "\n".join(map(" ".join, sent)))
    entered = [a for a in sent if a[1:3] == ["answer", "200110"]]
    check(len(entered) == 1 and entered[0][3] == "210200", "start: 200110 answered once with 210200",
          "\n".join(map(" ".join, sent)))
    # The logs merged on the steady clock: the lobby's "clock" line gives its
    # start, the server stamps both its records with the same clock.
    clock = [int(l.split()[1]) for _, l in start_work["stamped"] if re.fullmatch(r"clock \d+", l)]
    merged = sorted([(int(r[0]), r[1]) for r in records if r[1] in ("greeting", "201001", "200110")] +
                    [(int(a[0]), "answer " + a[3]) for a in version + entered] +
                    [(clock[0] + us, "post 37125") for us, l in start_work["stamped"] if l.startswith("post 37125 ")] +
                    [(clock[0] + us, "command 1") for us, l in start_work["stamped"]
                     if re.match(r"act send 1 .*delivered, answer 1", l)] if clock else [])
    check([what for _, what in merged] == ["greeting", "201001", "answer 0", "post 37125", "command 1", "200110",
                                           "answer 210200"],
          "start: the greeting, 201001, its answer, 37125, command 1, 200110, then the 210200 answer in time",
          "\n".join(map(str, merged)))
    gone = [us for us, l in start_work["stamped"] if l.startswith("act exit")]
    ended = [us for us, l in start_work["stamped"] if l.startswith("client ended")]
    check(len(gone) == 1 and len(ended) == 1 and 0 <= ended[0] - gone[0] <= 2000000,
          "start: the client ends within 2 s of the lobby's going", out)
    check(not leave_notices(lines), "start: no leave notice after the lobby went", out)
    check("wait dialog shows: 正在连接游戏服务器......" in log, "start: the connecting text shows", log)

    # 2. The lobby's leave-table command for the own table.
    records, lines, log, status = run(
        "leave", tables, lobby, lab, "reply 201125 10\n",
        "on 37125 10000\nsend 1 enter player %d %d\nwait 500\nsend 6 leave-table self %d %d %d\non 2 10000\n"
        % (USER, CHAIR, USER, TABLE, CHAIR))
    out = "\n".join(lines)
    got = ids(records)
    check("201120" in got and any(r[1] == "201120" and r[3] == "96" for r in records),
          "leave: the server records 201120 (96 bytes)", " ".join(got))
    check(re.search(r"wait dialog shows: .*已经退出,游戏结束。", log) is not None, "leave: the exit text shows", log)
    tail = got[got.index("201120") + 1:] if "201120" in got else []
    check(tail[:2] == ["201130", "201125"], "leave: then 201130 and 201125", " ".join(got))
    notices = leave_notices(lines)
    check(len(notices) == 1 and notices[0].startswith("copy-data 2 "), "leave: command 2 of 188 bytes", out)
    handle = [l.split()[3] for l in lines if l.startswith("post 37125 ")]
    fields = [l for l in lines if l.startswith("  leave ")]
    check(len(handle) == 1 and len(fields) == 1 and (" game-wnd %s " % handle[0]) in fields[0]
          and " lost 0 " in fields[0], "leave: command 2 names the main window and no lost game", out)
    check(ended_with(lines, 0), "leave: exit status 0", out)

    # 3. SIGTERM with no game running: the close flow, exit 0.
    def term_after_entry(line, state={}):
        match = re.match(r"start \S+ pid (\d+)", line)
        if match:
            state["pid"] = int(match.group(1))
        if line.startswith("act send 1 ") and "pid" in state:
            time.sleep(0.5)
            os.kill(state["pid"], signal.SIGTERM)
    records, lines, log, status = run(
        "sigterm", tables, lobby, lab, "",
        "on 37125 10000\nsend 1 enter player %d %d\non 2 10000\n" % (USER, CHAIR), on_start=term_after_entry)
    out = "\n".join(lines)
    got = ids(records)
    check(got[-2:] == ["201130", "201125"], "sigterm: 201130, then 201125", " ".join(got))
    check(len(leave_notices(lines)) == 1, "sigterm: then command 2", out)
    check(ended_with(lines, 0), "sigterm: exit status 0", out)

    # 3b. SIGTERM when the server refuses the leave: its text in a box, the
    # window stays (until the lobby goes).
    records, lines, log, status = run(
        "refused", tables, lobby, lab, "reply 201125 210086\n",
        "on 37125 10000\nsend 1 enter player %d %d\nwait 2500\nexit\n" % (USER, CHAIR), on_start=term_after_entry)
    out = "\n".join(lines)
    check(ids(records)[-2:] == ["201130", "201125"], "refused: 201130, then 201125", " ".join(ids(records)))
    check("box: 生命不息，战斗不止，请继续游戏。" in log, "refused: the server's text in a box", log)
    check(not leave_notices(lines) and ended_with(lines, 0), "refused: the window stays until the lobby goes", out)

    # 3c. Enter-game data that does not seat the own user.
    records, lines, log, status = run(
        "unseated", tables, lobby, lab, "", "on 37125 10000\nsend 1 enter player 2002 0\non 2 10000\n")
    out = "\n".join(lines)
    check("wait dialog shows: 游戏程序初始化失败!" in log, "unseated: the failure in the log and the dialog", log)
    check("200110" not in ids(records), "unseated: no table entry", " ".join(ids(records)))
    check(len(leave_notices(lines)) == 1 and ended_with(lines, 0), "unseated: the window closes, then exit 0", out)

    # 3d. The server closes during a game: the tip with the room and the
    # place; its button (pressed by xdotool on a display, else the countdown
    # ends it) leaves through the root scene: command 5 with the lost flag.
    # On a display the tip is first shown headless, its frame dumped for each
    # number of its countdown; the screenshot of the real tip, taken once its
    # buttons have faded in (from its second number on), equals the dump of
    # the number it showed.
    use_display = bool(os.environ.get("DISPLAY")) and subprocess.run(["sh", "-c", "command -v xdotool && command -v import"],
                                                                     capture_output=True).returncode == 0
    lost_server = "reply 200110 210220\nclose after 200110\n"
    lost_lobby = "on 37125 10000\nsend 1 enter place 东区 player %d %d\non 5 45000\n" % (USER, CHAIR)
    shots = tempfile.mkdtemp(prefix="run-client-tip-")
    dumps = {}
    if use_display:
        def pid_of(line):
            match = re.match(r"start \S+ pid (\d+)", line)
            if match:
                dumps["pid"] = int(match.group(1))

        def end_after_three_numbers(program):
            # Three numbers dumped: the headless client is closed as the user would.
            for _ in range(300):
                if len(re.findall(r"tip countdown \d+ at", client_log(program))) >= 3 and "pid" in dumps:
                    os.kill(dumps["pid"], signal.SIGTERM)
                    return
                time.sleep(0.1)
        _, _, headless_log, _ = run(
            "lost-headless", tables, lobby, lab, lost_server, lost_lobby, on_start=pid_of,
            on_log=end_after_three_numbers,
            env_change={"DISPLAY": None, "SDL_VIDEODRIVER": "dummy",
                        "FRAME_LAB_TIP_DUMP": os.path.join(shots, "dump-")})
        for n, rect in re.findall(r"tip countdown (\d+) at (-?\d+ -?\d+ -?\d+ -?\d+)", headless_log):
            dumps[int(n)] = tuple(map(int, rect.split()))
    pressed = []
    shown = {}

    def press_tip_button(program):
        for _ in range(300):
            log = client_log(program)
            button = re.search(r"tip button at (-?\d+) (-?\d+)", log)
            numbers = re.findall(r"tip countdown (\d+) at (-?\d+ -?\d+ -?\d+ -?\d+)", log)
            if button and len(numbers) >= 2:
                done = subprocess.run(["import", "-window", "root", os.path.join(shots, "shot.png")],
                                      capture_output=True)
                # The numbers on screen while the shot was taken: the last
                # one before it and any that came meanwhile.
                after = re.findall(r"tip countdown (\d+) at", client_log(program))
                shown.update(ok=done.returncode == 0, numbers=[int(n) for n in after[len(numbers) - 1:]],
                             rect=tuple(map(int, numbers[-1][1].split())))
                x, y = button.groups()
                done = subprocess.run(["xdotool", "mousemove", x, y, "click", "1"], capture_output=True, text=True)
                pressed.append(done.returncode == 0)
                return
            time.sleep(0.1)
    records, lines, log, status = run("lost", tables, lobby, lab, lost_server, lost_lobby,
                                      on_log=press_tip_button if use_display else None)
    out = "\n".join(lines)
    check("tip: 断线了！请尽快重入房间续玩。\r\n\r\n您的位置【测试房间_东区】。" in log, "lost: the tip with the room and the place",
          log)
    notices = leave_notices(lines)
    fields = [l for l in lines if l.startswith("  leave ")]
    check(len(notices) == 1 and notices[0].startswith("copy-data 5 ") and len(fields) == 1
          and " lost 1 " in fields[0], "lost: one leave notice, command 5 with the lost flag", out)
    check(ended_with(lines, 0), "lost: exit status 0", out)
    if use_display:
        elapsed = float(lines[-1].split()[1])
        check(pressed == [True] and elapsed < 20, "lost: xdotool pressed the tip's button, before its countdown ended",
              "pressed %s, %.1f s\n%s" % (pressed, elapsed, out))
        check(tip_shot_matches(shots, shown, dumps), "lost: the tip on screen equals its headless dump",
              "shown %s, dumps %s" % (shown, sorted(k for k in dumps if k != "pid")))

    # 4. A refused version: its text 3 s, command 2 without a window and +16 = 22, status 1.
    records, lines, log, status = run(
        "version", tables, lobby, lab, "reply 201001 0 hex:1600000000000000\n", "on 2 15000\n")
    out = "\n".join(lines)
    check("wait dialog shows: 您的游戏程序太旧了,必须下载新的程序才能玩游戏。" in log, "version: the text shows", log)
    notice = [l for l in lines if l.startswith("  leave ")]
    check(len(notice) == 1 and "game-wnd 0 " in notice[0] and "version 22.0" in notice[0],
          "version: command 2 with handle 0 and version 22", out)
    check(ended_with(lines, 1), "version: exit status 1", out)

    # 5. A closed server port: its text 2 s, command 2 without a window, status 1.
    records, lines, log, status = run("closed", tables, lobby, lab, "", "on 2 15000\n", with_server=False)
    out = "\n".join(lines)
    check("wait dialog shows: 无法连接游戏服务器，请稍后再试。" in log, "closed: the text shows", log)
    notice = [l for l in lines if l.startswith("  leave ")]
    check(len(notice) == 1 and "game-wnd 0 " in notice[0], "closed: command 2 with handle 0", out)
    check(ended_with(lines, 1), "closed: exit status 1", out)

    # 5b. The lobby's proxy on a closed port: its own text, then the same end.
    records, lines, log, status = run("proxy", tables, lobby, lab, "", "on 2 15000\n", with_server=False,
                                      proxy_port=closed_port())
    out = "\n".join(lines)
    check("wait dialog shows: 无法连接代理服务器【127.0.0.1】，请检查设置是否正确。" in log, "proxy: the proxy's text shows", log)
    notice = [l for l in lines if l.startswith("  leave ")]
    check(len(notice) == 1 and "game-wnd 0 " in notice[0], "proxy: command 2 with handle 0", out)
    check(ended_with(lines, 1), "proxy: exit status 1", out)

    finish("start-up, lobby gone, leave-table, SIGTERM, refused leave, unseated, lost during a game, refused version,"
           " closed port, closed proxy port")


if __name__ == "__main__":
    main()
