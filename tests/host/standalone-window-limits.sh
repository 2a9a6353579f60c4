#!/usr/bin/env bash
# Starts the standalone program under a window manager in a virtual X display
# and checks that its window states the editor's limits (minimum and maximum
# size, aspect ratio) and that the window manager keeps a user's resize within
# them, with the web view filling the window at every size.
# Usage: standalone-window-limits.sh <standalone program> <folder for screenshots>
set -euo pipefail
program="$1"
artifacts="$2"
mkdir -p "$artifacts"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
"$(dirname "$0")/../../scripts/recent-update-check" "$home"

HOME="$home" xvfb-run -a -s "-screen 0 1920x1440x24" "$(dirname "$0")/with-window-manager.sh" bash -c '
set -uo pipefail
program="$1"
artifacts="$2"
status=0
fail() { echo "FAIL: $*"; status=1; }

setsid "$program" &
pid=$!
stop() {
    kill -TERM -- "-$pid" 2>/dev/null
    sleep 1
    kill -KILL -- "-$pid" 2>/dev/null
}

# Client size of the window, then the largest window inside it (the web view).
size() { xwininfo -id "$window" 2>/dev/null | awk "/Width:/ {w=\$2} /Height:/ {h=\$2} END {print w, h}"; }
largest_child() {
    xwininfo -tree -id "$window" 2>/dev/null | awk "/^ +0x[0-9a-f]+ .*[0-9]+x[0-9]+\\+/ {
        match(\$0, /[0-9]+x[0-9]+\\+/); split(substr(\$0, RSTART, RLENGTH - 1), s, \"x\");
        if (s[1] * s[2] > w * h) { w = s[1]; h = s[2] } } END {print w, h}"
}
# Waits until the window has the given size (any other than the one given
# after "not") and the web view has followed it.
settle() {
    for _ in $(seq 60); do
        read -r w h <<< "$(size)"
        read -r cw ch <<< "$(largest_child)"
        if [ -n "$w" ] && [ "$cw" = "$w" ] && [ "$ch" = "$h" ]; then
            if [ "$1" = not ] && [ "$w $h" != "$2" ]; then return; fi
            if [ "$1" != not ] && [ "$w $h" = "$1" ]; then return; fi
        fi
        sleep 0.5
    done
}

# The window is made again as the editor sets it up, and takes the stored
# size (the default, 920 x 664) after that.
find_window() { xdotool search --onlyvisible --pid "$pid" --name "^Trevanta\$" 2>/dev/null | head -n 1 || true; }
window=""
# An instrumented build takes its time.
for _ in $(seq 360); do
    window="$(find_window)"
    [ -n "$window" ] && [ "$(size)" = "920 664" ] && break
    sleep 0.5
done
settle "920 664"
window="$(find_window)"
if [ -z "$window" ]; then
    echo "FAIL: the standalone window never appeared"; stop; exit 1
fi

hints="$(xprop -id "$window" WM_NORMAL_HINTS)"
echo "$hints"
# Opened with the keyboards shown: 920 x 664 at 100 %, 75 % to 200 %.
grep -q "program specified minimum size: 690 by 498" <<< "$hints" || fail "no minimum size of 690 x 498 stated"
grep -q "program specified maximum size: 1840 by 1328" <<< "$hints" || fail "no maximum size of 1840 x 1328 stated"
aspect="$(sed -n "s/.*program specified minimum aspect ratio: \\([0-9]*\\)\\/\\([0-9]*\\).*/\\1 \\2/p" <<< "$hints")"
if [ -z "$aspect" ] || ! awk -v a="$aspect" "BEGIN { split(a, r, \" \"); exit !(r[1] / r[2] * 664 > 919.5 && r[1] / r[2] * 664 < 920.5) }"; then
    fail "no aspect ratio of 920 : 664 stated (${aspect:-none})"
fi

# Resized as a pager or a tiling script asks the window manager: smaller than
# the minimum, larger than the maximum, and in another shape.
for request in "600 400" "2000 1400" "1200 700" "800 760"; do
    read -r width height <<< "$request"
    before="$(size)"
    wmctrl -i -r "$window" -e "0,-1,-1,$width,$height"
    settle not "$before"
    xwd -silent -root -out "$artifacts/standalone-asked-${width}x${height}.xwd"
    echo "asked for ${width} x ${height}: window ${w} x ${h}, web view ${cw} x ${ch}"
    if [ "$w" -lt 690 ] || [ "$h" -lt 498 ] || [ "$w" -gt 1840 ] || [ "$h" -gt 1328 ]; then
        fail "the window is ${w} x ${h}, outside 690 x 498 to 1840 x 1328"
    fi
    if ! awk -v w="$w" -v h="$h" "BEGIN { exit !(w * 664 - h * 920 < 920 && h * 920 - w * 664 < 920) }"; then
        fail "the window is ${w} x ${h}, not in the proportion 920 : 664"
    fi
    if [ "$cw" != "$w" ] || [ "$ch" != "$h" ]; then
        fail "the web view is ${cw} x ${ch} in a window of ${w} x ${h}"
    fi
done

stop
exit "$status"' limits "$program" "$artifacts"
