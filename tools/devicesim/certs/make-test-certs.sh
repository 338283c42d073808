#!/usr/bin/env bash
# Writes the TEST-ONLY certificates of the stand-in device, relay and cloud.
# Their private keys are public (they sit in the repository): the product never trusts
# any of them. Run again only to replace them; the authorities' keys are thrown away.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
days=9000

selfsigned() { # name subject
  openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days $days \
    -keyout "test-$1.key" -out "test-$1.crt" -subj "$2" \
    -addext "subjectAltName=IP:127.0.0.1,DNS:localhost" 2>/dev/null
}

# The device's own certificates: the usual one, and the one of a device that was replaced.
selfsigned device "/O=hovra test/CN=hovra test device A"
selfsigned device-replaced "/O=hovra test/CN=hovra test device B"

# The maker's authority and the device certificate it issued (the "maker" mode).
openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days $days \
  -keyout "$tmp/maker-ca.key" -out test-maker-ca.crt -subj "/O=hovra test/CN=hovra test maker CA" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -sha256 -keyout test-maker-device.key -out "$tmp/maker.csr" \
  -subj "/O=hovra test/CN=hovra test maker device" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\n' > "$tmp/ext"
openssl x509 -req -in "$tmp/maker.csr" -CA test-maker-ca.crt -CAkey "$tmp/maker-ca.key" \
  -CAcreateserial -CAserial "$tmp/maker.srl" -days $days -sha256 -extfile "$tmp/ext" \
  -out test-maker-device.crt 2>/dev/null

# The cloud API's authority (given to the client with --cloud-ca) and its server certificate.
openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days $days \
  -keyout "$tmp/cloud-ca.key" -out test-cloud-ca.crt -subj "/O=hovra test/CN=hovra test cloud CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -sha256 -keyout test-cloud.key -out "$tmp/cloud.csr" \
  -subj "/O=hovra test/CN=localhost" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\n' > "$tmp/ext2"
openssl x509 -req -in "$tmp/cloud.csr" -CA test-cloud-ca.crt -CAkey "$tmp/cloud-ca.key" \
  -CAcreateserial -CAserial "$tmp/cloud.srl" -days $days -sha256 -extfile "$tmp/ext2" \
  -out test-cloud.crt 2>/dev/null
echo "written: $(ls test-*)"
