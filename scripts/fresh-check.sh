#!/usr/bin/env bash
# fresh-check.sh [--quick] [REV]: a developer's check (not run by CI) that a
# fresh clone passes ./scripts/test.sh (--quick: its plain step only) and
# ./scripts/run.sh on a freshly installed minimal Debian 12, as root, with
# nothing installed beforehand but what debootstrap's minbase variant brings.
# REV (default HEAD) is any commit of this repository reachable from one of
# its branches; uncommitted changes are not part of the check.
#
# Needs root, debootstrap, unshare and ip. State lives in $TRVK_FRESH_DIR
# (default /var/tmp/trvk-fresh): base/ is the debootstrap result, made once
# and reused (remove it for a newer one); root/ is a copy of it made anew
# for every run, so setup.sh always starts from a bare system, and is left
# for inspection until the next run; apt-archives/ keeps downloaded packages
# between runs. The builds hold the build lock ($TRVK_BUILD_LOCK, default
# /tmp/trvk-build.lock) and run at nice 10. GTEST_FILTER (e.g.
# -Suite.Name to leave out a test known to fail) and TRVK_FUZZ_SECONDS, when
# set, are passed in.
set -euo pipefail

usage() { echo "usage: $0 [--quick] [REV]" >&2; exit 2; }
quick=()
rev=HEAD
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=(--quick) ;;
    -h|--help) usage ;;
    -*) usage ;;
    *) rev=$1 ;;
  esac
  shift
done

[ "$(id -u)" -eq 0 ] || { echo "fresh-check: debootstrap and chroot need root" >&2; exit 1; }
for tool in debootstrap unshare chroot ip git flock; do
  command -v "$tool" >/dev/null || { echo "fresh-check: $tool is not installed" >&2; exit 1; }
done

top=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
commit=$(git -C "$top" rev-parse --verify --quiet "$rev^{commit}") || { echo "fresh-check: no commit $rev" >&2; exit 1; }
state=${TRVK_FRESH_DIR:-/var/tmp/trvk-fresh}
lock=${TRVK_BUILD_LOCK:-/tmp/trvk-build.lock}
base=$state/base
root=$state/root
archives=$state/apt-archives
suite=bookworm
say() { printf '\n=== fresh-check %s: %s ===\n' "$(date +%T)" "$*"; }

# "URI SUITE COMPONENTS..." for each Debian source this machine's apt uses,
# from the one-line and the deb822 formats.
apt_sources() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -e 's/#.*//' -e 's/\[[^]]*\]//' "$f" | awk '$1 == "deb" { $1 = ""; print substr($0, 2) }'
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN { RS = ""; FS = "\n" }
      { types = uris = suites = components = ""; enabled = "yes"
        for (i = 1; i <= NF; i++) {
          line = $i; sub(/#.*/, "", line)
          if (match(line, /^[A-Za-z-]+:/)) {
            key = tolower(substr(line, 1, RLENGTH - 1)); value = substr(line, RLENGTH + 1); sub(/^[ \t]+/, "", value)
            if (key == "types") types = value
            else if (key == "uris") uris = value
            else if (key == "suites") suites = value
            else if (key == "components") components = value
            else if (key == "enabled") enabled = value
          }
        }
        if (types !~ /(^|[ \t])deb([ \t]|$)/ || enabled ~ /no/) next
        split(uris, u, /[ \t]+/); n = split(suites, s, /[ \t]+/)
        for (j = 1; j <= n; j++) if (s[j] != "") { uri = u[1] == "" ? u[2] : u[1]; print uri, s[j], components }
      }' "$f"
  done
}
sources=$(apt_sources | awk -v s="$suite" '$2 == s || index($2, s "-") == 1')
mirror=$(awk -v s="$suite" '$2 == s { print $1; exit }' <<<"$sources")
[ -n "$mirror" ] || { echo "fresh-check: this machine's apt names no $suite mirror" >&2; exit 1; }

mounted_under() { awk -v r="$1" '$5 == r || index($5, r "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r; }
ns_pid=
cleanup() {
  local status=$?
  set +e
  # unshare ignores SIGTERM while it waits for its child; killed, it takes
  # the namespace's first process, and so every process in it, along.
  if [ -n "$ns_pid" ]; then
    kill -KILL "$ns_pid" 2>/dev/null
    wait "$ns_pid" 2>/dev/null
  fi
  # The mounts live in the namespace and end with it; this only guards
  # against a mount that escaped it.
  local m
  for m in $(mounted_under "$root"); do umount -l "$m" || true; done
  [ $status -eq 0 ] || echo "fresh-check: FAILED (exit $status); the root stays in $root until the next run" >&2
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# in_root online|offline COMMAND [PREFIX...]: runs the shell COMMAND in the
# clone, chrooted into the root, in mount and PID namespaces of its own (its
# mounts and every process it leaves end with it). "offline" adds a network
# namespace with loopback only: its ports and X displays cannot meet the
# host's, and it proves the tests reach nothing outside.
in_root() {
  local net=$1 command=$2; shift 2
  local namespaces=(--mount --pid --fork --kill-child)
  [ "$net" = offline ] && namespaces+=(--net)
  local environment=(HOME=/root USER=root LOGNAME=root SHELL=/bin/bash TERM="${TERM:-dumb}"
                     PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
  [ -n "${GTEST_FILTER:-}" ] && environment+=(GTEST_FILTER="$GTEST_FILTER")
  [ -n "${TRVK_FUZZ_SECONDS:-}" ] && environment+=(TRVK_FUZZ_SECONDS="$TRVK_FUZZ_SECONDS")
  # A job in the background ignores SIGINT, and so would everything it
  # starts; the tests get the default back.
  "$@" env --default-signal=INT,QUIT unshare "${namespaces[@]}" -- bash -c '
    set -e
    root=$1 net=$2 archives=$3 command=$4; shift 4
    mount -t proc proc "$root/proc"
    mount -t sysfs sysfs "$root/sys"
    mount --bind /dev "$root/dev"
    mount --bind /dev/pts "$root/dev/pts"
    mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
    if [ "$net" = offline ]; then
      ip link set lo up
    else
      mount --bind "$archives" "$root/var/cache/apt/archives"
    fi
    chroot "$root" /usr/bin/env -i "$@" bash -c "cd /root/trvk && $command"
  ' in_root "$root" "$net" "$archives" "$command" "${environment[@]}" 9>&- &
  ns_pid=$!
  local status=0
  wait "$ns_pid" || status=$?
  ns_pid=
  return $status
}

# The base: a minbase bookworm from this machine's mirror, made once.
if [ ! -e "$base/.fresh-check-complete" ]; then
  say "debootstrap --variant=minbase $suite from $mirror"
  [ -z "$(mounted_under "$base.part")" ] || { echo "fresh-check: $base.part has mounts" >&2; exit 1; }
  rm -rf --one-file-system "$base.part" "$base"
  mkdir -p "$state"
  debootstrap --variant=minbase "$suite" "$base.part" "$mirror"
  touch "$base.part/.fresh-check-complete"
  mv "$base.part" "$base"
fi

say "a fresh root from the base"
[ -z "$(mounted_under "$root")" ] || { echo "fresh-check: $root still has mounts" >&2; exit 1; }
rm -rf --one-file-system "$root"
cp -a "$base" "$root"
rm "$root/.fresh-check-complete"
mkdir -p "$archives/partial"
cat >"$root/etc/hosts" <<'EOF'
127.0.0.1	localhost
::1		localhost ip6-localhost ip6-loopback
ff02::1		ip6-allnodes
ff02::2		ip6-allrouters
EOF
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
awk '{ print "deb", $0 }' <<<"$sources" >"$root/etc/apt/sources.list"
# Packages that ship a daemon (tinyproxy) must not start it in the root.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"

say "clone of $top at $commit"
git clone -q --no-hardlinks --no-checkout "$top" "$root/root/trvk"
git -C "$root/root/trvk" checkout -q --detach "$commit"

# Installing is the one step that needs the network; test.sh runs setup.sh
# again, which then finds nothing missing.
say "scripts/setup.sh"
in_root online ./scripts/setup.sh

say "scripts/test.sh${quick[*]:+ ${quick[*]}} (waiting for the build lock)"
exec 9>>"$lock"
# In short waits, so a signal is not held back until the lock comes.
until flock -w 5 9; do :; done
in_root offline "./scripts/test.sh ${quick[*]}" nice -n 10
say "scripts/run.sh"
in_root offline ./scripts/run.sh nice -n 10
flock -u 9
exec 9>&-
say "$commit passed on a fresh $suite minbase${GTEST_FILTER:+ (with GTEST_FILTER=$GTEST_FILTER)}"
