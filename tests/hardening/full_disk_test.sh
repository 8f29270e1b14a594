#!/bin/bash
# briska and quillor on a file system that is really full: a small tmpfs, filled to the last
# page, in a mount namespace of the test's own so that the mount is never seen outside it.
# Every write of a new file there fails with "no space left on device". Each program must keep
# the earlier file byte for byte, say so, end with its failure status and leave no temporary
# file behind.
#
#   full_disk_test.sh BRISKA QUILLOR
#
# BRISKA_PROGRAM and QUILLOR_PROGRAM, when set, name the programs instead, which then run
# through PROGRAM_RUNNER as in the other end-to-end tests; PROGRAM_RUNNER_ISOLATED, when set,
# is used in its place for a runner whose server must start inside the namespace to see its
# mounts (Wine). An ordinary user's run has the namespace in a user namespace of its own. Ends
# with status 77 (skipped) when the machine refuses the namespace or the tmpfs mount.

export LC_ALL=C
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/shell_test.sh"
need_tools unshare mount umount dd cmp

if [[ ${1-} != --in-namespace ]]; then
  briska=$(realpath "${BRISKA_PROGRAM:-${1:?the briska program}}")
  quillor=$(realpath "${QUILLOR_PROGRAM:-${2:?the quillor program}}")
  why=$(why_no_private_tmpfs)
  if [[ -n $why ]]; then
    echo "SKIP: the full-file-system cases could not run: $why"
    exit 77
  fi
  "${private_mounts[@]}" bash "$here/full_disk_test.sh" --in-namespace "$briska" "$quillor"
  exit $?
fi

briska=$2
quillor=$3
read -r -a runner <<<"${PROGRAM_RUNNER_ISOLATED:-${PROGRAM_RUNNER:-}}"
disks=()
# The tmpfs mounts go before the scratch directory that holds their mount points.
trap 'for disk in "${disks[@]}"; do umount "$disk"; done
      chmod -R u+rwX "$root" 2>/dev/null; rm -rf "$root"' EXIT

# A new empty 256 KiB tmpfs mounted at directory $1.
new_disk() {
  mkdir -p "$1"
  mount -t tmpfs -o size=256k,mode=0755 tmpfs "$1" || { fail "cannot mount a tmpfs at $1"; return 1; }
  disks+=("$1")
}

# Fills the file system of directory $1 with FILLER until no byte more fits, and checks that a
# new file can take no byte at all.
fill_disk() {
  dd if=/dev/zero of="$1/FILLER" bs=4096 2>/dev/null && fail "the filler found no end in $1"
  if (printf x >"$1/probe") 2>/dev/null; then
    fail "a byte still fits in $1"
  fi
  rm -f "$1/probe"
}

# Lines of text, each followed by CR LF.
dos() {
  local line
  for line; do printf '%s\r\n' "$line"; done
}

# Checks that file $1 holds exactly the bytes of file $2.
same_bytes() {
  cmp -s "$1" "$2" || fail "$3: $(basename "$1") differs from what was expected:" \
    "$(od -c "$1" | head -20)"
}

# The names in directory $1, one per line.
names() { ls -A "$1"; }

# Fills the file system of directory $2, notes the names in it, runs the rest of the arguments
# there with the console in $out/console, and checks for exit status $1 and for standard error
# to hold what $expected_errors holds (nothing, unless it is set).
run_on_full_disk() {
  local expected=$1 directory=$2
  shift 2
  fill_disk "$directory"
  names "$directory" >"$out/before"
  (cd "$directory" && "${runner[@]}" "$@") >"$out/console" 2>"$out/errors"
  local status=$?
  ((status == expected)) || fail "status $status, expected $expected"
  [[ $(cat "$out/errors") == "${expected_errors:-}" ]] ||
    fail "standard error: $(cat "$out/errors")"
  expected_errors=
}

# The platform's words for a full disk, which quillor's line on standard error gives (Wine's
# for the Windows programs).
if [[ ${PROGRAMS_PLATFORM:-} == windows ]]; then
  disk_full_words="Disk full"
else
  disk_full_words="No space left on device"
fi

# Checks that directory $1 holds the names it held before the run.
same_names_as_before() {
  names "$1" >"$out/after"
  cmp -s "$out/before" "$out/after" || fail "the directory changed: $(cat "$out/after")"
}

sq=$'\xFE' # the square bullet of code page 437

banner() { dos "$sq BRISKA v1.1b.  WAD description generator"; }
# The description of E.WAD, a WAD of no lumps.
empty_wad_description() { briska_description E.WAD version="DOOM I|DOOM ]["; }
# A WAD of no lumps: the signature, no entries, the directory right after the header.
empty_wad() { printf 'PWAD\0\0\0\0\x0C\0\0\0'; }
author_text() { dos "E - an empty WAD, uploaded with its own description." "By the author."; }

out=$root/out
mkdir "$out"

# --- briska: an earlier FILE_ID.DIZ beside the WAD on the full disk ---
fail_context="briska, earlier description"
board=$root/briska-board
if new_disk "$board"; then
  empty_wad >"$board/E.WAD"
  author_text >"$board/FILE_ID.DIZ"
  author_text >"$out/earlier.diz"
  run_on_full_disk 255 "$board" "$briska" E.WAD
  { banner; dos ""; empty_wad_description; dos ""; description_separator; author_text
    dos "Could not write BRISKA.TMP!"; } >"$out/expected-console"
  same_bytes "$out/console" "$out/expected-console" "console"
  same_bytes "$board/FILE_ID.DIZ" "$out/earlier.diz" "FILE_ID.DIZ"
  [[ -e $board/BRISKA.TMP ]] && fail "BRISKA.TMP was left behind"
  same_names_as_before "$board"
fi

# --- briska: no earlier description, the WAD outside the full disk ---
fail_context="briska, no earlier description"
board=$root/briska-bare
if new_disk "$board"; then
  empty_wad >"$out/E.WAD"
  run_on_full_disk 255 "$board" "$briska" "$out/E.WAD"
  { banner; dos ""; empty_wad_description; dos ""; dos "Could not write BRISKA.TMP!"; } \
    >"$out/expected-console"
  same_bytes "$out/console" "$out/expected-console" "console"
  [[ $(names "$board") == FILLER ]] || fail "the directory holds $(names "$board" | tr '\n' ' ')"
fi

# The listing entry of KEEP.ZIP, a Doom II WAD, and its master-list line.
keep_first=$(printf '%-33s%s' KEEP.ZIP "$(description_line name KEEP.WAD)")
listing() {
  dos "Files in this area" "$keep_first" "$(printf '%33s%s' '' "$(description_line version "DOOM ][")")"
}
master_line() { dos "$(printf '%-66s%-13s' "$keep_first" '[DOOM 2]')"; }

# The console text up to the scan, for destination $1 and the one listing $2.
echoed() {
  dos ".Dat file located.  Reading..." "Destination = $1" "AutoDiz = YES" "1 File" "$2" \
    "*******************************" ""
}

# --- quillor: the master list on the full disk ---
fail_context="quillor, master list"
board=$root/quillor-board
if new_disk "$board"; then
  listing >"$board/AREA1.LST"
  dos MASTER.LST YES 1 AREA1.LST >"$board/LIST.DAT"
  dos "yesterday's list" >"$board/MASTER.LST"
  dos "yesterday's description" >"$board/file_id.diz"
  cp "$board/MASTER.LST" "$out/earlier.lst"
  cp "$board/file_id.diz" "$out/earlier.diz"
  expected_errors="quillor: MASTER.LST: $disk_full_words"
  run_on_full_disk 101 "$board" "$quillor"
  { echoed MASTER.LST AREA1.LST; dos "Runtime error 101 at 0001:0001."; } >"$out/expected-console"
  same_bytes "$out/console" "$out/expected-console" "console"
  same_bytes "$board/MASTER.LST" "$out/earlier.lst" "MASTER.LST"
  same_bytes "$board/file_id.diz" "$out/earlier.diz" "file_id.diz"
  same_names_as_before "$board"
fi

# --- quillor: the master list elsewhere, the list's own file_id.diz on the full disk ---
# The list description is written last: the new master list is in place, the earlier
# description stays.
fail_context="quillor, list description"
board=$root/quillor-diz
lists=$root/lists
mkdir "$lists"
if new_disk "$board"; then
  listing >"$lists/AREA1.LST"
  dos "yesterday's list" >"$lists/MASTER.LST"
  dos "$lists/MASTER.LST" YES 1 "$lists/AREA1.LST" >"$board/LIST.DAT"
  dos "yesterday's description" >"$board/file_id.diz"
  cp "$board/file_id.diz" "$out/earlier.diz"
  expected_errors="quillor: file_id.diz: $disk_full_words (the master list was written first)"
  run_on_full_disk 101 "$board" "$quillor"
  { echoed "$lists/MASTER.LST" "$lists/AREA1.LST"; dos "Entries = 1"
    dos "Runtime error 101 at 0004:0004."; } >"$out/expected-console"
  same_bytes "$out/console" "$out/expected-console" "console"
  master_line >"$out/expected-master"
  same_bytes "$lists/MASTER.LST" "$out/expected-master" "MASTER.LST"
  same_bytes "$board/file_id.diz" "$out/earlier.diz" "file_id.diz"
  same_names_as_before "$board"
  [[ $(names "$lists") == $'AREA1.LST\nMASTER.LST' ]] ||
    fail "the lists directory holds $(names "$lists" | tr '\n' ' ')"
fi

fail_context=
finish "full file system: briska and quillor kept every earlier file"
