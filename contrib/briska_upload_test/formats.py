"""The archive formats: one ArchiveFormat record each in FORMATS, holding all that is peculiar
to the format (how it is known, which of its files are volume pieces, its readers, its
fallback unpacker, its writer) and, through the records of the archivers it uses, the argv of
every archiver call. The argv functions are pure: (program, names...) -> the argument list.

detect() tells which record an upload is; nothing outside the records asks a format's name."""

import dataclasses
import functools
import mmap
import os
import re
import typing
import zlib

from . import libarchive, readers
from .messages import damaged, kept, shown
from .records import CHUNK, DIZ, ENTRY_LIMIT

# ZIP's records.
ZIP_END_RECORD = b"PK\x05\x06"
ZIP_END_SIZE = 22
ZIP_COMMENT_LIMIT = 65535
ZIP_END_DISK = 4
ZIP_END_DIRECTORY_DISK = 6
ZIP_END_COUNT = 10
ZIP_END_DIRECTORY_SIZE = 12
ZIP_END_DIRECTORY_OFFSET = 16
ZIP64_LOCATOR = b"PK\x06\x07"
ZIP64_LOCATOR_SIZE = 20
ZIP64_END_RECORD = b"PK\x06\x06"
ZIP64_END_SIZE = 56
ZIP_CENTRAL_HEADER = b"PK\x01\x02"
ZIP_CENTRAL_SIZE = 46
ZIP64_EXTRA = 0x0001
ZIP_UNICODE_PATH_EXTRA = 0x7075
ZIP_UNICODE_PATH_NAME = 5
ZIP_UNSET16 = 0xFFFF
ZIP_UNSET32 = 0xFFFFFFFF
ZIP_LOCAL_HEADER = b"PK\x03\x04"
ZIP_LOCAL_SIZE = 30
ZIP_LOCAL_NAME_LENGTH = 26
ZIP_LOCAL_EXTRA_LENGTH = 28
# RAR's headers: 2.x-4.x (blocks with 16-bit flags) and 5 (variable-length numbers).
RAR4_MARK = b"Rar!\x1a\x07\x00"
RAR5_MARK = b"Rar!\x1a\x07\x01\x00"
RAR4_MAIN = 0x73
RAR4_FILE = 0x74
RAR4_MAIN_VOLUME = 0x0001
RAR4_MAIN_HEADERS_ENCRYPTED = 0x0080
RAR4_FILE_SPLIT = 0x0003
RAR4_FILE_LARGE = 0x0100
RAR4_LONG_BLOCK = 0x8000
RAR4_UNPACK_VERSION_OFFSET = 24
RAR4_METHOD_OFFSET = 25
RAR4_METHOD_STORE = 0x30
# libarchive's RAR reader has the 2.9 decoder only.
RAR4_FIRST_DECODED_VERSION = 29
RAR5_MAIN = 1
RAR5_HAS_EXTRA = 0x0001
RAR5_HAS_DATA = 0x0002
RAR5_MAIN_VOLUME = 0x0001
# LHA is known by its method field.
LHA_METHOD_OFFSET = 2
LHA_METHODS = (b"-lh", b"-lz")
LHA_METHOD_LENGTH = 5
# 7z's start header: signature, version, CRC, then the next header's offset and size.
SEVEN_ZIP_SIGNATURE = b"7z\xbc\xaf\x27\x1c"
SEVEN_ZIP_START_SIZE = 32
XMODEM_PAD = b"\x1a"
XMODEM_BLOCK = 1024
SEVEN_ZIP_DAMAGE_WORDS = ("CRC Failed", "Data Error", "Unexpected end")
SEVEN_ZIP_PASSED = "Everything is Ok"
# 7z lists and picks entries in this locale, so that their names go both ways unchanged.
SEVEN_ZIP_LOCALE = b"C.UTF-8"
ARJ_CRC_ERROR = 3
# unzip's statuses for damage: 2 a format error, 3 a severe one (a truncation), 51 an early
# end of file. (1 is a warning, 81 a method it lacks, 82 a password.)
UNZIP_DAMAGE_STATUSES = (2, 3, 51)
WAD_SIGNATURES = (b"IWAD", b"PWAD")
# The first bytes read: enough for the longest first header a format is checked by (ARJ's).
HEAD_SIZE = 4096
# A piece of an archive split by a program that knows no format: NAME.001.
SPLIT_PIECE_NAME = rb"\d{3}"


# ---------------------------------------------------------------------------------------------
# The records.

@dataclasses.dataclass(frozen=True)
class Tester:
    """An archiver that tests a whole archive: its argv, and what its status and words say:
    ("passed" | "damaged" | "unknown", the words for the line)."""
    tool: str
    argv: typing.Callable[[bytes, bytes], list]
    judge: typing.Callable[[int, str], tuple]


@dataclasses.dataclass(frozen=True)
class FirstReader:
    """The reader that lists the entries (path -> entries, or ReaderTrouble) and, when it
    can, streams the wanted ones out (libarchive.extract's contract); without that the
    format's Extractor unpacks them."""
    name: str
    list_entries: typing.Callable
    extract: typing.Optional[typing.Callable]


@dataclasses.dataclass(frozen=True)
class Extractor:
    """An archiver that unpacks one entry by its name into its working directory, and tests
    the whole archive."""
    tool: str
    unpack_argv: typing.Callable[[bytes, bytes, bytes], list]
    # Why it cannot pick this name out alone, or None.
    refuses: typing.Callable[[bytes], typing.Optional[str]]
    test_argv: typing.Callable[[bytes, bytes], list]
    # The status of either call: "passed", "damaged" or "failed".
    judge: typing.Callable[[int], str]


@dataclasses.dataclass(frozen=True)
class Fallback:
    """The unpacker that lists and unpacks (through its standard output) what the first
    reader cannot read, picking entries by name; it also tests the whole archive."""
    tool: str
    locale: bytes
    list_argv: typing.Callable[[bytes, bytes], list]
    unpack_argv: typing.Callable[[bytes, bytes, bytes], list]
    tester: Tester


@dataclasses.dataclass(frozen=True)
class Writer:
    """The archiver that puts FILE_ID.DIZ into a copy of the archive."""
    tool: str
    suffix: bytes
    # (program, upload, copy, names replaced, every entry's name) -> the argvs, run in the
    # directory holding the new FILE_ID.DIZ.
    argvs: typing.Callable[[bytes, bytes, bytes, list, list], list]
    # Whether the argvs update a copy of the upload made first (else they write the copy).
    updates_copy: bool
    # Mends that copy first so that the writer takes it.
    prepare: typing.Callable[[bytes], None]
    # How many copies of the archive lie in its directory at once.
    copies: typing.Callable[[list], int]
    # Whether it keeps what lies before the archive (a self-extractor) in the copy.
    keeps_front: bool = True
    # The most address space (bytes) the writer may take, or None.
    memory_limit: typing.Optional[int] = None


@dataclasses.dataclass(frozen=True)
class ArchiveFormat:
    """One archive format: how it is known, which of its files are volume pieces, how it is
    read (first reader, then the second ones that must not contradict a damage verdict, and
    the fallback that takes over when the first cannot read an entry), and how a file is
    added."""
    key: str
    label: str
    signatures: tuple
    # The reason a file of the format is a piece of a multi-volume archive, or None.
    volume_test: typing.Callable[[bytes], typing.Optional[str]]
    first_reader: FirstReader
    second_readers: tuple = ()
    extractor: typing.Optional[Extractor] = None
    fallback: typing.Optional[Fallback] = None
    writer: typing.Optional[Writer] = None
    solid: bool = False                # reaching an entry may unpack every entry before it
    # Its names' extensions (lower case): a file so named that is no archive is a damaged one.
    extensions: tuple = ()
    # Extensions (patterns, lower case, without the dot) of the pieces of a split archive of
    # the format, which are left alone by their names.
    piece_names: tuple = ()
    # Whether the first bytes are the format's where no signature shows it.
    head_test: typing.Callable[[bytes], bool] = lambda head: False
    # Starts of a file of the format that holds no entries.
    empty_signatures: tuple = ()
    # What the first bytes (and the file's size) hold where a signature shows the format:
    # "sound" (its first header), "cut" (a file that ends within it: damaged) or "foreign" (no
    # such header: the signature's bytes begin some other file).
    first_header: typing.Callable[[bytes, int], str] = lambda head, size: "sound"
    # Whether the file holds the format behind a self-extractor or other bytes.
    found_behind: typing.Callable[[bytes], bool] = lambda path: False
    # Checks the archive's own records against each other: the reason they disagree on what
    # the entries are, or None.
    names_test: typing.Callable[[bytes], typing.Optional[str]] = lambda path: None
    # The reason the first reader cannot unpack this archive's data, or None.
    data_test: typing.Callable[[bytes], typing.Optional[str]] = lambda path: None
    # What the game calls an archive of the format that it loads as it is (a mod: PK3, PK7),
    # or None when the game loads none.
    loaded_as: typing.Optional[str] = None


# ---------------------------------------------------------------------------------------------
# The archivers' argv and what their answers say.

def sevenzip_list_argv(program, source):
    return [program, b"l", b"-slt", b"-ba", b"-p-", b"--", source]


def sevenzip_test_argv(program, source):
    return [program, b"t", b"-spd", b"-bd", b"-p-", b"--", source]


def sevenzip_unpack_argv(program, source, name):
    return [program, b"e", b"-so", b"-spd", b"-bd", b"-p-", b"--", source, name]


# -spd: names as names.
SEVEN_ZIP_WRITE_SWITCHES = (b"-spd", b"-bso0", b"-bsp0")
DIZ_EXTENSION = b".DIZ"
OLD_EXTENSION = b".OLD"
# The address space 7z may take to write: where it must compress a solid block anew, it takes
# about four times the block; a larger block is left as it is.
SEVEN_ZIP_MEMORY_LIMIT = 1 << 30


def kept_name(name):
    """The name an uploader's FILE_ID.DIZ keeps in a 7z: .DIZ becomes .OLD in the same case."""
    return name[:-len(DIZ_EXTENSION)] + (OLD_EXTENSION.lower() if name.endswith(
        DIZ_EXTENSION.lower()) else OLD_EXTENSION)


def sevenzip_write_argvs(program, upload, copy, replaced, names):
    """7z compresses a solid block anew to delete or replace one entry of it (minutes and
    gigabytes for a large block), but renames and adds without touching the blocks: the uploader's
    FILE_ID.DIZ (every spelling) is renamed to .OLD, its text being below briska's separator
    already, and the new one added. Only where a .OLD name is taken are they deleted."""
    old = sorted(set(replaced) | ({DIZ} if DIZ in names else set()))
    taken = {name.lower() for name in names}
    renamed = [kept_name(name) for name in old]
    if old and not taken & {name.lower() for name in renamed} and len(set(renamed)) == len(
            renamed):
        pairs = [part for name, new in zip(old, renamed) for part in (name, new)]
        return [[program, b"rn", *SEVEN_ZIP_WRITE_SWITCHES, b"-y", copy, b"--", *pairs],
                [program, b"a", *SEVEN_ZIP_WRITE_SWITCHES, b"-y", copy, b"--", DIZ]]
    return delete_then_add(program, SEVEN_ZIP_WRITE_SWITCHES, copy, old)


def delete_then_add(program, switches, copy, replaced):
    """7z and arj alike delete and add with the copy first and the names after --."""
    argvs = []
    if replaced:
        argvs.append([program, b"d", *switches, b"-y", copy, b"--", *replaced])
    argvs.append([program, b"a", *switches, b"-y", copy, b"--", DIZ])
    return argvs


def sevenzip_judge(status, text):
    if status == 0 and SEVEN_ZIP_PASSED in text:
        return "passed", "7z reads it"
    if "Wrong password" in text or "encrypted" in text.lower():
        return "unknown", ""
    for word in SEVEN_ZIP_DAMAGE_WORDS:
        if word in text:
            return "damaged", f"7z: {word}"
    return "unknown", ""


def unzip_test_argv(program, source):
    return [program, b"-tqq", b"-P", b"-", source]


def unzip_judge(status, text):
    if status == 0:
        return "passed", "unzip reads it"
    if status in UNZIP_DAMAGE_STATUSES and (
            "bad CRC" in text or "invalid compressed data" in text
            or "unexpected end" in text.lower() or "truncated" in text):
        return "damaged", f"unzip status {status}"
    return "unknown", ""


def lha_test_argv(program, source):
    return [program, b"t", source]


def lha_judge(status, text):
    if status == 0:
        return "passed", "lha reads it"
    if "CRC" in text or "rror" in text and "nexpected" in text:
        return "damaged", "lha: CRC error"
    return "unknown", ""


def zip_write_argvs(program, upload, copy, replaced, names):
    """zip writes the updated archive straight into the copy, without recompressing the
    entries it keeps; -nw takes names as names; -0 stores FILE_ID.DIZ, so that the oldest
    unzippers still unpack the whole upload."""
    if replaced:
        return [[program, b"-q", b"-nw", b"--out", copy, upload, b"-d", *replaced],
                [program, b"-q", b"-X", b"-0", b"-nw", copy, DIZ]]
    return [[program, b"-q", b"-X", b"-0", b"-nw", b"--out", copy, upload, DIZ]]


def zip_copies(replaced):
    # zip writes one copy; to drop an old file_id.diz as well it updates the copy through a
    # temporary file of its own.
    return 2 if replaced else 1


def arj_unpack_argv(program, source, name):
    # -p matches the whole name with its path: without it FILE_ID.DIZ would pick
    # SUB/FILE_ID.DIZ too, and the later of the two would win. After -- every word is a name.
    return [program, b"e", b"-p", b"-y", source, b"--", name]


def arj_test_argv(program, source):
    return [program, b"t", b"-y", source]


def arj_refuses(name):
    # arj takes * and ? as patterns; no DOS name holds them.
    if b"*" in name or b"?" in name:
        return f"arj cannot pick {shown(name)} out alone"
    return None


def arj_write_argvs(program, upload, copy, replaced, names):
    return delete_then_add(program, (), copy, replaced)


def arj_judge(status):
    if status == 0:
        return "passed"
    return "damaged" if status == ARJ_CRC_ERROR else "failed"


def two_copies(replaced):
    # 7z and arj update a copy through a temporary file of their own.
    return 2


def unchanged(path):
    return None


SEVEN_ZIP_TESTER = Tester("7z", sevenzip_test_argv, sevenzip_judge)
SEVEN_ZIP_FALLBACK = Fallback("7z", SEVEN_ZIP_LOCALE, sevenzip_list_argv, sevenzip_unpack_argv,
                              SEVEN_ZIP_TESTER)


# ---------------------------------------------------------------------------------------------
# Volume pieces and what libarchive cannot unpack, by each format's own headers.

def read_head(path, count):
    with open(path, "rb") as upload:
        return upload.read(count)


def zip_end_record(path):
    """The ZIP end-of-central-directory record near the end of the file, or None."""
    with open(path, "rb") as upload:
        size = upload.seek(0, os.SEEK_END)
        start = max(0, size - ZIP_END_SIZE - ZIP_COMMENT_LIMIT)
        upload.seek(start)
        tail = upload.read()
    at = tail.rfind(ZIP_END_RECORD)
    if at < 0 or len(tail) - at < ZIP_END_SIZE:
        return None
    return tail[at:at + ZIP_END_SIZE]


def zip_volume(path):
    record = zip_end_record(path)
    if record is None:
        return None
    disk = int.from_bytes(record[ZIP_END_DISK:ZIP_END_DISK + 2], "little")
    directory_disk = int.from_bytes(record[ZIP_END_DIRECTORY_DISK:ZIP_END_DIRECTORY_DISK + 2],
                                    "little")
    if disk != 0 or directory_disk != 0:
        return "the last piece of a multi-volume ZIP archive"
    return None


def little(data, at, count):
    return int.from_bytes(data[at:at + count], "little")


def zip_directory_place(upload):
    """(entries, size, where the central directory lies in the file, the amount that the
    offsets it records are short of the file's own, as after a stub put in front), or None
    when the end records cannot be read."""
    size = upload.seek(0, os.SEEK_END)
    start = max(0, size - ZIP_END_SIZE - ZIP_COMMENT_LIMIT - ZIP64_LOCATOR_SIZE -
                ZIP64_END_SIZE)
    upload.seek(start)
    tail = upload.read()
    at = tail.rfind(ZIP_END_RECORD)
    if at < 0 or len(tail) - at < ZIP_END_SIZE:
        return None
    count = little(tail, at + ZIP_END_COUNT, 2)
    length = little(tail, at + ZIP_END_DIRECTORY_SIZE, 4)
    offset = little(tail, at + ZIP_END_DIRECTORY_OFFSET, 4)
    ends = start + at
    if count == ZIP_UNSET16 or ZIP_UNSET32 in (length, offset):
        locator = at - ZIP64_LOCATOR_SIZE
        record = locator - ZIP64_END_SIZE
        if record < 0 or tail[locator:locator + 4] != ZIP64_LOCATOR or tail[
                record:record + 4] != ZIP64_END_RECORD:
            return None
        count = little(tail, record + 32, 8)
        length = little(tail, record + 40, 8)
        offset = little(tail, record + 48, 8)
        ends = start + record
    begins = ends - length
    if begins < 0 or begins < offset:
        return None
    return count, length, begins, begins - offset


def zip64_local_offset(extra, central):
    """The local header's offset from a ZIP64 extra field: after the sizes it also holds."""
    at = 0
    while at + 4 <= len(extra):
        kind, length = little(extra, at, 2), little(extra, at + 2, 2)
        if kind == ZIP64_EXTRA:
            skip = 8 * sum(little(central, field, 4) == ZIP_UNSET32 for field in (24, 20))
            if length >= skip + 8:
                return little(extra, at + 4 + skip, 8)
            return None
        at += 4 + length
    return None


def zip_unicode_path(extra):
    """The name in an Info-ZIP Unicode Path extra field (version, CRC of the header's name,
    the name in UTF-8), or None where there is none."""
    at = 0
    while at + 4 <= len(extra):
        kind, length = little(extra, at, 2), little(extra, at + 2, 2)
        if kind == ZIP_UNICODE_PATH_EXTRA and length >= ZIP_UNICODE_PATH_NAME:
            return extra[at + 4 + ZIP_UNICODE_PATH_NAME:at + 4 + length]
        at += 4 + length
    return None


def unicode_path_renames(extra, name):
    """Whether a Unicode Path field in extra names the entry otherwise than its header does.
    A header name out of ASCII is in the writer's code page and the field's in UTF-8, so
    their bytes differ for one name; where either is plain ASCII they must be the same."""
    unicode = zip_unicode_path(extra)
    return unicode is not None and unicode != name and (unicode.isascii() or name.isascii())


def zip_names_disagree(path):
    """The central directory names each entry, and so do zip, unzip and 7z; libarchive and
    the board's streaming unpackers take the name of its local header. Where they differ one
    reader would see another archive than the other."""
    with open(path, "rb") as upload:
        place = zip_directory_place(upload)
        if place is None or place[0] > ENTRY_LIMIT:
            return None
        try:
            # Mapped, so that each local header is read where it lies without a seek; only the
            # pages that hold a header are read.
            mapped = mmap.mmap(upload.fileno(), 0, access=mmap.ACCESS_READ)
        except (OSError, ValueError):
            return None
    with mapped:
        return zip_local_names_differ(mapped, *place)


def zip_local_names_differ(mapped, count, length, begins, shift):
    """The reason a local header names its entry otherwise than the central directory does,
    or None (also when the records cannot be followed: that is the readers' to judge)."""
    directory = mapped[begins:begins + length]
    size = len(mapped)
    at = 0
    for _ in range(count):
        central = directory[at:at + ZIP_CENTRAL_SIZE]
        if len(central) < ZIP_CENTRAL_SIZE or not central.startswith(ZIP_CENTRAL_HEADER):
            return None
        name_length, extra_length, comment_length = (little(central, field, 2)
                                                     for field in (28, 30, 32))
        name = directory[at + ZIP_CENTRAL_SIZE:at + ZIP_CENTRAL_SIZE + name_length]
        extra_at = at + ZIP_CENTRAL_SIZE + name_length
        extra = directory[extra_at:extra_at + extra_length]
        local = little(central, 42, 4)
        if local == ZIP_UNSET32:
            local = zip64_local_offset(extra, central)
            if local is None:
                return None
        at += ZIP_CENTRAL_SIZE + name_length + extra_length + comment_length
        local += shift
        if local + ZIP_LOCAL_SIZE > size or mapped[local:local + 4] != ZIP_LOCAL_HEADER:
            return None
        name_at = local + ZIP_LOCAL_SIZE
        local_length = little(mapped, local + ZIP_LOCAL_NAME_LENGTH, 2)
        if mapped[name_at:name_at + local_length] != name:
            return ("entry names in its local headers and its central directory disagree "
                    f"({shown(name)})")
        local_extra_at = name_at + local_length
        local_extra = mapped[local_extra_at:local_extra_at +
                             little(mapped, local + ZIP_LOCAL_EXTRA_LENGTH, 2)]
        if unicode_path_renames(extra, name) or unicode_path_renames(local_extra, name):
            return ("an entry's Unicode path field names it otherwise than its header "
                    f"({shown(name)})")
    return None


def zip_behind(path):
    """A ZIP behind a self-extractor or other bytes, as unzip and 7z read it."""
    return zip_end_record(path) is not None


def zip_first_header(head, size):
    """A ZIP's first local header (after a spanning marker, when there is one) must be there
    whole, its name and extra field too."""
    at = head.find(ZIP_LOCAL_HEADER, 0, 8)
    if at < 0 or size < at + ZIP_LOCAL_SIZE:
        return "cut"
    name = int.from_bytes(head[at + ZIP_LOCAL_NAME_LENGTH:at + ZIP_LOCAL_NAME_LENGTH + 2],
                          "little")
    extra = int.from_bytes(head[at + ZIP_LOCAL_EXTRA_LENGTH:at + ZIP_LOCAL_EXTRA_LENGTH + 2],
                           "little")
    return "cut" if size < at + ZIP_LOCAL_SIZE + name + extra else "sound"


def arj_first_header(head, size):
    return readers.arj_header_at(head[:size], 0)


def arj_behind(path):
    return readers.arj_start(path) is not None


def sevenzip_start_sound(data, at):
    """A 7z start header at data[at]: its CRC covers the 20 bytes after it."""
    start = data[at:at + SEVEN_ZIP_START_SIZE]
    return len(start) == SEVEN_ZIP_START_SIZE and zlib.crc32(start[12:]) == int.from_bytes(
        start[8:12], "little")


def sevenzip_behind(path):
    return readers.find_behind(path, SEVEN_ZIP_SIGNATURE, sevenzip_start_sound) is not None


def no_volume(path):
    return None


def rar5_number(data, at):
    """A RAR5 variable-length number at data[at]: (value, next offset)."""
    value = 0
    shift = 0
    while at < len(data) and shift < 64:
        byte = data[at]
        value |= (byte & 0x7F) << shift
        at += 1
        if not byte & 0x80:
            return value, at
        shift += 7
    raise ValueError("RAR5 number cut short")


def rar_main_flags(path):
    """(version, main header flags) of a RAR archive, or None when its header is unreadable."""
    head = read_head(path, 64)
    try:
        if head.startswith(RAR5_MARK):
            at = len(RAR5_MARK) + 4
            _, at = rar5_number(head, at)
            kind, at = rar5_number(head, at)
            flags, at = rar5_number(head, at)
            if kind != RAR5_MAIN:
                return None
            if flags & RAR5_HAS_EXTRA:
                _, at = rar5_number(head, at)
            if flags & RAR5_HAS_DATA:
                _, at = rar5_number(head, at)
            archive_flags, _ = rar5_number(head, at)
            return 5, archive_flags
        at = len(RAR4_MARK)
        if len(head) < at + 7 or head[at + 2] != RAR4_MAIN:
            return None
        return 4, int.from_bytes(head[at + 3:at + 5], "little")
    except ValueError:
        return None


def rar_volume(path):
    flags = rar_main_flags(path)
    if flags is None:
        return None
    version, main_flags = flags
    volume = RAR5_MAIN_VOLUME if version == 5 else RAR4_MAIN_VOLUME
    if main_flags & volume:
        return "a piece of a multi-volume RAR archive"
    if version == 4 and not main_flags & RAR4_MAIN_HEADERS_ENCRYPTED:
        for block_flags, _ in rar4_file_headers(path):
            if block_flags & RAR4_FILE_SPLIT:
                return "a piece of a multi-volume RAR archive"
    return None


def rar4_file_headers(path):
    """Yields (flags, header bytes) of each file header of a RAR 2.x-4.x archive, up to the
    first one that cannot be read."""
    with open(path, "rb") as upload:
        size = upload.seek(0, os.SEEK_END)
        at = len(RAR4_MARK)
        for _ in range(ENTRY_LIMIT):
            upload.seek(at)
            block = upload.read(11)
            if len(block) < 7:
                return
            kind = block[2]
            flags = int.from_bytes(block[3:5], "little")
            header_size = int.from_bytes(block[5:7], "little")
            if header_size < 7:
                return
            added = 0
            if flags & RAR4_LONG_BLOCK or kind == RAR4_FILE:
                if len(block) < 11:
                    return
                added = int.from_bytes(block[7:11], "little")
            if kind == RAR4_FILE:
                upload.seek(at)
                header = upload.read(header_size)
                if len(header) < header_size:
                    return
                if flags & RAR4_FILE_LARGE and len(header) >= 40:
                    added |= int.from_bytes(header[36:40], "little") << 32
                yield flags, header
            at += header_size + added
            if at >= size:
                return


def rar_data(path):
    """libarchive unpacks RAR 2.9 and later only: RAR 1.5 and 2.0 data it misreads."""
    flags = rar_main_flags(path)
    if flags is None or flags[0] != 4 or flags[1] & RAR4_MAIN_HEADERS_ENCRYPTED:
        return None
    for _, header in rar4_file_headers(path):
        if len(header) <= RAR4_METHOD_OFFSET:
            continue
        version = header[RAR4_UNPACK_VERSION_OFFSET]
        method = header[RAR4_METHOD_OFFSET]
        if method != RAR4_METHOD_STORE and version < RAR4_FIRST_DECODED_VERSION:
            return f"RAR {version // 10}.{version % 10} compression, which libarchive lacks"
    return None


def lha_head(head):
    method = head[LHA_METHOD_OFFSET:LHA_METHOD_OFFSET + LHA_METHOD_LENGTH]
    return method[:3] in LHA_METHODS and method[4:5] == b"-"


def drop_padding(path):
    """Cuts the XMODEM padding (0x1A bytes) after the end of a 7z archive, which 7z refuses to
    update; other bytes there stay, and 7z decides."""
    with open(path, "r+b") as archive:
        start = archive.read(SEVEN_ZIP_START_SIZE)
        if len(start) < SEVEN_ZIP_START_SIZE:
            return
        offset = int.from_bytes(start[12:20], "little")
        size = int.from_bytes(start[20:28], "little")
        end = SEVEN_ZIP_START_SIZE + offset + size
        length = archive.seek(0, os.SEEK_END)
        if end >= length or length - end > XMODEM_BLOCK:
            return
        archive.seek(end)
        if archive.read().strip(XMODEM_PAD) == b"":
            archive.truncate(end)


def libarchive_reader(*support):
    """libarchive as first reader, with the support functions of the format's readers."""
    return FirstReader("libarchive", functools.partial(libarchive.list_entries, support),
                       functools.partial(libarchive.extract, support))


# ---------------------------------------------------------------------------------------------
# The formats. A new format is one record here (and its reader, when libarchive lacks it).

FORMATS = (
    ArchiveFormat(
        key="zip", label="ZIP",
        # PK\7\8 and PK00 mark a spanned archive that fits in one segment.
        signatures=(b"PK\x03\x04", b"PK\x07\x08PK\x03\x04", b"PK00PK\x03\x04"),
        extensions=(b".zip",), piece_names=(rb"z\d{2}", rb"zx\d{2}"),
        first_header=zip_first_header, empty_signatures=(ZIP_END_RECORD,),
        found_behind=zip_behind, volume_test=zip_volume, names_test=zip_names_disagree,
        first_reader=libarchive_reader("archive_read_support_format_zip_seekable"),
        second_readers=(Tester("unzip", unzip_test_argv, unzip_judge), SEVEN_ZIP_TESTER),
        fallback=SEVEN_ZIP_FALLBACK,
        writer=Writer("zip", b".zip", zip_write_argvs, updates_copy=False, prepare=unchanged,
                      copies=zip_copies),
        loaded_as="PK3"),
    ArchiveFormat(
        key="7z", label="7z", signatures=(SEVEN_ZIP_SIGNATURE,), extensions=(b".7z",),
        found_behind=sevenzip_behind, volume_test=no_volume,
        first_reader=libarchive_reader("archive_read_support_format_7zip"),
        second_readers=(SEVEN_ZIP_TESTER,), fallback=SEVEN_ZIP_FALLBACK,
        writer=Writer("7z", b".7z", sevenzip_write_argvs, updates_copy=True,
                      prepare=drop_padding, copies=two_copies,
                      memory_limit=SEVEN_ZIP_MEMORY_LIMIT),
        solid=True, loaded_as="PK7"),
    ArchiveFormat(
        key="rar", label="RAR", signatures=(b"Rar!\x1a\x07",), extensions=(b".rar",),
        piece_names=(rb"r\d{2}",), volume_test=rar_volume,
        first_reader=libarchive_reader("archive_read_support_format_rar",
                                       "archive_read_support_format_rar5"),
        # This 7z reads RAR headers and stored data; it tells a CRC error or a cut from a
        # method it lacks.
        second_readers=(SEVEN_ZIP_TESTER,), solid=True, data_test=rar_data),
    ArchiveFormat(
        # Each ARJ header has its own volume flag: arj_list looks at it.
        key="arj", label="ARJ", signatures=(readers.ARJ_HEADER_ID,), extensions=(b".arj",),
        piece_names=(rb"a\d{2}",), first_header=arj_first_header, found_behind=arj_behind,
        volume_test=no_volume,
        first_reader=FirstReader("arj's headers", readers.arj_list, None),
        extractor=Extractor("arj", arj_unpack_argv, arj_refuses, arj_test_argv, arj_judge),
        # arj writes the archive alone, without the self-extractor in front of it.
        writer=Writer("arj", b".arj", arj_write_argvs, updates_copy=True, prepare=unchanged,
                      copies=two_copies, keeps_front=False)),
    # Known by its method field, not by its first bytes: after every signature.
    ArchiveFormat(
        key="lha", label="LHA", signatures=(), head_test=lha_head,
        extensions=(b".lzh", b".lha"), volume_test=no_volume,
        first_reader=libarchive_reader("archive_read_support_format_lha"),
        second_readers=(Tester("lha", lha_test_argv, lha_judge),)),
)


# ---------------------------------------------------------------------------------------------
# What the upload is.

# NAME.001, and each format's own piece names (NAME.z01, NAME.zx01, NAME.r00, NAME.a01).
PIECE_NAME = re.compile(rb"\.(" + rb"|".join(
    (SPLIT_PIECE_NAME, *(piece for archive_format in FORMATS
                         for piece in archive_format.piece_names))) + rb")$", re.IGNORECASE)
# Every archiver a record calls, looked up on PATH once per run.
ARCHIVERS = tuple(dict.fromkeys(
    part.tool for archive_format in FORMATS
    for part in (*archive_format.second_readers, archive_format.extractor,
                 archive_format.fallback, archive_format.writer) if part is not None))
EXTENSIONS = tuple(extension for archive_format in FORMATS
                   for extension in archive_format.extensions)


def detect(path, name):
    """What the upload is: (its ArchiveFormat, whether other bytes lie before the archive), or
    (None, False) for a bare WAD; a file none of them is ends the run. name is the name it was
    uploaded under."""
    try:
        with open(path, "rb") as upload:
            head = upload.read(HEAD_SIZE)
            size = os.fstat(upload.fileno()).st_size
    except OSError:
        raise kept("not a readable file, left alone") from None
    if head.startswith(WAD_SIGNATURES):
        return None, False
    if PIECE_NAME.search(name):
        raise kept("a piece of a split archive (by its name), left as it is")
    for archive_format in FORMATS:
        if head.startswith(archive_format.signatures) or archive_format.head_test(head):
            shape = archive_format.first_header(head, size)
            if shape == "sound":
                return archive_format, False
            if shape == "cut":
                raise damaged(f"damaged archive (cut short in its first {archive_format.label} "
                              "header)")
    if any(head.startswith(archive_format.empty_signatures) for archive_format in FORMATS):
        raise kept("holds no entries, left as it is")
    for archive_format in FORMATS:
        if archive_format.found_behind(path):
            return archive_format, True
    if name.lower().endswith(EXTENSIONS):
        raise damaged("damaged archive (named like one, but none of the archives known)")
    raise kept("neither an archive nor a WAD, left alone")
