#!/bin/sh
# Writes an allowed-host file: each host NUL-padded to 64 bytes and
# enciphered with AES-128 in ECB mode by openssl, an implementation
# independent of the client's cipher.
# Usage: domain_dat.sh KEYHEX OUTFILE HOST...
set -eu
key=$1
out=$2
shift 2
: > "$out"
for host in "$@"; do
    # printf's %-64s pads with blanks; the NULs come from head -c over /dev/zero.
    { printf '%s' "$host"; head -c $((64 - ${#host})) /dev/zero; } |
        openssl enc -aes-128-ecb -nopad -K "$key" >> "$out"
done
