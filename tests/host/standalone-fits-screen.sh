#!/usr/bin/env bash
# Starts the standalone program under a window manager on a 1600 x 1200 screen,
# smaller than its largest size, and checks that its window, frame included,
# opens inside the screen's work area and stays there when it is asked for
# sizes wider and taller than the screen.
# Usage: standalone-fits-screen.sh <standalone program>
set -euo pipefail
program="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
"$(dirname "$0")/../../scripts/recent-update-check" "$home"

HOME="$home" xvfb-run -a -s "-screen 0 1600x1200x24" "$(dirname "$0")/with-window-manager.sh" bash -c '
set -uo pipefail
program="$1"
status=0
fail() { echo "FAIL: $*"; status=1; }

setsid "$program" &
pid=$!
stop() {
    kill -TERM -- "-$pid" 2>/dev/null
    sleep 1
    kill -KILL -- "-$pid" 2>/dev/null
}

# The window with its frame: left top right bottom on the screen.
outside() {
    local x y w h l r t b
    read -r x y w h <<< "$(xwininfo -id "$window" 2>/dev/null | awk "/Absolute upper-left X:/ {x=\$4} /Absolute upper-left Y:/ {y=\$4}
        /Width:/ {w=\$2} /Height:/ {h=\$2} END {print x, y, w, h}")"
    read -r l r t b <<< "$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | sed -n "s/.*= *//p" | tr -d ,)"
    echo "$((x - ${l:-0})) $((y - ${t:-0})) $((x + w + ${r:-0})) $((y + h + ${b:-0}))"
}
area="$(xprop -root _NET_WORKAREA | sed -n "s/.*= *//p" | tr -d , | awk "NF >= 4 {print \$1, \$2, \$1 + \$3, \$2 + \$4}")"
if [ -z "$area" ]; then
    echo "FAIL: the window manager published no work area"; stop; exit 1
fi
inside() {
    read -r al at ar ab <<< "$area"
    read -r wl wt wr wb <<< "$1"
    [ "$wl" -ge "$al" ] && [ "$wt" -ge "$at" ] && [ "$wr" -le "$ar" ] && [ "$wb" -le "$ab" ]
}
# Waits until the window has stayed where and as large as it is for a second.
settle() {
    local last="" now
    for _ in $(seq 40); do
        now="$(outside)"
        [ "$now" = "$last" ] && return
        last="$now"
        sleep 1
    done
}

find_window() { xdotool search --onlyvisible --pid "$pid" --name "^Trevanta\$" 2>/dev/null | head -n 1 || true; }
window=""
for _ in $(seq 360); do
    window="$(find_window)"
    [ -n "$window" ] && break
    sleep 0.5
done
# The window is made again as the editor sets it up.
sleep 3
window="$(find_window)"
if [ -z "$window" ]; then
    echo "FAIL: the standalone window never appeared"; stop; exit 1
fi
settle
echo "work area $area; opened at $(outside)"
inside "$(outside)" || fail "the window opened at $(outside), past the work area $area"

for request in "1900 600" "700 1900"; do
    read -r width height <<< "$request"
    wmctrl -i -r "$window" -e "0,-1,-1,$width,$height"
    sleep 1
    settle
    echo "asked for $width x $height: window at $(outside)"
    inside "$(outside)" || fail "asked for $width x $height, the window is at $(outside), past the work area $area"
done

stop
exit "$status"' fits "$program"
