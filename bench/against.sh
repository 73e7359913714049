#!/usr/bin/env bash
# Times two builds of quibra.com side by side, job by job, on the same dictionaries: the
# check that a change kept the speed. Prints each job's mean times and the ratio of the
# new build's to the old one's.
#
#   bench/against.sh OLD NEW        e.g. a build of the last release and build/quibra.com
#   RUNS=10 bench/against.sh ...    more timed runs of each command (default 5)
#
# Needs (Debian packages): hyperfine hunspell-ru python3, and cmake with a C++ compiler.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
old="$(realpath "$1")"
new="$(realpath "$2")"
runs="${RUNS:-5}"
words=/usr/share/hunspell/ru_RU.dic
work="$(mktemp -d "${TMPDIR:-/tmp}/quibra-against-XXXXXX")"
trap 'rm -rf "$work"' EXIT
for tool in hyperfine iconv python3 split; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (see bench/README.md)" >&2; exit 1; }
done
[ -r "$words" ] || { echo "missing: $words (Debian package hunspell-ru)" >&2; exit 1; }

cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DQUIBRA_TESTS=OFF >/dev/null
cmake --build "$root/build-bench" -j"$(nproc)" --target make_dictionary >/dev/null

. "$here/repeat.sh"
copy_size=300000000  # bytes of each repeated list

cd "$work"
iconv -c -f utf-8 -t cp1251 "$words" > words.1251 || true
iconv -c -f utf-8 -t cp866 "$words" > words.866 || true
repeat_to_size words.1251 real.txt "$copy_size"
repeat_to_size words.866 real.866 "$copy_size"
repeat_to_size "$words" real.utf8 "$copy_size"
"$root/build-bench/make_dictionary" distinct.txt 3000000 1 distinct
"$root/build-bench/make_dictionary" generated.txt
mkdir many
head -c $((20000 * 1024)) generated.txt | split -b 1024 -a 5 -d - many/f
rm generated.txt

jobs=(
  "count|real.txt" "W|-W real.txt" "C|-C real.txt" "@C|-@C real.866" "8C|-8C real.utf8"
  "V|-V real.txt" "8V|-8V real.utf8" "X|-X real.txt" "8X|-8X real.utf8" "K|-K real.txt"
  "T|-T real.txt" "N|-N real.txt" "I|-I real.txt" "e|-e real.txt"
  "json e|--format=json -e real.txt" "D|-D real.txt" "D distinct|-D distinct.txt"
  "C many|-C many/*" "TZKXBVDFI|-TZKXBVDFI real.txt"
)
cat real.txt real.866 real.utf8 distinct.txt > /dev/null
printf '%-12s %10s %10s %7s\n' job old new ratio
for job in "${jobs[@]}"; do
  name="${job%%|*}"
  arguments="${job#*|}"
  hyperfine -N -w 1 -r "$runs" --export-json times.json \
    -n old "$old $arguments" -n new "$new $arguments" >/dev/null 2>&1
  python3 - "$name" <<'EOF'
import json, sys
results = {run["command"]: run["mean"] for run in json.load(open("times.json"))["results"]}
print(f"{sys.argv[1]:<12} {results['old'] * 1000:8.1f}ms {results['new'] * 1000:8.1f}ms "
      f"{results['new'] / results['old']:7.3f}")
EOF
done
