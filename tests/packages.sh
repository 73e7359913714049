#!/usr/bin/env bash
# Installs into a DESTDIR, lints the manual page, builds the .deb, the .tar.gz and the
# Windows .zip, lists what each holds, and runs the program from the unpacked .deb and
# the unpacked .zip (under Wine) on the shipped examples.
# Also: uninstalling leaves nothing behind, lintian finds no error in the .deb, and
# packaging leaves the clone as it was.
# Needs: cmake, g++, dpkg-dev, file, mandoc, man-db, manpages-dev, unzip, lintian,
# g++-mingw-w64-i686, wine.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/quibra-packages-XXXXXX")"
. "$root/tests/wine_prefix.sh"
trap 'WINEPREFIX="$work/wine" wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
expected="$root/tests/e2e/expected/examples_CWM.txt"
status=0

fail() {
  echo "FAIL $*"
  status=1
}

# Runs `$@` in the root and compares its output with the examples' expected report.
check_examples() {
  local what="$1"
  shift
  if (cd "$root" && "$@" -CWM 'examples/*.txt' </dev/null 2>/dev/null) | cmp -s - "$expected"; then
    echo "$what runs on the examples: passed"
  else
    fail "$what does not print the examples' report"
  fi
}

echo "== install into a DESTDIR"
cmake -S "$root" -B "$work/build" -DQUIBRA_TESTS=OFF >/dev/null
cmake --build "$work/build" -j"${QUIBRA_BUILD_JOBS:-$(nproc)}" >/dev/null
DESTDIR="$work/dest" cmake --install "$work/build" --prefix /usr/local >/dev/null
(cd "$work/dest" && find . ! -type d | sort)
for file in usr/local/bin/quibra.com usr/local/share/man/man1/quibra.1.gz \
    usr/local/share/doc/quibra/copyright usr/local/share/doc/quibra/changelog.gz; do
  [ -f "$work/dest/$file" ] || fail "$file is not installed"
done
[ "$(readlink "$work/dest/usr/local/bin/quibra")" = quibra.com ] || fail "bin/quibra is no link to quibra.com"
grep -qx /usr/local/bin/quibra "$work/build/install_manifest.txt" || fail "the manifest lacks bin/quibra"
check_examples "the installed quibra" "$work/dest/usr/local/bin/quibra"
DESTDIR="$work/dest" cmake --build "$work/build" --target uninstall >/dev/null
left="$(cd "$work/dest" && find . ! -type d)"
# The folder that the install made for the program alone goes with its files.
[ ! -e "$work/dest/usr/local/share/doc/quibra" ] || left="$left share/doc/quibra/"
if [ -z "$left" ]; then
  echo "uninstall leaves nothing behind: passed"
else
  fail "uninstall left $left"
fi

echo "== the manual page"
# The lint looks the cross-references up in the system's index of manual pages, which
# a fresh machine has not built yet; where the index cannot be built here, its being
# out of date says nothing about this page.
if [ -w /usr/share/man ]; then makewhatis /usr/share/man 2>/dev/null || true; fi
# The page names its own system in .Os on purpose, so that the footer names the program
# and not the machine that renders it; mandoc's style note about that is expected.
lint="$(mandoc -Tlint "$root/man/quibra.1" 2>&1 |
  grep -v -e 'outdated mandoc.db lacks' -e 'operating system explicitly specified' || true)"
if [ -z "$lint" ]; then
  echo "mandoc -Tlint: silent"
else
  fail "mandoc -Tlint: $lint"
fi
if MANPAGER=cat MANWIDTH=80 man -l "$work/build/docs/quibra.1.gz" 2>/dev/null | grep -q "EXIT STATUS"; then
  echo "man -l shows the page: passed"
else
  fail "man -l does not show the page"
fi

echo "== the .deb and the .tar.gz"
(cd "$work/build" && cpack >/dev/null)
deb="$(ls "$work"/build/*.deb)"
tarball="$(ls "$work"/build/*.tar.gz)"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"
tar tzvf "$tarball"
dpkg-deb -f "$deb" Depends | grep -q libc6 || fail "the .deb depends on nothing"
errors="$(lintian "$deb" 2>/dev/null | grep '^E:' || true)"
if [ -z "$errors" ]; then
  echo "lintian finds no error in the .deb: passed"
else
  fail "lintian: $errors"
fi
dpkg-deb -x "$deb" "$work/deb"
check_examples "quibra from the unpacked .deb" "$work/deb/usr/bin/quibra"

echo "== the Windows .zip"
cmake -S "$root" -B "$work/win" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
  -DQUIBRA_TESTS=OFF >/dev/null
cmake --build "$work/win" -j"${QUIBRA_BUILD_JOBS:-$(nproc)}" >/dev/null
(cd "$work/win" && cpack >/dev/null)
zip="$(ls "$work"/win/*.zip)"
unzip -l "$zip"
unzip -q "$zip" -d "$work/zip"
if i686-w64-mingw32-objdump -h "$work/zip/quibra.com" | grep -q '\.debug'; then
  fail "quibra.com in the .zip is not stripped"
fi
if ! grep -q $'\r$' "$work/zip/README.txt" || grep -q $'[^\r]$' "$work/zip/README.txt"; then
  fail "README.txt in the .zip has lines that do not end in CR LF"
fi
start_wine_prefix "$work/wine" || fail "Wine could not be set up"
check_examples "quibra.com from the unpacked .zip, under Wine" wine "$work/zip/quibra.com"

# Building and packaging write into build folders only.
if [ -d "$root/.git" ] && [ -n "$(cd "$root" && git status --porcelain --ignored -- _CPack_Packages '*.deb' '*.tar.gz' '*.zip' install_manifest.txt 2>/dev/null)" ]; then
  fail "packaging left files in the clone"
fi

exit $status
