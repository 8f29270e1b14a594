#!/usr/bin/env python3
"""Writes a PWAD whose last map is a UDMF map, and its TEXTMAP's bytes on their own.

    make_udmf_wad.py WAD TEXTMAP --bytes N

The WAD holds MAP01, a Doom-format map (its marker and ten map lumps, a THINGS lump of a few
starts), then MAP02 in UDMF: its marker, a TEXTMAP of about N bytes, and ENDMAP. The TEXTMAP is
text as a map editor writes it: a namespace, then vertices, linedefs, sidedefs, sectors and
things, one key per line, with a comment before each block. One thing in eight is a player or
deathmatch start. TEXTMAP gets the same text, so that a text tool can be run on the same bytes.

Prints the number of player and deathmatch starts in the TEXTMAP.
"""

import argparse
import struct

HEADER_SIZE = 12
ENTRY_SIZE = 16
DOOM_MAP_LUMPS = ("THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS", "SSECTORS", "NODES",
                  "SECTORS", "REJECT", "BLOCKMAP")
STARTS = (1, 2, 3, 4, 11, 11, 11, 11)
ORDINARY_THINGS = (3004, 9, 3001, 2035, 2014, 2011, 48)
STARTS_EVERY = 8  # one start among this many things


def block(kind, index, keys):
    lines = [f"{kind} // {index}", "{"]
    lines += [f"{key} = {value};" for key, value in keys]
    return "\n".join(lines) + "\n}\n\n"


def textmap(size):
    parts = ['namespace = "zdoom";\n\n']
    total = len(parts[0])
    index = 0
    starts = 0
    while total < size:
        x, y = (index * 37) % 8192 - 4096, (index * 91) % 8192 - 4096
        if index % STARTS_EVERY == 0:
            kind = STARTS[(index // STARTS_EVERY) % len(STARTS)]
            starts += 1
        else:
            kind = ORDINARY_THINGS[index % len(ORDINARY_THINGS)]
        chunk = (
            block("vertex", index, [("x", f"{x}.000"), ("y", f"{y}.000")]) +
            block("linedef", index, [("v1", index), ("v2", index + 1), ("sidefront", index),
                                     ("blocking", "true"), ("id", index % 100)]) +
            block("sidedef", index, [("sector", index % 500), ("texturemiddle", '"STARTAN2"'),
                                     ("offsetx", index % 64)]) +
            block("sector", index, [("heightfloor", 0), ("heightceiling", 128),
                                    ("texturefloor", '"FLOOR4_8"'),
                                    ("textureceiling", '"CEIL3_5"'), ("lightlevel", 160)]) +
            block("thing", index, [("x", f"{x}.000"), ("y", f"{y}.000"), ("angle", 90),
                                   ("type", kind), ("skill1", "true"), ("skill2", "true"),
                                   ("skill3", "true"), ("single", "true"), ("coop", "true"),
                                   ("dm", "true")]))
        parts.append(chunk)
        total += len(chunk)
        index += 1
    return "".join(parts).encode("ascii"), starts


def main():
    parser = argparse.ArgumentParser(description="Writes a PWAD whose last map is UDMF.")
    parser.add_argument("wad")
    parser.add_argument("textmap")
    parser.add_argument("--bytes", type=int, required=True)
    args = parser.parse_args()

    text, starts = textmap(args.bytes)
    things = b"".join(struct.pack("<hhhHH", 64 * i, 0, 0, kind, 7)
                      for i, kind in enumerate((1, 2, 3, 4, 11)))
    lumps = [("MAP01", b"")] + [(name, things if name == "THINGS" else b"")
                                 for name in DOOM_MAP_LUMPS]
    lumps += [("MAP02", b""), ("TEXTMAP", text), ("ENDMAP", b"")]

    data = bytearray()
    directory = bytearray()
    for name, lump in lumps:
        offset = HEADER_SIZE + len(data) if lump else 0
        data += lump
        directory += struct.pack("<II8s", offset, len(lump), name.encode("ascii"))
    with open(args.wad, "wb") as out:
        out.write(b"PWAD" + struct.pack("<II", len(lumps), HEADER_SIZE + len(data)))
        out.write(data)
        out.write(directory)
    with open(args.textmap, "wb") as out:
        out.write(text)
    print(starts)


if __name__ == "__main__":
    main()
