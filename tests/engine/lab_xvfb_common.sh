# Sourced by the lab's Xvfb checks (inputbox_xvfb.sh, ...): checks for the X
# tools (exit 77, skipped, without them) and a display, makes $out (removed at
# exit, killing a lab still running as $pid), and gives wait_for PATTERN,
# which waits up to 10 s for a line of $out/trace.
for tool in xdotool xclip; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (scripts/setup.sh installs it)"
    exit 77
  fi
done
[ -n "${DISPLAY:-}" ] || { echo "no X display: run under xvfb-run"; exit 1; }
# xdotool reads the text it types in the locale's charset, and these scripts
# are UTF-8: it gets a UTF-8 locale that every glibc has, whatever the
# caller's (a fresh system has none set); the lab keeps the caller's.
xdotool() { LC_ALL=C.UTF-8 command xdotool "$@"; }
out=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$out"' EXIT
wait_for() {
  for _ in $(seq 1 100); do
    grep -q -- "$1" "$out/trace" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "timed out waiting for '$1'"; cat "$out/trace" "$out/stderr"; exit 1
}
