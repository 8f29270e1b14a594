#!/usr/bin/env python3
"""The upload tester's reading of game files: an archive's names as the game loads them (the
common folder it strips), which archives are mods, whether a WAD holds maps, and which of an
archive's game files are described. Names and files made here; no archiver runs."""

import os
import struct
import tempfile
import unittest
import zipfile

import tester_package  # noqa: F401 (puts the package on the path)
from briska_upload_test import game_files


def pwad(names):
    directory = b"".join(struct.pack("<II8s", 12, 0, name) for name in names)
    return b"PWAD" + struct.pack("<II", len(names), 12) + directory


class LoadedNames(unittest.TestCase):
    def test_common_folder(self):
        # (names in the archive, names as the game loads them)
        cases = (
            # A repository's "Download ZIP": the folder goes.
            ([b"mod-main/", b"mod-main/MAPINFO.txt", b"mod-main/maps/MAP01.wad"],
             [b"mapinfo.txt", b"maps/map01.wad"]),
            # maps/ is enough.
            ([b"mod-main/a.txt", b"mod-main/maps/map01.wad"], [b"a.txt", b"maps/map01.wad"]),
            # But only under the first name's folder as far as it fits: the game looks for
            # maps/ under "mod-main/maps/" while every name fits that.
            ([b"mod-main/maps/map01.wad", b"mod-main/maps/map02.wad"],
             [b"mod-main/maps/map01.wad", b"mod-main/maps/map02.wad"]),
            ([b"mod-main/maps/map01.wad", b"mod-main/readme.txt"],
             [b"mod-main/maps/map01.wad", b"mod-main/readme.txt"]),
            # A file at the top keeps the folder (the tester's FILE_ID.DIZ would be one).
            ([b"FILE_ID.DIZ", b"mod-main/mapinfo.txt", b"mod-main/maps/map01.wad"],
             [b"file_id.diz", b"mod-main/mapinfo.txt", b"mod-main/maps/map01.wad"]),
            # No definition lump: nothing stripped.
            ([b"pack/a.wad", b"pack/b.wad"], [b"pack/a.wad", b"pack/b.wad"]),
            # Two top folders: nothing stripped.
            ([b"a/mapinfo", b"b/maps/map01.wad"], [b"a/mapinfo", b"b/maps/map01.wad"]),
            # The first name's own folder narrows to its top folder.
            ([b"mod/zscript.zs", b"mod/sub/a.txt"], [b"sub/a.txt", b"zscript.zs"]),
            # filter/ at the top is no common folder.
            ([b"filter/doom.doom2/mapinfo.txt"], [b"filter/doom.doom2/mapinfo.txt"]),
            # What the game never loads.
            ([b"mod/mapinfo.txt", b"mod/setup.exe", b"__MACOSX/mod/._mapinfo.txt"],
             [b"mapinfo.txt"]),
        )
        for names, loaded in cases:
            with self.subTest(names=names):
                self.assertEqual(game_files.loaded_names(names), loaded)

    def test_mod_layout(self):
        cases = (
            ([b"MAPINFO"], True),
            ([b"zscript.zs", b"sprites/a.png"], True),
            ([b"maps/map01.wad"], True),
            ([b"viscerus-main/gameinfo.txt", b"viscerus-main/readme.md"], True),
            ([b"filter/heretic/mapinfo.txt"], True),
            # A distribution archive: WADs and texts.
            ([b"KEEP.WAD", b"FILE_ID.DIZ", b"readme.txt"], False),
            ([b"maps/"], False),
            ([b"pack/mapinfo.txt", b"other.txt"], False),
            ([b"mapinfo_old/notes.txt"], False),
        )
        for names, mod in cases:
            with self.subTest(names=names):
                self.assertEqual(game_files.is_mod_layout(names), mod)


class Maps(unittest.TestCase):
    def test_wad_directory(self):
        cases = (
            ([b"MAP01", b"THINGS", b"LINEDEFS"], True),
            ([b"E1M1", b"TEXTMAP", b"ENDMAP"], True),
            ([b"anything", b"things"], True),
            ([b"PLAYPAL", b"COLORMAP", b"D_RUNNIN"], False),
            ([b"THINGS"], False),
            ([], False),
        )
        for names, maps in cases:
            with self.subTest(names=names):
                data = pwad(names)
                self.assertEqual(game_files.wad_directory_has_maps(
                    lambda at, count: data[at:at + count]), maps)

    def test_damaged_wads_hold_no_maps(self):
        whole = pwad([b"MAP01", b"THINGS"])
        for data in (whole[:20], b"PWAD" + struct.pack("<II", 0xFFFFFFFF, 12), b"JWAD" + whole[4:],
                     b"PWAD" + struct.pack("<II", 2, 999999)):
            with self.subTest(data=data[:16]):
                self.assertFalse(game_files.wad_directory_has_maps(
                    lambda at, count: data[at:at + count]))

    def test_zip_has_maps(self):
        with tempfile.TemporaryDirectory() as work:
            def pk3(name, members):
                path = os.path.join(work, name)
                with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
                    for member, data in members:
                        archive.writestr(member, data)
                return os.fsencode(path)
            cases = (
                (b"a.pk3", [("maps/map01.wad", pwad([b"MAP01", b"THINGS"]))], True),
                (b"b.pk3", [("MOD-main/maps/MAP01.WAD", b""), ("MOD-main/a.txt", b"")], True),
                (b"g.pk3", [("MOD-main/maps/MAP01.WAD", b""), ("MOD-main/x.txt", b"")], False),
                # A WAD at its top, loaded as a WAD of its own: its directory decides.
                (b"c.pk3", [("c.wad", pwad([b"E1M1", b"THINGS"]))], True),
                (b"d.pk3", [("textures.wad", pwad([b"PLAYPAL"]))], False),
                # In a folder named like the archive.
                (b"e.pk3", [("e/levels.wad", pwad([b"MAP07", b"TEXTMAP"]))], True),
                (b"f.pk3", [("other/levels.wad", pwad([b"MAP07", b"TEXTMAP"]))], False),
            )
            for name, members, maps in cases:
                with self.subTest(name=name):
                    path = pk3(name.decode(), members)
                    self.assertEqual(game_files.zip_has_maps(path, name, 1 << 20), maps)
            path = pk3("big.pk3", [("big.wad", pwad([b"MAP01", b"THINGS"]))])
            self.assertFalse(game_files.zip_has_maps(path, b"big.pk3", 8))
            broken = os.path.join(work, "broken.pk3")
            with open(path, "rb") as source, open(broken, "wb") as out:
                out.write(source.read()[:-10])
            self.assertFalse(game_files.zip_has_maps(os.fsencode(broken), b"broken.pk3", 1 << 20))


class Choice(unittest.TestCase):
    def test_choose(self):
        resource = (b"dsda-doom.wad", "wad", False)
        cases = (
            ([resource, (b"testmap.wad", "wad", True)], [b"testmap.wad"]),
            ([resource], [b"dsda-doom.wad"]),
            # Every map WAD, lower-cased names sorted: the game's load order.
            ([(b"MAP02.WAD", "wad", True), (b"map01.wad", "wad", True), resource],
             [b"map01.wad", b"MAP02.WAD"]),
            # A mod with maps is the whole add-on.
            ([(b"a.wad", "wad", True), (b"mod.pk3", "pk3", True)], [b"mod.pk3"]),
            ([(b"mod.pk3", "pk3", False), (b"z.wad", "wad", True)], [b"z.wad"]),
            # Not a game file by its bytes.
            ([(b"a.wad", None, False), resource], [b"dsda-doom.wad"]),
            ([(b"a.wad", None, False)], []),
        )
        for found, chosen in cases:
            with self.subTest(found=found):
                self.assertEqual([item[0] for item in game_files.choose(found)], chosen)


if __name__ == "__main__":
    unittest.main()
