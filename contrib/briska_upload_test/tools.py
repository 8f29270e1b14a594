"""Running the archivers and briska: each run has a time limit, a plain environment and no
standard input."""

import os
import resource
import shutil
import signal
import subprocess
import threading

from .messages import kept, shown
from .records import Tools

# Variables through which the archivers take options from the environment.
TOOL_OPTION_VARIABLES = ("ZIPOPT", "ZIP", "UNZIP", "UNZIPOPT", "ARJ_SW", "POSIXLY_CORRECT")


# The tester's own process reads times in UTC, which it never shows: libarchive converts each
# entry's time, and with TZ unset the C library looks the zone file up anew for every entry.
# The tools get the caller's TZ back. (A list: set once, by pin_time_zone.)
OWN_TIME_ZONE = "UTC0"
_caller_time_zone = []


def pin_time_zone():
    """Sets the tester's own TZ, once, keeping the caller's for the tools."""
    if not _caller_time_zone:
        _caller_time_zone.append(os.environb.get(b"TZ"))
        os.environ["TZ"] = OWN_TIME_ZONE


def tool_environment(locale=b"C"):
    environment = {key: value for key, value in os.environb.items()
                   if key.decode("ascii", "replace") not in TOOL_OPTION_VARIABLES}
    if _caller_time_zone:
        environment.pop(b"TZ", None)
        if _caller_time_zone[0] is not None:
            environment[b"TZ"] = _caller_time_zone[0]
    environment[b"LC_ALL"] = locale
    return environment


def find_tools(names, time_limit):
    """The tools of those names found on PATH."""
    path = os.environ.get("PATH", os.defpath)
    paths = {}
    for tool in names:
        found = shutil.which(tool, path=path)
        if found:
            paths[tool] = os.fsencode(found)
    return Tools(paths=paths, time_limit=time_limit)


def end_group(process):
    """Kills the tool and every process it started: they share its process group. Called
    before the tool is waited for, so that its number cannot name another group yet."""
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except OSError:
        pass


def cap_memory(process, limit):
    """Limits the tool's address space to limit bytes (where the system lets a process limit
    another's); set as soon as the tool runs, before it has done more than start."""
    if limit is None or not hasattr(resource, "prlimit"):
        return
    try:
        soft, hard = resource.prlimit(process.pid, resource.RLIMIT_AS)
        if soft == resource.RLIM_INFINITY or soft > limit:
            resource.prlimit(process.pid, resource.RLIMIT_AS, (limit, hard))
    except (OSError, ValueError):
        pass


def start_tool(tools, arguments, locale=b"C", memory_limit=None, **settings):
    """Starts a tool in a process group of its own, with a plain environment and no standard
    input; returns the process and the event that tells that its time limit ended it. (A
    timer, not a timed wait: waiting with a time-out polls, which costs every run some
    milliseconds.) The limit ends the whole group: a child of the tool that ignores signals or
    holds its output open ends with it."""
    process = subprocess.Popen(arguments, env=tool_environment(locale),
                               stdin=subprocess.DEVNULL, process_group=0, **settings)
    cap_memory(process, memory_limit)
    timed_out = threading.Event()

    def end():
        timed_out.set()
        end_group(process)

    timer = threading.Timer(tools.time_limit, end)
    timer.daemon = True
    timer.start()
    return process, timer, timed_out


def wait_unreaped(process):
    """Waits for the tool to end but leaves it unreaped, so that its number still names its
    group when stop_tool ends what the tool left running."""
    os.waitid(os.P_PID, process.pid, os.WEXITED | os.WNOWAIT)


def stop_tool(process, timer):
    """Ends a tool that start_tool started: its timer is stopped, its output closed, and its
    group killed (the tool when it still runs, and whatever it left running); returns its
    status."""
    timer.cancel()
    if process.stdout is not None:
        process.stdout.close()
    end_group(process)
    return process.wait()


def over_time(tools, arguments):
    return kept(f"{shown(os.path.basename(arguments[0]))} ran longer than {tools.time_limit} "
                "seconds, left as it is")


def run_tool(tools, arguments, directory=None, output=False, memory_limit=None):
    """Runs a tool to its end or its time limit, its address space limited to memory_limit
    bytes when given: (status, standard output and error)."""
    process, timer, timed_out = start_tool(
        tools, arguments, memory_limit=memory_limit, cwd=directory,
        stdout=subprocess.PIPE if output else subprocess.DEVNULL,
        stderr=subprocess.STDOUT if output else subprocess.DEVNULL)
    try:
        text = process.stdout.read() if output else b""
        wait_unreaped(process)
    finally:
        status = stop_tool(process, timer)
    if timed_out.is_set():
        raise over_time(tools, arguments)
    return status, (text or b"").decode("utf-8", "replace")


def find_briska():
    named = os.environ.get("BRISKA") or "briska"
    if os.sep in named:
        found = named if os.path.isfile(named) and os.access(named, os.X_OK) else None
    else:
        found = shutil.which(named, path=os.environ.get("PATH", os.defpath))
    return os.path.abspath(os.fsencode(found)) if found else None


def describe(tools, briska, private, names):
    """Runs briska on the game files (paths in the private directory, in the order the game
    loads them), which it describes as one add-on; FILE_ID.DIZ there is its output."""
    status, _ = run_tool(tools, [briska, *(b"./" + name for name in names)], private)
    if status != 0:
        raise kept(f"briska ended with status {status}, left as it is")


def write_all(descriptor, data):
    """Writes all of data to an unpacked entry's file; the run ends when it cannot."""
    try:
        while data:
            data = data[os.write(descriptor, data):]
    except OSError as error:
        raise kept(f"cannot unpack ({error.strerror}), left as it is") from None
