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
# pick the same one. The host closes its connection between its two dialogs;
# a server that resets whenever its last client leaves refuses the second
# connection if it comes during the reset, so the server never resets.
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1024x768x24 3>"$dir/display" 2>"$dir/xvfb.log" &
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

QT_QPA_PLATFORM=xcb "$host" "$lib" >"$dir/out" 2>"$dir/err" &
pid=$!
# The host shows the dialog twice. A dialog that has just been mapped may not
# take keys yet, so whatever "DLL example" dialog is on screen gets Escape
# again every half second until the host has ended, within two minutes.
presses=0
seen=0
waited=0
while kill -0 "$pid" 2>/dev/null; do
  if [ "$waited" -ge 240 ]; then
    echo "the host was still running after 120 s ($seen sightings of the 'DLL example' dialog, $presses Escape presses)" >&2
    kill "$pid" 2>/dev/null || true
    break
  fi
  id=$(xdotool search --onlyvisible --name "^DLL example$" 2>/dev/null | head -n 1) || true
  if [ -n "$id" ]; then
    seen=$((seen + 1))
    # No window manager here: focus the dialog directly, then press Escape.
    timeout 5 xdotool windowfocus "$id" key Escape 2>/dev/null && presses=$((presses + 1)) || true
  fi
  sleep 0.5
  waited=$((waited + 1))
done
status=0
wait "$pid" || status=$?
pid=
cat "$dir/out"
if [ "$status" != 0 ] || [ "$(grep -c -x "ShowForm returned 0" "$dir/out")" != 2 ]; then
  echo "the host ended with status $status; expected two lines 'ShowForm returned 0' above" >&2
  cat "$dir/err" >&2
  cat "$dir/xvfb.log" >&2
  exit 1
fi
