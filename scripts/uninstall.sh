#!/usr/bin/env bash
# make uninstall: removes what the installs from the build tree BUILD put under PREFIX below
# DESTDIR, from that place's own record (cmake/install-record.cmake), then the folders any
# install there made, once they are empty; each place is undone on its own, in any order.
# Nothing else is touched. The test-key folder stays unless PURGE=1, and so does the record
# of where it is, so that a later make uninstall PURGE=1 of the same place still removes it.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD:-build}
prefix=${PREFIX:-/usr/local}
# As the install's record spells it: no trailing slash but for the root.
while [ "$prefix" != / ] && [ "${prefix%/}" != "$prefix" ]; do prefix=${prefix%/}; done
destdir=${DESTDIR:-}
place=$destdir$prefix
purge=${PURGE:-0}
records=$build/installs
record=$records/$(printf '%s\n%s' "$destdir" "$prefix" | sha256sum | cut -c1-16)

if [ ! -f "$record/place" ]; then
    others=()
    for other in "$records"/*/place; do
        [ -f "$other" ] && others+=("\"$(sed -n 1p "$other")$(sed -n 2p "$other")\"")
    done
    went=
    [ ${#others[@]} -eq 0 ] || went="; its installs went to $(printf '%s, ' "${others[@]}" | sed 's/, $//')"
    echo "make uninstall: $build has no record of a make install to \"$place\"$went;" \
        "give the PREFIX and DESTDIR of one; nothing removed" >&2
    exit 1
fi
keys=$destdir$(cat "$record/keys")
if [ ! -f "$record/manifest" ] && [ "$purge" != 1 ]; then
    echo "make uninstall: $build has no record of a make install to \"$place\" left but its test-key" \
        "folder \"$keys\", which PURGE=1 removes; nothing removed" >&2
    exit 1
fi

# The manifest names the installed files under the prefix, without DESTDIR.
if [ -f "$record/manifest" ]; then
    while IFS= read -r installed || [ -n "$installed" ]; do
        [ -n "$installed" ] || continue
        path=$destdir$installed
        # a folder now where a file was installed is someone else's
        if [ -L "$path" ] || { [ -e "$path" ] && [ ! -d "$path" ]; }; then
            echo "-- Removing: $path"
            rm -f -- "$path"
        fi
    done <"$record/manifest"
    rm -f -- "$record/manifest"
fi

if [ "$purge" = 1 ] && [ -d "$keys" ]; then
    echo "-- Removing: $keys/"
    rm -rf -- "$keys"
fi

# Deepest first, so that a folder emptied by its subfolder's removal goes too.
awk '{ print length($0) "\t" $0 }' "$record/folders" | sort -rn | cut -f2- |
    while IFS= read -r folder; do
        if [ -n "$folder" ] && [ -d "$folder" ] && [ "$folder" != "$keys" ] && rmdir -- "$folder" 2>/dev/null; then
            echo "-- Removing: $folder/"
        fi
    done
# The record goes with the key folder; until then it says where that is.
if [ "$purge" = 1 ] || [ ! -d "$keys" ]; then
    rm -rf -- "$record"
fi
