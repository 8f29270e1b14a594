"""Unpacking: the game files and the author's FILE_ID.DIZ of the plan into the private
directory, by the format's first reader, its fallback or its extractor, with every limit
checked first. Each game file goes into a folder of its own (game/N/, N its place in the plan),
under its base name: two of one name in different folders stay apart."""

import hashlib
import os

from .messages import ReaderTrouble, base_name, damaged, kept, safe_file_name, shown
from .readers import fallback_here, plain_name_link, run_tester, stream_entry, verdict
from .records import CHUNK, DESCRIPTION_LIMIT, DIZ, Target
from .tools import run_tool

# Room kept free on a file system beyond what the tester writes there.
ROOM_MARGIN = 1 << 20


def check_room(directory, needed, where):
    try:
        room = os.statvfs(directory)
    except OSError:
        return
    if room.f_bavail * room.f_frsize < needed + ROOM_MARGIN:
        raise kept(f"not enough room in {where} ({needed} bytes needed), left as it is")


GAME_FOLDER = b"game"


def unpacked_path(number, entry):
    """Where the plan's game file number lies, relative to the private directory."""
    return os.path.join(GAME_FOLDER, str(number).encode(), safe_file_name(entry.name))


def check_limits(job):
    """Ends the run before anything is unpacked when the plan would pass a limit: the game
    files' sizes (each, and all together), the description's, the room on either file system,
    and for a solid archive what lies before the entries."""
    upload, plan, limit = job.upload, job.plan, job.options.wad_limit
    game_files, diz = plan.game_files, plan.diz
    for entry in game_files:
        if entry.size is not None and entry.size > limit:
            raise kept(f"{shown(entry.name)} is {entry.size} bytes, over the limit of {limit}, "
                       "left as it is")
    total = sum(entry.size or 0 for entry in game_files)
    if total > limit:
        raise kept(f"its {len(game_files)} WAD, PK3 and PK7 files are {total} bytes, over the "
                   f"limit of {limit}, left as it is")
    if diz is not None and diz.size is not None and diz.size > DESCRIPTION_LIMIT:
        raise kept(f"{shown(diz.name)} is over {DESCRIPTION_LIMIT} bytes, left as it is")
    needed = total + ((diz.size or 0) if diz else 0)
    check_room(job.private, needed, "the temporary directory")
    if plan.writes_back:
        copies = upload.archive.writer.copies(plan.replaced)
        check_room(upload.directory, copies * upload.identity.size + DESCRIPTION_LIMIT,
                   "the upload's directory")
    if upload.archive.solid:
        last = max(max(entry.index for entry in game_files), diz.index if diz else -1)
        before = sum(entry.size or 0 for entry in plan.entries if entry.index < last)
        if before > limit:
            raise kept(f"{before} bytes lie before the WAD, over the limit of {limit}, "
                       "left as it is")


def unpack(job):
    """Writes the game files and the author's description into the private directory; returns
    the description's digest (None without one) and where each game file went: (entry, path
    relative to the private directory), in the plan's order."""
    check_limits(job)
    placed = [(entry, unpacked_path(number, entry))
              for number, entry in enumerate(job.plan.game_files)]
    for _, path in placed:
        os.makedirs(os.path.join(job.private, os.path.dirname(path)))
    if job.upload.archive.extractor is not None:
        return extractor_unpack(job, job.upload.archive.extractor, placed), placed
    return stream_unpack(job, placed), placed


def whole_size(plan):
    return sum(entry.size or 0 for entry in plan.entries)


# ---------------------------------------------------------------------------------------------
# An extractor that unpacks each entry by name (arj).

def extractor_run(job, extractor, arguments, directory):
    status, _ = run_tool(job.tools, arguments, directory)
    answer = extractor.judge(status)
    if answer == "damaged":
        raise damaged(f"damaged archive ({extractor.tool} status {status})")
    if answer != "passed":
        raise kept(f"{extractor.tool} ended with status {status}, left as it is")


def check_one_of_its_name(job, tool, entry):
    """A tool that picks entries by name would write each entry of that name."""
    if sum(other.name == entry.name for other in job.plan.entries) > 1:
        raise kept(f"two entries named {shown(entry.name)}, which {tool} cannot tell apart; "
                   "left as it is")


def extractor_entry(job, extractor, program, source, entry, path):
    """Unpacks one entry into the folder of path (relative to the private directory), under
    path's name."""
    refused = extractor.refuses(entry.name)
    if refused:
        raise kept(f"{refused}, left as it is")
    check_one_of_its_name(job, extractor.tool, entry)
    directory = os.path.join(job.private, os.path.dirname(path))
    extractor_run(job, extractor, extractor.unpack_argv(program, source, entry.name), directory)
    unpacked = os.path.join(directory, base_name(entry.name))
    if os.path.islink(unpacked) or not os.path.isfile(unpacked) or os.path.getsize(
            unpacked) != entry.size:
        raise kept(f"{extractor.tool} did not unpack {shown(entry.name)}, left as it is")
    if unpacked != os.path.join(job.private, path):
        os.rename(unpacked, os.path.join(job.private, path))


def extractor_unpack(job, extractor, placed):
    program = job.tools.get(extractor.tool)
    if program is None:
        raise kept(f"{extractor.tool} not found, left as it is")
    plan = job.plan
    source = plain_name_link(job.upload, job.private, extractor.tool)
    for entry, path in placed:
        extractor_entry(job, extractor, program, source, entry, path)
    digest = None
    if plan.diz is not None:
        extractor_entry(job, extractor, program, source, plan.diz, DIZ)
        digest = file_digest(os.path.join(job.private, DIZ))
    if whole_size(plan) <= job.options.wad_limit:
        extractor_run(job, extractor, extractor.test_argv(program, source),
                      os.path.dirname(source))
    return digest


# ---------------------------------------------------------------------------------------------
# The first reader streams the entries out; the fallback takes over where it cannot.

def stream_unpack(job, placed):
    upload, plan, limit = job.upload, job.plan, job.options.wad_limit
    archive_format = upload.archive
    unreadable = archive_format.data_test(upload.path)
    if unreadable:
        raise kept(f"cannot be read ({unreadable}), left as it is")
    diz = plan.diz
    diz_file = os.path.join(job.private, DIZ)
    flags = os.O_WRONLY | os.O_CREAT | os.O_EXCL
    targets = []
    try:
        # Only the description's digest counts: none is kept of a game file, on either path.
        for entry, path in placed:
            targets.append((entry, Target(
                os.open(os.path.join(job.private, path), flags, 0o600), limit, None,
                f"{shown(entry.name)} expands beyond the limit of {limit} bytes, left as it "
                "is")))
        if diz is not None:
            targets.append((diz, Target(os.open(diz_file, flags, 0o644), DESCRIPTION_LIMIT,
                                        hashlib.sha256(), f"{shown(diz.name)} expands beyond "
                                        f"{DESCRIPTION_LIMIT} bytes, left as it is")))
        try:
            if plan.listed_by_fallback:
                raise ReaderTrouble(f"{archive_format.first_reader.name} cannot read its "
                                    "headers", "listing it")
            archive_format.first_reader.extract(
                upload.path, {entry.index: target for entry, target in targets}, limit)
        except ReaderTrouble as trouble:
            if not fallback_here(archive_format, job.tools):
                raise verdict(upload, archive_format, job.tools, job.private,
                              trouble) from None
            second = fallback_unpack(job, archive_format.fallback, targets)
            if second is not None:
                raise verdict(upload, archive_format, job.tools, job.private,
                              trouble) from None
    finally:
        for _, target in targets:
            os.close(target.descriptor)
    return targets[-1][1].digest.digest() if diz is not None else None


def fallback_unpack(job, fallback, targets):
    """Unpacks the targets ((entry, Target) each) with the fallback and tests the whole archive
    with it when it is no larger than the limit; returns the trouble it met, or None."""
    program = job.tools.get(fallback.tool)
    source = plain_name_link(job.upload, job.private, fallback.tool)
    for entry, target in targets:
        check_one_of_its_name(job, fallback.tool, entry)
        os.ftruncate(target.descriptor, 0)
        os.lseek(target.descriptor, 0, os.SEEK_SET)
        if target.digest is not None:
            target.digest = hashlib.sha256()
        trouble = stream_entry(job.tools, fallback.unpack_argv(program, source, entry.name),
                               fallback.locale, entry, target)
        if trouble is not None:
            return trouble
    if whole_size(job.plan) <= job.options.wad_limit:
        # An entry of a method the fallback lacks does not stop the WAD's description;
        # damage does.
        answer, words = run_tester(job.tools, fallback.tester, source)
        if answer == "damaged":
            return ReaderTrouble(words, "testing it")
    return None


def file_digest(path):
    digest = hashlib.sha256()
    with open(path, "rb") as source:
        for block in iter(lambda: source.read(CHUNK), b""):
            digest.update(block)
    return digest.digest()
