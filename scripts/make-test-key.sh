#!/usr/bin/env bash
# Makes a test key pair in the layout quillmark and quillpush expect, in the given folder
# (default: the current one): testkey.pk8 (RSA private key, PKCS#8 DER, unencrypted) and
# testkey.x509.pem (a self-signed certificate for it). Refuses to replace existing key files,
# since packages signed with the old key would no longer update.
#   --if-missing  a pair already there is no error: nothing is made (as at install time)
#   --readable    the key readable by everyone, for a machine's shared folder (a test key is
#                 no secret); without it only its owner can read it
set -euo pipefail

usage="usage: make-test-key.sh [--if-missing] [--readable] [FOLDER]"
if_missing=0
readable=0
while [ $# -gt 0 ]; do
    case $1 in
    --if-missing) if_missing=1 ;;
    --readable) readable=1 ;;
    -*) echo "$usage" >&2; exit 2 ;;
    *) break ;;
    esac
    shift
done
[ $# -le 1 ] || { echo "$usage" >&2; exit 2; }

dir=${1:-.}
key=$dir/testkey.pk8
cert=$dir/testkey.x509.pem
if [ "$if_missing" = 1 ] && [ -e "$key" ] && [ -e "$cert" ]; then
    exit 0
fi
for file in "$key" "$cert"; do
    if [ -e "$file" ]; then
        echo "make-test-key: $file exists already; remove it first to make a new key" >&2
        # At install time half a pair is reported, and the install goes on.
        [ "$if_missing" = 1 ] && exit 0
        exit 1
    fi
done
mkdir -p "$dir"

(umask 077 &&
    openssl genpkey -quiet -algorithm RSA -pkeyopt rsa_keygen_bits:2048 |
    openssl pkcs8 -topk8 -outform DER -nocrypt -out "$key")
openssl req -x509 -new -key "$key" -keyform DER -sha256 -days 10000 \
    -subj "/CN=Android console suite test key" -out "$cert"
if [ "$readable" = 1 ]; then
    chmod 644 "$key" "$cert"
fi
echo "make-test-key: wrote $key and $cert"
