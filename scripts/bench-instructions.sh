#!/usr/bin/env bash
# bench-instructions.sh NAME [CASES]: how many instructions the peer executes
# for each one of ours, in the interleaved cases of benchmark NAME, counted
# under callgrind: a figure that does not move with the machine's load.
#
#   NAME   a benchmark program, build/bench/NAME (BENCH_DIR= another folder)
#   CASES  a --benchmark_filter regex of its cases (default: Interleaved);
#          only cases run through bench::RunInterleaved count, whose timed
#          work runs inside bench::OursRun and bench::PeerRun
#
# Each case runs alone, for as few bursts as the benchmark library allows
# (the count is the same for both sides, so the ratio needs no more), and
# the inclusive instruction counts of the two functions are compared: above
# 1, ours executes fewer instructions than the peer.
#
# bench-instructions.sh --functions NAME [BUILD] [-- BENCHMARK ARGS...]:
# the instructions each benchmark function of BUILD/bench/NAME (BUILD:
# build) executes, counted by callgrind, so that two builds (before and
# after a change) compare exactly. Every benchmark runs one iteration
# (--benchmark_min_time=0), so a count is one iteration plus the function's
# own setup; give the benchmark's own arguments after "--" (a filter, say).
# Prints one line per function, "<instructions>  <function>", then the
# whole program's count.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" = "--functions" ]; then
  shift
  functions_mode() {
    [ $# -ge 1 ] || { echo "usage: $0 --functions NAME [BUILD] [-- BENCHMARK ARGS...]" >&2; exit 2; }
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
  }
  functions_mode "$@"
  exit 0
fi

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 NAME [CASES]" >&2
  exit 2
fi
name=$1
filter=${2:-Interleaved}
case "$name" in
  */* | .* | -*) echo "bench-instructions: $name is not a benchmark name" >&2; exit 2 ;;
esac
exe=${BENCH_DIR:-$top/build/bench}/$name
if [ ! -x "$exe" ]; then
  echo "bench-instructions: no benchmark $exe (build it first)" >&2
  exit 1
fi
for tool in valgrind callgrind_annotate; do
  command -v "$tool" >/dev/null || { echo "bench-instructions: $tool missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Only names: a benchmark may print its own lines after the list.
mapfile -t cases < <("$exe" --benchmark_list_tests=true --benchmark_filter="$filter" |
  grep -E '^[A-Za-z_][A-Za-z0-9_]*(/[^ ]*)?$' || true)
if [ ${#cases[@]} -eq 0 ]; then
  echo "bench-instructions: no case of $name matches $filter" >&2
  exit 1
fi

# Inclusive instructions of the function whose name starts with $2 in the
# callgrind profile $1.
inclusive() {
  callgrind_annotate --inclusive=yes --threshold=100 "$1" 2>/dev/null |
    awk -v fn="$2" '!found && index($0, fn) { gsub(",", "", $1); found = $1 } END { print found }'
}

status=0
for c in "${cases[@]}"; do
  # The case's own name as an exact filter: benchmark names hold no regex
  # characters but "." and "/", which match themselves here.
  out="$work/callgrind.out"
  if ! valgrind --tool=callgrind --callgrind-out-file="$out" "$exe" --benchmark_filter="^${c}\$" \
      --benchmark_min_time=0.000001 >"$work/log" 2>&1; then
    echo "$c: the run under callgrind failed (see below)" >&2
    tail -n 20 "$work/log" >&2
    status=1
    continue
  fi
  ours=$(inclusive "$out" "bench::OursRun")
  peer=$(inclusive "$out" "bench::PeerRun")
  if [ -z "$ours" ] || [ -z "$peer" ] || [ "$ours" -eq 0 ]; then
    echo "$c: no bench::OursRun / bench::PeerRun in the profile (not an interleaved case?)" >&2
    status=1
    continue
  fi
  awk -v c="$c" -v o="$ours" -v p="$peer" \
    'BEGIN { printf "%s: instructions peer/ours %.2fx (ours %d, peer %d)\n", c, p / o, o, p }'
done
exit $status
