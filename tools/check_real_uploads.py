#!/usr/bin/env python3
"""Runs the upload tester on real uploads, as a board runs it, and checks what it leaves.

    python3 tools/check_real_uploads.py TESTER BRISKA UPLOAD...

UPLOADs are files as boards receive them today: mods' PK3s and "Download ZIP"s from their
public repositories, map packs' ZIPs and 7z archives, bare WADs. Each is copied into a scratch
directory and tested there with --description; the check is that the status is 0, that a game
file (a WAD, PK3 or PK7 the tester says it described as one) keeps every byte, that an archive
keeps every entry and gains only FILE_ID.DIZ (a solid 7z the uploader's as FILE_ID.OLD), and
that the description names a file and a game. One line per upload: the tester's line, then the
name, game and map count of the description, for a look.

Not part of CI: the uploads are other people's files, kept outside the project. Ends with
status 1 when any upload failed a check.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

DIZ = "FILE_ID.DIZ"
OLD = "FILE_ID.OLD"
GLYPH = "\u25a0 "


def members(path, scratch):
    """{name: bytes} of every file of a ZIP (zipfile) or another archive (7z)."""
    with open(path, "rb") as source:
        zip_file = source.read(2) == b"PK"
    if zip_file:
        with zipfile.ZipFile(path) as archive:
            return {info.filename: archive.read(info) for info in archive.infolist()
                    if not info.is_dir()}
    out = tempfile.mkdtemp(dir=scratch)
    subprocess.run(["7z", "x", "-bso0", "-bsp0", "-spd", f"-o{out}", "--", path], check=True)
    found = {}
    for top, _, files in os.walk(out):
        for name in files:
            with open(os.path.join(top, name), "rb") as source:
                found[os.path.relpath(os.path.join(top, name), out)] = source.read()
    shutil.rmtree(out)
    return found


def facts(description):
    """The name, the game and the number of maps a description shows."""
    values = {}
    maps = 0
    counting = False
    for line in description.decode("cp437").split("\r\n"):
        if not line.startswith(GLYPH):
            break
        label, _, value = line[2:].partition(":")
        if len(label) == 16 and not label.startswith(">"):
            values.setdefault(label.strip(), value.strip())
            counting = label.strip() == "Replaces"
            if counting:
                maps += len([word for word in value.split() if word.strip(">")])
        elif counting and not line.startswith(GLYPH + "Player"):
            maps += len([word for word in line[2:].split() if word.strip(">")])
        else:
            counting = False
    return values.get("WAD Filename", ""), values.get("Version", ""), maps


def check(tester, briska, upload):
    """The failures of one upload, and the line that tells what was made of it."""
    scratch = tempfile.mkdtemp()
    try:
        board = os.path.join(scratch, "board")
        uploads = os.path.join(scratch, "upload")
        os.mkdir(board)
        os.mkdir(uploads)
        copy = os.path.join(uploads, os.path.basename(upload))
        shutil.copyfile(upload, copy)
        with open(copy, "rb") as source:
            before = source.read()
        description_file = os.path.join(board, "description")
        run = subprocess.run([tester, f"--description={description_file}", "--", copy],
                             cwd=board, env=dict(os.environ, BRISKA=briska, TMPDIR=scratch),
                             stdin=subprocess.DEVNULL, capture_output=True)
        said = run.stderr.decode("utf-8", "replace").strip()
        failures = []
        if run.returncode != 0:
            failures.append(f"status {run.returncode}")
        if not os.path.isfile(description_file):
            return failures + ["no description"], said
        with open(description_file, "rb") as source:
            description = source.read()
        name, game, maps = facts(description)
        if not name or not game:
            failures.append("the description names no file or no game")
        with open(copy, "rb") as source:
            after = source.read()
        # A bare WAD is "described", a PK3 or PK7 "described, left as it is".
        game_file = " described, left as it is" in said or ": described;" in said
        if game_file and after != before:
            failures.append("the game file was changed")
        elif after != before:
            old = members(upload, scratch)
            new = members(copy, scratch)
            author = old.pop(DIZ, None)
            if new.pop(DIZ, None) != description:
                failures.append("FILE_ID.DIZ in the archive is not the description")
            if OLD in new and OLD not in old and new[OLD] == author:
                new.pop(OLD)
            if new != old:
                failures.append("the archive's other entries changed")
        return failures, f"{said} [{name}, {game}, {maps} maps]"
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def main(arguments):
    if len(arguments) < 3:
        sys.exit(__doc__)
    tester, briska = (os.path.abspath(path) for path in arguments[:2])
    failed = 0
    for upload in arguments[2:]:
        failures, said = check(tester, briska, upload)
        print(f"{'FAIL' if failures else 'ok  '} {said}" + "".join(f"\n     {f}" for f in failures))
        failed += bool(failures)
    print(f"{len(arguments) - 2 - failed} of {len(arguments) - 2} uploads passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
