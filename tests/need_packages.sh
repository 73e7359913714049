# Sourced: need_packages PACKAGE... makes sure the Debian packages are installed,
# installing the missing ones as root or through sudo; where that cannot be done, it
# says in one line what to install and returns 1. A package named name:i386 or
# name:arm64 adds that architecture first.
need_packages() {
  local missing=() package
  if ! command -v dpkg >/dev/null || ! command -v apt-get >/dev/null; then
    echo "not a Debian or Ubuntu system: install by hand what these packages give: $*" >&2
    return 1
  fi
  for package in "$@"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
  done
  [ "${#missing[@]}" -eq 0 ] && return 0
  local as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "missing packages; as root, run: apt-get install ${missing[*]}" >&2
      return 1
    fi
    as_root=(sudo)
  fi
  echo "== installing ${missing[*]}"
  # Recommended packages are left out: the suite passes without them, Wine's run of a
  # console program among it, and they would bring services (systemd, dbus, gpg-agent)
  # and several hundred megabytes that no test uses.
  local quiet=(-y -q -o Dpkg::Use-Pty=0 --no-install-recommends)
  local architecture
  for architecture in i386 arm64; do
    case " ${missing[*]}" in
      *:$architecture*) "${as_root[@]}" dpkg --add-architecture "$architecture" ;;
    esac
  done
  if ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q >/dev/null ||
     ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install "${quiet[@]}" \
         "${missing[@]}" >/dev/null; then
    echo "could not install them; as root, run: apt-get install ${missing[*]}" >&2
    return 1
  fi
}

# What the unit and end-to-end tests need, and the generated tables' check: the build,
# GoogleTest, and the word lists and Unicode data that the cases' models read.
core_test_packages=(cmake make g++ python3 libgtest-dev libtomlplusplus-dev patch hunspell-ru
  hunspell-uk hunspell-ne hunspell-gd hunspell-kk hunspell-da wamerican wukrainian
  hunspell-el hunspell-pl hunspell-lt hunspell-bs myspell-eo myspell-sq myspell-et myspell-fo
  myspell-ga wnorwegian wswedish wesperanto wpolish wbulgarian unicode-data)
