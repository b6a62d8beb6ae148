#!/bin/sh
# The plain C host on an X server of its own: xdotool waits for the dialog
# and closes it with Escape; ShowForm must then return 0.
set -eu
host=$1
lib=$2
dir=$(mktemp -d)
server=
pid=
cleanup() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number once it listens:
# unlike xvfb-run -a, two tests starting servers at the same time cannot
# pick the same one.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$dir/display" 2>"$dir/xvfb.log" &
server=$!
tries=0
until [ -s "$dir/display" ]; do
  tries=$((tries + 1))
  if [ "$tries" -gt 300 ] || ! kill -0 "$server" 2>/dev/null; then
    echo "Xvfb did not start" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
  fi
  sleep 0.1
done
DISPLAY=:$(cat "$dir/display")
export DISPLAY

QT_QPA_PLATFORM=xcb timeout 120 "$host" "$lib" >"$dir/out" &
pid=$!
for call in 1 2; do
  id=$(timeout 60 xdotool search --sync --onlyvisible --name "^DLL example$" | head -n 1)
  if [ -z "$id" ]; then
    echo "no DLL example dialog on call $call" >&2
    kill "$pid" 2>/dev/null || true
    break
  fi
  # No window manager here: focus the dialog directly, then press Escape.
  xdotool windowfocus --sync "$id" key Escape
  while xdotool search --onlyvisible --name "^DLL example$" >/dev/null 2>&1; do sleep 0.1; done
done
status=0
wait "$pid" || status=$?
pid=
cat "$dir/out"
[ "$status" = 0 ] && [ "$(grep -c -x "ShowForm returned 0" "$dir/out")" = 2 ]
