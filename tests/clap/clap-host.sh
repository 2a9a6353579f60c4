#!/usr/bin/env bash
# Runs the CLAP host program with a home folder of its own in a virtual X
# display: clap-host.sh CLAP_HOST PLUGIN.clap [--editor]
set -euo pipefail
host="$1"
shift
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

# A fresh home has no record of an update check; say one just ran, so that
# the editor's automatic check stays off the network.
"$(dirname "$0")/../../scripts/recent-update-check" "$home"
HOME="$home" xvfb-run -a -s "-screen 0 1280x1024x24" "$host" "$@"
