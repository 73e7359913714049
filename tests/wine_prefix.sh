# Sourced: start_wine_prefix FOLDER sets up a fresh Wine prefix in FOLDER for console
# programs, with one server that stays until the caller's exit, which stops it.
# The server must start before the prefix's set-up: that starts a server of its own,
# which leaves when its last program does, and a program that starts meanwhile loses
# its connection ("recvmsg: Connection reset by peer") and ends with status 1 and no
# output.
start_wine_prefix() {
  export WINEDEBUG=-all
  # No Mono or Gecko: the program needs neither, and their set-up would ask for them.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEPREFIX="$1"
  mkdir -p "$WINEPREFIX"
  wineserver -p || { echo "FAIL Wine's server did not start to stay" >&2; return 1; }
  wineboot -i >/dev/null 2>&1 </dev/null
}
