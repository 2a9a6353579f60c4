#!/usr/bin/env bash
# Runs a command on the current X display under a window manager, as a
# desktop runs a host or the standalone program: it sizes and places their
# windows, holds them to the size limits they state, and makes the atoms
# (WM_PROTOCOLS and the like) that X clients look up without creating them.
set -euo pipefail
openbox --sm-disable >/dev/null 2>&1 &
manager=$!
trap 'kill "$manager" 2>/dev/null || true' EXIT
# Ready once it names itself and has published the work area, which a
# loaded machine may take seconds to reach.
for _ in $(seq 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" &&
        xprop -root _NET_WORKAREA 2>/dev/null | grep -q "=" && break
    sleep 0.1
done
"$@"
