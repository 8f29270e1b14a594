#!/usr/bin/env python3
"""Runs docs/boards.md's ENiGMA½ steps on a real ENiGMA½ and checks what they leave.

    python3 tools/check_real_enigma.py ENIGMA TESTER BRISKA BOARD_LISTING QUILLOR

ENIGMA is an ENiGMA½ directory whose npm packages are installed (node_modules, with
better-sqlite3 and node-pty built). In a scratch directory the check sets up a board with one
file area, `doom` (its config, data bases, logs and storage there, the menus copied from
ENIGMA's templates), and for a ZIP, a 7z and an ARJ of a Freedoom map with an uploader's
file_id.diz:
- imports it as ENiGMA imports an upload (`oputil.js fb scan`), so that it carries the
  uploader's text; then the guide's steps: the tester in the storage directory,
  `oputil.js fb rm`, `oputil.js fb scan`; the file base must then hold the tester's whole
  description (every line of it, first) for the file, once;
- runs ENiGMA (main.js) with the guide's updateDescriptIonFiles event, scheduled every minute
  rather than at 4:00, until it has written the area's DESCRIPT.ION;
- runs the guide's cron line in cron's bare environment (standard input /dev/null), with the
  guide's paths moved into the scratch directory; the master list must tag each file
  [DOOM 2] once.
It prints the table of steps and ends with status 1 when one failed.

Not part of CI: it needs an ENiGMA½ built by hand (its sources are not part of this project).
"""

import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

import real_board

AREA = "doom"
MENUS = ("message_base", "private_mail", "login", "new_user", "doors", "file_base",
         "activitypub")
EVENT_WAIT = 180


def config_text(board, schedule):
    """config.hjson of the scratch board: the guide's event, at schedule."""
    return f"""{{
  general: {{
    boardName: WAD Check
    menuFile: {board}/config/menus/wad-main.hjson
  }}
  paths: {{
    config: {board}/config/
    security: {board}/config/security
    logs: {board}/logs/
    db: {board}/db/
    modsDb: {board}/db/mods/
    dropFiles: {board}/drop/
  }}
  loginServers: {{
    telnet: {{ port: 0, enabled: false }}
    ssh: {{ enabled: false }}
    webSocket: {{ ws: {{ enabled: false }}, wss: {{ enabled: false }} }}
  }}
  contentServers: {{ web: {{ http: {{ enabled: false }}, https: {{ enabled: false }} }} }}
  fileBase: {{
    areaStoragePrefix: {board}/file_base/
    storageTags: {{ {AREA}: '{AREA}' }}
    areas: {{
      {AREA}: {{ name: 'Doom', desc: 'Doom WADs', storageTags: [ '{AREA}' ] }}
    }}
  }}
  eventScheduler: {{
    events: {{
      updateDescriptIonFiles: {{
        schedule: '{schedule}'
        action: '@method:core/file_base_list_export.js:updateFileBaseDescFilesScheduledEvent'
      }}
    }}
  }}
}}
"""


def set_up(enigma, board):
    """The scratch board's directories, menus and config."""
    for sub in ("config/menus", "db", "logs", f"file_base/{AREA}", "wadlist", "lists",
                "wads", "uploads"):
        os.makedirs(os.path.join(board, sub))
    templates = os.path.join(enigma, "misc", "menu_templates")
    for menu in MENUS:
        shutil.copy(os.path.join(templates, menu + ".in.hjson"),
                    os.path.join(board, "config", "menus", f"wad-{menu}.hjson"))
    with open(os.path.join(templates, "main.in.hjson"), encoding="utf-8") as main:
        text = main.read().replace(
            "%INCLUDE_FILES%", "\n\t\t".join(f"wad-{menu}.hjson" for menu in MENUS))
    with open(os.path.join(board, "config", "menus", "wad-main.hjson"), "w",
              encoding="utf-8") as out:
        out.write(text)
    with open(os.path.join(board, "config", "config.hjson"), "w", encoding="utf-8") as out:
        out.write(config_text(board, "every 1 min"))


def oputil(enigma, board, *args):
    """Runs oputil.js with the scratch board's config; (status, output)."""
    done = subprocess.run(["node", "oputil.js", *args, "--config", board + "/config/"],
                          cwd=enigma, stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=300)
    return done.returncode, (done.stdout + done.stderr).decode("utf-8", "replace")


def stored(board, name):
    """The descriptions the file base holds for name."""
    with sqlite3.connect(os.path.join(board, "db", "file.sqlite3")) as base:
        return [row[0] or "" for row in
                base.execute("SELECT desc FROM file WHERE file_name = ?", (name,))]


def whole(description, text):
    """Whether text begins with every line of description (CP437, CR LF), in order."""
    want = [line for line in description.decode("cp437").split("\r\n") if line]
    have = [line.rstrip() for line in text.replace("\r\n", "\n").split("\n")]
    return have[:len(want)] == [line.rstrip() for line in want]


def run_event(enigma, board):
    """Runs ENiGMA until its event has written the area's DESCRIPT.ION; whether it did."""
    target = os.path.join(board, "file_base", AREA, "DESCRIPT.ION")
    with open(os.path.join(board, "main.log"), "wb") as log:
        server = subprocess.Popen(["node", "main.js", "--config", board + "/config/"],
                                  cwd=enigma, stdin=subprocess.DEVNULL, stdout=log,
                                  stderr=subprocess.STDOUT)
        try:
            end = time.time() + EVENT_WAIT
            while time.time() < end and server.poll() is None:
                if os.path.exists(target):
                    time.sleep(2)
                    return True
                time.sleep(1)
            return False
        finally:
            server.terminate()
            try:
                server.wait(timeout=20)
            except subprocess.TimeoutExpired:
                server.kill()
                server.wait()


def main():
    if len(sys.argv) != 6:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    enigma, tester, briska, board_listing, quillor = (os.path.abspath(a) for a in sys.argv[1:])
    steps = real_board.Steps()
    board = tempfile.mkdtemp(prefix="enigma-check-")
    set_up(enigma, board)
    storage = os.path.join(board, "file_base", AREA)
    uploads = real_board.make_uploads(os.path.join(board, "uploads"))
    for name in uploads:
        upload = os.path.join(board, "uploads", name)
        description = real_board.described(tester, briska, upload)
        shutil.copy(upload, storage)
        status, out = oputil(enigma, board, "fb", "scan", AREA)
        first = stored(board, name)
        steps.add(f"{name}: the board imports the upload", "oputil.js fb scan doom",
                  status == 0 and len(first) == 1 and "own text" in first[0],
                  "stored with the uploader's text" if first else out.strip()[-80:])
        done = subprocess.run([tester, name], cwd=storage, env=dict(os.environ, BRISKA=briska),
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
        steps.add(f"{name}: the tester", "briska-upload-test KEEP.ZIP", done.returncode == 0,
                  done.stderr.decode("utf-8", "replace").strip())
        status, out = oputil(enigma, board, "fb", "rm", name)
        steps.add(f"{name}: the entry removed", "./oputil.js fb rm KEEP.ZIP",
                  status == 0 and not stored(board, name) and os.path.exists(
                      os.path.join(storage, name)), "entry gone, the file stays")
        status, out = oputil(enigma, board, "fb", "scan", AREA)
        texts = stored(board, name)
        lines = description.count(b"\r\n")
        steps.add(f"{name}: imported with the new FILE_ID.DIZ", "./oputil.js fb scan doom",
                  status == 0 and len(texts) == 1 and whole(description, texts[0]),
                  f"{len(texts)} entry; the tester's {lines} lines first"
                  if texts else "no entry")
    steps.add("DESCRIPT.ION", "updateDescriptIonFiles ... updateFileBaseDescFilesScheduledEvent",
              run_event(enigma, board), "written by ENiGMA's scheduler (every 1 min)")
    master = os.path.join(board, "wads", "ALLWADS.TXT")
    listing = os.path.join(board, "lists", "ENIGMA.LST")
    real_board.list_dat(os.path.join(board, "wadlist", "LIST.DAT"), master, [listing])
    line = real_board.guide_line(r"--format enigma-descript")
    status = real_board.run_as_cron(line, [
        ("/srv/bbs/wadlist", board + "/wadlist"), ("/srv/bbs/lists", board + "/lists"),
        ("/srv/enigma", board), ("/usr/bin/board-listing", board_listing),
        ("/usr/bin/quillor", quillor)])
    return real_board.check_nightly(steps, status, board, master, uploads)

if __name__ == "__main__":
    sys.exit(main())
