#!/usr/bin/env bash
# Builds and runs every test: the unit and end-to-end suite, the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, a fuzz run of the checker, the arm64
# build's tests under qemu, the Windows build's end-to-end cases under Wine, the install,
# manual page and packages, and the fresh-machine script's clean-up. Installs what the
# tests need first where it is missing (as root, or through sudo). FUZZ_SECONDS sets
# the fuzz run's length.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"

. tests/need_packages.sh
need_packages "${core_test_packages[@]}" clang libclang-rt-14-dev \
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine32:i386 wine64 \
  dpkg-dev file mandoc man-db manpages-dev unzip lintian \
  g++-aarch64-linux-gnu qemu-user-static libc6:arm64 libstdc++6:arm64 libgtest-dev:arm64

QUIBRA_PACKAGES_READY=1 bash tests/run_quick.sh

# The Windows build and the packages share nothing with the stages after this one, and
# spend most of their time in Wine and the packaging tools on a core or two: they run
# beside them, each into its own log, shown whole when it ends. Each runs in a process
# group of its own, so that a stage that fails here takes them with it. Their builds
# take a third of the cores each: a compiler takes up to 650 MB over a part of the
# kernel, and four builds at full width would want more memory than a machine has.
logs="$(mktemp -d "${TMPDIR:-/tmp}/quibra-logs-XXXXXX")"
beside=()
trap 'for group in "${beside[@]}"; do kill -- -"$group" 2>/dev/null || true; done; rm -rf "$logs"' EXIT
beside_jobs=$(( (jobs + 2) / 3 ))
QUIBRA_BUILD_JOBS=$beside_jobs setsid bash tests/windows.sh >"$logs/windows" 2>&1 </dev/null &
beside+=($!)
QUIBRA_BUILD_JOBS=$beside_jobs setsid bash tests/packages.sh >"$logs/packages" 2>&1 </dev/null &
beside+=($!)

echo "== the same under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DQUIBRA_SANITIZE=ON -DQUIBRA_TESTS_REQUIRED=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

seconds="${FUZZ_SECONDS:-60}"
echo "== fuzzing the chunk reader and checker for $seconds seconds"
CXX=clang++ cmake -S . -B build-fuzz -DQUIBRA_FUZZ=ON -DQUIBRA_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$jobs" --target fuzz_check
corpus="$(mktemp -d "${TMPDIR:-/tmp}/quibra-corpus-XXXXXX")"
log="$corpus.log"
cp tests/fuzz/corpus/* "$corpus"
if ./build-fuzz/fuzz_check -max_total_time="$seconds" -max_len=300000 -timeout=20 \
    "$corpus" >"$log" 2>&1; then
  grep -E "^Done|cov:" "$log" | tail -2
else
  cat "$log"
  echo "the fuzzer found a fault; the input that shows it is named above" >&2
  exit 1
fi
rm -rf "$corpus" "$log"

bash tests/arm64.sh

status=0
echo "== the Windows build under Wine"
wait "${beside[0]}" || status=1
cat "$logs/windows"
echo "== install, manual page and packages"
wait "${beside[1]}" || status=1
cat "$logs/packages"
beside=()
[ $status = 0 ] || exit 1

# The fresh-machine script's clean-up: its mounts of the host's /dev and /sys must all
# be gone when it ends, and it must say so. Mounting needs root.
if [ "$(id -u)" -eq 0 ] && command -v findmnt >/dev/null; then
  echo "== the fresh-machine script's clean-up"
  MOUNTS_ONLY=1 bash tests/fresh_debian.sh | grep -q '^nothing is mounted under ' ||
    { echo "FAIL the fresh-machine script left mounts behind" >&2; exit 1; }
  echo "its mounts are all gone: passed"
fi
