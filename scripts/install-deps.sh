#!/usr/bin/env bash
# Installs, on Debian, what the build and the tests need, and only what is missing. What is
# there is read from dpkg's database and the files, never from the caller's PATH (an ordinary
# account's lacks /usr/sbin), so with everything installed nothing runs apt or asks for sudo.
# What is missing is installed as root, or through sudo after one line that says what and why;
# without either, one line names the command to run as root and the script ends with status 1.
# The Windows group is optional (SUITE_WINDOWS=0 leaves it out): when it cannot be installed,
# the Windows build and its Wine tests are skipped.
set -euo pipefail

packages=(g++ cmake ninja-build make libgtest-dev python3 python3-pyte adb zipalign apksigner openssl aapt
    android-framework-res
    # make dist and its tests: the Debian package, its check, the man pages, the Windows zip
    lintian man-db zip)
windows=()
if [ "${SUITE_WINDOWS:-1}" = 1 ]; then
    windows=(g++-mingw-w64-x86-64 wine wine64 locales icoutils)
fi

if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "install-deps: no dpkg-query, so not Debian: install the build's tools by hand" >&2
    exit 0
fi
# A package whose files are there counts, also while dpkg still runs its triggers (as when
# another install runs at the same time).
installed=" $(dpkg-query -W -f='${db:Status-Status}:${Package} ' "${packages[@]}" "${windows[@]}" 2>/dev/null |
    sed -E 's/(^| )(unpacked|half-configured|triggers-awaited|triggers-pending):/\1installed:/g' || true) "
absent() {  # absent PACKAGE...: those dpkg has not installed
    local package
    for package in "$@"; do
        [[ $installed == *" installed:$package "* ]] || echo "$package"
    done
}
mapfile -t missing < <(absent "${packages[@]}")
# Any java-runtime-headless will do, as for the package's own Depends.
[ -x /usr/bin/java ] || missing+=(default-jre-headless)
mapfile -t windows_missing < <(absent "${windows[@]}")
# Wine's ANSI code page follows the locale: zh_CN.UTF-8 gives code page 936.
zh_missing=0
if [ ${#windows[@]} -gt 0 ] && ! locale -a 2>/dev/null | grep -qix 'zh_CN\.utf-\?8'; then
    zh_missing=1
fi
if [ ${#missing[@]} -eq 0 ] && [ ${#windows_missing[@]} -eq 0 ] && [ $zh_missing = 0 ]; then
    exit 0
fi

why=()
[ ${#missing[@]} -eq 0 ] || why+=("the build and its tests need ${missing[*]}")
[ ${#windows_missing[@]} -eq 0 ] || why+=("the Windows build needs ${windows_missing[*]}")
[ $zh_missing = 0 ] || why+=("Wine's code page 936 needs the zh_CN.UTF-8 locale")
reason=$(printf '%s; ' "${why[@]}")
reason=${reason%; }
if [ "$(id -u)" -eq 0 ]; then
    SUDO=()
elif command -v sudo >/dev/null 2>&1; then
    echo "install-deps: installing through sudo: $reason" >&2
    SUDO=(sudo)
else
    echo "install-deps: $reason; run as root: $(cd "$(dirname "$0")" && pwd)/install-deps.sh" \
        "(or SUITE_WINDOWS=0 to leave the Windows build out)" >&2
    exit 1
fi

apt=("${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get)
if [ ${#missing[@]} -gt 0 ] || [ ${#windows_missing[@]} -gt 0 ]; then
    "${apt[@]}" update
fi
if [ ${#missing[@]} -gt 0 ]; then
    "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
fi
if [ ${#windows_missing[@]} -gt 0 ]; then
    "${apt[@]}" install -y --no-install-recommends "${windows_missing[@]}" ||
        echo "install-deps: the Windows tools could not be installed; Windows tests will be skipped" >&2
fi

if [ $zh_missing = 1 ] && [ -x /usr/sbin/locale-gen ]; then
    if [ -f /etc/locale.gen ]; then
        "${SUDO[@]}" sed -i 's/^# *\(zh_CN.UTF-8 UTF-8\)/\1/' /etc/locale.gen
        grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' | "${SUDO[@]}" tee -a /etc/locale.gen >/dev/null
    fi
    "${SUDO[@]}" /usr/sbin/locale-gen >/dev/null || echo "install-deps: zh_CN.UTF-8 could not be generated" >&2
fi
