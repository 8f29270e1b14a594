"""The command line, the settings from the environment, the run of one test and its one line
on standard error: main() is the entry point of briska-upload-test."""

import argparse
import os
import shutil
import signal
import stat
import sys
import tempfile

from . import formats, game_files, leftovers, plan as planning, unpack as unpacking
from .messages import (ME, STATUS_DAMAGED, STATUS_KEPT, VERSION, Finish, base_name, kept,
                       safe_file_name, shown)
from .readers import list_entries, plain_name_link
from .records import (DEFAULT_TIME_LIMIT, DEFAULT_WAD_LIMIT, DIZ, Identity, Job, Options,
                      Upload)
from .tools import describe, find_briska, find_tools
from .write_back import check_unchanged, deliver, write_back

NO_PREFIX = "--no-prefix"
WAD_LIMIT_VARIABLE = "BRISKA_UPLOAD_WAD_LIMIT"
TIME_LIMIT_VARIABLE = "BRISKA_UPLOAD_TIME_LIMIT"


# ---------------------------------------------------------------------------------------------
# The command line.

def parse_arguments(argv):
    parser = argparse.ArgumentParser(
        prog=ME, allow_abbrev=False,
        description="Describes an uploaded WAD, PK3 or PK7, or those in an uploaded archive, "
        "with briska.",
        epilog="Status 1 means a damaged archive; every other case ends with status 0. "
        f"{WAD_LIMIT_VARIABLE} sets the most bytes of game files unpacked (bytes, or with K, "
        f"M or G; default 1G), {TIME_LIMIT_VARIABLE} the seconds each archiver may run (default "
        f"{DEFAULT_TIME_LIMIT}). See briska-upload-test(1).")
    parser.add_argument("upload", metavar="UPLOAD", help="the uploaded file")
    parser.add_argument("-d", "--description", metavar="FILE",
                        help="also write the description (code page 437, CR LF) to FILE")
    parser.add_argument("-p", "--print", action="store_true", dest="print_only",
                        help="print the description on standard output as UTF-8 with LF "
                        "line ends, and change no file")
    parser.add_argument("-b", "--beside", action="store_true",
                        help="for a bare WAD, PK3 or PK7, also write FILE_ID.DIZ beside it")
    parser.add_argument("-C", "--directory", metavar="DIR",
                        help="UPLOAD is named relative to DIR")
    parser.add_argument("--delete-damaged", action="store_true",
                        help="delete a damaged archive (for boards that refuse a file so)")
    parser.add_argument(NO_PREFIX, action="store_true",
                        help=f"begin the line on standard error with the upload's name, not "
                        f"with '{ME}: ' (for boards that put the tester's name before it)")
    parser.add_argument("--version", action="version", version=f"{ME} {VERSION}")

    def refuse(message):
        raise kept(f"{message} (try --help; nothing tested)")

    parser.error = refuse
    parsed = parser.parse_args(argv)
    upload = os.fsencode(parsed.upload)
    if parsed.directory is not None:
        upload = os.path.join(os.fsencode(parsed.directory), upload)
    description = None
    if parsed.description is not None and not parsed.print_only:
        description = os.path.abspath(os.fsencode(parsed.description))
    return Options(upload=upload, description=description, print_only=parsed.print_only,
                   beside=parsed.beside and not parsed.print_only,
                   delete_damaged=parsed.delete_damaged, wad_limit=size_setting(),
                   time_limit=time_setting())


def size_setting():
    text = os.environ.get(WAD_LIMIT_VARIABLE, "").strip()
    if not text:
        return DEFAULT_WAD_LIMIT
    scale = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}.get(text[-1:].upper(), 1)
    digits = text[:-1] if scale > 1 else text
    if not digits.isdigit() or not digits.isascii():
        raise kept(f"{WAD_LIMIT_VARIABLE}={text} is not a size; nothing tested")
    return int(digits) * scale


def time_setting():
    text = os.environ.get(TIME_LIMIT_VARIABLE, "").strip()
    if not text:
        return DEFAULT_TIME_LIMIT
    if not text.isdigit() or not text.isascii() or int(text) == 0:
        raise kept(f"{TIME_LIMIT_VARIABLE}={text} is not a number of seconds; nothing tested")
    return int(text)


# ---------------------------------------------------------------------------------------------
# The run.

def open_upload(options):
    """The upload as it is now: a symbolic link stands for its target."""
    if not options.upload:
        raise kept("no upload named (nothing tested)")
    path = os.path.realpath(os.path.abspath(options.upload))
    try:
        status = os.stat(path)
    except OSError:
        raise kept("not a readable file, left alone") from None
    if not stat.S_ISREG(status.st_mode) or not os.access(path, os.R_OK):
        raise kept("not a readable file, left alone")
    return Upload(path=path, name=base_name(options.upload), directory=os.path.dirname(path),
                  identity=Identity.of(status), mode=status.st_mode, owner=status.st_uid,
                  group=status.st_gid, links=status.st_nlink)


def check_targets(upload, options):
    """Refuses description targets that are the upload itself."""
    if options.description is not None:
        try:
            same = os.path.samefile(options.description, upload.path)
        except OSError:
            same = False
        if same:
            raise kept("the description file named is the upload itself; nothing tested")
    if options.beside and upload.bare():
        beside = os.path.join(upload.directory, DIZ)
        if upload.path == beside or os.path.lexists(beside) and os.path.samefile(
                beside, upload.path):
            raise kept("FILE_ID.DIZ beside it would be the upload itself; nothing tested")


def describe_and_deliver(upload, options, tools, briska, private, name):
    """Has briska describe the game file `name` of the private directory and hands the
    description it wrote there on to the upload's channels."""
    describe(tools, briska, private, [name])
    description = os.path.join(private, DIZ)
    if not os.path.isfile(description):
        raise kept("briska wrote no description, left alone")
    deliver(upload, options, description)


def describe_wad(upload, options, tools, briska, private):
    """A bare WAD: briska describes it through a link in the private directory."""
    name = safe_file_name(upload.name)
    os.symlink(upload.path, os.path.join(private, name))
    describe_and_deliver(upload, options, tools, briska, private, name)
    return "described"


def describe_game_archive(upload, options, tools, briska, private, entries):
    """An upload the game loads as it is (a PK3, a PK7): briska describes it under its own
    name in the private directory (a PK3 through a link, a PK7 as a ZIP of its files), and
    only the description channels get the text; the upload is never written into."""
    check_targets(upload, options)
    planning.check_names(entries)
    name = safe_file_name(upload.name)
    if upload.game_file == "PK7":
        game_files.as_zip(tools, entries, plain_name_link(upload, private, "7z"),
                          os.path.join(private, name), os.path.join(private, b"pk7"),
                          options.wad_limit)
    else:
        os.symlink(upload.path, os.path.join(private, name))
    describe_and_deliver(upload, options, tools, briska, private, name)
    return f"{upload.game_file} described, left as it is"


def described_files(tools, private, placed, limit):
    """The unpacked game files ((entry, path) each) that briska describes, as game_files.choose
    picks them by their bytes, and the paths it gets for them: a PK7 as a ZIP of its files
    under the PK7's name. When none is a game file by its bytes, the first by name goes to
    briska, which tells it is none."""
    found = []
    for entry, path in placed:
        kind, maps = game_files.examine(os.path.join(private, path), base_name(entry.name),
                                        limit)
        found.append((entry.name, kind, maps, entry, path))
    chosen = game_files.choose(found) or [found[0]]
    paths = []
    for _, kind, _, entry, path in chosen:
        if kind == "pk7":
            entries = game_files.pk7_entries(os.path.join(private, path))
            if entries is None:
                raise kept(f"cannot list {shown(entry.name)}, left as it is")
            planning.check_names(entries)
            folder = os.path.dirname(path)
            converted = os.path.join(folder, b"zip", os.path.basename(path))
            os.mkdir(os.path.join(private, folder, b"zip"))
            game_files.as_zip(tools, entries, os.path.join(private, path),
                              os.path.join(private, converted),
                              os.path.join(private, folder, b"pk7"), limit)
            path = converted
        paths.append(path)
    return [item[3] for item in chosen], paths


def test_upload(upload, options, private):
    """The whole test of one upload; returns what was done, to which the line adds the
    channels."""
    briska = find_briska()
    if briska is None:
        raise kept("briska not found (set BRISKA or PATH), left undescribed")
    tools = find_tools(formats.ARCHIVERS, options.time_limit)
    if upload.archive is None:
        return describe_wad(upload, options, tools, briska, private)
    archive_format = upload.archive
    volume = archive_format.volume_test(upload.path)
    if volume:
        raise kept(f"{volume}, left as it is")
    disagreement = archive_format.names_test(upload.path)
    if disagreement:
        raise kept(f"{disagreement}, left as it is")
    entries, listed_by_fallback = list_entries(upload, tools, private)
    if not entries:
        raise kept("holds no entries, left as it is")
    if game_files.is_game_upload(upload, entries):
        upload.game_file = upload.archive.loaded_as
        return describe_game_archive(upload, options, tools, briska, private, entries)
    plan = planning.make_plan(upload, options, entries, listed_by_fallback)
    old_digest, placed = unpacking.unpack(Job(upload, options, tools, plan, private))
    described, paths = described_files(tools, private, placed, options.wad_limit)
    wad_name = shown(described[0].name) if len(described) == 1 else (
        f"{len(described)} map WADs")
    describe(tools, briska, private, paths)
    description = os.path.join(private, DIZ)
    if not os.path.isfile(description) or (old_digest is not None and unpacking.file_digest(
            description) == old_digest):
        if old_digest is None:
            raise kept(f"briska wrote no description of {wad_name}, left as it is")
        deliver(upload, options, description)
        return (f"briska wrote no new description of {wad_name} (described already, or "
                "not a WAD), archive left as it is")
    os.chmod(description, 0o644)
    deliver(upload, options, description)
    if plan.kept_back:
        return f"{wad_name} described; {plan.kept_back}"
    if not plan.writes_back:
        if options.print_only:
            return f"{wad_name} described"
        return f"{wad_name} described; {archive_format.label} archive left unchanged"
    trouble = write_back(upload, tools, private, plan)
    if trouble:
        return f"{wad_name} described; {trouble}"
    return f"{wad_name} described in FILE_ID.DIZ"


def channels(upload, options):
    """What the line says after the verdict: where else the description went."""
    said = []
    if options.description is not None:
        said.append("the description file")
    if options.beside and upload.bare():
        said.append("FILE_ID.DIZ beside it")
    if options.print_only:
        said.append("standard output")
    if said:
        return "; description in " + " and ".join(said)
    if not upload.bare() and upload.archive.writer is not None:
        return ""
    return "; no description channel asked for"


def run(argv):
    options = parse_arguments(argv)
    label = shown(base_name(options.upload)) or shown(options.upload)
    upload = None
    try:
        upload = open_upload(options)
        upload.archive, upload.behind = formats.detect(upload.path, upload.name)
        check_targets(upload, options)
        leftovers.remove_leftovers(upload.directory)
        leftovers.remove_leftovers(os.fsencode(tempfile.gettempdir()))
        private = leftovers.make_private()
        try:
            done = test_upload(upload, options, private)
            return STATUS_KEPT, f"{label}: {done}{channels(upload, options)}"
        finally:
            shutil.rmtree(private, ignore_errors=True)
    except Finish as ending:
        if ending.status == STATUS_DAMAGED and upload is not None:
            # The verdict is of the file that was read: the name must still lead to it, or a
            # board that deletes damaged uploads would delete the new upload under that name.
            try:
                check_unchanged(os.path.realpath(options.upload), upload.identity)
            except Finish as changed:
                return changed.status, f"{label}: {ending.message}; {changed.message}"
            if options.delete_damaged:
                try:
                    os.unlink(options.upload)
                    return ending.status, f"{label}: {ending.message}, deleted"
                except OSError:
                    pass
        return ending.status, f"{label}: {ending.message}"
    except OSError as error:
        return STATUS_KEPT, f"{label}: {error.strerror}, left as it is"


def prefixed(argv):
    """Whether the line begins with the tester's name: unless --no-prefix is among the options
    (those before --), read so also when the rest of the command line is wrong."""
    options = argv[:argv.index("--")] if "--" in argv else argv
    return NO_PREFIX not in options


def stop(signal_number, frame):
    raise kept(f"stopped by signal {signal_number}, left as it is")


def main():
    os.umask(0o077)
    for number in (signal.SIGHUP, signal.SIGINT, signal.SIGTERM):
        signal.signal(number, stop)
    try:
        status, message = run(sys.argv[1:])
    except Finish as ending:
        status, message = ending.status, ending.message
    except Exception as error:  # pylint: disable=broad-except
        # A fault of the tester's own never gets an upload deleted.
        status, message = STATUS_KEPT, f"failed ({type(error).__name__}: {error}), left as it is"
    line = "".join(c if c.isprintable() else " " for c in message)
    prefix = f"{ME}: " if prefixed(sys.argv[1:]) else ""
    sys.stderr.write(f"{prefix}{line}\n")
    return status
