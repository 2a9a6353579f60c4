#!/usr/bin/env bash
# Plays Trevanta in Debian's Ardour without a display (ardour7-lua, None
# (Dummy) backend): the scripted session in ardour-session.lua records a
# played region and what Trevanta made of it; the recording must hold the
# notes trevanta-render makes of the same region, and nothing left sounding.
#
#   ardour-session.sh VST3|LV2 BUNDLE TREVANTA-RENDER WORK-FOLDER
set -euo pipefail
format="$1" bundle="$(realpath "$2")" render="$3" work="$4"
here="$(cd "$(dirname "$0")" && pwd)"
ardour_lib=/usr/lib/ardour7

rm -rf "$work"
mkdir -p "$work/home" "$work/config" "$work/cache"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
"$here/../../scripts/recent-update-check" "$HOME"

if [ "$format" = VST3 ]; then
    # Ardour scans plug-ins only from its window; its scanner, run by hand,
    # leaves the result where a headless session finds it.
    mkdir -p "$HOME/.vst3"
    ln -s "$bundle" "$HOME/.vst3/Trevanta.vst3"
    LD_LIBRARY_PATH="$ardour_lib" "$ardour_lib/ardour-vst3-scanner" "$HOME/.vst3/Trevanta.vst3" > "$work/scan.log" 2>&1 \
        || { cat "$work/scan.log"; echo "FAILED: Ardour's VST3 scanner refused the bundle"; exit 1; }
    plugin="Trevanta"
else
    mkdir -p "$HOME/.lv2"
    ln -s "$bundle" "$HOME/.lv2/Trevanta.lv2"
    plugin="https://kelvane.com/plugins/trevanta"
fi

TREVANTA_FORMAT="$format" TREVANTA_PLUGIN="$plugin" SESSION_DIR="$work/session" \
    timeout 300 ardour7-lua "$here/ardour-session.lua" 2>&1 | tee "$work/session.log" | grep -v '^lua/audioengine'
grep -q '^session done$' "$work/session.log" || exit 1

midifiles=("$work"/session/interchange/*/midifiles)
played="$(ls "${midifiles[0]}"/*Played*.mid | head -n 1)"
voiced="$(ls "${midifiles[0]}"/*Voiced*.mid | head -n 1)"
style="$(sed -n 's/^style \([0-9]*\)$/\1/p' "$work/session.log")"
"$render" "$played" "$work/rendered.mid" ${style:+style=$style} > /dev/null
"$here/same-voiced-notes.py" "$voiced" "$work/rendered.mid"
