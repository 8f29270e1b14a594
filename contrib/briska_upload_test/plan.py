"""The plan: which of an archive's entries are unpacked to be described and which FILE_ID.DIZ
goes with them.

make_plan() is the entry point: the entries as listed -> a Plan, or the run ends (names that
would unpack outside their directory, links, encryption, no WAD, PK3 or PK7)."""

from .game_files import named_as_game_file
from .messages import base_name, kept, shown
from .records import DIZ, GAME_FILE_LIMIT, Plan


def check_names(entries):
    """Leaves alone an archive whose names would unpack outside its directory."""
    for entry in entries:
        parts = entry.name.replace(b"\\", b"/")
        if parts.startswith(b"/") or parts[1:3] == b":/":
            raise kept(f"entry with an absolute name ({shown(entry.name)}), left as it is")
        if b".." in parts.split(b"/"):
            raise kept(f"entry that climbs out of its directory ({shown(entry.name)}), "
                       "left as it is")
        if entry.kind == "link":
            raise kept("holds a symbolic link, left as it is")
        if entry.encrypted:
            raise kept("encrypted, left undescribed")


def make_plan(upload, options, entries, listed_by_fallback):
    """Every WAD, PK3 and PK7 by its name (at any depth; their bytes decide later what each
    is), and the top-level FILE_ID.DIZ (any case; the upper-case one first) with every other
    spelling of it."""
    check_names(entries)
    files = [entry for entry in entries if entry.kind == "file" and not entry.name.endswith(b"/")]
    game_files = sorted((entry for entry in files if named_as_game_file(base_name(entry.name))),
                        key=lambda entry: entry.name)
    if not game_files:
        raise kept("holds no WAD, PK3 or PK7 file, left as it is")
    if len(game_files) > GAME_FILE_LIMIT:
        raise kept(f"holds more than {GAME_FILE_LIMIT} WAD, PK3 and PK7 files, more than the "
                   "tester unpacks; left as it is")
    dizzes = sorted((entry for entry in files if entry.name.lower() == DIZ.lower()),
                    key=lambda entry: (entry.name != DIZ, entry.name))
    exact = sum(entry.name == DIZ for entry in dizzes)
    replaced = sorted({entry.name for entry in dizzes if entry.name != DIZ or exact > 1})
    writer = upload.archive.writer
    kept_back = None
    if writer is not None and not options.print_only:
        kept_back = why_kept_back(upload, writer, entries)
    return Plan(entries=entries, game_files=game_files, diz=dizzes[0] if dizzes else None,
                writes_back=writer is not None and not options.print_only and not kept_back,
                kept_back=kept_back, replaced=replaced, listed_by_fallback=listed_by_fallback)


def why_kept_back(upload, writer, entries):
    """Why the new FILE_ID.DIZ cannot go into this archive, or None: a folder of that name
    (every unpacker would then meet a file and a folder of one name), or bytes before the
    archive that the writer would drop."""
    for entry in entries:
        top, slash, _ = entry.name.replace(b"\\", b"/").partition(b"/")
        if top.lower() == DIZ.lower() and (slash or entry.kind == "directory"):
            return (f"the archive holds a folder {shown(top)}, FILE_ID.DIZ not put into the "
                    "archive")
    if upload.behind and not writer.keeps_front:
        return (f"{writer.tool} would drop the self-extractor in front of the archive, "
                "FILE_ID.DIZ not put into it")
    return None
