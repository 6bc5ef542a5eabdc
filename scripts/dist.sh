#!/usr/bin/env bash
# Release build: writes into dist/ the Debian package, the Windows zip and SHA256SUMS.
# Each platform has its own build tree (build-dist/, build-dist-windows/), so the developer
# build stays as it is. SUITE_DIST_WINDOWS=0 leaves the Windows zip out; with the argument
# "programs" it only builds this machine's release programs (for make bench).
set -euo pipefail
cd "$(dirname "$0")/.."
umask 022

out=dist
linux_build=build-dist
windows_build=build-dist-windows
package=android-console-suite
# Archive and package times from the tree itself, the date of the newest changelog entry (as
# the man pages' date), so that a rebuild gives the same files, with git or without.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    released=$(sed -n 's/^ -- .*>  //p' packaging/debian/changelog | head -n 1)
    SOURCE_DATE_EPOCH=$(date -d "$released" +%s) ||
        { echo "dist: no release date in packaging/debian/changelog" >&2; exit 1; }
fi
export SOURCE_DATE_EPOCH

cmake -S . -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$linux_build"
[ "${1:-}" != programs ] || exit 0
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$linux_build/CMakeCache.txt")
[ -n "$version" ] || { echo "dist: no project version in $linux_build" >&2; exit 1; }

stage=$(mktemp -d -t suite-dist.XXXXXX)
trap 'rm -rf "$stage"' EXIT

# The rows of tools/programs.tsv (name, libraries, job_en, job_zh, synopsis, arguments, usage),
# one a line.
program_rows() { grep -v -e '^#' -e '^$' tools/programs.tsv | tail -n +2; }
# Writes a text file with its line "@PROGRAMS@" replaced by the file $2 (bytes as they are).
put_programs() { LC_ALL=C sed -e "/^@PROGRAMS@\$/{r $2" -e 'd}' "$1"; }
# The Debian description's list: each program and its job.
program_rows | while IFS=$'\t' read -r name _ job_en _; do
    printf '  %-11s %s\n' "$name" "$job_en"
done >"$stage/programs.en"
# The Windows read-me's list in code page 936, where a character's bytes are its columns on
# the console, so the columns are padded by bytes.
program_rows | while IFS=$'\t' read -r name _ _ job_zh synopsis _; do
    LC_ALL=C printf '  %-11s %-24s %s\n' "$name" "$(iconv -f UTF-8 -t CP936 <<<"$job_zh")" \
        "$(iconv -f UTF-8 -t CP936 <<<"$synopsis")"
done >"$stage/programs.936"
mkdir -p "$out"
# Artifacts of other versions or of a build without Windows go; this version's deb may stay.
find "$out" -maxdepth 1 -name "${package}[_-]*" ! -name "${package}_${version}_amd64.deb" -delete
rm -f "$out/SHA256SUMS"

# Debian package: the programs and man pages as installed under /usr, then the package's own files.
root=$stage/deb
DESTDIR=$root cmake --install "$linux_build" --prefix /usr --strip >/dev/null
# Sections a stripped program still carries and never uses (as dh_strip removes them).
strip --remove-section=.comment --remove-section=.note "$root"/usr/bin/*
gzip -9n "$root"/usr/share/man/man1/*.1
doc=$root/usr/share/doc/$package
install -d "$doc" "$root/usr/share/lintian/overrides" "$root/DEBIAN"
install -m 644 packaging/debian/copyright "$doc/copyright"
gzip -9nc README.md >"$doc/README.md.gz"
gzip -9nc packaging/debian/changelog >"$doc/changelog.Debian.gz"
install -m 644 packaging/debian/lintian-overrides "$root/usr/share/lintian/overrides/$package"
installed_size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@INSTALLED_SIZE@/$installed_size/" packaging/debian/control.in >"$stage/control"
put_programs "$stage/control" "$stage/programs.en" >"$root/DEBIAN/control"
# The maintainer scripts make the machine's test key and remove it on purge; the package holds none.
install -m 755 packaging/debian/postinst packaging/debian/postrm "$root/DEBIAN/"
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum >DEBIAN/md5sums)
find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
deb=${package}_${version}_amd64.deb
# xz takes most of the time here, so an unchanged package is not packed again.
stamp=$linux_build/deb.stamp
# Every file of DEBIAN/ counts: the control file, the sums and the maintainer scripts.
contents=$( (cd "$root/DEBIAN" && for file in *; do echo "$file"; cat "$file"; done; echo "$SOURCE_DATE_EPOCH") | sha256sum)
if [ -f "$out/$deb" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$contents" ]; then
    echo "dist: $deb unchanged"
else
    rm -f "$stamp"
    dpkg-deb --root-owner-group -Zxz --build "$root" "$out/$deb" >/dev/null
    echo "$contents" >"$stamp"
fi
artifacts=("$deb")

if [ "${SUITE_DIST_WINDOWS:-1}" = 1 ]; then
    cmake -S . -B "$windows_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" >/dev/null
    cmake --build "$windows_build"
    name=${package}-${version}-windows-x64
    folder=$stage/zip/$name
    cmake --install "$windows_build" --prefix "$stage/windows" --strip >/dev/null
    install -d "$folder"
    install -m 755 "$stage/windows/bin/"*.exe "$folder/"
    # Notepad on a Chinese Windows reads code page 936 with CR LF line ends.
    sed -e "s/@VERSION@/$version/" packaging/windows/README.txt | iconv -f UTF-8 -t CP936 >"$stage/README.936"
    put_programs "$stage/README.936" "$stage/programs.936" | LC_ALL=C sed -e 's/$/\r/' >"$folder/README.txt"
    find "$stage/zip" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
    (cd "$stage/zip" && find "$name" | LC_ALL=C sort | zip -X -q -D "$OLDPWD/$out/$name.zip" -@)
    artifacts+=("$name.zip")
fi

(cd "$out" && sha256sum "${artifacts[@]}" >SHA256SUMS)
echo "dist: $(cd "$out" && echo "${artifacts[@]}") and SHA256SUMS in $out/"
