#!/usr/bin/env python3
"""The client's lobby exchange across two processes: the lobby stand-in
starts frame-lab lobby-client as the lobby would and plays a script; the
records that cross are held to goldens written from the record layouts
(lobby_records.py) and to openssl's AES.

Usage: lobby_client_test.py LOBBY FRAME_LAB SOURCE_DIR
"""
import os
import re
import stat
import subprocess
import sys
import tempfile

KEY = "2b7e151628aed2a6abf7158809cf4f3c"  # a fixture key, never a real one
failures = []


def check(condition, what, output=""):
    if not condition:
        failures.append(what)
        print("FAIL " + what)
        if output:
            print("\n".join("  | " + line for line in output.splitlines()))


def openssl(data, decipher, work):
    source = os.path.join(work, "openssl-in.bin")
    with open(source, "wb") as f:
        f.write(data)
    command = ["openssl", "enc", "-aes-128-ecb", "-nopad", "-K", KEY, "-in", source]
    if decipher:
        command.insert(2, "-d")
    return subprocess.run(command, check=True, capture_output=True).stdout


def run_lobby(lobby, lab, script, secrets, dump, probe_args=(), env=None):
    os.makedirs(dump, exist_ok=True)
    command = [lobby, "--secrets", secrets, "--dump", dump, "--script", script, "--", lab, "lobby-client"]
    command += list(probe_args)
    done = subprocess.run(command, capture_output=True, env=env, timeout=60)
    out = done.stdout.decode("utf-8", "replace")
    # The stand-in stamps its lines; the probe's start with "client ".
    lines = [re.sub(r"^\s*\d+ ", "", line) for line in out.splitlines()]
    return done.returncode, lines, out + done.stderr.decode("utf-8", "replace")


def dumped(dump, command):
    names = sorted((n for n in os.listdir(dump) if n.endswith("-%d.bin" % command)),
                   key=lambda n: int(n.split("-")[0]))
    return [open(os.path.join(dump, n), "rb").read() for n in names]


def goldens(records, work, window):
    out = os.path.join(work, "golden-%d" % window)
    os.makedirs(out, exist_ok=True)
    subprocess.run([sys.executable, records, out, str(window)], check=True)
    return {n: open(os.path.join(out, n), "rb").read() for n in os.listdir(out)}


def handles(lines):
    """The stand-in's own handle and the client's main window."""
    lobby = main = None
    for line in lines:
        m = re.match(r"start \S+ pid \d+ handle (\d+) cmdline (.*)$", line)
        if m:
            lobby, cmdline = int(m.group(1)), m.group(2)
        m = re.match(r"client windows main (\d+) wait \d+$", line)
        if m:
            main = int(m.group(1))
    return lobby, cmdline if lobby else None, main


def expect_lines(lines, expected, label, output):
    for line in expected:
        check(line in lines, "%s: missing '%s'" % (label, line), output)


SEATED = [
    "client chair 0 user 2002 name P2002 state 1",
    "client chair 2 user 1001 name P1001 state 1",
    "client look-on 0 user 3003 name P3003 state 1",
    "client players 2 look-ons 1",
    "client titles 2 0=新手 1=高手",
    "client post 33201",
    "client copy-data 1 handled",
]


def main():
    lobby, lab, source = sys.argv[1:4]
    records = os.path.join(source, "tests", "frame", "lobby_records.py")
    script = os.path.join(source, "tests", "fixtures", "frame", "enter.lobby")
    with tempfile.TemporaryDirectory() as work:
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"),
                   XDG_RUNTIME_DIR=os.path.join(work, "run"), FRAME_LAB_HOME=os.path.join(work, "home") + "/")
        for d in ("config/trvk", "run", "home"):
            os.makedirs(os.path.join(work, d), mode=0o700)
        secrets = os.path.join(work, "config", "trvk", "kpl.ini")
        with open(secrets, "w") as f:
            f.write("[LOBBY]\nKey=%s\n" % KEY)
        os.chmod(secrets, 0o600)
        os.environ.update(env)

        # The whole script, then the leave notice byte for byte.
        dump = os.path.join(work, "dump-a")
        status, lines, output = run_lobby(lobby, lab, script, secrets, dump)
        check(status == 0, "enter: status %d" % status, output)
        own, cmdline, main_wnd = handles(lines)
        check(own is not None and main_wnd is not None, "enter: no handles printed", output)
        if own is None or main_wnd is None:
            return
        check(cmdline == "7|127.0.0.1|3|%d|0|1001|5|2|0|0|测试|31203" % own, "enter: command line " + str(cmdline))
        expect_lines(lines, ["post 37125 wparam %d lparam 5" % main_wnd] + SEATED + [
            "client copy-data 4 handled",
            "client look-on-enter user 5001 slot 1 count 2",
            "client leave-request user 2002 chair 0",
            "client user-exited user 2002 table 5 chair 0",
            "client copy-data 7 handled",
            "client user-card user 2002",
            "client copy-data 13 handled",
            "client leave sent",
        ], "enter", output)
        leaves = [l for l in lines if l.startswith("client copy-data 6 ")]
        check(leaves == ["client copy-data 6 handled", "client copy-data 6 ignored", "client copy-data 6 ignored"],
              "enter: leave-table outcomes " + repr(leaves), output)
        check(not any("lobby-wnd" in l and "refused" in l for l in lines), "enter: a refusal", output)
        golden = goldens(records, work, main_wnd)
        notices = dumped(dump, 2)
        check(len(notices) == 1 and len(notices[0]) == 188, "enter: one 188-byte command 2", output)
        check(notices == [golden["client_leave_2.bin"]], "enter: command 2 differs from the golden")

        # Lost during a game, with a lobby text: command 5 and command 11.
        dump = os.path.join(work, "dump-b")
        url = "http://lobby.test/页?a=1"
        status, lines, output = run_lobby(lobby, lab, script, secrets, dump, ["--lost", "--text", url])
        check(status == 0, "lost: status %d" % status, output)
        _, _, main_wnd = handles(lines)
        golden = goldens(records, work, main_wnd or 0)
        notices = dumped(dump, 5)
        check(notices == [golden["client_leave_5.bin"]], "lost: command 5 differs from the golden", output)
        check(not dumped(dump, 2), "lost: a command 2 as well", output)
        check(len(notices) == 1 and notices[0][24:28] == b"\1\0\0\0", "lost: +24 is not 1")
        texts = dumped(dump, 11)
        check(len(texts) == 1 and len(texts[0]) == 544, "text: not one 544-byte command 11", output)
        if len(texts) == 1 and len(texts[0]) == 544:
            plain = openssl(texts[0], True, work)
            words = [int.from_bytes(plain[i:i + 4], "little") for i in range(0, 20, 4)]
            check(words == [main_wnd, 1001, 7, 3, 1], "text: head words " + repr(words))
            text = url.encode("gbk")
            check(plain[20:20 + len(text) + 1] == text + b"\0", "text: the address")
            check(plain[20 + len(text):] == bytes(544 - 20 - len(text)), "text: the rest is not zero")

        # An enter-game enciphered by openssl, zero-filled, is taken the same way.
        golden_dir = os.path.join(work, "golden-plain")
        os.makedirs(golden_dir)
        subprocess.run([sys.executable, records, golden_dir], check=True)
        plain = open(os.path.join(golden_dir, "enter_game.bin"), "rb").read()
        plain += bytes(-len(plain) % 16)
        with open(os.path.join(work, "sealed.bin"), "wb") as f:
            f.write(openssl(plain, False, work))
        sealed_script = os.path.join(work, "sealed.lobby")
        with open(sealed_script, "w") as f:
            f.write("on 37125\nsend-plain 1 @sealed.bin\npost 16\n")
        status, lines, output = run_lobby(lobby, lab, sealed_script, secrets, os.path.join(work, "dump-c"))
        check(status == 0, "openssl: status %d" % status, output)
        expect_lines(lines, [
            "client chair 0 user 2002 name 对手[阿二] state 1",
            "client chair 2 user 1001 name 自己 state 12",
            "client look-on 0 user 3003 name 旁观者 state 0",
            "client titles 2 0=新手 1=高手",
            "client post 33201",
            "client copy-data 1 handled",
        ], "openssl", output)

        # A signature asked by the client comes back to its wait dialog.
        sign_script = os.path.join(source, "tests", "fixtures", "frame", "sign.lobby")
        status, lines, output = run_lobby(lobby, lab, sign_script, secrets, os.path.join(work, "dump-s"), ["--sign"])
        check(status == 0, "sign: status %d" % status, output)
        expect_lines(lines, ["client sign-answer handled", 'client sign "签名SIG"'], "sign", output)

        # A match client posts 37144 and takes the match variant's enter-game.
        match_ini = os.path.join(work, "home", "frame-lab.ini")
        with open(match_ini, "w") as f:
            f.write("[Test]\nIsMatch=1\n")
        match_script = os.path.join(work, "match.lobby")
        with open(match_script, "w") as f:
            f.write("on 37144\nsend 1 enter-match 1001 notice 90 match 春季赛\npost 16\n")
        status, lines, output = run_lobby(lobby, lab, match_script, secrets, os.path.join(work, "dump-m"))
        os.remove(match_ini)
        check(status == 0, "match: status %d" % status, output)
        _, _, main_wnd = handles(lines)
        expect_lines(lines, ["post 37144 wparam %s lparam 1001" % main_wnd, "client notice-timer 90",
                             "client caption 春季赛", "client chair 0 user 1001 name P1001 state 1",
                             "client post 33201", "client copy-data 1 handled"], "match", output)

        # A secrets file that others can read is refused before anything starts.
        os.chmod(secrets, 0o644)
        status, lines, output = run_lobby(lobby, lab, script, secrets, os.path.join(work, "dump-d"))
        check(status == 2 and "readable by group or others" in output and not any(
            l.startswith("client ") for l in lines), "open secrets: not refused", output)
    if failures:
        sys.exit(1)
    print("lobby two-process checks passed")


if __name__ == "__main__":
    main()
