"""Writing a file and putting it in place: the one routine for the archive (FILE_ID.DIZ put
into a copy by the format's writer), the description file and FILE_ID.DIZ beside a WAD."""

import errno
import os
import shutil
import stat
import sys

from .leftovers import make_scratch
from .messages import UPLOAD_CHANGED, kept
from .readers import plain_name_link
from .records import CHUNK, DIZ, Identity
from .tools import run_tool


def sync_directory(directory):
    try:
        descriptor = os.open(directory, os.O_RDONLY | os.O_DIRECTORY)
    except OSError:
        return
    try:
        os.fsync(descriptor)
    except OSError:
        pass
    finally:
        os.close(descriptor)


def check_unchanged(path, identity):
    """Ends the run when the upload at path is no longer the file of that Identity that was
    read: what was made of it would go to another file's name."""
    try:
        now = Identity.of(os.lstat(path))
    except OSError:
        now = None
    if now != identity:
        raise kept(UPLOAD_CHANGED)


def replace_file(target, name, fill, mode, owner=None, expected=None):
    """Puts a new file at target: fill(path) writes it under name in a scratch directory
    beside target; it gets mode and, when given, owner (uid, gid), is flushed to disk and
    renamed over target, and the directory is synced. With expected, target must still be the
    file of that Identity just before the rename, or nothing is replaced."""
    directory = os.path.dirname(target)
    scratch = make_scratch(directory)
    try:
        fresh = os.path.join(scratch, name)
        fill(fresh)
        os.chmod(fresh, mode)
        if owner is not None:
            try:
                os.chown(fresh, *owner)
            except OSError:
                pass
            status = os.stat(fresh)
            if (status.st_uid, status.st_gid) != owner:
                raise kept("cannot give the new copy the upload's owner; left as it is")
        descriptor = os.open(fresh, os.O_RDONLY)
        try:
            os.fsync(descriptor)
        finally:
            os.close(descriptor)
        if expected is not None:
            check_unchanged(target, expected)
        os.replace(fresh, target)
        sync_directory(directory)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def copy_into(source):
    def fill(path):
        with open(source, "rb") as data, open(path, "xb") as out:
            shutil.copyfileobj(data, out, CHUNK)
    return fill


def write_back(upload, tools, private, plan):
    """Puts FILE_ID.DIZ into a copy of the archive beside it, with the format's writer, and
    renames the copy over it; returns why it did not, or None."""
    writer = upload.archive.writer
    program = tools.get(writer.tool)
    if program is None:
        return f"{writer.tool} not found, FILE_ID.DIZ not put into the archive"
    if upload.links > 1:
        return (f"the upload has {upload.links} hard links, FILE_ID.DIZ not put into the "
                "archive")
    source = plain_name_link(upload, private, "writer")

    def fill(copy):
        if writer.updates_copy:
            shutil.copyfile(upload.path, copy)
            writer.prepare(copy)
        names = [entry.name for entry in plan.entries]
        for arguments in writer.argvs(program, source, copy, plan.replaced, names):
            status, _ = run_tool(tools, arguments, private, memory_limit=writer.memory_limit)
            if status != 0:
                raise kept(f"{writer.tool} ended with status {status}, left as it is")

    try:
        replace_file(upload.path, b"copy" + writer.suffix, fill, stat.S_IMODE(upload.mode),
                     (upload.owner, upload.group), upload.identity)
    except OSError as error:
        raise kept(f"cannot rewrite the archive ({error.strerror}), left as it is") from None
    return None


def deliver(upload, options, description_file):
    """Hands the description to the channels asked for, when the upload is still the file
    that was described."""
    check_unchanged(upload.path, upload.identity)
    if options.print_only:
        with open(description_file, "rb") as source:
            text = source.read().decode("cp437").replace("\r\n", "\n")
        if text and not text.endswith("\n"):
            text += "\n"
        sys.stdout.buffer.write(text.encode("utf-8"))
        sys.stdout.buffer.flush()
    if options.description is not None:
        write_description_file(description_file, options.description)
    if options.beside and upload.bare():
        try:
            replace_file(os.path.join(upload.directory, DIZ), DIZ, copy_into(description_file),
                         0o644)
        except OSError as error:
            raise kept(f"cannot write FILE_ID.DIZ beside it ({error.strerror})") from None


def write_description_file(source, target):
    """The description file: replaced whole when it is a file or new, written into when it is
    a device or a pipe, refused when it is a symbolic link."""
    what = "the description file"
    try:
        try:
            status = os.lstat(target)
        except FileNotFoundError:
            status = None
        if status is not None and stat.S_ISLNK(status.st_mode):
            raise OSError(errno.ELOOP, os.strerror(errno.ELOOP))
        if status is not None and not stat.S_ISREG(status.st_mode):
            descriptor = os.open(target, os.O_WRONLY | os.O_NOFOLLOW | os.O_TRUNC)
            with open(source, "rb") as data, os.fdopen(descriptor, "wb") as out:
                shutil.copyfileobj(data, out, CHUNK)
            return
        mode = 0o600 if status is None else stat.S_IMODE(status.st_mode)
        owner = None if status is None else (status.st_uid, status.st_gid)
        replace_file(target, b"description", copy_into(source), mode, owner)
    except OSError as error:
        raise kept(f"cannot write {what} ({error.strerror})") from None
