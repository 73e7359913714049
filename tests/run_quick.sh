#!/usr/bin/env bash
# Builds and runs the unit and end-to-end tests alone: no sanitizers, no fuzzing, no
# Windows build, no packages. Installs what they need first where it is missing (as
# root, or through sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"

. tests/need_packages.sh
[ -n "${QUIBRA_PACKAGES_READY:-}" ] || need_packages "${core_test_packages[@]}"

echo "== unit and end-to-end tests"
cmake -S . -B build -DQUIBRA_TESTS_REQUIRED=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
