#!/usr/bin/env python3
"""Checks that a fresh Debian machine gets every command the project's scripts call.

Each command that a shell script of the repository calls (the first word of each simple
command, outside quotes, comments and here-documents), and each tool that the build calls, must
be either a package named in tests/install-packages.sh or the command of one of its rows, or
come from a package of a minimal Debian system: one of Priority "required", which every
Debian system has (debootstrap's minbase). The owning package is found with dpkg -S, so the
check runs after the installs, as in CI.

    python3 tools/check_packages.py

Prints each command that no listed or minimal package provides, and ends with status 1 then.
"""

import os
import re
import shutil
import subprocess
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Tools that CMake and CPack call while building and packaging, beside the scripts' own.
BUILD_TOOLS = ["cmake", "ninja", "g++", "gzip", "objcopy", "strip", "dpkg-shlibdeps", "cpack"]

# Builtins of bash that a package also installs as a program (kill: procps): a script runs the
# builtin, which needs no package.
SHELL_BUILTINS = {"kill"}

# Words that start a command inside a line: after these, the next word is a command.
SEPARATORS = re.compile(r"\|\||&&|[|;&(){}`!]|\$\(")
PREFIX_WORDS = {"then", "do", "else", "elif", "if", "while", "until", "time", "exec", "command",
                "env", "nice", "taskset", "timeout", "setpriv", "sudo", "xargs"}
ASSIGNMENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*=")
COMMAND_WORD = re.compile(r"^[A-Za-z0-9][A-Za-z0-9_.+-]*$")


def scripts():
    """Every shell script of the repository, by its name or its first line."""
    for directory, subdirectories, files in os.walk(TOP):
        subdirectories[:] = [d for d in subdirectories if not d.startswith(("build", ".git"))]
        for name in files:
            path = os.path.join(directory, name)
            if name.endswith(".sh"):
                yield path
                continue
            try:
                with open(path, "rb") as file:
                    first = file.readline()
            except OSError:
                continue
            if first.startswith(b"#!") and b"bash" in first or first.startswith(b"#!/bin/sh"):
                yield path


def without_quotes(line):
    """The line with single-quoted text dropped and double-quoted text reduced to the command
    substitutions inside it."""
    line = re.sub(r"'[^']*'", " ", line)
    return re.sub(r'"((?:[^"\\]|\\.)*)"',
                  lambda m: " ; " + " ; ".join(re.findall(r"\$\(([^()]*)\)", m.group(1))) + " ; ",
                  line)


def called_commands(path):
    """The words in command position of the script at `path`."""
    words = set()
    heredoc_end = None
    with open(path, encoding="utf-8", errors="replace") as file:
        for raw in file:
            if heredoc_end is not None:
                if raw.strip() == heredoc_end:
                    heredoc_end = None
                continue
            marker = re.search(r"<<-?\s*['\"]?([A-Za-z_]+)['\"]?", raw)
            line = without_quotes(raw)
            line = re.sub(r"(^|\s)#.*$", "", line)
            for segment in SEPARATORS.split(line):
                for word in segment.split():
                    if word in PREFIX_WORDS:
                        words.add(word)  # a command itself (env, timeout), or a keyword
                        continue
                    if ASSIGNMENT.match(word) or word.startswith("-"):
                        continue
                    if COMMAND_WORD.match(word):
                        words.add(word)
                    break
            if marker:
                heredoc_end = marker.group(1)
    return words


def owner(executable):
    """The package that holds `executable`, by its path as found and as the merged /usr has
    it, or None."""
    real = os.path.realpath(executable)
    candidates = {executable, real}
    for path in list(candidates):
        if path.startswith("/usr/"):
            candidates.add(path[len("/usr"):])
        else:
            candidates.add("/usr" + path)
    for path in candidates:
        result = subprocess.run(["dpkg", "-S", path], capture_output=True, text=True)
        for line in result.stdout.splitlines():
            # "diversion by dash from: /bin/sh" and the like say who diverted, not who owns.
            if not line.startswith("diversion by "):
                return line.split(":")[0].split(",")[0].strip()
    return None


def main():
    listed_packages, listed_commands = set(), set()
    with open(os.path.join(TOP, "tests", "install-packages.sh"), encoding="utf-8") as file:
        for command, package in re.findall(r'^\s*"([^"|]+)\|([^"|]+)"\s*$', file.read(), re.M):
            listed_commands.add(os.path.basename(command))
            listed_packages.add(package.split(":")[0])
    result = subprocess.run(["dpkg-query", "-W", "-f=${Package}\t${Priority}\n"],
                            capture_output=True, text=True, check=True)
    minimal = {line.split("\t")[0] for line in result.stdout.splitlines()
               if line.endswith("\trequired")}

    callers = {}
    for path in scripts():
        for word in called_commands(path):
            callers.setdefault(word, set()).add(os.path.relpath(path, TOP))
    for tool in BUILD_TOOLS:
        callers.setdefault(tool, set()).add("the build")

    # A word that the shell runs itself (kill, printf, test) needs no package, though a
    # program of that name may be on PATH too.
    builtins = set(subprocess.run(["bash", "-c", "compgen -b"], capture_output=True, text=True,
                                  check=True).stdout.split())
    problems = []
    checked = 0
    for word in sorted(callers):
        if word in builtins:
            continue
        executable = shutil.which(word)
        if word in SHELL_BUILTINS or executable is None or not os.path.isabs(executable):
            continue  # a shell builtin, a function, a word that is no command
        checked += 1
        if word in listed_commands:
            continue
        package = owner(executable)
        if package in listed_packages or package in minimal:
            continue
        problems.append(f"{word} ({package or 'no package'}), called by "
                        + ", ".join(sorted(callers[word])))
    for problem in problems:
        print("check_packages: not in tests/install-packages.sh nor a minimal Debian: " + problem)
    if problems:
        return 1
    print(f"check_packages: all {checked} commands the scripts call come from a listed package "
          "or a minimal Debian")
    return 0


if __name__ == "__main__":
    sys.exit(main())
