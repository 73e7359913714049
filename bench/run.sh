#!/usr/bin/env bash
# Times quibra.com side by side with the line tools a user would run instead, and with
# its own count-only run, on two dictionaries: one generated with a fixed seed and a real
# Russian word list. Prints the table and rewrites the results in bench/README.md, with
# a chart of the same figures in bench/results.png.
#
#   bench/run.sh                 both dictionaries
#   RUNS=10 bench/run.sh         more timed runs of each fast command (default 5)
#   WRITE=0 bench/run.sh         print the table only, leave bench/README.md alone
#
# Needs (Debian packages): hyperfine ripgrep mawk time gnuplot-nox hunspell-ru python3,
# binutils (strip), and cmake with a C++ compiler. Every other hunspell-* dictionary
# installed is timed too, with --dic -GP.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
runs="${RUNS:-5}"
write="${WRITE:-1}"
work="$(mktemp -d "${TMPDIR:-/tmp}/quibra-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
words=/usr/share/hunspell/ru_RU.dic

# Every tool is looked for before anything is timed, so that a missing one costs no run.
for tool in hyperfine rg mawk /usr/bin/time cmake gnuplot iconv dd python3 grep wc split strip; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (see bench/README.md)" >&2; exit 1; }
done
[ -r "$words" ] || { echo "missing: $words (Debian package hunspell-ru)" >&2; exit 1; }

echo "== building (Release) into $root/build-bench"
cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DQUIBRA_TESTS=OFF >/dev/null
cmake --build "$root/build-bench" -j"$(nproc)" --target quibra make_dictionary >/dev/null
quibra="$root/build-bench/quibra.com"

. "$here/repeat.sh"
copy_size=590000000  # bytes of each repeated list

cd "$work"
echo "== preparing the dictionaries"
"$root/build-bench/make_dictionary" generated.txt
iconv -c -f cp1251 -t cp866 generated.txt > generated.866 || true
iconv -c -f cp1251 -t utf-8 generated.txt > generated.utf8 || true
# The real list: hunspell's Russian word list, UTF-8, as a Windows-1251 and a CP866
# dictionary. The few characters the code pages lack are dropped.
iconv -c -f utf-8 -t cp1251 "$words" > words.1251 || true
iconv -c -f utf-8 -t cp866 "$words" > words.866 || true
repeat_to_size words.1251 real.txt "$copy_size"
repeat_to_size words.866 real.866 "$copy_size"
repeat_to_size "$words" real.utf8 "$copy_size"
mkdir many
head -c $((20000 * 1024)) generated.txt | split -b 1024 -a 5 -d - many/f
head -c 1024 generated.txt > small.txt
for file in generated.txt real.txt; do
  echo "   $file: $(stat -c %s $file) bytes, $(wc -l < $file) lines"
done

echo "== checking that the awk reference prints the same bytes as quibra.com -e"
for file in generated.txt real.txt; do
  if ! cmp -s <("$quibra" -e $file) <(mawk -f "$here/report_e.awk" $file); then
    echo "   DIFFERENT on $file: the -e comparison does not print the same report" >&2
  fi
done

# hyperfine, its chatter kept in a log that is shown when a command fails.
timed() {
  hyperfine "$@" >>"$work/hyperfine.log" 2>&1 || { cat "$work/hyperfine.log" >&2; exit 1; }
}

# One dictionary: $1 the name in the table, $2 the Windows-1251 file, $3 the CP866 one,
# $4 the UTF-8 one.
time_dictionary() {
  local name="$1" file="$2" dos="$3" utf8="$4"
  cat "$file" "$dos" "$utf8" > /dev/null  # warm the page cache
  timed -N -w 2 -r "$runs" --export-json "$name-count.json" \
    -n "quibra" "$quibra $file" -n "wc" "wc -l $file" \
    -n "dd" "dd if=$file of=/dev/null bs=128K"
  timed -N -w 2 -r "$runs" --export-json "$name-first.json" \
    -n "quibra" "$quibra $file" -n "W" "$quibra -W $file" -n "C" "$quibra -C $file" \
   
  timed -N -w 2 -r "$runs" --export-json "$name-dos.json" \
    -n "quibra" "$quibra $dos" -n "@C" "$quibra -@C $dos"
  timed -N -w 2 -r "$runs" --export-json "$name-utf8.json" \
    -n "quibra" "$quibra $utf8" -n "8C" "$quibra -8C $utf8" -n "8W" "$quibra -8W $utf8" \
    -n "8V" "$quibra -8V $utf8" -n "8X" "$quibra -8X $utf8"
  timed -N -w 2 -r "$runs" --export-json "$name-faults.json" \
    -n "quibra" "$quibra $file" -n "V" "$quibra -V $file" -n "T" "$quibra -T $file" \
    -n "Z" "$quibra -Z $file" -n "K" "$quibra -K $file" -n "N" "$quibra -N $file" \
    -n "X" "$quibra -X $file" -n "x" "$quibra -x $file" -n "B" "$quibra -B $file"
  timed -N -w 1 -r 2 --export-json "$name-whole.json" \
    -n "quibra" "$quibra $file" -n "F" "$quibra -F $file" -n "I" "$quibra -I $file" \
    -n "e" "$quibra -e $file" -n "D" "$quibra -D $file"
  timed -N -w 1 -r 2 --export-json "$name-formats.json" \
    -n "e" "$quibra -e $file" -n "lines" "$quibra --format=lines -e $file" \
    -n "json" "$quibra --format=json -e $file" \
    -n "github" "$quibra --format=github -e $file"
  # The report into a pipe, as a script reads it.
  timed -w 2 -r "$runs" --output=pipe --export-json "$name-pipe.json" \
    -n "quibra" "$quibra $file" -n "W" "$quibra -W $file" -n "C" "$quibra -C $file"
  timed -w 2 -r "$runs" --export-json "$name-rg.json" \
    -n "C" "$quibra -C $file" \
    -n "rg" "LC_ALL=C rg -n -a --no-unicode '^[A-Z\\xC0-\\xDF\\xA8]' $file"
  timed -N -w 1 -r 2 --export-json "$name-every.json" \
    -n "e" "$quibra -e $file" -n "mawk" "mawk -f $here/report_e.awk $file"
  # GNU grep stops at the first match when its output is /dev/null, so this pair
  # writes into a pipe, quibra.com too.
  # grep exits with 1 on a list without "@", which is no failure here.
  timed -w 2 -r "$runs" -i --output=pipe --export-json "$name-markers.json" \
    -n "MS" "$quibra -MS $file" -n "grep" "LC_ALL=C grep -n -a -e @ $file"
}

echo "== timing the generated dictionary"
time_dictionary generated generated.txt generated.866 generated.utf8
echo "== timing the real word list"
time_dictionary real real.txt real.866 real.utf8
echo "== timing D on 10 million distinct lines"
"$root/build-bench/make_dictionary" distinct.txt 10000000 1 distinct
cat distinct.txt > /dev/null
timed -N -w 1 -r 3 --export-json distinct.json \
  -n "quibra" "$quibra distinct.txt" -n "D" "$quibra -D distinct.txt" \
  -n "sort" "sh -c 'LC_ALL=C sort distinct.txt | uniq -d'"
echo "== timing each scan path that this processor runs, on the real list"
# The names come from the program's own table: the message for a name that is none lists them.
# That run ends with -1, which the pipe must not take for a failure of the script.
paths="$({ QUIBRA_SCAN_PATH=none "$quibra" 2>&1 >/dev/null || true; } |
  sed -n 's/.*runs (\(.*\))$/\1/p' | tr -d ,)"
path_commands=()
for path in $paths; do
  path_commands+=(-n "$path C" "env QUIBRA_SCAN_PATH=$path $quibra -C real.txt"
                  -n "$path X" "env QUIBRA_SCAN_PATH=$path $quibra -X real.txt")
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
echo "== timing 20,000 small files"
timed -w 2 -r "$runs" --export-json many.json \
  -n "C" "$quibra -C 'many/*'" -n "wc" "wc -l many/*"

# Peak resident memory in KiB, the least of five runs: where the kernel maps pages of
# the program's own code around each fault varies from run to run by up to ~300 KiB.
peak() {
  for _ in 1 2 3 4 5; do /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; done | sort -n | head -1
}
big_kib="$(peak "$quibra" -C real.txt)"
small_kib="$(peak "$quibra" -C small.txt)"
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
  "$(date +%Y-%m-%d)" "$machine" "$commit" "$distinct_kib" "$distinct_bound_kib"
