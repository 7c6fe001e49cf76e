#!/usr/bin/env bash
# fuzz.sh <build dir> <seconds>: runs each fuzz target for a bounded time over
# a scratch copy of its committed corpus (fuzz/corpus/<target>/).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$1; seconds=$2
shopt -s nullglob
found=0
for exe in "$build"/fuzz/fuzz_*; do
  [ -x "$exe" ] || continue
  found=1
  name=$(basename "$exe")
  work=$(mktemp -d)
  cp -r "$top/fuzz/corpus/$name/." "$work/" 2>/dev/null || true
  echo "fuzz: $name for ${seconds}s"
  dict=()
  [ -f "$top/fuzz/${name#fuzz_}.dict" ] && dict=(-dict="$top/fuzz/${name#fuzz_}.dict")
  "$exe" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "$work" 2>"$work.log" || { tail -n 60 "$work.log"; exit 1; }
  # How far the bounded run went: too few runs never get past the corpus.
  awk '/^stat::number_of_executed_units:/ {runs = $2} /^stat::average_exec_per_sec:/ {rate = $2}
       END {printf "fuzz: %s: %d runs, %d/s\n", name, runs, rate}' name="$name" "$work.log"
  rm -rf "$work" "$work.log"
done
[ $found -eq 1 ] || echo "fuzz: no targets built"
