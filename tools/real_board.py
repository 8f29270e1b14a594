"""What the maintainer's checks of real board packages share: the uploads, the guide's nightly
line run as cron runs it, and the check of the master list.

The uploads are map WADs cut from Freedoom's freedoom2.wad (Debian's freedoom package), each
packed with an uploader's file_id.diz into a ZIP, a 7z and an ARJ, so that every archive is
described as DOOM ][ and tagged [DOOM 2] in the master list.
"""

import os
import re
import shutil
import struct
import subprocess
import tempfile

FREEDOOM2 = "/usr/share/games/doom/freedoom2.wad"
MAP_LUMPS = ("THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS", "SSECTORS", "NODES",
             "SECTORS", "REJECT", "BLOCKMAP", "BEHAVIOR")
GUIDE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs", "boards.md")
# cron's own environment: no login shell, this PATH, nothing on standard input.
CRON_PATH = "/usr/bin:/bin"
TAG = b"[DOOM 2]"


def map_wad(marker):
    """A PWAD of one map of freedoom2.wad: the marker and the run of map lumps after it."""
    with open(FREEDOOM2, "rb") as source:
        data = source.read()
    count, offset = struct.unpack_from("<ii", data, 4)
    entries = [struct.unpack_from("<ii8s", data, offset + 16 * i) for i in range(count)]
    names = [name.rstrip(b"\0").decode("ascii", "replace") for _, _, name in entries]
    first = names.index(marker)
    lumps = [entries[first]]
    for entry, name in zip(entries[first + 1:], names[first + 1:]):
        if name not in MAP_LUMPS:
            break
        lumps.append(entry)
    body = b""
    directory = b""
    for position, size, name in lumps:
        directory += struct.pack("<ii8s", 12 + len(body), size, name)
        body += data[position:position + size]
    return b"PWAD" + struct.pack("<ii", len(lumps), 12 + len(body)) + body + directory


def make_uploads(folder):
    """Writes FD2ZIP.ZIP, FD2SEVEN.7Z and FD2ARJ.ARJ into folder; returns their names."""
    made = []
    for stem, marker, command in (("FD2ZIP", "MAP01", ["zip", "-q"]),
                                  ("FD2SEVEN", "MAP02", ["7z", "a", "-bso0", "-bsp0"]),
                                  ("FD2ARJ", "MAP03", ["arj", "a", "-y"])):
        work = tempfile.mkdtemp(dir=folder)
        with open(os.path.join(work, stem + ".WAD"), "wb") as wad:
            wad.write(map_wad(marker))
        with open(os.path.join(work, "file_id.diz"), "wb") as diz:
            diz.write(b"An uploader's own text\r\n")
        name = stem + {"FD2ZIP": ".ZIP", "FD2SEVEN": ".7Z", "FD2ARJ": ".ARJ"}[stem]
        subprocess.run(command + [name, stem + ".WAD", "file_id.diz"], cwd=work, check=True,
                       stdout=subprocess.DEVNULL)
        shutil.move(os.path.join(work, name), os.path.join(folder, name))
        shutil.rmtree(work)
        made.append(name)
    return made


def described(tester, briska, upload):
    """The description the tester gives upload (a copy is described; upload is not changed)."""
    work = tempfile.mkdtemp()
    try:
        copy = os.path.join(work, os.path.basename(upload))
        shutil.copy(upload, copy)
        subprocess.run([tester, "--description=" + os.path.join(work, "D.TXT"), copy],
                       env=dict(os.environ, BRISKA=briska), check=True,
                       stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        with open(os.path.join(work, "D.TXT"), "rb") as text:
            return text.read()
    finally:
        shutil.rmtree(work)


def guide_line(pattern):
    """The guide's first crontab line (schedule fields cut off) whose command matches pattern."""
    with open(GUIDE, encoding="utf-8") as guide:
        for line in guide:
            if line.startswith("30 4 * * * ") and re.search(pattern, line):
                return re.sub(r"^(\S+ ){5}", "", line.rstrip("\n"))
    raise SystemExit(f"docs/boards.md has no cron line matching {pattern!r}")


def run_as_cron(command, replacements, seconds=3600):
    """Runs command with /bin/sh in cron's bare environment, paths replaced; its status."""
    for old, new in replacements:
        command = command.replace(old, new)
    env = {"HOME": os.environ.get("HOME", "/"), "LOGNAME": "bbs", "SHELL": "/bin/sh",
           "PATH": CRON_PATH}
    done = subprocess.run(["/bin/sh", "-c", command], env=env, stdin=subprocess.DEVNULL,
                          timeout=seconds)
    return done.returncode


def list_dat(path, master, listings):
    """Writes a LIST.DAT that names master and listings and asks for file_id.diz."""
    lines = [master, "YES", str(len(listings))] + listings
    with open(path, "wb") as out:
        out.write("".join(line + "\r\n" for line in lines).encode("cp437"))


def tagged_once(master, names):
    """The problems of the master list: each of names listed once, tagged [DOOM 2] once."""
    problems = []
    with open(master, "rb") as text:
        lines = text.read().split(b"\r\n")
    for name in names:
        rows = [line for line in lines if line.lower().startswith(name.lower().encode() + b" ")]
        if len(rows) != 1:
            problems.append(f"{name}: {len(rows)} entries in the master list")
        elif rows[0].count(TAG) != 1:
            problems.append(f"{name}: not tagged {TAG.decode()} once: {rows[0]!r}")
    return problems


def check_nightly(steps, status, board, master, names):
    """Adds the nightly line's step (its status and quillor's Entries line, from quillor.log in
    the board's wadlist/) and the master list's step for names, prints the table, and removes
    the board when every step passed (it is kept, and named, otherwise); returns the status."""
    log_path = os.path.join(board, "wadlist", "quillor.log")
    entries = []
    if os.path.exists(log_path):
        with open(log_path, "rb") as log:
            entries = [l for l in log.read().split(b"\r\n") if l.startswith(b"Entries = ")]
    steps.add("the nightly line from cron", "30 4 * * * cd /srv/bbs/wadlist && ...",
              status == 0 and os.path.exists(master),
              f"status {status}, {entries[-1].decode() if entries else 'no Entries line'}")
    problems = tagged_once(master, names) if os.path.exists(master) else ["none"]
    steps.add("the master list", "each file tagged once", not problems,
              "; ".join(problems) or f"{', '.join(names)}: each tagged {TAG.decode()} once")
    result = steps.report()
    if result == 0:
        shutil.rmtree(board)
    else:
        print(f"the board is kept in {board}")
    return result


class Steps:
    """The table of steps a check prints: step, the guide's words, pass or fail, evidence."""

    def __init__(self):
        self.rows = []

    def add(self, step, words, ok, evidence):
        self.rows.append((step, words, "pass" if ok else "FAIL", evidence))
        return ok

    def report(self):
        print("| Step | The guide's words | Result | Evidence |")
        print("|---|---|---|---|")
        for row in self.rows:
            print("| " + " | ".join(" ".join(str(cell).split()).replace("|", "\\|") for cell in row) + " |")
        return 0 if all(row[2] == "pass" for row in self.rows) else 1
