#!/usr/bin/env python3
"""Sets up a Synchronet board as docs/boards.md says, uploads WADs through its own upload paths
and runs the guide's nightly line, on a Synchronet built by hand.

    sudo python3 tools/check_real_synchronet.py SBBS [--build BUILD]

SBBS is the top of a Synchronet tree whose src/sbbs3 has been built (`make RELEASE=1`): its
ctrl/, text/ and exec/ are copied into a scratch board, and its programs are taken from exec/
or from the build's output folders. BUILD is this project's build folder (default: build).

On the scratch board, in a network namespace of its own (only loopback: `unshare --net`, so
root or user namespaces are needed), the check
- adds the directory DOOM, the testable and extractable file types of section 2 of the guide
  (the tester is this tree's contrib/briska-upload-test with BUILD's briska) and a caller;
- uploads through the terminal (RLogin, ZMODEM with lrzsz's sz) a ZIP, a 7z and an ARJ that
  carry the author's FILE_ID.DIZ, a RAR and an LHA that carry it too, a bare WAD, and a damaged
  ZIP and 7z; and by FTP a ZIP and a bare WAD;
- runs the guide's sbbs-describe pass and each of its nightly lines for Synchronet, as cron
  would (env -i, standard input from /dev/null), with the guide's paths moved into the board;
- checks that every good upload is in the file base with briska's whole description and is
  listed once, tagged, in the master list, and that the damaged ones were refused.

Not part of CI: it needs the built Synchronet. Prints a line per step and ends with status 1
when any failed.
"""

import argparse
import ftplib
import os
import re
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import time

from board_guide import Steps, localized, package_sections

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(HERE)
MAKE_WAD = os.path.join(TOP, "tests", "contrib", "make_wad.py")
MAKE_ARCHIVE = os.path.join(TOP, "tests", "contrib", "make_archive.py")
TESTER = os.path.join(TOP, "contrib", "briska-upload-test")
GUIDE_TESTER = "/usr/libexec/briska-quillor/briska-upload-test"
RLOGIN_PORT = 20513
FTP_PORT = 20021
DIR_SECTION = """[dir:Main:DOOM]
\tdescription=Doom WADs
\tname=Doom
\tpath=doom/
\tsettings=0x8cd
\tmax_files=500
"""
TAG = b"[DOOM 2]"
ANSI = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]")

step = Steps()


def run(command, **options):
    return subprocess.run(command, capture_output=True, timeout=600, **options)


# --- The guide -------------------------------------------------------------------------------

def guide_sections():
    return package_sections("Synchronet")


def code_blocks(section):
    return re.findall(r"```[a-z]*\n(.*?)```", section, re.S)


def guide_recipe():
    upload, nightly = guide_sections()
    recipe = {}
    recipe["tester"] = re.search(r"^Command Line\s+: (.*)$", upload, re.M).group(1)
    recipe["extractors"] = []
    for exts, command in re.findall(r"^\| (`[^|]+`) \| `([^`]+)` \|$", upload, re.M):
        for ext in re.findall(r"`([A-Z0-9]+)`", exts):
            recipe["extractors"].append((ext, command))
    script = re.search(r"<<'SH'\n(.*?)\nSH\n", upload, re.S).group(1)
    recipe["describe"] = script + "\n"
    recipe["describe_line"] = re.search(r"^\*/10 (?:\S+ ){4}(.*)$", upload, re.M).group(1)
    recipe["list_dat"] = next(b for b in code_blocks(nightly) if "ALLWADS.TXT" in b)
    recipe["nightly"] = re.findall(r"^30 4 (?:\S+ ){3}(.*)$", nightly, re.M)
    return recipe


# --- The scratch board -----------------------------------------------------------------------

def program_folders(sbbs):
    folders = [os.path.join(sbbs, "exec")]
    for root in (os.path.join(sbbs, "src", "sbbs3"), os.path.join(sbbs, "src", "sbbs3", "scfg")):
        if os.path.isdir(root):
            folders += [os.path.join(root, d) for d in sorted(os.listdir(root))
                        if re.match(r"gcc\..*\.(exe|lib)\.release$", d)]
    return folders


def set_up_board(sbbs, board, tester_command, extractors):
    for name in ("ctrl", "text", "exec", "node1"):
        shutil.copytree(os.path.join(sbbs, name), os.path.join(board, name), symlinks=True)
    for folder in program_folders(sbbs)[1:]:
        for name in os.listdir(folder):
            target = os.path.join(board, "exec", name)
            if not os.path.lexists(target) and os.path.isfile(os.path.join(folder, name)):
                os.symlink(os.path.join(folder, name), target)
    for name in ("data/user", "data/logs", "data/msgs", "data/subs", "data/dirs/doom", "node1",
                 "temp"):
        os.makedirs(os.path.join(board, name), exist_ok=True)
    ctrl = os.path.join(board, "ctrl")

    def edit(name, change):
        path = os.path.join(ctrl, name)
        text = open(path, encoding="latin-1").read()
        open(path, "w", encoding="latin-1").write(change(text))

    def file_ini(text):
        types = ""
        for number, ext in enumerate(("ZIP", "7Z", "ARJ", "RAR", "LZH", "LHA")):
            types += (f"[tester:{number + 10}]\n\textension={ext}\n\tcmd={tester_command}\n"
                      "\tworking=Describing...\n\tars=\n\tex_mode=0x4000\n")
        for number, (ext, command) in enumerate(extractors):
            types += f"[extractor:{number}]\n\textension={ext}\n\tcmd={command}\n\tars=\n"
        text = text.replace("[protocol:0]", types + "[protocol:0]", 1)
        return text.replace("[text:", DIR_SECTION + "[text:", 1)

    def sbbs_ini(text):
        text = re.sub(r"(?m)^(\tInterface = ).*$", r"\g<1>127.0.0.1", text, count=1)
        for key, port in (("TelnetPort", 20023), ("RLoginPort", RLOGIN_PORT), ("SSHPort", 20022),
                          ("Pet40Port", 20064), ("Pet80Port", 20128)):
            text = re.sub(rf"(?m)^(\t{key} = ).*$", rf"\g<1>{port}", text, count=1)
        text = text.replace("| ALLOW_SSH", "", 1)
        for section in ("[Mail]", "[Web]", "[Services]"):
            start = text.index(section)
            text = text[:start] + text[start:].replace("AutoStart = true", "AutoStart = false", 1)
        start = text.index("[FTP]")
        head, tail = text[:start], text[start:]
        tail = re.sub(r"(?m)^(\tPort = ).*$", rf"\g<1>{FTP_PORT}", tail, count=1)
        tail = re.sub(r"(?m)^(\tPasvPortLow = ).*$", r"\g<1>20100", tail, count=1)
        tail = re.sub(r"(?m)^(\tPasvPortHigh = ).*$", r"\g<1>20199", tail, count=1)
        return head + tail

    def no_events(text):
        # Timed events fetch lists from other hosts; the check's board runs none.
        out, event = [], False
        for line in text.split("\n"):
            if line.startswith("["):
                event = line.startswith("[event:")
            if event and line.startswith("\tsettings="):
                line = "\tsettings=0x%x" % (int(line.split("=", 1)[1], 0) | 0x8)
            out.append(line)
        return "\n".join(out)

    edit("file.ini", file_ini)
    edit("sbbs.ini", sbbs_ini)
    edit("xtrn.ini", no_events)
    environment = dict(os.environ, SBBSCTRL=ctrl)
    made = run([os.path.join(board, "exec", "makeuser"), "Caller", "-P", "callerpass", "-R",
                "A Caller", "-S", "50", "-L", "There", "-B", "06/15/80", "-G", "M", "-N",
                "caller@example.com"], env=environment)
    step("the caller is made (makeuser)", b"created successfully" in made.stdout,
         made.stdout.decode("latin-1").strip().splitlines()[-1:])


# --- The uploads -----------------------------------------------------------------------------

def make_uploads(work):
    def wad(name, *things):
        run([sys.executable, MAKE_WAD, os.path.join(work, name), "PWAD", "MAP01",
             "THINGS:" + ",".join(things)], check=True)
    wad("MAP01.WAD", "1", "2", "3", "4", "11", "11", "11", "11")
    wad("MAP02.WAD", "1", "2", "11", "11")
    wad("BARE.WAD", "1", "2", "3", "11")
    wad("FTPBARE.WAD", "1", "3", "11", "11", "11")
    with open(os.path.join(work, "file_id.diz"), "wb") as diz:
        diz.write(b"An author wrote this\r\n")
    up = os.path.join(work, "up")
    os.makedirs(up)
    members = ["MAP01.WAD", "file_id.diz"]
    run(["zip", "-q", os.path.join(up, "KEEPZIP.ZIP")] + members, cwd=work, check=True)
    run(["7z", "a", "-bd", "-bso0", os.path.join(up, "KEEP7Z.7Z")] + members, cwd=work,
        check=True)
    run(["arj", "a", "-y", os.path.join(up, "KEEPARJ.ARJ")] + members, cwd=work, check=True)
    pairs = [f"{m}={os.path.join(work, m)}" for m in members]
    run([sys.executable, MAKE_ARCHIVE, "rar", os.path.join(up, "KEEPRAR.RAR")] + pairs,
        check=True)
    run([sys.executable, MAKE_ARCHIVE, "lha", os.path.join(up, "KEEPLHA.LZH")] + pairs,
        check=True)
    shutil.copy(os.path.join(work, "BARE.WAD"), up)
    for name, good in (("CUTZIP.ZIP", "KEEPZIP.ZIP"), ("CUT7Z.7Z", "KEEP7Z.7Z")):
        data = open(os.path.join(up, good), "rb").read()
        open(os.path.join(up, name), "wb").write(data[:len(data) // 2])
    run(["zip", "-q", os.path.join(up, "FTPZIP.ZIP"), "MAP02.WAD", "file_id.diz"], cwd=work,
        check=True)
    shutil.copy(os.path.join(work, "FTPBARE.WAD"), up)
    return up


class Terminal:
    """A caller's RLogin session: waits for the board's words, answers, runs sz on the socket."""

    def __init__(self, user, password):
        self.sock = socket.create_connection(("127.0.0.1", RLOGIN_PORT), timeout=10)
        self.sock.settimeout(None)
        self.sock.sendall(b"\0" + password.encode() + b"\0" + user.encode() + b"\0ansi/38400\0")
        self.seen = b""
        self.last = None

    def read(self, seconds):
        ready, _, _ = select.select([self.sock], [], [], seconds)
        if not ready:
            return False
        data = self.sock.recv(65536)
        if not data:
            raise ConnectionError("the board hung up")
        if b"\x1b[6n" in data:
            self.sock.sendall(b"\x1b[24;80R")
        self.seen += data
        return True

    def text(self):
        return ANSI.sub(b"", self.seen)

    def wait(self, *words, seconds=30):
        end = time.time() + seconds
        while time.time() < end:
            for word in words:
                if word.encode("cp437") in self.text():
                    self.seen = b""
                    self.last = word
                    return word
            self.read(0.5)
        raise TimeoutError(f"no {words!r} in {self.text()[-300:]!r}")

    def send(self, keys):
        self.sock.sendall(keys.encode("cp437"))

    def log_on(self):
        answers = {"Hit a key": "\r", "Quit]": "\r", "new messages?": "N",
                   "messages to you?": "N", "mail address": "caller@example.com\r"}
        while self.wait("\u25a0 Main \u25a0", *answers) != "\u25a0 Main \u25a0":
            self.send(answers[self.last])

    def directory_number(self):
        # The directories are numbered as the caller sees them, in the list '*' shows.
        self.send("*")
        end = time.time() + 30
        while time.time() < end:
            found = re.search(rb"\((\d+)\) Doom WADs", self.text())
            if found:
                return found.group(1).decode()
            self.read(0.5)
        raise TimeoutError("the directory list names no Doom WADs")

    def upload(self, path):
        self.send("T")
        self.wait("\u25a0 File \u25a0")
        directory = self.directory_number()
        self.wait("Hit a key", "\u25a0 File \u25a0")
        if self.last == "Hit a key":
            self.send("\r")
            self.wait("\u25a0 File \u25a0")
        self.send(f"{directory}\r")
        self.wait("\u25a0 File \u25a0")
        self.send("U")
        self.wait("Filename:")
        self.send(os.path.basename(path) + "\r")
        self.wait("[Yes] No")
        self.send("Y")
        self.wait("(multiple files)?")
        self.send("N")
        self.wait("description now")
        self.send("An upload\r")
        self.wait("Protocol, Batch")
        self.send("Z")
        self.wait("Hang up after transfer?")
        self.send("N")
        self.wait("Start ZMODEM")
        sent = subprocess.run(["sz", "-b", "-e", path], stdin=self.sock.fileno(),
                              stdout=self.sock.fileno(), stderr=subprocess.DEVNULL, timeout=120)
        # sz may read the board's first words after the transfer itself: then the next prompt
        # is all that is seen, and the file's presence tells what the board did.
        try:
            outcome = self.wait("received.", "NOT UPLOADED", "NOT RECEIVED", "Hit a key",
                                seconds=120)
        except TimeoutError:
            outcome = "no answer seen"
        return sent.returncode, outcome

    def close(self):
        self.sock.close()


def upload_by_terminal(path):
    terminal = Terminal("Caller", "callerpass")
    try:
        terminal.log_on()
        return terminal.upload(path)
    finally:
        terminal.close()


def upload_by_ftp(path):
    ftp = ftplib.FTP()
    ftp.connect("127.0.0.1", FTP_PORT, timeout=30)
    ftp.login("Caller", "callerpass")
    ftp.cwd("/main/doom")
    with open(path, "rb") as upload:
        answer = ftp.storbinary("STOR " + os.path.basename(path), upload)
    ftp.quit()
    return answer


def wait_for_port(port, seconds=30):
    end = time.time() + seconds
    while time.time() < end:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return True
        except OSError:
            time.sleep(0.5)
    return False


# --- The check -------------------------------------------------------------------------------


def inside_namespace(arguments):
    sbbs = os.path.abspath(arguments.sbbs)
    build = os.path.abspath(arguments.build)
    recipe = guide_recipe()
    scratch = tempfile.mkdtemp(prefix="check-synchronet-")
    board = os.path.join(scratch, "sbbs")
    srv = os.path.join(scratch, "srv")
    for name in ("wadlist", "lists", "files/wads", "bin"):
        os.makedirs(os.path.join(srv, name))
    wrapper = os.path.join(srv, "bin", "briska-upload-test")
    with open(wrapper, "w") as script:
        script.write(f'#!/bin/sh\nBRISKA={build}/wad_description/briska exec {TESTER} "$@"\n')
    os.chmod(wrapper, 0o755)
    places = [(GUIDE_TESTER, wrapper), ("/usr/local/bin/sbbs-describe",
                                        os.path.join(srv, "bin", "sbbs-describe")),
              ("/sbbs/ctrl", os.path.join(board, "ctrl")),
              ("/sbbs/exec", os.path.join(board, "exec")),
              ("/sbbs/data", os.path.join(board, "data")), ("/srv/bbs", srv),
              ("/usr/bin/quillor", os.path.join(build, "wad_list", "quillor")),
              ("/usr/bin/board-listing", os.path.join(build, "board_listing", "board-listing"))]
    extractors = [(ext, localized(command, places)) for ext, command in recipe["extractors"]]
    set_up_board(sbbs, board, localized(recipe["tester"], places), extractors)
    with open(os.path.join(srv, "bin", "sbbs-describe"), "w") as script:
        script.write(localized(recipe["describe"], places))
    os.chmod(os.path.join(srv, "bin", "sbbs-describe"), 0o755)
    with open(os.path.join(srv, "wadlist", "LIST.DAT"), "wb") as list_dat:
        list_dat.write(localized(recipe["list_dat"], places).replace("\n", "\r\n").encode())
    up = make_uploads(scratch)

    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    log = open(os.path.join(scratch, "sbbs.log"), "wb")
    server = subprocess.Popen([os.path.join(board, "exec", "sbbs")], cwd=board, stdin=subprocess.DEVNULL,
                              stdout=log, stderr=subprocess.STDOUT,
                              env=dict(os.environ, SBBSCTRL=os.path.join(board, "ctrl")))
    try:
        step("sbbs listens on loopback (RLogin, FTP)",
             wait_for_port(RLOGIN_PORT) and wait_for_port(FTP_PORT))
        good = ["KEEPZIP.ZIP", "KEEP7Z.7Z", "KEEPARJ.ARJ", "KEEPRAR.RAR", "KEEPLHA.LZH",
                "BARE.WAD"]
        for name in good + ["CUTZIP.ZIP", "CUT7Z.7Z"]:
            # A transfer that sz gave up on (the board's first ZMODEM frame can come before sz
            # reads) is tried once more, and said so.
            for attempt in ("", " (second try)"):
                try:
                    status, outcome = upload_by_terminal(os.path.join(up, name))
                except (OSError, TimeoutError, subprocess.TimeoutExpired) as error:
                    status, outcome = None, str(error)
                outcome += attempt
                if status == 0:
                    break
            kept = os.path.exists(os.path.join(board, "data", "dirs", "doom", name))
            step(f"terminal upload of {name} (ZMODEM over RLogin)",
                 status == 0 and kept == (name in good),
                 f"sz status {status}, board: {outcome}, " + ("kept" if kept else "not kept"))
        for name in ("FTPZIP.ZIP", "FTPBARE.WAD"):
            try:
                answer = upload_by_ftp(os.path.join(up, name))
            except (OSError, ftplib.Error) as error:
                answer = str(error)
            step(f"FTP upload of {name}", answer.startswith("226"), answer)
        good += ["FTPZIP.ZIP", "FTPBARE.WAD"]
        bare = {"PATH": "/usr/bin:/bin"}
        described = subprocess.run(["sh", "-c", localized(recipe["describe_line"], places)],
                                   env=bare, stdin=subprocess.DEVNULL, capture_output=True,
                                   timeout=900)
        step("the guide's describe pass, from cron's environment", described.returncode == 0,
             open(os.path.join(srv, "wadlist", "describe.log"), "rb").read()[-300:])
        for number, line in enumerate(recipe["nightly"], 1):
            master = os.path.join(srv, "files", "wads", "ALLWADS.TXT")
            if os.path.exists(master):
                os.remove(master)
            night = subprocess.run(["sh", "-c", localized(line.replace("\\%", "%"), places)],
                                   env=bare, stdin=subprocess.DEVNULL, capture_output=True,
                                   timeout=3600)
            lines = open(master, "rb").read().split(b"\r\n") if os.path.exists(master) else []
            for name in good:
                tagged = [l for l in lines if l.lower().startswith(name.lower().encode() + b" ")
                          and TAG in l]
                step(f"nightly line {number}: {name} listed once, tagged", len(tagged) == 1,
                     tagged[0].decode("cp437").strip() if tagged else f"status {night.returncode}")
            refused = [l for l in lines if l.startswith(b"CUT")]
            step(f"nightly line {number}: no damaged upload listed", not refused)
        export = os.path.join(srv, "lists", "DOOM.TXT")
        text = open(export, "rb").read() if os.path.exists(export) else b""
        entries = re.split(rb"\r?\n(?=\S)", text)
        for name in good:
            entry = next((e for e in entries if e.startswith(name.encode())), b"")
            lines = len(entry.splitlines())
            step(f"{name} has briska's whole description in the file base",
                 b"Described by BRISKA" in entry and entry.count(b"\xfe ") >= 8,
                 f"{lines} lines in the export")
    finally:
        server.terminate()
        server.wait(timeout=30)
    if not step.failed:
        shutil.rmtree(scratch)
    else:
        print(f"the board is kept in {scratch}")
    return step.summary()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("sbbs")
    parser.add_argument("--build", default=os.path.join(TOP, "build"))
    parser.add_argument("--in-namespace", action="store_true", help=argparse.SUPPRESS)
    arguments = parser.parse_args()
    if arguments.in_namespace:
        return inside_namespace(arguments)
    # Everything runs in a network namespace of its own, in which only loopback exists.
    namespace = ["unshare", "--net"] if os.geteuid() == 0 else ["unshare", "--net", "--map-root-user"]
    return subprocess.call(namespace + [sys.executable, os.path.abspath(__file__), "--in-namespace",
                                        arguments.sbbs, "--build", arguments.build])


if __name__ == "__main__":
    sys.exit(main())
