#!/usr/bin/env bash
# Builds a small valid APK from a manifest (default: tests/sample/AndroidManifest.xml), compiled
# by aapt against Debian's Android framework resources, at the given path.
set -euo pipefail

out=${1:?usage: make-sample-apk.sh OUTPUT.apk [MANIFEST]}
root=$(cd "$(dirname "$0")/.." && pwd)
manifest=${2:-$root/tests/sample/AndroidManifest.xml}
framework=${ANDROID_FRAMEWORK_RES:-/usr/share/android-framework-res/framework-res.apk}

aapt package -f -M "$manifest" -I "$framework" -F "$out"
