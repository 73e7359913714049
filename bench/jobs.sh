#!/usr/bin/env bash
# Times --jobs against --jobs=1, the same binary in one run: 20,000 small files, one file
# of 1 MB, the bench list (hunspell's Russian words repeated to 590 MB), 10 million distinct
# lines and the Russian dictionary repeated to 100 MB with its .aff (--dic -GP):
#   bench/jobs.sh [PROGRAM]       RUNS=11 by default; JOBS=N the many (default: the cores, up to 8)
# The 1 MB file is too small for slices: its row shows only what jobs cost. The bench list
# under -D repeats its lines from its first bytes on, so one job checks it whole.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="$(realpath "${1:-$root/build/quibra.com}")"
runs="${RUNS:-11}"
cores="$(nproc)"
jobs="${JOBS:-$(( cores < 8 ? cores : 8 ))}"
echo "$cores cores; $jobs jobs against one (with fewer than 8 cores the targets scale by 8/N)"
work="$(mktemp -d "${TMPDIR:-/tmp}/quibra-jobs-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"
python3 - <<'PY'
import os, random
generator = random.Random(20000)
os.makedirs("small")
for n in range(20000):
    with open("small/%05d.txt" % n, "wb") as handle:
        handle.write(b"".join(b"%s%d\n" % (generator.choice([b"Word", b"word", b"w "]), m)
                              for m in range(generator.randint(1, 40))))
with open("one.txt", "wb") as handle:
    handle.write(b"".join(b"Word %d\n" % n for n in range(110000)))
with open("distinct.txt", "wb") as handle:
    for start in range(0, 10_000_000, 1_000_000):
        handle.write(b"".join(b"w%09d\n" % n for n in range(start, start + 1_000_000)))
PY
# The bench list: hunspell's Russian words repeated to 590 MB (Debian's hunspell-ru).
list=""
if [ -r /usr/share/hunspell/ru_RU.dic ]; then
  . "$root/bench/repeat.sh"
  repeat_to_size /usr/share/hunspell/ru_RU.dic real.utf8 590000000
  list=real.utf8
  repeat_to_size /usr/share/hunspell/ru_RU.dic large.dic 100000000
  cp /usr/share/hunspell/ru_RU.aff large.aff
fi
hyperfine -N -w 1 -r "$runs" \
  "$program --jobs=1 -C small/*" "$program --jobs=$jobs -C small/*"
hyperfine -N -w 3 -r "$runs" \
  "$program --jobs=1 -C one.txt" "$program --jobs=$jobs -C one.txt"
hyperfine -N -w 1 -r "$runs" \
  "$program --jobs=1 -D distinct.txt" "$program --jobs=$jobs -D distinct.txt"
if [ -n "$list" ]; then
  hyperfine -N -w 1 -r "$runs" "$program --jobs=1 -X $list" "$program --jobs=$jobs -X $list"
  hyperfine -N -w 1 -r "$runs" --output=null \
    "$program --jobs=1 -D $list" "$program --jobs=$jobs -D $list"
  hyperfine -N -w 3 -r "$runs" \
    "$program --jobs=1 --dic -GP large.dic" "$program --jobs=$jobs --dic -GP large.dic"
fi
