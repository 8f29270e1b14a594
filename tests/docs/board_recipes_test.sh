#!/usr/bin/env bash
# The cron recipe of docs/boards.md, run with sh as cron runs it, with the guide's paths moved
# into a scratch directory: it copies file_id.diz to the file area after a good run, and never
# after a run that found no LIST.DAT (status 0 too) or that stopped with a run-time error.
#
#   board_recipes_test.sh BOARDS_MD QUILLOR
set -u
guide=$1
quillor=$2

# shellcheck source=../support/shell_test.sh
source "$(dirname "$0")/../support/shell_test.sh"
need_tools sh grep sed

# The cron line that copies file_id.diz: five schedule fields, then the command.
line=$(grep -m 1 -E '^30 4 \* \* \* .*cp file_id\.diz' "$guide") ||
  { fail "boards.md has no 04:30 cron line that copies file_id.diz"; finish ""; }
command=$(sed -E 's/^([^ ]+ ){5}//' <<<"$line")
command=${command//\/srv\/bbs\/wadlist/$root/wadlist}
command=${command//\/srv\/bbs\/files\/wads/$root/wads}
command=${command//\/usr\/bin\/quillor/$quillor}
[[ $command == *"$root/wadlist"* && $command == *"$root/wads"* && $command == *"$quillor"* ]] ||
  fail "the cron line names other paths: $line"

dos() {
  local text
  for text; do printf '%s\r\n' "$text"; done
}
sq=$'\xFE'
listing() {
  dos "Files in this area" "$(printf '%-33s%s' KEEP.ZIP "$sq WAD Filename    : KEEP.WAD")" \
    "$(printf '%33s%s' '' "$sq Version         : DOOM ][")"
}

# Runs the recipe in a fresh board whose file area holds yesterday's file_id.diz and whose
# working directory holds a stale one, after $1 prepares the working directory.
try() {
  local prepare=$1
  rm -rf "$root/wadlist" "$root/wads"
  mkdir -p "$root/wadlist" "$root/wads"
  dos "yesterday" >"$root/wads/file_id.diz"
  dos "stale" >"$root/wadlist/file_id.diz"
  listing >"$root/wadlist/AREA1.LST"
  "$prepare"
  sh -c "$command"
}

fail_context="a good run"
good() { dos MASTER.LST YES 1 AREA1.LST >"$root/wadlist/LIST.DAT"; }
try good
grep -q "Entries = 1" "$root/wadlist/quillor.log" || fail "quillor.log lacks the run"
cmp -s "$root/wadlist/file_id.diz" "$root/wads/file_id.diz" ||
  fail "the new file_id.diz was not copied"
grep -q "1 WADs Listed To Date" "$root/wads/file_id.diz" || fail "the copy is not the new one"

fail_context="no LIST.DAT"
missing() { :; }
try missing
grep -q "File Not Found." "$root/wadlist/quillor.log" || fail "quillor.log lacks the run"
[[ $(tr -d '\r' <"$root/wads/file_id.diz") == yesterday ]] ||
  fail "the stale file_id.diz was copied"

fail_context="a run-time error"
broken() { dos MASTER.LST YES 1 MISSING.LST >"$root/wadlist/LIST.DAT"; }
try broken
grep -q "Runtime error 002" "$root/wadlist/quillor.log" || fail "quillor.log lacks the error"
[[ $(tr -d '\r' <"$root/wads/file_id.diz") == yesterday ]] ||
  fail "a file_id.diz was copied after a failed run"

fail_context=
finish "the cron recipe of boards.md copies file_id.diz only after a good run"
