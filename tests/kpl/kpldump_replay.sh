#!/usr/bin/env bash
# kpldump over the replay fixtures of both directions: for every chunking
# the outcome lines equal the hand-written lists; a key file others can read
# is refused.
# usage: kpldump_replay.sh KPLDUMP FIXTURE_DIR WORK_DIR
set -euo pipefail
dump=$1 fixtures=$2 work=$3
mkdir -p "$work"
key="$work/replay.key"
rm -f "$key"
(umask 077 && echo 000102030405060708090a0b0c0d0e0f > "$key")
read -r -a awaited < "$fixtures/replay-s2c.await"

status=0
for chunk in "" 1 7 4096; do
  args=(--dir s2c --key-file "$key" --await "${awaited[@]}")
  [ -n "$chunk" ] && args+=(--chunk "$chunk")
  out="$work/replay-outcomes-${chunk:-whole}.txt"
  "$dump" "${args[@]}" "$fixtures/replay-s2c.bin" | grep '^outcome' > "$out"
  if ! diff -u "$fixtures/replay-s2c.expected" "$out"; then
    echo "outcomes differ with --chunk ${chunk:-none}"
    status=1
  fi
done

# The client's stream: the raw greeting first (only its length is shown).
for chunk in "" 1 4096; do
  args=(--dir c2s --key-file "$key")
  [ -n "$chunk" ] && args+=(--chunk "$chunk")
  out="$work/client-outcomes-${chunk:-whole}.txt"
  "$dump" "${args[@]}" "$fixtures/replay-c2s.bin" | grep -E '^(greeting|outcome)' > "$out"
  if ! diff -u "$fixtures/replay-c2s.expected" "$out"; then
    echo "client outcomes differ with --chunk ${chunk:-none}"
    status=1
  fi
done

chmod 644 "$key"
if "$dump" --dir s2c --key-file "$key" "$fixtures/replay-s2c.bin" > /dev/null 2>&1; then
  echo "a key file readable by others was accepted"
  status=1
fi
exit $status
