#!/usr/bin/env bash
# Starts the built standalone program in a virtual X display, in each setting
# where its web view has been known to stay blank, and checks that the editor
# draws its page:
#   runtime-libraries  the unversioned library names that only development
#                      packages install (libgtk-3.so and the like) are hidden
#   process-one        the program is process 1 of its namespace, as in a container
#   by-name            the program is started by its name through PATH, from
#                      another folder, as a desktop entry or a shell starts it
# Usage: standalone-shows-page.sh <standalone program> <screen_colours tool>
# Hiding files and starting process 1 need a mount and a process namespace:
# root, or unprivileged user namespaces.
set -euo pipefail
program="$1"
screen_colours="$2"
recent_update_check="$(dirname "$0")/../../scripts/recent-update-check"

# A drawn page shows hundreds of colours; an empty editor a handful.
page_colours=200

unshare_as_root=(unshare)
[ "$(id -u)" -eq 0 ] || unshare_as_root+=(--map-root-user)

# Run inside a private mount namespace: covers the library folder with an
# overlay whose top layer deletes the unversioned names, then runs the program.
hide_unversioned_names() {
    local library_folder names scratch="$HOME/hidden-names"
    library_folder="$(dirname "$(readlink -f "$(PATH="$PATH:/sbin" ldconfig -p | awk '/libgtk-3\.so\.0 / {print $NF; exit}')")")"
    names=(libwebkit2gtk-4.1.so libjavascriptcoregtk-4.1.so libsoup-3.0.so
           libwebkit2gtk-4.0.so libjavascriptcoregtk-4.0.so libsoup-2.4.so
           libgtk-3.so libglib-2.0.so)
    mkdir "$scratch"
    mount -t tmpfs tmpfs "$scratch"
    for name in "${names[@]}"; do
        mknod "$scratch/$name" c 0 0
    done
    mount -t overlay overlay -o "ro,lowerdir=$scratch:$library_folder" "$library_folder"
    for name in "${names[@]}"; do
        if [ -e "$library_folder/$name" ]; then
            echo "could not hide $library_folder/$name"
            exit 1
        fi
    done
    exec "$@"
}

show_page() {
    local setting="$1" home pid colours=0
    home="$(mktemp -d)"
    "$recent_update_check" "$home"

    case "$setting" in
        runtime-libraries)
            HOME="$home" "${unshare_as_root[@]}" --mount --propagation private \
                bash -c "$(declare -f hide_unversioned_names); hide_unversioned_names \"\$@\"" hide "$program" &
            ;;
        process-one)
            HOME="$home" "${unshare_as_root[@]}" --pid --fork --kill-child --mount-proc "$program" &
            ;;
        by-name)
            (cd "$home" && HOME="$home" PATH="$(dirname "$program"):$PATH" exec "$(basename "$program")") &
            ;;
    esac
    pid=$!

    for _ in $(seq 60); do
        sleep 1
        kill -0 "$pid" 2>/dev/null || break
        colours="$("$screen_colours")"
        [ "$colours" -lt "$page_colours" ] || break
    done

    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -rf "$home"

    if [ "$colours" -lt "$page_colours" ]; then
        echo "$setting: the editor stayed blank ($colours colours on the screen)"
        return 1
    fi
    echo "$setting: the page is drawn ($colours colours on the screen)"
}

status=0
for setting in runtime-libraries process-one by-name; do
    show_page "$setting" || status=1
done
exit "$status"
