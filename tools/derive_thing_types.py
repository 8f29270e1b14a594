#!/usr/bin/env python3
"""Derives the thing types of each game from the games' own sources, for the game verdict's test.

    python3 tools/derive_thing_types.py CHOCOLATE_DOOM GZDOOM > tests/wad_description/game_thing_types.txt

CHOCOLATE_DOOM is a checkout of github.com/chocolate-doom/chocolate-doom, GZDOOM one of
github.com/ZDoom/gzdoom (only their text is read; nothing is built). For Doom, Heretic, Hexen and
Strife it takes the doomednum of every entry of src/GAME/info.c, adds the types that the game's
map loader places itself instead (the numbers below, from P_SpawnMapThing in src/GAME/p_mobj.c
and, for Hexen's polyobject spots, src/hexen/p_local.h), and writes them as ranges; "engine" are
the editor numbers of gzdoom's wadsrc/static/mapinfo/common.txt DoomEdNums, which ZDoom ports
give every game. The test (tests/wad_description/game_verdict_test.cpp) checks the table of
wad_description/game_verdict.h against the written file.
"""

import os
import re
import sys

# The types each map loader handles itself rather than through the thing table.
LOADER_TYPES = {
    # Players 1 to 4, the deathmatch start.
    "doom": [(1, 4), (11, 11)],
    # And D'Sparil's spots, the ambient sounds.
    "heretic": [(1, 4), (11, 11), (56, 56), (1200, 1299)],
    # And the polyobject anchor and spawn spots (PO_ANCHOR_TYPE and the two after it), the sound
    # sequences, the starts of players 5 to 8.
    "hexen": [(1, 4), (11, 11), (1400, 1409), (3000, 3002), (9100, 9103)],
    # Players 1 to 8, the deathmatch start.
    "strife": [(1, 8), (11, 11)],
}

DOOMEDNUM = re.compile(r"(-?\d+)\s*,\s*//\s*doomednum", re.IGNORECASE)
EDITOR_NUMBER = re.compile(r"^\s*(\d+)\s*=", re.MULTILINE)


def read(path):
    with open(path, encoding="latin-1") as source:
        return source.read()


def ranges(numbers):
    out = []
    for number in sorted(numbers):
        if out and out[-1][1] == number - 1:
            out[-1][1] = number
        else:
            out.append([number, number])
    return " ".join(str(a) if a == b else f"{a}-{b}" for a, b in out)


def game_types(chocolate, game):
    numbers = {int(n) for n in DOOMEDNUM.findall(read(os.path.join(chocolate, "src", game, "info.c")))}
    numbers = {n for n in numbers if n >= 0}  # -1: a thing no map places
    for first, last in LOADER_TYPES[game]:
        numbers.update(range(first, last + 1))
    return numbers


def engine_types(gzdoom):
    text = read(os.path.join(gzdoom, "wadsrc", "static", "mapinfo", "common.txt"))
    block = text[text.index("DoomEdNums"):]
    block = block[block.index("{") + 1:block.index("\n}")]
    return {int(n) for n in EDITOR_NUMBER.findall(block)}


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[2].strip())
    chocolate, gzdoom = sys.argv[1:]
    print("# Thing types per game: derived by tools/derive_thing_types.py from chocolate-doom's")
    print("# src/*/info.c and map loaders and gzdoom's wadsrc/static/mapinfo/common.txt.")
    for game in ("doom", "heretic", "hexen", "strife"):
        print(game, ranges(game_types(chocolate, game)))
    print("engine", ranges(engine_types(gzdoom)))


if __name__ == "__main__":
    main()
