#!/usr/bin/env bash
# make uninstall: removes what the last make install from the build tree BUILD installed
# (CMake's install manifest), when PREFIX and DESTDIR are those of that install, then the
# folders that install made, once they are empty. Nothing else is touched: the test-key
# folder stays unless PURGE=1.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD:-build}
prefix=${PREFIX:-/usr/local}
[ "$prefix" = / ] || prefix=${prefix%/}
destdir=${DESTDIR:-}
place=$destdir$prefix
manifest=$build/install_manifest.txt
record=$build/install_folders.txt
if [ "$prefix" = /usr ]; then keys=$destdir/etc/android-console-suite; else keys=$place/etc/android-console-suite; fi

if [ ! -f "$manifest" ] || [ ! -f "$record" ]; then
    echo "make uninstall: $build has no record of a make install ($manifest); nothing removed" >&2
    exit 1
fi
recorded=$(head -n 1 "$record")
if [ "$recorded" != "$place" ]; then
    echo "make uninstall: the last make install from $build went to \"$recorded\", not to \"$place\";" \
        "give its PREFIX and DESTDIR; nothing removed" >&2
    exit 1
fi

# The manifest names the installed files under the prefix, without DESTDIR.
while IFS= read -r installed || [ -n "$installed" ]; do
    path=$destdir$installed
    # a folder now where a file was installed is someone else's
    if [ -L "$path" ] || { [ -e "$path" ] && [ ! -d "$path" ]; }; then
        echo "-- Removing: $path"
        rm -f -- "$path"
    fi
done <"$manifest"

if [ "${PURGE:-0}" = 1 ] && [ -d "$keys" ]; then
    echo "-- Removing: $keys/"
    rm -rf -- "$keys"
fi

# Deepest first, so that a folder emptied by its subfolder's removal goes too.
tail -n +2 "$record" | awk '{ print length($0) "\t" $0 }' | sort -rn | cut -f2- |
    while IFS= read -r folder; do
        if [ -d "$folder" ] && [ "$folder" != "$keys" ] && rmdir -- "$folder" 2>/dev/null; then
            echo "-- Removing: $folder/"
        fi
    done
rm -f -- "$manifest" "$record"
