#!/usr/bin/env python3
"""Writes demo/KEEP.WAD: a tiny Doom II PWAD with one map (MAP01), player starts 1 to 4, six
deathmatch starts and two replaced music lumps. Run it again to remake the committed file."""
import os
import struct

def wad(lumps):
    data = b""
    directory = b""
    for name, body in lumps:
        offset = 12 + len(data) if body else 0
        data += body
        directory += struct.pack("<II", offset, len(body)) + name.encode("ascii").ljust(8, b"\0")
    return b"PWAD" + struct.pack("<II", len(lumps), 12 + len(data)) + data + directory

def things(types):
    # x, y, angle, type, flags: the starts stand in a row, all facing east.
    return b"".join(struct.pack("<hhhHH", 64 * i, 0, 0, t, 7) for i, t in enumerate(types))

lumps = [
    ("MAP01", b""),
    ("THINGS", things([1, 2, 3, 4] + [11] * 6)),
    ("D_RUNNIN", b"MUS\x1a"),
    ("D_STALKS", b"MUS\x1a"),
]
here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "KEEP.WAD"), "wb") as out:
    out.write(wad(lumps))
