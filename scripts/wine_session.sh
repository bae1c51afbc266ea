# Sourced by the scripts that run the Windows programs under Wine: wine_start makes a fresh Wine
# prefix in a temporary folder and keeps one wineserver up for the whole session, known by its
# PID, so that the many short runs that follow start quickly and none of them starts a server of
# its own; wine_stop ends the server and its processes and removes the folder. Wine is quiet
# (WINEDEBUG=-all) and installs neither Mono nor Gecko, which no console program needs, nor menus.

wine_program=/usr/lib/wine/wine64
wine_server=/usr/lib/wine/wineserver64
wine_folder=""
wine_server_pid=""

# The folder of the server's socket. Wine names it by the prefix's device and inode, in
# /tmp/.wine-UID; Debian's Wine puts it in a folder of its own in /tmp and names that folder in the
# prefix's file "wineserver", once the server is up.
wine_socket_folder() {
  local device inode
  read -r device inode < <(stat -c '%d %i' "$WINEPREFIX")
  local name
  name=$(printf 'server-%x-%x' "$device" "$inode")
  if [ -f "$WINEPREFIX/wineserver" ]; then
    echo "/tmp/$(cat "$WINEPREFIX/wineserver")/$name"
  else
    echo "/tmp/.wine-$(id -u)/$name"
  fi
}

wine_start() {
  [ -x "$wine_program" ] && [ -x "$wine_server" ] || { echo "wine64 is not installed" >&2; return 1; }
  wine_folder=$(mktemp -d "${TMPDIR:-/tmp}/vestibar-wine.XXXXXX") || return 1
  export WINEPREFIX="$wine_folder/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  export VESTIBAR_WINE="$wine_program"
  mkdir -p "$WINEPREFIX"
  "$wine_server" --foreground --persistent </dev/null >"$wine_folder/wineserver.log" 2>&1 &
  wine_server_pid=$!
  local tries=0
  # The first program must find this server, not start one of its own.
  until [ -S "$(wine_socket_folder)/socket" ]; do
    if ! kill -0 "$wine_server_pid" 2>/dev/null || [ $((tries += 1)) -gt 200 ]; then
      echo "the wineserver did not start; see $wine_folder/wineserver.log" >&2
      return 1
    fi
    sleep 0.05
  done
  # The prefix is made once, before anything else runs in it.
  "$wine_program" wineboot --init </dev/null >"$wine_folder/wineboot.log" 2>&1
}

wine_stop() {
  [ -n "$wine_server_pid" ] || return 0
  local socket_folder
  socket_folder=$(wine_socket_folder)
  "$wine_server" --kill >/dev/null 2>&1
  kill "$wine_server_pid" 2>/dev/null
  wait "$wine_server_pid" 2>/dev/null
  wine_server_pid=""
  rm -rf "$socket_folder"
  rmdir "$(dirname "$socket_folder")" 2>/dev/null
  rm -rf "$wine_folder"
  wine_folder=""
}
