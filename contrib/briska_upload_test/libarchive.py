"""libarchive, through its C interface: the first reader of every format that it reads.

A format names the support functions of its readers (formats.libarchive_reader); the
archive is read with those alone. Names come out as bytes, as they are in the archive."""

import ctypes

from .messages import ReaderTrouble, damaged, kept, too_many_entries
from .records import CHUNK, ENTRY_LIMIT, Entry
from .tools import pin_time_zone, write_all

# libarchive's return codes and entry types.
ARCHIVE_OK = 0
ARCHIVE_EOF = 1
ARCHIVE_WARN = -20
AE_IFMT = 0o170000
AE_IFREG = 0o100000
AE_IFLNK = 0o120000
AE_IFDIR = 0o040000
LC_CTYPE = 0
ENTRY_KINDS = {AE_IFREG: "file", AE_IFDIR: "directory", AE_IFLNK: "link"}
SUPPORT_FUNCTIONS = ("archive_read_support_format_zip_seekable",
                     "archive_read_support_format_7zip", "archive_read_support_format_rar",
                     "archive_read_support_format_rar5", "archive_read_support_format_lha")

_loaded = []


def load():
    """The library with the signatures of the functions used here; the run ends when it is
    missing."""
    if _loaded:
        return _loaded[0]
    pin_time_zone()
    try:
        library = ctypes.CDLL("libarchive.so.13")
    except OSError:
        raise kept("libarchive not found, left as it is") from None
    p, i, s, c = ctypes.c_void_p, ctypes.c_int, ctypes.c_ssize_t, ctypes.c_char_p
    signatures = {
        "archive_read_new": (p, []),
        "archive_read_open_filename": (i, [p, c, ctypes.c_size_t]),
        "archive_read_next_header": (i, [p, ctypes.POINTER(p)]),
        "archive_read_data": (s, [p, p, ctypes.c_size_t]),
        "archive_read_data_skip": (i, [p]),
        "archive_read_free": (i, [p]),
        "archive_error_string": (c, [p]),
        "archive_entry_pathname": (c, [p]),
        "archive_entry_size": (ctypes.c_int64, [p]),
        "archive_entry_size_is_set": (i, [p]),
        "archive_entry_filetype": (ctypes.c_uint, [p]),
        "archive_entry_is_encrypted": (i, [p]),
    }
    signatures.update({name: (i, [p]) for name in SUPPORT_FUNCTIONS})
    for name, (result, arguments) in signatures.items():
        function = getattr(library, name)
        function.restype = result
        function.argtypes = arguments
    # Entry names come out as UTF-8 whatever the caller's locale.
    libc = ctypes.CDLL(None)
    libc.setlocale.restype = ctypes.c_char_p
    libc.setlocale.argtypes = [ctypes.c_int, ctypes.c_char_p]
    libc.setlocale(LC_CTYPE, b"C.UTF-8")
    _loaded.append(library)
    return library


def trouble(la, handle, what):
    message = (la.archive_error_string(handle) or b"no reason given").decode("utf-8", "replace")
    return ReaderTrouble(message, what)


def open_archive(la, support, path):
    handle = la.archive_read_new()
    for function in support:
        getattr(la, function)(handle)
    if la.archive_read_open_filename(handle, path, CHUNK) != ARCHIVE_OK:
        opening = trouble(la, handle, "opening it")
        la.archive_read_free(handle)
        raise opening
    return handle


def headers(la, handle):
    """Yields (index, entry pointer) for every entry; a header that cannot be read raises."""
    entry = ctypes.c_void_p()
    index = 0
    while True:
        result = la.archive_read_next_header(handle, ctypes.byref(entry))
        if result == ARCHIVE_EOF:
            return
        if result not in (ARCHIVE_OK, ARCHIVE_WARN):
            raise trouble(la, handle, f"entry {index + 1}")
        yield index, entry
        index += 1


def declared_size(la, entry):
    return la.archive_entry_size(entry) if la.archive_entry_size_is_set(entry) else None


def list_entries(support, path):
    """The entries of the archive at path, read with the support functions named."""
    la = load()
    handle = open_archive(la, support, path)
    entries = []
    try:
        for index, entry in headers(la, handle):
            if index >= ENTRY_LIMIT:
                raise too_many_entries()
            kind = ENTRY_KINDS.get(la.archive_entry_filetype(entry) & AE_IFMT, "other")
            entries.append(Entry(index, la.archive_entry_pathname(entry) or b"",
                                 declared_size(la, entry), kind,
                                 bool(la.archive_entry_is_encrypted(entry))))
    finally:
        la.archive_read_free(handle)
    return entries


def extract(support, path, wanted, test_budget):
    """Reads the archive once more: each entry of wanted (index -> Target) is written to its
    file, stopping at its limit; the other files are read and dropped (their CRC is checked
    so) while test_budget lasts, and skipped after that. Directories are never read."""
    la = load()
    handle = open_archive(la, support, path)
    buffer = ctypes.create_string_buffer(CHUNK)
    view = memoryview(buffer)
    try:
        for index, entry in headers(la, handle):
            target = wanted.get(index)
            is_file = la.archive_entry_filetype(entry) & AE_IFMT == AE_IFREG
            declared = declared_size(la, entry)
            if target is None:
                if not is_file or declared is None or declared > test_budget:
                    la.archive_read_data_skip(handle)
                    continue
                limit = test_budget
            else:
                limit = target.limit
            written = 0
            while True:
                count = la.archive_read_data(handle, buffer, CHUNK)
                if count == 0:
                    break
                if count < 0:
                    raise trouble(la, handle, f"entry {index + 1}")
                written += count
                if declared is not None and written > declared:
                    raise damaged(f"damaged archive (entry {index + 1} holds more than the "
                                  f"{declared} bytes it declares)")
                if written > limit:
                    if target is None:
                        raise kept("expands beyond what the tester reads, left as it is")
                    raise kept(target.too_big)
                if target is not None:
                    write_all(target.descriptor, view[:count])
                    if target.digest is not None:
                        target.digest.update(view[:count])
            if target is None:
                test_budget -= written
    finally:
        la.archive_read_free(handle)
