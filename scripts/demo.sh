#!/usr/bin/env bash
# The suite's main job in one go: in BUILD/demo, make a fresh test key and a sample APK,
# sign it with quillmark (the closing pause gets its key from here), then let apksigner
# verify the signed package. Usage: scripts/demo.sh [BUILD]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
jar=${APKSIGNER_JAR:-/usr/share/java/apksigner.jar}
demo=$build/demo

rm -rf "$demo"
mkdir -p "$demo"
"$root/scripts/make-test-key.sh" "$demo"
"$root/scripts/make-sample-apk.sh" "$demo/sample.apk"
ln -s "$jar" "$demo/apksigner.jar"

cd "$demo"
echo "+ quillmark sample.apk signed/sample-signed.apk"
printf '\n' | "$build/bin/quillmark" sample.apk signed/sample-signed.apk
echo
echo "+ java -jar apksigner.jar verify --verbose --print-certs signed/sample-signed.apk"
java -jar apksigner.jar verify --verbose --print-certs signed/sample-signed.apk
echo
echo "demo: signed and verified $demo/signed/sample-signed.apk"
