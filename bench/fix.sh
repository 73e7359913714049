#!/usr/bin/env bash
# Times --fix against the check alone and against writing the file with a sync, on a
# list of LINES distinct lines (default 6 million) of which one in 50 has a trailing
# blank and one in 40 repeats an earlier line, each run on a fresh copy:
#   bench/fix.sh [PROGRAM]        RUNS=5 by default; LINES=N another size
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$root/build/quibra.com}"
runs="${RUNS:-5}"
lines="${LINES:-6000000}"
work="$(mktemp -d "${TMPDIR:-/tmp}/quibra-fix-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"
python3 - "$lines" <<'PY'
import sys
count = int(sys.argv[1])
with open("list.txt", "wb") as handle:
    for n in range(count):
        handle.write(b"word%07d%s\n" % (7 if n % 40 == 0 and n else n, b" " if n % 50 == 0 else b""))
PY
echo "list.txt: $(wc -l < list.txt) lines, $(stat -c %s list.txt) bytes"
hyperfine -N -w 1 -r "$runs" --prepare "cp list.txt work.txt" \
  "$program -8TWNZBDF work.txt" \
  "$program --fix -8TWNZBDF work.txt" \
  "$program -8TWNZBF work.txt" \
  "$program --fix -8TWNZBF work.txt" \
  "dd if=list.txt of=copy.txt bs=1M conv=fsync status=none"
