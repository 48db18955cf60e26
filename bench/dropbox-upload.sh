#!/usr/bin/env bash
# Peak memory of quorvane-cli while it backs up one large file to Dropbox
# (the tests' Dropbox fake on loopback), against the same run on a small
# file: an upload session sends the file in chunks of 4 MiB, so memory must
# not grow with the file.
#
#   bench/dropbox-upload.sh [MIB]      (default 1024)
#
# Everything lives below one temporary folder (about 4 x MIB of space:
# the source, the staged copy, the fake's session and its stored file),
# removed at the end with the fake.
set -euo pipefail
cd "$(dirname "$0")/.."
mib=${1:-1024}
small=16
build=${QV_BUILD_DIR:-build}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target quorvane-cli >/dev/null
cli=$(realpath "$build/bin/quorvane-cli")
fake_script=$(realpath tests/servers/dropbox_fake.py)

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-bench-dropbox-XXXXXX")
fake=
cleanup() {
    if [ -n "$fake" ]; then kill "$fake" 2>/dev/null || true; wait "$fake" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home" XDG_CONFIG_HOME="$work/config" TMPDIR="$work/tmp"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Quorvane" "$TMPDIR" "$work/src"

# The fake speaks TLS with a certificate of its own, which the program
# trusts through its data folder.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 2 \
    -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 2>/dev/null
cp "$work/cert.pem" "$XDG_CONFIG_HOME/Quorvane/trusted-certificates.pem"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 "$fake_script" "$port" "$work/fake" "$work/cert.pem" "$work/key.pem" \
    --client-id bench-id --client-secret bench-secret 2>"$work/fake.log" &
fake=$!
base="https://127.0.0.1:$port"
for _ in $(seq 100); do
    curl -s --cacert "$work/cert.pem" -o /dev/null "$base/__state" && break
    sleep 0.1
done
export QV_DROPBOX_API_URL="$base" QV_DROPBOX_CONTENT_URL="$base" QV_DROPBOX_AUTH_URL="$base"

# Signed in as a user would be, with a browser that follows the service's
# redirect to the program's loopback listener.
cat >"$work/browser.py" <<EOF
#!/usr/bin/python3
import ssl, sys, urllib.request
ctx = ssl.create_default_context(cafile="$work/cert.pem")
urllib.request.urlopen(sys.argv[1], context=ctx, timeout=60).read()
EOF
chmod +x "$work/browser.py"
QV_CLIENT_SECRET=bench-secret "$cli" cloud credentials dropbox --client-id bench-id >/dev/null
BROWSER="$work/browser.py" "$cli" cloud login dropbox >/dev/null 2>&1

# Peak resident set size in KiB of one backup of a file of $1 MiB.
peak_of() {
    local size=$1 name="up$1"
    rm -rf "$work/src"/*
    head -c $((size * 1048576)) /dev/urandom >"$work/src/file-$size.bin"
    "$cli" create "$name" --source "$work/src" --to-cloud dropbox:/bench --type full >/dev/null
    /usr/bin/time -f %M -o "$work/rss-$size" "$cli" backup "$name" >/dev/null 2>"$work/backup-$size.log" || {
        cat "$work/backup-$size.log" >&2
        exit 1
    }
    cat "$work/rss-$size"
}

small_kib=$(peak_of "$small")
large_kib=$(peak_of "$mib")
stored=$(curl -s --cacert "$work/cert.pem" "$base/__state" | python3 -c \
    "import json, sys; f = json.load(sys.stdin)['files']; print(sum(v.get('size', 0) for k, v in f.items() if k.endswith('file-$mib.bin')))")
echo "file size          small ${small} MiB, large ${mib} MiB (stored at the fake: ${stored} bytes)"
echo "peak RSS           small ${small_kib} KiB, large ${large_kib} KiB"
echo "growth             $((large_kib - small_kib)) KiB for $((mib - small)) MiB more file (chunk 4096 KiB)"
