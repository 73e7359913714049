#!/usr/bin/env bash
# Shows that the README's two commands work as written on a fresh Debian with only git:
# makes a minimal Debian 12 in a folder with debootstrap, installs git there, clones this
# repository into it and runs the commands inside, as root. Not part of the test suite:
# it downloads a system and takes a while.
#
#   tests/fresh_debian.sh [FOLDER]      both commands (FOLDER: where the system goes)
#   ONLY_FIRST=1 tests/fresh_debian.sh  the first command only
#
# Needs: debootstrap (Debian package), root, and a Debian mirror.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
system="${1:-$(mktemp -d "${TMPDIR:-/tmp}/quibra-fresh-XXXXXX")}"
mirror="${MIRROR:-http://deb.debian.org/debian}"

cleanup() {
  for mount in dev/pts dev proc sys; do umount "$system/$mount" 2>/dev/null || true; done
}
trap cleanup EXIT

if [ ! -x "$system/usr/bin/apt-get" ]; then
  echo "== debootstrap --variant=minbase bookworm into $system"
  debootstrap --variant=minbase bookworm "$system" "$mirror" >/dev/null
fi
cp /etc/resolv.conf "$system/etc/resolv.conf" 2>/dev/null || true
for mount in proc sys dev dev/pts; do mkdir -p "$system/$mount"; done
mount -t proc proc "$system/proc"
mount --rbind /sys "$system/sys"
mount --rbind /dev "$system/dev"

echo "== installing git, and only git"
chroot "$system" env DEBIAN_FRONTEND=noninteractive sh -c \
  'apt-get update -q >/dev/null && apt-get install -y -q --no-install-recommends git ca-certificates >/dev/null'
rm -rf "$system/root/quibra"
git clone -q "$root" "$system/root/quibra"

echo "== the first command: bash examples/run.sh"
chroot "$system" sh -c 'cd /root/quibra && bash examples/run.sh'
if [ -z "${ONLY_FIRST:-}" ]; then
  echo "== the second command: bash tests/run_all.sh"
  chroot "$system" sh -c 'cd /root/quibra && bash tests/run_all.sh </dev/null'
fi
