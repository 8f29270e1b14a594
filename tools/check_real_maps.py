#!/usr/bin/env python3
"""Runs briska on real maps, one map per WAD, and checks the game it names.

    python3 tools/check_real_maps.py BRISKA [--blasphemer LEVELS] [--baseline OLD_BRISKA]

- Freedoom's and FreeDM's WADs (Debian's freedoom and freedm packages, /usr/share/games/doom):
  the whole WADs, and each of their maps cut out into a PWAD of its own (the marker and the run
  of map lumps after it), must be described as DOOM I (E#M# maps) or DOOM ][ (MAP## maps) and,
  with --baseline, byte for byte as the baseline briska (an earlier build) describes them.
- With --blasphemer, every WAD in LEVELS (the levels/ folder of Blasphemer, the free Heretic
  game: github.com/GeorgePieVG/blasphemer) must be described as HERETIC.

Not part of CI: it needs those WADs on the machine. Prints one line per WAD that fails and a
summary, and ends with status 1 when any failed.
"""

import argparse
import os
import struct
import subprocess
import sys
import tempfile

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
    for line in summary:
        print(line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
