#!/usr/bin/env python3
"""`frame-lab frame` as the running client in two processes: the lobby
stand-in starts it with the lobby's command line against the loopback table
server, and its script clicks, sends frame events and calls the main-game
scene once the table is entered. Each case is judged by the server's record
(ids, sizes and bytes at the offsets the frame fills), the lobby's lines, the
client's trace and its wait-window log, and the exit status.

Usage: frame_wire.py TABLESERVER LOBBY FRAME_LAB PLAIN_SKIN_HOME
"""
import os
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no cache beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_client import (CHAIR, USER, TABLE, await_server, check, client_log, ended_with, finish,  # noqa: E402
                        frame_bodies, leave_notices, machine_id, platform_fixture, server_lines, start_server)

NO_ESCAPE = "生命不息，战斗不止，请继续游戏。\r\n(如果游戏中有玩家长时间不活动，请您等待2分钟后再退出)"
IDLE_TIP = "box ShowTip [由于您长时间没有开始游戏，系统请您离开游戏] 10 48 zxf抱歉"
CLOSE_CLICK = "move 1265 13\ndown\nup\nwait 50\n"


def run(case, tables, lobby, lab, skins, server_script, lobby_script, lab_script, keep=None, program_files=None):
    """One run; returns the server's records, the lobby's lines (the client's
    trace among them), the client's log and its whole output. keep, when a
    dict, gets the work folder; program_files (name: text) are written into
    the program folder before the client starts."""
    work = tempfile.mkdtemp(prefix="frame-wire-%s-" % case)
    if keep is not None:
        keep["work"] = work
    secrets, program, env = platform_fixture(work)
    env["SDL_VIDEODRIVER"] = "dummy"  # the wait window; the main window is the null backend's
    for part in ("skins", "fonts", "Share"):
        os.symlink(os.path.join(skins, part), os.path.join(program, part))
    for name, text in (program_files or {}).items():
        with open(os.path.join(program, name), "w") as f:
            f.write(text)
    record = os.path.join(work, "srv.log")
    paths = {}
    for name, text in (("server.tss", server_script), ("lobby.script", lobby_script), ("client.lab", lab_script)):
        paths[name] = os.path.join(work, name)
        with open(paths[name], "w") as f:
            f.write(text)
    server, port = start_server(case, tables, secrets, paths["server.tss"], record, env)
    if server is None:
        return [], [], "", ""
    cmdline = "7|127.0.0.1|3|%%H|0|%d|%d|%d|0|0|测试|%d" % (USER, TABLE, CHAIR, port)
    command = [lobby, "--secrets", secrets, "--cmdline", cmdline, "--script", paths["lobby.script"], "--", lab,
               "frame", "--program-dir", program, "--script", paths["client.lab"], "--trace"]
    proc = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, timeout=150)
    text = proc.stdout.decode("utf-8", "replace")
    lines = [re.sub(r"^\s*\d+ ", "", l) for l in text.splitlines()]
    await_server(case, server)
    return server_lines(record), lines, client_log(program), text


def received(records, request):
    return [r for r in records if r[1] == str(request)]


def word(record, offset):
    body = bytes.fromhex(record[4]) if len(record) > 4 else b""
    return int.from_bytes(body[offset:offset + 4], "little", signed=True) if len(body) >= offset + 4 else None


def step_trace(lines, step):
    """The trace lines under the script's first step that reads `step`."""
    out, inside = [], False
    for line in lines:
        if line.startswith("> "):
            if inside:
                break
            inside = line == "> " + step
        elif inside:
            out.append(line.strip())
    return out


def main():
    tables, lobby, lab = sys.argv[1:4]
    skins = os.path.abspath(sys.argv[4])
    enter = "on 37125 10000\nsend 1 enter %splayer %d %d\n"

    # 1. The close button with no game running: the close handler asks the
    # server (201125 of 96 bytes), which lets the client go.
    records, lines, log, text = run("close", tables, lobby, lab, skins, "reply 201125 10\n",
                                      enter % ("", USER, CHAIR) + "on 2 20000\n", CLOSE_CLICK)
    out = "\n".join(lines)
    check(any(l.strip() == "entered table yes" for l in lines), "close: the lobby's data entered the table", out)
    ask = received(records, 201125)
    check(len(ask) == 1 and ask[0][3] == "96", "close: the server records 201125 (96 bytes)",
          "\n".join(" ".join(r[:4]) for r in records))
    # The button's command comes in the turns after the press's release: in
    # the release's own step or the wait after it, as the machine's speed has it.
    after_release = [l for l in step_trace(lines, "up") + step_trace(lines, "wait 50")
                     if l.startswith("event ") or l == "close handler"]
    check(after_release[:2] == ["event GameFrame 80000089 0 0", "close handler"],
          "close: the click's command reaches the close handler", out)
    check(len(leave_notices(lines)) == 1 and ended_with(lines, 0), "close: one leave notice, exit status 0", out)

    # 2. The server refuses the leave: its text in a box of 5 s, flags 0, and
    # the client runs on until the lobby goes.
    records, lines, log, text = run("refused", tables, lobby, lab, skins, "reply 201125 210086\n",
                                      enter % ("", USER, CHAIR) + "wait 2500\nexit\n", CLOSE_CLICK)
    out = "\n".join(lines)
    # The text's own line break splits the trace line.
    boxes = [l.strip() for l in lines if l.strip().startswith("box ")]
    check(len(boxes) == 1 and "box ShowMessageBox [%s] none none 5 0 (null)\n" % NO_ESCAPE in text,
          "refused: the server's text, 5 s, flags 0", out)
    check(len(received(records, 201125)) == 1, "refused: one 201125", " ".join(r[1] for r in records))
    gone = [i for i, l in enumerate(lines) if l.startswith("act exit")]
    ended = [i for i, l in enumerate(lines) if l.startswith("client ended")]
    check(gone and ended and gone[0] < ended[0], "refused: the client stays until the lobby is gone", out)
    check(not leave_notices(lines) and ended_with(lines, 0), "refused: no leave notice, exit status 0", out)

    # 3. On one table with the idle kick (game options 0x40 | 0x80, the silver
    # check 0x2) and 3 s at +56 of the 210200 reply: the idle kick, the
    # main-game requests with their wait texts while the server holds the
    # answers back, the exit request and its answer, then the frame's exit.
    table = "00" * 56 + "03000000"
    held = "".join("reply %d %s delay 600\n" % (request, answer) for request, answer in
                   ((214010, "10 hex:" + "00" * 124), (214000, "10 hex:dc050000"), (214001, "10 hex:dc050000"),
                    (201303, "229604 hex:30750000")))
    # Two QR-code notices once the state query is in: an empty text at +32,
    # then one with a text.
    qr = "".join("push 211920 hex:%s after 201302\n" % (("00" * 32 + text.hex()).ljust(128, "0"))
                 for text in (b"", b"qr-text"))
    server_script = "reply 200110 210200 hex:%s\n%s%sreply 201125 10\n" % (table, held, qr)
    lab_script = ("call MainGame ArmIdleTimer\ncall MainGame ArmIdleTimer\nwait 2985\nwait 40\n"
                  "call MainGame QueryAllowance 6\ncall MainGame TakeAllowance 6 1\n"
                  "call MainGame TakeAllowanceEx 6 1\ncall MainGame TakeSilverReward 10\n"
                  "call MainGame SendStateQuery\nawait OnQrCodeNotice\n"
                  "call GameFrame SetPendingExitBox\ncall GameFrame ShowExitState\n"
                  "send GameFrame 80000008 heap:有事\ncall GameFrame ShowExitState\n"
                  "send GameFrame 80000010 1002 1\n"
                  "send GameFrame 80000090\nwait 100\n")
    work = {}
    records, lines, log, text = run("table", tables, lobby, lab, skins, server_script,
                                      enter % ("options 0xC2 ", USER, CHAIR) + "on 2 30000\n", lab_script, keep=work)
    out = "\n".join(lines)
    # The second arm replaces the first: one kick, 3000 ms after it.
    check(step_trace(lines, "wait 2985") == [], "table: no idle kick before 3000 ms", out)
    after = step_trace(lines, "wait 40")
    check("event MainGame 80000103 0 0" in after and [l for l in after if l.startswith("box ")] == [IDLE_TIP],
          "table: one idle kick at 3000 ms with its tip", out)
    sequence = [r[1] for r in records]
    first = sequence.index("214010") if "214010" in sequence else len(sequence)
    ids = [i for i in sequence[first:] if i in ("214010", "214000", "214001", "201303", "201302")]
    check(ids == ["214010", "214000", "214001", "201303", "201302"], "table: the main-game requests in order",
          " ".join(r[1] for r in records))
    # The bodies byte for byte: the lobby's seat (user 1001, room 3, table 5,
    # chair 2, game 7), its name for the own user and this host's identifier.
    machine = machine_id(work["work"])
    name = ("P%d" % USER).encode("gbk")
    wanted_bodies = {"214010": frame_bodies.allowance_config(6),
                     "214000": frame_bodies.allowance(6, 1, 104, False, name=name),
                     "214001": frame_bodies.allowance(6, 1, 136, machine, name=name),
                     "201303": frame_bodies.take_reward(10, machine=machine)}
    for request, golden in wanted_bodies.items():
        sent = received(records, request)
        check(len(sent) == 1 and sent[0][4] == golden.hex(), "table: %s carries the body of its layout" % request,
              "wire   %s\ngolden %s" % (" ".join(sent[0][3:]) if sent else "none", golden.hex()))
    # The empty text reaches the main game and calls nothing; the text calls the handler.
    qr_trace = step_trace(lines, "call MainGame SendStateQuery") + step_trace(lines, "await OnQrCodeNotice")
    qr_lines = [l for l in qr_trace if l.startswith("event MainGame 80000063") or l.startswith("OnQrCodeNotice")]
    check(len(qr_lines) == 3 and qr_lines[0].startswith("event") and qr_lines[1].startswith("event")
          and qr_lines[2] == "OnQrCodeNotice qr-text", "table: 80000063 with an empty text calls nothing", out)
    waits = [l for l in log.splitlines() if "wait dialog" in l]
    texts = [re.sub(r"^.*wait dialog ", "", l) for l in waits]
    wanted = []
    for text in ("正在获取低保配置，请稍等......", "正在领取低保，请稍等......", "正在领取低保，请稍等......",
                 "正在领取银子奖励，请稍等......"):
        wanted += ["shows: " + text, "hidden"]
    check(texts[-8:] == wanted, "table: each wait text shows while its answer is held, then hides", "\n".join(waits))
    check("box ShowMessageBox [高于房间最高银子限制【30000两】。] none none 10 48 zxf抱歉" in
          step_trace(lines, "call MainGame TakeSilverReward 10"), "table: the reward's refusal in a box", out)
    states = [l.strip() for l in lines if l.strip().startswith("exit state ")]
    check(len(states) == 2 and states[0] == "exit state count 0 tick 0 pending box" and
          re.fullmatch(r"exit state count 1 tick [1-9]\d* pending none", states[1]) is not None,
          "table: the exit request counts, sets its tick and clears the pending box", out)
    request = received(records, 201212)
    body = bytes.fromhex(request[0][4]) if request and len(request[0]) > 4 else b""
    check(len(request) == 1 and request[0][3] == "84" and body[20:25] == "有事".encode("gbk") + b"\0",
          "table: 201212 of 84 bytes with the reason at +20", " ".join(request[0][:4]) if request else "none")
    answer = received(records, 201213)
    check(len(answer) == 1 and word(answer[0], 16) == 1002 and word(answer[0], 20) == 1,
          "table: 201213 with +16 = 1002, +20 = 1", " ".join(answer[0]) if answer else "none")
    check(len(received(records, 201125)) == 1, "table: the exit asks to leave once", " ".join(r[1] for r in records))
    check(len(leave_notices(lines)) == 1 and ended_with(lines, 0), "table: exactly one leave notice, exit 0", out)

    # 4. Another player's exit request pushed by the server (once the state
    # query is in): one for a user not at the table opens nothing; the seated
    # user's slides in at the bottom right with its sound and the window's
    # flash, and a click on its agree button answers 201213 (+20 = 1); a
    # second request (pushed once that answer is in) left alone answers
    # +20 = 0 when its countdown runs out.
    def exit_request(user, reason):
        return "hex:" + frame_bodies.body(84, (0, "i", user), (20, "bytes", reason.encode("gbk"))).hex()
    server_script = ("push 201212 %s after 201302\npush 201212 %s after 201302\npush 201212 %s after 201213\n"
                     "reply 201125 10\n" % (exit_request(4242, "x"), exit_request(1002, "有事先走"),
                                             exit_request(1002, "再见")))
    lab_script = ("blur\ncall MainGame SendStateQuery\nawait sound SndHi\nfind ExitRequestBox4242\n"
                  "wait 3000\nfind ExitRequestBox1002\nclick ExitRequestBox1002 ok\nawait sound SndHi\n"
                  "wait 30900\nfind ExitRequestBox1002\nwait 400\nfind ExitRequestBox1002\n"
                  "send GameFrame 80000090\nwait 100\n")
    records, lines, log, text = run("pushed", tables, lobby, lab, skins, server_script,
                                      "on 37125 10000\nsend 1 enter options 0xC2 player %d %d player 1002 1\n"
                                      "on 2 60000\n" % (USER, CHAIR), lab_script)
    out = "\n".join(lines)
    opened = step_trace(lines, "call MainGame SendStateQuery") + step_trace(lines, "await sound SndHi")
    check(opened.count("sound SndHi") == 1 and len([l for l in opened if l.startswith("window flash ")]) == 1,
          "pushed: one box with its sound and the window's flash", out)
    check(step_trace(lines, "find ExitRequestBox4242") == ["object ExitRequestBox4242 none"],
          "pushed: a user not at the table opens nothing", out)
    placed = step_trace(lines, "find ExitRequestBox1002")
    match = re.fullmatch(r"object ExitRequestBox1002 at (\d+) (\d+) size (\d+) (\d+)", placed[0]) if placed else None
    x, y, w, h = map(int, match.groups()) if match else (0, 0, 0, 0)
    check(match is not None and x == 1280 - w // 2 - 4 and y == 800 - h // 2 - 4,
          "pushed: the box slid in at the bottom right", "\n".join(placed))
    states = [l.strip() for l in lines if l.strip().startswith("object ExitRequestBox1002")]
    check(len(states) == 3 and states[1].startswith("object ExitRequestBox1002 at") and
          states[2] == "object ExitRequestBox1002 none", "pushed: the second box goes when its countdown ends", out)
    answers = received(records, 201213)
    check([(word(a, 16), word(a, 20)) for a in answers] == [(1002, 1), (1002, 0)],
          "pushed: 201213 agreed by the click, then refused by the expiry", " ".join(" ".join(a) for a in answers))
    check(len(leave_notices(lines)) == 1 and ended_with(lines, 0), "pushed: one leave notice, exit 0", out)

    # 5. A seated user's silver ran out (211110, pushed once the state query
    # is in): the tip names the user for 5 s, flags 1; left alone, its expiry
    # presses OK at 6000 ms, whose 80000090 asks the server to leave (201125).
    server_script = "push 211110 hex:ea030000 after 201302\nreply 201125 10\n"
    lab_script = "call MainGame SendStateQuery\nawait box ShowTip\nwait 5990\nwait 300\n"
    records, lines, log, text = run("silver", tables, lobby, lab, skins, server_script,
                                      "on 37125 10000\nsend 1 enter options 0xC2 player %d %d player 1002 1\n"
                                      "on 2 30000\n" % (USER, CHAIR), lab_script)
    out = "\n".join(lines)
    tip = [l for l in step_trace(lines, "call MainGame SendStateQuery") + step_trace(lines, "await box ShowTip")
           if l.startswith("box ")]
    check(tip == ["box ShowTip [P1002的银子不够了，这一桌游戏结束。] 5 1 (null)"], "silver: the tip names the user, 5 s, flags 1",
          out)
    check(not any("80000090" in l for l in step_trace(lines, "wait 5990")) and
          "event GameFrame 80000090 0 0" in step_trace(lines, "wait 300"), "silver: the expiry presses OK at 6000 ms",
          out)
    check(len(received(records, 201125)) == 1 and len(leave_notices(lines)) == 1 and ended_with(lines, 0),
          "silver: the server records 201125, one leave notice, exit 0", " ".join(r[1] for r in records) + "\n" + out)

    finish("the close button, a refused leave, the idle kick, the held requests, the exit request, one leave,"
           " the pushed exit requests, the silver tip's expiry")


if __name__ == "__main__":
    main()
