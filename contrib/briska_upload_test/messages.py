"""How a run ends (the status and the one line that says why) and how names are shown in it."""

from .records import ENTRY_LIMIT

ME = "briska-upload-test"
VERSION = "1.1b"
STATUS_KEPT = 0
STATUS_DAMAGED = 1
UPLOAD_CHANGED = ("the upload was replaced, moved or changed while it was tested; both left "
                  "alone")


class Finish(Exception):
    """Ends the run: the status and the line that says why."""

    def __init__(self, status, message):
        super().__init__(message)
        self.status = status
        self.message = message


def kept(message):
    return Finish(STATUS_KEPT, message)


def damaged(message):
    return Finish(STATUS_DAMAGED, message)


class ReaderTrouble(Exception):
    """A reader could not read the archive: its words and where, for the verdict."""

    def __init__(self, message, what):
        super().__init__(message)
        self.message = message
        self.what = what


def too_many_entries():
    return kept(f"holds more than {ENTRY_LIMIT} entries, more than the tester lists; left as it is")


def shown(name):
    """A name as one printable line: control characters and stray bytes escaped."""
    text = name.decode("utf-8", "backslashreplace")
    return "".join(c if c.isprintable() else repr(c)[1:-1] for c in text)


def base_name(name):
    return name.replace(b"\\", b"/").rsplit(b"/", 1)[-1]


def safe_file_name(name):
    """The name a WAD named so (an entry, or the upload) is unpacked under: its base name, with
    each control byte, which would reach the description's name line (an ANSI sequence, a
    broken line), as an underscore."""
    return bytes(b"_"[0] if byte < 0x20 or byte == 0x7F else byte for byte in base_name(name))
