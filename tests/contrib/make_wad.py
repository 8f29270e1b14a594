#!/usr/bin/env python3
"""Writes a small WAD file for the tests.

    make_wad.py OUT SIGNATURE LUMP...

SIGNATURE is the first four bytes (PWAD, IWAD, or anything else for a refused file). Each
LUMP is a lump name with no data (MAP01, E1M1, D_RUNNIN, DSPISTOL, ...) or
THINGS:TYPE,TYPE,... for a THINGS lump holding one 10-byte record per thing type.
"""
import struct
import sys


def main(arguments):
    out, signature, lumps = arguments[0], arguments[1].encode("ascii"), arguments[2:]
    data = bytearray()
    directory = bytearray()
    for lump in lumps:
        name, _, things = lump.partition(":")
        offset = 12 + len(data)
        if things:
            for index, thing_type in enumerate(int(t) for t in things.split(",")):
                data += struct.pack("<hhhHH", 32 * index, 64, 90, thing_type, 7)
        directory += struct.pack("<II8s", offset, 12 + len(data) - offset,
                                 name.encode("ascii"))
    header = signature + struct.pack("<II", len(lumps), 12 + len(data))
    with open(out, "wb") as wad:
        wad.write(header + data + directory)


if __name__ == "__main__":
    main(sys.argv[1:])
