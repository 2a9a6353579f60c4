#!/usr/bin/env bash
# Installs the package on a minimal Debian root that has only the package's
# declared dependencies, and uses it there: trevanta-render voices a file as
# on the build machine, Steinberg's validator passes the installed VST3, lilv
# lists the installed LV2, our CLAP host loads the installed CLAP (its
# editor too), and the standalone program starts in a virtual X
# display (run this under xvfb-run) with its page drawn. A missing runtime
# library, an unversioned library name or an executable stack shows here.
#
#   clean-root.sh SUITE PACKAGE.deb VALIDATOR TREVANTA-RENDER CLAP-HOST WORK-FOLDER
#   clean-root.sh --bare-root SUITE
#
# The roots and the downloaded packages are kept in the cache, named after
# what made them, so a second run only installs the package itself. The bare
# root needs no package: the second form makes only that, so that it can be
# made while the package is still being built.
set -euo pipefail
if [ "$1" = "--bare-root" ]; then
    bare_root_only=1 suite="$2"
else
    bare_root_only=0 suite="$1" deb="$(realpath "$2")" validator="$3" host_render="$4" clap_host="$5" work="$6"
fi
here="$(cd "$(dirname "$0")" && pwd)"
uri="$("$here/../../scripts/archive-uri")"
cache="${TREVANTA_CACHE:-$HOME/.cache/trevanta}/roots"
lv2_uri="https://kelvane.com/plugins/trevanta"

# Making roots, mounting and chroot need the administrator.
if [ "$(id -u)" -ne 0 ]; then
    exec sudo --preserve-env=DISPLAY,XAUTHORITY,TREVANTA_CACHE,HOME "$0" "$@"
fi

# Mounts made for the root vanish with this private mount namespace, whatever
# way the run ends.
if [ -z "${TREVANTA_CLEAN_ROOT_NAMESPACE:-}" ]; then
    TREVANTA_CLEAN_ROOT_NAMESPACE=1 exec unshare --mount --propagation private "$0" "$@"
fi

started=$SECONDS
phase() { echo "== $1 ($((SECONDS - started)) s)"; }

# Two layers are kept in the cache: the bare root, named after the release
# and the archive, and that root with the package's declared dependencies
# installed (and the package removed again), named after its Depends line.
# Each run installs the package on a throw-away overlay of the second.
key="$(printf '%s\n' "$suite" "$uri" minbase 1 | sha256sum | cut -c1-16)"
base="$cache/$suite-base-$key"
archives="$cache/$suite-archives"
mkdir -p "$cache" "$archives/partial"

keep_only() {
    for layer in "$cache/$suite"-*; do
        [ -d "$layer" ] || continue
        case " $* $archives " in *" $layer "*) ;; *) rm -rf --one-file-system "$layer" ;; esac
    done
}

mount_root() {
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    mount --rbind /dev "$root/dev"
    mount -t proc proc "$root/proc"
    mount --bind "$archives" "$root/var/cache/apt/archives"
}

unmount_root() {
    umount -R "$root/dev" "$root/proc" "$root/var/cache/apt/archives"
}

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/tmp/home DISPLAY="$DISPLAY" \
    XAUTHORITY=/tmp/xauthority DEBIAN_FRONTEND=noninteractive "$@"; }
# The root is thrown away afterwards, so dpkg need not wait for each file to reach the disk.
apt_install() {
    local install=(apt-get install -y -qq --no-install-recommends -o Dpkg::Options::=--force-unsafe-io "$@")
    in_root "${install[@]}" > "$work/$suite-apt.log" 2>&1 \
        || { in_root apt-get update -qq && in_root "${install[@]}" > "$work/$suite-apt.log" 2>&1; } \
        || { tail -n 30 "$work/$suite-apt.log"; return 1; }
}

if [ ! -d "$base" ]; then
    phase "making a minimal $suite root from $uri"
    rm -rf --one-file-system "$base.tmp"
    debootstrap --variant=minbase "$suite" "$base.tmp" "$uri" > "$cache/$suite-debootstrap.log"
    chroot "$base.tmp" apt-get update -qq
    keep_only "$base.tmp"
    mv "$base.tmp" "$base"
fi
[ $bare_root_only = 0 ] || exit 0

deps_key="$(printf '%s\n' "$key" "$(dpkg-deb -f "$deb" Depends)" | sha256sum | cut -c1-16)"
deps="$cache/$suite-deps-$deps_key"
mkdir -p "$work"

if [ ! -d "$deps" ]; then
    phase "installing the package's declared dependencies on the $suite root"
    root="$deps.tmp"
    rm -rf --one-file-system "$root"
    cp -a "$base" "$root"
    mount_root
    cp "$deb" "$root/tmp/trevanta.deb"
    apt_install /tmp/trevanta.deb
    in_root dpkg --purge trevanta > /dev/null
    rm "$root/tmp/trevanta.deb"
    unmount_root
    keep_only "$base" "$root"
    mv "$root" "$deps"
fi

phase "a throw-away $suite root over the cached one"
root="$work/$suite-root"
for folder in "$root" "$work/$suite-upper" "$work/$suite-overlay"; do
    rm -rf --one-file-system "$folder" && mkdir -p "$folder"
done
mount -t overlay overlay -o "lowerdir=$deps,upperdir=$work/$suite-upper,workdir=$work/$suite-overlay" "$root"
mount_root
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
cp "$XAUTHORITY" "$root/tmp/xauthority"

phase "installing $(basename "$deb") with its declared dependencies"
cp "$deb" "$root/tmp/trevanta.deb"
apt_install /tmp/trevanta.deb
mkdir -p "$root/tmp/home"
"$here/../../scripts/recent-update-check" "$root/tmp/home"

failures=()
check() {
    local name="$1"; shift
    if "$@"; then echo "ok: $name"; else echo "FAILED: $name"; failures+=("$name"); fi
}

phase "trevanta-render"
python3 "$here/chord-and-melody.py" > "$root/tmp/input.mid"
"$host_render" "$root/tmp/input.mid" "$work/$suite-expected.mid" > /dev/null
rendered() {
    in_root trevanta-render /tmp/input.mid /tmp/voiced.mid && cmp "$root/tmp/voiced.mid" "$work/$suite-expected.mid"
}
check "trevanta-render voices a file as on the build machine" rendered

phase "validator"
cp "$validator" "$root/tmp/validator"
validated() {
    in_root /tmp/validator -e /usr/lib/vst3/Trevanta.vst3 > "$work/$suite-validator.log" 2>&1 \
        || { tail -n 30 "$work/$suite-validator.log"; return 1; }
}
check "Steinberg's validator passes the installed VST3" validated

phase "CLAP host"
cp "$clap_host" "$root/tmp/clap_host"
clap_loaded() {
    in_root /tmp/clap_host /usr/lib/clap/Trevanta.clap > "$work/$suite-clap.log" 2>&1 \
        && in_root /tmp/clap_host /usr/lib/clap/Trevanta.clap --editor >> "$work/$suite-clap.log" 2>&1 \
        || { tail -n 30 "$work/$suite-clap.log"; return 1; }
}
check "our CLAP host loads the installed CLAP and opens its editor" clap_loaded

phase "standalone"
# The program runs in a process group of its own, so that stopping it also
# stops the web view's helper process.
standalone_shows_page() {
    setsid chroot "$root" env -i PATH=/usr/bin:/bin HOME=/tmp/home DISPLAY="$DISPLAY" XAUTHORITY=/tmp/xauthority \
        trevanta > "$work/$suite-standalone.log" 2>&1 &
    local pid=$! result=1 shown=""
    # Until the page is drawn or the program has gone, for at most a minute.
    for _ in $(seq 60); do
        sleep 1
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"; echo "the standalone program exited early with status $?"
            cat "$work/$suite-standalone.log"; break
        fi
        xwd -root -silent > "$work/$suite-screen.xwd"
        shown="$("$here/screen-shows-page.py" < "$work/$suite-screen.xwd" 2>&1)" && { result=0; break; }
    done
    [ -z "$shown" ] || echo "$shown"
    kill -TERM -- "-$pid" 2>/dev/null || true
    for _ in $(seq 20); do kill -0 -- "-$pid" 2>/dev/null || break; sleep 0.5; done
    kill -KILL -- "-$pid" 2>/dev/null || true
    return $result
}
check "the standalone program starts and draws its page" standalone_shows_page

phase "lilv"
lv2_listed() {
    apt_install lilv-utils && in_root lv2ls | grep -Fxq "$lv2_uri" \
        && in_root lv2info "$lv2_uri" | grep -q "Trevanta"
}
check "lv2ls lists the installed LV2" lv2_listed

phase "done on $suite"
umount "$root/tmp/.X11-unix"
unmount_root
umount "$root"
rm -rf --one-file-system "$root" "$work/$suite-upper" "$work/$suite-overlay"
[ "${#failures[@]}" -eq 0 ] || { echo "failed on $suite: ${failures[*]}"; exit 1; }
