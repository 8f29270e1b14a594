#!/usr/bin/env bash
# Runs the upload tester the way a board does: with the upload's path, from another working
# directory, with no standard input. Archives are built here with the real archivers (zip, 7z,
# arj; Python's zipfile for methods and names zip does not write) and, for the formats no free
# program creates (RAR, LHA), with make_archive.py; WADs with make_wad.py. Checks the status,
# the archive's entries and their bytes, what is left beside the upload, the description
# channels, and that the tester's temporary files are gone.
#
#   upload_tester_test.sh TESTER BRISKA [CASE]   runs every case, or the one named
#   upload_tester_test.sh --list                 names the cases, one a line (for CTest)
#
# SHARED_DATA names the folder of data taken from other projects, where the other archivers'
# archives are read (CMake sets it; by default "shared" beside the repository).
#
# A case that cannot run here (it needs root, or a mount namespace that the machine refuses)
# says "SKIP: CASE: REASON"; run alone, it then ends with status 77, which CTest shows as
# skipped.
set -u
export LC_ALL=C
listing=no
only=
tester=
briska=
if [[ ${1-} == --list ]]; then
  listing=yes
else
  tester=$1
  briska=$2
  only=${3-}
fi
here=$(cd "$(dirname "$0")" && pwd)

# shellcheck source=../support/shell_test.sh
source "$(dirname "$0")/../support/shell_test.sh"
[[ $listing == yes ]] || need_tools zip unzip zipinfo 7z arj lha bsdtar python3 unshare mount umount

# run_case NAME FUNCTION ARGUMENTS...: runs one case in a fresh case directory, when every case
# runs or this is the one named; only names it with --list.
ran=0
skipped=0
run_case() {
  local name=$1
  shift
  if [[ $listing == yes ]]; then
    printf '%s\n' "$name"
  elif [[ -z $only || $only == "$name" ]]; then
    new_case "$name"
    "$@"
    ran=$((ran + 1))
  fi
}

# skip REASON: the case cannot run here, for that reason; the case function returns after it.
skip() {
  echo "SKIP: $case_name: $1"
  skipped=$((skipped + 1))
}

make_wad() { python3 "$here/make_wad.py" "$@"; }
# copy_tester DIRECTORY [MODE]: the tester's script and its package, copied into DIRECTORY.
copy_tester() {
  install -m "${2-755}" "$tester" "$1/"
  cp -R "$(dirname "$tester")/briska_upload_test" "$1/"
  chmod -R a+rX "$1/briska_upload_test"
}
make_archive() { python3 "$here/make_archive.py" "$@"; }

# The description text, code page 437 with CR LF.
dos() { printf '%s\r\n' "$@"; }
# A WAD with MAP01, four player starts and four deathmatch starts.
doom2_wad() { make_wad "$1" PWAD MAP01 THINGS:1,2,3,4,11,11,11,11; }
doom2_description() {
  briska_description "$1" deathmatch="Yes, 4 starts" cooperative=Yes levels="MAP01 " players=1234
}
# A WAD with E1M1 and a start for player 1 only.
doom1_wad() { make_wad "$1" PWAD E1M1 THINGS:1; }
doom1_description() { briska_description "$1" version="DOOM I" episodes="E1M1 " players=1; }
# A Heretic WAD: E1M1 with starts for players 1 and 2, four deathmatch starts and a Sabreclaw,
# Heretic's menu title, one of its music lumps and one of its sounds.
heretic_wad() { make_wad "$1" PWAD E1M1 THINGS:1,2,11,11,11,11,90 M_HTIC MUS_E1M1 GLDHIT; }
heretic_description() {
  briska_description "$1" version=HERETIC deathmatch="Yes, 4 starts" music="Yes, 1 new" \
    sounds="Yes, 1 new" episodes="E1M1 " players=12
}
separator() { description_separator; }

# new_case NAME: a fresh board directory (the tester's working directory), upload directory,
# source directory for the archive's files, and TMPDIR.
new_case() {
  case_name=$1
  fail_context=$case_name
  dir=$root/$1
  mkdir -p "$dir/board" "$dir/upload" "$dir/src" "$dir/tmp"
}

# call_tester [NAME=VALUE...] -- ARGUMENTS...: runs the tester from the board directory with
# that environment added and those arguments; sets status.
call_tester() {
  local environment=()
  while [[ $1 != -- ]]; do
    environment+=("$1")
    shift
  done
  shift
  (cd "$dir/board" && env TMPDIR="$dir/tmp" BRISKA="$briska" "${environment[@]}" "$tester" "$@" \
    </dev/null >"$dir/out" 2>"$dir/err")
  status=$?
}

# run_tester PATH [NAME=VALUE...]: the tester on PATH alone, as most boards call it.
run_tester() {
  local path=$1
  shift
  call_tester "$@" -- "$path"
}

# expect_left_clean NAMES...: the board and TMPDIR are empty, the upload directory holds
# exactly NAMES.
expect_left_clean() {
  local left expected
  left=$(find "$dir/board" "$dir/tmp" -mindepth 1 -printf '%P ')
  [[ -z $left ]] || fail "left behind in the working directory or TMPDIR: $left"
  left=$(find "$dir/upload" -mindepth 1 -maxdepth 1 -printf '%P\n' | sort | paste -sd ' ')
  # A name may hold a line end: the expected names go through the same sort.
  expected=$( (($# == 0)) || printf '%s\n' "$@" | sort | paste -sd ' ')
  [[ $left == "$expected" ]] || fail "upload directory holds '$left', expected '$expected'"
}

expect_status() {
  [[ $status == "$1" ]] || fail "status $status, expected $1 (tester said: $(cat "$dir/err"))"
}

# expect_said TEXT: the tester's one line on standard error holds TEXT.
expect_said() {
  [[ $(cat "$dir/err") == *"$1"* ]] || fail "the tester said '$(cat "$dir/err")', not '$1'"
  (($(wc -l <"$dir/err") == 1)) || fail "the tester said more than one line"
}

# expect_bytes WHAT EXPECTED-FILE ACTUAL-FILE
expect_bytes() {
  if ! cmp -s "$2" "$3"; then
    fail "$1 differs"
    diff <(od -An -c "$2") <(od -An -c "$3") | head -20
  fi
}

# is_zip ARCHIVE: the archive is a ZIP (unzip reads it; 7z reads the other formats).
is_zip() { [[ $(head -c 2 "$1") == PK ]]; }

# list_entries ARCHIVE: the entry names, one a line, in byte order. The listers read the
# archive through a link of a plain name: they take some characters of its name as patterns.
list_entries() {
  ln -sfn "$1" "$dir/look"
  if is_zip "$1"; then
    unzip -Z1 "$dir/look"
  else
    7z l -ba -slt -- "$dir/look" | sed -n 's/^Path = //p'
  fi | sort
}

# expect_entries ARCHIVE NAMES...: the archive's entry names, in byte order.
expect_entries() {
  local archive=$1 actual
  shift
  actual=$(list_entries "$archive" | paste -sd ' ')
  [[ $actual == "$*" ]] || fail "archive holds '$actual', expected '$*'"
}

# expect_entry ARCHIVE NAME EXPECTED-FILE: the entry's bytes.
expect_entry() {
  ln -sfn "$1" "$dir/look"
  # unzip takes [ ] * ? as a pattern; escaped, they stand for themselves. unzip does not read
  # every method (LZMA): 7z reads the rest.
  if ! { is_zip "$1" && unzip -p "$dir/look" "$(sed 's/[][*?]/\\&/g' <<<"$2")" >"$dir/entry" 2>/dev/null; }; then
    7z e -so -spd -- "$dir/look" "$2" >"$dir/entry" 2>/dev/null
  fi || fail "no entry $2"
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
# resource_wad PATH: a WAD of music and graphics, without maps.
resource_wad() { make_wad "$1" PWAD D_RUNNIN TITLEPIC; }
# The WAD with maps, whatever its place among WADs without.
described_wad_with_maps_among_resource_wads() {
  resource_wad "$dir/src/A.Wad"
  resource_wad "$dir/src/b.wad"
  mkdir "$dir/src/levels" "$dir/src/sub"
  doom1_wad "$dir/src/levels/0.wad"
  dos 'upper-case description' >"$dir/src/FILE_ID.DIZ"
  dos 'lower-case description' >"$dir/src/file_id.diz"
  dos 'not at the top' >"$dir/src/sub/file_id.diz"
  (cd "$dir/src" && zip -q -X -D "$dir/upload/levels.zip" b.wad levels/0.wad A.Wad FILE_ID.DIZ \
    file_id.diz sub/file_id.diz)
  { doom1_description 0.WAD; separator; dos 'upper-case description'; } >"$dir/expected"
}
# No WAD with maps: the first in byte order of the names.
described_first_wad_in_name_order() {
  resource_wad "$dir/src/A.Wad"
  resource_wad "$dir/src/b.wad"
  mkdir "$dir/src/levels"
  resource_wad "$dir/src/levels/0.wad"
  (cd "$dir/src" && zip -q -X -D "$dir/upload/levels.zip" b.wad levels/0.wad A.Wad)
  mkdir "$dir/src/expect"
  cp "$dir/src/A.Wad" "$dir/src/expect/A.Wad"
  (cd "$dir/src/expect" && "$briska" ./A.Wad >/dev/null)
  mv "$dir/src/expect/FILE_ID.DIZ" "$dir/expected"
}
described_wad_in_directory() {
  mkdir -p "$dir/src/levels/[1]"
  doom2_wad "$dir/src/levels/[1]/deep*.wad"
  echo 'read me' >"$dir/src/readme.txt"
  (cd "$dir/src" && zip -q -X -D "$dir/upload/deep.zip" readme.txt 'levels/[1]/deep*.wad')
  doom2_description 'DEEP*.WAD' >"$dir/expected"
}

described_zip_with_comment() {
  described_wad_alone
  mv "$dir/upload/KEEP.ZIP" "$dir/upload/noted.zip"
  printf 'Visit the Keep BBS\n' | zip -q -z "$dir/upload/noted.zip"
}
# A valid upload whose readme is LZMA-compressed (unzip cannot test that entry).
described_zip_lzma_readme() {
  doom2_wad "$dir/src/KEEP.WAD"
  echo 'read me' >"$dir/src/readme.txt"
  make_archive zip "$dir/upload/KEEP.ZIP" lzma "readme.txt=$dir/src/readme.txt"
  (cd "$dir/src" && zip -q -X "$dir/upload/KEEP.ZIP" KEEP.WAD)
  doom2_description KEEP.WAD >"$dir/expected"
}
# zip_by_method METHOD: KEEP.WAD and the author's file_id.diz in a ZIP of that method.
zip_by_method() {
  doom2_wad "$dir/src/KEEP.WAD"
  dos 'by the author' >"$dir/src/file_id.diz"
  make_archive zip "$dir/upload/KEEP.ZIP" "$1" "KEEP.WAD=$dir/src/KEEP.WAD" \
    "file_id.diz=$dir/src/file_id.diz"
  { doom2_description KEEP.WAD; separator; dos 'by the author'; } >"$dir/expected"
}
described_zip_lzma() { zip_by_method lzma; }
described_zip_bzip2() { zip_by_method bzip2; }
described_zip_stored() { zip_by_method stored; }
described_zip_xz() {
  doom2_wad "$dir/src/KEEP.WAD"
  (cd "$dir/src" && 7z a -tzip -mm=XZ -bso0 -bsp0 "$dir/upload/KEEP.ZIP" KEEP.WAD)
  doom2_description KEEP.WAD >"$dir/expected"
}
# Deflate64, which this libarchive does not read: 7z unpacks it.
described_zip_deflate64() {
  doom2_wad "$dir/src/KEEP.WAD"
  dos 'sixty-four' >"$dir/src/file_id.diz"
  (cd "$dir/src" && 7z a -tzip -mm=Deflate64 -bso0 -bsp0 "$dir/upload/KEEP.ZIP" KEEP.WAD file_id.diz)
  { doom2_description KEEP.WAD; separator; dos 'sixty-four'; } >"$dir/expected"
}
described_7z() {
  resource_wad "$dir/src/E1.WAD"
  doom2_wad "$dir/src/KEEP.WAD"
  echo 'read me' >"$dir/src/readme.txt"
  dos 'seven levels' >"$dir/src/file_id.diz"
  (cd "$dir/src" && 7z a -bso0 -bsp0 "$dir/upload/LEVELS.7Z" KEEP.WAD E1.WAD readme.txt file_id.diz)
  { doom2_description KEEP.WAD; separator; dos 'seven levels'; } >"$dir/expected"
}
# The uploader's file_id.diz keeps its place as file_id.old, unless that name is taken: then
# it is deleted, which compresses the solid block anew.
described_7z_old_name_taken() {
  described_7z
  echo 'kept' >"$dir/src/file_id.OLD"
  (cd "$dir/src" && 7z a -bso0 -bsp0 "$dir/upload/LEVELS.7Z" file_id.OLD)
}
# 7z methods this libarchive lacks: 7z unpacks them.
seven_zip_by_method() {
  doom2_wad "$dir/src/KEEP.WAD"
  echo 'read me' >"$dir/src/readme.txt"
  (cd "$dir/src" && 7z a "$1" -bso0 -bsp0 "$dir/upload/KEEP.7Z" KEEP.WAD readme.txt)
  doom2_description KEEP.WAD >"$dir/expected"
}
described_7z_arm64_filter() { seven_zip_by_method -mf=ARM64; }
described_7z_deflate64() { seven_zip_by_method -m0=Deflate64; }
described_arj() {
  mkdir "$dir/src/maps"
  doom2_wad "$dir/src/maps/KEEP.WAD"
  echo 'read me' >"$dir/src/README.TXT"
  dos 'an ARJ of old' >"$dir/src/FILE_ID.DIZ"
  (cd "$dir/src" && arj a -r -y "$dir/upload/KEEP.ARJ" README.TXT maps/KEEP.WAD FILE_ID.DIZ >/dev/null)
  { doom2_description KEEP.WAD; separator; dos 'an ARJ of old'; } >"$dir/expected"
}
# A FILE_ID.DIZ and a WAD of the same names and sizes in a folder: the top-level ones count,
# though arj e matches a name in any folder.
described_arj_with_namesakes_in_a_folder() {
  mkdir "$dir/src/SUB"
  doom2_wad "$dir/src/KEEP.WAD"
  make_wad "$dir/src/SUB/KEEP.WAD" PWAD MAP02 THINGS:1,2,3,4,11,11,11,11
  dos 'the author' >"$dir/src/FILE_ID.DIZ"
  dos 'not mine!!' >"$dir/src/SUB/FILE_ID.DIZ"
  (cd "$dir/src" && arj a -y "$dir/upload/KEEP.ARJ" KEEP.WAD FILE_ID.DIZ SUB/KEEP.WAD SUB/FILE_ID.DIZ >/dev/null)
  # Both hold maps: briska describes them as one add-on, in the game's load order, each WAD
  # the one of its own folder.
  mkdir -p "$dir/src/expect/SUB"
  cp "$dir/src/KEEP.WAD" "$dir/src/expect/KEEP.WAD"
  cp "$dir/src/SUB/KEEP.WAD" "$dir/src/expect/SUB/KEEP.WAD"
  cp "$dir/src/FILE_ID.DIZ" "$dir/src/expect/FILE_ID.DIZ"
  (cd "$dir/src/expect" && "$briska" ./KEEP.WAD ./SUB/KEEP.WAD >/dev/null)
  mv "$dir/src/expect/FILE_ID.DIZ" "$dir/expected"
  rm -r "$dir/src/expect"
}
# A Heretic WAD gets briska's Heretic description, the author's text below it.
described_heretic() {
  heretic_wad "$dir/src/HTIC.WAD"
  dos 'A Heretic level by the author' >"$dir/src/FILE_ID.DIZ"
  (cd "$dir/src" && zip -q -X "$dir/upload/HTIC.ZIP" HTIC.WAD FILE_ID.DIZ)
  { heretic_description HTIC.WAD; separator; dos 'A Heretic level by the author'; } >"$dir/expected"
}

# builder | upload | entries afterwards | WAD entry
described_cases=(
  "described_author_lowercase_diz|keep.zip|FILE_ID.DIZ KEEP.WAD|KEEP.WAD"
  "described_wad_alone|KEEP.ZIP|FILE_ID.DIZ KEEP.WAD|KEEP.WAD"
  "described_wad_with_maps_among_resource_wads|levels.zip|A.Wad FILE_ID.DIZ b.wad levels/0.wad sub/file_id.diz|levels/0.wad"
  "described_first_wad_in_name_order|levels.zip|A.Wad FILE_ID.DIZ b.wad levels/0.wad|A.Wad"
  "described_wad_in_directory|deep.zip|FILE_ID.DIZ levels/[1]/deep*.wad readme.txt|levels/[1]/deep*.wad"
  "described_zip_with_comment|noted.zip|FILE_ID.DIZ KEEP.WAD|KEEP.WAD"
  "described_zip_lzma_readme|KEEP.ZIP|FILE_ID.DIZ KEEP.WAD readme.txt|KEEP.WAD"
  "described_zip_lzma|KEEP.ZIP|FILE_ID.DIZ KEEP.WAD|KEEP.WAD"
  "described_zip_bzip2|KEEP.ZIP|FILE_ID.DIZ KEEP.WAD|KEEP.WAD"
  "described_zip_stored|KEEP.ZIP|FILE_ID.DIZ KEEP.WAD|KEEP.WAD"
  "described_zip_xz|KEEP.ZIP|FILE_ID.DIZ KEEP.WAD|KEEP.WAD"
  "described_zip_deflate64|KEEP.ZIP|FILE_ID.DIZ KEEP.WAD|KEEP.WAD"
  "described_7z|LEVELS.7Z|E1.WAD FILE_ID.DIZ KEEP.WAD file_id.old readme.txt|KEEP.WAD"
  "described_7z_old_name_taken|LEVELS.7Z|E1.WAD FILE_ID.DIZ KEEP.WAD file_id.OLD readme.txt|KEEP.WAD"
  "described_7z_arm64_filter|KEEP.7Z|FILE_ID.DIZ KEEP.WAD readme.txt|KEEP.WAD"
  "described_7z_deflate64|KEEP.7Z|FILE_ID.DIZ KEEP.WAD readme.txt|KEEP.WAD"
  "described_arj|KEEP.ARJ|FILE_ID.DIZ README.TXT maps/KEEP.WAD|maps/KEEP.WAD"
  "described_arj_with_namesakes_in_a_folder|KEEP.ARJ|FILE_ID.DIZ KEEP.WAD SUB/FILE_ID.DIZ SUB/KEEP.WAD|KEEP.WAD"
  "described_heretic|HTIC.ZIP|FILE_ID.DIZ HTIC.WAD|HTIC.WAD"
)

# zip_entry_line ARCHIVE NAME: zipinfo's line of the entry (sizes, method, time).
zip_entry_line() { zipinfo -l "$1" "$(sed 's/[][*?]/\\&/g' <<<"$2")" 2>/dev/null | sed -n 2p; }

check_described() {
  IFS='|' read -r builder upload entries wad_entry <<<"$1"
  "$builder"
  chmod 640 "$dir/upload/$upload"
  archive=$dir/upload/$upload
  is_zip "$archive" && wad_line=$(zip_entry_line "$archive" "$wad_entry")
  # The board finds briska on the PATH here, through BRISKA elsewhere.
  if [[ $builder == described_wad_alone ]]; then
    run_tester "../upload/$upload" BRISKA= PATH="$(dirname "$briska"):$PATH"
  else
    run_tester "../upload/$upload"
  fi
  expect_status 0
  expect_said "described in FILE_ID.DIZ"
  read -r -a entry_list <<<"$entries"
  expect_entries "$archive" "${entry_list[@]}"
  expect_entry "$archive" FILE_ID.DIZ "$dir/expected"
  expect_entry "$archive" "$wad_entry" "$dir/src/$wad_entry"
  [[ $(stat -c %a "$archive") == 640 ]] || fail "archive mode $(stat -c %a "$archive"), expected 640"
  if is_zip "$archive"; then
    stored=$(zipinfo -s "$archive" FILE_ID.DIZ 2>/dev/null | cut -c1-10)
    [[ $stored == -rw-r--r-- ]] || fail "FILE_ID.DIZ is stored as '$stored', expected -rw-r--r--"
    # Stored, not compressed: the oldest unzippers unpack it.
    [[ $(zipinfo -l "$archive" FILE_ID.DIZ) == *" stor "* ]] ||
      fail "FILE_ID.DIZ is compressed: $(zipinfo -l "$archive" FILE_ID.DIZ)"
    # The WAD is copied as it was, not compressed anew.
    [[ $(zip_entry_line "$archive" "$wad_entry") == "$wad_line" ]] ||
      fail "the WAD entry changed: $(zip_entry_line "$archive" "$wad_entry")"
    unzip -tqq "$archive" >/dev/null 2>&1 || [[ $builder == *lzma* ]] ||
      fail "the updated archive does not test clean"
  else
    7z t -- "$archive" >/dev/null 2>&1 || fail "the updated archive does not test clean"
  fi
  expect_left_clean "$upload"
  # A second run finds its own description and leaves the archive as it is.
  cp "$archive" "$dir/first-run"
  run_tester "$archive"
  expect_status 0
  expect_said "no new description"
  expect_bytes "archive after a second run" "$dir/first-run" "$archive"
  expect_left_clean "$upload"
}
for row in "${described_cases[@]}"; do
  run_case "${row%%|*}" check_described "$row"
done

case_zip_comment_kept() {
described_zip_with_comment
run_tester ../upload/noted.zip
[[ $(unzip -z "$dir/upload/noted.zip" | tail -n 1) == 'Visit the Keep BBS' ]] ||
  fail "the archive comment is now '$(unzip -z "$dir/upload/noted.zip")'"
}
run_case zip_comment_kept case_zip_comment_kept

# ---------------------------------------------------------------------------------------
# Archives that are left exactly as they are, with status 0. Each builder makes
# $dir/upload/UPLOAD; extra environment for the tester comes from the table.

untouched_no_wad() {
  echo 'only text' >"$dir/src/readme.txt"
  dos 'an author' >"$dir/src/file_id.diz"
  (cd "$dir/src" && zip -q -X "$dir/upload/TEXT.ZIP" readme.txt file_id.diz)
}
untouched_empty_archive() {
  python3 -I -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1], "w").close()' "$dir/upload/TEXT.ZIP"
}
# zip itself never writes these names; zipfile does.
zip_with_entry() {
  doom2_wad "$dir/src/KEEP.WAD"
  python3 -I - "$dir/upload/TEXT.ZIP" "$1" "$dir/src/KEEP.WAD" <<'EOF'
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
# A method that neither libarchive nor 7z reads (97, WavPack): stored data with the method
# field of both headers changed.
untouched_zip_unknown_method() {
  doom2_wad "$dir/src/KEEP.WAD"
  (cd "$dir/src" && zip -q -X -0 "$dir/upload/TEXT.ZIP" KEEP.WAD)
  python3 -I - "$dir/upload/TEXT.ZIP" <<'PY'
import struct, sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
for signature, method_offset in ((b"PK\x03\x04", 8), (b"PK\x01\x02", 10)):
    at = data.index(signature)
    struct.pack_into("<H", data, at + method_offset, 97)
open(path, "wb").write(data)
PY
}
untouched_7z_encrypted() {
  doom2_wad "$dir/src/KEEP.WAD"
  (cd "$dir/src" && 7z a -t7z -psecret -bso0 -bsp0 "$dir/upload/TEXT.ZIP" KEEP.WAD)
}
untouched_7z_encrypted_names() {
  doom2_wad "$dir/src/KEEP.WAD"
  (cd "$dir/src" && 7z a -t7z -psecret -mhe=on -bso0 -bsp0 "$dir/upload/TEXT.ZIP" KEEP.WAD)
}
untouched_arj_garbled() {
  doom2_wad "$dir/src/KEEP.WAD"
  (cd "$dir/src" && arj a -gsecret -y "$dir/upload/TEXT.ZIP" KEEP.WAD >/dev/null)
}
# A 10 GiB WAD in a 10 MB upload: refused on its declared size, before anything is unpacked.
untouched_zip_bomb() { make_archive bomb "$dir/upload/TEXT.ZIP" $((10 << 30)); }
untouched_wad_over_the_set_limit() {
  make_wad "$dir/src/KEEP.WAD" PWAD MAP01 "THINGS:$(seq -s, 1 200)"
  (cd "$dir/src" && zip -q -X "$dir/upload/TEXT.ZIP" KEEP.WAD)
}
untouched_description_over_1_mib() {
  doom2_wad "$dir/src/KEEP.WAD"
  head -c $(((1 << 20) + 1)) /dev/zero | tr '\0' 'x' >"$dir/src/FILE_ID.DIZ"
  (cd "$dir/src" && zip -q -X "$dir/upload/TEXT.ZIP" KEEP.WAD FILE_ID.DIZ)
}
# The local header of FILE_ID.DIZ names READMEX.TXT: libarchive would see no description and
# zip would replace the one the central directory names.
untouched_zip_local_name_differs() {
  doom2_wad "$dir/src/KEEP.WAD"
  dos 'the author' >"$dir/src/FILE_ID.DIZ"
  (cd "$dir/src" && zip -q -X "$dir/upload/TEXT.ZIP" KEEP.WAD FILE_ID.DIZ)
  python3 -I - "$dir/upload/TEXT.ZIP" <<'PY'
import sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
at = data.index(b"PK\x03\x04FILE_ID.DIZ"[:4], data.index(b"FILE_ID.DIZ") - 30)
data[at + 30:at + 41] = b"READMEX.TXT"
open(path, "wb").write(data)
PY
}
untouched_limit_not_a_size() { described_wad_alone && mv "$dir/upload/KEEP.ZIP" "$dir/upload/TEXT.ZIP"; }

# builder | upload | extra environment | what the tester says
untouched_cases=(
  "untouched_no_wad|TEXT.ZIP||holds no WAD, PK3 or PK7 file"
  "untouched_empty_archive|TEXT.ZIP||"
  "untouched_entry_climbing_out|TEXT.ZIP||climbs out"
  "untouched_entry_climbing_out_later|TEXT.ZIP||climbs out"
  "untouched_entry_climbing_out_backslash|TEXT.ZIP||climbs out"
  "untouched_entry_absolute|TEXT.ZIP||absolute name"
  "untouched_symbolic_link|TEXT.ZIP||symbolic link"
  "untouched_symbolic_link_named_like_a_wad|TEXT.ZIP||symbolic link"
  "untouched_not_a_wad|TEXT.ZIP||no new description"
  "untouched_encrypted|TEXT.ZIP||encrypted"
  "untouched_encrypted_passing_the_password_check|TEXT.ZIP||encrypted"
  "untouched_briska_missing|TEXT.ZIP|BRISKA=$root/nowhere/briska|briska not found"
  "untouched_other_kind_of_file|TEXT.ZIP.txt||neither an archive nor a WAD"
  "untouched_zip_unknown_method|TEXT.ZIP||cannot be read"
  "untouched_7z_encrypted|TEXT.ZIP||encrypted"
  "untouched_7z_encrypted_names|TEXT.ZIP||encrypted"
  "untouched_arj_garbled|TEXT.ZIP||encrypted"
  "untouched_zip_bomb|TEXT.ZIP||over the limit"
  "untouched_wad_over_the_set_limit|TEXT.ZIP|BRISKA_UPLOAD_WAD_LIMIT=1K|over the limit of 1024"
  "untouched_description_over_1_mib|TEXT.ZIP||over 1048576 bytes"
  "untouched_limit_not_a_size|TEXT.ZIP|BRISKA_UPLOAD_WAD_LIMIT=lots|not a size"
  "untouched_zip_local_name_differs|TEXT.ZIP||entry names in its local headers and its central directory disagree (FILE_ID.DIZ), left as it is"
)

check_untouched() {
  IFS='|' read -r builder upload environment said <<<"$1"
  "$builder"
  cp "$dir/upload/$upload" "$dir/before"
  # shellcheck disable=SC2086 # one NAME=VALUE word or none
  run_tester "../upload/$upload" $environment
  expect_status 0
  [[ -z $said ]] || expect_said "$said"
  expect_bytes "upload" "$dir/before" "$dir/upload/$upload"
  expect_left_clean "$upload"
  planted=$(find "$root" -name evil.txt ! -path '*/src/*')
  [[ -z $planted ]] || fail "a planted entry was unpacked: $planted"
}
for row in "${untouched_cases[@]}"; do
  run_case "${row%%|*}" check_untouched "$row"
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
# flip_signature FILE: the first stored WAD signature in FILE becomes JWAD, so that its
# entry's CRC no longer fits.
flip_signature() {
  python3 -I - "$1" <<'PY'
import sys
path = sys.argv[1]
data = open(path, "rb").read()
open(path, "wb").write(data.replace(b"PWAD", b"JWAD", 1))
PY
}
damaged_zip_larger_than_declared() { make_archive bomb "$dir/upload/BROKEN.ZIP" $((3 << 30)) 64; }
damaged_zip_deflate64_bad_data() {
  doom2_wad "$dir/src/KEEP.WAD"
  (cd "$dir/src" && 7z a -tzip -mm=Deflate64 -bso0 -bsp0 "$dir/upload/BROKEN.ZIP" KEEP.WAD)
  # The compressed data begins after the 30-byte local header and the name.
  printf '\377' | dd of="$dir/upload/BROKEN.ZIP" bs=1 seek=40 conv=notrunc 2>/dev/null
}
damaged_7z_truncated() {
  doom2_wad "$dir/src/KEEP.WAD"
  (cd "$dir/src" && 7z a -bso0 -bsp0 "$dir/src/whole.7z" KEEP.WAD)
  head -c 40 "$dir/src/whole.7z" >"$dir/upload/BROKEN.ZIP"
}
damaged_7z_bad_crc() {
  doom2_wad "$dir/src/KEEP.WAD"
  (cd "$dir/src" && 7z a -t7z -mx0 -bso0 -bsp0 "$dir/upload/BROKEN.ZIP" KEEP.WAD)
  flip_signature "$dir/upload/BROKEN.ZIP"
}
damaged_arj_bad_crc() {
  doom2_wad "$dir/src/KEEP.WAD"
  (cd "$dir/src" && arj a -m0 -y "$dir/upload/BROKEN.ZIP" KEEP.WAD >/dev/null)
  flip_signature "$dir/upload/BROKEN.ZIP"
}
damaged_arj_truncated() {
  doom2_wad "$dir/src/KEEP.WAD"
  (cd "$dir/src" && arj a -m0 -y "$dir/src/whole.arj" KEEP.WAD >/dev/null)
  head -c 80 "$dir/src/whole.arj" >"$dir/upload/BROKEN.ZIP"
}
# libarchive checks no CRC of a stored RAR entry; a RAR cut short it finds.
damaged_rar_truncated() {
  doom2_wad "$dir/src/KEEP.WAD"
  make_archive rar "$dir/src/whole.rar" "KEEP.WAD=$dir/src/KEEP.WAD"
  head -c 60 "$dir/src/whole.rar" >"$dir/upload/BROKEN.ZIP"
}
damaged_lha_bad_crc() {
  doom2_wad "$dir/src/KEEP.WAD"
  make_archive lha "$dir/upload/BROKEN.ZIP" "KEEP.WAD=$dir/src/KEEP.WAD"
  flip_signature "$dir/upload/BROKEN.ZIP"
}

check_damaged() {
  "$1"
  cp "$dir/upload/BROKEN.ZIP" "$dir/before"
  run_tester "$dir/upload/BROKEN.ZIP"
  expect_status 1
  expect_said "damaged archive"
  expect_bytes "upload" "$dir/before" "$dir/upload/BROKEN.ZIP"
  expect_left_clean BROKEN.ZIP
}
for builder in damaged_truncated damaged_not_an_archive damaged_bad_crc \
  damaged_zip_larger_than_declared damaged_zip_deflate64_bad_data damaged_7z_truncated \
  damaged_7z_bad_crc damaged_arj_bad_crc damaged_arj_truncated damaged_rar_truncated \
  damaged_lha_bad_crc; do
  run_case "$builder" check_damaged "$builder"
done

# What a file is, by its bytes and its name, with --delete-damaged: a file whose bytes prove it
# no archive is one only when it is named like one; a first header cut short is damage.
# upload | bytes (printf) | status | what the tester says
file_kind_cases=(
  'NOTES.TXT|\x60\xeaHello\r\n|0|NOTES.TXT: neither an archive nor a WAD, left alone'
  'BAD.ARJ|\x60\xeaHello\r\n|1|BAD.ARJ: damaged archive (named like one, but none of the archives known), deleted'
  'TXT.ZIP|Hello\r\n|1|TXT.ZIP: damaged archive (named like one, but none of the archives known), deleted'
  'BAD.ZIP|PK\x03\x04garbagegarbagegarbag|1|BAD.ZIP: damaged archive (cut short in its first ZIP header), deleted'
)
check_file_kind() {
  IFS='|' read -r upload bytes wanted said <<<"$1"
  # shellcheck disable=SC2059 # the bytes are printf escapes
  printf "$bytes" >"$dir/upload/$upload"
  cp "$dir/upload/$upload" "$dir/before"
  call_tester -- --delete-damaged "../upload/$upload"
  expect_status "$wanted"
  expect_said "briska-upload-test: $said"
  if ((wanted == 0)); then
    expect_bytes "upload" "$dir/before" "$dir/upload/$upload"
    expect_left_clean "$upload"
  else
    expect_left_clean
  fi
}
for row in "${file_kind_cases[@]}"; do
  run_case "file_kind_${row%%|*}" check_file_kind "$row"
done

# ---------------------------------------------------------------------------------------
# RAR and LHA: no free program adds a file to them, so they stay exactly as they are and the
# description goes to the description file the board names.

rar_upload() {
  doom2_wad "$dir/src/KEEP.WAD"
  dos 'a RAR of old' >"$dir/src/file_id.diz"
  make_archive rar "$dir/upload/KEEP.RAR" "KEEP.WAD=$dir/src/KEEP.WAD" \
    "file_id.diz=$dir/src/file_id.diz"
  { doom2_description KEEP.WAD; separator; dos 'a RAR of old'; } >"$dir/expected"
}
lha_upload() {
  mkdir "$dir/src/maps"
  doom1_wad "$dir/src/maps/E1.WAD"
  resource_wad "$dir/src/maps/Z.WAD"
  make_archive lha "$dir/upload/KEEP.LZH" "MAPS\\Z.WAD=$dir/src/maps/Z.WAD" \
    "MAPS\\E1.WAD=$dir/src/maps/E1.WAD"
  doom1_description E1.WAD >"$dir/expected"
}

check_unwritable_format() {
  "$1"
  upload=$(cd "$dir/upload" && echo *)
  lha t "$dir/upload/$upload" >/dev/null 2>&1 || [[ $upload == *.RAR ]] ||
    fail "lhasa does not read the LHA archive made here"
  cp "$dir/upload/$upload" "$dir/before"
  call_tester -- --description="$dir/board/description" "../upload/$upload"
  expect_status 0
  expect_said "archive left unchanged; description in the description file"
  expect_bytes "upload" "$dir/before" "$dir/upload/$upload"
  expect_bytes "description file" "$dir/expected" "$dir/board/description"
  rm "$dir/board/description"
  expect_left_clean "$upload"
}
for builder in rar_upload lha_upload; do
  run_case "$builder" check_unwritable_format "$builder"
done

# ---------------------------------------------------------------------------------------
# Bare WAD uploads: described in a private directory, so that a WAD never carries another
# upload's text; FILE_ID.DIZ beside it only with --beside.

case_bare_wad() {
doom2_wad "$dir/upload/keep.wad"
cp "$dir/upload/keep.wad" "$dir/before"
call_tester -- --beside ../upload/keep.wad
expect_status 0
doom2_description KEEP.WAD >"$dir/expected"
expect_bytes FILE_ID.DIZ "$dir/expected" "$dir/upload/FILE_ID.DIZ"
expect_bytes "the WAD" "$dir/before" "$dir/upload/keep.wad"
expect_left_clean FILE_ID.DIZ keep.wad
}
run_case bare_wad case_bare_wad

case_bare_wad_without_beside() {
doom2_wad "$dir/upload/keep.wad"
run_tester ../upload/keep.wad
expect_status 0
expect_said "described; no description channel asked for"
expect_left_clean keep.wad
}
run_case bare_wad_without_beside case_bare_wad_without_beside

# Two bare WADs uploaded into one directory: the second one's description holds none of the
# first uploader's text, whether it goes beside the WAD or to the description file.
case_two_bare_wads() {
doom1_wad "$dir/upload/E1.WAD"
printf 'by the first uploader\r\n' >"$dir/upload/FILE_ID.DIZ"
doom2_wad "$dir/upload/KEEP.WAD"
call_tester -- --beside --description="$dir/board/description" "$dir/upload/KEEP.WAD"
expect_status 0
doom2_description KEEP.WAD >"$dir/expected"
expect_bytes "FILE_ID.DIZ beside it" "$dir/expected" "$dir/upload/FILE_ID.DIZ"
expect_bytes "description file" "$dir/expected" "$dir/board/description"
rm "$dir/board/description"
expect_left_clean E1.WAD FILE_ID.DIZ KEEP.WAD
}
run_case two_bare_wads case_two_bare_wads

case_bare_wad_detected_by_signature() {
doom1_wad "$dir/upload/LEVEL.DAT"
call_tester -- --description="$dir/board/description" ../upload/LEVEL.DAT
expect_status 0
doom1_description LEVEL.DAT >"$dir/expected"
expect_bytes "description file" "$dir/expected" "$dir/board/description"
rm "$dir/board/description"
expect_left_clean LEVEL.DAT
}
run_case bare_wad_detected_by_signature case_bare_wad_detected_by_signature

case_bare_file_that_is_not_a_wad() {
make_wad "$dir/upload/BAD.WAD" PWAX MAP01
run_tester ../upload/BAD.WAD
expect_status 0
expect_left_clean BAD.WAD
}
run_case bare_file_that_is_not_a_wad case_bare_file_that_is_not_a_wad

case_missing_upload() {
run_tester ../upload/GONE.ZIP
expect_status 0
expect_left_clean
}
run_case missing_upload case_missing_upload

# ---------------------------------------------------------------------------------------
# Small file systems: a tmpfs in a mount namespace of the test's own, as TMPDIR or as the
# upload's directory.

# small_disks_or_skip: true when a tmpfs can be mounted in a private mount namespace here;
# else skips the case with the reason.
small_disks_or_skip() {
  [[ -v small_disk_refusal ]] || small_disk_refusal=$(why_no_private_tmpfs)
  [[ -z $small_disk_refusal ]] || { skip "$small_disk_refusal"; return 1; }
}

# on_small_disk SIZE WHERE UPLOAD: runs the tester on a copy of $dir/upload/UPLOAD with a
# fresh tmpfs of SIZE mounted at WHERE (tmp: TMPDIR; upload: the upload's directory); the
# upload as it is afterwards is copied to $dir/after. Sets status.
on_small_disk() {
  local size=$1 where=$2 upload=$3
  cp "$dir/upload/$upload" "$dir/src/upload.copy"
  (cd "$dir/board" && "${private_mounts[@]}" bash -c '
    size=$1 mount_point=$2 upload=$3 copy=$4 after=$5
    shift 5
    mount -t tmpfs -o size="$size",mode=0755 tmpfs "$mount_point" || exit 99
    cp "$copy" "$upload" 2>/dev/null || cp "$copy" "$upload"
    "$@" "$upload" </dev/null
    status=$?
    cp "$upload" "$after"
    [[ -z $(find "$mount_point" -mindepth 1 ! -path "$upload") ]] || status=98
    exit $status' _ "$size" "$dir/$where" "$dir/upload/$upload" "$dir/src/upload.copy" \
    "$dir/after" env TMPDIR="$dir/tmp" BRISKA="$briska" "$tester" >"$dir/out" 2>"$dir/err")
  status=$?
  ((status != 99)) || fail "cannot mount a tmpfs in a private mount namespace"
  ((status != 98)) || fail "the tester left files on the small file system"
}

# A zip bomb that declares its size: 64 MiB do not fit in a 4 MiB TMPDIR.
case_bomb_on_a_small_temporary_file_system() {
small_disks_or_skip || return
make_archive bomb "$dir/upload/BOMB.ZIP" $((64 << 20))
on_small_disk 4m tmp BOMB.ZIP
expect_status 0
expect_said "not enough room in the temporary directory"
expect_bytes "upload" "$dir/upload/BOMB.ZIP" "$dir/after"
}
run_case bomb_on_a_small_temporary_file_system case_bomb_on_a_small_temporary_file_system

case_no_room_beside_the_upload() {
small_disks_or_skip || return
doom2_wad "$dir/src/KEEP.WAD"
head -c $((2 << 20)) /dev/urandom >"$dir/src/noise.bin"
(cd "$dir/src" && zip -q -X -0 "$dir/upload/KEEP.ZIP" KEEP.WAD noise.bin)
on_small_disk 3m upload KEEP.ZIP
expect_status 0
expect_said "not enough room in the upload's directory"
expect_bytes "upload" "$dir/upload/KEEP.ZIP" "$dir/after"
}
run_case no_room_beside_the_upload case_no_room_beside_the_upload

# The author's description, just under 1 MiB, fits twice in TMPDIR (briska's new file beside
# the one it reads) but not three times: the tester itself makes no copy of it.
case_one_copy_of_the_description() {
small_disks_or_skip || return
doom2_wad "$dir/src/KEEP.WAD"
yes 'The author says it all once more.' | head -c 1000000 >"$dir/src/FILE_ID.DIZ"
(cd "$dir/src" && zip -q -X "$dir/upload/KEEP.ZIP" KEEP.WAD FILE_ID.DIZ)
on_small_disk 2560k tmp KEEP.ZIP
expect_status 0
expect_said "described in FILE_ID.DIZ"
}
run_case one_copy_of_the_description case_one_copy_of_the_description

# ---------------------------------------------------------------------------------------
# The environment and hostile names. Each case describes a ZIP holding KEEP.WAD, called from
# the board directory, and must give the same FILE_ID.DIZ.

# hostile_upload UPLOAD [ENTRY]: a ZIP named UPLOAD holding the WAD under ENTRY (default
# KEEP.WAD) and the expected description, briska's own for that name.
hostile_upload() {
  local upload=$1 entry=${2:-KEEP.WAD} base
  doom2_wad "$dir/src/KEEP.WAD"
  make_archive zip "$dir/upload/$upload" deflate "$entry=$dir/src/KEEP.WAD"
  # The tester unpacks the WAD under its name with each control byte as an underscore.
  base=$(printf '%s' "${entry##*/}" | tr '\001-\037\177' '_')
  mkdir "$dir/src/expect"
  cp "$dir/src/KEEP.WAD" "$dir/src/expect/$base"
  (cd "$dir/src/expect" && "$briska" "./$base" >/dev/null)
  mv "$dir/src/expect/FILE_ID.DIZ" "$dir/expected"
  rm -r "$dir/src/expect"
}

# case | upload name | entry name | environment (one NAME=VALUE word or none)
nl=$'\n'
ae=$'\xc3\xa4'
hostile_cases=(
  "cdpath|KEEP.ZIP||CDPATH=/:."
  "ifs|KEEP.ZIP||IFS=.Z/"
  "globignore|KEEP.ZIP||GLOBIGNORE=*"
  "posixly_correct|KEEP.ZIP||POSIXLY_CORRECT=1"
  "locale_c|KEEP.ZIP||LC_ALL=C"
  "locale_utf8|KEEP.ZIP||LC_ALL=C.UTF-8"
  "locale_unknown|KEEP.ZIP||LC_ALL=tr_TR.ISO-8859-9"
  "upload_with_spaces|my keep  upload.zip||"
  "upload_with_newline|keep${nl}upload.zip||"
  "upload_with_patterns|*?[k].zip||"
  "upload_with_command|\$(touch pwned).zip||"
  "upload_with_backquotes|\`touch pwned\`.zip||"
  "entry_with_spaces|KEEP.ZIP|levels/my  keep.wad|"
  "entry_with_newline|KEEP.ZIP|keep${nl}map.wad|"
  "entry_with_patterns|KEEP.ZIP|[a]*?.wad|"
  "entry_with_command|KEEP.ZIP|\$(touch pwned).wad|"
  "entry_with_backquotes|KEEP.ZIP|\`touch pwned\`.wad|"
  "entry_with_leading_dash|KEEP.ZIP|-rf.wad|"
  "entry_in_non_ascii_locale|KEEP.ZIP|m${ae}p.wad|LC_ALL=C"
)

check_hostile() {
  # -d '': a name may hold a line end.
  IFS='|' read -r -d '' name upload entry environment < <(printf '%s' "$1")
  hostile_upload "$upload" "$entry"
  # shellcheck disable=SC2086 # one NAME=VALUE word or none
  call_tester $environment -- "../upload/$upload"
  expect_status 0
  expect_said "described in FILE_ID.DIZ"
  expect_entry "$dir/upload/$upload" FILE_ID.DIZ "$dir/expected"
  expect_entry "$dir/upload/$upload" "${entry:-KEEP.WAD}" "$dir/src/KEEP.WAD"
  [[ -z $(find "$root" -name pwned) ]] || fail "a name was run as a command"
  expect_left_clean "$upload"
}
for row in "${hostile_cases[@]}"; do
  run_case "hostile_${row%%|*}" check_hostile "$row"
done

# An upload named with a leading dash, given after -- from its own directory.
case_upload_with_leading_dash() {
hostile_upload -x.zip
(cd "$dir/upload" && env TMPDIR="$dir/tmp" BRISKA="$briska" "$tester" -- -x.zip </dev/null \
  >"$dir/out" 2>"$dir/err")
status=$?
expect_status 0
expect_entry "$dir/upload/-x.zip" FILE_ID.DIZ "$dir/expected"
expect_left_clean -x.zip
}
run_case upload_with_leading_dash case_upload_with_leading_dash

# Names that are patterns are taken as names: the neighbours' verdicts do not count.
case_neighbours_of_a_pattern_name() {
hostile_upload '[ab].zip'
printf 'no archive\r\n' >"$dir/upload/a.zip"
cp "$dir/upload/a.zip" "$dir/upload/b.zip"
run_tester "../upload/[ab].zip"
expect_status 0
expect_entry "$dir/upload/[ab].zip" FILE_ID.DIZ "$dir/expected"
expect_left_clean '[ab].zip' a.zip b.zip
}
run_case neighbours_of_a_pattern_name case_neighbours_of_a_pattern_name

# The tester itself called by a relative path from another directory.
case_tester_by_relative_path() {
hostile_upload KEEP.ZIP
copy_tester "$dir/src"
(cd "$dir/board" && env TMPDIR="$dir/tmp" BRISKA="$briska" "../src/${tester##*/}" ../upload/KEEP.ZIP \
  </dev/null >"$dir/out" 2>"$dir/err")
status=$?
expect_status 0
expect_entry "$dir/upload/KEEP.ZIP" FILE_ID.DIZ "$dir/expected"
}
run_case tester_by_relative_path case_tester_by_relative_path

# ---------------------------------------------------------------------------------------
# Each board package calls the tester as its recipe in docs/boards.md says, and sees what it
# expects. briska comes from the PATH, as on a board with the package installed.

board_path="$(dirname "$briska"):/usr/bin:/bin"

# board_call DIRECTORY ARGUMENTS...: the tester as a board runs it: that working directory,
# a plain environment, no standard input.
board_call() {
  local directory=$1
  shift
  (cd "$directory" && env -i PATH="$board_path" HOME="$dir/board" TMPDIR="$dir/tmp" \
    "$tester" "$@" </dev/null >"$dir/out" 2>"$dir/err")
  status=$?
}

# Synchronet: "briska-upload-test --no-prefix --description=%s %f"; %f the upload's path, %s the node's
# sbbsfile.des; 0 keeps the upload, anything else deletes it; FILE_ID.DIZ is imported from
# the archive afterwards.
case_synchronet() {
described_author_lowercase_diz
mkdir "$dir/node1"
board_call "$dir/node1" --no-prefix --description="$dir/node1/sbbsfile.des" "$dir/upload/keep.zip"
expect_status 0
# Synchronet puts the tester's name before the line: its log names the tester once.
[[ "briska-upload-test: $(cat "$dir/err")" == "briska-upload-test: keep.zip: KEEP.WAD described in FILE_ID.DIZ; description in the description file" ]] ||
  fail "Synchronet's log reads 'briska-upload-test: $(cat "$dir/err")'"
expect_entry "$dir/upload/keep.zip" FILE_ID.DIZ "$dir/expected"
expect_bytes sbbsfile.des "$dir/expected" "$dir/node1/sbbsfile.des"
expect_left_clean keep.zip
}
run_case synchronet case_synchronet
case_synchronet_rar() {
rar_upload
mkdir "$dir/node1"
board_call "$dir/node1" --description="$dir/node1/sbbsfile.des" "$dir/upload/KEEP.RAR"
expect_status 0
expect_bytes sbbsfile.des "$dir/expected" "$dir/node1/sbbsfile.des"
}
run_case synchronet_rar case_synchronet_rar
case_synchronet_damaged() {
damaged_bad_crc
mkdir "$dir/node1"
board_call "$dir/node1" --description="$dir/node1/sbbsfile.des" "$dir/upload/BROKEN.ZIP"
((status != 0)) || fail "Synchronet would keep a damaged upload"
[[ ! -e $dir/node1/sbbsfile.des ]] || fail "a damaged upload got a description"
}
run_case synchronet_damaged case_synchronet_damaged

# Mystic: "briska-upload-test %3", %3 the full path, pass level 0: another status marks the
# file failed and keeps it.
case_mystic() {
described_7z
board_call "$dir/board" "$dir/upload/LEVELS.7Z"
expect_status 0
expect_entry "$dir/upload/LEVELS.7Z" FILE_ID.DIZ "$dir/expected"
}
run_case mystic case_mystic
case_mystic_damaged() {
damaged_7z_bad_crc
board_call "$dir/board" "$dir/upload/BROKEN.ZIP"
expect_status 1
[[ -f $dir/upload/BROKEN.ZIP ]] || fail "the tester deleted a failed upload on Mystic"
}
run_case mystic_damaged case_mystic_damaged

# WWIV: UPLOAD_CMD "briska-upload-test --delete-damaged --directory=%2 -- %3"; %2 the
# directory (with its final slash), %3 the file name; the status is ignored, a rejected file is
# deleted, and FILE_ID.DIZ is read from the archive afterwards.
case_wwiv() {
described_arj
printf 'chain\n' >"$dir/board/chain.txt"
board_call "$dir/board" --delete-damaged --directory="$dir/upload/" -- KEEP.ARJ
expect_status 0
expect_entry "$dir/upload/KEEP.ARJ" FILE_ID.DIZ "$dir/expected"
}
run_case wwiv case_wwiv
case_wwiv_damaged() {
damaged_bad_crc
board_call "$dir/board" --delete-damaged --directory="$dir/upload/" -- BROKEN.ZIP
[[ ! -e $dir/upload/BROKEN.ZIP ]] || fail "WWIV would keep the damaged upload"
expect_said "deleted"
}
run_case wwiv_damaged case_wwiv_damaged

# ENiGMA½: an infoExtractUtils command "briska-upload-test --print {filePath}" whose standard
# output becomes the description; no file may change.
check_enigma() {
  "$1"
  upload=$(cd "$dir/upload" && echo *)
  cp "$dir/upload/$upload" "$dir/before"
  board_call "$dir/board" --print "$dir/upload/$upload"
  expect_status 0
  tr -d '\r' <"$dir/expected" | iconv -f CP437 -t UTF-8 >"$dir/expected.utf8"
  expect_bytes "standard output" "$dir/expected.utf8" "$dir/out"
  expect_bytes "upload" "$dir/before" "$dir/upload/$upload"
  expect_left_clean "$upload"
}
for builder in described_author_lowercase_diz rar_upload; do
  run_case "enigma_$builder" check_enigma "$builder"
done

# ---------------------------------------------------------------------------------------
# Archives written by other people's archivers (archives/README.md): each gets the status of
# its row of archives/verdicts.tsv, and is left exactly as it was. The archives are the test
# archives of SharpCompress (GitHub adamhathcock/sharpcompress, tests/TestArchives/Archives; MIT
# licence, Copyright (c) 2014 Adam Hathcock), read from archives/sharpcompress/ of the shared
# data (SHARED_DATA, which CMake sets; by default the folder "shared" beside the repository),
# since data taken from other projects is kept outside the repository. A case whose archive is
# not there is skipped, saying so.
other_archives=${SHARED_DATA:-$here/../../../shared}/archives/sharpcompress

check_other_archiver() {
  local name=$1 expected=$2 first=$3
  if [[ ! -f $other_archives/$name ]]; then
    skip "no $other_archives/$name here (SharpCompress's test archives, MIT licence): data taken from another project is kept beside the repository, not in it"
    return
  fi
  cp "$other_archives/$name" "$dir/upload/$name"
  chmod 644 "$dir/upload/$name"
  if [[ $first == + ]]; then
    doom2_wad "$dir/src/KEEP.WAD"
    doom2_description KEEP.WAD >"$dir/expected"
    if is_zip "$dir/upload/$name"; then
      (cd "$dir/src" && zip -q "$dir/upload/$name" KEEP.WAD)
    else
      (cd "$dir/src" && 7z a -bso0 -bsp0 "$dir/upload/$name" KEEP.WAD)
    fi
  elif [[ -n $first ]]; then
    make_archive rename "$dir/upload/$name" "${first%%>*}" "${first#*>}"
  fi
  cp "$dir/upload/$name" "$dir/before"
  run_tester "../upload/$name"
  expect_status "$expected"
  if [[ $first == + ]]; then
    expect_said "described in FILE_ID.DIZ"
    expect_entry "$dir/upload/$name" FILE_ID.DIZ "$dir/expected"
  else
    expect_bytes "upload" "$dir/before" "$dir/upload/$name"
  fi
  expect_left_clean "$name"
}
while IFS=$'\t' read -r name verdict expected first; do
  [[ $name == '#'* || -z $name ]] && continue
  case_label=archive_$name
  [[ -z $first ]] || case_label+=_with_a_wad
  # A good upload never gets status 1, whatever the table says.
  [[ $verdict == damaged || $expected == 0 ]] || { fail "$name: a $verdict archive expected to get status $expected"; continue; }
  run_case "$case_label" check_other_archiver "$name" "$expected" "$first"
done <"$here/archives/verdicts.tsv"

# ---------------------------------------------------------------------------------------
# Faults of hostile uploads and careless boards.

# An ARJ entry named like one of arj's switches (-jw: write to a file; -ht: the target
# directory) is taken as a name: nothing lands outside the private directory.
arj_with_entry() {
  doom2_wad "$dir/src/KEEP.WAD"
  (cd "$dir/src" && arj a -y "$dir/upload/KEEP.ARJ" KEEP.WAD >/dev/null)
  make_archive rename "$dir/upload/KEEP.ARJ" KEEP.WAD "$1"
}
check_arj_switch_name() {
  doom1_wad "$dir/board/VICTIM.WAD"
  cp "$dir/board/VICTIM.WAD" "$dir/victim"
  arj_with_entry "$1$dir/board/VICTIM.WAD"
  run_tester ../upload/KEEP.ARJ
  expect_status 0
  expect_said "described in FILE_ID.DIZ"
  expect_bytes "the WAD outside" "$dir/victim" "$dir/board/VICTIM.WAD"
  rm "$dir/board/VICTIM.WAD"
  expect_left_clean KEEP.ARJ
}
run_case arj_entry_named_like_switch_jw check_arj_switch_name -jw
run_case arj_entry_named_like_switch_ht check_arj_switch_name -ht

# A description file or FILE_ID.DIZ beside it that would be the upload itself.
case_description_file_is_the_upload() {
  described_wad_alone
  cp "$dir/upload/KEEP.ZIP" "$dir/before"
  call_tester -- -d ../upload/KEEP.ZIP ../upload/KEEP.ZIP
  expect_status 0
  expect_said "the description file named is the upload itself"
  expect_bytes "upload" "$dir/before" "$dir/upload/KEEP.ZIP"
  expect_left_clean KEEP.ZIP
}
run_case description_file_is_the_upload case_description_file_is_the_upload
case_bare_wad_named_file_id_diz_beside() {
  doom2_wad "$dir/upload/FILE_ID.DIZ"
  cp "$dir/upload/FILE_ID.DIZ" "$dir/before"
  call_tester -- --beside ../upload/FILE_ID.DIZ
  expect_status 0
  expect_said "would be the upload itself"
  expect_bytes "upload" "$dir/before" "$dir/upload/FILE_ID.DIZ"
  expect_left_clean FILE_ID.DIZ
}
run_case bare_wad_named_file_id_diz_beside case_bare_wad_named_file_id_diz_beside

# fake_tool NAME SCRIPT: a tool of that name first on the PATH, running SCRIPT (sh), in which
# $real is the real tool; sets fake_path.
fake_tool() {
  mkdir -p "$dir/fake"
  printf '#!/bin/sh\nreal=%s\n%s\n' "$(command -v "$1")" "$2" >"$dir/fake/$1"
  chmod +x "$dir/fake/$1"
  fake_path=PATH=$dir/fake:$PATH
}
# The board replaces the upload, or moves it away, while zip writes the copy.
case_upload_replaced_during_the_test() {
  described_wad_alone
  printf 'a new upload\r\n' >"$dir/src/new"
  fake_tool zip "\"\$real\" \"\$@\" && cp '$dir/src/new' '$dir/upload/next' && mv '$dir/upload/next' '$dir/upload/KEEP.ZIP'"
  run_tester ../upload/KEEP.ZIP "$fake_path"
  expect_status 0
  expect_said "was replaced, moved or changed while it was tested"
  expect_bytes "the new upload" "$dir/src/new" "$dir/upload/KEEP.ZIP"
  expect_left_clean KEEP.ZIP
}
run_case upload_replaced_during_the_test case_upload_replaced_during_the_test
case_upload_moved_during_the_test() {
  described_wad_alone
  fake_tool zip "\"\$real\" \"\$@\" && mv '$dir/upload/KEEP.ZIP' '$dir/src/moved.zip'"
  run_tester ../upload/KEEP.ZIP "$fake_path"
  expect_status 0
  expect_said "was replaced, moved or changed while it was tested"
  expect_left_clean
}
run_case upload_moved_during_the_test case_upload_moved_during_the_test
# A damaged upload replaced while unzip tests it: the new file under its name is not the one
# proven damaged. With --delete-damaged it is not deleted; without, the board deletes on status
# 1, so the status is 0.
check_damaged_upload_replaced() {
  damaged_bad_crc
  printf 'a new upload\r\n' >"$dir/src/new"
  fake_tool unzip "\"\$real\" \"\$@\"; s=\$?; cp '$dir/src/new' '$dir/upload/next' && mv '$dir/upload/next' '$dir/upload/BROKEN.ZIP'; exit \$s"
  call_tester "$fake_path" -- "$@" ../upload/BROKEN.ZIP
  expect_status 0
  expect_said "damaged archive ("
  expect_said "was replaced, moved or changed while it was tested"
  expect_bytes "the new upload" "$dir/src/new" "$dir/upload/BROKEN.ZIP"
  expect_left_clean BROKEN.ZIP
}
run_case damaged_upload_replaced_before_its_deletion check_damaged_upload_replaced \
  --delete-damaged
run_case damaged_upload_replaced_while_tested check_damaged_upload_replaced
# Replaced while briska describes it: the description file does not get the old WAD's text.
case_upload_replaced_while_described() {
  described_wad_alone
  printf 'a new upload\r\n' >"$dir/src/new"
  printf '#!/bin/sh\n"%s" "$@" && cp "%s" "%s"\n' "$briska" "$dir/src/new" "$dir/upload/KEEP.ZIP" \
    >"$dir/src/briska"
  chmod +x "$dir/src/briska"
  call_tester BRISKA="$dir/src/briska" -- -d "$dir/board/description" ../upload/KEEP.ZIP
  expect_status 0
  expect_said "was replaced, moved or changed while it was tested"
  [[ ! -e $dir/board/description ]] || fail "the description file got the old WAD's text"
  expect_bytes "the new upload" "$dir/src/new" "$dir/upload/KEEP.ZIP"
  expect_left_clean KEEP.ZIP
}
run_case upload_replaced_while_described case_upload_replaced_while_described
# A tester killed while zip writes the copy leaves it and its private directory; the next run
# removes both and describes the upload.
case_killed_during_write_back() {
  described_wad_alone
  cp "$dir/upload/KEEP.ZIP" "$dir/before"
  fake_tool zip '"$real" "$@"; kill -KILL $PPID; sleep 5'
  run_tester ../upload/KEEP.ZIP "$fake_path"
  ((status == 137)) || fail "the tester was not killed (status $status)"
  expect_bytes "upload after the kill" "$dir/before" "$dir/upload/KEEP.ZIP"
  [[ -n $(find "$dir/upload" "$dir/tmp" -mindepth 1 -name '*briska-upload-test.*') ]] ||
    fail "the killed run left nothing to clean up"
  run_tester ../upload/KEEP.ZIP
  expect_status 0
  expect_said "described in FILE_ID.DIZ"
  expect_entry "$dir/upload/KEEP.ZIP" FILE_ID.DIZ "$dir/expected"
  expect_left_clean KEEP.ZIP
}
run_case killed_during_write_back case_killed_during_write_back

# What a killed run left is removed by the next run, once its process is gone.
case_leftovers_of_a_killed_run() {
  local gone
  gone=$(sh -c 'echo $$')
  described_wad_alone
  mkdir "$dir/upload/.briska-upload-test.$gone.a1" "$dir/tmp/briska-upload-test.$gone.b2" \
    "$dir/upload/.briska-upload-test.$$.c3" "$dir/tmp/briska-upload-test.$$.d4"
  cp "$dir/upload/KEEP.ZIP" "$dir/upload/.briska-upload-test.$gone.a1/copy.zip"
  touch "$dir/tmp/briska-upload-test.$gone.b2/KEEP.WAD"
  run_tester ../upload/KEEP.ZIP
  expect_status 0
  expect_said "described in FILE_ID.DIZ"
  [[ -d $dir/tmp/briska-upload-test.$$.d4 ]] || fail "a running tester's directory was removed"
  rmdir "$dir/tmp/briska-upload-test.$$.d4"
  expect_left_clean KEEP.ZIP ".briska-upload-test.$$.c3"
}
run_case leftovers_of_a_killed_run case_leftovers_of_a_killed_run
# Names planted with numbers no process can have stop no test, and stay.
case_leftover_names_with_impossible_numbers() {
  described_wad_alone
  local planted=(".briska-upload-test.4294967297.x" ".briska-upload-test.99999999999999999999.y")
  mkdir "${planted[@]/#/$dir/upload/}" "$dir/tmp/briska-upload-test.4294967297.z"
  run_tester ../upload/KEEP.ZIP
  expect_status 0
  expect_said "KEEP.ZIP: KEEP.WAD described in FILE_ID.DIZ"
  rmdir "$dir/tmp/briska-upload-test.4294967297.z" || fail "the planted name in TMPDIR was removed"
  expect_left_clean KEEP.ZIP "${planted[@]}"
}
run_case leftover_names_with_impossible_numbers case_leftover_names_with_impossible_numbers

# A symbolic link: its target gets the description, the link stays.
case_upload_is_a_symbolic_link() {
  described_wad_alone
  mkdir "$dir/store"
  mv "$dir/upload/KEEP.ZIP" "$dir/store/KEEP.ZIP"
  ln -s ../store/KEEP.ZIP "$dir/upload/LINK.ZIP"
  run_tester ../upload/LINK.ZIP
  expect_status 0
  expect_said "described in FILE_ID.DIZ"
  [[ -L $dir/upload/LINK.ZIP ]] || fail "the link is no longer a link"
  expect_entry "$dir/store/KEEP.ZIP" FILE_ID.DIZ "$dir/expected"
  [[ -z $(find "$dir/store" -name '.briska*') ]] || fail "left behind beside the target"
  expect_left_clean LINK.ZIP
}
run_case upload_is_a_symbolic_link case_upload_is_a_symbolic_link
# A second hard link: both names keep the one archive; it is left as it is.
case_upload_with_a_second_hard_link() {
  described_wad_alone
  ln "$dir/upload/KEEP.ZIP" "$dir/upload/OTHER.ZIP"
  cp "$dir/upload/KEEP.ZIP" "$dir/before"
  run_tester ../upload/KEEP.ZIP
  expect_status 0
  expect_said "the upload has 2 hard links, FILE_ID.DIZ not put into the archive"
  expect_bytes "upload" "$dir/before" "$dir/upload/KEEP.ZIP"
  [[ $(stat -c %i "$dir/upload/KEEP.ZIP") == $(stat -c %i "$dir/upload/OTHER.ZIP") ]] ||
    fail "the hard links were split"
  expect_left_clean KEEP.ZIP OTHER.ZIP
}
run_case upload_with_a_second_hard_link case_upload_with_a_second_hard_link
# An upload of another user keeps its owner (root can give it); a tester that cannot give
# the owner leaves the upload as it is.
case_upload_of_another_user() {
  ((EUID == 0)) || { skip "needs root to give the upload another owner"; return; }
  described_wad_alone
  local why
  if ! why=$(chown 65534:65534 "$dir/upload/KEEP.ZIP" 2>&1); then
    skip "root cannot give a file to user 65534 here ($why)"
    return
  fi
  run_tester ../upload/KEEP.ZIP
  expect_status 0
  expect_said "described in FILE_ID.DIZ"
  [[ $(stat -c %u:%g "$dir/upload/KEEP.ZIP") == 65534:65534 ]] ||
    fail "the upload's owner is now $(stat -c %u:%g "$dir/upload/KEEP.ZIP")"
}
run_case upload_of_another_user case_upload_of_another_user
# A tester run by a user who cannot give the copy the upload's owner leaves it as it is.
case_upload_of_another_user_in_a_shared_directory() {
  ((EUID == 0)) || { skip "needs root to run as another user"; return; }
  described_wad_alone
  cp "$dir/upload/KEEP.ZIP" "$dir/before"
  chmod 755 "$root" "$dir"
  chmod 777 "$dir/upload" "$dir/board" "$dir/tmp"
  chmod 644 "$dir/upload/KEEP.ZIP"
  # The user runs copies of the tester and briska: the build may lie where only root enters.
  local as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups) programs=$dir/programs why
  mkdir -m 755 "$programs"
  install -m 755 "$briska" "$programs/"
  copy_tester "$programs"
  if ! why=$("${as_user[@]}" test -x "$programs/${tester##*/}" 2>&1); then
    skip "user 65534 cannot run a program in $programs: ${why:-a directory above is closed to it}"
    return
  fi
  (cd "$dir/board" && "${as_user[@]}" env TMPDIR="$dir/tmp" BRISKA="$programs/${briska##*/}" \
    "$programs/${tester##*/}" ../upload/KEEP.ZIP </dev/null >"$dir/out" 2>"$dir/err")
  status=$?
  expect_status 0
  expect_said "cannot give the new copy the upload's owner"
  expect_bytes "upload" "$dir/before" "$dir/upload/KEEP.ZIP"
  [[ $(stat -c %u "$dir/upload/KEEP.ZIP") == 0 ]] || fail "the upload changed its owner"
  expect_left_clean KEEP.ZIP
}
run_case upload_of_another_user_in_a_shared_directory \
  case_upload_of_another_user_in_a_shared_directory

# Control bytes of an entry name never reach the description raw.
case_entry_name_with_control_bytes() {
  hostile_upload KEEP.ZIP $'\e[2J\r\nBAD.wad'
  run_tester ../upload/KEEP.ZIP
  expect_status 0
  expect_entry "$dir/upload/KEEP.ZIP" FILE_ID.DIZ "$dir/expected"
  ! grep -q $'\e' "$dir/expected" || fail "an escape byte in the description"
  [[ $(sed -n 2p "$dir/expected") == *"Version"* ]] || fail "the version line is not line 2"
}
run_case entry_name_with_control_bytes case_entry_name_with_control_bytes

# More entries than the tester lists.
case_too_many_entries() {
  doom2_wad "$dir/src/KEEP.WAD"
  python3 -I - "$dir/upload/MANY.ZIP" "$dir/src/KEEP.WAD" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as archive:
    archive.write(sys.argv[2], "KEEP.WAD")
    for number in range(65536):
        archive.writestr(f"e{number}", b"")
PY
  cp "$dir/upload/MANY.ZIP" "$dir/before"
  run_tester ../upload/MANY.ZIP
  expect_status 0
  expect_said "holds more than 65536 entries"
  expect_bytes "upload" "$dir/before" "$dir/upload/MANY.ZIP"
  expect_left_clean MANY.ZIP
}
run_case too_many_entries case_too_many_entries

# Two Deflate64 entries of one name, which 7z cannot pick apart.
case_deflate64_two_entries_of_one_name() {
  doom2_wad "$dir/src/M.WAD"
  cp "$dir/src/M.WAD" "$dir/src/N.WAD"
  (cd "$dir/src" && 7z a -tzip -mm=Deflate64 -bso0 -bsp0 "$dir/upload/TWO.ZIP" M.WAD N.WAD)
  python3 -I - "$dir/upload/TWO.ZIP" <<'PY'
import sys
path = sys.argv[1]
data = open(path, "rb").read()
open(path, "wb").write(data.replace(b"N.WAD", b"M.WAD"))
PY
  cp "$dir/upload/TWO.ZIP" "$dir/before"
  run_tester ../upload/TWO.ZIP
  expect_status 0
  expect_said "two entries named M.WAD"
  expect_bytes "upload" "$dir/before" "$dir/upload/TWO.ZIP"
  expect_left_clean TWO.ZIP
}
run_case deflate64_two_entries_of_one_name case_deflate64_two_entries_of_one_name
# Two entries both named FILE_ID.DIZ: the new one replaces both.
case_two_file_id_diz_entries() {
  doom2_wad "$dir/src/KEEP.WAD"
  python3 -I - "$dir/upload/KEEP.ZIP" "$dir/src/KEEP.WAD" <<'PY'
import sys, warnings, zipfile
warnings.simplefilter("ignore")
with zipfile.ZipFile(sys.argv[1], "w") as archive:
    archive.write(sys.argv[2], "KEEP.WAD")
    archive.writestr("FILE_ID.DIZ", b"first\r\n")
    archive.writestr("FILE_ID.DIZ", b"second\r\n")
PY
  { doom2_description KEEP.WAD; separator; dos first; } >"$dir/expected"
  run_tester ../upload/KEEP.ZIP
  expect_status 0
  expect_said "described in FILE_ID.DIZ"
  expect_entries "$dir/upload/KEEP.ZIP" FILE_ID.DIZ KEEP.WAD
  expect_entry "$dir/upload/KEEP.ZIP" FILE_ID.DIZ "$dir/expected"
}
run_case two_file_id_diz_entries case_two_file_id_diz_entries
# A 7z with XMODEM padding after it (0x1A bytes to a 128-byte block) is described.
case_7z_with_xmodem_padding() {
  doom2_wad "$dir/src/KEEP.WAD"
  (cd "$dir/src" && 7z a -bso0 -bsp0 "$dir/src/whole.7z" KEEP.WAD)
  { cat "$dir/src/whole.7z"; head -c 100 /dev/zero | tr '\0' '\032'; } >"$dir/upload/KEEP.7Z"
  doom2_description KEEP.WAD >"$dir/expected"
  run_tester ../upload/KEEP.7Z
  expect_status 0
  expect_said "described in FILE_ID.DIZ"
  expect_entry "$dir/upload/KEEP.7Z" FILE_ID.DIZ "$dir/expected"
  expect_left_clean KEEP.7Z
}
run_case 7z_with_xmodem_padding case_7z_with_xmodem_padding
# A solid 7z whose FILE_ID.DIZ shares the block with the WAD: the old one is renamed and the
# new one added, so the block's packed bytes stay as they were, not compressed anew. 7z runs
# with its address space limited to 1 GiB.
case_solid_7z_keeps_its_block() {
  doom2_wad "$dir/src/KEEP.WAD"
  dos 'in the block' >"$dir/src/FILE_ID.DIZ"
  (cd "$dir/src" && 7z a -ms=on -bso0 -bsp0 "$dir/upload/KEEP.7Z" KEEP.WAD FILE_ID.DIZ)
  { doom2_description KEEP.WAD; separator; dos 'in the block'; } >"$dir/expected"
  cp "$dir/upload/KEEP.7Z" "$dir/before"
  # The block's packed bytes follow the 32 bytes of the start header.
  local packed
  packed=$(7z l -slt -- "$dir/before" | awk '/^Packed Size = [0-9]/ { print $4; exit }')
  fake_tool 7z 'for _ in 1 2 3 4 5 6 7 8 9 10; do [ "$(ulimit -v)" != unlimited ] && break; sleep 0.1; done
echo "$1 $(ulimit -v)" >>"'"$dir"'/limits"; exec "$real" "$@"'
  run_tester ../upload/KEEP.7Z "$fake_path"
  expect_status 0
  expect_said "KEEP.7Z: KEEP.WAD described in FILE_ID.DIZ"
  expect_entries "$dir/upload/KEEP.7Z" FILE_ID.DIZ FILE_ID.OLD KEEP.WAD
  expect_entry "$dir/upload/KEEP.7Z" FILE_ID.DIZ "$dir/expected"
  expect_entry "$dir/upload/KEEP.7Z" FILE_ID.OLD "$dir/src/FILE_ID.DIZ"
  cmp -s -n "$packed" <(tail -c +33 "$dir/before") <(tail -c +33 "$dir/upload/KEEP.7Z") ||
    fail "the solid block was compressed anew"
  [[ $(grep -E '^(rn|a|d) ' "$dir/limits" | sort -u | paste -sd ' ') == "a 1048576 rn 1048576" ]] ||
    fail "7z wrote with these limits: $(paste -sd ' ' "$dir/limits")"
  rm -f "$dir/limits"
  expect_left_clean KEEP.7Z
}
run_case solid_7z_keeps_its_block case_solid_7z_keeps_its_block

# An archiver that never ends is stopped at the time limit.
case_archiver_over_the_time_limit() {
  described_wad_alone
  cp "$dir/upload/KEEP.ZIP" "$dir/before"
  fake_tool zip "exec sleep 60"
  run_tester ../upload/KEEP.ZIP "$fake_path" BRISKA_UPLOAD_TIME_LIMIT=1
  expect_status 0
  expect_said "zip ran longer than 1 seconds"
  expect_bytes "upload" "$dir/before" "$dir/upload/KEEP.ZIP"
  expect_left_clean KEEP.ZIP
}
run_case archiver_over_the_time_limit case_archiver_over_the_time_limit
# An archiver whose own child ignores SIGTERM and holds its output open is stopped at the time
# limit with that child: 7z unpacks a Deflate64 entry through its standard output.
case_archivers_child_over_the_time_limit() {
  described_zip_deflate64
  fake_tool 7z "(trap '' TERM; exec sleep 60) & echo \$! >'$dir/child'; wait"
  local started=$SECONDS
  run_tester ../upload/KEEP.ZIP "$fake_path" BRISKA_UPLOAD_TIME_LIMIT=2
  expect_status 0
  expect_said "7z ran longer than 2 seconds, left as it is"
  ((SECONDS - started < 20)) || fail "the run took $((SECONDS - started)) seconds"
  local child
  child=$(cat "$dir/child")
  if kill -0 "$child" 2>/dev/null && ! grep -q '^State:[[:space:]]*Z' "/proc/$child/status"; then
    fail "the archiver's child still runs"
    kill -9 "$child"
  fi
  expect_left_clean KEEP.ZIP
}
run_case archivers_child_over_the_time_limit case_archivers_child_over_the_time_limit

# ZIPs that do not begin with a local header, as unzip and 7z read them.
zip_with_front() {
  described_wad_alone
  { printf '%b' "$1"; cat "$dir/upload/KEEP.ZIP"; } >"$dir/upload/FRONT.ZIP"
  rm "$dir/upload/KEEP.ZIP"
}
# zip refuses to update such a ZIP: it stays as it was, the description file gets the text.
check_zip_with_front() {
  zip_with_front "$1"
  cp "$dir/upload/FRONT.ZIP" "$dir/before"
  call_tester -- -d "$dir/board/description" ../upload/FRONT.ZIP
  expect_status 0
  expect_bytes "description file" "$dir/expected" "$dir/board/description"
  rm "$dir/board/description"
  expect_bytes "upload" "$dir/before" "$dir/upload/FRONT.ZIP"
  expect_left_clean FRONT.ZIP
}
run_case zip_with_a_stub_in_front check_zip_with_front 'MZ stub of a self-extractor\r\n\0\0\0'
run_case zip_with_a_spanning_marker check_zip_with_front 'PK\x07\x08'
run_case zip_with_a_pk00_marker check_zip_with_front 'PK00'
# A self-extractor whose ZIP offsets count its stub, as zip -A makes them: described like a
# ZIP, the stub kept.
case_self_extractor() {
  described_wad_alone
  { printf 'MZ self-extractor stub\r\n'; cat "$dir/upload/KEEP.ZIP"; } >"$dir/upload/KEEP.EXE"
  rm "$dir/upload/KEEP.ZIP"
  zip -q -A "$dir/upload/KEEP.EXE"
  run_tester ../upload/KEEP.EXE
  expect_status 0
  expect_said "described in FILE_ID.DIZ"
  expect_entry "$dir/upload/KEEP.EXE" FILE_ID.DIZ "$dir/expected"
  [[ $(head -c 2 "$dir/upload/KEEP.EXE") == MZ ]] || fail "the self-extractor lost its stub"
  expect_left_clean KEEP.EXE
}
run_case self_extractor case_self_extractor
# 7z and ARJ self-extractors are read behind their stubs. 7z keeps the stub when it adds
# FILE_ID.DIZ; arj would drop it, so the ARJ stays as it was and the description file gets
# the text.
self_extractor_7z() {
  (cd "$dir/src" && 7z a -sfx -bso0 -bsp0 "$dir/upload/SFX.7Z" KEEP.WAD FILE_ID.DIZ)
}
self_extractor_arj() {
  (cd "$dir/src" && arj a -je -y "$dir/src/sfx.arj" KEEP.WAD FILE_ID.DIZ >/dev/null)
  mv "$dir/src/sfx.arj" "$dir/upload/SFX.ARJ"
}
# builder | upload | what the tester says
self_extractor_cases=(
  "self_extractor_7z|SFX.7Z|KEEP.WAD described in FILE_ID.DIZ; description in the description file"
  "self_extractor_arj|SFX.ARJ|KEEP.WAD described; arj would drop the self-extractor in front of the archive, FILE_ID.DIZ not put into it; description in the description file"
)
check_self_extractor() {
  IFS='|' read -r builder upload said <<<"$1"
  doom2_wad "$dir/src/KEEP.WAD"
  dos 'behind a stub' >"$dir/src/FILE_ID.DIZ"
  { doom2_description KEEP.WAD; separator; dos 'behind a stub'; } >"$dir/expected"
  "$builder"
  local stub
  stub=$(head -c 4 "$dir/upload/$upload" | od -An -tx1)
  cp "$dir/upload/$upload" "$dir/before"
  call_tester -- -d "$dir/board/description" "../upload/$upload"
  expect_status 0
  expect_said "$upload: $said"
  expect_bytes "description file" "$dir/expected" "$dir/board/description"
  rm "$dir/board/description"
  if [[ $builder == *arj ]]; then
    expect_bytes "upload" "$dir/before" "$dir/upload/$upload"
  else
    expect_entry "$dir/upload/$upload" FILE_ID.DIZ "$dir/expected"
    [[ $(head -c 4 "$dir/upload/$upload" | od -An -tx1) == "$stub" ]] || fail "the stub was lost"
    7z t -- "$dir/upload/$upload" >/dev/null 2>&1 || fail "the updated archive does not test clean"
  fi
  expect_left_clean "$upload"
}
for row in "${self_extractor_cases[@]}"; do
  run_case "${row%%|*}" check_self_extractor "$row"
done

# A folder named FILE_ID.DIZ: a file of that name beside it would break every unpacker, so the
# archive stays as it was and the description file gets the text.
folder_diz_zip() { (cd "$dir/src" && zip -q -X -r "$dir/upload/UP.ZIP" KEEP.WAD file_id.diz/); }
folder_diz_7z() { (cd "$dir/src" && 7z a -t7z -bso0 -bsp0 "$dir/upload/UP.ZIP" KEEP.WAD file_id.diz); }
check_folder_named_file_id_diz() {
  doom2_wad "$dir/src/KEEP.WAD"
  mkdir "$dir/src/file_id.diz"
  echo 'read me' >"$dir/src/file_id.diz/README.TXT"
  doom2_description KEEP.WAD >"$dir/expected"
  "$1"
  cp "$dir/upload/UP.ZIP" "$dir/before"
  call_tester -- -d "$dir/board/description" ../upload/UP.ZIP
  expect_status 0
  expect_said "UP.ZIP: KEEP.WAD described; the archive holds a folder file_id.diz, FILE_ID.DIZ not put into the archive; description in the description file"
  expect_bytes "description file" "$dir/expected" "$dir/board/description"
  rm "$dir/board/description"
  expect_bytes "upload" "$dir/before" "$dir/upload/UP.ZIP"
  expect_left_clean UP.ZIP
}
run_case folder_named_file_id_diz_zip check_folder_named_file_id_diz folder_diz_zip
run_case folder_named_file_id_diz_7z check_folder_named_file_id_diz folder_diz_7z

# ---------------------------------------------------------------------------------------
# The command line: every option has a long name in --help; a wrong command line tests
# nothing and deletes nothing.

case_help() {
call_tester -- --help
expect_status 0
for option in --description --print --beside --directory --delete-damaged --no-prefix --help; do
  grep -q -e "$option" "$dir/out" || fail "--help does not name $option"
done
}
run_case help case_help
check_wrong_command_line() {
  # shellcheck disable=SC2086 # the words of the command line
  call_tester -- $1
  expect_status 0
  expect_said "try --help"
}
for arguments in "" "--no-such-option KEEP.ZIP" "--descr=x KEEP.ZIP"; do
  run_case "wrong_command_line_${arguments%% *}" check_wrong_command_line "$arguments"
done
# The one line begins with the tester's name unless --no-prefix is among the options, also when
# the rest of the command line is wrong.
# case | arguments | the line
line_cases=(
  "line_with_the_name|../upload/KEEP.ZIP|briska-upload-test: KEEP.ZIP: KEEP.WAD described in FILE_ID.DIZ"
  "line_without_the_name|--no-prefix ../upload/KEEP.ZIP|KEEP.ZIP: KEEP.WAD described in FILE_ID.DIZ"
  "line_without_the_name_on_a_wrong_command_line|--no-prefix --no-such-option ../upload/KEEP.ZIP|unrecognized arguments: --no-such-option (try --help; nothing tested)"
  "line_of_an_upload_named_like_the_option|-- --no-prefix|briska-upload-test: --no-prefix: not a readable file, left alone"
)
check_line() {
  IFS='|' read -r _ arguments line <<<"$1"
  described_wad_alone
  # shellcheck disable=SC2086 # the words of the command line
  call_tester -- $arguments
  expect_status 0
  expect_bytes "the line" <(printf '%s\n' "$line") "$dir/err"
}
for row in "${line_cases[@]}"; do
  run_case "${row%%|*}" check_line "$row"
done

[[ $listing == yes ]] && exit 0
((ran > 0)) || fail "no case named '$only'"
((failures == 0 && skipped > 0 && ran == 1)) && exit 77
((skipped == 0)) || echo "$skipped case(s) skipped"
finish "upload tester: every case behaved"
