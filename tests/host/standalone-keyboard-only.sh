#!/usr/bin/env bash
# Starts the standalone program under a window manager and uses it with real
# X keys alone, as a player without a pointer would: the window manager gives
# the window the focus, and no pointer event is ever sent. The keys must reach
# the page at once; every Tab must move a visible ring (each stop's
# screenshot differs from the one before) round the page and back to its first
# control, never onto something unseen such as JUCE's own options menu; and
# that control, the page's Options button, opens the device settings, again
# after the settings were closed with Escape.
# Usage: standalone-keyboard-only.sh <standalone program> <folder for screenshots>
set -euo pipefail
program="$1"
artifacts="$2"
mkdir -p "$artifacts"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
"$(dirname "$0")/../../scripts/recent-update-check" "$home"

HOME="$home" xvfb-run -a -s "-screen 0 1280x1024x24" "$(dirname "$0")/with-window-manager.sh" bash -c '
set -uo pipefail
program="$1"
artifacts="$2"
difference="$3"
status=0
fail() { echo "FAIL: $*"; status=1; }

setsid "$program" &
pid=$!
stop() {
    kill -TERM -- "-$pid" 2>/dev/null
    sleep 1
    kill -KILL -- "-$pid" 2>/dev/null
}

find_window() { xdotool search --onlyvisible --pid "$pid" --name "^Trevanta\$" 2>/dev/null | head -n 1 || true; }
# The window the window manager has made the active one, by name: the device
# settings dialog, shown and given the focus as a user sees it before pressing
# a key, and then the program window again once it is closed.
active_window() { xdotool getactivewindow getwindowname 2>/dev/null; }
settings_active() { [ "$(active_window)" = "Audio/MIDI Settings" ]; }
settings_closed() { [ "$(active_window)" = "Trevanta" ]; }
wait_for() {
    for _ in $(seq 40); do
        "$@" && return 0
        sleep 0.25
    done
    return 1
}
shot() { xwd -silent -id "$window" -out "$artifacts/keys-stop-$1.xwd"; }
# Whether two stops look alike: a ring that moved changes hundreds of pixels.
alike() { [ "$("$difference" "$artifacts/keys-stop-$1.xwd" "$artifacts/keys-stop-$2.xwd")" -lt 50 ]; }

# The page is drawn once the screen shows hundreds of colours; the window is
# made again as the editor sets it up, so it is looked for once that is over.
window=""
for _ in $(seq 360); do
    window="$(find_window)"
    [ -n "$window" ] && break
    sleep 0.5
done
sleep 8
window="$(find_window)"
if [ -z "$window" ]; then
    echo "FAIL: the standalone window never appeared"; stop; exit 1
fi

# As a window manager activates a window the user switched to.
xdotool windowactivate --sync "$window"
sleep 1

# The first Tab reaches the first control, and a round of Tab from there comes
# back to it: each stop shows a ring where the one before did not.
shot 0
stops=0
for i in $(seq 1 60); do
    xdotool key Tab
    sleep 0.3
    shot "$i"
    if alike "$i" "$((i - 1))"; then
        fail "Tab $i showed no stop: no ring moved"
        break
    fi
    if [ "$i" -gt 1 ] && alike "$i" 1; then
        stops=$((i - 1))
        break
    fi
done
echo "one round of Tab: $stops stops"
[ "$stops" -ge 30 ] || fail "Tab did not go round the page and back to its first control ($stops stops)"

# The first control, the page'"'"'s Options button, opens the device settings; after
# Escape closed them, the keys reach the page again with no click.
for round in 1 2; do
    xdotool key Return
    wait_for settings_active || { fail "Return on the first control opened no device settings (round $round)"; break; }
    # A moment for the dialog to take the keys its window manager gives it.
    sleep 1
    xdotool key Escape
    wait_for settings_closed || { fail "Escape left the device settings open (round $round)"; break; }
    sleep 1
done

stop
exit "$status"' keys "$program" "$artifacts" "$(dirname "$0")/xwd-difference.py"
