#!/usr/bin/env bash
# The cron recipes of docs/boards.md, run with sh as cron runs them, with the guide's paths moved
# into a scratch directory:
# - section 3's copies file_id.diz to the file area after a good run, and never after a run that
#   found no LIST.DAT (status 0 too) or that stopped with a run-time error;
# - each board package's job of section 4 writes exactly the listings its LIST.DAT names, each
#   through board-listing --output, and builds the master list from the real exports (the board
#   packages' commands stand in as scripts that give them); a board command that fails, or
#   mutil's writing no list with status 0, leaves yesterday's listing in place;
# - every cron line reads its standard input from /dev/null and runs the board's command and
#   quillor under a time limit; Synchronet's jsexec gets SBBSCTRL and a directory code it knows
#   (lower case), and a jsexec that writes without end is stopped by the job's size limit;
# - Synchronet's describe pass runs the upload tester on each file it has not seen, once, and
#   hands the descriptions to addfiles.js in the list layout that addfiles.js reads.
#
#   board_recipes_test.sh BOARDS_MD QUILLOR BOARD_LISTING EXPORTS TESTER BRISKA
#
# EXPORTS is board-exports/ of the shared data: the exports that the board packages' own code
# wrote (WWIV, Mystic, Synchronet, ENiGMA½; tests/board_listing/master-lists/README.md names the
# versions and commands), data taken from other projects and so kept outside the repository.
# Where it is missing, the test checks section 3 alone and ends with status 77 (skipped).
set -u
guide=$1
quillor=$2
board_listing=$3
exports=$4
tester=$5
briska=$6

# shellcheck source=../support/shell_test.sh
source "$(dirname "$0")/../support/shell_test.sh"
need_tools sh grep sed awk sort cmp timeout yes readlink python3 zip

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
listing() {
  dos "Files in this area" "$(printf '%-33s%s' KEEP.ZIP "$(description_line name KEEP.WAD)")" \
    "$(printf '%33s%s' '' "$(description_line version "DOOM ][")")"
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

# --- Synchronet's describe pass ----------------------------------------------------------------

# The guide's script and its cron line, with the tester of this build, a scratch area and a
# jsexec that keeps what addfiles.js was given.
fail_context="sbbs-describe"
describe_script=$(sed -n '/^sudo tee \/usr\/local\/bin\/sbbs-describe /,/^SH$/p' "$guide" | sed '1d;$d')
describe_line=$(grep -m 1 -E '^\*/10 \* \* \* \* .*sbbs-describe' "$guide")
if [[ -z $describe_script || -z $describe_line ]]; then
  fail "boards.md has no sbbs-describe script or no cron line for it"
else
  mkdir -p "$root/sbin" "$root/area" "$root/wadlist" "$root/made"
  printf '#!/bin/sh\nBRISKA=%s exec %s "$@"\n' "$briska" "$tester" >"$root/sbin/tester"
  cat >"$root/sbin/jsexec" <<STUB
#!/bin/sh
[ -n "\$SBBSCTRL" ] || { echo "!ERROR changing directory to: /sbbs/ctrl" >&2; exit 1; }
[ "\$(readlink /proc/self/fd/0)" = /dev/null ] || { echo "jsexec: standard input is not /dev/null" >&2; exit 1; }
printf '%s\n' "\$*" >>"$root/addfiles.calls"
for a; do case \$a in */DESC.LST) cp "\$a" "$root/addfiles.lst" ;; esac; done
STUB
  describe_script=${describe_script//\/usr\/libexec\/briska-quillor\/briska-upload-test/$root/sbin/tester}
  printf '%s\n' "${describe_script//\/sbbs\/exec\/jsexec/$root/sbin/jsexec}" >"$root/sbin/sbbs-describe"
  chmod 755 "$root/sbin/tester" "$root/sbin/jsexec" "$root/sbin/sbbs-describe"
  command=$(sed -E 's/^([^ ]+ ){5}//' <<<"$describe_line")
  [[ $command == *"SBBSCTRL="*"timeout "*"</dev/null"*">>describe.log 2>&1" ]] ||
    fail "the pass runs without SBBSCTRL, a time limit, /dev/null or its log: $describe_line"
  command=${command//\/usr\/local\/bin\/sbbs-describe/$root/sbin/sbbs-describe}
  command=${command//\/sbbs\/data\/dirs\/doom/$root/area}
  command=${command//\/srv\/bbs\/wadlist/$root/wadlist}

  # A ZIP and a bare WAD not seen yet, one seen already, and an archive cut short.
  python3 "$(dirname "$0")/../contrib/make_wad.py" "$root/made/KEEP.WAD" PWAD MAP01 \
    THINGS:1,2,3,4,11,11,11,11
  dos "An author" >"$root/made/file_id.diz"
  (cd "$root/made" && zip -q KEEP.ZIP KEEP.WAD file_id.diz)
  cp "$root/made/KEEP.ZIP" "$root/area/KEEP.ZIP"
  cp "$root/made/KEEP.ZIP" "$root/area/OLD.ZIP"
  cp "$root/made/KEEP.WAD" "$root/area/BARE.WAD"
  cp "$root/made/KEEP.WAD" "$root/made/BARE.WAD"
  head -c 100 "$root/made/KEEP.ZIP" >"$root/area/CUT.ZIP"
  echo OLD.ZIP >"$root/wadlist/doom.seen"
  sh -c "$command" || fail "the pass failed: $(cat "$root/wadlist/describe.log")"
  [[ $(cat "$root/addfiles.calls" 2>/dev/null) == "-n addfiles.js doom -update "*"/DESC.LST 65" ]] ||
    fail "addfiles.js was called as '$(cat "$root/addfiles.calls" 2>/dev/null)'"
  # Each file's name padded to 64 columns and a space, its first line, then " | " and each
  # further line, in code page 437 without CR.
  expected_list() {
    local name
    for name in BARE.WAD KEEP.ZIP; do
      printf '%-64s ' "$name"
      BRISKA=$briska "$tester" --print -- "$root/made/$name" 2>/dev/null | sed '2,$s/^/ | /' |
        python3 -c 'import sys; sys.stdout.buffer.write(sys.stdin.buffer.read().decode().encode("cp437"))'
    done
  }
  cmp -s <(expected_list) "$root/addfiles.lst" ||
    fail "the list for addfiles.js is not the tester's descriptions: $(head -c 300 "$root/addfiles.lst")"
  grep -q "^sbbs-describe: CUT.ZIP is damaged; left for the sysop" "$root/wadlist/describe.log" ||
    fail "the damaged upload is not named in describe.log"
  [[ $(sort "$root/wadlist/doom.seen" | tr '\n' ' ') == "BARE.WAD CUT.ZIP KEEP.ZIP OLD.ZIP " ]] ||
    fail "the pass did not note each file once: $(tr '\n' ' ' <"$root/wadlist/doom.seen")"
  rm -f "$root/addfiles.calls"
  sh -c "$command" || fail "the second pass failed"
  [[ ! -e $root/addfiles.calls ]] || fail "the second pass handed the files over again"
fi

# --- Section 4: each board package's job -----------------------------------------------------

if [[ ! -d $exports ]]; then
  fail_context=
  finish "the cron recipe of boards.md copies file_id.diz only after a good run"
  echo "SKIP: the board packages' jobs: no $exports here (the board packages' real exports," \
    "data taken from other projects, kept beside the repository, not in it)"
  exit 77
fi

# The lines of section 4's subsection "### $1", up to the next subsection.
subsection() {
  sed -n '/^## 4\./,/^## Reading/p' "$guide" | sed -n "/^### $1\$/,/^### /p"
}

# The listings that the subsection's first LIST.DAT names, one a line.
listings_named() {
  subsection "$1" | awk '/^```/ && !inside { inside = 1; block = ""; next }
    /^```/ && inside { inside = 0; if (block ~ /ALLWADS\.TXT/) { printf "%s", block; exit } }
    inside { block = block $0 "\n" }' | tail -n +4
}

# Moves the guide's paths of a command into the scratch board.
localized() {
  local command=$1
  command=${command//\/srv\/bbs\/wadlist/$root/wadlist}
  command=${command//\/srv\/bbs\/lists/$root/lists}
  command=${command//\/srv\/bbs\/files\/wads/$root/wads}
  command=${command//\/usr\/bin\/quillor/$quillor}
  command=${command//\/usr\/bin\/board-listing/$board_listing}
  command=${command//\/srv\/wwiv\/wwivutil/$root/bin/wwivutil}
  command=${command//\/mystic\/mutil/$root/bin/mutil}
  command=${command//\/sbbs\/exec\/jsexec/$root/bin/jsexec}
  command=${command//\/srv\/enigma\/file_base\/doom/$root/enigma}
  printf '%s' "$command"
}

# The board packages' commands: each gives its real export, or fails as $stub_fault says.
stub_fault=
mkdir -p "$root/bin"
cat >"$root/bin/wwivutil" <<EOF
#!/bin/sh
[ "\$stub_fault" = wwivutil ] && { echo "Unable to open area" >&2; exit 1; }
area=\$(for a; do :; done; echo "\$a")
cat "$exports/wwiv/WWIV\$area.TXT"
EOF
cat >"$root/bin/mutil" <<EOF
#!/bin/sh
# mutil ends with status 0 even when it writes no list.
[ "\$stub_fault" = mutil ] && exit 0
cp "$exports/mystic/MYSTIC.TXT" "$root/lists/MYSTIC.TXT"
EOF
cat >"$root/bin/jsexec" <<EOF
#!/bin/sh
# jsexec finds the board only through SBBSCTRL (or -c); filelist.js knows directory codes in
# lower case only and asks for one, without end, on input that gives none.
[ -n "\$SBBSCTRL" ] || { echo "!ERROR changing directory to: /sbbs/ctrl" >&2; exit 1; }
[ "\$(readlink /proc/self/fd/0)" = /dev/null ] || { echo "jsexec: standard input is not /dev/null" >&2; exit 1; }
case " \$* " in
  *" doom "*) ;;
  *) echo "jsexec: no directory code it knows: \$*" >&2; exit 1 ;;
esac
# (The test's own bound, 96 MiB, lies above the job's.)
[ "\$stub_fault" = jsexec ] && { yes "Directory code: " | head -c 100663296; exit 0; }
case " \$* " in
  *" -json "*) cat "$exports/synchronet/DOOM.JSON" ;;
  *) cat "$exports/synchronet/DOOM.TXT" ;;
esac
EOF
chmod 755 "$root/bin/wwivutil" "$root/bin/mutil" "$root/bin/jsexec"
export stub_fault

# Runs each cron line of package $1 in a fresh board; $2 is the number of master list entries a
# good run gives.
check_package() {
  local package=$1 entries=$2 line command listing written named
  fail_context="$package"
  named=$(listings_named "$package")
  [[ -n $named ]] || { fail "no LIST.DAT"; return; }
  local lines=()
  while IFS= read -r line; do lines+=("$line"); done < <(subsection "$package" | grep -E '^30 4 \* \* \* ')
  ((${#lines[@]} > 0)) || { fail "no cron line"; return; }
  for line in "${lines[@]}"; do
    written=$(grep -oE -- '--output [^ ]+' <<<"$line" | sed 's/^--output //' | sort)
    [[ $written == $(sort <<<"$named") ]] ||
      fail "the job writes '$written', its LIST.DAT names '$named'"
    grep -qE '>[^ ]*\.LST' <<<"$line" && fail "a listing written with '>': $line"
    [[ $line == *"timeout 1800 /usr/bin/quillor </dev/null"* ]] ||
      fail "quillor runs without a time limit or with the board's input: $line"
    case $package in
      Synchronet) [[ $line == *"ulimit -f "*"SBBSCTRL="*"timeout "*"/jsexec"*"</dev/null"* ]] ||
        fail "jsexec runs without a size limit, SBBSCTRL, a time limit or /dev/null: $line" ;;
      Mystic | WWIV) [[ $line == *"timeout "*"</dev/null"* ]] ||
        fail "the board's command runs without a time limit or with the board's input: $line" ;;
    esac
    command=$(localized "$(sed -E 's/^([^ ]+ ){5}//' <<<"$line")")
    command=${command//\\%/%}
    rm -rf "$root/wadlist" "$root/lists" "$root/wads" "$root/enigma"
    mkdir -p "$root/wadlist" "$root/lists" "$root/wads" "$root/enigma"
    cp "$exports/enigma-current/DESCRIPT.ION" "$root/enigma/"
    localized "$named" | sed 's/$/\r/' | { printf '%s\r\nYES\r\n%s\r\n' \
      "$root/wads/ALLWADS.TXT" "$(wc -l <<<"$named")"; cat; } >"$root/wadlist/LIST.DAT"
    stub_fault=
    sh -c "$command" || fail "the job failed: $line"
    [[ $(tr -d '\r' <"$root/wads/ALLWADS.TXT" 2>/dev/null | wc -l) == "$entries" ]] ||
      fail "the master list does not hold the $entries described WADs"
    # A failed export the next night: yesterday's listings stay as they are.
    for listing in $(localized "$named"); do cp "$listing" "$listing.yesterday"; done
    case $package in
      WWIV) stub_fault=wwivutil ;;
      Mystic) stub_fault=mutil ;;
      Synchronet) stub_fault=jsexec ;;
      *) stub_fault= ;;
    esac
    if [[ -n $stub_fault ]]; then
      sh -c "$command" 2>/dev/null && fail "the job went on after $stub_fault failed"
      for listing in $(localized "$named"); do
        cmp -s "$listing" "$listing.yesterday" || fail "$listing changed after a failed export"
      done
      if [[ $stub_fault == jsexec ]]; then
        local export_file
        export_file=$(localized "$(grep -oE '>/srv/bbs/lists/[^ ]+' <<<"$line" | head -n 1 | cut -c 2-)")
        (($(wc -c <"$export_file") <= 67108864)) || fail "the export grew past the job's size limit"
      fi
    fi
  done
}

check_package Synchronet 5
check_package Mystic 7
check_package WWIV 8
check_package "ENiGMA½" 5

fail_context=
finish "the cron recipes of boards.md copy file_id.diz only after a good run, and each package's job writes the listings its LIST.DAT names, keeping yesterday's on a failure"
