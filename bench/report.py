#!/usr/bin/env python3
"""Prints the bench's tables from the results directory that bench/run.sh fills.

    report.py RESULTS [TOP]

TOP, the top of the source tree, is left out of the paths that the profiles show.

The times table gives each command's median and its ratio to the measured program of its
case (the command's median divided by the program's); then come the targets, the peak memory,
the instruction counts and, for a program that missed a target, its callgrind profile.
"""

import os
import statistics
import subprocess
import sys

MEMORY_LIMIT_KB = 4 * 1024
MEMORY_SAME_KB = 128  # within the run-to-run spread of the resident set
TESTER_TIME_LIMIT_S = 300  # the upload tester's default time limit for each archiver
SEVEN_ZIP_CAP_KB = 1 << 20  # the address space the tester gives the 7z that writes
PROFILE_FUNCTIONS = 10
SMALL_EXPORT_KB = 10 * 1024


def read_rows(path):
    if not os.path.exists(path):
        return []
    with open(path) as rows:
        return [line.rstrip("\n").split("\t") for line in rows if line.strip()]


def milliseconds(micros):
    ms = micros / 1000.0
    return f"{ms:.1f} ms" if ms >= 100 else f"{ms:.2f} ms" if ms >= 1 else f"{ms:.3f} ms"


def main():
    results = sys.argv[1]
    commands = read_rows(os.path.join(results, "commands.tsv"))
    broken = dict(read_rows(os.path.join(results, "broken.tsv")))
    medians = {}
    counts = {}
    for ident, *_ in commands:
        path = os.path.join(results, "times", ident)
        if ident in broken or not os.path.exists(path):
            continue
        with open(path) as times:
            values = [float(line) for line in times if line.strip()]
        medians[ident] = statistics.median(values)
        counts[ident] = len(values)

    with open(os.path.join(results, "context")) as context:
        for line in context:
            print(line.rstrip("\n"))
    print()

    print("| input | command | median | ÷ program | runs |")
    print("|---|---|---:|---:|---:|")
    previous_case = None
    program_of = {}
    for ident, case, label, role in commands:
        key = ident.split(".")[0]
        if role == "program":
            program_of[key] = ident
    for ident, case, label, role in commands:
        key = ident.split(".")[0]
        shown_case = case if case != previous_case else ""
        previous_case = case
        if ident in broken:
            print(f"| {shown_case} | {label} | did not cope ({broken[ident]}) | | |")
            continue
        if ident not in medians:
            print(f"| {shown_case} | {label} | not run | | |")
            continue
        program = medians.get(program_of.get(key))
        ratio = f"{medians[ident] / program:.2f}" if program else ""
        print(f"| {shown_case} | {label} | {milliseconds(medians[ident])} | {ratio} |"
              f" {counts[ident]} |")
    print()

    def ratio(numerator, denominator):
        if numerator in medians and denominator in medians:
            return medians[numerator] / medians[denominator]
        return None

    memory = read_rows(os.path.join(results, "memory.tsv"))
    instructions = read_rows(os.path.join(results, "instructions.tsv"))
    # The callgrind runs to profile: (program, input label prefix) of each missed target.
    missed_profiles = []
    targets = []

    def note_missed(program, prefix):
        if (program, prefix) not in missed_profiles:
            missed_profiles.append((program, prefix))

    def target(text, value, passes, program, formula, prefix):
        if value is None:
            targets.append((text, "n/a (a command did not run)", "not measured"))
            return
        verdict = "met" if passes(value) else "missed"
        if verdict == "missed":
            note_missed(program, prefix)
        targets.append((text, f"{formula} = {value:.2f}", verdict))

    target("briska at least 10x faster than deutex -wadir on (a)", ratio("a.deutex", "a.briska"),
           lambda v: v >= 10, "briska", "deutex ÷ briska", "(a)")
    for key in ("b", "c"):
        target(f"briska within 3x the floor on ({key})", ratio(f"{key}.briska", f"{key}.floor"),
               lambda v: v <= 3, "briska", "briska ÷ floor", f"({key})")
    target("briska-upload-test within 2x the floor on (d)", ratio("d.tester", "d.floor"),
           lambda v: v <= 2, "briska-upload-test", "tester ÷ floor", "(d)")
    target("briska-upload-test within 3x the floor on (i)", ratio("i.tester", "i.floor"),
           lambda v: v <= 3, "briska-upload-test", "tester ÷ floor", "(i)")
    target("briska-upload-test on (j) within its time limit of 300 s",
           medians["j.tester"] / 1e6 if "j.tester" in medians else None,
           lambda v: v <= TESTER_TIME_LIMIT_S, "briska-upload-test", "seconds", "(j)")
    solid_peak = next((int(kb) for name, label, kb in memory if name == "briska-upload-test"
                       and "solid 7z" in label and kb.isdigit()), None)
    solid_target = "briska-upload-test's largest process on (j) within 7z's cap of 1 GiB"
    if solid_peak is None:
        targets.append((solid_target, "n/a", "not measured"))
    else:
        targets.append((solid_target, f"{solid_peak} kB",
                        "met" if solid_peak <= SEVEN_ZIP_CAP_KB else "missed"))
    target("briska at most 1.5x grep -c -i type on (e)", ratio("e.briska", "e.grep"),
           lambda v: v <= 1.5, "briska", "briska ÷ grep", "(e)")
    target("briska within 2x the floor on (f)", ratio("f.briska", "f.floor"),
           lambda v: v <= 2, "briska", "briska ÷ floor", "(f)")
    target("quillor faster than grep -c", ratio("l.grep", "l.quillor"), lambda v: v > 1,
           "quillor", "grep ÷ quillor", "")
    target("quillor at least 3x faster than the awk program", ratio("l.awk", "l.quillor"),
           lambda v: v >= 3, "quillor", "awk ÷ quillor", "")
    target("quillor within 4x wc -l", ratio("l.quillor", "l.wc"), lambda v: v <= 4, "quillor",
           "quillor ÷ wc", "")
    formats = [ident.split(".")[0][len("h-"):] for ident, _, _, role in commands
               if ident.startswith("h-") and role == "program"]
    for name in formats:
        key = f"h-{name}"
        target(f"board-listing at most 1.0x the mawk reformat on the {name} export",
               ratio(f"{key}.board-listing", f"{key}.awk"), lambda v: v <= 1.0,
               "board-listing", "board-listing ÷ mawk", f"(h) {name} ")
        target(f"board-listing within 20x wc -l on the {name} export",
               ratio(f"{key}.board-listing", f"{key}.wc"), lambda v: v <= 20,
               "board-listing", "board-listing ÷ wc", f"(h) {name} ")
    for program, label, kb in memory:
        marker = " export on standard input, "
        if program != "board-listing" or marker not in label or not kb.isdigit():
            continue
        export_kb = int(label.split(marker)[1].split()[0]) / 1024
        share = int(kb) / export_kb
        verdict = "met" if share <= 1.1 else "missed"
        # On a small export the program's own pages (about 2 MB) are most of the peak.
        if export_kb < SMALL_EXPORT_KB:
            verdict = "not judged (a small export)"
        if verdict == "missed":
            note_missed(program, f"(h) {label.split(marker)[0]} ")
        targets.append((f"board-listing's peak memory within 1.1x the {label.split(marker)[0]} "
                        "export from standard input", f"{kb} kB ÷ {export_kb:.0f} kB = "
                        f"{share:.2f}", verdict))
    for program in ("briska", "quillor"):
        peaks = [int(kb) for name, _, kb in memory if name == program and kb.isdigit()]
        if not peaks:
            targets.append((f"{program} peak memory constant and under 4 MB", "n/a",
                            "not measured"))
            continue
        same = max(peaks) - min(peaks) <= MEMORY_SAME_KB
        under = max(peaks) < MEMORY_LIMIT_KB
        verdict = "met" if same and under else "missed"
        if verdict == "missed":
            note_missed(program, "")
        figures = " / ".join(f"{kb} kB" for kb in peaks)
        targets.append((f"{program} peak memory the same small and large, under 4 MB", figures,
                        verdict))

    print("| target | figure | verdict |")
    print("|---|---|---|")
    for text, figure, verdict in targets:
        print(f"| {text} | {figure} | {verdict} |")
    print()

    print("| program | input | peak memory (max RSS) |")
    print("|---|---|---:|")
    for program, label, kb in memory:
        print(f"| {program} | {label} | {kb} kB |")
    print()

    print("| program | input | instructions | per unit | per unit, growth from the row above |")
    print("|---|---|---:|---:|---:|")
    last = {}
    for program, label, units, unit, total, _ in instructions:
        units, total = int(units), int(total)
        growth = ""
        # Growth is only taken between rows that count the same unit.
        if program in last and last[program][2] == unit and units != last[program][0]:
            before_units, before_total, _ = last[program]
            growth = f"{(total - before_total) / (units - before_units):.2f} per {unit}"
        last[program] = (units, total, unit)
        print(f"| {program} | {label} | {total:,} | {total / units:.2f} per {unit} | {growth} |")
    print()

    agreement = os.path.join(results, "agreement")
    if os.path.exists(agreement):
        with open(agreement) as verdict, open(os.path.join(results, "entries")) as entries:
            same = verdict.read().strip() == "same"
            print(f"quillor's master list and the awk program's output "
                  f"{'are the same' if same else 'DIFFER'} ({entries.read().strip()} entries).")
            print()

    for program, prefix in missed_profiles:
        rows = [row for row in instructions if row[0] == program and row[1].startswith(prefix)]
        if not rows:
            continue
        out = rows[-1][5]
        print(f"Profile of {program} on {rows[-1][1]} (callgrind_annotate, instructions per"
              " function, top functions):")
        try:
            text = subprocess.run(["callgrind_annotate", out], capture_output=True, text=True,
                                  check=True).stdout
        except (OSError, subprocess.CalledProcessError) as error:
            print(f"  (callgrind_annotate failed: {error})")
            continue
        if len(sys.argv) > 2:
            text = text.replace(sys.argv[2].rstrip("/") + "/", "")
        lines = text.splitlines()
        shown = 0
        started = False
        for line in lines:
            if "PROGRAM TOTALS" in line:
                print("  " + line.strip())
            if "file:function" in line:
                started = True
                continue
            if started and line.strip() and not line.startswith("-"):
                print("  " + line.strip())
                shown += 1
                if shown == PROFILE_FUNCTIONS:
                    break
        print()


if __name__ == "__main__":
    main()
