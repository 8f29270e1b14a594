#!/usr/bin/env python3
"""Runs briska on real maps, one map per WAD, and checks the game it names.

    python3 tools/check_real_maps.py BRISKA [--blasphemer LEVELS] [--real-wads FOLDER]
                                            [--baseline OLD_BRISKA]

- Freedoom's and FreeDM's WADs (Debian's freedoom and freedm packages, /usr/share/games/doom):
  the whole WADs, and each of their maps cut out into a PWAD of its own (the marker and the run
  of map lumps after it), must be described as DOOM I (E#M# maps) or DOOM ][ (MAP## maps) and,
  with --baseline, byte for byte as the baseline briska (an earlier build) describes them.
- With --blasphemer, every WAD in LEVELS (the levels/ folder of Blasphemer, the free Heretic
  game: github.com/GeorgePieVG/blasphemer) must be described as HERETIC.
- With --real-wads, every WAD in FOLDER (the shared folder of real WADs made by other people,
  whose README.md names each file's source; a .pk3 there holds one WAD, which is described)
  must get its true game: HERETIC, HEXEN or STRIFE for those games, DOOM I or DOOM ][ by its
  markers for Doom, Doom II, Chex Quest, HacX and Harmony; but the WADs of KNOWN_MISSES, whose
  maps hold nothing that tells their game, which must be described as Doom's by their markers.
  It prints the table of true games against what briska says.

Not part of CI: it needs those WADs on the machine. Prints one line per WAD that fails and a
summary, and ends with status 1 when any failed.
"""

import argparse
import collections
import os
import re
import struct
import subprocess
import sys
import tempfile
import zipfile

FREEDOOM = "/usr/share/games/doom"
FREEDOOM_WADS = ("freedoom1.wad", "freedoom2.wad", "freedm.wad")
MAP_LUMPS = ("THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS", "SSECTORS", "NODES",
             "SECTORS", "REJECT", "BLOCKMAP", "BEHAVIOR")
VERSION_LABEL = b"\xfe Version         : "


def directory(data):
    count, offset = struct.unpack_from("<II", data, 4)
    entries = []
    for index in range(count):
        position, size, name = struct.unpack_from("<II8s", data, offset + 16 * index)
        entries.append((name.split(b"\0")[0].decode("latin-1"), position, size))
    return entries


def is_marker(name):
    episode = len(name) == 4 and name[0] == "E" and name[2] == "M" and name[1] in "123456789" \
        and name[3] in "123456789"
    level = len(name) == 5 and name.startswith("MAP") and name[3:].isdigit() and name[3:] != "00"
    return episode or level


def write_wad(path, lumps):
    """A PWAD of (name, data) lumps, its directory at the end."""
    body = bytearray()
    entries = bytearray()
    for name, data in lumps:
        entries += struct.pack("<II8s", 12 + len(body), len(data), name.encode("latin-1"))
        body += data
    with open(path, "wb") as out:
        out.write(b"PWAD" + struct.pack("<II", len(lumps), 12 + len(body)) + body + entries)


def split_maps(wad_path, out_dir):
    """Each map of the WAD as a PWAD of its own; yields (map name, path)."""
    with open(wad_path, "rb") as wad:
        data = wad.read()
    entries = directory(data)
    for index, (name, _, _) in enumerate(entries):
        if not is_marker(name):
            continue
        lumps = [(name, b"")]
        place = -1
        for lump, position, size in entries[index + 1:]:
            if lump not in MAP_LUMPS or MAP_LUMPS.index(lump) <= place:
                break
            place = MAP_LUMPS.index(lump)
            lumps.append((lump, data[position:position + size]))
        path = os.path.join(out_dir, f"{os.path.basename(wad_path)[:-4]}-{name}.wad")
        write_wad(path, lumps)
        yield name, path


# The game each real WAD is for, by the source of its file (see the folder's README.md): the
# game folder of Obsidian's prefabs, the header that a WadC example includes, a few named here.
OBSIDIAN_GAMES = {"heretic": "Heretic", "hexen": "Hexen", "strife": "Strife",
                  "chex": "Chex/HacX/Harmony", "hacx": "Chex/HacX/Harmony",
                  "harmony": "Chex/HacX/Harmony"}
WADC_HEADERS = {"heretic.h": "Heretic", "hexen.h": "Hexen", "strife.h": "Strife"}
NAMED_GAMES = {
    # Hexen maps: their things are Hexen's own throughout (mana, Ettins, puzzle items, the
    # starts of players 5 to 8 as 9100 to 9103), though the README calls them Doom II's.
    **{f"doomstruct--viscerus.pk3--maps_map0{n}.wad": "Hexen" for n in range(1, 8)},
    # A Hexen-format map whose __EUREKA lump names Hexen.
    "wadptr--hxpackable.wad": "Hexen",
    "obsidiangen--heretic_single_zd.pk3": "Heretic",
    "obsidiangen--heretic_van.pk3": "Heretic",
    "obsidiangen--chex3.pk3": "Chex/HacX/Harmony",
    "obsidiangen--hacx.pk3": "Chex/HacX/Harmony",
    "obsidiangen--harmony.pk3": "Chex/HacX/Harmony",
}
VERSIONS = {"Heretic": "HERETIC", "Hexen": "HEXEN", "Strife": "STRIFE"}

# The WADs whose maps hold nothing that tells their game: no thing, only starts, only things of
# every game or of none, or (Heretic) only numbers that Doom has too on MAPxx maps, which the
# level markers then make Doom's. They are described as Doom's by their markers.
KNOWN_MISSES = {
    "Heretic": ["bridge_narrow", "cage_small_cage", "cage_stand_cage", "cage_wall_cage",
                "data_HER_EXIT", "decor_barrels", "decor_chandelier", "decor_coffin",
                "decor_crates1", "decor_fountain", "decor_pillar1", "decor_pillar2",
                "decor_Cran_Heretic_Chariot", "joiner_door2", "joiner_remote1",
                "picture_wall_torch", "skybox_castle_skybox", "skybox_demense_skybox",
                "stairs_wide_3x1", "start_closet2", "teleporter_closet2", "teleporter_pad2",
                "wall_torches"],
    "Hexen": ["door_arch_curved", "exit_closet1", "exit_closet2", "fence_fence_16",
              "fence_gtd_pillar", "fence_posts", "joiner_gtd_basic_L", "start_basic",
              "start_closet1", "wall_wall_16", "wadptr--hxpackable.wad"],
    "Strife": ["data_CONVERSATIONS", "door_arch_plain", "door_barred_arch", "exit_closet1",
               "exit_sw_strife", "fence_bars_16", "fence_beam", "joiner_door2",
               "wadc--strife_ex.wad"],
}


def known_miss(game, name):
    for miss in KNOWN_MISSES.get(game, []):
        if name == miss or name == f"obsidian--{game.lower()}_{miss}.wad":
            return True
    return False


def lump(data, wanted):
    """The data of the first lump named `wanted`, or None."""
    for name, position, size in directory(data):
        if name == wanted:
            return data[position:position + size]
    return None


def true_game(name, data):
    if name in NAMED_GAMES:
        return NAMED_GAMES[name]
    if name.startswith("obsidian--"):
        return OBSIDIAN_GAMES.get(name[len("obsidian--"):].split("_")[0], "Doom")
    if name.startswith("wadc--"):
        source = (lump(data, "WADCSRC") or b"").decode("latin-1")
        for header in re.findall(r'#"([^"]+)"', source):
            if header in WADC_HEADERS:
                return WADC_HEADERS[header]
    return "Doom"


def doom_version(data):
    """The first version line that Doom's markers give."""
    names = [name for name, _, _ in directory(data)]
    episodes = any(is_marker(n) and n.startswith("E") for n in names)
    levels = any(is_marker(n) and n.startswith("MAP") for n in names)
    return "DOOM ][" if levels and not episodes else "DOOM I"


def real_wads(folder, scratch):
    """(file name, path of the WAD to describe, its bytes) for each WAD of the folder."""
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if name.endswith(".wad"):
            with open(path, "rb") as wad:
                yield name, path, wad.read()
        elif name.endswith(".pk3"):
            with zipfile.ZipFile(path) as archive:
                inner = [entry for entry in archive.namelist() if entry.lower().endswith(".wad")]
                data = archive.read(inner[0])
            unpacked = os.path.join(scratch, name[:-4] + ".wad")
            with open(unpacked, "wb") as wad:
                wad.write(data)
            yield name, unpacked, data


def describe(briska, wad_path, work):
    """briska's console output on the WAD, run in an empty work directory."""
    for name in os.listdir(work):
        os.remove(os.path.join(work, name))
    return subprocess.run([briska, wad_path], cwd=work, stdout=subprocess.PIPE, check=True,
                          stdin=subprocess.DEVNULL).stdout


def version(output):
    for line in output.split(b"\r\n"):
        if line.startswith(VERSION_LABEL):
            return line[len(VERSION_LABEL):].decode("latin-1")
    return "(no version line)"


def main():
    parser = argparse.ArgumentParser(description="Runs briska on real maps, one map per WAD.")
    parser.add_argument("briska")
    parser.add_argument("--blasphemer", metavar="LEVELS")
    parser.add_argument("--real-wads", metavar="FOLDER")
    parser.add_argument("--baseline", metavar="OLD_BRISKA")
    args = parser.parse_args()
    briska = os.path.abspath(args.briska)
    baseline = os.path.abspath(args.baseline) if args.baseline else None

    failures = 0
    summary = []
    with tempfile.TemporaryDirectory() as scratch:
        work = os.path.join(scratch, "work")
        maps = os.path.join(scratch, "maps")
        os.mkdir(work)
        os.mkdir(maps)

        def check(label, path, expected, compare=True):
            nonlocal failures
            output = describe(briska, path, work)
            found = version(output)
            problem = None
            if found != expected:
                problem = f"says {found}, not {expected}"
            elif compare and baseline and output != describe(baseline, path, work):
                problem = "is described otherwise than by the baseline"
            if problem:
                failures += 1
                print(f"{label}: {problem}")
            return problem is None

        for wad in FREEDOOM_WADS:
            path = os.path.join(FREEDOOM, wad)
            if not os.path.exists(path):
                print(f"{path} is missing (Debian's freedoom and freedm packages)")
                failures += 1
                continue
            check(wad, path, "DOOM ][" if wad != "freedoom1.wad" else "DOOM I")
            passed = total = 0
            for name, map_path in split_maps(path, maps):
                total += 1
                passed += check(f"{wad} {name}", map_path,
                                "DOOM I" if name.startswith("E") else "DOOM ][")
            summary.append(f"{wad}: {passed} of {total} maps as before")
        if args.blasphemer:
            levels = sorted(n for n in os.listdir(args.blasphemer) if n.lower().endswith(".wad"))
            passed = sum(check(f"blasphemer {n}", os.path.abspath(os.path.join(args.blasphemer, n)),
                                  "HERETIC", compare=False)
                         for n in levels)
            summary.append(f"Blasphemer: {passed} of {len(levels)} levels HERETIC")
        if args.real_wads:
            table = collections.defaultdict(collections.Counter)
            for name, path, data in real_wads(os.path.abspath(args.real_wads), scratch):
                game = true_game(name, data)
                if game in VERSIONS and not known_miss(game, name):
                    expected = VERSIONS[game]
                else:
                    expected = doom_version(data)
                output = describe(briska, path, work)
                table[game][version(output)] += 1
                check(name, path, expected, compare=False)
            summary.append("Real WADs, true game: what briska says")
            for game in ("Doom", "Chex/HacX/Harmony", "Heretic", "Hexen", "Strife"):
                said = ", ".join(f"{v} {n}" for v, n in sorted(table[game].items()))
                summary.append(f"  {game}: {sum(table[game].values())} ({said})")
    for line in summary:
        print(line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
