#!/usr/bin/env bash
# Builds a small valid APK (tests/sample/AndroidManifest.xml, compiled by aapt against
# Debian's Android framework resources) at the given path.
set -euo pipefail

out=${1:?usage: make-sample-apk.sh OUTPUT.apk}
root=$(cd "$(dirname "$0")/.." && pwd)
framework=${ANDROID_FRAMEWORK_RES:-/usr/share/android-framework-res/framework-res.apk}

aapt package -f -M "$root/tests/sample/AndroidManifest.xml" -I "$framework" -F "$out"
