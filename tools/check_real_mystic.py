#!/usr/bin/env python3
"""Sets up a Mystic 1.10 board's data files as docs/boards.md says, describes uploads with the
guide's mass-upload recipe and runs the guide's nightly line, on a Mystic built by hand.

    python3 tools/check_real_mystic.py MYSTIC [--build BUILD]

MYSTIC is the folder that holds the built `mutil` (Mystic's mystic/ source folder after
`fpc mutil.pas`). BUILD is this project's build folder (default: build).

Mystic's repository has no installer data, so the check writes the scratch board's mystic.dat,
archive.dat and fbases.dat itself, from the record layouts of Mystic 1.10 (records.pas) and
with the settings that section 2 of the guide gives: File Base Settings ("Test Uploads",
"Pass Level", "Command Line", "Import FILE_ID.DIZ", "Description Lines") and the ZIP, 7Z and
ARJ unpack commands. Then, as cron would (env -i, standard input from /dev/null), it runs the
guide's tester loop over a file base holding a ZIP, a 7z and an ARJ that carry the author's
FILE_ID.DIZ, a bare WAD and a damaged ZIP; removes what the loop names damaged; runs mutil with
the guide's massupload.ini; and runs the guide's nightly line. It checks that each archive is
listed once, tagged, with briska's description and the author's text in mutil's list, and that
the damaged one is gone. A caller's upload through the BBS (which needs menus and a theme) is
not driven.

Not part of CI: it needs the built mutil. Prints a line per step and ends with status 1 when
any failed.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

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
    if step.failed:
        print(f"the board is kept in {scratch}")
    else:
        shutil.rmtree(scratch)
    return step.summary()


if __name__ == "__main__":
    sys.exit(main())
