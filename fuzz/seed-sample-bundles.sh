#!/usr/bin/env bash
# Rebuilds the serialized-file fuzz seeds that come from the sample bundles: the data builder writes
# each sample's bundle, and every engine object file of its "Data" folder becomes a seed
# fuzz/corpus/serializedfile/sample_<sample>_<file>. A file larger than 16 KiB (the target's cap is 64 KiB)
# becomes a shorter file of its own (16 KiB): the same header and metadata (type trees and object table), the
# object data cut at the cap, the objects that no longer fit listed with no bytes, and the header's file
# size set to the new length, so that the reader still opens it.
# Usage: fuzz/seed-sample-bundles.sh <torvo_databuilder> [sample.txt ...]
# Without samples: samples/drop.txt and samples/level.txt (and samples/dash.txt when it exists).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
builder=$1
shift
samples=("$@")
if [ ${#samples[@]} -eq 0 ]; then
  samples=("$root/samples/drop.txt" "$root/samples/level.txt")
  [ -f "$root/samples/dash.txt" ] && samples+=("$root/samples/dash.txt")
fi
corpus=$root/fuzz/corpus/serializedfile
cap=16384
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Writes <in> capped at <cap> bytes to <out>; fails when the object table cannot be found.
cap_file() { # in out cap
  od -An -v -tu1 -w1 "$1" | awk -v cap="$3" '
    function be32(o) { return ((b[o] * 256 + b[o + 1]) * 256 + b[o + 2]) * 256 + b[o + 3] }
    function le32(o) { return ((b[o + 3] * 256 + b[o + 2]) * 256 + b[o + 1]) * 256 + b[o] }
    function put_be32(o, v) { b[o] = int(v / 16777216) % 256; b[o + 1] = int(v / 65536) % 256; b[o + 2] = int(v / 256) % 256; b[o + 3] = v % 256 }
    function put_le32(o, v) { b[o + 3] = int(v / 16777216) % 256; b[o + 2] = int(v / 65536) % 256; b[o + 1] = int(v / 256) % 256; b[o] = v % 256 }
    { b[n++] = $1 + 0 }
    END {
      meta = be32(0); version = be32(8); data = be32(12)
      if (version < 14 || version > 21 || b[16] != 0) { print "unsupported file" > "/dev/stderr"; exit 1 }
      room = cap - data
      # The object table: a count, then that many rows of path ID (8 bytes), start, size and type,
      # path IDs ascending and every row inside the object data.
      table = -1
      for (o = 20; o + 4 <= 20 + meta && table < 0; o += 4) {
        count = le32(o)
        if (count < 1 || count > 100000 || o + 4 + count * 20 > 20 + meta) continue
        ok = 1; last = -1
        for (i = 0; i < count && ok; i++) {
          r = o + 4 + i * 20
          id = le32(r) + le32(r + 4) * 4294967296
          if (id <= last || le32(r + 8) + le32(r + 12) > n - data) ok = 0
          last = id
        }
        if (ok) table = o
      }
      if (table < 0) { print "no object table" > "/dev/stderr"; exit 1 }
      for (i = 0; i < count; i++) {
        r = table + 4 + i * 20
        if (le32(r + 8) + le32(r + 12) > room) { put_le32(r + 8, 0); put_le32(r + 12, 0) }
      }
      put_be32(4, cap)
      for (i = 0; i < cap; i++) printf "%02x", b[i]
      printf "\n"
    }' | xxd -r -p >"$2"
}

declare -A seen
for sample in "${samples[@]}"; do
  name=$(basename "$sample" .txt)
  rm -rf "$work/$name"
  "$builder" "$sample" "$work/$name" >"$work/$name.log" 2>&1 || { cat "$work/$name.log"; exit 1; }
  for file in "$work/$name/Data"/*; do
    [ -f "$file" ] || continue
    base=$(basename "$file" | tr ' .' '__')
    seed=$corpus/sample_${name}_$base
    size=$(stat -c %s "$file")
    if [ "$size" -le "$cap" ]; then
      cp "$file" "$seed"
    else
      cap_file "$file" "$seed" "$cap"
    fi
    # A file that an earlier sample's bundle already gave (byte for byte) is one seed.
    sum=$(md5sum <"$seed" | cut -d' ' -f1)
    if [ -n "${seen[$sum]:-}" ]; then
      rm "$seed"
      echo "$seed: the same as ${seen[$sum]}"
      continue
    fi
    seen[$sum]=$seed
    echo "$seed: $(stat -c %s "$seed") bytes (from $size)"
  done
done
