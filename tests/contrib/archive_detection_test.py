"""What the upload tester takes an upload for, from its bytes and its name, and which files
each format's own headers show to be a volume piece or data libarchive cannot unpack: files
written here, no archiver runs."""
import io
import os
import struct
import tempfile
import unittest
import zipfile
import zlib

import tester_package  # noqa: F401 (puts the package on the path)
from briska_upload_test import formats, messages

ZIP_END = b"PK\x05\x06" + bytes(18)
RAR4_MARK = b"Rar!\x1a\x07\x00"
RAR5_MARK = b"Rar!\x1a\x07\x01\x00"


def zip_end(disk=0, directory_disk=0):
    return b"PK\x05\x06" + struct.pack("<HH", disk, directory_disk) + bytes(14)


def rar4_block(kind, flags, body=b"", added=None):
    """A RAR 2.x-4.x block: CRC (not checked here), type, flags, size [, data size]."""
    extra = b"" if added is None else struct.pack("<I", added)
    size = 7 + len(extra) + len(body)
    return b"\0\0" + bytes([kind]) + struct.pack("<HH", flags, size) + extra + body


def rar4_file(flags, version, method, name=b"KEEP.WAD"):
    # After the data size: unpacked size, host, CRC, time, version, method, name size, mode.
    body = struct.pack("<IBIIBBHI", 4, 0, 0, 0, version, method, len(name), 0) + name
    return rar4_block(0x74, flags, body, added=4) + b"DATA"


def rar4(main_flags=0, *files):
    return RAR4_MARK + rar4_block(0x73, main_flags, bytes(6)) + b"".join(files)


def rar5(archive_flags):
    # CRC, header size, type 1 (main), header flags 0, archive flags.
    return RAR5_MARK + bytes(4) + bytes([3, 1, 0, archive_flags])


def lha(method):
    return bytes([30, 0]) + method + bytes(30)


def sevenzip_start():
    """The 7z start header after its signature: version, CRC, next header offset and size."""
    rest = struct.pack("<QQI", 0, 0, 0)
    return b"\0\x04" + struct.pack("<I", zlib.crc32(rest)) + rest


def arj_main_header(flags=0):
    header = bytes([30, 11, 1, 2, flags]) + bytes(25) + b"UP.ARJ\0\0"
    return (b"\x60\xea" + struct.pack("<H", len(header)) + header +
            struct.pack("<I", zlib.crc32(header)) + b"\0\0")


class Detection(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.directory.cleanup()

    def detect(self, data, name):
        path = os.path.join(os.fsencode(self.directory.name), b"upload")
        with open(path, "wb") as upload:
            upload.write(data)
        try:
            found, behind = formats.detect(path, name)
        except messages.Finish as ending:
            return ending.status, ending.message
        if found is None:
            return "wad"
        return found.key + (" behind other bytes" if behind else "")

    def test_by_bytes_and_name(self):
        kept, damaged = messages.STATUS_KEPT, messages.STATUS_DAMAGED
        split = (kept, "a piece of a split archive (by its name), left as it is")
        neither = (kept, "neither an archive nor a WAD, left alone")
        unknown_name = (damaged, "damaged archive (named like one, but none of the archives "
                        "known)")
        cut_zip = (damaged, "damaged archive (cut short in its first ZIP header)")
        # bytes | name | the format, or (status, line)
        cases = [
            (b"PWAD" + bytes(8), b"KEEP.WAD", "wad"),
            (b"IWAD" + bytes(8), b"DOOM.ZIP", "wad"),
            (b"PK\x03\x04" + bytes(40), b"UP.BIN", "zip"),
            (b"PK\x07\x08PK\x03\x04" + bytes(40), b"UP.ZIP", "zip"),
            (b"PK00PK\x03\x04" + bytes(40), b"UP.ZIP", "zip"),
            (b"7z\xbc\xaf\x27\x1c" + bytes(26), b"UP", "7z"),
            (RAR4_MARK + bytes(20), b"UP.RAR", "rar"),
            (RAR5_MARK + bytes(20), b"UP.RAR", "rar"),
            (lha(b"-lh5-"), b"UP.LZH", "lha"),
            (lha(b"-lz4-"), b"UP", "lha"),
            (lha(b"-lhx"), b"UP.LZH", unknown_name),
            (arj_main_header(), b"UP.ARJ", "arj"),
            (ZIP_END, b"EMPTY.ZIP", (kept, "holds no entries, left as it is")),
            (b"MZ" + bytes(100) + b"PK\x03\x04" + bytes(30) + ZIP_END, b"SFX.EXE",
             "zip behind other bytes"),
            # Only a first header whose CRC fits makes an ARJ; without one, its two bytes
            # begin some other file.
            (b"\x60\xeaHello\r\n", b"NOTES.TXT", neither),
            (b"\x60\xea" + arj_main_header()[4:], b"NOTES.TXT", neither),
            (arj_main_header()[:-4] + b"\0\0\0\0", b"UP.ARJ", unknown_name),
            (b"\x60\xeaHello\r\n", b"UP.ARJ", unknown_name),
            # A first header cut short is a truncated archive, whatever the file's name.
            (arj_main_header()[:20], b"NOTES.TXT", (damaged, "damaged archive (cut short in "
                                                    "its first ARJ header)")),
            (b"PK\x03\x04garbagegarbagegarbag", b"BAD.ZIP", cut_zip),
            (b"PK\x03\x04" + bytes(22) + b"\x08\0\0\0KEEP.WA", b"NOTES.TXT", cut_zip),
            (b"PK\x07\x08PK\x03\x04" + bytes(20), b"UP.ZIP", cut_zip),
            (b"PK\x03\x04" + bytes(22) + b"\x08\0\0\0KEEP.WAD", b"UP.ZIP", "zip"),
            # 7z and ARJ behind a self-extractor: found where their start header's CRC fits.
            (b"\x7fELF" + bytes(1000) + b"7z\xbc\xaf\x27\x1c" + sevenzip_start() + bytes(9),
             b"SFX.7Z", "7z behind other bytes"),
            (b"MZ" + bytes(1000) + arj_main_header() + bytes(10), b"SFX.ARJ",
             "arj behind other bytes"),
            (b"MZ" + bytes(1000) + b"7z\xbc\xaf\x27\x1c" + bytes(50), b"SFX.7Z", unknown_name),
            (b"MZ" + bytes(1000) + arj_main_header()[:-6] + bytes(10), b"SFX.ARJ",
             unknown_name),
            (b"PK\x03\x04" + bytes(40), b"UP.Z01", split),
            (b"7z\xbc\xaf\x27\x1c" + bytes(26), b"UP.7z.001", split),
            (RAR4_MARK + bytes(20), b"UP.r00", split),
            (b"PK\x03\x04", b"UP.zx01", split),
            (b"PWAD" + bytes(8), b"KEEP.001", "wad"),
            (b"Hello\r\n", b"NOTES.TXT", (kept, "neither an archive nor a WAD, left alone")),
            (b"", b"EMPTY", (kept, "neither an archive nor a WAD, left alone")),
        ]
        for data, name, expected in cases:
            with self.subTest(name=name, data=data[:12]):
                self.assertEqual(self.detect(data, name), expected)
        for extension in (b".zip", b".7Z", b".rar", b".LZH", b".lha", b".arj"):
            with self.subTest(extension=extension):
                self.assertEqual(self.detect(b"Hello\r\n", b"TEXT" + extension)[0], damaged)

    def test_an_unreadable_upload(self):
        with self.assertRaises(messages.Finish) as ending:
            formats.detect(os.path.join(os.fsencode(self.directory.name), b"gone"), b"gone")
        self.assertEqual(ending.exception.message, "not a readable file, left alone")


class VolumesAndData(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.directory.cleanup()

    def written(self, data):
        path = os.path.join(os.fsencode(self.directory.name), b"archive")
        with open(path, "wb") as archive:
            archive.write(data)
        return path

    def test_volume_pieces(self):
        zip_piece = "the last piece of a multi-volume ZIP archive"
        rar_piece = "a piece of a multi-volume RAR archive"
        # format | bytes | the reason, or None
        cases = [
            ("zip", b"PK\x03\x04" + bytes(30) + zip_end(), None),
            ("zip", b"PK\x03\x04" + bytes(30) + zip_end(disk=2, directory_disk=2), zip_piece),
            ("zip", b"PK\x03\x04" + bytes(30) + zip_end(directory_disk=1), zip_piece),
            ("zip", b"PK\x03\x04" + bytes(30), None),
            ("rar", rar4(), None),
            ("rar", rar4(0x0001), rar_piece),
            ("rar", rar4(0, rar4_file(0, 29, 0x33)), None),
            ("rar", rar4(0, rar4_file(0, 29, 0x33), rar4_file(0x0002, 29, 0x33)), rar_piece),
            ("rar", rar4(0x0080, rar4_file(0x0001, 29, 0x33)), None),
            ("rar", rar5(0), None),
            ("rar", rar5(1), rar_piece),
            ("rar", RAR4_MARK + b"\0\0", None),
            ("7z", b"7z\xbc\xaf\x27\x1c" + bytes(26), None),
        ]
        by_key = {archive_format.key: archive_format for archive_format in formats.FORMATS}
        for key, data, expected in cases:
            with self.subTest(key=key, data=data):
                self.assertEqual(by_key[key].volume_test(self.written(data)), expected)

    def test_rar_data_libarchive_lacks(self):
        rar = next(f for f in formats.FORMATS if f.key == "rar")
        # files | the reason, or None
        cases = [
            ((rar4_file(0, 29, 0x33),), None),
            ((rar4_file(0, 20, 0x30),), None),
            ((rar4_file(0, 20, 0x33),), "RAR 2.0 compression, which libarchive lacks"),
            ((rar4_file(0, 29, 0x30), rar4_file(0, 15, 0x35)),
             "RAR 1.5 compression, which libarchive lacks"),
        ]
        for files, expected in cases:
            with self.subTest(expected=expected):
                self.assertEqual(rar.data_test(self.written(rar4(0, *files))), expected)

    def test_zip_local_and_central_names(self):
        zip_format = next(f for f in formats.FORMATS if f.key == "zip")
        buffer = io.BytesIO()
        with zipfile.ZipFile(buffer, "w") as archive:
            archive.writestr("KEEP.WAD", b"PWAD" + bytes(8))
            archive.writestr("FILE_ID.DIZ", b"the author\r\n")
        whole = buffer.getvalue()
        local = whole.index(b"PK\x03\x04", 1) + 30
        renamed = whole[:local] + b"READMEX.TXT" + whole[local + 11:]
        said = ("entry names in its local headers and its central directory disagree "
                "(FILE_ID.DIZ)")
        # bytes | the reason, or None
        cases = [
            (whole, None),
            (renamed, said),
            # Behind a stub that the recorded offsets do not count.
            (b"MZ stub" + whole, None),
            (b"MZ stub" + renamed, said),
            # A central directory that cannot be walked is left to the readers.
            (whole[:-22] + b"PK\x05\x06" + bytes(6) + b"\x09\0" + whole[-12:], None),
        ]
        for data, expected in cases:
            with self.subTest(data=data[:8], expected=expected):
                self.assertEqual(zip_format.names_test(self.written(data)), expected)

    def test_zip_unicode_path_fields(self):
        # Info-ZIP's Unicode Path field (0x7075) renames an entry for the readers that follow
        # it (unzip, libarchive), while zip matches an entry by its header's name.
        zip_format = next(f for f in formats.FORMATS if f.key == "zip")

        def archive(header, unicode, where):
            buffer = io.BytesIO()
            with zipfile.ZipFile(buffer, "w") as written:
                written.writestr("KEEP.WAD", b"PWAD" + bytes(8))
                entry = zipfile.ZipInfo(header.decode("cp437"))
                entry.extra = (struct.pack("<HHBI", 0x7075, 5 + len(unicode), 1,
                                           zlib.crc32(header)) + unicode)
                written.writestr(entry, b"the author\r\n")
            whole = buffer.getvalue()
            # The field hidden from one kind of header under an identifier nobody reads.
            hidden = {"local": (b"PK\x01\x02", 46), "central": (b"PK\x03\x04", 30)}.get(where)
            if hidden is None:
                return whole
            field = whole.rindex(hidden[0]) + hidden[1] + len(header)
            return whole[:field] + b"\x99\x99" + whole[field + 2:]

        said = "an entry's Unicode path field names it otherwise than its header ({})"
        # header name | Unicode name | headers that carry the field | the reason, or None
        cases = [
            (b"FILE_ID.DIZ", b"FILE_ID.DIZ", "both", None),
            (b"FILE_ID.DIZ", b"X.TXT", "both", said.format("FILE_ID.DIZ")),
            (b"X.TXT", b"FILE_ID.DIZ", "both", said.format("X.TXT")),
            (b"FILE_ID.DIZ", b"X.TXT", "local", said.format("FILE_ID.DIZ")),
            (b"FILE_ID.DIZ", b"X.TXT", "central", said.format("FILE_ID.DIZ")),
            # A name out of ASCII is kept in the header in the writer's code page, in the
            # field in UTF-8: the bytes differ, the name is one.
            ("\u00dcBER.TXT".encode("cp437"), "\u00dcBER.TXT".encode("utf-8"), "both", None),
        ]
        for header, unicode, where, expected in cases:
            with self.subTest(header=header, unicode=unicode, where=where):
                data = archive(header, unicode, where)
                self.assertEqual(zip_format.names_test(self.written(data)), expected)


if __name__ == "__main__":
    unittest.main()
