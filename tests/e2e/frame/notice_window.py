#!/usr/bin/env python3
"""The room's notice in a running client: the lobby stand-in starts
`frame-lab frame` at a table whose room names a notice host (an HTTP server
of this script's own on loopback). The client's main window starts the
notice download (as the game's welcome line does), fetches
"//notify/game/7.txt", and once the window hears the file is ready the
page's text reaches the side panel (event 80000072, traced as "notice
TEXT"); its file in the program's temp folder is gone afterwards. (The
pages the window refuses are NoticeDownloadTest's.)

Usage: notice_window.py TABLESERVER LOBBY FRAME_LAB PLAIN_SKIN_HOME
"""
import http.server
import os
import sys
import threading

sys.dont_write_bytecode = True  # no cache beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from frame_wire import run  # noqa: E402
from run_client import CHAIR, USER, check, ended_with, finish  # noqa: E402

NOTICE = "<Notify>欢迎来到四副牌拖拉机，今晚八点有比赛。"


class Pages(http.server.BaseHTTPRequestHandler):
    page = b""
    asked = []

    def do_GET(self):  # noqa: N802 (the library's name)
        # The request line as sent: the library folds a leading "//" of the path.
        Pages.asked.append(self.requestline.split(" ")[1])
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(Pages.page)))
        self.end_headers()
        self.wfile.write(Pages.page)

    def log_message(self, *args):
        pass


def notice_case(case, page, tables, lobby, lab, skins, port):
    """One run serving `page`: the client's lines, the paths asked for, the
    notice files left in its temp folder and the lines as one text."""
    Pages.page, Pages.asked = page, []
    enter = ("on 37125 10000\nsend 1 enter notice-host 127.0.0.1:%d player %d %d\nwait 4000\nexit\n"
             % (port, USER, CHAIR))
    # The window starts the download as the game's welcome line does; the
    # fetch and the window's answer run on real time.
    lab_script = "call GameFrame StartNotifyDownload\nawait notice\n"
    work = {}
    records, lines, log, text = run(case, tables, lobby, lab, skins, "", enter, lab_script, keep=work)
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
    finally:
        server.shutdown()
    finish("the notice page reaches the running client's side panel")


if __name__ == "__main__":
    main()
