#!/usr/bin/env python3
"""The room's notice in a running client: the lobby stand-in starts
`frame-lab frame` at a table whose room names a notice host (an HTTP server
of this script's own on loopback). The client's main window starts the
notice download (as the game's welcome line does), fetches
"//notify/game/7.txt", and once the window hears the file is ready the
page's text reaches the side panel (event 80000072, traced as "notice
TEXT"); its file in the program's temp folder is gone afterwards. A match
client's room names the notice period, and the window's timer 2 fetches the
page on its own each period; with the welcome line's download at the same
time, each job has its own file and both pages are shown. (The pages the
window refuses are NoticeDownloadTest's.)

Usage: notice_window.py TABLESERVER LOBBY FRAME_LAB PLAIN_SKIN_HOME
"""
import http.server
import os
import sys
import threading
import time

sys.dont_write_bytecode = True  # no cache beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from frame_wire import run  # noqa: E402
from run_client import CHAIR, USER, check, ended_with, finish  # noqa: E402

NOTICE = "<Notify>欢迎来到四副牌拖拉机，今晚八点有比赛。"


class Pages(http.server.BaseHTTPRequestHandler):
    page = b""
    asked = []
    # Each answer held this long, and the most requests seen in flight at once.
    delay = 0
    inflight = 0
    peak = 0
    lock = threading.Lock()

    def do_GET(self):  # noqa: N802 (the library's name)
        # The request line as sent: the library folds a leading "//" of the path.
        with Pages.lock:
            Pages.asked.append(self.requestline.split(" ")[1])
            Pages.inflight += 1
            Pages.peak = max(Pages.peak, Pages.inflight)
        time.sleep(Pages.delay)
        with Pages.lock:
            Pages.inflight -= 1
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(Pages.page)))
        self.end_headers()
        self.wfile.write(Pages.page)

    def log_message(self, *args):
        pass


# The window starts the download as the game's welcome line does; the fetch
# and the window's answer run on real time.
WELCOME = "call GameFrame StartNotifyDownload\nawait notice\n"


# A match client's notice period: long enough that none falls in the client's
# last seconds of real time after its script, which its clock runs faster.
PERIOD = 60
PERIOD_WAIT = "wait %d\n" % (PERIOD * 1000)


def notice_case(case, page, tables, lobby, lab, skins, port, lab_script=WELCOME, match=False):
    """One run serving `page`: the client's lines, the paths asked for, the
    notice files left in its temp folder and the lines as one text. A match
    client's room sets the notice period PERIOD; the server lets it in."""
    Pages.page, Pages.asked, Pages.peak = page, [], 0
    server_script = ""
    if match:
        enter = ("on 37144\nsend 1 enter-match %d notice %d notice-host 127.0.0.1:%d\nwait 4000\nexit\n"
                 % (USER, PERIOD, port))
        server_script = "reply 201220 210500\n"
    else:
        enter = ("on 37125 10000\nsend 1 enter notice-host 127.0.0.1:%d player %d %d\nwait 4000\nexit\n"
                 % (port, USER, CHAIR))
    files = {"frame-lab.ini": "[Test]\nIsMatch=1\n"} if match else None
    work = {}
    records, lines, log, text = run(case, tables, lobby, lab, skins, server_script, enter, lab_script, keep=work,
                                    program_files=files)
    temp = os.path.join(work["work"], "program", "temp")
    left = [name for name in (os.listdir(temp) if os.path.isdir(temp) else []) if "_7.txt" in name]
    return lines, Pages.asked, left, "\n".join(lines)


def main():
    tables, lobby, lab = sys.argv[1:4]
    skins = os.path.abspath(sys.argv[4])
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Pages)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    port = server.server_address[1]
    try:
        lines, asked, left, out = notice_case("notice", NOTICE.encode("gbk"), tables, lobby, lab, skins, port)
        check(asked[:1] == ["//notify/game/7.txt"], "notice: the client asks for //notify/game/7.txt", repr(asked))
        shown = [l.strip() for l in lines if l.strip().startswith("notice ")]
        check(shown == ["notice " + NOTICE], "notice: the page's whole text reaches the side panel", out)
        check(left == [], "notice: the downloaded file is deleted", repr(left))
        check(ended_with(lines, 0), "notice: the client ends with the lobby, status 0", out)

        # Timer 2 alone: the script only lets the period pass twice on the client's clock.
        lines, asked, left, out = notice_case("timer", NOTICE.encode("gbk"), tables, lobby, lab, skins, port,
                                              (PERIOD_WAIT + "await notice\n") * 2, match=True)
        shown = [l.strip() for l in lines if l.strip().startswith("notice ")]
        check(asked == ["//notify/game/7.txt"] * 2, "timer: each period fetches //notify/game/7.txt", repr(asked))
        check(shown == ["notice " + NOTICE] * 2, "timer: each period's page reaches the side panel", out)
        check(left == [], "timer: the downloaded files are deleted", repr(left))
        check(ended_with(lines, 0), "timer: the client ends with the lobby, status 0", out)

        # The welcome line's download and the period's at once (the server holds
        # each answer, so both are in flight together): two jobs, both shown, no file left.
        Pages.delay = 1.0
        lines, asked, left, out = notice_case("both", NOTICE.encode("gbk"), tables, lobby, lab, skins, port,
                                              "wait %d\ncall GameFrame StartNotifyDownload\nwait 10\n"
                                              "await notice\nawait notice\n" % (PERIOD * 1000 - 5), match=True)
        Pages.delay = 0
        check(Pages.peak == 2, "both: the two fetches are in flight at once", "at most %d" % Pages.peak)
        shown = [l.strip() for l in lines if l.strip().startswith("notice ")]
        check(asked == ["//notify/game/7.txt"] * 2, "both: two fetches", repr(asked))
        check(shown == ["notice " + NOTICE] * 2, "both: both pages reach the side panel", out)
        check(left == [], "both: both files are deleted", repr(left))
    finally:
        server.shutdown()
    finish("the notice page reaches the running client's side panel")


if __name__ == "__main__":
    main()
