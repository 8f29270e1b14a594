"""Game files: what the player loads as it is (a WAD, a PK3, a PK7), known by its bytes and
read the way GZDoom lays out an archive it loads; which of an archive's game files a board
describes.

A PK3 is a ZIP and a PK7 a 7z archive that the game loads as a mod: an upload of that
layout, or named as a game file, is described through the description channels only and never
written into (a file added at the top of a mod packed under one folder hides the mod from the
game). is_game_upload() decides that; examine() reads what each unpacked game file is and
whether it holds maps; choose() picks the ones briska describes; as_zip() hands briska a PK7
as a ZIP of the same files, which it reads as a PK3, under the PK7's own name."""

import os
import struct
import zipfile

from . import formats
from .messages import ReaderTrouble, kept, shown
from .records import ENTRY_LIMIT
from .tools import run_tool

WAD_SIGNATURES = (b"IWAD", b"PWAD")
ZIP_SIGNATURES = (b"PK\x03\x04", b"PK\x05\x06")
SEVEN_ZIP_SIGNATURE = b"7z\xbc\xaf\x27\x1c"
# Names of the files a player loads as they are, whatever their bytes turn out to be.
GAME_FILE_EXTENSIONS = (b".wad", b".pk3", b".pk7", b".ipk3", b".ipk7", b".pke")
# The definition lumps of which one, at the top or under one common folder, makes a ZIP a mod
# (with maps/, which is a folder), and the files the game never loads from an archive.
DEFINITION_LUMPS = (b"mapinfo", b"zmapinfo", b"umapinfo", b"gameinfo", b"sndinfo", b"sndseq",
                    b"sbarinfo", b"menudef", b"gldefs", b"animdefs", b"decorate", b"zscript",
                    b"iwadinfo", b"complvl", b"terrain")
MAPS_FOLDER = b"maps/"
FILTER_FOLDER = b"filter/"
BLOCKED_SUFFIXES = (b".bat", b".exe")
BLOCKED_FOLDER = b"__macosx/"
# A WAD's header: signature, lump count, directory offset; each directory entry 16 bytes.
WAD_HEADER_SIZE = 12
WAD_ENTRY_SIZE = 16
# The lump after a map's header: THINGS in Doom's and Hexen's format, TEXTMAP in UDMF.
FIRST_MAP_LUMPS = (b"THINGS", b"TEXTMAP")
# More lumps than this in one directory are not read: a damaged count must not cost memory.
WAD_LUMP_LIMIT = 1 << 20


# ---------------------------------------------------------------------------------------------
# What a file is, by its bytes.

def kind_of(path):
    """"wad", "pk3" (any ZIP), "pk7" (any 7z archive) or None, by the first bytes of the file."""
    try:
        with open(path, "rb") as source:
            head = source.read(len(SEVEN_ZIP_SIGNATURE))
    except OSError:
        return None
    if head.startswith(WAD_SIGNATURES):
        return "wad"
    if head.startswith(ZIP_SIGNATURES):
        return "pk3"
    if head.startswith(SEVEN_ZIP_SIGNATURE):
        return "pk7"
    return None


def named_as_game_file(name):
    return name.lower().endswith(GAME_FILE_EXTENSIONS)


# ---------------------------------------------------------------------------------------------
# An archive's names as the game loads them.

def loaded_names(names):
    """The file names of an archive as the game sees them: lower-cased, without folders and the
    files it never loads, sorted, and without the one common folder it strips (a folder that
    holds everything and, somewhere in it, a definition lump or maps/)."""
    files = sorted(name.replace(b"\\", b"/").lower() for name in names
                   if name and not name.endswith((b"/", b"\\")))
    files = [name for name in files if not name.endswith(BLOCKED_SUFFIXES)
             and not name.startswith(BLOCKED_FOLDER) and b"/" + BLOCKED_FOLDER not in name]
    folder = common_folder(files)
    return [name[len(folder):] for name in files]


def common_folder(files):
    """The folder (with its slash) that the game strips from every name, or b"": the first
    name's folder, narrowed to its top folder where a later name lies elsewhere; none when a
    file stands at the top, a name starts with filter/, or no definition lump is found."""
    if not files or any(name.startswith(FILTER_FOLDER) for name in files):
        return b""
    first = files[0]
    if b"/" not in first:
        return b""
    prefix = first[:first.rfind(b"/") + 1]
    top = first[:first.find(b"/") + 1]
    special = False
    for name in files:
        if not name.startswith(prefix):
            prefix = top
            if not name.startswith(prefix):
                return b""
        if not special:
            special = any(name.startswith(prefix + lump) or name.endswith(lump)
                          for lump in DEFINITION_LUMPS + (MAPS_FOLDER,))
    return prefix if special else b""


def lump_of(name):
    """The lump a file at the top of an archive stands for: its name up to the first dot."""
    return name.split(b".", 1)[0]


def is_mod_layout(names):
    """Whether the game loads an archive of these names as a mod: a definition lump or maps/
    at its top (once the common folder is stripped), or in a filter/ folder."""
    for name in loaded_names(names):
        if name.startswith(FILTER_FOLDER):
            parts = name.split(b"/")
            name = b"/".join(parts[2:]) if len(parts) > 2 else b""
        if name.startswith(MAPS_FOLDER) and len(name) > len(MAPS_FOLDER):
            return True
        if b"/" not in name and lump_of(name) in DEFINITION_LUMPS:
            return True
    return False


def is_game_upload(upload, entries):
    """Whether an uploaded archive is a game file: of a format the game loads, and named as a
    game file or laid out as a mod."""
    return upload.archive.loaded_as is not None and (named_as_game_file(upload.name) or
                                                     is_mod_layout([entry.name for entry in entries
                                                                    if entry.kind == "file"]))


# ---------------------------------------------------------------------------------------------
# Whether a game file holds maps.

def wad_directory_has_maps(read_at):
    """Whether a WAD holds a map (a lump followed by THINGS or TEXTMAP); read_at(offset, count)
    gives its bytes. A directory that cannot be read holds none."""
    header = read_at(0, WAD_HEADER_SIZE)
    if len(header) < WAD_HEADER_SIZE or header[:4] not in WAD_SIGNATURES:
        return False
    count, offset = struct.unpack_from("<II", header, 4)
    if count > WAD_LUMP_LIMIT:
        return False
    directory = read_at(offset, count * WAD_ENTRY_SIZE)
    if len(directory) < count * WAD_ENTRY_SIZE:
        return False
    names = [directory[at + 8:at + 16].split(b"\0", 1)[0].upper()
             for at in range(0, len(directory), WAD_ENTRY_SIZE)]
    return any(name in FIRST_MAP_LUMPS for name in names[1:])


def file_reader(source):
    def read_at(offset, count):
        source.seek(offset)
        return source.read(count)
    return read_at


def wad_has_maps(path):
    try:
        with open(path, "rb") as source:
            return wad_directory_has_maps(file_reader(source))
    except OSError:
        return False


def top_wads(names, archive_name):
    """The WADs the game loads from an archive as WADs of their own: those at its top and those
    in a folder named like the archive."""
    folder = os.path.splitext(archive_name.lower())[0] + b"/"
    return [name for name in names if name.endswith(b".wad") and (
        b"/" not in name or name.startswith(folder) and b"/" not in name[len(folder):])]


def zip_has_maps(path, archive_name, limit):
    """Whether a PK3 holds maps: a WAD in its maps/ folder, or a map in a WAD it loads as a WAD
    of its own (each read no further than limit bytes). A PK3 that cannot be read holds
    none."""
    try:
        with zipfile.ZipFile(os.fsdecode(path)) as archive:
            infos = archive.infolist()
            if len(infos) > ENTRY_LIMIT:
                return False
            folder = common_folder(sorted(info.filename.encode("utf-8", "surrogateescape")
                                          .replace(b"\\", b"/").lower() for info in infos
                                          if not info.is_dir()))
            by_name = {}
            for info in infos:
                name = info.filename.encode("utf-8", "surrogateescape").replace(
                    b"\\", b"/").lower()
                if not info.is_dir() and name.startswith(folder):
                    by_name.setdefault(name[len(folder):], info)
            if any(name.startswith(MAPS_FOLDER) and name.endswith(b".wad")
                   for name in by_name):
                return True
            for name in top_wads(sorted(by_name), archive_name):
                info = by_name[name]
                if info.file_size > limit:
                    continue
                with archive.open(info) as member:
                    if wad_directory_has_maps(file_reader(member)):
                        return True
    except (zipfile.BadZipFile, zipfile.LargeZipFile, NotImplementedError, RuntimeError,
            OSError, EOFError, ValueError):
        return False
    return False


def pk7_entries(path):
    """The entries of a PK7 as the 7z format's first reader lists them, or None when it cannot
    read them."""
    seven_zip = next(archive_format for archive_format in formats.FORMATS
                     if archive_format.loaded_as == "PK7")
    try:
        return seven_zip.first_reader.list_entries(path)
    except ReaderTrouble:
        return None


def examine(path, name, limit):
    """(kind by its bytes, whether it holds maps) of an unpacked game file named name; a PK7's
    maps are the WADs of its maps/ folder."""
    kind = kind_of(path)
    if kind == "wad":
        return kind, wad_has_maps(path)
    if kind == "pk3":
        return kind, zip_has_maps(path, name, limit)
    if kind == "pk7":
        entries = pk7_entries(path)
        names = [entry.name for entry in entries or () if entry.kind == "file"]
        return kind, any(name.startswith(MAPS_FOLDER) and name.endswith(b".wad")
                         for name in loaded_names(names))
    return kind, False


# ---------------------------------------------------------------------------------------------
# The choice among an archive's game files.

def choose(found):
    """found: (entry name, kind, has maps) of each game file unpacked, in any order. Returns the
    ones described, in the order briska gets them: the one with maps; several map WADs all, in
    the game's load order (names lower-cased and sorted); a PK3 or PK7 with maps before any
    WAD (it is the whole add-on: the first of them by name); the first by name when none has
    maps; nothing when none is a game file by its bytes."""
    readable = [item for item in found if item[1] is not None]
    holders = [item for item in readable if item[2]]
    if not holders:
        return [min(readable, key=lambda item: item[0])] if readable else []
    mods = [item for item in holders if item[1] != "wad"]
    if mods:
        return [min(mods, key=lambda item: item[0])]
    return sorted(holders, key=lambda item: (item[0].replace(b"\\", b"/").lower(), item[0]))


# ---------------------------------------------------------------------------------------------
# A PK7 as a ZIP for briska.

def as_zip(tools, entries, pk7_path, zip_path, work, limit):
    """Unpacks a PK7 (its entries as listed, their names checked) with 7z into the new folder
    work and writes its files, in the order listed, as a ZIP of stored entries at zip_path:
    the same names and bytes, which briska reads as it reads a PK3. Unpacked, the PK7 holds no
    more than limit bytes."""
    program = tools.get("7z")
    if program is None:
        raise kept("7z not found, the PK7 left undescribed")
    files = [entry for entry in entries if entry.kind == "file"]
    declared = sum(entry.size or 0 for entry in files)
    if declared > limit:
        raise kept(f"the PK7 unpacks to {declared} bytes, over the limit of {limit}, "
                   "left as it is")
    os.mkdir(work)
    # 7z takes the archive's name as a pattern: it reads the PK7 through a plain name.
    source = os.path.join(work, b"mod.7z")
    os.symlink(os.path.abspath(pk7_path), source)
    unpacked = os.path.join(work, b"files")
    status, _ = run_tool(tools, [program, b"x", b"-y", b"-spd", b"-bso0", b"-bsp0", b"-p-",
                                 b"-o" + unpacked, b"--", source], work)
    if status != 0:
        raise kept(f"7z ended with status {status} on the PK7, left as it is")
    written = 0
    with zipfile.ZipFile(os.fsdecode(zip_path), "x", zipfile.ZIP_STORED,
                         strict_timestamps=False) as archive:
        for entry in files:
            path = os.path.join(unpacked, entry.name.replace(b"\\", b"/"))
            if os.path.islink(path) or not os.path.isfile(path):
                raise kept(f"7z did not unpack {shown(entry.name)} of the PK7, left as it is")
            written += os.path.getsize(path)
            if written > limit:
                raise kept(f"the PK7 expands beyond the limit of {limit} bytes, left as it is")
            archive.write(os.fsdecode(path), entry.name.decode("utf-8", "replace"))
