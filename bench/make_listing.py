#!/usr/bin/env python3
"""Writes a generated board listing for the bench.

    make_listing.py OUT --bytes N NAME=FILE_ID.DIZ [NAME=FILE_ID.DIZ ...]

A listing is a header line and then one entry per file: the file's name, size and date in
columns 1 to 33, the first line of its description from column 34 on the same line, and each
further description line indented with 33 spaces so that it also starts at column 34. Lines end
with CR LF.

Each description named on the command line (a FILE_ID.DIZ that briska wrote) becomes an entry
under its NAME; ordinary entries with descriptions of other kinds, some of them long and some
with "WAD" elsewhere on the line, come between them. The entries repeat, with new file names,
until the listing holds at least N bytes. Prints the size written and the number of entries
whose description came from a FILE_ID.DIZ.
"""

import argparse
import sys

DESCRIPTION_COLUMN = 34
INDENT = " " * (DESCRIPTION_COLUMN - 1)
HEADER = "Files in area 12: Doom, Doom II and Heretic add-on levels\r\n"
ORDINARY_EVERY = 3  # ordinary entries after each generated one
CHUNK_ENTRIES = 4096

ORDINARY_DESCRIPTIONS = (
    ["PKZIP 2.04g archiver for DOS, the board's standard.",
     "Includes PKUNZIP and the manual."],
    ["Doom editing utilities: node builder, reject builder,",
     "and a WAD merge tool for joining several PWADs",
     "into one file. Needs a 386 and 4 MB of memory."],
    ["* WAD  tools for the serious level author."],
    ["Sound Blaster drivers, version 3.1"],
    ["Monthly newsletter of the Doom SIG: reviews of the",
     "best new levels, an interview with a map author,",
     "tips for deathmatch on the board's own server, and",
     "the top ten downloads of the month.",
     "Text and ANSI, 42 KB."],
    ["Heretic sprites and sounds (not a level)."],
)


def read_description(path):
    with open(path, "rb") as diz:
        text = diz.read()
    lines = text.split(b"\r\n")
    if lines and lines[-1] == b"":
        lines.pop()
    return lines


def entry_head(name, size, day):
    head = f"{name:<12} {size:>9} {day}"
    return head.ljust(DESCRIPTION_COLUMN - 1).encode("ascii")


def entry(name, size, day, lines):
    out = [entry_head(name, size, day) + lines[0]]
    out.extend(INDENT.encode("ascii") + line for line in lines[1:])
    return b"\r\n".join(out) + b"\r\n"


def main():
    parser = argparse.ArgumentParser(description="Writes a generated board listing.")
    parser.add_argument("out")
    parser.add_argument("--bytes", type=int, required=True)
    parser.add_argument("descriptions", nargs="+", metavar="NAME=FILE_ID.DIZ")
    args = parser.parse_args()

    generated = []
    for item in args.descriptions:
        name, _, path = item.partition("=")
        generated.append((name, read_description(path)))
    ordinary = [[line.encode("ascii") for line in lines] for lines in ORDINARY_DESCRIPTIONS]

    written = 0
    generated_entries = 0
    serial = 0
    with open(args.out, "wb") as out:
        out.write(HEADER.encode("ascii"))
        written += len(HEADER)
        while written < args.bytes:
            chunk = []
            chunk_bytes = 0
            while len(chunk) < CHUNK_ENTRIES and written + chunk_bytes < args.bytes:
                name, lines = generated[serial % len(generated)]
                stem, dot, extension = name.partition(".")
                unique = f"{stem[:4]}{serial % 10000:04d}{dot}{extension}"
                day = f"{1 + serial % 12:02d}-{1 + serial % 28:02d}-95"
                chunk.append(entry(unique, 40000 + serial % 900000, day, lines))
                generated_entries += 1
                for other in range(ORDINARY_EVERY):
                    lines = ordinary[(serial + other) % len(ordinary)]
                    chunk.append(entry(f"FILE{serial % 10000:04d}.ZIP", 1000 + serial % 90000,
                                       day, lines))
                chunk_bytes += sum(len(part) for part in chunk[-1 - ORDINARY_EVERY:])
                serial += 1
            data = b"".join(chunk)
            out.write(data)
            written += len(data)
    sys.stdout.write(f"{written} {generated_entries}\n")


if __name__ == "__main__":
    main()
