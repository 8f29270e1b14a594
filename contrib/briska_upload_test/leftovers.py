"""The tester's own temporary directories, and the clean-up of those that killed runs left.

Each carries the process number of its run, so that a later run can tell the leftovers of a
killed run from those of a run still going."""

import os
import re
import shutil
import stat
import tempfile

from .messages import ME

PRIVATE_PREFIX = ME + "."
SCRATCH_PREFIX = "." + ME + "."
# Process numbers are below this on every system the tester runs on (pid_t is a signed 32-bit
# number): a name that carries a larger one was never made by a run, and is left alone.
PROCESS_NUMBER_LIMIT = 1 << 31
LEFTOVER_NAME = re.compile(rb"^\.?" + re.escape(ME.encode()) + rb"\.([0-9]+)\.[A-Za-z0-9_]+$")


def make_private():
    """The run's private directory in the system's temporary directory."""
    return tempfile.mkdtemp(prefix=os.fsencode(f"{PRIVATE_PREFIX}{os.getpid()}."))


def make_scratch(directory):
    """A scratch directory beside a file that is replaced."""
    return tempfile.mkdtemp(prefix=os.fsencode(f"{SCRATCH_PREFIX}{os.getpid()}."),
                            dir=directory)


def process_alive(number):
    try:
        os.kill(number, 0)
    except ProcessLookupError:
        return False
    except OSError:
        return True
    return True


def remove_leftovers(directory):
    """Removes the temporary directories that killed runs of the tester left in directory:
    only its own (by name and owner), and only when their process is gone."""
    try:
        names = os.listdir(directory)
    except OSError:
        return
    for name in names:
        match = LEFTOVER_NAME.match(name)
        if not match:
            continue
        number = int(match.group(1))
        if number >= PROCESS_NUMBER_LIMIT or number == os.getpid() or process_alive(number):
            continue
        path = os.path.join(directory, name)
        try:
            status = os.lstat(path)
        except OSError:
            continue
        if stat.S_ISDIR(status.st_mode) and status.st_uid == os.geteuid():
            shutil.rmtree(path, ignore_errors=True)
