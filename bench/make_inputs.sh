#!/usr/bin/env bash
# Makes the benchmark's inputs in a directory of its own:
#
#   bench/make_inputs.sh WORK BRISKA FREEDOOM2 LARGE_LUMPS LARGE_THINGS HUGE_LUMPS \
#     LISTING_BYTES SMALL_LISTING_BYTES TEXTMAP_BYTES [SHM]
#
# WORK gets:
#   iwad/doom2.wad          a link to FREEDOOM2 (deutex needs an iwad, even to list a wad)
#   big.wad, huge.wad       PWADs of LARGE_LUMPS lumps with LARGE_THINGS things, and HUGE_LUMPS
#   udmf.wad, textmap.txt   a PWAD whose last map is UDMF, with a TEXTMAP of about
#                           TEXTMAP_BYTES bytes, and those bytes on their own
#   listing.txt             a board listing of about LISTING_BYTES bytes, and listing-small.txt
#                           of SMALL_LISTING_BYTES, whose WAD entries carry descriptions that
#                           BRISKA wrote for four kinds of WAD
#   list/, list-small/      a LIST.DAT for each listing, its master list beside it
#   upload/FILE_ID.DIZ      the author's description that each briska run keeps
#   deutex/                 deutex's working directory
#   freedoom2.pk3           FREEDOOM2 laid out as a mod's PK3: a Deflate WAD per map under maps/,
#                           its music and sounds under music/ and sounds/
#   tester/FREEDOOM2.ZIP    an upload for the upload tester: freedoom2.wad and its author's
#                           file_id.diz, deflated by zip; tester/small.txt, a description of
#                           briska's, is the small file that the tester's floor adds to a copy
#   tester/FD2PK3.ZIP       an upload of today: freedoom2.pk3 and its author's file_id.diz, in a
#                           ZIP deflated by zip
# SHM, when given (a directory in memory), gets upload/ and list/ like WORK's, for the runs that
# show what syncing to the disk costs.
set -euo pipefail

if [ $# -lt 9 ] || [ $# -gt 10 ]; then
  echo "usage: bench/make_inputs.sh WORK BRISKA FREEDOOM2 LARGE_LUMPS LARGE_THINGS HUGE_LUMPS" \
    "LISTING_BYTES SMALL_LISTING_BYTES TEXTMAP_BYTES [SHM]" >&2
  exit 2
fi
work=$1 briska=$2 freedoom2=$3 large_lumps=$4 large_things=$5 huge_lumps=$6
listing_bytes=$7 small_listing_bytes=$8 textmap_bytes=$9 shm=${10-}
bench=$(cd "$(dirname "$0")" && pwd)

mkdir -p "$work/iwad" "$work/upload" "$work/deutex" "$work/list" "$work/list-small" "$work/tester"
ln -sf "$freedoom2" "$work/iwad/doom2.wad"
python3 "$bench/make_wad.py" "$work/big.wad" --lumps "$large_lumps" --things "$large_things" \
  > /dev/null
python3 "$bench/make_wad.py" "$work/huge.wad" --lumps "$huge_lumps" --things 1000 > /dev/null
python3 "$bench/make_udmf_wad.py" "$work/udmf.wad" "$work/textmap.txt" --bytes "$textmap_bytes" \
  > /dev/null
python3 "$bench/make_pk3.py" "$freedoom2" "$work/freedoom2.pk3" > /dev/null

# Descriptions that briska writes, for the listing: one upload per kind of WAD, each with its
# author's FILE_ID.DIZ.
descriptions=()
for game in doom2 doom1 both none; do
  upload=$work/desc-$game
  mkdir -p "$upload"
  python3 "$bench/make_wad.py" "$upload/$game.wad" --lumps 400 --maps 3 --game "$game" \
    > /dev/null
  printf 'Three new levels (%s), made for the board.\r\nPlay them on skill 4 with a friend.\r\n' \
    "$game" > "$upload/FILE_ID.DIZ"
  if ! (cd "$upload" && "$briska" "$game.wad" > /dev/null); then
    echo "bench/make_inputs.sh: briska failed on $game.wad" >&2
    exit 1
  fi
  descriptions+=("$(echo "$game" | tr a-z A-Z | cut -c1-4).WAD=$upload/FILE_ID.DIZ")
done

# A LIST.DAT: the master list, no list description, one listing.
list_dat() { # list_dat DIRECTORY LISTING
  printf '%s\r\nNO\r\n1\r\n%s\r\n' "$1/MASTER.LST" "$2" > "$1/LIST.DAT"
}
python3 "$bench/make_listing.py" "$work/listing.txt" --bytes "$listing_bytes" \
  "${descriptions[@]}" > /dev/null
python3 "$bench/make_listing.py" "$work/listing-small.txt" --bytes "$small_listing_bytes" \
  "${descriptions[@]}" > /dev/null
list_dat "$work/list" "$work/listing.txt"
list_dat "$work/list-small" "$work/listing-small.txt"
printf 'A level for the board, by its author.\r\n' > "$work/upload/FILE_ID.DIZ"
cp "$work/upload/FILE_ID.DIZ" "$work/tester/file_id.diz"
cp "$work/desc-doom2/FILE_ID.DIZ" "$work/tester/small.txt"
# zip stores what the link points to.
ln -sf "$freedoom2" "$work/tester/freedoom2.wad"
(cd "$work/tester" && zip -q -X FREEDOOM2.ZIP freedoom2.wad file_id.diz && rm freedoom2.wad)
ln -sf "$work/freedoom2.pk3" "$work/tester/freedoom2.pk3"
(cd "$work/tester" && zip -q -X FD2PK3.ZIP freedoom2.pk3 file_id.diz && rm freedoom2.pk3 file_id.diz)
if [ -n "$shm" ]; then
  mkdir -p "$shm/upload" "$shm/list"
  cp "$work/upload/FILE_ID.DIZ" "$shm/upload/"
  list_dat "$shm/list" "$work/listing.txt"
fi
