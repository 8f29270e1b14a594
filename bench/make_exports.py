#!/usr/bin/env python3
"""Writes the files of a generated board listing as each board package's export, for the bench.

    make_exports.py LISTING DIRECTORY

LISTING is a listing as make_listing.py writes it (a header line, then per file its name, size
and date in columns 1 to 33 and its description from column 34, further lines indented with 33
spaces, CR LF). DIRECTORY receives one export of the same files per format of board-listing:

    synchronet.txt        Synchronet's text list ("%-12s %10u %-8s %s", LF, the footer line)
    synchronet.json       Synchronet's JSON list (JSON.stringify(list, null, 4); the DIZ in
                          "extdesc" with CR LF, its lines joined and cut in "desc")
    mystic.txt            Mystic's all-files list of one base (lines cut to 50 characters, LF)
    wwiv.txt              WWIV's list of one area (names in lower case, LF)
    descript.ion          ENiGMA's DESCRIPT.ION (line breaks written as \\n, 0x04, '?', CR LF)
    enigma-template.txt   ENiGMA's list export in UTF-8 with the one-line entry template
                          "{fileName:<14}{fileSize:>14}     {fileDesc}" (before its cut)
"""

import json
import os
import sys

INDENT = 33
MYSTIC_LINE = 50
WWIV_FIRST_LINE = 55
SUMMARY = 58


def read_files(path):
    with open(path, "rb") as listing:
        lines = listing.read().split(b"\r\n")
    if lines and lines[-1] == b"":
        lines.pop()
    files = []
    for line in lines[1:]:
        if line.startswith(b" " * INDENT) and files:
            files[-1]["lines"].append(line[INDENT:])
            continue
        head = line[:INDENT].decode("ascii")
        month, day, year = head[23:31].strip().split("-")
        files.append({"name": head[:12].strip(), "size": head[13:22].strip(),
                      "date": f"{month}/{day}/{year}", "lines": [line[INDENT:]]})
    return files


def cp437_to_utf8(data):
    return data.decode("cp437").encode("utf-8")


def synchronet_text(files):
    out = []
    total = 0
    for f in files:
        out.append(f"{f['name']:<12} {f['size']:>10} {f['date']:<8} ".encode("ascii") +
                   f["lines"][0] + b"\n")
        out.extend(b" " * INDENT + line + b"\n" for line in f["lines"][1:])
        total += int(f["size"])
    out.append(f"{total} bytes in {len(files)} files\n".encode("ascii"))
    return b"".join(out)


def json_string(data):
    # JSON.stringify of a string of code page 437 bytes, each byte one character.
    return json.dumps(data.decode("latin-1"), ensure_ascii=False).encode("latin-1")


def synchronet_json(files):
    out = [b"["]
    for i, f in enumerate(files):
        summary = b" ".join(f["lines"])
        while b"  " in summary:
            summary = summary.replace(b"  ", b" ")
        fields = [
            b'"name": ' + json_string(f["name"].encode("ascii")),
            b'"vpath": ' + json_string(("/DOOM/" + f["name"]).encode("ascii")),
            b'"from": "Sysop"',
            b'"desc": ' + json_string(summary[:SUMMARY]),
            b'"extdesc": ' + json_string(b"\n" + b"\r\n".join(f["lines"])),
            b'"cost": 0',
            b'"size": ' + f["size"].encode("ascii"),
            b'"time": 1766534400',
            b'"added": 1766534400',
            b'"dir": "doom2"',
        ]
        out.append((b"\n" if i == 0 else b",\n") + b"    {\n        " +
                   b",\n        ".join(fields) + b"\n    }")
    out.append(b"\n]\n")
    return b"".join(out)


def grouped(number):
    return f"{int(number):,}"


def mystic(files):
    rule = b"-" * 79
    out = [b"", b"Doom WADs", b"=========", b"", b"Filename   Size    Date    Description", rule]
    for f in files:
        lines = [line[:MYSTIC_LINE] for line in f["lines"]]
        out.append(f["name"].encode("ascii"))
        out.append(f"    {grouped(f['size']):>11}  {f['date']}  ".encode("ascii") + lines[0])
        out.extend(b" " * 27 + line for line in lines[1:])
    count = grouped(len(files)).encode("ascii")
    out.extend([rule, b"Total files: " + count + b" (1mb)", b"", b"* Total bases: 1",
                b"* Total files: " + count, b"* Total  size: 1mb"])
    return b"\n".join(out) + b"\n"


def wwiv(files):
    out = [f"File Area: Doom WADs ({len(files)} files)\n\n#Num File Name   Description\n"
           .encode("ascii") + b"=" * 78 + b"\n"]
    for i, f in enumerate(files):
        out.append(f"#{i + 1:<3} {f['name'].lower():<12} ".encode("ascii") +
                   f["lines"][0][:WWIV_FIRST_LINE] + b"\n")
        out.extend(b" " * 18 + line + b"\n" for line in f["lines"][1:])
    return b"".join(out)


def descript_ion(files):
    out = []
    for f in files:
        out.append(b'"' + f["name"].encode("ascii") + b'" ' +
                   b"".join(line + b"\\n" for line in f["lines"]) + b"\\n\x04?\r\n")
    return b"".join(out)


def enigma_template(files):
    rule = b"-" * 79
    out = [rule + b"\r\nDoom Board File Base List Export - Generated 12/24/2026 04:30\r\n\r\n"
           b"Search Criteria:\r\n  Area : Doom WADs\r\n  Terms: (none)\r\n  Tags : (none)\r\n"
           b"\r\nTotal Files: " + str(len(files)).encode("ascii") + b" / 1.2 GB\r\n" + rule +
           b"\r\n\r\n"]
    for f in files:
        out.append(f"{f['name']:<14}{f['size']:>14}     ".encode("ascii") +
                   b"".join(cp437_to_utf8(line) + b"\r\n" + b" " * INDENT for line in f["lines"]) +
                   b"\r\n")
    return b"".join(out)


def main():
    listing, directory = sys.argv[1:3]
    files = read_files(listing)
    writers = {
        "synchronet.txt": synchronet_text,
        "synchronet.json": synchronet_json,
        "mystic.txt": mystic,
        "wwiv.txt": wwiv,
        "descript.ion": descript_ion,
        "enigma-template.txt": enigma_template,
    }
    for name, writer in writers.items():
        with open(os.path.join(directory, name), "wb") as out:
            out.write(writer(files))


if __name__ == "__main__":
    main()
