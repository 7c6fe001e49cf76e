#!/usr/bin/env python3
"""The README's launcher, scripts/play.sh, on a build tree under an Xvfb
screen: the secrets file it writes (modes, keys, fresh random values found
nowhere in the sources), an existing file left as it is, a file that lacks a
key refused by name, and a run of all three programs: the client's window
shows the table, and closing it (SIGTERM, as the window manager's close
would) ends the client, the lobby stand-in and the server.

usage: play_launcher.py SOURCE_DIR BUILD_DIR   (DISPLAY set, e.g. by xvfb-run)
"""
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time

failures = []


def check(ok, what, detail=""):
    if not ok:
        failures.append(what)
        print("FAIL: %s%s" % (what, ("\n" + detail) if detail else ""))


KEYS = {("KPL", "KeyRow0"): r"[0-9a-f]{32}", ("KPL", "KeyRow2"): r"[0-9a-f]{32}",
        ("KPL", "Greeting"): r"[A-Za-z0-9_-]{20}", ("LOBBY", "Key"): r"[0-9a-f]{32}",
        ("WEB", "DomainKey"): r"[0-9a-f]{32}"}


def read_ini(path):
    values, section = {}, None
    for line in open(path, encoding="ascii"):
        line = line.strip()
        if line.startswith("["):
            section = line.strip("[]")
        elif "=" in line:
            key, value = (part.strip() for part in line.split("=", 1))
            values[(section, key)] = value
    return values


def launcher_env(config):
    # The lobby link's sockets and window classes live in the runtime folder:
    # a private one keeps other tests' lobbies and clients apart from these.
    runtime = os.path.join(config, "run")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env = dict(os.environ, XDG_CONFIG_HOME=config, XDG_RUNTIME_DIR=runtime, SDL_VIDEODRIVER="x11",
               SDL_AUDIODRIVER="dummy")
    # The display libraries SDL loads leave allocations with no frame of ours.
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS", ""), "detect_leaks=0"]))
    return env


def secrets_only(source, config):
    """Runs the launcher on a build tree without programs: it writes the
    secrets, then fails to start the server."""
    empty_build = tempfile.mkdtemp(prefix="play-nobuild-")
    out = subprocess.run([source + "/scripts/play.sh", empty_build], env=launcher_env(config),
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60).stdout.decode()
    return out


def check_secrets(source, config, out):
    folder = os.path.join(config, "trvk")
    path = os.path.join(folder, "kpl.ini")
    check(os.path.isfile(path), "the launcher wrote trvk/kpl.ini", out)
    if not os.path.isfile(path):
        return {}
    check(stat.S_IMODE(os.stat(folder).st_mode) == 0o700, "the secrets folder is 0700")
    check(stat.S_IMODE(os.stat(path).st_mode) == 0o600, "the secrets file is 0600")
    values = read_ini(path)
    for key, pattern in KEYS.items():
        check(re.fullmatch(pattern, values.get(key, "")) is not None, "the file has [%s] %s in its form" % key)
        if key in values:
            check(values[key] not in out, "the launcher's output shows no value of [%s] %s" % key)
    return values


def main():
    source, build = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="play-launcher-")

    # Two fresh runs: different values, none of them in the sources.
    first, second = os.path.join(work, "a"), os.path.join(work, "b")
    os.makedirs(first)
    os.makedirs(second)
    a = check_secrets(source, first, secrets_only(source, first))
    b = check_secrets(source, second, secrets_only(source, second))
    for key in KEYS:
        check(a.get(key) is None or a.get(key) != b.get(key), "two fresh runs draw different [%s] %s" % key)
    for value in a.values():
        # The tracked sources, not the build trees inside the checkout, whose
        # files other tests write and delete meanwhile.
        found = subprocess.run(["grep", "-rFlq", "--exclude-dir=.git", "--exclude-dir=build*", "--", value, source])
        check(found.returncode == 1, "no drawn value is in the source tree")

    # A file that lacks a key stops the launcher with the key's name alone.
    lacking = os.path.join(work, "lacking")
    os.makedirs(os.path.join(lacking, "trvk"), mode=0o700)
    partial = os.path.join(lacking, "trvk", "kpl.ini")
    with open(partial, "w") as f:
        f.write("[KPL]\nKeyRow0 = %s\nKeyRow2 = %s\nGreeting = %s\n\n[LOBBY]\nKey = %s\n" %
                (a[("KPL", "KeyRow0")], a[("KPL", "KeyRow2")], a[("KPL", "Greeting")], a[("LOBBY", "Key")]))
    os.chmod(partial, 0o600)
    proc = subprocess.run([source + "/scripts/play.sh", build], env=launcher_env(lacking),
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
    out = proc.stdout.decode()
    check(proc.returncode == 1 and out.strip().endswith("lacks [WEB] DomainKey"),
          "a file without [WEB] DomainKey is refused by the key's name", out)
    check(all(v not in out for v in a.values()), "the refusal shows no value")

    # A whole run on the first file, which stays byte for byte as it was.
    secrets = os.path.join(first, "trvk", "kpl.ini")
    before = open(secrets, "rb").read()
    launcher = subprocess.Popen([source + "/scripts/play.sh", build], env=launcher_env(first),
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)
    lines, client_pid, entered = [], None, False
    deadline = time.monotonic() + 60
    for raw in launcher.stdout:
        line = re.sub(r"^\s*\d+ ", "", raw.decode("utf-8", "replace").rstrip("\n"))  # the lobby's stamps
        lines.append(line)
        match = re.search(r"start \S+/game/trvk pid (\d+)", line)
        if match:
            client_pid = int(match.group(1))
        if "act send 1 to" in line and "delivered" in line:
            entered = True
            break
        if time.monotonic() > deadline:
            break
    check(client_pid is not None and entered, "the lobby started the client and entered it at the table",
          "\n".join(lines))
    shot = os.path.join(work, "window.png")
    if entered:
        time.sleep(2)  # the window draws its first frames; what is checked is the picture, not a time
        subprocess.run(["import", "-window", "root", shot], check=False)
        # The table background and the frame are drawn: the inside of the
        # window is not one flat colour.
        colours = subprocess.run(["convert", shot, "-crop", "900x600+40+60", "+repage", "-format", "%k", "info:"],
                                 stdout=subprocess.PIPE).stdout.decode().strip()
        check(colours.isdigit() and int(colours) > 1, "the client's window shows the table", "colours " + colours)
    if client_pid is not None:
        os.kill(client_pid, signal.SIGTERM)
    try:
        rest, _ = launcher.communicate(timeout=15)
        lines += [re.sub(r"^\s*\d+ ", "", l) for l in rest.decode("utf-8", "replace").splitlines()]
    except subprocess.TimeoutExpired:
        os.killpg(launcher.pid, signal.SIGKILL)
        launcher.wait()
        check(False, "closing the window ends the launcher within 15 s")
    text = "\n".join(lines)
    check(launcher.returncode == 0, "the launcher ends with 0: the client and the server ended with 0 by themselves", text)
    check(re.search(r"client ended, status 0$", text, re.M) is not None, "the client ended with status 0", text)
    leaves = [l for l in lines if re.search(r"copy-data [25] bytes 188 ", l)]
    check(len(leaves) == 1, "the lobby hears of the leave once (a 188-byte notice)", text)
    check(open(secrets, "rb").read() == before, "an existing secrets file is left byte for byte")
    # The launcher's 0 also says the table server ended by itself with 0: it
    # stops one still running 5 s after the lobby and then reports its status.

    if failures:
        print("%d failed: %s" % (len(failures), "; ".join(failures)))
        sys.exit(1)
    shutil.rmtree(work, ignore_errors=True)
    print("ok: secrets written private and fresh, kept, refused by key name; three programs started and ended")


if __name__ == "__main__":
    main()
