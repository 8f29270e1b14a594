#!/usr/bin/env python3
"""The shapes in which boards receive Doom add-ons today, built from real files and run through
the upload tester as a board runs it.

    upload_shapes_test.py TESTER BRISKA [SHAPE]   runs every shape, or the one named
    upload_shapes_test.py --list                  names the shapes, one a line (for CTest)

The real maps are read from the shared data (SHARED_DATA, which CMake sets; by default the
folder "shared" beside the repository): its real-wads/ and heretic-maps/. Freedoom's WADs and
dsda-doom's resource WAD come from their Debian packages. A shape whose files are missing here
is skipped with the reason (status 77 when run alone).

Each shape is one upload: a bare game file (a WAD, a PK3 under any name or case, a PK7), a
mod's folder as a repository's "Download ZIP" packs it, or a distribution archive (ZIP, 7z,
ARJ) holding map WADs, resource WADs, PK3s or PK7s. The checks, for each:
- the tester's status and its one line on standard error, exactly;
- a game file is left byte for byte as it was; a distribution archive gains FILE_ID.DIZ and
  keeps every other entry byte for byte;
- the description (in the description file the board names, and in the archive) is briska's
  own of the file or files a board expects described, in the order the game loads them;
- and, read from the description itself: the file named, the game, every map, and the new
  music and sounds.
"""

import dataclasses
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import typing
import zipfile
import zlib

SKIPPED = 77
FREEDOOM2 = "/usr/share/games/doom/freedoom2.wad"
DSDA_DOOM = "/usr/share/dsda-doom/dsda-doom.wad"
GLYPH = "\u25a0 "
DIZ = "FILE_ID.DIZ"
DATE = (2022, 7, 14, 12, 0, 0)
# A map WAD's lumps after its header, as Doom and Hexen maps have them.
MAP_LUMPS = {b"THINGS", b"LINEDEFS", b"SIDEDEFS", b"VERTEXES", b"SEGS", b"SSECTORS", b"NODES",
             b"SECTORS", b"REJECT", b"BLOCKMAP", b"BEHAVIOR", b"SCRIPTS"}


class Skip(Exception):
    """The shape cannot be built here: the reason."""


# ---------------------------------------------------------------------------------------------
# Real files.

class Data:
    def __init__(self, root):
        self.root = root

    def path(self, *parts):
        path = os.path.join(self.root, *parts)
        if not os.path.isfile(path):
            raise Skip(f"{path} is missing (the real data is not on this machine)")
        return path

    def viscerus(self, number):
        """One of the seven ZDoom Doom II maps taken out of a PK3's maps/ folder."""
        return self.path("real-wads", f"doomstruct--viscerus.pk3--maps_map{number:02d}.wad")

    def blasphemer(self, name):
        return self.path("heretic-maps", "blasphemer", f"{name}.wad")


def package_file(path, package):
    if not os.path.isfile(path):
        raise Skip(f"{path} is missing (Debian's {package}; tests/install-packages.sh "
                   "installs it)")
    return path


def read(path):
    with open(path, "rb") as source:
        return source.read()


def wad_lumps(data):
    """(name, bytes) of each lump of a WAD."""
    count, offset = struct.unpack_from("<II", data, 4)
    lumps = []
    for index in range(count):
        position, size, name = struct.unpack_from("<II8s", data, offset + 16 * index)
        lumps.append((name.rstrip(b"\0"), data[position:position + size]))
    return lumps


def pwad(lumps):
    body = bytearray()
    directory = bytearray()
    for name, data in lumps:
        directory += struct.pack("<II8s", 12 + len(body), len(data), name)
        body += data
    return b"PWAD" + struct.pack("<II", len(lumps), 12 + len(body)) + bytes(body + directory)


def freedoom_parts(maps):
    """From Freedoom: Phase 2, the named maps, each as a WAD of its own (the header and the
    map lumps after it), and its music and sound lumps: (maps, music, sounds), each a dict of
    name -> bytes."""
    lumps = wad_lumps(read(package_file(FREEDOOM2, "freedoom")))
    cut = {}
    music = {}
    sounds = {}
    for index, (name, data) in enumerate(lumps):
        if name.decode() in maps:
            run = [(name, data)]
            for after, after_data in lumps[index + 1:]:
                if after not in MAP_LUMPS:
                    break
                run.append((after, after_data))
            cut[name.decode()] = pwad(run)
        elif name.startswith(b"D_") and data:
            music[name.decode()] = data
        elif name.startswith(b"DS") and data:
            sounds[name.decode()] = data
    return cut, music, sounds


# ---------------------------------------------------------------------------------------------
# Archives, by the tools and the library a packer uses.

def write_zip(path, members, method=zipfile.ZIP_DEFLATED):
    """members: (name, bytes) in the order written; a name ending in / is a folder."""
    with zipfile.ZipFile(path, "w") as archive:
        for name, data in members:
            info = zipfile.ZipInfo(name, DATE)
            info.compress_type = zipfile.ZIP_STORED if name.endswith("/") else method
            info.external_attr = (0o40755 if name.endswith("/") else 0o100644) << 16
            archive.writestr(info, data)


def zip_bytes(members, work, method=zipfile.ZIP_DEFLATED):
    path = os.path.join(work, "member.zip")
    write_zip(path, members, method)
    data = read(path)
    os.unlink(path)
    return data


def spread(members, directory):
    """Writes the members as files under directory; returns their names."""
    for name, data in members:
        path = os.path.join(directory, name)
        if name.endswith("/"):
            os.makedirs(path, exist_ok=True)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(data)
    return [name for name, _ in members if not name.endswith("/")]


def write_7z(path, members, work, switches=()):
    source = tempfile.mkdtemp(dir=work)
    names = spread(members, source)
    subprocess.run(["7z", "a", "-t7z", "-bso0", "-bsp0", "-spd", *switches, os.path.abspath(path),
                    "--", *names], cwd=source, check=True)
    shutil.rmtree(source)


def rename_in_7z(data, old, new):
    """A 7z archive written with its header uncompressed, an entry renamed in place (new as
    long as old), the header's CRC and the start header's made anew."""
    offset, size = struct.unpack_from("<QQ", data, 12)
    start = 32 + offset
    header = data[start:start + size]
    old16, new16 = old.encode("utf-16-le"), new.encode("utf-16-le")
    if len(old16) != len(new16) or header.count(old16) != 1:
        raise ValueError("the name is not in the header once, or the new one is not as long")
    header = header.replace(old16, new16)
    start_header = struct.pack("<QQI", offset, size, zlib.crc32(header))
    return (data[:8] + struct.pack("<I", zlib.crc32(start_header)) + start_header
            + data[32:start] + header + data[start + size:])


def seven_zip_bytes(members, work):
    path = os.path.join(work, "member.7z")
    write_7z(path, members, work)
    data = read(path)
    os.unlink(path)
    return data


def write_arj(path, members, work):
    source = tempfile.mkdtemp(dir=work)
    names = spread(members, source)
    subprocess.run(["arj", "a", "-y", os.path.abspath(path), *names], cwd=source, check=True,
                   stdout=subprocess.DEVNULL)
    shutil.rmtree(source)


# ---------------------------------------------------------------------------------------------
# The mods the shapes hold. Each is a list of (name, bytes) as its author lays it out.

MAPINFO = (b'map MAP01 "Viscerus: The Descent"\n{\n\tmusic = "D_RUNNIN"\n}\n'
           b'map MAP02 "Viscerus: Below"\n{\n\tmusic = "D_STALKS"\n}\n')
README = b"Seven maps for Doom II, for ports that read ZDoom's map format.\r\n"
AUTHOR_DIZ = b"Viscerus - seven levels for Doom II\r\nby its author\r\n"


def viscerus_mod(data, prefix=""):
    """The PK3 layout of the map pack: MAPINFO at the top, each map a WAD in maps/."""
    members = [(prefix + "mapinfo.txt", MAPINFO)]
    members += [(f"{prefix}maps/map{n:02d}.wad", read(data.viscerus(n))) for n in range(1, 8)]
    return members


def heretic_mod(data):
    """A Heretic PK3: GAMEINFO names Heretic, three Blasphemer maps in maps/."""
    members = [("gameinfo.txt", b'iwad = "heretic.wad"\nstartuptitle = "Three Temples"\n')]
    members += [(f"maps/{name}.wad", read(data.blasphemer(name)))
                for name in ("e1m1", "e1m2", "e1m3")]
    return members


def freedoom_mod():
    """Three Freedoom maps in maps/, Freedoom's music and sounds in music/ and sounds/."""
    maps, music, sounds = freedoom_parts(("MAP01", "MAP02", "MAP03"))
    members = [("zmapinfo.txt", b'map MAP01 "Hydroelectric Plant"\n{\n\tmusic = "D_RUNNIN"\n}\n')]
    members += [(f"maps/{name.lower()}.wad", wad) for name, wad in maps.items()]
    members += [(f"music/{name.lower()}.mus", lump) for name, lump in music.items()]
    members += [(f"sounds/{name.lower()}.lmp", lump) for name, lump in sounds.items()]
    return members, len(music), len(sounds)


# ---------------------------------------------------------------------------------------------
# The shapes.

@dataclasses.dataclass
class Upload:
    name: str                      # the upload's file name
    game_file: bool                # the player loads it as it is: never written into
    # The files a board expects described, in load order: (name briska sees, bytes).
    described: list
    said: str                      # the tester's line after "briska-upload-test: NAME: "
    # Read from the description: the name on its first line, the game, every map, and the new
    # music and sounds ("No" or the count); None where briska's own reading stands alone.
    named: str
    game: str
    maps: list
    music: typing.Optional[str] = None
    sounds: typing.Optional[str] = None
    author_diz: typing.Optional[bytes] = None   # the author's FILE_ID.DIZ in the archive


VISCERUS_MAPS = [f"MAP{n:02d}" for n in range(1, 8)]
# The seven maps' things are Hexen's own (mana, Ettins, puzzle items, the starts of players 5 to
# 8), in Hexen's map format.
VISCERUS_GAME = "HEXEN"
LONGEST = "MAP06.WAD"  # the largest of the seven map WADs


def shape_bare_wad(data, upload, work):
    wad = read(data.viscerus(1))
    write_file(upload, "MAP01.WAD", wad)
    return Upload("MAP01.WAD", True, [("MAP01.WAD", wad)], "described; description in the "
                  "description file", "MAP01.WAD", VISCERUS_GAME, ["MAP01"])


def shape_zip_one_wad(data, upload, work):
    wad = read(data.path("real-wads", "dsda--analysis_test.wad"))
    write_zip(os.path.join(upload, "ANALYSIS.ZIP"),
              [("ANALYSIS.WAD", wad), ("FILE_ID.DIZ", b"A test map\r\n")])
    return Upload("ANALYSIS.ZIP", False, [("ANALYSIS.WAD", wad)],
                  "ANALYSIS.WAD described in FILE_ID.DIZ; description in the description file",
                  "ANALYSIS.WAD", "DOOM ][", ["MAP01"], author_diz=b"A test map\r\n")


def shape_7z_heretic_wad(data, upload, work):
    wad = read(data.blasphemer("e1m1"))
    write_7z(os.path.join(upload, "TEMPLE.7Z"), [("TEMPLE.WAD", wad), ("temple.txt", README)],
             work)
    return Upload("TEMPLE.7Z", False, [("TEMPLE.WAD", wad)],
                  "TEMPLE.WAD described in FILE_ID.DIZ; description in the description file",
                  "TEMPLE.WAD", "HERETIC", ["E1M1"])


def bare_pk3(data, upload, name):
    members = viscerus_mod(data)
    write_zip(os.path.join(upload, name), members)
    pk3 = read(os.path.join(upload, name))
    return Upload(name, True, [(name, pk3)], "PK3 described, left as it is; description in "
                  "the description file", name.upper(), VISCERUS_GAME, VISCERUS_MAPS)


def shape_bare_pk3(data, upload, work):
    return bare_pk3(data, upload, "viscerus.pk3")


def shape_bare_pk3_upper_case(data, upload, work):
    return bare_pk3(data, upload, "VISCERUS.PK3")


def shape_bare_pk7(data, upload, work):
    members = viscerus_mod(data)
    write_7z(os.path.join(upload, "viscerus.pk7"), members, work)
    # Described as the same mod in a ZIP, under the PK7's name.
    return Upload("viscerus.pk7", True, [("viscerus.pk7", zip_bytes(members, work,
                                                                    zipfile.ZIP_STORED))],
                  "PK7 described, left as it is; description in the description file",
                  "VISCERUS.PK7", VISCERUS_GAME, VISCERUS_MAPS)


def shape_wad_that_is_a_zip(data, upload, work):
    write_zip(os.path.join(upload, "viscerus.wad"), viscerus_mod(data))
    pk3 = read(os.path.join(upload, "viscerus.wad"))
    return Upload("viscerus.wad", True, [("viscerus.wad", pk3)], "PK3 described, left as it "
                  "is; description in the description file", "VISCERUS.WAD", VISCERUS_GAME,
                  VISCERUS_MAPS)


def shape_zip_laid_out_as_a_mod(data, upload, work):
    # Named as a ZIP, with the author's FILE_ID.DIZ even: maps/ at its top makes it a mod.
    write_zip(os.path.join(upload, "VISCERUS.ZIP"),
              [("FILE_ID.DIZ", AUTHOR_DIZ)] + viscerus_mod(data))
    pk3 = read(os.path.join(upload, "VISCERUS.ZIP"))
    return Upload("VISCERUS.ZIP", True, [("VISCERUS.ZIP", pk3)], "PK3 described, left as it "
                  "is; description in the description file", "VISCERUS.ZIP", VISCERUS_GAME,
                  VISCERUS_MAPS)


def shape_pk3_under_one_folder(data, upload, work):
    # A repository's "Download ZIP": the folder first, then everything under it.
    members = [("viscerus-main/", b"")] + viscerus_mod(data, "viscerus-main/")
    write_zip(os.path.join(upload, "viscerus-main.zip"), members)
    pk3 = read(os.path.join(upload, "viscerus-main.zip"))
    return Upload("viscerus-main.zip", True, [("viscerus-main.zip", pk3)],
                  "PK3 described, left as it is; description in the description file",
                  "VISCERUS-MAIN.ZIP", VISCERUS_GAME, VISCERUS_MAPS)


def shape_pk3_music_sounds(data, upload, work):
    members, music, sounds = freedoom_mod()
    write_zip(os.path.join(upload, "fdmusic.pk3"), members)
    pk3 = read(os.path.join(upload, "fdmusic.pk3"))
    return Upload("fdmusic.pk3", True, [("fdmusic.pk3", pk3)], "PK3 described, left as it is; "
                  "description in the description file", "FDMUSIC.PK3", "DOOM ][",
                  ["MAP01", "MAP02", "MAP03"], f"Yes, {music} new", f"Yes, {sounds} new")


def shape_heretic_pk3(data, upload, work):
    write_zip(os.path.join(upload, "temples.pk3"), heretic_mod(data))
    pk3 = read(os.path.join(upload, "temples.pk3"))
    return Upload("temples.pk3", True, [("temples.pk3", pk3)], "PK3 described, left as it is; "
                  "description in the description file", "TEMPLES.PK3", "HERETIC",
                  ["E1M1", "E1M2", "E1M3"])


def shape_generated_pk3(data, upload, work):
    # A map generator's PK3: one WAD at its top, which the game loads as a WAD of its own.
    pk3 = read(data.path("real-wads", "obsidiangen--heretic_van.pk3"))
    write_file(upload, "heretic_van.pk3", pk3)
    return Upload("heretic_van.pk3", True, [("heretic_van.pk3", pk3)], "PK3 described, left as "
                  "it is; description in the description file", "HERETIC_VAN.PK3", None,
                  [f"E1M{n}" for n in range(1, 10)])


def shape_zip_map_per_wad(data, upload, work):
    wads = [(f"map{n:02d}.wad", read(data.viscerus(n))) for n in range(1, 8)]
    members = [("viscerus.txt", README)] + list(reversed(wads))
    write_zip(os.path.join(upload, "VISCERUS.ZIP"), members)
    return Upload("VISCERUS.ZIP", False, wads, "7 map WADs described in FILE_ID.DIZ; "
                  "description in the description file", LONGEST, VISCERUS_GAME, VISCERUS_MAPS)


def shape_zip_resource_wad_first(data, upload, work):
    resource = read(package_file(DSDA_DOOM, "dsda-doom"))
    wad = read(data.path("real-wads", "dsda--analysis_test.wad"))
    write_zip(os.path.join(upload, "TESTMAP.ZIP"),
              [("dsda-doom.wad", resource), ("testmap.wad", wad), ("testmap.txt", README)])
    return Upload("TESTMAP.ZIP", False, [("testmap.wad", wad)],
                  "testmap.wad described in FILE_ID.DIZ; description in the description file",
                  "TESTMAP.WAD", "DOOM ][", ["MAP01"])


def shape_zip_music_pk3_beside_a_map_wad(data, upload, work):
    # A PK3 of music and sounds only, first by name, and the map WAD it goes with.
    members, _, _ = freedoom_mod()
    music = zip_bytes([(name, lump) for name, lump in members
                       if name.startswith(("music/", "sounds/"))], work)
    wad = read(data.viscerus(3))
    write_zip(os.path.join(upload, "MAP03.ZIP"), [("a-music.pk3", music), ("map03.wad", wad)])
    return Upload("MAP03.ZIP", False, [("map03.wad", wad)], "map03.wad described in "
                  "FILE_ID.DIZ; description in the description file", "MAP03.WAD",
                  VISCERUS_GAME, ["MAP03"])


def holding(outer, inner_name, inner, said_name, maps, game="DOOM ]["):
    return Upload(outer, False, [(inner_name, inner)], f"{said_name} described in FILE_ID.DIZ; "
                  "description in the description file", inner_name.upper(), game, maps,
                  author_diz=AUTHOR_DIZ)


def shape_zip_holding_pk3(data, upload, work):
    pk3 = zip_bytes(viscerus_mod(data), work)
    write_zip(os.path.join(upload, "VISCPK3.ZIP"),
              [("FILE_ID.DIZ", AUTHOR_DIZ), ("readme.txt", README), ("viscerus.pk3", pk3)])
    return holding("VISCPK3.ZIP", "viscerus.pk3", pk3, "viscerus.pk3", VISCERUS_MAPS,
                   VISCERUS_GAME)


def shape_zip_holding_wad_that_is_a_zip(data, upload, work):
    pk3 = zip_bytes(viscerus_mod(data), work)
    write_zip(os.path.join(upload, "VISCWAD.ZIP"),
              [("FILE_ID.DIZ", AUTHOR_DIZ), ("viscerus/viscerus.wad", pk3)])
    return holding("VISCWAD.ZIP", "viscerus.wad", pk3, "viscerus/viscerus.wad", VISCERUS_MAPS,
                   VISCERUS_GAME)


def shape_zip_holding_pk7(data, upload, work):
    members = viscerus_mod(data)
    pk7 = seven_zip_bytes(members, work)
    write_zip(os.path.join(upload, "VISCPK7.ZIP"),
              [("FILE_ID.DIZ", AUTHOR_DIZ), ("viscerus.pk7", pk7)])
    return holding("VISCPK7.ZIP", "viscerus.pk7", zip_bytes(members, work, zipfile.ZIP_STORED),
                   "viscerus.pk7", VISCERUS_MAPS, VISCERUS_GAME)


def shape_7z_holding_pk3(data, upload, work):
    pk3 = zip_bytes(heretic_mod(data), work)
    write_7z(os.path.join(upload, "TEMPLES.7Z"),
             [("FILE_ID.DIZ", AUTHOR_DIZ), ("temples.pk3", pk3), ("temples.txt", README)], work)
    return holding("TEMPLES.7Z", "temples.pk3", pk3, "temples.pk3", ["E1M1", "E1M2", "E1M3"],
                   "HERETIC")


def shape_zip_holding_generated_pk3(data, upload, work):
    pk3 = read(data.path("real-wads", "obsidiangen--hacx.pk3"))
    write_zip(os.path.join(upload, "HACXGEN.ZIP"),
              [("FILE_ID.DIZ", AUTHOR_DIZ), ("hacx.pk3", pk3)])
    return holding("HACXGEN.ZIP", "hacx.pk3", pk3, "hacx.pk3",
                   [f"MAP{n:02d}" for n in range(1, 5)], None)


def shape_arj_holding_pk3(data, upload, work):
    pk3 = zip_bytes(viscerus_mod(data), work)
    write_arj(os.path.join(upload, "VISCERUS.ARJ"),
              [("FILE_ID.DIZ", AUTHOR_DIZ), ("VISCERUS.PK3", pk3)], work)
    return holding("VISCERUS.ARJ", "VISCERUS.PK3", pk3, "VISCERUS.PK3", VISCERUS_MAPS,
                   VISCERUS_GAME)


SHAPES = {
    "bare_wad": shape_bare_wad,
    "zip_one_wad": shape_zip_one_wad,
    "7z_heretic_wad": shape_7z_heretic_wad,
    "bare_pk3": shape_bare_pk3,
    "bare_pk3_upper_case": shape_bare_pk3_upper_case,
    "bare_pk7": shape_bare_pk7,
    "wad_that_is_a_zip": shape_wad_that_is_a_zip,
    "pk3_under_one_folder": shape_pk3_under_one_folder,
    "zip_laid_out_as_a_mod": shape_zip_laid_out_as_a_mod,
    "pk3_music_sounds": shape_pk3_music_sounds,
    "heretic_pk3": shape_heretic_pk3,
    "generated_pk3": shape_generated_pk3,
    "zip_map_per_wad": shape_zip_map_per_wad,
    "zip_resource_wad_first": shape_zip_resource_wad_first,
    "zip_music_pk3_beside_a_map_wad": shape_zip_music_pk3_beside_a_map_wad,
    "zip_holding_pk3": shape_zip_holding_pk3,
    "zip_holding_wad_that_is_a_zip": shape_zip_holding_wad_that_is_a_zip,
    "zip_holding_pk7": shape_zip_holding_pk7,
    "7z_holding_pk3": shape_7z_holding_pk3,
    "zip_holding_generated_pk3": shape_zip_holding_generated_pk3,
    "arj_holding_pk3": shape_arj_holding_pk3,
}


def write_file(directory, name, data):
    with open(os.path.join(directory, name), "wb") as out:
        out.write(data)


# ---------------------------------------------------------------------------------------------
# Hostile game files, made here: each must end with a clear line and a defined status, leave
# the upload as it was (or, for a distribution archive, gain only FILE_ID.DIZ) and write
# nothing outside the tester's own directories.

@dataclasses.dataclass
class Hostile:
    name: str
    status: int
    said: str
    # The file described, when one is: (name briska sees, bytes).
    described: typing.Optional[tuple] = None


# MAP01 with player 1's start.
SMALL_MAP = pwad([(b"MAP01", b""), (b"THINGS", struct.pack("<hhhHH", 0, 0, 90, 1, 7)),
                  (b"LINEDEFS", b"")])


def zip_with_directory_cut(members, work):
    """A ZIP whose central directory is cut short: its end record points past the file."""
    data = zip_bytes(members, work)
    end = data.rfind(b"PK\x05\x06")
    return data[:end - 20] + data[end:]


def bomb_pk3(work):
    """A PK3 whose one WAD at the top claims 10 GiB (its data a few bytes of Deflate)."""
    path = os.path.join(work, "bomb.zip")
    here = os.path.dirname(os.path.abspath(__file__))
    subprocess.run([sys.executable, os.path.join(here, "make_archive.py"), "bomb", path,
                    str(1 << 20), str(10 << 30)], check=True)
    data = read(path)
    os.unlink(path)
    return data


def hostile_damaged_directory_beside_a_map(upload, work):
    broken = zip_with_directory_cut([("maps/map01.wad", SMALL_MAP)], work)
    write_zip(os.path.join(upload, "TWO.ZIP"), [("broken.pk3", broken), ("map01.wad", SMALL_MAP)])
    return Hostile("TWO.ZIP", 0, "map01.wad described in FILE_ID.DIZ; description in the "
                   "description file", ("map01.wad", SMALL_MAP))


def hostile_bare_pk3_with_damaged_directory(upload, work):
    write_file(upload, "BROKEN.PK3", zip_with_directory_cut([("maps/map01.wad", SMALL_MAP)],
                                                            work))
    return Hostile("BROKEN.PK3", 1, "damaged archive")


def hostile_bomb_inside_a_pk3(upload, work):
    write_zip(os.path.join(upload, "BOMB.ZIP"), [("bomb.pk3", bomb_pk3(work)),
                                                 ("keep.wad", SMALL_MAP)])
    return Hostile("BOMB.ZIP", 0, "keep.wad described in FILE_ID.DIZ; description in the "
                   "description file", ("keep.wad", SMALL_MAP))


def hostile_many_entries_in_a_pk3(upload, work):
    path = os.path.join(upload, "MANY.PK3")
    with zipfile.ZipFile(path, "w") as archive:
        archive.writestr("maps/map01.wad", SMALL_MAP)
        for number in range(100000):
            archive.writestr(f"sprites/s{number}.png", b"")
    return Hostile("MANY.PK3", 0, "holds more than 65536 entries, more than the tester lists; "
                   "left as it is")


def hostile_climbing_name_in_a_pk3(upload, work):
    write_zip(os.path.join(upload, "CLIMB.PK3"), [("maps/map01.wad", SMALL_MAP),
                                                  ("../evil.txt", b"planted\n")])
    return Hostile("CLIMB.PK3", 0, "entry that climbs out of its directory (../evil.txt), "
                   "left as it is")


def hostile_climbing_name_in_a_pk7_in_a_zip(upload, work):
    # 7z stores no such name: one of the same length is changed in its header.
    path = os.path.join(work, "climb.7z")
    write_7z(path, [("maps/map01.wad", SMALL_MAP), ("xx/evil.txt", b"planted\n")], work,
             ("-mhc=off",))
    pk7 = rename_in_7z(read(path), "xx", "..")
    write_zip(os.path.join(upload, "CLIMB7.ZIP"), [("climb.pk7", pk7)])
    return Hostile("CLIMB7.ZIP", 0, "entry that climbs out of its directory (../evil.txt), "
                   "left as it is")


def hostile_control_bytes_in_the_name(upload, work):
    write_zip(os.path.join(upload, "\x1b[2J.pk3"), [("maps/map01.wad", SMALL_MAP)])
    pk3 = read(os.path.join(upload, "\x1b[2J.pk3"))
    return Hostile("\x1b[2J.pk3", 0, "PK3 described, left as it is; description in the "
                   "description file", ("_[2J.pk3", pk3))


def hostile_pk7_over_the_limit(upload, work):
    write_7z(os.path.join(upload, "BIG.PK7"), [("maps/map01.wad", SMALL_MAP),
                                               ("music/d_runnin.mus", bytes(4096))], work)
    return Hostile("BIG.PK7", 0, f"the PK7 unpacks to {len(SMALL_MAP) + 4096} bytes, over the "
                   "limit of 1024, left as it is")


HOSTILE = {
    "hostile_damaged_directory_beside_a_map": hostile_damaged_directory_beside_a_map,
    "hostile_bare_pk3_with_damaged_directory": hostile_bare_pk3_with_damaged_directory,
    "hostile_bomb_inside_a_pk3": hostile_bomb_inside_a_pk3,
    "hostile_many_entries_in_a_pk3": hostile_many_entries_in_a_pk3,
    "hostile_climbing_name_in_a_pk3": hostile_climbing_name_in_a_pk3,
    "hostile_climbing_name_in_a_pk7_in_a_zip": hostile_climbing_name_in_a_pk7_in_a_zip,
    "hostile_control_bytes_in_the_name": hostile_control_bytes_in_the_name,
    "hostile_pk7_over_the_limit": hostile_pk7_over_the_limit,
}
# The limit each hostile case runs under, where it is not the default.
HOSTILE_LIMITS = {"hostile_pk7_over_the_limit": "1K"}


# ---------------------------------------------------------------------------------------------
# Reading what the tester left.

def archive_members(path, work):
    """{name: bytes} of every file in an archive, read by unzip's peer zipfile or by 7z."""
    if read(path)[:2] == b"PK":
        with zipfile.ZipFile(path) as archive:
            return {info.filename: archive.read(info) for info in archive.infolist()
                    if not info.is_dir()}
    out = tempfile.mkdtemp(dir=work)
    subprocess.run(["7z", "x", "-bso0", "-bsp0", "-spd", f"-o{out}", "--", path], check=True)
    found = {}
    for top, _, files in os.walk(out):
        for name in files:
            full = os.path.join(top, name)
            found[os.path.relpath(full, out)] = read(full)
    shutil.rmtree(out)
    return found


def briska_description(briska, files, author_diz, work):
    """What briska itself writes for these files, given in this order, with the author's
    description before it."""
    place = tempfile.mkdtemp(dir=work)
    arguments = []
    for index, (name, data) in enumerate(files):
        os.mkdir(os.path.join(place, str(index)))
        write_file(os.path.join(place, str(index)), name, data)
        arguments.append(f"{index}/{name}")
    if author_diz is not None:
        write_file(place, DIZ, author_diz)
    status = subprocess.run([briska, *arguments], cwd=place, stdout=subprocess.DEVNULL).returncode
    if status != 0 or not os.path.isfile(os.path.join(place, DIZ)):
        return f"briska itself ends with status {status} on them".encode()
    return read(os.path.join(place, DIZ))


def description_facts(text):
    """The first line's name, the game, the maps, the music and sounds values."""
    lines = text.decode("cp437").split("\r\n")
    values = {}
    maps = []
    in_replaces = False
    for line in lines:
        if not line.startswith(GLYPH):
            in_replaces = False
            continue
        label, _, value = line[2:].partition(":")
        if len(label) == 16 and label.strip() and not label.startswith(">"):
            values[label.strip()] = value.strip()
            in_replaces = label.strip() == "Replaces"
            if in_replaces:
                maps += [word for word in value.split() if word.strip(">")]
        elif in_replaces and not line.startswith(GLYPH + "Player"):
            maps += [word for word in line[2:].split() if word.strip(">")]
        else:
            in_replaces = False
    return values, maps


# ---------------------------------------------------------------------------------------------
# One shape.

def run_shape(name, tester, briska, data):
    """Builds and checks one shape: the failures, as lines."""
    work = tempfile.mkdtemp()
    failures = []
    try:
        board = os.path.join(work, "board")
        upload_dir = os.path.join(work, "upload")
        temporary = os.path.join(work, "tmp")
        for directory in (board, upload_dir, temporary):
            os.mkdir(directory)
        shape = SHAPES[name](data, upload_dir, work)
        upload = os.path.join(upload_dir, shape.name)
        before = read(upload)
        members_before = None if shape.game_file else archive_members(upload, work)
        description_file = os.path.join(board, "description")
        environment = dict(os.environ, TMPDIR=temporary, BRISKA=briska, LC_ALL="C")
        run = subprocess.run([tester, f"--description={description_file}",
                              os.path.join("..", "upload", shape.name)], cwd=board,
                             env=environment, stdin=subprocess.DEVNULL, capture_output=True)
        said = run.stderr.decode("utf-8", "replace")
        expected_said = f"briska-upload-test: {shape.name}: {shape.said}\n"
        if run.returncode != 0:
            failures.append(f"status {run.returncode}, expected 0")
        if said != expected_said:
            failures.append(f"the tester said {said!r}, expected {expected_said!r}")
        if run.stdout:
            failures.append(f"the tester wrote {run.stdout!r} on standard output")
        if not os.path.isfile(description_file):
            failures.append("no description file")
            return failures
        description = read(description_file)
        expected = briska_description(briska, shape.described, shape.author_diz, work)
        if description != expected:
            failures.append("the description is not briska's own of "
                            + ", ".join(name for name, _ in shape.described)
                            + f":\n{description.decode('cp437')}\nexpected:\n"
                            + expected.decode("cp437"))
        values, maps = description_facts(description)
        checks = (("WAD Filename", shape.named), ("Version", shape.game),
                  ("New Music", shape.music), ("New Sounds", shape.sounds))
        for label, wanted in checks:
            if label == "WAD Filename" and wanted is not None:
                wanted = wanted[:13]
            if wanted is not None and values.get(label) != wanted:
                failures.append(f"{label} is {values.get(label)!r}, expected {wanted!r}")
        if shape.maps is not None and maps != shape.maps:
            failures.append(f"Replaces {maps}, expected {shape.maps}")
        after = read(upload)
        if shape.game_file:
            if after != before:
                failures.append("the game file was changed")
        else:
            members = archive_members(upload, work)
            if members.get(DIZ) != description:
                failures.append("FILE_ID.DIZ in the archive is not the description")
            author = members_before.pop(DIZ, None)
            members.pop(DIZ, None)
            # A solid 7z keeps the uploader's FILE_ID.DIZ under the name FILE_ID.OLD.
            if shape.name.upper().endswith(".7Z") and author is not None:
                if members.pop("FILE_ID.OLD", None) != author:
                    failures.append("the uploader's FILE_ID.DIZ is not kept as FILE_ID.OLD")
            if members != members_before:
                failures.append("the archive's other entries changed")
        left = sorted(os.listdir(board)) + sorted(os.listdir(temporary))
        if left != ["description"]:
            failures.append(f"left behind: {left}")
        if sorted(os.listdir(upload_dir)) != [shape.name]:
            failures.append(f"beside the upload: {sorted(os.listdir(upload_dir))}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return failures


def run_hostile(name, tester, briska):
    """Builds and checks one hostile case: the failures, as lines."""
    work = tempfile.mkdtemp()
    failures = []
    try:
        board, upload_dir, temporary = (os.path.join(work, part)
                                        for part in ("board", "upload", "tmp"))
        for directory in (board, upload_dir, temporary):
            os.mkdir(directory)
        case = HOSTILE[name](upload_dir, work)
        upload = os.path.join(upload_dir, case.name)
        before = read(upload)
        game_file = case.name.lower().endswith((".pk3", ".pk7"))
        description_file = os.path.join(board, "description")
        environment = dict(os.environ, TMPDIR=temporary, BRISKA=briska, LC_ALL="C")
        if name in HOSTILE_LIMITS:
            environment["BRISKA_UPLOAD_WAD_LIMIT"] = HOSTILE_LIMITS[name]
        run = subprocess.run([tester, f"--description={description_file}", "--",
                              os.path.join("..", "upload", case.name)], cwd=board,
                             env=environment, stdin=subprocess.DEVNULL, capture_output=True)
        said = run.stderr.decode("utf-8", "replace")
        label = case.name.replace("\x1b", "\\x1b")
        if run.returncode != case.status:
            failures.append(f"status {run.returncode}, expected {case.status} ({said.strip()})")
        if not said.startswith(f"briska-upload-test: {label}: {case.said}") or said.count(
                "\n") != 1:
            failures.append(f"the tester said {said!r}, not {case.said!r}")
        if case.described is not None:
            expected = briska_description(briska, [case.described], None, work)
            if not os.path.isfile(description_file) or read(description_file) != expected:
                failures.append("the description is not briska's own of " + case.described[0])
        elif os.path.exists(description_file):
            failures.append("a description was written")
        if game_file or case.described is None:
            if read(upload) != before:
                failures.append("the upload was changed")
        left = sorted(set(os.listdir(board)) - {"description"}) + sorted(os.listdir(temporary))
        if left or sorted(os.listdir(upload_dir)) != [case.name]:
            failures.append(f"left behind: {left}, beside the upload: {os.listdir(upload_dir)}")
        for top, _, files in os.walk(work):
            if "evil.txt" in files:
                failures.append(f"a planted entry was unpacked into {top}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return failures


def main(arguments):
    if arguments[:1] == ["--list"]:
        print("\n".join([*SHAPES, *HOSTILE]))
        return 0
    tester, briska = os.path.abspath(arguments[0]), os.path.abspath(arguments[1])
    here = os.path.dirname(os.path.abspath(__file__))
    data = Data(os.environ.get("SHARED_DATA") or os.path.join(here, "..", "..", "..", "shared"))
    names = arguments[2:] or [*SHAPES, *HOSTILE]
    failed = skipped = 0
    for name in names:
        try:
            if name in HOSTILE:
                failures = run_hostile(name, tester, briska)
            else:
                failures = run_shape(name, tester, briska, data)
        except Skip as reason:
            print(f"SKIP: {name}: {reason}")
            skipped += 1
            continue
        for failure in failures:
            print(f"FAIL {name}: {failure}")
        failed += bool(failures)
    if failed:
        print(f"{failed} of {len(names)} shapes failed")
        return 1
    if skipped == len(names):
        return SKIPPED
    print(f"{len(names) - skipped} shapes passed, {skipped} skipped")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
