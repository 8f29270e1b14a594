#!/usr/bin/env python3
"""Writes a generated WAD for the bench.

    make_wad.py OUT --lumps N [--things T] [--game doom1|doom2|both|none] [--maps M] [--iwad]

The WAD holds, in directory order: one map per marker of the chosen game, or of its first M
markers (the marker and the ten lumps that follow a marker in a real map), a few stock and new music lumps, sound lumps,
and then filler lumps (patches, flats, sprites) until the directory has N entries. Every
THINGS entry points at one shared THINGS lump of T records that holds every kind of start
(players 1 to 4, deathmatch starts) among ordinary things. All other lumps are empty. The
directory comes last, so its bytes are the last 16 * N bytes of the file.

Prints the number of directory bytes, for the floor that reads exactly those.
"""

import argparse
import struct
import sys

HEADER_SIZE = 12
ENTRY_SIZE = 16
THING_SIZE = 10
MAP_LUMPS = ("THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS", "SSECTORS", "NODES",
             "SECTORS", "REJECT", "BLOCKMAP")
STOCK_MUSIC = ("D_RUNNIN", "D_STALKS", "D_COUNTD", "D_BETWEE", "D_DOOM", "D_E1M1", "D_E1M2",
               "D_INTER", "D_INTRO", "D_VICTOR")
NEW_MUSIC = ("D_MYSONG", "D_THEME")
SOUNDS = ("DSPISTOL", "DSSHOTGN", "DSSGCOCK", "DSDSHTGN", "DSPLASMA", "DSBFG", "DSSAWUP",
          "DSPUNCH", "DSITEMUP", "DSWPNUP")
FILLER_PREFIXES = ("WALL", "FLAT", "TROO", "SKY", "STBAR", "PATCH", "W")
PLAYER_STARTS = (1, 2, 3, 4)
DEATHMATCH_START = 11
ORDINARY_THINGS = (3004, 9, 3001, 2035, 2014, 2011, 48, 2028)
DEATHMATCH_EVERY = 97  # one deathmatch start among this many things


def map_markers(game, maps):
    """The markers of `game`, or the first `maps` of them (half of each kind for both)."""
    episode = [f"E{e}M{m}" for e in range(1, 4) for m in range(1, 10)]
    level = [f"MAP{n:02d}" for n in range(1, 33)]
    if maps is not None:
        half = (maps + 1) // 2 if game == "both" else maps
        episode, level = episode[:half], level[:maps - half if game == "both" else maps]
    return {"doom1": episode, "doom2": level, "both": episode + level, "none": []}[game]


def things_lump(count):
    data = bytearray(count * THING_SIZE)
    for index in range(count):
        if index < len(PLAYER_STARTS):
            kind = PLAYER_STARTS[index]
        elif index % DEATHMATCH_EVERY == 0:
            kind = DEATHMATCH_START
        else:
            kind = ORDINARY_THINGS[index % len(ORDINARY_THINGS)]
        x, y, angle, flags = (index * 37) % 4096, (index * 91) % 4096, (index % 8) * 45, 7
        struct.pack_into("<hhhHH", data, index * THING_SIZE, x, y, angle, kind, flags)
    return bytes(data)


def entry_names(lumps, game, maps):
    names = []
    for marker in map_markers(game, maps):
        names.append(marker)
        names.extend(MAP_LUMPS)
    names.extend(STOCK_MUSIC)
    names.extend(NEW_MUSIC)
    names.extend(SOUNDS)
    if len(names) > lumps:
        raise SystemExit(f"make_wad.py: {lumps} lumps cannot hold the {len(names)} of the maps, "
                         "music and sounds")
    index = 0
    while len(names) < lumps:
        prefix = FILLER_PREFIXES[index % len(FILLER_PREFIXES)]
        names.append((prefix + str(index))[:8])
        index += 1
    return names


def main():
    parser = argparse.ArgumentParser(description="Writes a generated WAD for the bench.")
    parser.add_argument("out")
    parser.add_argument("--lumps", type=int, required=True)
    parser.add_argument("--things", type=int, default=300)
    parser.add_argument("--game", choices=("doom1", "doom2", "both", "none"), default="doom2")
    parser.add_argument("--maps", type=int, default=None)
    parser.add_argument("--iwad", action="store_true")
    args = parser.parse_args()

    things = things_lump(args.things) if args.game != "none" else b""
    names = entry_names(args.lumps, args.game, args.maps)
    things_offset = HEADER_SIZE
    directory_offset = HEADER_SIZE + len(things)

    directory = bytearray(len(names) * ENTRY_SIZE)
    empty = struct.pack("<II", directory_offset, 0)
    with_things = struct.pack("<II", things_offset, len(things))
    for index, name in enumerate(names):
        start = index * ENTRY_SIZE
        directory[start:start + 8] = with_things if name == "THINGS" else empty
        directory[start + 8:start + 8 + len(name)] = name.encode("ascii")

    signature = b"IWAD" if args.iwad else b"PWAD"
    with open(args.out, "wb") as out:
        out.write(signature + struct.pack("<II", len(names), directory_offset))
        out.write(things)
        out.write(directory)
    sys.stdout.write(f"{len(directory)}\n")


if __name__ == "__main__":
    main()
