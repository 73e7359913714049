#!/usr/bin/env bash
# Cross-builds quibra.com for 32-bit Windows (and 64-bit where Wine can run it) and
# runs the end-to-end cases against it under Wine, comparing standard output only.
# Needs: g++-mingw-w64-i686 (and -x86-64), wine, wine32:i386 (Debian packages).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

. "$root/tests/wine_prefix.sh"
prefix="$(mktemp -d "${TMPDIR:-/tmp}/quibra-wine-XXXXXX")"
trap 'WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true; rm -rf "$prefix"' EXIT

# Linux keeps 8 bits of an exit status; cmd shows the whole 32-bit value.
exit_status_arrives_whole() {
  local folder shown
  folder="$(mktemp -d)"
  cp "$1" "$folder/quibra.com"
  shown="$(cd "$folder" && wine cmd /c 'quibra.com -CCCCCCCCCCCC y & echo %ERRORLEVEL%' </dev/null 2>/dev/null)"
  rm -rf "$folder"
  if [ "$shown" = $'\a\r\nWrong Parameter #0 [-CCCCCCCCCCCC]-2\r' ]; then
    echo "exit status -2 arrives whole: passed"
  else
    echo "FAIL exit status under cmd: $(printf %q "$shown")"
    return 1
  fi
}

# The checker reads files and writes output through our own small header; the Win32
# search names are the finder's and the platform layer's alone.
check_sees_no_search_names() {
  local source seen=0
  for source in $(find "$root/check" -name "*.cpp"); do
    if i686-w64-mingw32-g++ -std=c++17 -E -I"$root" "$source" |
        grep -qE '\b(FindFirstFileA|FindNextFileA|WIN32_FIND_DATAA)\b'; then
      echo "FAIL ${source#$root/} sees the Win32 search declarations"
      seen=1
    fi
  done
  [ $seen = 0 ] && echo "check/ sees no Win32 search declarations: passed"
  # The README's claim: app/ reaches them only through the finder's header.
  if grep -l 'find_files.h\|<windows.h>' "$root"/app/*.cpp "$root"/app/*.h >/dev/null 2>&1; then
    echo "FAIL app/ includes the platform's search header itself"
    seen=1
  else
    echo "app/ sees the Win32 search only through finder/file_finder.h: passed"
  fi
  return $seen
}

# Both builds and the prefix's set-up run side by side.
build_for() {
  cmake -S "$root" -B "$root/build-win-$1" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$1.cmake" \
    -DQUIBRA_TESTS=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
  cmake --build "$root/build-win-$1" -j"${QUIBRA_BUILD_JOBS:-$(nproc)}" >/dev/null
}
builds=()
for arch in i686 x86_64; do
  build_for "$arch" &
  builds+=($!)
done
# One server for the whole run, so that each case only starts the program.
start_wine_prefix "$prefix"
for build in "${builds[@]}"; do
  wait "$build" || { echo "FAIL the Windows build" >&2; exit 1; }
done

status=0
check_sees_no_search_names || status=1
for arch in i686 x86_64; do
  build="$root/build-win-$arch"
  if [ "$arch" = x86_64 ] && ! command -v wine64 >/dev/null && [ ! -x /usr/lib/wine/wine64 ]; then
    echo "windows $arch: built only; this Wine runs no 64-bit programs"
    continue
  fi
  echo "windows $arch, end-to-end cases under Wine:"
  python3 "$root/tests/e2e/run_cases.py" --program "wine $build/quibra.com" \
    --platform windows || status=1
  # The Win32 threads and lock: one job and many give the same bytes.
  python3 "$root/tests/e2e/jobs_match.py" --program "wine $build/quibra.com" || status=1
  exit_status_arrives_whole "$build/quibra.com" || status=1
done
exit $status
