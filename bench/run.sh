#!/usr/bin/env bash
# Times quibra.com against its own count-only run, against -e in the same format, and
# against the line tools a user would run instead, row by row as bench/rows.txt lists
# them, in pairs of runs that alternate; then the hunspell dictionaries installed, the
# scan paths, the peak memory, D's memory over distinct lists, and a clean build. Prints
# the table and rewrites the results in bench/README.md, with a chart of the same
# figures in bench/results.png.
#
#   bench/run.sh                 every row, 11 pairs each
#   PAIRS=21 bench/run.sh        more pairs of runs a row
#   RUNS=10 bench/run.sh         more timed runs of each hunspell dictionary (default 5, four times)
#   COPY_SIZE=590000000 ...      bytes of each repeated list (default 300 MB)
#   WRITE=0 bench/run.sh         print the table only, leave bench/README.md alone
#
# Needs (Debian packages): hyperfine ripgrep mawk time gnuplot-nox hunspell-ru wnorwegian
# python3, binutils (strip), and cmake with a C++ compiler. Every other hunspell-*
# dictionary installed is timed too, with --dic -GP.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
runs="${RUNS:-5}"
pairs="${PAIRS:-11}"
write="${WRITE:-1}"
work="$(mktemp -d "${TMPDIR:-/tmp}/quibra-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
words=/usr/share/hunspell/ru_RU.dic
bokmaal=/usr/share/dict/bokmaal

# Every tool is looked for before anything is timed, so that a missing one costs no run.
for tool in hyperfine rg mawk /usr/bin/time cmake gnuplot iconv dd python3 grep wc split strip; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (see bench/README.md)" >&2; exit 1; }
done
[ -r "$words" ] || { echo "missing: $words (Debian package hunspell-ru)" >&2; exit 1; }
[ -r "$bokmaal" ] || { echo "missing: $bokmaal (Debian package wnorwegian)" >&2; exit 1; }

echo "== building (Release) into $root/build-bench"
cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DQUIBRA_TESTS=OFF >/dev/null
cmake --build "$root/build-bench" -j"$(nproc)" --target quibra make_dictionary >/dev/null
quibra="$root/build-bench/quibra.com"

. "$here/repeat.sh"
copy_size="${COPY_SIZE:-300000000}"  # bytes of each repeated list

cd "$work"
echo "== preparing the dictionaries"
# The real list: hunspell's Russian word list, UTF-8, as a Windows-1251 and a CP866
# dictionary. The few characters the code pages lack are dropped.
iconv -c -f utf-8 -t cp1251 "$words" > words.1251 || true
iconv -c -f utf-8 -t cp866 "$words" > words.866 || true
repeat_to_size words.1251 real.txt "$copy_size"
repeat_to_size words.866 real.866 "$copy_size"
repeat_to_size "$words" real.utf8 "$copy_size"
# Debian's bokmaal (ISO-8859-1), one script only, repeated to about 309 MB.
repeat_to_size "$bokmaal" bokmaal.txt 309000000
# 50 MB of the Windows-1251 list with its line ends made blanks: one line.
head -c 50000000 real.txt | tr '\n' ' ' > line.txt
"$root/build-bench/make_dictionary" generated.txt
mkdir many
head -c $((20000 * 1024)) generated.txt | split -b 1024 -a 5 -d - many/f
head -c 1024 generated.txt > small.txt
rm generated.txt
"$root/build-bench/make_dictionary" distinct.txt 10000000 1 distinct
cp "$here/report_e.awk" .
for file in real.txt bokmaal.txt distinct.txt; do
  echo "   $file: $(stat -c %s $file) bytes, $(wc -l < $file) lines"
done

echo "== checking that the awk reference prints the same bytes as quibra.com -e"
if ! cmp -s <("$quibra" -e real.txt) <(mawk -f report_e.awk real.txt); then
  echo "   DIFFERENT on real.txt: the -e comparison does not print the same report" >&2
fi

# hyperfine, its chatter kept in a log that is shown when a command fails.
timed() {
  hyperfine "$@" >>"$work/hyperfine.log" 2>&1 || { cat "$work/hyperfine.log" >&2; exit 1; }
}

# One row of bench/rows.txt: pair 0 warms up, then each pair is one run of each
# command, which one runs first alternating, so that a load that drifts moves both
# alike. Each pair's times go to row-N.P.json.
time_row() {
  local index="$1" options="$2" ours="$3" against="$4" flags=(-N -r 1) pair
  [[ " $options " == *" pipe "* ]] && flags+=(--output=pipe)
  [[ " $options " == *" fails "* ]] && flags+=(-i)
  for ((pair = 0; pair <= pairs; pair++)); do
    if ((pair % 2 == 0)); then
      timed "${flags[@]}" --export-json "row-$index.$pair.json" -n ours "$ours" -n against "$against"
    else
      timed "${flags[@]}" --export-json "row-$index.$pair.json" -n against "$against" -n ours "$ours"
    fi
  done
}

# Q in a row's commands is quibra.com with one job.
expand() {
  local command="${1# }"
  command="${command% }"
  [[ "$command" == "Q "* ]] && command="$quibra --jobs=1 ${command#Q }"
  printf '%s' "$command"
}

echo "== timing the rows of bench/rows.txt, $pairs pairs each"
cat real.txt real.866 real.utf8 bokmaal.txt line.txt distinct.txt > /dev/null
index=0
while IFS= read -r line; do
  case "$line" in '#'* | '') continue ;; esac
  IFS='|' read -r _ job _ options ours against <<<"$line"
  echo "   ${job# }"
  time_row "$index" "$options" "$(expand "$ours")" "$(expand "$against")"
  index=$((index + 1))
done < "$here/rows.txt"

echo "== timing each scan path that this processor runs, on the real list"
# The names come from the program's own table: the message for a name that is none lists them.
# That run ends with -1, which the pipe must not take for a failure of the script.
paths="$({ QUIBRA_SCAN_PATH=none "$quibra" 2>&1 >/dev/null || true; } |
  sed -n 's/.*runs (\(.*\))$/\1/p' | tr -d ,)"
path_commands=()
for path in $paths; do
  path_commands+=(-n "$path C" "env QUIBRA_SCAN_PATH=$path $quibra --jobs=1 -C real.txt"
                  -n "$path X" "env QUIBRA_SCAN_PATH=$path $quibra --jobs=1 -X real.txt")
done
timed -N -w 1 -r 3 --export-json paths.json "${path_commands[@]}"
echo "== timing the hunspell dictionaries installed, and their affix files"
# Each .dic with its .aff beside it: G and P against the count that --dic does alone.
dictionaries=()
for dic in /usr/share/hunspell/*.dic; do
  [ -r "${dic%.dic}.aff" ] && dictionaries+=("$dic")
done
cat "${dictionaries[@]}" /usr/share/hunspell/*.aff > /dev/null
for dic in "${dictionaries[@]}"; do
  name="$(basename "$dic" .dic)"
  timed -N -w 3 -r $((runs * 4)) --export-json "hunspell-$name.json" \
    -n "dic" "$quibra --dic $dic" -n "GP" "$quibra --dic -GP $dic"
done
printf '%s\n' "${dictionaries[@]}" | xargs -n1 basename | sed 's/\.dic$//' > hunspell.txt
# Every affix file checked, against reading them twice.
timed -w 3 -r $((runs * 4)) --export-json affix.json \
  -n "aff" "$quibra --aff '/usr/share/hunspell/*.aff'" \
  -n "cat" "cat /usr/share/hunspell/*.aff /usr/share/hunspell/*.aff"
# Peak resident memory in KiB, the least of five runs: where the kernel maps pages of
# the program's own code around each fault varies from run to run by up to ~300 KiB.
peak() {
  for _ in 1 2 3 4 5; do /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; done | sort -n | head -1
}
big_kib="$(peak "$quibra" --jobs=1 -C real.txt)"
small_kib="$(peak "$quibra" --jobs=1 -C small.txt)"
# D keeps every distinct line: its bound is the file's size, 32 bytes a line and 4 MiB.
distinct_kib="$(peak "$quibra" -D distinct.txt)"
distinct_bound_kib=$(( ($(stat -c %s distinct.txt) + 32 * $(wc -l < distinct.txt)) / 1024 + 4096 ))

# D's bound at every size: distinct lists from 0.1 M to 20 M lines, each line's peak
# against its bound ("lines bytes KiB bound" in sweep.txt).
echo "== D's memory over distinct lists"
for count in 100000 1000000 4000000 13200000 20000000; do
  "$root/build-bench/make_dictionary" sweep.list "$count" 7 distinct
  kib="$(peak "$quibra" -D sweep.list)"
  size="$(stat -c %s sweep.list)"
  echo "$count $size $kib $(( (size + 32 * count) / 1024 + 4096 ))" >> sweep.txt
done
rm -f sweep.list

# The stripped binary's size and a clean Release build's processor time (user and
# system), which the kernel's instances take most of (in build.txt).
echo "== building afresh, timed"
fresh="$work/fresh-build"
cmake -S "$root" -B "$fresh" -DCMAKE_BUILD_TYPE=Release -DQUIBRA_TESTS=OFF >/dev/null
/usr/bin/time -f "%U %S" -o build-time.txt cmake --build "$fresh" -j"$(nproc)" --target quibra >/dev/null
strip -o stripped.com "$fresh/quibra.com"
echo "$(stat -c %s stripped.com) $(awk '{print $1 + $2}' build-time.txt)" > build.txt
rm -rf "$fresh"

machine="$(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
commit="$(git -C "$root" rev-parse --short HEAD)$(git -C "$root" diff --quiet HEAD -- . ':!bench' || echo +)"
python3 "$here/report.py" "$work" "$here" "$write" "$big_kib" "$small_kib" \
  "$(date +%Y-%m-%d)" "$machine" "$commit" "$distinct_kib" "$distinct_bound_kib" "$pairs"
