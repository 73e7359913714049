#!/usr/bin/env bash
# The arm64 build: cross-built with Debian's g++-aarch64-linux-gnu, its unit tests and
# end-to-end cases run under qemu-user-static on the NEON path and the portable one.
# qemu shows that the bytes are right, not how fast they come.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "== arm64: cross-build, unit tests and end-to-end cases under qemu"
cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
  -DQUIBRA_TESTS_REQUIRED=ON >/dev/null
cmake --build build-arm64 -j"$(nproc)"
ctest --test-dir build-arm64 --output-on-failure -j"$(nproc)"
