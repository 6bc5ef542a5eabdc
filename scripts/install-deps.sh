#!/usr/bin/env bash
# Installs, on Debian, what the build and the tests need, and only what is missing.
# Runs as root, or through sudo when that is there. The Windows group is optional:
# without it the Windows build and its Wine tests are skipped.
set -euo pipefail

if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi

missing=()
need() {  # need PACKAGE TEST...
    local package=$1; shift
    if ! "$@" >/dev/null 2>&1; then missing+=("$package"); fi
}
has() { command -v "$1"; }
file() { test -e "$1"; }

need g++                        has g++
need cmake                      has cmake
need ninja-build                has ninja
need make                       has make
need libgtest-dev               file /usr/include/gtest/gtest.h
need python3                    has python3
need python3-pyte               file /usr/lib/python3/dist-packages/pyte/__init__.py
need adb                        has adb
need zipalign                   has zipalign
need apksigner                  file /usr/share/java/apksigner.jar
need default-jre-headless       has java
need openssl                    has openssl
need aapt                       has aapt
need android-framework-res      file /usr/share/android-framework-res/framework-res.apk
# make dist and its tests: the Debian package, its check, the man pages, the Windows zip
need lintian                    has lintian
need man-db                     has man
need zip                        has zip

windows=()
if [ "${SUITE_WINDOWS:-1}" = 1 ]; then
    if ! has x86_64-w64-mingw32-g++ >/dev/null 2>&1; then windows+=(g++-mingw-w64-x86-64); fi
    if ! has wine >/dev/null 2>&1; then windows+=(wine wine64); fi
    if ! has locale-gen >/dev/null 2>&1; then windows+=(locales); fi
    if ! has wrestool >/dev/null 2>&1; then windows+=(icoutils); fi
fi

if [ ${#missing[@]} -gt 0 ] || [ ${#windows[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    "${SUDO[@]}" apt-get update
    if [ ${#missing[@]} -gt 0 ]; then
        "${SUDO[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
    fi
    if [ ${#windows[@]} -gt 0 ]; then
        "${SUDO[@]}" apt-get install -y --no-install-recommends "${windows[@]}" ||
            echo "install-deps: the Windows tools could not be installed; Windows tests will be skipped" >&2
    fi
fi

# Wine's ANSI code page follows the locale: zh_CN.UTF-8 gives code page 936.
if [ "${SUITE_WINDOWS:-1}" = 1 ] && has locale-gen >/dev/null 2>&1 &&
    ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf-\?8$'; then
    if [ -f /etc/locale.gen ]; then
        "${SUDO[@]}" sed -i 's/^# *\(zh_CN.UTF-8 UTF-8\)/\1/' /etc/locale.gen
        grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' | "${SUDO[@]}" tee -a /etc/locale.gen >/dev/null
    fi
    "${SUDO[@]}" locale-gen >/dev/null || echo "install-deps: zh_CN.UTF-8 could not be generated" >&2
fi
