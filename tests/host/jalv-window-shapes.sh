#!/usr/bin/env bash
# Shows the LV2 editor in Debian's jalv.gtk3, a host that sizes the editor's
# window itself, on a dummy JACK server under a window manager, and resizes
# that window to shapes other than the page's: every window of the plug-in
# must stay inside the host's, so that no part of the page is cut off.
# Screenshots are left in the given folder.
# Usage: jalv-window-shapes.sh <LV2 bundle> <folder for screenshots>
set -euo pipefail
bundle="$(realpath "$1")"
artifacts="$2"
mkdir -p "$artifacts"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
"$(dirname "$0")/../../scripts/recent-update-check" "$home"

# A server of its own, so that tests running side by side do not share one.
HOME="$home" LV2_PATH="$(dirname "$bundle")" JACK_DEFAULT_SERVER="trevanta-$$" \
    xvfb-run -a -s "-screen 0 1600x1200x24" "$(dirname "$0")/with-window-manager.sh" bash -c '
set -uo pipefail
artifacts="$1"
status=0
fail() { echo "FAIL: $*"; status=1; }

jackd --no-realtime -d dummy -r 48000 -p 512 >/dev/null 2>&1 &
jack=$!
for _ in $(seq 50); do jack_lsp >/dev/null 2>&1 && break; sleep 0.2; done
setsid jalv.gtk3 https://kelvane.com/plugins/trevanta >/dev/null 2>&1 &
pid=$!
stop() {
    kill -TERM -- "-$pid" 2>/dev/null
    kill "$jack" 2>/dev/null
}

window=""
for _ in $(seq 120); do
    window="$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1 || true)"
    [ -n "$window" ] && break
    sleep 0.5
done
if [ -z "$window" ]; then
    echo "FAIL: jalv.gtk3 showed no window"; stop; exit 1
fi

# The host window on the screen, then every window inside it (one a line:
# width height x y on the screen), leaving out the one-pixel focus windows
# JUCE keeps just outside the windows they serve.
area() { xwininfo -id "$window" | awk "/Absolute upper-left X:/ {x=\$4} /Absolute upper-left Y:/ {y=\$4}
                                       /Width:/ {w=\$2} /Height:/ {h=\$2} END {print w, h, x, y}"; }
inner() {
    xwininfo -tree -id "$window" | awk "/^ +0x[0-9a-f]+ / {
        size = \$(NF - 1); sub(/\\+.*/, \"\", size); split(size, s, \"x\");
        place = \$NF; split(substr(place, 2), p, \"+\");
        if (s[1] > 1 || s[2] > 1) print s[1], s[2], p[1], p[2] }"
}

# The first plug-in window that reaches out of the host window, if any.
reaching_out() {
    read -r w h x y <<< "$(area)"
    while read -r iw ih ix iy; do
        if [ "$ix" -lt "$x" ] || [ "$iy" -lt "$y" ] || [ $((ix + iw)) -gt $((x + w)) ] || [ $((iy + ih)) -gt $((y + h)) ]; then
            echo "a plug-in window of $iw x $ih at $ix,$iy reaches out of the host window of $w x $h at $x,$y"
            return
        fi
    done <<< "$(inner)"
}

# The page is loaded and drawn when the plug-in window holds the web view.
for _ in $(seq 60); do
    [ "$(inner | wc -l)" -ge 4 ] && break
    sleep 0.5
done
sleep 3

for request in "1200 700" "1000 760" "700 500"; do
    read -r width height <<< "$request"
    wmctrl -i -r "$window" -e "0,-1,-1,$width,$height"
    for _ in $(seq 20); do
        [ "$(area | cut -d" " -f1,2)" = "$width $height" ] && break
        sleep 0.25
    done
    # Until the plug-in has followed, for at most fifteen seconds.
    for _ in $(seq 60); do
        [ -z "$(reaching_out)" ] && break
        sleep 0.25
    done
    read -r w h x y <<< "$(area)"
    echo "asked for $width x $height: jalv window $w x $h"
    xwd -silent -id "$window" -out "$artifacts/jalv-${width}x${height}.xwd"
    problem="$(reaching_out)"
    [ -z "$problem" ] || fail "$problem"
done

stop
exit "$status"' shapes "$artifacts"
