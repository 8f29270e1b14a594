#!/usr/bin/env python3
"""Writes a PK3 of a WAD laid out as a mod's author packs one: each map (marker and map lumps)
in a WAD of its own under maps/, renamed after the map, each D_ lump under music/ and each DS
lump under sounds/, beside a MAPINFO, every entry compressed with Deflate.

    make_pk3.py WAD PK3

Prints the number of map entries."""
import struct
import sys
import zipfile

MAP_LUMPS = {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS", "SSECTORS", "NODES",
             "SECTORS", "REJECT", "BLOCKMAP", "BEHAVIOR"}


def lumps_of(data):
    count, offset = struct.unpack("<II", data[4:12])
    for i in range(count):
        start, size, raw = struct.unpack("<II8s", data[offset + 16 * i:offset + 16 * i + 16])
        yield raw.split(b"\0")[0].decode("latin-1"), data[start:start + size]


def wad_of(lumps):
    header_size = 12
    body = b""
    directory = b""
    for name, data in lumps:
        directory += struct.pack("<II8s", header_size + len(body), len(data),
                                 name.encode("latin-1"))
        body += data
    return b"PWAD" + struct.pack("<II", len(lumps), header_size + len(body)) + body + directory


def main():
    wad_path, pk3_path = sys.argv[1:3]
    with open(wad_path, "rb") as wad:
        lumps = list(lumps_of(wad.read()))
    maps = 0
    with zipfile.ZipFile(pk3_path, "w", zipfile.ZIP_DEFLATED) as pk3:
        pk3.writestr("mapinfo.txt", "map MAP01 \"Entryway\" {}\n")
        i = 0
        while i < len(lumps):
            name, data = lumps[i]
            if name.startswith("MAP") and len(name) == 5:
                map_lumps = [("HEADER", b"")]
                while i + 1 < len(lumps) and lumps[i + 1][0] in MAP_LUMPS:
                    i += 1
                    map_lumps.append(lumps[i])
                pk3.writestr("maps/%s.wad" % name.lower(), wad_of(map_lumps))
                maps += 1
            elif name.startswith("D_"):
                pk3.writestr("music/%s.mus" % name.lower(), data)
            elif name.startswith("DS"):
                pk3.writestr("sounds/%s.lmp" % name.lower(), data)
            i += 1
    print(maps)


if __name__ == "__main__":
    main()
