"""The argv of every archiver call the upload tester makes, from each format's record, and
what each archiver's status and words are taken to say: no archiver runs here."""
import unittest

import tester_package  # noqa: F401 (puts the package on the path)
from briska_upload_test import formats

BY_KEY = {archive_format.key: archive_format for archive_format in formats.FORMATS}
PROGRAM = b"/bin/tool"
SOURCE = b"/private/7z/upload.zip"
COPY = b"/up/.scratch/copy"
NAME = b"-y DIR/KEEP.WAD"
DIZ = b"FILE_ID.DIZ"


def tester(key, tool):
    return next(reader for reader in BY_KEY[key].second_readers if reader.tool == tool)


class EachCallsArgv(unittest.TestCase):
    """Names after -- or in a place no option is read, 7z's names taken as names (-spd), no
    password asked for (-p-, -P -)."""

    def test_each_call(self):
        seven_zip = BY_KEY["7z"]
        zip_format = BY_KEY["zip"]
        arj = BY_KEY["arj"]
        # what | argv | expected
        cases = [
            ("7z lists (fallback of ZIP)", zip_format.fallback.list_argv(PROGRAM, SOURCE),
             [PROGRAM, b"l", b"-slt", b"-ba", b"-p-", b"--", SOURCE]),
            ("7z unpacks one entry to standard output",
             seven_zip.fallback.unpack_argv(PROGRAM, SOURCE, NAME),
             [PROGRAM, b"e", b"-so", b"-spd", b"-bd", b"-p-", b"--", SOURCE, NAME]),
            ("7z tests (fallback's test)", seven_zip.fallback.tester.argv(PROGRAM, SOURCE),
             [PROGRAM, b"t", b"-spd", b"-bd", b"-p-", b"--", SOURCE]),
            ("7z tests a RAR", tester("rar", "7z").argv(PROGRAM, SOURCE),
             [PROGRAM, b"t", b"-spd", b"-bd", b"-p-", b"--", SOURCE]),
            ("unzip tests a ZIP", tester("zip", "unzip").argv(PROGRAM, SOURCE),
             [PROGRAM, b"-tqq", b"-P", b"-", SOURCE]),
            ("lha tests", tester("lha", "lha").argv(PROGRAM, SOURCE), [PROGRAM, b"t", SOURCE]),
            ("arj unpacks one entry", arj.extractor.unpack_argv(PROGRAM, SOURCE, NAME),
             [PROGRAM, b"e", b"-p", b"-y", SOURCE, b"--", NAME]),
            ("arj tests", arj.extractor.test_argv(PROGRAM, SOURCE),
             [PROGRAM, b"t", b"-y", SOURCE]),
        ]
        for what, argv, expected in cases:
            with self.subTest(what):
                self.assertEqual(argv, expected)

    def test_each_write_back(self):
        replaced = [b"File_Id.Diz", b"file_id.diz"]
        entries = [b"KEEP.WAD", *replaced]
        switches = (b"-spd", b"-bso0", b"-bsp0")
        add_7z = [PROGRAM, b"a", *switches, b"-y", COPY, b"--", DIZ]
        # format | names replaced | every entry's name | expected argvs
        cases = [
            ("zip", [], [b"KEEP.WAD", DIZ],
             [[PROGRAM, b"-q", b"-X", b"-0", b"-nw", b"--out", COPY, SOURCE, DIZ]]),
            ("zip", replaced, entries,
             [[PROGRAM, b"-q", b"-nw", b"--out", COPY, SOURCE, b"-d", *replaced],
              [PROGRAM, b"-q", b"-X", b"-0", b"-nw", COPY, DIZ]]),
            ("7z", [], [b"KEEP.WAD"], [add_7z]),
            # 7z renames the uploader's FILE_ID.DIZ, every spelling of it, rather than delete
            # it from its solid block, which it would compress anew.
            ("7z", [], [b"KEEP.WAD", DIZ],
             [[PROGRAM, b"rn", *switches, b"-y", COPY, b"--", DIZ, b"FILE_ID.OLD"], add_7z]),
            ("7z", replaced, entries,
             [[PROGRAM, b"rn", *switches, b"-y", COPY, b"--", b"File_Id.Diz", b"File_Id.OLD",
               b"file_id.diz", b"file_id.old"], add_7z]),
            ("7z", [DIZ], [b"KEEP.WAD", DIZ, DIZ],
             [[PROGRAM, b"rn", *switches, b"-y", COPY, b"--", DIZ, b"FILE_ID.OLD"], add_7z]),
            # Where an .OLD name is taken, or two spellings would become one, they are deleted.
            ("7z", [b"file_id.diz"], [b"KEEP.WAD", b"file_id.diz", b"FILE_ID.old"],
             [[PROGRAM, b"d", *switches, b"-y", COPY, b"--", b"file_id.diz"], add_7z]),
            ("7z", [b"FILE_ID.Diz"], [b"FILE_ID.DIZ", b"FILE_ID.Diz"],
             [[PROGRAM, b"d", *switches, b"-y", COPY, b"--", b"FILE_ID.DIZ", b"FILE_ID.Diz"],
              add_7z]),
            ("arj", [], [b"KEEP.WAD", DIZ], [[PROGRAM, b"a", b"-y", COPY, b"--", DIZ]]),
            ("arj", replaced, entries, [[PROGRAM, b"d", b"-y", COPY, b"--", *replaced],
                                        [PROGRAM, b"a", b"-y", COPY, b"--", DIZ]]),
        ]
        for key, names, listed, expected in cases:
            with self.subTest(key=key, replaced=names, listed=listed):
                writer = BY_KEY[key].writer
                self.assertEqual(writer.argvs(PROGRAM, SOURCE, COPY, names, listed), expected)

    def test_writers_and_their_copies(self):
        # format | updates a copy made first | copies at once (none replaced, some replaced) |
        # keeps a self-extractor | address space
        cases = [("zip", False, (1, 2), True, None), ("7z", True, (2, 2), True, 1 << 30),
                 ("arj", True, (2, 2), False, None)]
        for key, updates_copy, copies, keeps_front, memory in cases:
            with self.subTest(key):
                writer = BY_KEY[key].writer
                self.assertEqual(writer.updates_copy, updates_copy)
                self.assertEqual((writer.copies([]), writer.copies([DIZ])), copies)
                self.assertEqual(writer.keeps_front, keeps_front)
                self.assertEqual(writer.memory_limit, memory)
        self.assertEqual([f.key for f in formats.FORMATS if f.writer is None], ["rar", "lha"])

    def test_arj_cannot_pick_a_pattern(self):
        extractor = BY_KEY["arj"].extractor
        for name, refused in ((b"KEEP.WAD", False), (b"K*.WAD", True), (b"K?EP.WAD", True)):
            with self.subTest(name):
                self.assertEqual(extractor.refuses(name) is not None, refused)


class WhatTheAnswersSay(unittest.TestCase):
    def test_second_readers(self):
        # format | tool | status | words | answer
        cases = [
            ("7z", "7z", 0, "Testing\nEverything is Ok\n", "passed"),
            ("7z", "7z", 0, "no summary line", "unknown"),
            ("7z", "7z", 2, "ERROR: CRC Failed : KEEP.WAD", "damaged"),
            ("7z", "7z", 2, "ERROR: Data Error : KEEP.WAD", "damaged"),
            ("7z", "7z", 2, "Unexpected end of archive", "damaged"),
            ("7z", "7z", 2, "Wrong password? CRC Failed", "unknown"),
            ("7z", "7z", 2, "Can not open encrypted archive. Data Error", "unknown"),
            ("7z", "7z", 2, "Unsupported Method : KEEP.WAD", "unknown"),
            ("zip", "unzip", 0, "", "passed"),
            ("zip", "unzip", 1, "bad CRC", "unknown"),
            ("zip", "unzip", 2, "KEEP.WAD  bad CRC 1234", "damaged"),
            ("zip", "unzip", 3, "invalid compressed data to inflate", "damaged"),
            ("zip", "unzip", 51, "Unexpected end of file", "damaged"),
            ("zip", "unzip", 2, "truncated", "damaged"),
            ("zip", "unzip", 81, "unsupported compression method", "unknown"),
            ("zip", "unzip", 82, "incorrect password", "unknown"),
            ("zip", "unzip", 3, "something else", "unknown"),
            ("lha", "lha", 0, "", "passed"),
            ("lha", "lha", 1, "CRC error", "damaged"),
            ("lha", "lha", 1, "Error: Unexpected EOF", "damaged"),
            ("lha", "lha", 1, "Unknown method", "unknown"),
        ]
        for key, tool, status, words, answer in cases:
            with self.subTest(tool=tool, status=status, words=words):
                self.assertEqual(tester(key, tool).judge(status, words)[0], answer)

    def test_arj_statuses(self):
        judge = BY_KEY["arj"].extractor.judge
        self.assertEqual([judge(status) for status in (0, 1, 2, 3, 4)],
                         ["passed", "failed", "failed", "damaged", "failed"])


if __name__ == "__main__":
    unittest.main()
