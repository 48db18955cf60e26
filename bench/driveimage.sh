#!/usr/bin/env bash
# The image tool against `tar --zstd -cpf` on the same file system.
#
#   bench/driveimage.sh [MIB]      (default 1024 MiB of files)
#
# Makes an ext4 file system in an image file, mounts it through a loop
# device (needs root), fills it with a mixed tree (text that compresses
# well, random data that does not, many small files and a few large ones,
# hard links and a sparse file) and times, best of three (QV_BENCH_REPS):
#   - `wbadmin start backup` of the mount point into a folder,
#   - `tar --zstd -cpf` (with --xattrs --acls, as the image keeps them) of
#     the same mount point into a file,
# each from a cold page cache (`echo 3 > /proc/sys/vm/drop_caches`) where
# the machine allows it, else both from a warm one. Prints both times, the
# ratio (goal: at most 1.2) and the sizes of the two archives.
set -euo pipefail
cd "$(dirname "$0")/.."
mib=${1:-1024}
reps=${QV_BENCH_REPS:-3}
build=${QV_BUILD_DIR:-build}
[ "$(id -u)" = 0 ] || { echo "needs root (mount -o loop, and the tool reads every file)" >&2; exit 1; }

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target wbadmin >/dev/null
tool=$(realpath "$build/bin/wbadmin")

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-bench-image-XXXXXX")
volume="$work/volume"
cleanup() { umount "$volume" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$volume" "$work/out"
truncate -s $((mib * 3 / 2 + 256))M "$work/volume.ext4"
mkfs.ext4 -q -F "$work/volume.ext4"
mount -o loop "$work/volume.ext4" "$volume"

/usr/bin/python3 - "$volume" "$mib" <<'PY'
import os, random, sys
root, mib = sys.argv[1], int(sys.argv[2])
total = mib * 1024 * 1024
rng = random.Random(20261213)
noise = os.urandom(8 * 1024 * 1024)
words = b" ".join(rng.choice([b"backup", b"image", b"volume", b"drive", b"file", b"quorvane", b"data", b"restore"])
                  for _ in range(200000))
written, n = 0, 0
while written < total:
    folder = os.path.join(root, "d%03d" % (n // 200))
    os.makedirs(folder, exist_ok=True)
    big = n % 500 == 0
    size = rng.randint(8, 64) * 1024 * 1024 if big else rng.randint(200, 64 * 1024)
    size = min(size, total - written)
    source = noise if n % 2 else words
    with open(os.path.join(folder, "f%06d" % n), "wb") as f:
        left = size
        while left > 0:
            start = rng.randrange(0, len(source) - 1)
            chunk = source[start:start + min(left, len(source) - start)]
            f.write(chunk)
            left -= len(chunk)
    written += size
    n += 1
for i in range(0, n, 97):
    src = os.path.join(root, "d%03d" % (i // 200), "f%06d" % i)
    os.link(src, src + ".link")
with open(os.path.join(root, "sparse.img"), "wb") as f:
    f.truncate(256 * 1024 * 1024)
    f.seek(100 * 1024 * 1024)
    f.write(b"data in the middle")
print("tree: %d files, %d MiB" % (n, written // (1024 * 1024)))
PY
sync

cold=no
drop() { if [ "$cold" = yes ]; then sync; echo 3 > /proc/sys/vm/drop_caches; fi; }
if sync && echo 3 > /proc/sys/vm/drop_caches 2>/dev/null; then cold=yes; fi
echo "page cache: $([ "$cold" = yes ] && echo cold || echo warm)"

best() { # command...
    local best_s=
    for _ in $(seq "$reps"); do
        rm -rf "$work/out"/*; drop
        local start end
        start=$(date +%s%N)
        "$@" >/dev/null
        end=$(date +%s%N)
        local t=$(( (end - start) / 1000000 ))
        if [ -z "$best_s" ] || [ "$t" -lt "$best_s" ]; then best_s=$t; fi
    done
    echo "$best_s" # milliseconds
}
ours=$(best "$tool" start backup "-backupTarget:$work/out" "-include:$volume" -quiet)
our_size=$(du -sb "$work/out" | cut -f1)
theirs=$(best tar --zstd --xattrs --acls -cpf "$work/out/tree.tar.zst" -C "$volume" .)
their_size=$(du -sb "$work/out" | cut -f1)
awk -v o="$ours" -v t="$theirs" -v os="$our_size" -v ts="$their_size" 'BEGIN {
    printf "wbadmin start backup  %8.2f s  %12d bytes\n", o / 1000, os
    printf "tar --zstd -cpf       %8.2f s  %12d bytes\n", t / 1000, ts
    printf "ratio                 %8.2f (goal <= 1.2)\n", o / t
}'
