#!/usr/bin/env bash
# bench-instructions.sh NAME [BUILD] [-- BENCHMARK ARGS...]
#
# Instructions each benchmark function of BUILD/bench/NAME (BUILD: build)
# executes, counted by callgrind: unlike a time, the count does not move
# with the load of a shared machine, so two builds compare exactly.
#
# Every benchmark runs one iteration (--benchmark_min_time=0), so a count
# is one iteration plus the function's own setup; give the benchmark's own
# arguments after "--" (a filter, say). Prints one line per function,
#   <instructions>  <function>
# then the whole program's count.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 1 ] || { echo "usage: $0 NAME [BUILD] [-- BENCHMARK ARGS...]" >&2; exit 2; }
name=$1; shift
build="$top/build"
if [ $# -ge 1 ] && [ "$1" != "--" ]; then build=$(cd "$1" && pwd); shift; fi
[ $# -ge 1 ] && [ "$1" = "--" ] && shift
case "$name" in
  */* | .* | "") echo "$0: NAME is a benchmark's file name in $build/bench" >&2; exit 2 ;;
esac
program="$build/bench/$name"
[ -x "$program" ] || { echo "$0: no benchmark $program (build it first)" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "$0: valgrind is missing: run scripts/setup.sh" >&2; exit 1; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.out" -q \
  "$program" --benchmark_min_time=0 "$@" >"$out/bench.txt" 2>"$out/valgrind.txt" || {
  cat "$out/valgrind.txt" "$out/bench.txt" >&2
  exit 1
}
callgrind_annotate --inclusive=yes --threshold=100 "$out/callgrind.out" >"$out/annotate.txt"
# Function lines read "1,234,567 (12.34%)  file:function [object]".
awk '
  /^ *[0-9,]+ .*PROGRAM TOTALS/ { total = $1 }
  /^ *[0-9,]+ +\([ 0-9.]+%\) +[^ ]*:.*BM_[A-Za-z0-9_]+/ {
    match($0, /BM_[A-Za-z0-9_]+/)
    name = substr($0, RSTART, RLENGTH)
    if (!(name in seen)) { seen[name] = 1; printf "%18s  %s\n", $1, name }
  }
  END { if (total != "") printf "%18s  %s\n", total, "program total" }
' "$out/annotate.txt"
