"""The readers that are not libarchive: ARJ's headers, read here; 7z's listing and unpacking,
for what libarchive cannot read; the second readers that test a whole archive; and the verdict
on an archive that its first reader could not read.

The argv of every archiver comes from the format's record (formats.py); this module runs it
and reads what comes back."""

import os
import re
import subprocess
import tempfile
import zlib

from .messages import ReaderTrouble, damaged, kept, shown, too_many_entries
from .records import CHUNK, ENTRY_LIMIT, Entry
from .tools import over_time, run_tool, start_tool, stop_tool, wait_unreaped, write_all

# ARJ's headers.
ARJ_HEADER_ID = b"\x60\xea"
ARJ_MAX_HEADER = 2600
ARJ_FLAG_GARBLED = 0x01
ARJ_FLAG_VOLUME = 0x04
ARJ_TYPE_DIRECTORY = 3
ARJ_HOST_UNIX = 2
# How far into a file an archive behind a self-extractor is looked for: the stubs of the
# free self-extractors are some hundred kilobytes.
SCAN_LIMIT = 1 << 20
MODE_TYPE = 0o170000
MODE_LINK = 0o120000
# Words of a reader's message for an archive it cannot read that is not damaged.
UNREADABLE_WORDS = ("unsupported", "not supported", "support unavailable", "unknown codec",
                    "encrypt", "passphrase", "password", "decrypt")
# Words of a reader's message for proven damage: a CRC mismatch or a truncation.
DAMAGE_WORDS = ("crc", "checksum", "truncat", "premature end", "unexpected end")
# 7z's lines of -slt: "Name = value".
SEVEN_ZIP_FIELD = re.compile(rb"^([A-Za-z][A-Za-z ]*) = (.*)$")
SEVEN_ZIP_LINK_MODE = re.compile(rb"(^|\s)l[r-][w-]")


# ---------------------------------------------------------------------------------------------
# ARJ, which libarchive does not read: the headers are read here, the data by the arj tool.

def arj_header_at(data, at):
    """What data holds at data[at]: "sound" for an ARJ header whose CRC fits, "cut" when data
    ends within one, "foreign" for anything else."""
    if data[at:at + 2] != ARJ_HEADER_ID:
        return "foreign"
    if len(data) < at + 4:
        return "cut"
    size = int.from_bytes(data[at + 2:at + 4], "little")
    if size == 0 or size > ARJ_MAX_HEADER:
        return "foreign"
    end = at + 4 + size + 4
    if len(data) < end:
        return "cut"
    if zlib.crc32(data[at + 4:end - 4]) != int.from_bytes(data[end - 4:end], "little"):
        return "foreign"
    return "sound"


def find_behind(path, signature, sound):
    """The offset of the first place in the first SCAN_LIMIT bytes of the file where signature
    begins and sound(data, offset) holds, or None: an archive behind a self-extractor."""
    with open(path, "rb") as upload:
        data = upload.read(SCAN_LIMIT)
    at = data.find(signature)
    while at >= 0:
        if sound(data, at):
            return at
        at = data.find(signature, at + 1)
    return None


def arj_start(path):
    """Where the ARJ archive begins: at the start, or behind a self-extractor."""
    return find_behind(path, ARJ_HEADER_ID, lambda data, at: arj_header_at(data, at) == "sound")


def arj_list(path):
    start = arj_start(path)
    if start is None:
        raise damaged("damaged archive (ARJ header missing)")
    entries = []
    with open(path, "rb") as archive:
        data_end = os.fstat(archive.fileno()).st_size
        archive.seek(start)
        first = True
        while True:
            header_id = archive.read(2)
            size_field = archive.read(2)
            if header_id != ARJ_HEADER_ID or len(size_field) < 2:
                raise damaged("damaged archive (ARJ header missing)")
            size = int.from_bytes(size_field, "little")
            if size == 0:
                break
            if size > ARJ_MAX_HEADER:
                raise damaged("damaged archive (ARJ header too long)")
            header = archive.read(size)
            crc = archive.read(4)
            if len(header) < size or len(crc) < 4 or zlib.crc32(header) != int.from_bytes(
                    crc, "little"):
                raise damaged("damaged archive (ARJ header CRC error)")
            while True:
                extended = int.from_bytes(archive.read(2), "little")
                if extended == 0:
                    break
                archive.seek(extended + 4, os.SEEK_CUR)
            first_size, flags, file_type = header[0], header[4], header[6]
            host = header[3]
            packed = int.from_bytes(header[12:16], "little")
            original = int.from_bytes(header[16:20], "little")
            mode = int.from_bytes(header[26:28], "little")
            name = header[first_size:].split(b"\0", 1)[0]
            if flags & ARJ_FLAG_VOLUME:
                raise kept("a piece of a multi-volume ARJ archive, left as it is")
            if first:
                first = False
                continue
            if archive.seek(packed, os.SEEK_CUR) > data_end:
                raise damaged("damaged archive (truncated ARJ data)")
            if len(entries) >= ENTRY_LIMIT:
                raise too_many_entries()
            kind = "file"
            if file_type == ARJ_TYPE_DIRECTORY:
                kind = "directory"
            elif host == ARJ_HOST_UNIX and mode & MODE_TYPE == MODE_LINK:
                kind = "link"
            entries.append(Entry(len(entries), name, original, kind,
                                 bool(flags & ARJ_FLAG_GARBLED)))
    return entries


# ---------------------------------------------------------------------------------------------
# 7z, for what libarchive cannot read (Deflate64 ZIPs, 7z's ARM64 and RISC-V filters, ZIPs with
# a stub in front).

def sevenzip_list(tools, arguments, locale):
    """The entries as 7z lists them (arguments: its list argv), for an archive whose headers
    libarchive cannot read; None when 7z cannot list it either, or lists a name that does not
    fit on its line."""
    process, timer, timed_out = start_tool(tools, arguments, locale, stdout=subprocess.PIPE,
                                           stderr=subprocess.DEVNULL)
    entries = []
    fields = {}
    readable = True

    def add():
        if b"Path" not in fields:
            return
        if len(entries) >= ENTRY_LIMIT:
            raise too_many_entries()
        size = fields.get(b"Size", b"")
        attributes = fields.get(b"Attributes", b"")
        kind = "file"
        if fields.get(b"Folder") == b"+" or attributes.startswith(b"D"):
            kind = "directory"
        elif SEVEN_ZIP_LINK_MODE.search(attributes):
            kind = "link"
        entries.append(Entry(len(entries), fields[b"Path"], int(size) if size.isdigit() else
                             None, kind, fields.get(b"Encrypted") == b"+"))

    try:
        for line in process.stdout:
            line = line.rstrip(b"\n")
            if not line:
                add()
                fields = {}
                continue
            match = SEVEN_ZIP_FIELD.match(line)
            if match is None:
                readable = False
                continue
            fields[match.group(1)] = match.group(2)
        add()
        wait_unreaped(process)
    finally:
        status = stop_tool(process, timer)
    if timed_out.is_set():
        raise over_time(tools, arguments)
    if status != 0 or not readable:
        return None
    return entries


def stream_entry(tools, arguments, locale, entry, target):
    """Unpacks one entry through a tool's standard output (arguments: its argv) into its
    target, stopping at its limit and at the time limit; returns the trouble met, or None."""
    with tempfile.TemporaryFile() as errors:
        process, timer, timed_out = start_tool(tools, arguments, locale,
                                               stdout=subprocess.PIPE, stderr=errors)
        written = 0
        try:
            for block in iter(lambda: process.stdout.read(CHUNK), b""):
                written += len(block)
                if written > target.limit:
                    raise kept(target.too_big)
                write_all(target.descriptor, block)
                if target.digest is not None:
                    target.digest.update(block)
            wait_unreaped(process)
        finally:
            status = stop_tool(process, timer)
        if timed_out.is_set():
            raise over_time(tools, arguments)
        errors.seek(0)
        text = errors.read().decode("utf-8", "replace")
    if status != 0:
        name = os.path.basename(arguments[0]).decode("utf-8", "replace")
        return ReaderTrouble(" ".join(text.split()) or f"{name} status {status}",
                             shown(entry.name))
    if entry.size is not None and written != entry.size:
        return ReaderTrouble(f"{written} bytes, not the {entry.size} it declares",
                             shown(entry.name))
    return None


def fallback_here(archive_format, tools):
    """Whether the format has a fallback unpacker and it is here."""
    return archive_format.fallback is not None and tools.get(
        archive_format.fallback.tool) is not None


def list_entries(upload, tools, private):
    """The entries by the format's first reader or, where it cannot read the headers, by its
    fallback: (entries, whether the fallback listed them)."""
    archive_format = upload.archive
    try:
        return archive_format.first_reader.list_entries(upload.path), False
    except ReaderTrouble as trouble:
        entries = None
        if fallback_here(archive_format, tools):
            fallback = archive_format.fallback
            source = plain_name_link(upload, private, fallback.tool)
            entries = sevenzip_list(tools, fallback.list_argv(tools.get(fallback.tool), source),
                                    fallback.locale)
        if not entries:
            raise verdict(upload, archive_format, tools, private, trouble) from None
        return entries, True


# ---------------------------------------------------------------------------------------------
# The second readers: each tests the whole archive and says "passed", "damaged" or "unknown"
# (it cannot read the method, the archive is encrypted, or it answers in words not known).

def run_tester(tools, tester, source):
    """(answer, words) of one Tester record on the archive at source."""
    status, text = run_tool(tools, tester.argv(tools.get(tester.tool), source), output=True)
    return tester.judge(status, text)


def verdict(upload, archive_format, tools, private, trouble):
    """The verdict on an archive its first reader could not read: damaged only when the
    reader's words say a CRC error or a truncation and no second reader reads it, or when a
    second reader finds such damage itself."""
    message = trouble.message
    lowered = message.lower()
    cannot = f"cannot be read ({message}), left as it is"
    if any(word in lowered for word in UNREADABLE_WORDS):
        first_says_damage = False
    else:
        first_says_damage = any(word in lowered for word in DAMAGE_WORDS)
    source = plain_name_link(upload, private, "second")
    answers = {}
    for tester in archive_format.second_readers:
        if tools.get(tester.tool) is not None:
            answer, words = run_tester(tools, tester, source)
            answers.setdefault(answer, words)
    # A reader that reads it all outweighs one that finds fault: the damage is not proven.
    if "passed" in answers:
        return kept(f"cannot be read by {archive_format.first_reader.name} ({message}); "
                    f"{answers['passed']}, left as it is")
    if "damaged" in answers:
        return damaged(f"damaged archive ({trouble.what}: {message}; {answers['damaged']})")
    if first_says_damage:
        return damaged(f"damaged archive ({trouble.what}: {message})")
    return kept(cannot)


def plain_name_link(upload, private, purpose):
    """A link to the upload under a plain name with its format's suffix, in a directory of its
    own: the tools take some characters of a name as patterns or options."""
    reading = os.path.join(private, purpose.encode())
    source = os.path.join(reading, b"upload." + upload.archive.key.encode())
    if not os.path.lexists(source):
        os.mkdir(reading)
        os.symlink(upload.path, source)
    return source
