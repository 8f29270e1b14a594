#!/usr/bin/env bash
# Runs the upload tester the way a board does: with the upload's path, from another working
# directory, with no standard input. Archives are built here with zip (and, for names zip
# will not write, with Python's zipfile module); WADs with make_wad.py. Checks the status, the
# archive's entries and their bytes (unzip -p), what is left beside the upload, and that the
# tester's temporary files are gone.
#
#   upload_tester_test.sh TESTER BRISKA
set -u
export LC_ALL=C
tester=$1
briska=$2
here=$(cd "$(dirname "$0")" && pwd)

# shellcheck source=../support/shell_test.sh
source "$(dirname "$0")/../support/shell_test.sh"
need_tools zip unzip zipinfo python3


make_wad() { python3 "$here/make_wad.py" "$@"; }

# The description text, code page 437 with CR LF.
G=$'\xFE'
dos() { printf '%s\r\n' "$@"; }
# A WAD with MAP01, four player starts and four deathmatch starts.
doom2_wad() { make_wad "$1" PWAD MAP01 THINGS:1,2,3,4,11,11,11,11; }
doom2_description() {
  dos "$G WAD Filename    : $1" "$G Version         : DOOM ][" \
    "$G Deathmatch Play : Yes, 4 starts" "$G Cooperative     : Yes" \
    "$G New Music       : No" "$G New Sounds      : No" "$G Replaces        : > MAP01 " \
    "$G Player: 1"$'\xF9[\xFB]'" 2"$'\xF9[\xFB]'" 3"$'\xF9[\xFB]'" 4"$'\xF9[\xFB]' \
    "$G Described by BRISKA v1.1b"
}
# A WAD with E1M1 and a start for player 1 only.
doom1_wad() { make_wad "$1" PWAD E1M1 THINGS:1; }
doom1_description() {
  dos "$G WAD Filename    : $1" "$G Version         : DOOM I" "$G Deathmatch Play : No" \
    "$G Cooperative     : No" "$G New Music       : No" "$G New Sounds      : No" \
    "$G Replaces        : E1M1 " "$G Player: 1"$'\xF9[\xFB] 2\xF9[ ] 3\xF9[ ] 4\xF9[ ]' \
    "$G Described by BRISKA v1.1b"
}
separator() { dos $'\xC4\xC4Original DIZ:'"$(printf '\xC4%.0s' {1..19})"; }

# new_case NAME: a fresh board directory (the tester's working directory), upload directory,
# source directory for the archive's files, and TMPDIR.
new_case() {
  case_name=$1
  fail_context=$case_name
  dir=$root/$1
  mkdir -p "$dir/board" "$dir/upload" "$dir/src" "$dir/tmp"
}

# run_tester PATH [NAME=VALUE...]: runs the tester from the board directory; sets status.
run_tester() {
  local path=$1
  shift
  (cd "$dir/board" && env TMPDIR="$dir/tmp" BRISKA="$briska" "$@" "$tester" "$path" \
    </dev/null >"$dir/out" 2>"$dir/err")
  status=$?
}

# expect_left_clean NAMES...: the board and TMPDIR are empty, the upload directory holds
# exactly NAMES.
expect_left_clean() {
  local left
  left=$(find "$dir/board" "$dir/tmp" -mindepth 1 -printf '%P ')
  [[ -z $left ]] || fail "left behind in the working directory or TMPDIR: $left"
  left=$(find "$dir/upload" -mindepth 1 -maxdepth 1 -printf '%P\n' | sort | paste -sd ' ')
  [[ $left == "$*" ]] || fail "upload directory holds '$left', expected '$*'"
}

expect_status() {
  [[ $status == "$1" ]] || fail "status $status, expected $1 (tester said: $(cat "$dir/err"))"
}

# expect_bytes WHAT EXPECTED-FILE ACTUAL-FILE
expect_bytes() {
  if ! cmp -s "$2" "$3"; then
    fail "$1 differs"
    diff <(od -An -c "$2") <(od -An -c "$3") | head -20
  fi
}

# expect_entries ARCHIVE NAMES...: the archive's entry names, in byte order.
expect_entries() {
  local archive=$1 actual
  shift
  actual=$(unzip -Z1 "$archive" | sort | paste -sd ' ')
  [[ $actual == "$*" ]] || fail "archive holds '$actual', expected '$*'"
}

# expect_entry ARCHIVE NAME EXPECTED-FILE: the entry's bytes.
expect_entry() {
  unzip -p "$1" "$2" >"$dir/entry" 2>/dev/null || fail "no entry $2"
  expect_bytes "entry $2" "$3" "$dir/entry"
}

# ---------------------------------------------------------------------------------------
# Archives that get a description. Each builder fills $dir/src, makes the upload and writes
# the expected FILE_ID.DIZ to $dir/expected; the listing the archive must hold afterwards
# and the WAD entry (whose bytes must not change) come from the table.

described_author_lowercase_diz() {
  doom2_wad "$dir/src/KEEP.WAD"
  printf 'Keep of the Damned\nAn author 100%% sure of it\n' >"$dir/src/file_id.diz"
  (cd "$dir/src" && zip -q -X "$dir/upload/keep.zip" KEEP.WAD file_id.diz)
  { doom2_description KEEP.WAD; separator; dos 'Keep of the Damned' 'An author 100% sure of it'; } >"$dir/expected"
}
described_wad_alone() {
  doom2_wad "$dir/src/KEEP.WAD"
  (cd "$dir/src" && zip -q -X "$dir/upload/KEEP.ZIP" KEEP.WAD)
  doom2_description KEEP.WAD >"$dir/expected"
}
described_first_wad_in_name_order() {
  doom1_wad "$dir/src/A.Wad"
  doom2_wad "$dir/src/b.wad"
  mkdir "$dir/src/maps" "$dir/src/sub"
  doom2_wad "$dir/src/maps/0.wad"
  dos 'upper-case description' >"$dir/src/FILE_ID.DIZ"
  dos 'lower-case description' >"$dir/src/file_id.diz"
  dos 'not at the top' >"$dir/src/sub/file_id.diz"
  (cd "$dir/src" && zip -q -X -D "$dir/upload/levels.zip" b.wad maps/0.wad A.Wad FILE_ID.DIZ \
    file_id.diz sub/file_id.diz)
  { doom1_description A.WAD; separator; dos 'upper-case description'; } >"$dir/expected"
}
described_wad_in_directory() {
  mkdir -p "$dir/src/levels/[1]"
  doom2_wad "$dir/src/levels/[1]/deep*.wad"
  echo 'read me' >"$dir/src/readme.txt"
  (cd "$dir/src" && zip -q -X -D "$dir/upload/deep.zip" readme.txt 'levels/[1]/deep*.wad')
  doom2_description 'DEEP*.WAD' >"$dir/expected"
}

# builder | upload | entries afterwards | WAD entry
described_cases=(
  "described_author_lowercase_diz|keep.zip|FILE_ID.DIZ KEEP.WAD|KEEP.WAD"
  "described_wad_alone|KEEP.ZIP|FILE_ID.DIZ KEEP.WAD|KEEP.WAD"
  "described_first_wad_in_name_order|levels.zip|A.Wad FILE_ID.DIZ b.wad maps/0.wad sub/file_id.diz|A.Wad"
  "described_wad_in_directory|deep.zip|FILE_ID.DIZ levels/[1]/deep*.wad readme.txt|levels/[1]/deep*.wad"
)

for row in "${described_cases[@]}"; do
  IFS='|' read -r builder upload entries wad_entry <<<"$row"
  new_case "$builder"
  "$builder"
  chmod 640 "$dir/upload/$upload"
  # The board finds briska on the PATH here, through BRISKA elsewhere.
  if [[ $builder == described_wad_alone ]]; then
    run_tester "../upload/$upload" BRISKA= PATH="$(dirname "$briska"):$PATH"
  else
    run_tester "../upload/$upload"
  fi
  expect_status 0
  archive=$dir/upload/$upload
  read -r -a entry_list <<<"$entries"
  expect_entries "$archive" "${entry_list[@]}"
  expect_entry "$archive" FILE_ID.DIZ "$dir/expected"
  expect_entry "$archive" "$(sed 's/[][*?]/\\&/g' <<<"$wad_entry")" "$dir/src/$wad_entry"
  [[ $(stat -c %a "$archive") == 640 ]] || fail "archive mode $(stat -c %a "$archive"), expected 640"
  stored=$(zipinfo -s "$archive" FILE_ID.DIZ 2>/dev/null | cut -c1-10)
  [[ $stored == -rw-r--r-- ]] || fail "FILE_ID.DIZ is stored as '$stored', expected -rw-r--r--"
  unzip -tqq "$archive" >/dev/null || fail "the updated archive does not test clean"
  expect_left_clean "$upload"
  # A second run finds its own description and leaves the archive as it is.
  cp "$archive" "$dir/first-run.zip"
  run_tester "$archive"
  expect_status 0
  expect_bytes "archive after a second run" "$dir/first-run.zip" "$archive"
  expect_left_clean "$upload"
done

# ---------------------------------------------------------------------------------------
# Archives that are left exactly as they are, with status 0. Each builder makes
# $dir/upload/UPLOAD; extra environment for the tester comes from the table.

untouched_no_wad() {
  echo 'only text' >"$dir/src/readme.txt"
  dos 'an author' >"$dir/src/file_id.diz"
  (cd "$dir/src" && zip -q -X "$dir/upload/TEXT.ZIP" readme.txt file_id.diz)
}
untouched_empty_archive() {
  python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1], "w").close()' "$dir/upload/TEXT.ZIP"
}
# zip itself never writes these names; zipfile does.
zip_with_entry() {
  doom2_wad "$dir/src/KEEP.WAD"
  python3 - "$dir/upload/TEXT.ZIP" "$1" "$dir/src/KEEP.WAD" <<'EOF'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as archive:
    archive.write(sys.argv[3], "KEEP.WAD")
    archive.writestr(sys.argv[2], "planted\n")
EOF
}
untouched_entry_climbing_out() { zip_with_entry ../evil.txt; }
untouched_entry_climbing_out_later() { zip_with_entry levels/../../evil.txt; }
untouched_entry_climbing_out_backslash() { zip_with_entry '..\evil.txt'; }
untouched_entry_absolute() { zip_with_entry "$dir/board/evil.txt"; }
untouched_symbolic_link() {
  doom2_wad "$dir/src/KEEP.WAD"
  ln -s ../../board/evil.txt "$dir/src/evil.txt"
  (cd "$dir/src" && zip -q -X -y "$dir/upload/TEXT.ZIP" KEEP.WAD evil.txt)
}
untouched_symbolic_link_named_like_a_wad() {
  ln -s ../board/evil.txt "$dir/src/KEEP.WAD"
  (cd "$dir/src" && zip -q -X -y "$dir/upload/TEXT.ZIP" KEEP.WAD)
}
untouched_not_a_wad() {
  make_wad "$dir/src/KEEP.WAD" JWAD MAP01
  dos 'an author' >"$dir/src/file_id.diz"
  (cd "$dir/src" && zip -q -X "$dir/upload/TEXT.ZIP" KEEP.WAD file_id.diz)
}
untouched_encrypted() {
  doom2_wad "$dir/src/KEEP.WAD"
  (cd "$dir/src" && zip -q -X -P secret "$dir/upload/TEXT.ZIP" KEEP.WAD)
}
# An encrypted archive whose one-byte password check the empty password happens to pass
# (about one in 256): testing it then fails as if it were damaged.
untouched_encrypted_passing_the_password_check() {
  doom2_wad "$dir/src/KEEP.WAD"
  local try status
  for ((try = 0; try < 4000; ++try)); do
    rm -f "$dir/upload/TEXT.ZIP"
    (cd "$dir/src" && zip -q -X -P secret "$dir/upload/TEXT.ZIP" KEEP.WAD)
    unzip -tqq -P '' "$dir/upload/TEXT.ZIP" </dev/null >/dev/null 2>&1
    status=$?
    ((status != 82 && status != 1)) && return 0
  done
  fail "no encrypted archive that passes the empty password's check in $try tries"
}
untouched_briska_missing() { described_wad_alone && mv "$dir/upload/KEEP.ZIP" "$dir/upload/TEXT.ZIP"; }
untouched_other_kind_of_file() { echo 'PK but no archive' >"$dir/upload/TEXT.ZIP.txt"; }

# builder | upload | extra environment
untouched_cases=(
  "untouched_no_wad|TEXT.ZIP|"
  "untouched_empty_archive|TEXT.ZIP|"
  "untouched_entry_climbing_out|TEXT.ZIP|"
  "untouched_entry_climbing_out_later|TEXT.ZIP|"
  "untouched_entry_climbing_out_backslash|TEXT.ZIP|"
  "untouched_entry_absolute|TEXT.ZIP|"
  "untouched_symbolic_link|TEXT.ZIP|"
  "untouched_symbolic_link_named_like_a_wad|TEXT.ZIP|"
  "untouched_not_a_wad|TEXT.ZIP|"
  "untouched_encrypted|TEXT.ZIP|"
  "untouched_encrypted_passing_the_password_check|TEXT.ZIP|"
  "untouched_briska_missing|TEXT.ZIP|BRISKA=$root/nowhere/briska"
  "untouched_other_kind_of_file|TEXT.ZIP.txt|"
)

for row in "${untouched_cases[@]}"; do
  IFS='|' read -r builder upload environment <<<"$row"
  new_case "$builder"
  "$builder"
  cp "$dir/upload/$upload" "$dir/before"
  # shellcheck disable=SC2086 # one NAME=VALUE word or none
  run_tester "../upload/$upload" $environment
  expect_status 0
  expect_bytes "upload" "$dir/before" "$dir/upload/$upload"
  expect_left_clean "$upload"
  planted=$(find "$root" -name evil.txt ! -path '*/src/*')
  [[ -z $planted ]] || fail "a planted entry was unpacked: $planted"
done

# ---------------------------------------------------------------------------------------
# Damaged archives: status 1, so that the board refuses them; the file stays as it was.

damaged_truncated() {
  described_wad_alone
  head -c 100 "$dir/upload/KEEP.ZIP" >"$dir/upload/BROKEN.ZIP"
  rm "$dir/upload/KEEP.ZIP"
}
damaged_not_an_archive() { printf 'this is no archive\r\n' >"$dir/upload/BROKEN.ZIP"; }
damaged_bad_crc() {
  doom2_wad "$dir/src/KEEP.WAD"
  # Stored, no extra fields: the data of the first entry starts at byte 30 + 8.
  (cd "$dir/src" && zip -q -X -0 "$dir/upload/BROKEN.ZIP" KEEP.WAD)
  printf 'J' | dd of="$dir/upload/BROKEN.ZIP" bs=1 seek=38 conv=notrunc 2>/dev/null
}

for builder in damaged_truncated damaged_not_an_archive damaged_bad_crc; do
  new_case "$builder"
  "$builder"
  cp "$dir/upload/BROKEN.ZIP" "$dir/before"
  run_tester "$dir/upload/BROKEN.ZIP"
  expect_status 1
  expect_bytes "upload" "$dir/before" "$dir/upload/BROKEN.ZIP"
  expect_left_clean BROKEN.ZIP
done

# ---------------------------------------------------------------------------------------
# Bare WAD uploads: FILE_ID.DIZ is written beside the WAD.

new_case bare_wad
doom2_wad "$dir/upload/keep.wad"
cp "$dir/upload/keep.wad" "$dir/before"
run_tester ../upload/keep.wad
expect_status 0
doom2_description KEEP.WAD >"$dir/expected"
expect_bytes FILE_ID.DIZ "$dir/expected" "$dir/upload/FILE_ID.DIZ"
expect_bytes "the WAD" "$dir/before" "$dir/upload/keep.wad"
expect_left_clean FILE_ID.DIZ keep.wad

new_case bare_wad_with_author_diz
doom1_wad "$dir/upload/E1.WAD"
printf 'by an author\n' >"$dir/upload/file_id.diz"
run_tester "$dir/upload/E1.WAD"
expect_status 0
{ doom1_description E1.WAD; separator; dos 'by an author'; } >"$dir/expected"
expect_bytes FILE_ID.DIZ "$dir/expected" "$dir/upload/FILE_ID.DIZ"
expect_left_clean E1.WAD FILE_ID.DIZ

new_case bare_file_that_is_not_a_wad
make_wad "$dir/upload/BAD.WAD" PWAX MAP01
run_tester ../upload/BAD.WAD
expect_status 0
expect_left_clean BAD.WAD

new_case missing_upload
run_tester ../upload/GONE.ZIP
expect_status 0
expect_left_clean

finish "upload tester: every case behaved"
