"""The records of one run, and the limits every part of the tester keeps."""

import dataclasses
import typing

DIZ = b"FILE_ID.DIZ"
DEFAULT_WAD_LIMIT = 1 << 30
DEFAULT_TIME_LIMIT = 300
DESCRIPTION_LIMIT = 1 << 20
# More entries than this are not listed: a small archive of a million empty entries would
# otherwise cost gigabytes of memory on every node that tests it.
ENTRY_LIMIT = 65536
# More game files than this in one archive are not unpacked: each is open while unpacked.
GAME_FILE_LIMIT = 256
CHUNK = 1 << 20


@dataclasses.dataclass(frozen=True)
class Options:
    upload: bytes
    description: typing.Optional[bytes]
    print_only: bool
    beside: bool
    delete_damaged: bool
    wad_limit: int
    time_limit: int


@dataclasses.dataclass(frozen=True)
class Identity:
    """What makes a file the one that was read."""
    device: int
    inode: int
    size: int
    modified: int

    @staticmethod
    def of(status):
        return Identity(status.st_dev, status.st_ino, status.st_size, status.st_mtime_ns)


@dataclasses.dataclass
class Upload:
    path: bytes           # the file itself: a symbolic link's target
    name: bytes           # the name it was uploaded under
    directory: bytes      # where the file itself lies
    identity: Identity
    mode: int
    owner: int
    group: int
    links: int
    # Its ArchiveFormat (formats.py), or None for a bare WAD.
    archive: typing.Any = None
    # Other bytes (a self-extractor) lie before the archive.
    behind: bool = False
    # What the game calls it ("PK3", "PK7") when it is an archive the game loads as it is: a
    # game file, described like a bare WAD and never written into.
    game_file: typing.Optional[str] = None

    def bare(self):
        """Whether the upload is itself the game file (a WAD, PK3 or PK7), not an archive
        that holds one."""
        return self.archive is None or self.game_file is not None


# Slots: an archive may list tens of thousands of entries, each one of these.
@dataclasses.dataclass(slots=True)
class Entry:
    """One archive entry as listed: its place, name, declared size (None when unknown)."""
    index: int
    name: bytes
    size: typing.Optional[int]
    kind: str             # "file", "directory", "link" or "other"
    encrypted: bool


@dataclasses.dataclass
class Plan:
    """What is unpacked and what is written back."""
    entries: list
    # The WADs, PK3s and PK7s by their names, in byte order of the names: every one is
    # unpacked, and their bytes tell which are described.
    game_files: list
    diz: typing.Optional[Entry]   # the author's description unpacked with the WAD
    writes_back: bool
    # Why FILE_ID.DIZ is not put into an archive whose format has a writer, or None.
    kept_back: typing.Optional[str]
    # Names of FILE_ID.DIZ entries that the new one replaces (other spellings, or more than one
    # of the exact name).
    replaced: list
    # Listed by the format's fallback unpacker, as its first reader could not read the
    # headers: the fallback unpacks it too.
    listed_by_fallback: bool


@dataclasses.dataclass(frozen=True)
class Tools:
    """The archivers found on PATH (name -> path) and the seconds each may run."""
    paths: dict
    time_limit: int

    def get(self, name):
        return self.paths.get(name)


@dataclasses.dataclass
class Target:
    """Where an unpacked entry goes, how much of it is read, and what is said past that."""
    descriptor: int
    limit: int
    digest: typing.Optional[typing.Any]
    too_big: str


@dataclasses.dataclass(frozen=True)
class Job:
    """What the unpacking of one archive works with."""
    upload: Upload
    options: Options
    tools: Tools
    plan: Plan
    private: bytes
