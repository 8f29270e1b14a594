#!/bin/bash
# The cases about names that differ only in case (quillor's, board-listing's), run with their
# scratch directories on a file system that ignores case: a small exFAT image, mounted through
# a loop device and FUSE in a mount namespace of the test's own, so that the mount is never
# seen outside it. The cases
# find out for themselves that their directory ignores case, and expect what such a directory
# asks for.
#
#   case_folding_test.sh END_TO_END_TESTS [CASES]
#
# CASES is the test program's filter of the cases to run (quillor's by default).
# QUILLOR_PROGRAM and BOARD_LISTING_PROGRAM, when set, name the programs that the cases run
# (through PROGRAM_RUNNER, as in the other end-to-end tests). Ends with status 77 (skipped)
# where the image cannot be mounted: only root may set up a loop device, and a machine may have none, or no FUSE; and
# for the Windows programs, which ignore case wherever they run.

export LC_ALL=C
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/shell_test.sh"
need_tools unshare mount umount truncate

if [[ ${1-} != --in-namespace ]]; then
  tests=$(realpath "${1:?the end-to-end test program}")
  # The cases of the suite that ask whether their directory ignores case.
  cases=${2:-'QuillorRuns.*WhereTheDirectoryIgnoresCase'}
  if [[ ${PROGRAMS_PLATFORM-} == windows ]]; then
    echo "SKIP: the Windows programs take names that differ only in case for one name on any" \
      "file system, as the plain end-to-end run of these cases shows; this run is about the" \
      "POSIX programs, which must ask the directory"
    exit 77
  fi
  skip() {
    echo "SKIP: no file system that ignores case could be mounted: $*"
    exit 77
  }
  ((EUID == 0)) || skip "the exFAT image needs a loop device, which only root may set up"
  # In /usr/sbin and /sbin, which root's search path holds.
  need_tools losetup mkfs.exfat mount.exfat-fuse
  [[ -c /dev/fuse ]] || skip "this machine has no /dev/fuse"
  why=$(why_no_private_tmpfs)
  [[ -z $why ]] || skip "$why"
  truncate -s 8M "$root/exfat.img"
  mkfs.exfat "$root/exfat.img" >/dev/null || skip "mkfs.exfat failed"
  "${private_mounts[@]}" bash "$here/case_folding_test.sh" --in-namespace "$tests" \
    "$root/exfat.img" "$cases"
  exit $?
fi

tests=$2
image=$3
cases=$4
mkdir "$root/mount"
device=$(losetup --find --show "$image" 2>&1) || {
  echo "SKIP: no loop device could be set up here ($device)"
  exit 77
}
trap 'umount "$root/mount" 2>/dev/null; losetup -d "$device"
      chmod -R u+rwX "$root" 2>/dev/null; rm -rf "$root"' EXIT
mount.exfat-fuse -o uid=0,gid=0 "$device" "$root/mount" >/dev/null 2>&1 || {
  echo "SKIP: the exFAT image could not be mounted through FUSE here"
  exit 77
}
# What the cases rely on: the two spellings lead to one file.
touch "$root/mount/case-probe"
[[ -e $root/mount/CASE-PROBE ]] || fail "the exFAT mount tells case apart"
rm -f "$root/mount/case-probe"

TMPDIR=$root/mount "$tests" --gtest_filter="$cases" --gtest_brief=1 || fail "the cases failed"
finish "the case-folding cases ($cases) pass on exFAT"
