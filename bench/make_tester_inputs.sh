#!/usr/bin/env bash
# Makes the upload tester's inputs of the bench in WORK/tester (beside make_inputs.sh's):
#
#   bench/make_tester_inputs.sh WORK ENTRIES SOLID_MIB
#
#   tester/MANY.ZIP     a ZIP of ENTRIES entries: a small Doom II WAD and its author's
#                       file_id.diz, then empty files in folders, as a texture pack carries them
#   tester/SOLID.7Z     a solid 7z (one block, LZMA2 at its fastest level) of a WAD of SOLID_MIB
#                       MiB (a map and one filler lump of printable, half-compressible bytes)
#                       and its author's file_id.diz in the same block
#   tester/small.wad    that small WAD, the entry the floors unpack from MANY.ZIP
#   tester/solid.wad    the large one's name, the entry the floors unpack from SOLID.7Z
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: bench/make_tester_inputs.sh WORK ENTRIES SOLID_MIB" >&2
  exit 2
fi
work=$(cd "$1" && pwd)
entries=$2
solid_mib=$3
bench=$(cd "$(dirname "$0")" && pwd)
tester=$work/tester
mkdir -p "$tester/many" "$tester/solid"

python3 "$bench/make_wad.py" "$tester/many/small.wad" --lumps 100 --maps 1 --things 20 > /dev/null
printf 'A texture pack for the board, by its author.\r\n' > "$tester/many/file_id.diz"
python3 - "$tester/MANY.ZIP" "$tester/many/small.wad" "$tester/many/file_id.diz" "$entries" \
  << 'PY'
import sys, zipfile
out, wad, diz, entries = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
    archive.write(wad, "small.wad")
    archive.write(diz, "file_id.diz")
    for number in range(entries - 2):
        archive.writestr(f"textures/{number // 1000:03d}/t{number:05d}.png", b"")
PY

# The large WAD: MAP01 with a THINGS lump, then one filler lump, written in pieces.
python3 - "$tester/solid/solid.wad" "$solid_mib" << 'PY'
import base64, os, struct, sys
path, mib = sys.argv[1], int(sys.argv[2])
filler = mib << 20
things = struct.pack("<5h", 0, 0, 0, 1, 7) + struct.pack("<5h", 64, 64, 0, 2, 7)
with open(path, "wb") as wad:
    wad.write(b"PWAD" + struct.pack("<II", 3, 12 + len(things) + filler))
    wad.write(things)
    piece = 3 << 20
    left = filler
    while left:
        block = base64.b64encode(os.urandom(piece))[:min(left, 4 << 20)]
        wad.write(block)
        left -= len(block)
    wad.write(struct.pack("<II8s", 12, 0, b"MAP01") + struct.pack("<II8s", 12, len(things), b"THINGS")
              + struct.pack("<II8s", 12 + len(things), filler, b"FILLER"))
PY
cp "$tester/many/file_id.diz" "$tester/solid/file_id.diz"
(cd "$tester/solid" && 7z a -t7z -ms=on -mx=1 -bso0 -bsp0 "$tester/SOLID.7Z" solid.wad file_id.diz)
rm -rf "$tester/many" "$tester/solid"
