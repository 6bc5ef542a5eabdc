#!/usr/bin/env bash
# Makes a test key pair in the layout quillmark and quillpush expect, in the given folder
# (default: the current one): testkey.pk8 (RSA private key, PKCS#8 DER, unencrypted) and
# testkey.x509.pem (a self-signed certificate for it). Refuses to replace existing key files,
# since packages signed with the old key would no longer update.
set -euo pipefail

dir=${1:-.}
key=$dir/testkey.pk8
cert=$dir/testkey.x509.pem
for file in "$key" "$cert"; do
    if [ -e "$file" ]; then
        echo "make-test-key: $file exists already; remove it first to make a new key" >&2
        exit 1
    fi
done
mkdir -p "$dir"

(umask 077 &&
    openssl genpkey -quiet -algorithm RSA -pkeyopt rsa_keygen_bits:2048 |
    openssl pkcs8 -topk8 -outform DER -nocrypt -out "$key")
openssl req -x509 -new -key "$key" -keyform DER -sha256 -days 10000 \
    -subj "/CN=Android console suite test key" -out "$cert"
echo "make-test-key: wrote $key and $cert"
