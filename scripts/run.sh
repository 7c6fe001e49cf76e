#!/usr/bin/env bash
# Sets up, builds and starts a game: the loopback server with three bots, the
# lobby stand-in and the client in a window (scripts/play.sh).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh" "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
exec "$top/scripts/play.sh" "$top/build" "$@"
