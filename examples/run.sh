#!/usr/bin/env bash
# Builds quibra.com and runs the main job on the shipped examples, converting the
# Windows-1251 report to UTF-8 so that a terminal shows it. Installs CMake, make and g++
# first where they are missing (as root, or through sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
. tests/need_packages.sh
if ! command -v cmake >/dev/null || ! command -v make >/dev/null || ! command -v c++ >/dev/null; then
  need_packages cmake make g++ libtomlplusplus-dev
fi
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" >/dev/null
./build/quibra.com -CWM 'examples/*.txt' | iconv -f cp1251 -t utf-8
