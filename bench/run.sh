#!/usr/bin/env bash
# Times quibra.com side by side with the line tools a user would run instead, on one
# large dictionary and on many small files, and prints medians, ratios and targets.
#
#   bench/run.sh              generates a ~600 MB dictionary (fixed seed) and uses it
#   bench/run.sh FILE         uses FILE instead, a real dictionary for instance
#
# Needs: hyperfine ripgrep mawk time (Debian packages), cmake and a C++ compiler.
# Set RUNS (default 5) for the number of timed runs of each fast command.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
runs="${RUNS:-5}"
work="$(mktemp -d "${TMPDIR:-/tmp}/quibra-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT

for tool in hyperfine rg mawk /usr/bin/time cmake; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (see bench/README.md)" >&2; exit 1; }
done

echo "== building (Release) into $root/build-bench"
cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DQUIBRA_TESTS=OFF >/dev/null
cmake --build "$root/build-bench" -j"$(nproc)" --target quibra make_dictionary >/dev/null
quibra="$root/build-bench/quibra.com"

cd "$work"
if [ $# -ge 1 ]; then
  ln -s "$(realpath "$1")" big.txt
else
  echo "== generating the test dictionary"
  "$root/build-bench/make_dictionary" big.txt
fi
echo "   big.txt: $(stat -L -c %s big.txt) bytes, $(wc -l < big.txt) lines"
mkdir many
head -c $((20000 * 1024)) big.txt | split -b 1024 -a 5 -d - many/f
echo "   many/: $(ls many | wc -l) files of 1 KB"
head -c 1024 big.txt > small.txt
cat big.txt > /dev/null  # warm the page cache

echo "== checking that the awk reference prints the same bytes as quibra.com -e"
if cmp -s <("$quibra" -e big.txt) <(mawk -f "$here/report_e.awk" big.txt); then
  echo "   same bytes"
else
  echo "   DIFFERENT: the -e comparison does not print the same report" >&2
fi

# GNU grep stops at the first match when its output is /dev/null, so every run that
# has grep in it sends all output through a pipe instead, quibra.com's too.
hyperfine -N -w 2 -r "$runs" --export-json count.json \
  -n "count: quibra" "$quibra big.txt" -n "count: wc -l" "wc -l big.txt" >/dev/null
hyperfine -w 2 -r "$runs" --export-json few.json \
  -n "few: quibra" "$quibra -C big.txt" \
  -n "few: rg" "LC_ALL=C rg -n -a --no-unicode '^[A-Z\\xC0-\\xDF\\xA8]' big.txt" >/dev/null
# hyperfine takes only UTF-8 arguments, so bash spells grep's bytes out.
hyperfine -w 2 -r "$runs" --shell=bash --output=pipe --export-json few_pipe.json \
  -n "few (pipe): quibra" "$quibra -C big.txt" \
  -n "few (pipe): grep" "LC_ALL=C grep -n -a \$'^[A-Z\\xC0-\\xDF\\xA8]' big.txt" >/dev/null
hyperfine -N -w 1 -r 3 --export-json every.json \
  -n "every: quibra" "$quibra -e big.txt" \
  -n "every: mawk" "mawk -f $here/report_e.awk big.txt" >/dev/null
hyperfine -w 2 -r "$runs" --output=pipe --export-json markers.json \
  -n "markers (pipe): quibra" "$quibra -MS big.txt" \
  -n "markers (pipe): grep" "LC_ALL=C grep -n -a -e @ big.txt" >/dev/null
hyperfine -w 2 -r "$runs" --export-json many.json \
  -n "many: quibra" "$quibra -C 'many/*'" -n "many: wc -l" "wc -l many/*" >/dev/null

# Peak resident memory in KiB, the least of five runs: where the kernel maps pages of
# the program's own code around each fault varies from run to run by up to ~300 KiB.
peak() {
  for run in 1 2 3 4 5; do /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; done | sort -n | head -1
}
big_kib="$(peak "$quibra" -C big.txt)"
small_kib="$(peak "$quibra" -C small.txt)"

python3 - "$big_kib" "$small_kib" <<'EOF'
import json, statistics, sys

def medians(name):
    with open(name) as handle:
        return {r["command"]: statistics.median(r["times"]) for r in json.load(handle)["results"]}

rows = [
    ("count lines only", "count.json", "count: quibra", "count: wc -l", 1.25),
    ("few lines reported", "few.json", "few: quibra", "few: rg", 0.25),
    ("few lines reported, to a pipe", "few_pipe.json", "few (pipe): quibra", "few (pipe): grep", None),
    ("almost every line reported", "every.json", "every: quibra", "every: mawk", 0.25),
    ("marker rules, to a pipe", "markers.json", "markers (pipe): quibra", "markers (pipe): grep", 0.5),
    ("many small files", "many.json", "many: quibra", "many: wc -l", 2.0),
]
print()
print("| job | quibra.com (s) | against | against (s) | ratio | target | met |")
print("|---|---|---|---|---|---|---|")
for job, name, ours, theirs, target in rows:
    times = medians(name)
    ratio = times[ours] / times[theirs]
    met = "" if target is None else ("yes" if ratio <= target else "NO")
    shown = "" if target is None else f"<= {target}"
    print(f"| {job} | {times[ours]:.3f} | {theirs.split(': ')[1]} | {times[theirs]:.3f} "
          f"| {ratio:.2f} | {shown} | {met} |")
big, small = int(sys.argv[1]), int(sys.argv[2])
fits = big <= 4096 and small <= 4096 and abs(big - small) <= 256
print()
print(f"peak memory: {big} KiB on big.txt, {small} KiB on a 1 KB file "
      f"(target: at most 4096 KiB each, at most 256 KiB apart): {'yes' if fits else 'NO'}")
EOF
