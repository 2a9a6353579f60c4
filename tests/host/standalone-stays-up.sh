#!/usr/bin/env bash
# Starts the standalone program in a virtual X display with its own home
# folder and checks that it is still running after a few seconds.
set -euo pipefail
program="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

"$(dirname "$0")/../../scripts/recent-update-check" "$home"

HOME="$home" xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    "$1" &
    pid=$!
    sleep 8
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"; echo "the standalone program exited early with status $?"; exit 1
    fi
    kill "$pid"; wait "$pid" 2>/dev/null || true
    echo "the standalone program stayed up"' stays-up "$program"
