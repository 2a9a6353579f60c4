#!/usr/bin/env bash
# Reads the built LV2 bundle's description with lilv's own tools, as LV2
# hosts do before they load anything: one plug-in under its stable URI, by
# Kelvane, an instrument with MIDI in and out and a stereo output and no
# audio input, the state interface and an X11 editor.
set -euo pipefail
bundle="$(realpath "$1")"
uri="https://kelvane.com/plugins/trevanta"
export LV2_PATH="$(dirname "$bundle")"

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

listed="$(lv2ls)"
[ "$listed" = "$uri" ] || fail "lv2ls lists '$listed', not only $uri"

info="$(lv2info "$uri")"
echo "$info"
while IFS= read -r pattern; do
    grep -Eq "$pattern" <<< "$info" || fail "lv2info shows no line matching: $pattern"
done <<'PATTERNS'
^	Name: +Trevanta$
^	Author: +Kelvane$
^	Author Homepage: +https://kelvane.com$
^	Extension Data: +http://lv2plug.in/ns/ext/state#interface$
^			Class: +http://lv2plug.in/ns/extensions/ui#X11UI$
^		Symbol: +audio_out_1$
^		Symbol: +audio_out_2$
PATTERNS

# Each port's kind and direction; lv2info lists a port's two types in either order.
ports="$(awk '/^\tPort [0-9]+:/ {getline a; getline b; sub(/.*#/, "", a); sub(/.*#/, "", b); if (a > b) { t = a; a = b; b = t }; print a, b}' <<< "$info")"
[ "$(grep -c '^AudioPort InputPort$' <<< "$ports")" -eq 0 ] || fail "an audio input"
[ "$(grep -c '^AudioPort OutputPort$' <<< "$ports")" -eq 2 ] || fail "not two audio outputs"
[ "$(grep -c '^AtomPort InputPort$' <<< "$ports")" -eq 1 ] || fail "not one event input"
[ "$(grep -c '^AtomPort OutputPort$' <<< "$ports")" -eq 1 ] || fail "not one event output"

# lilv names a plug-in's class only with LV2's own descriptions installed, so
# the class and the events the ports carry are read from the bundle.
grep -q "a lv2:InstrumentPlugin" "$bundle/dsp.ttl" || fail "not an instrument"
[ "$(grep -c "midi:MidiEvent" "$bundle/dsp.ttl")" -eq 2 ] || fail "the event ports do not both carry MIDI"

[ "$failures" -eq 0 ] && echo "the LV2 description is as hosts need it"
exit $((failures > 0))
