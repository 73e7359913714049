#!/usr/bin/env bash
# Shows that the README's two commands work as written on a fresh Debian with only git:
# makes a minimal Debian 12 in a folder with debootstrap, installs git there, clones this
# repository into it and runs the commands inside, as root. Not part of the test suite:
# it downloads a system and takes a while. The suite runs its clean-up alone
# (MOUNTS_ONLY=1): whatever happens, nothing of the host stays mounted in the folder.
#
#   tests/fresh_debian.sh [FOLDER]      both commands (FOLDER: where the system goes)
#   ONLY_FIRST=1 tests/fresh_debian.sh  the first command only
#   QUICK=1 tests/fresh_debian.sh       the first command, then tests/run_quick.sh
#   MIRROR=URL tests/fresh_debian.sh    a Debian mirror other than this machine's own
#   MOUNTS_ONLY=1 tests/fresh_debian.sh mount and unmount only, in a new folder
#   KEEP=1 tests/fresh_debian.sh        keep the folder it made
#
# Needs: debootstrap (Debian package), root, and a Debian mirror.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
made=
if [ -n "${1:-}" ]; then
  system="$(cd "$1" 2>/dev/null && pwd || { mkdir -p "$1" && cd "$1" && pwd; })"
else
  system="$(mktemp -d "${TMPDIR:-/tmp}/quibra-fresh-XXXXXX")"
  made=1
fi

# The mirror this machine's apt uses: the first Debian URI of its sources. No host name
# is kept here.
machine_mirror() {
  local uri
  uri="$(sed -n 's/^URIs:[[:space:]]*\([^[:space:]]*\).*/\1/p' /etc/apt/sources.list.d/*.sources \
           2>/dev/null | grep -v -- '-security' | head -n 1)"
  [ -n "$uri" ] || uri="$(sed -n 's/^deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]*\).*/\2/p' \
                            /etc/apt/sources.list 2>/dev/null | grep -v -- '-security' | head -n 1)"
  printf '%s' "$uri"
}

# The mounts under the folder, deepest last.
mounts_below() {
  findmnt -rn -o TARGET | awk -v top="$system/" 'index($0, top) == 1'
}

unmount_all() {
  local mount
  for mount in dev sys proc; do
    if mountpoint -q "$system/$mount"; then umount -R "$system/$mount" || umount -R -l "$system/$mount" || true; fi
  done
}

# Unmounts everything, then refuses to delete the folder while anything is still
# mounted below it: an rm -rf there would go through the host's /dev.
cleanup() {
  local status=$? left
  trap - EXIT
  unmount_all
  left="$(mounts_below)"
  if [ -n "$left" ]; then
    echo "FAIL still mounted under $system; not deleting it:" >&2
    printf '   %s\n' $left >&2
    exit 1
  fi
  echo "nothing is mounted under $system"
  if [ -n "$made" ] && [ -z "${KEEP:-}" ]; then rm -rf --one-file-system "$system"; fi
  exit "$status"
}
trap cleanup EXIT

mount_host() {
  for mount in proc sys dev; do mkdir -p "$system/$mount"; done
  mount -t proc proc "$system/proc"
  # Slaves receive the host's mounts but send nothing back, so unmounting them
  # recursively leaves the host's /dev and /sys as they are.
  mount --rbind /sys "$system/sys"
  mount --make-rslave "$system/sys"
  mount --rbind /dev "$system/dev"
  mount --make-rslave "$system/dev"
}

if [ -n "${MOUNTS_ONLY:-}" ]; then
  mount_host
  [ -n "$(mounts_below)" ] || { echo "FAIL nothing was mounted under $system" >&2; exit 1; }
  exit 0
fi

if [ ! -x "$system/usr/bin/apt-get" ]; then
  mirror="${MIRROR:-$(machine_mirror)}"
  [ -n "$mirror" ] || { echo "no Debian mirror in this machine's apt sources; set MIRROR=URL" >&2; exit 1; }
  echo "== debootstrap --variant=minbase bookworm into $system from $mirror"
  debootstrap --variant=minbase bookworm "$system" "$mirror" >/dev/null
fi
cp /etc/resolv.conf "$system/etc/resolv.conf" 2>/dev/null || true
mount_host

echo "== installing git, and only git"
chroot "$system" env DEBIAN_FRONTEND=noninteractive sh -c \
  'apt-get update -q >/dev/null && apt-get install -y -q --no-install-recommends git ca-certificates >/dev/null'
rm -rf "$system/root/quibra"
git clone -q "$root" "$system/root/quibra"
before="$(chroot "$system" dpkg-query -W -f '${Installed-Size}\n' | awk '{n++; s+=$1} END {print n, s}')"
# What apt downloads stays in its cache: the growth of the cache is the download.
fetched_before="$(du -sk "$system/var/cache/apt/archives" | cut -f1)"

echo "== the first command: bash examples/run.sh"
chroot "$system" sh -c 'cd /root/quibra && bash examples/run.sh'
if [ -n "${QUICK:-}" ]; then
  echo "== the lighter command: bash tests/run_quick.sh"
  chroot "$system" sh -c 'cd /root/quibra && bash tests/run_quick.sh </dev/null'
elif [ -z "${ONLY_FIRST:-}" ]; then
  echo "== the second command: bash tests/run_all.sh"
  chroot "$system" sh -c 'cd /root/quibra && bash tests/run_all.sh </dev/null'
fi
after="$(chroot "$system" dpkg-query -W -f '${Installed-Size}\n' | awk '{n++; s+=$1} END {print n, s}')"
read -r count_before kib_before <<<"$before"
read -r count_after kib_after <<<"$after"
fetched_after="$(du -sk "$system/var/cache/apt/archives" | cut -f1)"
echo "== the commands installed $((count_after - count_before)) packages, $(( (kib_after - kib_before) / 1024 )) MB, from $(( (fetched_after - fetched_before) / 1024 )) MB of downloads"
