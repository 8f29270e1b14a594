#!/usr/bin/env python3
"""Sets up a Mystic 1.10 board's data files as docs/boards.md says, describes uploads with the
guide's mass-upload recipe, runs the guide's nightly line and has a caller upload through the
BBS, on a Mystic built by hand.

    python3 tools/check_real_mystic.py MYSTIC [--build BUILD]

MYSTIC is the folder that holds the built `mutil` and `mystic` (Mystic's mystic/ source folder
after `fpc mutil.pas` and `fpc mystic.pas`). BUILD is this project's build folder (default: build).

Mystic's repository has no installer data, so the check writes the scratch board's mystic.dat,
archive.dat and fbases.dat itself, from the record layouts of Mystic 1.10 (records.pas) and
with the settings that section 2 of the guide gives: File Base Settings ("Test Uploads",
"Pass Level", "Command Line", "Import FILE_ID.DIZ", "Description Lines") and the ZIP, 7Z and
ARJ unpack commands. Then, as cron would (env -i, standard input from /dev/null), it runs the
guide's tester loop over a file base holding a ZIP, a 7z and an ARJ that carry the author's
FILE_ID.DIZ, a bare WAD and a damaged ZIP; removes what the loop names damaged; runs mutil with
the guide's massupload.ini; and runs the guide's nightly line. It checks that each archive is
listed once, tagged, with briska's description and the author's text in mutil's list, and that
the damaged one is gone.

Then a caller uploads the same four archives through the BBS: the check adds what a caller's
session needs (a theme record over the source's default.txt prompts, one user, security levels,
Mystic's own ZMODEM as the protocol, a menu whose U runs FU and whose L lists the base) and runs
the built `mystic` on a pseudo-terminal, sending each file with lrzsz's sz. It checks the
caller's screen (the tester's line, "Passed" or "Failed") and the file base: each archive stored
with briska's description and the author's text, the damaged one flagged failed.

Not part of CI: it needs the built mutil and mystic. Prints a line per step and ends with status 1 when
any failed.
"""

import argparse
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time
import tty

from board_guide import Steps, localized, package_sections

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(HERE)
MAKE_WAD = os.path.join(TOP, "tests", "contrib", "make_wad.py")
TESTER = os.path.join(TOP, "contrib", "briska-upload-test")
GUIDE_TESTER = "/usr/libexec/briska-quillor/briska-upload-test"
TAG = b"[DOOM 2]"

# Mystic 1.10's records (records.pas, packed): the offsets of the fields the check sets.
CONFIG_SIZE = 5282
CONFIG_FIELDS = {"DataChanged": 0, "SystemPath": 17, "DataPath": 98, "LogsPath": 179,
                 "MsgsPath": 260, "ScriptPath": 422, "SemaPath": 584, "MenuPath": 746,
                 "TextPath": 827, "ImportDIZ": 4114, "MaxFileDesc": 4123, "TestUploads": 4127,
                 "TestPassLevel": 4128, "TestCmdLine": 4129}
DATA_CHANGED = "1.10 A11"
ARCHIVE_SIZE = 281          # OSType, Active, Desc[30], Ext[4], Pack[80], Unpack[80], View[80]
OS_LINUX = 1
FILE_BASE_SIZE = 495
FILE_BASE_FIELDS = {"Index": 0, "Name": 2, "FileName": 104, "Path": 373}

# What a caller's session needs besides: RecConfig, RecTheme, RecUser, RecSecurity, RecProtocol.
SESSION_FIELDS = {"AttachPath": 341, "QwkPath": 503, "BBSName": 989, "SysopName": 1020,
                  "DefStartMenu": 1116, "DefThemeFile": 1158, "DefTermMode": 1179,
                  "LoginTime": 1217, "LoginAttempts": 1218, "UploadBase": 4112}
TERM_ANSI = 3
THEME_SIZE = 768
THEME_FIELDS = {"Flags": 0, "FileName": 4, "TextPath": 66, "MenuPath": 147, "ScriptPath": 228,
                "TemplatePath": 309, "ColumnSize": 569}
THEME_ASCII_ANSI = 3
USER_SIZE = 1536
USER_FIELDS = {"PermIdx": 0, "Handle": 8, "RealName": 39, "Password": 70, "Security": 921,
               "ScreenSize": 970}
SECURITY_SIZE, SECURITY_LEVELS, SECURITY_TIME = 160, 255, 31
PROTOCOL_SIZE = 167
PROTOCOL_FIELDS = {"OSType": 0, "Active": 1, "Batch": 2, "Key": 3, "Desc": 4, "SendCmd": 45,
                   "RecvCmd": 106}
# The source's default.txt stops at prompt 514; 1.10 asks for 515 (a password prompt).
MISSING_PROMPT = b"515 |CR|09Password: \r\n"
FDIR_SIZE = 121           # RecFileList: FileName[70], Size, DateTime, Uploader[30], Flags, ...
FDIR_FLAGS, FDIR_DESC_PTR, FDIR_DESC_LINES, FDIR_FAILED = 110, 116, 120, 0x08
CALLER, PASSWORD = "Caller", "SECRET"

step = Steps()


def pascal(text):
    data = text.encode("cp437")
    return bytes([len(data)]) + data


def put(record, offset, value):
    record[offset:offset + len(value)] = value


def guide_recipe():
    upload, nightly = package_sections("Mystic")
    settings = dict(re.findall(r"^(Test Uploads|Pass Level|Command Line|Import FILE_ID\.DIZ|"
                               r"Description Lines)\s+: (.*)$", upload, re.M))
    unpack = re.findall(r"^([A-Z0-9]+)\s+Unpack Cmd : (.*)$", upload, re.M)
    blocks = re.findall(r"```[a-z]*\n(.*?)```", upload + nightly, re.S)
    loop = re.search(r"^for f in \*; do .*$", upload, re.M).group(0)
    mass = next(b for b in blocks if "[MassUpload]" in b)
    allfiles = next(b for b in blocks if "[GenerateAllFiles]" in b)
    list_dat = next(b for b in blocks if "ALLWADS.TXT" in b)
    line = re.search(r"^30 4 (?:\S+ ){3}(.*)$", nightly, re.M).group(1)
    return settings, unpack, loop, mass, allfiles, list_dat, line


def write_board(root, settings, unpack, places):
    config = bytearray(CONFIG_SIZE)
    put(config, CONFIG_FIELDS["DataChanged"], pascal(DATA_CHANGED))
    for field, folder in (("SystemPath", ""), ("DataPath", "data/"), ("LogsPath", "logs/"),
                          ("MsgsPath", "msgs/"), ("ScriptPath", "scripts/"),
                          ("SemaPath", "semaphore/"), ("MenuPath", "menus/"),
                          ("TextPath", "text/")):
        os.makedirs(os.path.join(root, folder), exist_ok=True)
        put(config, CONFIG_FIELDS[field], pascal(os.path.join(root, folder)))
    yes = {"Yes": 1, "No": 0}
    config[CONFIG_FIELDS["TestUploads"]] = yes[settings["Test Uploads"]]
    config[CONFIG_FIELDS["ImportDIZ"]] = yes[settings["Import FILE_ID.DIZ"]]
    config[CONFIG_FIELDS["TestPassLevel"]] = int(settings["Pass Level"])
    config[CONFIG_FIELDS["MaxFileDesc"]] = int(settings["Description Lines"])
    put(config, CONFIG_FIELDS["TestCmdLine"], pascal(localized(settings["Command Line"], places)))
    open(os.path.join(root, "mystic.dat"), "wb").write(config)
    with open(os.path.join(root, "data", "archive.dat"), "wb") as archives:
        for ext, command in unpack:
            record = bytearray(ARCHIVE_SIZE)
            record[0], record[1] = OS_LINUX, 1
            put(record, 2, pascal(ext))
            put(record, 33, pascal(ext))
            put(record, 38 + 81, pascal(command))
            archives.write(record)
    base = bytearray(FILE_BASE_SIZE)
    put(base, FILE_BASE_FIELDS["Index"], (1).to_bytes(2, "little"))
    put(base, FILE_BASE_FIELDS["Name"], pascal("Doom WADs"))
    put(base, FILE_BASE_FIELDS["FileName"], pascal("doom"))
    put(base, FILE_BASE_FIELDS["Path"], pascal(os.path.join(root, "files", "doom") + "/"))
    open(os.path.join(root, "data", "fbases.dat"), "wb").write(base)
    os.makedirs(os.path.join(root, "files", "doom"))
    os.makedirs(os.path.join(root, "temputil"))


def make_uploads(work, folder):
    wad = os.path.join(work, "MAP01.WAD")
    subprocess.run([sys.executable, MAKE_WAD, wad, "PWAD", "MAP01",
                    "THINGS:1,2,3,4,11,11,11,11"], check=True)
    with open(os.path.join(work, "file_id.diz"), "wb") as diz:
        diz.write(b"An author wrote this\r\n")
    members = ["MAP01.WAD", "file_id.diz"]
    for command in (["zip", "-q", os.path.join(folder, "KEEPZIP.ZIP")],
                    ["7z", "a", "-bd", "-bso0", os.path.join(folder, "KEEP7Z.7Z")],
                    ["arj", "a", "-y", os.path.join(folder, "KEEPARJ.ARJ")]):
        subprocess.run(command + members, cwd=work, check=True, capture_output=True)
    shutil.copy(wad, os.path.join(folder, "BARE.WAD"))
    data = open(os.path.join(folder, "KEEPZIP.ZIP"), "rb").read()
    open(os.path.join(folder, "CUTZIP.ZIP"), "wb").write(data[:len(data) // 2])



def write_session(root, mystic_source):
    """Adds to the board write_board made what a caller's session through `mystic` needs."""
    path = os.path.join(root, "mystic.dat")
    config = bytearray(open(path, "rb").read())
    for field, folder in (("AttachPath", "attach/"), ("QwkPath", "qwk/")):
        os.makedirs(os.path.join(root, folder), exist_ok=True)
        put(config, SESSION_FIELDS[field], pascal(os.path.join(root, folder)))
    for field, text in (("BBSName", "Check BBS"), ("SysopName", "Sysop"),
                        ("DefStartMenu", "main"), ("DefThemeFile", "default")):
        put(config, SESSION_FIELDS[field], pascal(text))
    config[SESSION_FIELDS["DefTermMode"]] = TERM_ANSI
    config[SESSION_FIELDS["LoginTime"]] = 60
    config[SESSION_FIELDS["LoginAttempts"]] = 3
    put(config, SESSION_FIELDS["UploadBase"], (1).to_bytes(2, "little"))
    open(path, "wb").write(config)
    data = os.path.join(root, "data")
    theme = bytearray(THEME_SIZE)
    theme[THEME_FIELDS["Flags"]] = THEME_ASCII_ANSI
    put(theme, THEME_FIELDS["FileName"], pascal("default"))
    for field, folder in (("TextPath", "text/"), ("MenuPath", "menus/"),
                          ("ScriptPath", "scripts/"), ("TemplatePath", "text/")):
        put(theme, THEME_FIELDS[field], pascal(os.path.join(root, folder)))
    theme[THEME_FIELDS["ColumnSize"]] = 79
    open(os.path.join(data, "theme.dat"), "wb").write(theme)
    prompts = open(os.path.join(mystic_source, "default.txt"), "rb").read()
    open(os.path.join(data, "default.txt"), "wb").write(prompts + MISSING_PROMPT)
    user = bytearray(USER_SIZE)
    put(user, USER_FIELDS["PermIdx"], (1).to_bytes(4, "little"))
    for field, text in (("Handle", CALLER), ("RealName", CALLER), ("Password", PASSWORD)):
        put(user, USER_FIELDS[field], pascal(text))
    put(user, USER_FIELDS["Security"], (SECURITY_LEVELS).to_bytes(2, "little"))
    user[USER_FIELDS["ScreenSize"]] = 24
    open(os.path.join(data, "users.dat"), "wb").write(user)
    levels = bytearray(SECURITY_SIZE * SECURITY_LEVELS)
    for level in range(SECURITY_LEVELS):
        put(levels, level * SECURITY_SIZE + SECURITY_TIME, (120).to_bytes(2, "little"))
    open(os.path.join(data, "security.dat"), "wb").write(levels)
    protocol = bytearray(PROTOCOL_SIZE)
    protocol[PROTOCOL_FIELDS["OSType"]], protocol[PROTOCOL_FIELDS["Active"]] = OS_LINUX, 1
    protocol[PROTOCOL_FIELDS["Key"]] = ord("Z")
    put(protocol, PROTOCOL_FIELDS["Desc"], pascal("Zmodem"))
    for field in ("SendCmd", "RecvCmd"):
        put(protocol, PROTOCOL_FIELDS[field], pascal("@ZMODEM"))
    open(os.path.join(data, "protocol.dat"), "wb").write(protocol)
    open(os.path.join(data, "mbases.dat"), "wb").write(b"")

    def item(text, key, commands):
        lines = [text, text, text, key, "", "000", "0", "0", "0", "", "", ""] + ["0"] * 10
        lines.append(str(len(commands)))
        for command, argument in commands:
            lines += [command, "", argument, "0", "", ""]
        return lines
    menu = ["Main", "", "", "01100", "", "Main menu", "", "", "", "0", "0", "", "", ""]
    menu += item("(U)pload", "U", [("FU", "")]) + item("(L)ist", "L", [("FA", "1"), ("FL", "")])
    open(os.path.join(root, "menus", "main.mnu"), "w").write("\r\n".join(menu) + "\r\n")


class Caller:
    """A caller's session: the built mystic on a pseudo-terminal, its screen kept as text."""

    def __init__(self, root, mystic, env):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            tty.setraw(0)
            os.chdir(root)
            os.execve(mystic, [mystic, "-N1", f"-U{CALLER}", f"-P{PASSWORD}"], env)
        self.screen, self.seen = b"", 0

    def read(self, seconds):
        ready, _, _ = select.select([self.fd], [], [], seconds)
        if not ready:
            return False
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            return False
        if b"\x1b[6n" in data:
            os.write(self.fd, b"\x1b[24;80R")      # where the cursor is
        self.screen += data
        return bool(data)

    def text(self):
        return re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", self.screen).decode("cp437", "replace")

    def wait(self, *words, seconds=30):
        end = time.time() + seconds
        while time.time() < end:
            later = self.text()[self.seen:]
            for word in words:
                if word in later:
                    self.seen += later.index(word) + len(word)
                    return word
            self.read(0.3)
        return None

    def send(self, keys):
        os.write(self.fd, keys.encode())

    def upload(self, path, env):
        self.wait("(L)ist")
        self.send("U")
        for prompt, keys in (("Blind upload?", "N"), ("File Name", os.path.basename(path) + "\r"),
                             ("Select Protocol", "Z")):
            if not self.wait(prompt):
                return False
            self.send(keys)
        if not self.wait("Start your"):
            return False
        subprocess.run(["sz", "-b", "-e", path], stdin=self.fd, stdout=self.fd,
                       stderr=subprocess.DEVNULL, env=env, timeout=120)
        while True:
            said = self.wait("Blank Line Ends.", "Pause", seconds=60)
            if said != "Blank Line Ends.":
                break
            self.send("\r")                         # no description typed in
        self.send("\r")
        return said == "Pause"

    def close(self):
        os.kill(self.pid, 9)
        os.waitpid(self.pid, 0)
        os.close(self.fd)


def stored_files(root):
    """Mystic's file base: (name, flags, description lines) per file, from doom.dir and .des."""
    data = os.path.join(root, "data")
    listing = open(os.path.join(data, "doom.dir"), "rb").read()
    descriptions = open(os.path.join(data, "doom.des"), "rb").read()
    files = []
    for at in range(0, len(listing) - FDIR_SIZE + 1, FDIR_SIZE):
        record = listing[at:at + FDIR_SIZE]
        name = record[1:1 + record[0]].decode("cp437")
        where = int.from_bytes(record[FDIR_DESC_PTR:FDIR_DESC_PTR + 4], "little")
        lines = []
        for _ in range(record[FDIR_DESC_LINES]):
            lines.append(descriptions[where + 1:where + 1 + descriptions[where]])
            where += 1 + descriptions[where]
        files.append((name, record[FDIR_FLAGS], lines))
    return files


def caller_uploads(mystic, settings, unpack, places, scratch, env):
    """A caller uploads a ZIP, a 7z and an ARJ carrying the author's DIZ and a damaged ZIP."""
    root = os.path.join(scratch, "caller", "mystic")
    os.makedirs(root)
    write_board(root, settings, unpack, places)
    write_session(root, os.path.dirname(mystic))
    shutil.copy(mystic, root)
    sent = os.path.join(scratch, "caller", "sent")
    os.makedirs(sent)
    make_uploads(os.path.join(scratch, "caller"), sent)
    caller = Caller(root, os.path.join(root, "mystic"), env)
    if caller.wait("Pause"):
        caller.send("\r")
    if caller.wait("Invisible login?", "(L)ist") == "Invisible login?":
        caller.send("N")
    names = ("KEEPZIP.ZIP", "KEEP7Z.7Z", "KEEPARJ.ARJ", "CUTZIP.ZIP")
    for name in names:
        start = len(caller.text())
        done = caller.upload(os.path.join(sent, name), env)
        screen = caller.text()[start:]
        tested = re.search(r"Testing file for errors\s*: (.*?)(Passed|Failed)", screen, re.S)
        step(f"a caller uploads {name}: the tester's verdict on the screen", done and tested and
             tested.group(2) == ("Failed" if name.startswith("CUT") else "Passed"),
             " / ".join(l.strip() for l in (tested.group(0) if tested else screen).splitlines()
                        if l.strip()))
    caller.wait("(L)ist")
    start = len(caller.text())
    caller.send("L")
    caller.wait("File Listing")
    for _ in range(8):                          # a page at a time, to the end of the base
        if caller.wait("(Q)uit?", "(L)ist", seconds=15) != "(Q)uit?":
            break
        caller.send("N")
    listed = caller.text()[start:]
    caller.close()
    screen = caller.text()
    messages = {"unzip's error on the damaged ZIP": "End-of-central-directory signature not found",
                "arj's banner": "ARJ32 v", "7z's report": "Everything is Ok"}
    step("the archivers' own messages reach the caller's screen",
         all(text in screen for text in messages.values()), ", ".join(
             name for name, text in messages.items() if text in screen))
    step("the damaged upload's caller is asked to type a description",
         "Enter Description." in screen[screen.find("CUTZIP.ZIP found."):])
    stored = {name: (flags, lines) for name, flags, lines in stored_files(root)}
    for name in names[:3]:
        flags, lines = stored.get(name, (0, []))
        text = b"\r\n".join(lines)
        separator = [l for l in lines if l.startswith(b"\xc4")]
        step(f"{name} stored with briska's description, its separator and the author's text",
             flags & FDIR_FAILED == 0 and b"Described by BRISKA" in text and
             b"An author wrote this" in text and len(separator) == 1,
             f"{len(lines)} lines, flags {flags}")
    flags, lines = stored.get("CUTZIP.ZIP", (0, []))
    step("CUTZIP.ZIP stored marked failed", "CUTZIP.ZIP" in stored and flags & FDIR_FAILED,
         f"flags {flags}")
    step("the caller's file list shows each archive with the separator and the author's text",
         all(n in listed for n in names[:3]) and listed.count("Original DIZ:") == 3 and
         listed.count("An author wrote this") == 3, f"{len(listed.splitlines())} lines")
    return screen


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("mystic")
    parser.add_argument("--build", default=os.path.join(TOP, "build"))
    arguments = parser.parse_args()
    mutil = os.path.join(os.path.abspath(arguments.mystic), "mutil")
    build = os.path.abspath(arguments.build)
    settings, unpack, loop, mass, allfiles, list_dat, line = guide_recipe()
    scratch = tempfile.mkdtemp(prefix="check-mystic-")
    root, srv = os.path.join(scratch, "mystic"), os.path.join(scratch, "srv")
    for name in ("wadlist", "lists", "files/wads", "bin"):
        os.makedirs(os.path.join(srv, name))
    os.makedirs(root)
    shutil.copy(mutil, root)
    wrapper = os.path.join(srv, "bin", "briska-upload-test")
    with open(wrapper, "w") as script:
        script.write(f'#!/bin/sh\nBRISKA={build}/wad_description/briska exec {TESTER} "$@"\n')
    os.chmod(wrapper, 0o755)
    places = [(GUIDE_TESTER, wrapper), ("/mystic", root), ("/srv/bbs", srv),
              ("/usr/bin/quillor", os.path.join(build, "wad_list", "quillor")),
              ("/usr/bin/board-listing", os.path.join(build, "board_listing", "board-listing"))]
    step("the guide names the File Base Settings and the ZIP, 7Z and ARJ unpack commands",
         len(settings) == 5 and [e for e, _ in unpack] == ["ZIP", "7Z", "ARJ"],
         f"{sorted(settings)}, {[e for e, _ in unpack]}")
    write_board(root, settings, unpack, places)
    folder = os.path.join(root, "files", "doom")
    make_uploads(scratch, folder)
    open(os.path.join(root, "massupload.ini"), "w").write(localized(mass, places))
    open(os.path.join(root, "wadlist.ini"), "w").write(localized(allfiles, places))
    with open(os.path.join(srv, "wadlist", "LIST.DAT"), "wb") as list_file:
        list_file.write(localized(list_dat, places).replace("\n", "\r\n").encode())
    bare = {"PATH": "/usr/bin:/bin"}

    def sh(command, cwd=None):
        return subprocess.run(["sh", "-c", command], cwd=cwd, env=bare, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=900)
    tested = sh(localized(loop, places), cwd=folder)
    damaged = re.findall(rb"^(\S+): damaged$", tested.stdout, re.M)
    step("the guide's tester loop names the damaged upload", damaged == [b"CUTZIP.ZIP"],
         tested.stdout.decode("latin-1").strip())
    for name in damaged:
        os.remove(os.path.join(folder, name.decode()))
    massed = sh(f"{localized('/mystic/mutil', places)} {os.path.join(root, 'massupload.ini')}")
    step("mutil's mass upload", massed.returncode == 0 and
         os.path.exists(os.path.join(root, "data", "doom.dir")), f"status {massed.returncode}")
    night = sh(localized(line, places))
    master = os.path.join(srv, "files", "wads", "ALLWADS.TXT")
    lines = open(master, "rb").read().split(b"\r\n") if os.path.exists(master) else []
    step("the guide's nightly line, from cron's environment", night.returncode == 0,
         f"status {night.returncode}, {len([l for l in lines if l])} entries")
    export = os.path.join(srv, "lists", "MYSTIC.TXT")
    listing = open(export, "rb").read() if os.path.exists(export) else b""
    for name in ("KEEPZIP.ZIP", "KEEP7Z.7Z", "KEEPARJ.ARJ"):
        tagged = [l for l in lines if l.startswith(name.encode() + b" ") and TAG in l]
        step(f"{name} listed once, tagged", len(tagged) == 1,
             tagged[0].decode("cp437").strip() if tagged else "")
        entry = listing[listing.find(name.encode()):]
        entry = entry[:entry.find(b"\r\n", entry.find(b"An author"))]
        step(f"{name} keeps briska's description and the author's text in Mystic",
             b"Described by BRISKA" in entry and b"An author wrote this" in entry)
    step("no damaged upload listed", not [l for l in lines if l.startswith(b"CUT")])
    screen = caller_uploads(os.path.join(os.path.abspath(arguments.mystic), "mystic"), settings,
                            unpack, places, scratch,
                            {"PATH": "/usr/bin:/bin", "TERM": "ansi", "HOME": scratch})
    open(os.path.join(scratch, "caller-screen.txt"), "w").write(screen)
    if step.failed:
        print(f"the board is kept in {scratch}")
    else:
        shutil.rmtree(scratch)
    return step.summary()


if __name__ == "__main__":
    sys.exit(main())
