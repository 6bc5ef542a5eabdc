#!/usr/bin/env bash
# Runs a program of the Windows build under Wine as the tests run them:
#   scripts/wine.sh build-windows/bin/devprobe.exe [ARGUMENT...]
# in the project's own Wine prefix (build-windows/wineprefix, the tests' one; SUITE_WINEPREFIX
# names another), made and run under zh_CN.UTF-8: Wine takes a prefix's ANSI code page from
# the locale it is made under, and only code page 936 shows the programs' Chinese. Wine's own
# messages (the wine32 hint, nodrv_CreateWindow, fixme lines) stay off the console.
set -euo pipefail

[ $# -ge 1 ] || { echo "usage: scripts/wine.sh PROGRAM.exe [ARGUMENT...]" >&2; exit 2; }
repo=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${SUITE_WINEPREFIX:-$repo/build-windows/wineprefix}
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 WINEDEBUG=-all
# Wine's menu entries and file associations go to a HOME beside the prefix, as in the tests,
# not into the user's own.
home=$(dirname "$WINEPREFIX")/wine-home
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
    XDG_CACHE_HOME=$home/.cache XDG_STATE_HOME=$home/.local/state

if ! locale -a 2>/dev/null | grep -qix 'zh_CN\.utf-\?8'; then
    echo "wine.sh: the zh_CN.UTF-8 locale is missing (scripts/install-deps.sh makes it)" >&2
    exit 1
fi
if [ -f "$WINEPREFIX/system.reg" ] && ! grep -q '^"ACP"="936"' "$WINEPREFIX/system.reg"; then
    echo "wine.sh: $WINEPREFIX was made under another locale (its code page is not 936); remove it" \
        "and run again" >&2
    exit 1
fi
mkdir -p "$WINEPREFIX" "$HOME"
# Debian's Wine has no preloader: with the address space randomized, a start now and then
# fails ("failed to map the shared user data").
wine=(setarch -R wine)
# The loader's lines as it makes or updates the prefix (when its stamp is not that of Wine's
# wine.inf) go to wine.log beside the prefix, as in the tests' session: a start of nothing
# makes it first, so that the program's own start is quiet.
stamp=$(tr -d '\r\n' 2>/dev/null <"$WINEPREFIX/.update-timestamp" || true)
if [ "$stamp" != "$(stat -c %Y /usr/share/wine/wine.inf 2>/dev/null)" ]; then
    "${wine[@]}" cmd /c exit </dev/null >>"$(dirname "$WINEPREFIX")/wine.log" 2>&1
fi
exec "${wine[@]}" "$@"
