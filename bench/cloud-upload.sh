#!/usr/bin/env bash
# Peak memory of a cloud upload: a file of MIB MiB (default 1024) and one of
# 10 MiB go up to the OneDrive and Google Drive fakes of the tests on
# loopback, the way a job sends them (OneDrive in fragments of 9,830,400
# bytes, Google Drive in one resumable session). The difference between
# the two peaks is what the file's size costs; it must stay within two
# fragments for OneDrive and a few MiB for Google Drive, whatever the size.
#
#   bench/cloud-upload.sh [MIB]
set -euo pipefail
cd "$(dirname "$0")/.."
mib=${1:-1024}
build=${QV_BUILD_DIR:-build}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target quorvane-bench-cloud >/dev/null
driver=$(realpath "$build/bin/quorvane-bench-cloud")

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-bench-cloud-XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 2 \
    -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 2>/dev/null
export XDG_CONFIG_HOME=$work/config HOME=$work
mkdir -p "$XDG_CONFIG_HOME/Quorvane"
cp "$work/cert.pem" "$XDG_CONFIG_HOME/Quorvane/trusted-certificates.pem"

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
start_fake() { # script port client-id [secret]
    local args=("$2" "$work/files-$1" "$work/cert.pem" "$work/key.pem" --client-id "$3")
    [ $# -ge 4 ] && args+=(--client-secret "$4")
    setsid /usr/bin/python3 "tests/servers/$1" "${args[@]}" >"$work/$1.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        python3 -c "import socket,sys; socket.create_connection(('127.0.0.1',$2),1)" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "the fake $1 did not start" >&2
    exit 1
}

graph_port=$(free_port)
start_fake graph_fake.py "$graph_port" bench-client
google_port=$(free_port)
start_fake gdrive_fake.py "$google_port" bench-google bench-secret
export QV_MICROSOFT_LOGIN_URL=https://127.0.0.1:$graph_port QV_MICROSOFT_GRAPH_URL=https://127.0.0.1:$graph_port
export QV_GOOGLE_ACCOUNTS_URL=https://127.0.0.1:$google_port QV_GOOGLE_API_URL=https://127.0.0.1:$google_port
export QV_GOOGLE_UPLOAD_URL=https://127.0.0.1:$google_port

head -c $((mib * 1048576)) /dev/urandom >"$work/big.bin"
head -c $((10 * 1048576)) /dev/urandom >"$work/small.bin"

peak_kib() { # service file client [secret]
    local out
    out=$( { /usr/bin/time -v "$driver" "$@" >/dev/null; } 2>&1 ) || { echo "$out" >&2; exit 1; }
    echo "$out" | awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}'
}

printf '%-14s %12s %12s %12s %10s\n' service "10 MiB KiB" "$mib MiB KiB" "difference" seconds
for service in onedrive google-drive; do
    if [ "$service" = onedrive ]; then creds=(bench-client); else creds=(bench-google bench-secret); fi
    small=$(peak_kib "$service" "$work/small.bin" "${creds[@]}")
    start=$(date +%s.%N)
    big=$(peak_kib "$service" "$work/big.bin" "${creds[@]}")
    seconds=$(echo "$(date +%s.%N) - $start" | bc)
    printf '%-14s %12s %12s %12s %10.1f\n' "$service" "$small" "$big" "$((big - small))" "$seconds"
done
