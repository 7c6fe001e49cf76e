#!/usr/bin/env bash
# play.sh BUILD: plays a game against the loopback server and three bots.
# Starts BUILD/tools/tableserver/tableserver with the bots on a free port,
# then BUILD/tools/lobby/lobby, which starts the client BUILD/game/trvk in a
# window as the lobby would. Closing the window ends all three.
#
# The three share the secrets file kpl.ini in the user's configuration folder
# ($XDG_CONFIG_HOME/trvk, else ~/.config/trvk). When there is none, one is
# written from the kernel's random generator (folder 0700, file 0600); an
# existing file is used as it stands, and one that lacks a key stops the
# launcher with a line naming the key. No value is ever printed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: play.sh BUILD}" && pwd)
shift

config=${XDG_CONFIG_HOME:-}
[[ $config == /* ]] || config=$HOME/.config
folder=$config/trvk
secrets=$folder/kpl.ini

hex16() { od -An -tx1 -N16 /dev/urandom | tr -d ' \n'; }
# 20 printable characters, each one of 64 drawn from one random byte.
greeting() {
    local alphabet=ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_ text= b
    for b in $(od -An -tu1 -N20 /dev/urandom); do text+=${alphabet:$((b % 64)):1}; done
    printf '%s' "$text"
}

if [[ ! -e $secrets ]]; then
    mkdir -p -m 0700 "$folder"
    (
        umask 077
        set -o noclobber
        {
            printf '[KPL]\nKeyRow0 = %s\nKeyRow2 = %s\nGreeting = %s\n\n' "$(hex16)" "$(hex16)" "$(greeting)"
            printf '[LOBBY]\nKey = %s\n\n[WEB]\nDomainKey = %s\n' "$(hex16)" "$(hex16)"
        } > "$secrets"
    )
    echo "play.sh: wrote new secrets to $secrets"
fi
# Each key the three programs read, by section; the values are never shown.
for wanted in KPL/KeyRow0 KPL/KeyRow2 KPL/Greeting LOBBY/Key WEB/DomainKey; do
    if ! awk -v section="${wanted%%/*}" -v key="${wanted#*/}" '
        /^[ \t]*\[/ { gsub(/[][ \t\r]/, ""); in_section = ($0 == section); next }
        in_section { line = $0; sub(/[ \t]*=.*/, "", line); gsub(/^[ \t]+/, "", line); if (line == key) found = 1 }
        END { exit !found }' "$secrets"; then
        echo "play.sh: $secrets lacks [${wanted%%/*}] ${wanted#*/}" >&2
        exit 1
    fi
done

server_pid= lobby_pid=
cleanup() {
    [[ -n $lobby_pid ]] && kill "$lobby_pid" 2>/dev/null || true
    [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

work=$(mktemp -d "${TMPDIR:-/tmp}/trvk-play.XXXXXX")
server_out=$work/server.out
mkfifo "$work/listening"
"$build/tools/tableserver/tableserver" --secrets "$secrets" --game trvk --bots 3 --bot-delay 700 --port 0 \
    --room 3 --table 5 --chair 2 "$@" > "$work/listening" 2>&1 &
server_pid=$!
exec 3< "$work/listening"
port=
while IFS= read -r line <&3; do
    printf '%s\n' "$line" >> "$server_out"
    if [[ $line =~ ^listening\ 127\.0\.0\.1:([0-9]+)$ ]]; then port=${BASH_REMATCH[1]}; break; fi
done
if [[ -z $port ]]; then
    echo "play.sh: the table server did not start:" >&2
    cat "$server_out" >&2
    exit 1
fi
cat <&3 >> "$server_out" &

"$build/tools/lobby/lobby" --secrets "$secrets" --client-seconds 0 --gid 7 --server 127.0.0.1 --port "$port" \
    --room 3 --uid 2001 --table 5 --chair 2 --title 玩家 --script "$here/play-lobby.script" -- "$build/game/trvk" &
lobby_pid=$!
status=0
wait "$lobby_pid" || status=$?
lobby_pid=
# The server ends once its client is gone.
for _ in $(seq 50); do kill -0 "$server_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$server_pid" 2>/dev/null; then kill "$server_pid"; fi
server_status=0
wait "$server_pid" 2>/dev/null || server_status=$?
server_pid=
if [[ $status -eq 0 && $server_status -ne 0 ]]; then
    echo "play.sh: the table server ended with status $server_status:" >&2
    cat "$server_out" >&2
    status=$server_status
fi
rm -rf "$work"
exit "$status"
