#!/bin/sh
# The plain C host on an X server of its own: xdotool waits for the dialog
# and closes it with Escape; ShowForm must then return 0.
set -eu
host=$1
lib=$2
out=$(mktemp)
trap 'rm -f "$out"' EXIT
timeout 120 xvfb-run -a sh -c '
  QT_QPA_PLATFORM=xcb "$0" "$1" > "$2" &
  pid=$!
  for call in 1 2; do
    id=$(xdotool search --sync --onlyvisible --name "^DLL example$" | head -n 1)
    # No window manager here: focus the dialog directly, then press Escape.
    xdotool windowfocus --sync "$id" key Escape
    while xdotool search --onlyvisible --name "^DLL example$" >/dev/null 2>&1; do sleep 0.1; done
  done
  wait "$pid"
' "$host" "$lib" "$out"
cat "$out"
[ "$(grep -c -x "ShowForm returned 0" "$out")" = 2 ]
