#!/usr/bin/env bash
# Checks what the Debian package promises: where each deliverable lies, the
# manual page and desktop entry, runtime dependencies with no development
# package among them, and binaries that every supported Debian loads: a
# non-executable stack (Debian 13's glibc refuses to load a library that asks
# for an executable one) and no symbol from a newer glibc than Debian 12's.
#
#   check-package.sh PACKAGE.deb
set -euo pipefail
deb="$1"
oldest_glibc="2.36"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work"

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

for path in usr/lib/vst3/Trevanta.vst3/Contents/x86_64-linux/Trevanta.so \
            usr/lib/lv2/Trevanta.lv2/libTrevanta.so usr/lib/lv2/Trevanta.lv2/manifest.ttl \
            usr/lib/lv2/Trevanta.lv2/dsp.ttl usr/lib/clap/Trevanta.clap usr/bin/trevanta usr/bin/trevanta-render \
            usr/share/applications/trevanta.desktop usr/share/pixmaps/trevanta.png \
            usr/share/man/man1/trevanta-render.1.gz; do
    [ -e "$work/$path" ] || fail "no /$path"
done
for program in usr/bin/trevanta usr/bin/trevanta-render; do
    [ -x "$work/$program" ] || fail "/$program is not executable"
done
grep -qx "Exec=trevanta" "$work/usr/share/applications/trevanta.desktop" || fail "the desktop entry does not start trevanta"
zcat "$work/usr/share/man/man1/trevanta-render.1.gz" | grep -q '^\.TH TREVANTA-RENDER 1' || fail "the manual page has no title"

depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for needed in libc6 libstdc++6 libwebkit2gtk-4.1-0 libx11-6; do
    echo ", $depends," | grep -q ", $needed[ ,]" || fail "no dependency on $needed"
done
if echo "$depends" | tr ',|' '\n\n' | awk '{print $1}' | grep -- '-dev$'; then
    fail "a development package among the dependencies"
fi

elves=0
while IFS= read -r -d '' file; do
    head -c 4 "$file" | cmp -s - <(printf '\177ELF') || continue
    elves=$((elves + 1))
    name="${file#"$work"/}"
    stack="$(readelf -lW "$file" | awk '$1 == "GNU_STACK" {print $(NF - 1)}')"
    [ "$stack" = "RW" ] || fail "/$name: stack flags '${stack:-none}', not RW"
    newest="$(objdump -T "$file" | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -n 1)"
    [ "$(printf '%s\n%s\n' "$newest" "$oldest_glibc" | sort -V | tail -n 1)" = "$oldest_glibc" ] \
        || fail "/$name needs glibc $newest, newer than Debian 12's $oldest_glibc"
    echo "/$name: stack $stack, glibc $newest"
done < <(find "$work/usr" -type f -print0)
[ "$elves" -eq 5 ] || fail "$elves binaries, not the five deliverables"

[ "$failures" -eq 0 ] || exit 1
echo "the package holds what it promises"
