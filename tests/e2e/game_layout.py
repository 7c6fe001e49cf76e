#!/usr/bin/env python3
"""Checks the game table's layout in a scene dump (the lab's or the client's
snapshot text, game/ui/TrvkSceneDump): each part the layout places stands
where its rule says, and the card sizes and the large-layout flag follow the
width. With a picture of the plain look, each shown and drawn image is also
sampled for the colour its name gives.

  game_layout.py DUMP [--shot PNG]          checks one dump
  game_layout.py --lab TRVK_LAB             runs the lab at 1000x700,
                                            1400x900, 1401x900 and a
                                            1024-wide work area in the
                                            banker's turn, and checks each
  game_layout.py --client TABLESERVER LOBBY CLIENT [--plain SKIN_HOME]
                                            the real client headless at a
                                            waiting table (game_waiting.py's
                                            setup): its waiting snapshot,
                                            and with the plain skin's home
                                            its picture's colours too
  game_layout.py --xvfb TABLESERVER LOBBY CLIENT [--plain SKIN_HOME]
                                            the real client in an X window,
                                            one Xvfb screen (xvfb-run -a) a
                                            case: the waiting table at
                                            1000x700, 1400x900 and 1401x900,
                                            on 1366- and 1152-wide work
                                            areas, and its own bury turn on
                                            a 1024-wide screen; with the plain
                                            skin the screen's pixels of the
                                            window are checked for colours

The rules are this checker's own copy of the table's layout; image sizes
come from skin/game-manifest.txt and skin/frame-manifest.txt, the card sizes
from the card-back names. Each check is printed with its verdict; the exit
status is 1 when any fails. Python 3 standard library only.
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import frame_layout  # noqa: E402  (the PNG reader, manifest reader and colour rule)

SKIN = os.path.join(HERE, '..', '..', 'skin')
BOTTOM_RESULT = ('bottomLost', 'bottomDbl', 'bottomGain', 'bottomGainDigits')


def fields(line):
    return dict(w.split('=', 1) for w in line.split()[1:] if '=' in w)


def read_dump(path):
    """The table line, the boards by seat, and the buttons and named objects by name."""
    table, boards, parts = None, {}, {}
    for line in open(path, encoding='gb18030'):
        kind = line.split(' ', 1)[0]
        if kind == 'table':
            table = {k: v for k, v in fields(line).items()}
        elif kind == 'board':
            f = fields(line)
            boards[int(f['seat'])] = f
        elif kind in ('button', 'object'):
            parts[line.split()[1]] = fields(line)
    if table is None:
        raise SystemExit(f'{path}: no table line')
    return table, boards, parts


def card_sizes(width):
    if width <= 1000:
        return (71, 96), (50, 68)
    if width > 1400:
        return (98, 132), (71, 96)
    return (82, 110), (50, 68)


def expected_places(table, boards, parts, sizes):
    """Every part's centre by the layout's rules, for the parts the dump holds."""
    L, T, W, H = (int(table[k]) for k in ('left', 'top', 'width', 'height'))
    (_, bh), (_, _sh) = card_sizes(W)
    bs = sizes['PlayerBoardSmall'][1]
    h = lambda name: sizes[name][1]
    want = {}
    # The boards along the four edges; seat 1 turned 272, seat 3 turned 90.
    want['board 0'] = (L + W // 2, T + H - bs // 2)
    want['board 1'] = (L + bs // 2 - 1, T + H // 2)
    want['board 2'] = (L + W // 2, T + bs // 2)
    want['board 3'] = (L + W - bs // 2, T + H // 2)
    want['bit_BkgPattern'] = (L + W // 2, T + H // 2)
    # The start button and its slogan by the seat-0 board's character picture.
    k = (h('btn_StartGame') + 46) // 2
    if boards.get(0, {}).get('character') == '1':
        start = (L + W // 2 + 166, T + H - bs - 135)
    else:
        start = (L + W // 2, T + 3 * H // 4)
    want['btn_StartGame'] = start
    want['slogan'] = (start[0], start[1] + k)
    want['digit_yellow'] = (start[0] + 90, start[1])
    # btnSetBottom, the bury count and the status picture are placed again in
    # each phase, by the small work area of that moment.
    small_now = table.get('smallNow', table['small']) == '1'
    y0 = T + H - h('btnSetBottom') // 2 - bs - bh - 38 - (bh // 2 if small_now else 0)
    want['btnSetBottom'] = (L + W // 2, y0)
    want['digit_turnScore'] = (L + W - 105, T + 30)
    step = sizes['btn_AutoPlay'][0] + 1
    x, y = L + W - step // 2 - 2, T + H - h('btn_AutoPlay') // 2 - 5
    want['btn_AutoPlay'] = (x - 2 * step, y)
    want['btn_KanFen'] = (x - step, y)
    want['btn_LastThrow'] = (x, y)
    want['btn_CheckResult'] = (L + 107, T + H - 18)
    want['btn_AskCardView'] = (L + 43, T + H - 20)
    if 'GameInfoBoard' in parts:
        g = parts['GameInfoBoard']
        want['GameInfoBoard'] = (L + 20 + int(g['w']) // 2, T + 20 + int(g['h']) // 2)
    want['BidPanel'] = (L + W // 2, T + H // 2 - 10)
    want['ResultBox'] = (L + W // 2, T + H // 2 - 25)
    if 'waitsolo' in parts:
        ph = int(parts['waitsolo']['h'])
        if boards.get(0, {}).get('shown') == '1':
            want['waitsolo'] = (L + W // 2, T + min(H // 2, H - bs - 270 - ph // 2))
        else:
            want['waitsolo'] = (L + W // 2, T + 3 * H // 4)
    # The bury count level with btnSetBottom, its left edge at the button's
    # right edge; 60 further right with the hint button on.
    if 'BuryCount' in parts:
        cw = int(parts['BuryCount']['w'])
        shift = 60 if table.get('remind', '1') != '0' else 0
        want['BuryCount'] = (L + W // 2 + cw // 2 + sizes['btnSetBottom'][0] // 2 + shift, y0)
    # The bottom result pictures in a row across the middle, the gain canvas
    # at the centre and its points 65 in from its left.
    gw = sizes['bottomGain'][0]
    want['bottomGain'] = (L + W // 2, T + H // 2)
    want['bottomLost'] = (L + W // 2 - gw // 2 - sizes['bottomLost'][0] // 2, T + H // 2)
    want['bottomDbl'] = (L + W // 2 + gw // 2 + sizes['bottomDbl'][0] // 2, T + H // 2)
    want['bottomGainDigits'] = (L + W // 2 - gw // 2 + 65, T + H // 2 + 1)
    # A hidden status picture keeps the place of its last showing or layout:
    # checked when shown, or when the layout saw the same work area rule.
    status = parts.get('StatusPicture', {})
    if status.get('shown') == '1' or table['small'] == table.get('smallNow', table['small']):
        want['StatusPicture'] = (L + W // 2, T + (H // 2 - bs - bh + H) // 2 - 20 - (bh // 2 if small_now else 0))
    return want


def check_dump(path, sizes, shot=None):
    table, boards, parts = read_dump(path)
    failures = 0

    def verdict(ok, text):
        nonlocal failures
        print(('ok    ' if ok else 'FAIL  ') + text)
        failures += 0 if ok else 1

    W = int(table['width'])
    own, other = card_sizes(W)
    got = (table['own'], table['other'])
    verdict(got == ('%dx%d' % own, '%dx%d' % other), f'{path}: card sizes at width {W}: {got}')
    verdict(table['large'] == ('1' if W > 1400 else '0'), f'{path}: large-layout flag {table["large"]} at width {W}')
    places = expected_places(table, boards, parts, sizes)
    angles = {1: '272', 3: '90'}
    for seat, board in sorted(boards.items()):
        if 'x' not in board:
            continue
        at = (int(board['x']), int(board['y']))
        verdict(at == places[f'board {seat}'], f'board {seat} at {at}, expected {places[f"board {seat}"]}')
        verdict(board.get('angle') == angles.get(seat, '0'), f'board {seat} angle {board.get("angle")}')
    for name, part in sorted(parts.items()):
        if name not in places:
            continue
        at = (int(part['x']), int(part['y']))
        verdict(at == places[name], f'{name} at {at}, expected {places[name]}')
    # This game keeps no bottom: its result pictures exist and never show.
    for name in BOTTOM_RESULT:
        verdict(parts.get(name, {}).get('shown') == '0', f'{name} made and hidden: {parts.get(name)}')
    if shot is not None:
        width, height, pixel = frame_layout.read_png(shot)
        c = frame_layout.Checker(pixel, width, height, sizes)
        for name, part in sorted(parts.items()):
            if name not in sizes or part.get('shown') != '1' or part.get('drawn') != '1':
                continue
            w, h = int(part['w']), int(part['h'])
            # A disabled button shows its fourth frame.
            frame = 3 if part.get('enabled') == '0' and sizes[name][2] == 4 else 0
            c.image(name, name, int(part['x']) - w // 2, int(part['y']) - h // 2, w, h, frame)
        failures += c.failures
    return failures


def run_lab(lab, sizes):
    """The lab's cases, each dumped after its layout; the failures over all."""
    tmp = tempfile.mkdtemp(prefix='game-layout-')
    runtime = os.path.join(tmp, 'run')
    os.mkdir(runtime, 0o700)
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(tmp, 'config'))
    cases = [('1280x800', [], 1000, 700), ('1600x1000', [], 1400, 900), ('1600x1000', [], 1401, 900),
             ('1024x768', ['banker 2 0x41', 'call MainGame ShowBuryCount'], 1000, 600)]
    failures = 0
    for n, (area, setup, w, h) in enumerate(cases):
        dump = os.path.join(tmp, f'case{n}.txt')
        script = os.path.join(tmp, f'case{n}.lab')
        with open(script, 'w', encoding='utf-8') as f:
            f.write('\n'.join(setup + [f'call MainGame Layout {w} {h}', 'scene hands', f'dump {dump}']) + '\n')
        out = subprocess.run([lab, '--manual-clock', '--work-area', area, '--script', script],
                             capture_output=True, env=env, timeout=120)
        if out.returncode != 0 or not os.path.exists(dump):
            print(f'FAIL  lab case {area} {w}x{h}: exit {out.returncode} {out.stderr.decode()[-500:]}')
            failures += 1
            continue
        print(f'--    {w}x{h} on a {area} work area {" ".join(setup)}')
        failures += check_dump(dump, sizes)
        table = read_dump(dump)[0]
        if area.startswith('1024'):
            ok = table['small'] == '1' and table['banker'] == '2'
            print(('ok    ' if ok else 'FAIL  ') + f'small work area in the banker\'s turn: {table}')
            failures += 0 if ok else 1
    if failures == 0:
        shutil.rmtree(tmp)  # kept for a look when something failed
    return failures


def plain_program(client, skin_home, work):
    """A copy of the client beside the plain skin: the program reads its
    packages, fonts and shared files from its own directory."""
    home = os.path.join(work, 'plain')
    os.mkdir(home)
    copy = os.path.join(home, os.path.basename(client))
    shutil.copy2(client, copy)
    for name in ('skins', 'Share', 'fonts'):
        os.symlink(os.path.abspath(os.path.join(skin_home, name)), os.path.join(home, name))
    return copy


def run_client(tableserver, lobby, client, sizes, skin_home=None):
    """The real client's last waiting snapshot, taken through the test hooks."""
    import game_waiting
    # Only the waiting table: the window closes before any game starts.
    game_waiting.SCRIPT = "phase waiting\nclose\n"
    # Its run checks the servers and the snapshots; those of the game's start do not apply.
    failed = []

    def check(ok, what, detail=''):
        if not ok and 'deal' not in what and 'shuffled' not in what:
            print(f'FAIL  {what}\n{detail}')
            failed.append(what)
    game_waiting.check = check
    work = tempfile.mkdtemp(prefix='game-layout-client-')
    if skin_home:
        client = plain_program(client, skin_home, work)
    result = game_waiting.run(tableserver, lobby, client, 0, work)
    waiting = result[0].get('waiting') if result else None
    if waiting is None or not os.path.isfile(waiting):
        print('FAIL  no waiting snapshot of the real client')
        return len(failed) + 1
    print(f'--    the real client\'s {os.path.basename(waiting)}')
    shot = waiting[:-4] + '.png' if skin_home else None
    failures = len(failed) + check_dump(waiting, sizes, shot)
    if failures == 0:
        shutil.rmtree(work)  # kept for a look when something failed
    elif skin_home:
        shutil.rmtree(os.path.dirname(client))  # the program's copy; the snapshots stay
    return failures


# The real window's cases: the table sizes of the lab's first three, each on
# a screen that the maximised window fills (the frame keeps the window
# maximised or at its fitted size, so the screen sets the size), the work
# areas 1366 and 1152 (side panels 282 and 256), and a 1024-wide screen in
# the client's own bury turn (the small work area), where the client bids
# 200 to be the banker.
XVFB_CASES = [('table', 1000, 700), ('table', 1400, 900), ('table', 1401, 900), ('screen', 1366, 768),
              ('screen', 1152, 864), ('banker', 1024, 768)]
BANKER_SCRIPT = ("phase waiting\nclick btn_StartGame\nphase own-bid\nwait 200\nclick BidLevel8\nwait 100\n"
                 "click 叫分框叫档\nphase bury-turn\n")


class RealClient:
    """The client in an X window through the lobby stand-in, against the
    table server: each snapshot held (TRVK_SNAPSHOT_HOLD) until release()."""

    def __init__(self, tableserver, lobby, client, chair, script, server_options=(), waits=None):
        import game_waiting
        self.work = tempfile.mkdtemp(prefix='game-layout-xvfb-')
        if waits is not None:
            game_waiting.SERVER_WAITS = waits
        env, command = game_waiting.prepare(tableserver, chair, self.work, script, server_options)
        self.fifo = os.path.join(self.work, 'hold')
        os.mkfifo(self.fifo)
        env.update(SDL_VIDEODRIVER='x11', TRVK_SNAPSHOT_HOLD=self.fifo)
        # The display libraries SDL loads leave allocations with no frame of ours.
        env['ASAN_OPTIONS'] = ':'.join(filter(None, [env.get('ASAN_OPTIONS', ''), 'detect_leaks=0']))
        self.snap = env['TRVK_SNAPSHOT']
        self.server, port = game_waiting.start_server(command, env)
        self.lobby, self.output = None, []
        if port is None:
            return
        # A session of its own: on a failure the lobby and the client go together.
        self.lobby = subprocess.Popen(game_waiting.lobby_command(lobby, client, chair, self.work, port), env=env,
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)

    def next_phase(self):
        """The next snapshot's name, its dump and picture paths; None once the client is gone."""
        for raw in self.lobby.stdout:
            line = raw.decode(errors='replace').rstrip('\n')
            self.output.append(line)
            m = re.match(r'^phase (\d\d) (\S+)$', line)
            if m:
                stem = os.path.join(self.snap, f'{m.group(1)}-{m.group(2)}')
                return m.group(2), stem + '.txt', stem + '.png'
        return None

    def release(self):
        with open(self.fifo, 'w') as f:
            f.write('\n')

    def finish(self, failed):
        """Both programs' exit codes; everything left running is ended."""
        codes = []
        for proc, group in ((self.lobby, True), (self.server, False)):
            if proc is None:
                codes.append(None)
                continue
            # Read to the end: a program blocked on a full pipe would never end.
            try:
                rest = proc.communicate(timeout=60)[0]
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, signal.SIGKILL) if group else proc.kill()
                rest = proc.communicate()[0]
            self.output += rest.decode(errors='replace').splitlines()
            codes.append(proc.returncode)
        if not failed and all(c == 0 for c in codes):
            shutil.rmtree(self.work)
        else:
            print('kept', self.work)
            print('\n'.join(self.output[-40:]))
        return codes

    def kill(self):
        if self.lobby is not None and self.lobby.poll() is None:
            os.killpg(self.lobby.pid, signal.SIGKILL)
        if self.server.poll() is None:
            self.server.kill()


def window_of(dump_path):
    for line in open(dump_path, encoding='gb18030'):
        if line.startswith('window '):
            f = fields(line)
            return int(f['left']), int(f['top']), int(f['right']) - int(f['left']), int(f['bottom']) - int(f['top'])
    raise SystemExit(f'{dump_path}: no window line')


def screen_shot(work, name, window):
    """The X screen's pixels of the window: what the real window shows."""
    left, top, w, h = window
    path = os.path.join(work, name + '-screen.png')
    subprocess.run(['import', '-window', 'root', '-crop', f'{w}x{h}+{left}+{top}', '+repage', 'PNG24:' + path],
                   check=True, timeout=60)
    return path


def run_xvfb_one(tableserver, lobby, client, sizes, skin_home, banker):
    """One real client on this display (the screen is its work area, which
    the maximised window fills): its waiting table, or with `banker` its own
    bury turn with two cards clicked; the dump checked, and the screen's
    pixels of the window checked for the colours of the parts shown."""
    failures = 0
    work = tempfile.mkdtemp(prefix='game-layout-xvfb-prog-')
    program = plain_program(client, skin_home, work) if skin_home else client
    if banker:
        # A seed nobody calls in; the client bids 200 and is the banker at chair 2.
        # Two cards clicked meanwhile (xdotool): the bury count shows "多2张".
        script = BANKER_SCRIPT + 'wait 1500\nshot table\nphase table\nquit\n'
        real = RealClient(tableserver, lobby, program, 2, script, ['--auction', '--seed', '11'],
                          waits='[EntrustWait]\n-1=0\n[BottomWait]\n-1=30\n[CallWait]\n-1=1\n[AuctionWait]\n-1=5\n')
    else:
        real = RealClient(tableserver, lobby, program, 0, 'phase waiting\nwait 600\nshot table\nphase table\nclose\n')
    if real.lobby is None:
        print('FAIL  the table server did not listen')
        real.kill()
        return 1
    try:
        while (got := real.next_phase()) is not None:
            name, dump, _ = got
            if name == 'table':
                table, _, parts = read_dump(dump)
                print(f'table {table["width"]}x{table["height"]} small={table.get("smallNow")} status={table["status"]}')
                screen = screen_shot(real.work, name, window_of(dump)) if skin_home else None
                failures += check_dump(dump, sizes, screen)
                if banker:
                    failures += check_bury_selection(dump, parts)
            real.release()
            if name == 'bury-turn' and banker:
                click_own_cards(dump, (10, 20))
    except Exception as e:  # noqa: BLE001  (ends the programs, then reports)
        print(f'FAIL  {e!r}')
        failures += 1
        real.kill()
    codes = real.finish(failures > 0)
    ok = codes == [0, 0]
    print(('ok    ' if ok else 'FAIL  ') + f'lobby and server exit {codes}')
    failures += 0 if ok else 1
    if failures == 0:
        shutil.rmtree(work)
    return failures


def click_own_cards(dump_path, indexes):
    """Clicks the own hand cards of those hand indexes through the X server,
    each on the strip of it the next card leaves uncovered."""
    left, top, _, _ = window_of(dump_path)
    chair = read_dump(dump_path)[0]['chair']
    cards = {}
    for line in open(dump_path, encoding='gb18030'):
        if line.startswith('card set=card '):
            f = fields(line)
            if f['owner'] == chair and f['seat'] == '0' and f['state'] == '1' and f['shown'] == '1':
                cards[int(f['index'])] = f
    for i in indexes:
        card = cards[i]
        x = left + int(card['x']) - int(card['w']) // 2 + 6
        y = top + int(card['y'])
        subprocess.run(['xdotool', 'mousemove', str(x), str(y), 'click', '1'], check=True, timeout=30)


def check_bury_selection(dump_path, parts):
    """Two cards selected in the bury turn of a bottom of none: "多2张" shows
    and btnSetBottom is disabled."""
    bury = ''
    for line in open(dump_path, encoding='gb18030'):
        if line.startswith('bid '):
            bury = fields(line).get('bury', '')
    count, button = parts.get('BuryCount', {}), parts.get('btnSetBottom', {})
    ok = bury == '多2张' and count.get('shown') == '1' and button.get('enabled') == '0'
    print(('ok    ' if ok else 'FAIL  ') + f'two cards clicked in the bury turn: "{bury}", {count}, {button}')
    return 0 if ok else 1


def side_panel(work_width):
    """The side panel of a maximised window on a work area that wide."""
    return 282 if work_width >= 1280 else max(250, 2 * work_width // 9)


def table_of_screen(width, height):
    """The table of a window filling the screen: less the side panel, the
    8-pixel splitter and the borders (4 at each side, 25 on top)."""
    return width - 16 - side_panel(width), height - 29


def screen_for_table(width, height):
    for screen in range(width + 16 + 250, width + 16 + 283):
        if table_of_screen(screen, height + 29)[0] == width:
            return screen, height + 29
    raise SystemExit(f'no screen gives a {width}x{height} table')


def run_xvfb(argv, cases):
    """Each case on an Xvfb screen of its own (xvfb-run -a) that the client's
    maximised window fills: a table size gives the screen by the side-panel
    rule, and the table the client lays out must be that size."""
    failures = 0
    for kind, width, height in cases:
        screen = screen_for_table(width, height) if kind == 'table' else (width, height)
        want = table_of_screen(*screen)
        command = ['xvfb-run', '-a', '-s', f'-screen 0 {screen[0]}x{screen[1]}x24', sys.executable,
                   os.path.abspath(__file__), '--xvfb-one'] + argv + (['--banker'] if kind == 'banker' else [])
        proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                start_new_session=True)
        try:
            out = proc.communicate(timeout=150)[0]
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            out = proc.communicate()[0] + '\nthe run did not end within 150 s\n'
        m = re.search(r'^table (\d+)x(\d+) small=(\d)', out, re.M)
        got = (int(m.group(1)), int(m.group(2))) if m else None
        label = f'the {screen[0]}x{screen[1]} screen' + (' in the bury turn' if kind == 'banker' else '')
        print(f'--    {label}')
        print(out.rstrip())
        ok = proc.returncode == 0 and got == want and (kind != 'banker' or m.group(3) == '1')
        print(('ok    ' if ok else 'FAIL  ') + f'{label}: table {got}, expected {want}'
              f' (side panel {side_panel(screen[0])}), run exit {proc.returncode}')
        failures += 0 if ok else 1
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('dump', nargs='?')
    parser.add_argument('--shot', help='a picture of the plain look taken with the dump')
    parser.add_argument('--lab', help='the trvk-lab program: run its cases')
    parser.add_argument('--client', nargs=3, metavar=('TABLESERVER', 'LOBBY', 'CLIENT'),
                        help='run the real client at a waiting table and check its snapshot')
    parser.add_argument('--xvfb', nargs=3, metavar=('TABLESERVER', 'LOBBY', 'CLIENT'),
                        help='the real client in an X window (DISPLAY set, e.g. by xvfb-run -a)')
    parser.add_argument('--xvfb-one', nargs=3, metavar=('TABLESERVER', 'LOBBY', 'CLIENT'), help=argparse.SUPPRESS)
    parser.add_argument('--banker', action='store_true', help=argparse.SUPPRESS)
    parser.add_argument('--plain', metavar='SKIN_HOME', help='with --client or --xvfb: the plain skin, colours checked')
    args = parser.parse_args()
    sizes = frame_layout.read_manifest(os.path.join(SKIN, 'frame-manifest.txt'))
    sizes.update(frame_layout.read_manifest(os.path.join(SKIN, 'game-manifest.txt')))
    if args.lab:
        failures = run_lab(args.lab, sizes)
    elif args.xvfb:
        failures = run_xvfb(args.xvfb + (['--plain', args.plain] if args.plain else []), XVFB_CASES)
    elif args.xvfb_one:
        failures = run_xvfb_one(*args.xvfb_one, sizes, args.plain, args.banker)
    elif args.client:
        failures = run_client(*args.client, sizes, args.plain)
    elif args.dump:
        failures = check_dump(args.dump, sizes, args.shot)
    else:
        parser.error('a dump or --lab')
    print(f'{failures} failures')
    sys.exit(1 if failures else 0)


if __name__ == '__main__':
    main()
