#!/usr/bin/env bash
# Starts the standalone program in a virtual X display with its own home
# folder and checks that it is still running after a few seconds.
set -euo pipefail
program="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

# A fresh home has no record of an update check; say one just ran, so that
# the program's automatic check stays off the network.
"$(dirname "$0")/../../scripts/recent-update-check" "$home"

# The program runs in a process group of its own, so that stopping it also
# stops the web view's helper process.
HOME="$home" xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    setsid "$1" &
    pid=$!
    sleep 8
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"; echo "the standalone program exited early with status $?"; exit 1
    fi
    kill -TERM -- "-$pid"
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        kill -0 -- "-$pid" 2>/dev/null || break
        sleep 0.5
    done
    kill -KILL -- "-$pid" 2>/dev/null || true
    echo "the standalone program stayed up"' stays-up "$program"
