#!/usr/bin/env python3
"""Runs docs/boards.md's WWIV steps on a real WWIV and checks what they leave.

    python3 tools/check_real_wwiv.py WWIV BUILD TESTER BRISKA BOARD_LISTING QUILLOR

WWIV is a WWIV source tree (for its install/ data files), BUILD the directory it was built in
with cmake (bbs/bbs, wwivconfig/wwivconfig, wwivutil/wwivutil). In a scratch directory the
check sets up a board (wwivconfig --initialize under a terminal, the install data beside it, a
file area `doom`, `doom` the area of new uploads, the
guide's UPLOAD_CMD), then:
- calls the board over telnet on the loopback (bbs -XT on a socket of its own), registers a new
  user through WWIV's questionnaire and makes a normal upload of a ZIP of a Freedoom map with an
  uploader's file_id.diz to the area `doom`, with WWIV's ZMODEM and Debian's lrzsz `sz`;
  `wwivutil files list --ext` must then show the tester's whole description for it;
- runs the guide's cron line in cron's bare environment (standard input /dev/null), the
  guide's paths moved into the scratch directory and both of its areas the area `doom` (only
  the first listing in LIST.DAT); the master list must tag the file [DOOM 2] once.
It prints the table of steps and ends with status 1 when one failed.

Not part of CI: it needs a WWIV built by hand (its sources are not part of this project).
"""

import json
import os
import pty
import re
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import time

import real_board

AREA_NAME = "doom"
INSTALL = (("inifiles", "."), ("gfiles", "gfiles"), ("data", "data"), ("menus", "menus"),
           ("scripts", "scripts"))


def initialize(wwivconfig, board):
    """wwivconfig --initialize in board, under a terminal as it needs one; its status."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(board)
        os.environ["TERM"] = "xterm"
        os.execv(wwivconfig, [wwivconfig, "--initialize"])
    end = time.time() + 120
    while time.time() < end:
        ready, _, _ = select.select([fd], [], [], 1)
        if ready:
            try:
                if not os.read(fd, 4096):
                    break
            except OSError:
                break
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status)


def set_up(wwiv, build, tester, briska, board):
    """The scratch board: WWIV's own files, the area doom, UPLOAD_CMD; the area's number."""
    status = initialize(os.path.join(build, "wwivconfig", "wwivconfig"), board)
    if status != 0:
        raise SystemExit(f"wwivconfig --initialize ended with status {status}")
    for source, target in INSTALL:
        shutil.copytree(os.path.join(wwiv, "install", source), os.path.join(board, target),
                        dirs_exist_ok=True)
    dirs_json = os.path.join(board, "data", "dirs.json")
    with open(dirs_json, encoding="utf-8") as text:
        dirs = json.load(text)
    dirs["dirs"].append({"name": "Doom WADs", "filename": AREA_NAME,
                         "path": f"dloads/{AREA_NAME}/", "acs": "", "maxfiles": 500,
                         "mask": 0, "area_tags": [], "conf": ""})
    with open(dirs_json, "w", encoding="utf-8") as text:
        json.dump(dirs, text, indent=1)
    # WWIV puts a new caller's upload in its area of new uploads, not the caller's area.
    config_json = os.path.join(board, "config.json")
    with open(config_json, encoding="utf-8") as text:
        config = json.load(text)
    config["config"]["newuploads"] = len(dirs["dirs"]) - 1
    with open(config_json, "w", encoding="utf-8") as text:
        json.dump(config, text, indent=1)
    os.makedirs(os.path.join(board, "dloads", AREA_NAME), exist_ok=True)
    wrapper = os.path.join(board, "upload-test")
    with open(wrapper, "w", encoding="utf-8") as script:
        script.write(f"#!/bin/sh\nBRISKA={briska} exec {tester} \"$@\"\n")
    os.chmod(wrapper, 0o755)
    ini = os.path.join(board, "wwiv.ini")
    with open(ini, encoding="utf-8", errors="surrogateescape") as text:
        lines = text.read().split("\n")
    command = f"UPLOAD_CMD = {wrapper} --delete-damaged --directory=%2 -- %3"
    lines = [command if re.match(r";?UPLOAD_CMD\s*=", line) else line for line in lines]
    with open(ini, "w", encoding="utf-8", errors="surrogateescape") as text:
        text.write("\n".join(lines))
    return len(dirs["dirs"]) - 1


IAC = b"\xff"
# The caller's answers: a prompt at the end of what the board has sent, and the reply.
ANSWERS = (
    (r"Enter number or name or 'NEW'\s*NN:\s*$", "NEW\r"),
    (r"More\? \[Y/n/c\]\s*$", "Y"),
    (r"Create a new user account.*\?\s*$", "Y"),
    (r"Item to change or \[Q\] to Quit :\s*$", "Q"),
    (r"All Rights Reserved\.\s*$", "\r"),
    (r"How wide is your screen : 80\s*$", "\r"),
    (r"How tall is your screen : 25\s*$", "\r"),
    (r"Name \(alias or real\)\s*:\s*$", "WADTESTER\r"),
    (r"Real Name\s*:\s*$", "Wad Tester\r"),
    (r"Birth[^\n]*:\s*$", "01/01/1990\r"),
    (r"(?i)phone[^\n]*:\s*$", "555-555-5555\r"),
    (r"Callsign[^\n]*:\s*$", "\r"),
    (r"(?i)gender[^\n]*:\s*$", "M"),
    (r"(?i)postal code\s*:\s*$", "10001\r"),
    (r"(?i)country[^\n]*:\s*$", "USA\r"),
    (r"closest to it[^\n]*\r\r\n:\s*$", "1\r"),
    (r"(?i)internet mail address[^\n]*:\s*$", "wad@example.com\r"),
    (r"(?i)street[^\n]*:\s*$", "1 Main St\r"),
    (r"(?i)city[^\n]*:\s*$", "Town\r"),
    (r"(?i)state[^\n]*:\s*$", "NY\r"),
    (r"Do you want a different password \(Y/N\)\?\s*$", "N"),
    (r"\r\nPW:\s*$", "{PW}\r"),
    (r"Upload '[^']*' to Doom WADs\?\s*$", "Y"),
    (r"Please enter a one line description\.\r\n:\s*$", "A map\r"),
    (r"(?i)extended description\?\s*$", "N"),
    (r"Protocol \(\?=list[^)]*\) :\s*$", "{ZMODEM}"),
    (r"(?i)hit any key[^\n]*$", "\r"),
    (r"(?i)\[Y/n\][^\n]*$", "N"),
    (r"(?i)\[y/N\][^\n]*$", "N"),
    (r"\[General\]:\s*$", "T"),
    # The caller's directory numbers count from 1.
    # The caller's menu numbers the areas from 1.
    (r"\[Sysop\]:\s*$", "{AREA}\r"),
    (r"\[Doom WADs\]:\s*$", "U"),
    (r"Which \(B,n,q,\?\):\s*$", "N"),
    (r"\r\nFilename:\s*$", "{FILE}\r"),
)


def shown(data):
    """What the caller sees of data: telnet negotiation, ANSI and WWIV's colour codes cut."""
    data = re.sub(rb"\xff[\xfb-\xfe].|\xff\xfa.*?\xff\xf0", b"", data, flags=re.S)
    text = data.decode("cp437", "replace")
    return re.sub(r"\x1b\[[0-9;?]*[A-Za-z]|\x03.", "", text)


def zmodem_send(caller, upload, log):
    """Sends upload with sz over the telnet connection (0xFF doubled either way); sz's status."""
    sz = subprocess.Popen(["sz", "--zmodem", "-b", upload], stdin=subprocess.PIPE,
                          stdout=subprocess.PIPE, stderr=log)
    pending = b""
    while True:
        ready, _, _ = select.select([caller, sz.stdout], [], [], 60)
        if not ready:
            sz.kill()
            break
        if caller in ready:
            data = caller.recv(65536)
            if not data:
                break
            data = pending + data
            pending = b""
            if data.endswith(IAC) and not data.endswith(IAC + IAC):
                pending, data = IAC, data[:-1]
            data = re.sub(rb"\xff[\xfb-\xfe].", b"", data.replace(IAC + IAC, b"\0IAC\0"))
            try:
                sz.stdin.write(data.replace(b"\0IAC\0", IAC))
                sz.stdin.flush()
            except BrokenPipeError:
                pass
        if sz.stdout in ready:
            data = os.read(sz.stdout.fileno(), 65536)
            if not data:
                break
            caller.sendall(data.replace(IAC, IAC + IAC))
    try:
        sz.stdin.close()
    except BrokenPipeError:
        pass
    return sz.wait(timeout=30)


def call_and_upload(bbs, board, area, upload):
    """Calls the board, registers and uploads upload to area; (sz's status, transcript)."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    caller = socket.create_connection(listener.getsockname())
    line, _ = listener.accept()
    listener.close()
    handle = line.fileno()
    os.set_inheritable(handle, True)
    with open(os.path.join(board, "bbs.out"), "wb") as out:
        node = subprocess.Popen([bbs, "-N1", "-XT", f"-H{handle}"], cwd=board,
                                pass_fds=[handle], stdin=subprocess.DEVNULL, stdout=out,
                                stderr=subprocess.STDOUT)
    line.close()
    log = open(os.path.join(board, "sz.log"), "wb")
    trace = open(os.path.join(board, "caller.log"), "w", encoding="utf-8")
    transcript = ""
    recent = ""
    quiet = 0
    sent = None
    try:
        end = time.time() + 600
        while time.time() < end:
            ready, _, _ = select.select([caller], [], [], 2)
            if not ready:
                quiet += 1
                if quiet > 4:
                    break
                if quiet == 2:
                    caller.sendall(b"\r")
                continue
            data = caller.recv(65536)
            if not data:
                break
            quiet = 0
            text = shown(data)
            transcript += text
            trace.write(text)
            trace.flush()
            recent = (recent + text)[-300:]
            if "File uploaded." in transcript or "aborted" in transcript:
                break
            tail = recent.rstrip(" \x08")
            for prompt, answer in ANSWERS:
                if re.search(prompt, tail, re.S):
                    password = re.search(r'Random password: "(\w+)"', transcript)
                    zmodem = re.search(r"\[(\w)\] Zmodem", transcript)
                    answer = (answer.replace("{PW}", password.group(1) if password else "")
                              .replace("{AREA}", str(area + 1))
                              .replace("{FILE}", os.path.basename(upload))
                              .replace("{ZMODEM}", zmodem.group(1) if zmodem else "Q"))
                    caller.sendall(answer.encode("cp437"))
                    trace.write(f"<<{answer!r}>>")
                    recent = ""
                    if prompt.startswith("Protocol"):
                        sent = zmodem_send(caller, upload, log)
                    break
        # The upload event and the DIZ come after the transfer.
        end = time.time() + 120
        while time.time() < end and "File uploaded." not in transcript:
            ready, _, _ = select.select([caller], [], [], 2)
            if ready:
                data = caller.recv(65536)
                if not data:
                    break
                transcript += shown(data)
    finally:
        log.close()
        trace.close()
        caller.close()
        node.kill()
        node.wait()
    return sent, transcript


def main():
    if len(sys.argv) != 7:
        print(__doc__.strip().split("\n\n")[1].strip(), file=sys.stderr)
        return 2
    wwiv, build, tester, briska, board_listing, quillor = (os.path.abspath(a)
                                                           for a in sys.argv[1:])
    steps = real_board.Steps()
    board = tempfile.mkdtemp(prefix="wwiv-check-")
    area = set_up(wwiv, build, tester, briska, board)
    steps.add("UPLOAD_CMD", "UPLOAD_CMD = briska-upload-test --delete-damaged --directory=%2 -- %3",
              True, f"set in wwiv.ini; area doom is number {area}")
    uploads = os.path.join(board, "uploads")
    os.makedirs(uploads)
    name = real_board.make_uploads(uploads)[0]
    upload = os.path.join(uploads, name)
    description = real_board.described(tester, briska, upload)
    sent, transcript = call_and_upload(os.path.join(build, "bbs", "bbs"), board, area, upload)
    steps.add(f"{name}: a caller's normal upload", "Transfer menu, U, N, ZMODEM",
              sent == 0 and "File uploaded." in transcript,
              f"sz status {sent}; " + ("File uploaded." if "File uploaded." in transcript
                                       else repr(transcript[-120:])))
    wwivutil = os.path.join(build, "wwivutil", "wwivutil")
    listed = subprocess.run([wwivutil, f"--bbsdir={board}", "files", "list", "--ext", str(area)],
                            stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    lines = [l.strip() for l in description.split(b"\r\n") if l.strip()]
    missing = [l for l in lines if l not in listed.stdout]
    steps.add(f"{name}: the tester's description in the area", "wwivutil files list --ext",
              listed.returncode == 0 and not missing,
              f"{len(lines) - len(missing)} of its {len(lines)} lines listed"
              + (f"; missing {missing[0]!r}" if missing else ""))
    os.makedirs(os.path.join(board, "wadlist"))
    os.makedirs(os.path.join(board, "lists"))
    master = os.path.join(board, "wads", "ALLWADS.TXT")
    os.makedirs(os.path.dirname(master))
    real_board.list_dat(os.path.join(board, "wadlist", "LIST.DAT"), master,
                        [os.path.join(board, "lists", "WWIV1.LST")])
    line = real_board.guide_line(r"--format wwiv")
    status = real_board.run_as_cron(line, [
        ("/srv/bbs/wadlist", board + "/wadlist"), ("/srv/bbs/lists", board + "/lists"),
        ("/srv/wwiv/wwivutil", wwivutil), ("--bbsdir=/srv/wwiv", f"--bbsdir={board}"),
        ("--ext 1 ", f"--ext {area} "), ("--ext 2 ", f"--ext {area} "),
        ("/usr/bin/board-listing", board_listing), ("/usr/bin/quillor", quillor)])
    return real_board.check_nightly(steps, status, board, master, [name])

if __name__ == "__main__":
    sys.exit(main())
