#!/usr/bin/env bash
# Tries the project on a fresh Debian 12, as a newcomer and a board operator would. Makes a
# minimal Debian 12 (debootstrap's minbase, from the Debian archive that this machine's apt
# uses), copies the project into it (with the shared data beside it, as CI has it), and in it
# runs:
#
#   - the README's two commands, `bash demo/run.sh` and `bash tests/run.sh`, as root (which
#     installs what they need);
#   - the same two as an ordinary user, in the POSIX locale (no LANG, no LC_*), in a copy of the
#     project of the user's own;
#   - the board operator's path of docs/boards.md on a second fresh Debian 12: the packages its
#     section 1 names, the Debian package built and installed as it says, briska on
#     freedoom2.wad, the upload tester on a ZIP of it, board-listing on a real Synchronet
#     export, and quillor on the listing that makes.
#
# Prints one line per step with its time and result, and the end of the log of a step that
# failed. Ends with status 1 when a step failed, 0 when all passed or when this machine cannot
# make a fresh Debian (it needs root, debootstrap, chroot and a private mount namespace), which
# it then says. The Debian trees are made in a scratch directory below /var/tmp and removed at
# the end; it installs nothing on this machine but debootstrap and git when they are missing.
#
#   bash tests/fresh/run.sh          all of the above (FRESH_KEEP=DIR: in DIR, kept)
#   bash tests/fresh/run.sh --ci     instead, the project's whole CI (.ci/run) in a fresh
#                                    Debian 12, as root: the check that it needs nothing
#                                    that only happens to be installed here (10 minutes on
#                                    13 cores; CI does not run this)
set -uo pipefail
# The whole script is read before it runs (one group, up to its last line): a change to it made
# while it runs, for minutes, does not change what the run does.
{
top=$(cd "$(dirname "$0")/../.." && pwd)
mode=${1:-all}
[[ $mode == all || $mode == --ci ]] || { echo "usage: tests/fresh/run.sh [--ci]" >&2; exit 2; }
suite=bookworm

skip() {
  echo "fresh: SKIP: no fresh Debian 12 here: $*"
  exit 0
}

# --- Can this machine make one? ----------------------------------------------------------
[[ -z ${FRESH_DEBIAN-} ]] || skip "this is one already"
((EUID == 0)) || skip "debootstrap and chroot need root"
for tool in chroot unshare mount; do
  command -v "$tool" >/dev/null || skip "$tool is missing"
done
bash "$top/tests/install-packages.sh" --fresh || skip "debootstrap or git cannot be installed"
why=$(unshare -m --propagation private true 2>&1) ||
  skip "this machine refuses a private mount namespace (${why:-no reason given})"
# The Debian archive this machine's apt takes bookworm from, and its other suites there
# (updates, security), so that the fresh system gets what this one would.
mapfile -t archives < <(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' \
  'Created-By: Packages' 2>/dev/null | awk -v suite="$suite" \
  '$2 == suite || index($2, suite "-") == 1' | sort -u)
mirror=
for line in "${archives[@]}"; do
  [[ ${line#* } == "$suite" ]] && mirror=${line%% *}
done
[[ -n $mirror ]] || skip "this machine's apt takes no $suite from any Debian archive"

if [[ -n ${FRESH_KEEP-} ]]; then
  # FRESH_KEEP=DIR: the trees and the logs of the steps are made in DIR and kept.
  work=$FRESH_KEEP
  mkdir "$work" || exit 1
else
  work=$(mktemp -d /var/tmp/fresh-debian.XXXXXX)
  # Nothing is mounted in the trees out here: their mounts live in the namespace of each step.
  trap 'rm -rf --one-file-system "$work"' EXIT
fi
logs=$work/logs
mkdir "$logs"
failed=0
steps=0

# step NAME COMMAND...: runs one step with its output in a log of its own and prints its line:
# the time it took and ok or FAILED, and for a failure the end of its log.
step() {
  local name=$1 started ended status log
  shift
  steps=$((steps + 1))
  log=$logs/$steps.log
  started=$(date +%s)
  "$@" </dev/null >"$log" 2>&1
  status=$?
  ended=$(date +%s)
  if ((status == 0)); then
    printf 'fresh: %-62s %5ss  ok\n' "$name" $((ended - started))
  else
    printf 'fresh: %-62s %5ss  FAILED (status %s)\n' "$name" $((ended - started)) "$status"
    tail -n 60 "$log" | sed 's/^/    | /'
    failed=$((failed + 1))
  fi
  return $status
}

# in_debian ROOT USER COMMAND: runs the shell command in the Debian tree ROOT as USER (root
# or the ordinary user "sysop"), with /proc, /dev and /sys as a booted machine has them and
# an environment as a login would give: root's with a UTF-8 locale, as a container's or CI's
# often is, the user's with none at all, the POSIX locale.
in_debian() {
  local tree=$1 user=$2 command=$3
  unshare -m --propagation private --fork --pid bash -c '
    tree=$1 user=$2 command=$3
    mount -t proc proc "$tree/proc" && mount --rbind /dev "$tree/dev" &&
      mount --rbind /sys "$tree/sys" || exit 125
    if [[ $user == root ]]; then
      exec chroot "$tree" /usr/bin/env -i HOME=/root LANG=C.UTF-8 FRESH_DEBIAN=1 \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        /bin/bash -c "$command"
    fi
    exec chroot --userspec="$user:$user" "$tree" /usr/bin/env -i HOME="/home/$user" \
      USER="$user" LOGNAME="$user" FRESH_DEBIAN=1 PATH=/usr/local/bin:/usr/bin:/bin \
      /bin/bash -c "cd && $command"' _ "$tree" "$user" "$command"
}

# make_debian ROOT: a minimal Debian 12 in ROOT, with the sources and name service of this
# machine, and an ordinary user "sysop".
make_debian() {
  local tree=$1 line
  debootstrap --variant=minbase "$suite" "$tree" "$mirror" || return 1
  : >"$tree/etc/apt/sources.list"
  for line in "${archives[@]}"; do
    echo "deb ${line%% *} ${line#* } main" >>"$tree/etc/apt/sources.list"
  done
  # This machine's apt may read an archive snapshot whose Release files are past their date.
  if [[ $(apt-config dump Acquire::Check-Valid-Until) == *'"false"'* ]]; then
    echo 'Acquire::Check-Valid-Until "false";' >"$tree/etc/apt/apt.conf.d/80fresh-snapshot"
  fi
  cp /etc/resolv.conf "$tree/etc/resolv.conf"
  chroot "$tree" useradd --create-home --shell /bin/bash sysop
}

# The data taken from other projects, which the tests read from "shared" beside the repository
# (SHARED_DATA, else beside this tree or, in a linked git worktree, beside the main work tree),
# as cmake/shared_data.cmake finds it. Empty when this machine has none.
shared=${SHARED_DATA:-$top/../shared}
if [[ ! -d $shared ]] && common=$(git -C "$top" rev-parse --path-format=absolute \
  --git-common-dir 2>/dev/null) && [[ $common == */.git ]]; then
  shared=${common%/.git}/../shared
fi
[[ -d $shared ]] || shared=

# copy_project DESTINATION OWNER: the project's files as a clone has them (tracked files, as
# they are in the work tree), owned by OWNER; and the shared data beside them, as in CI, where
# this machine has it (read only, as there).
copy_project() {
  local destination=$1 owner=$2
  mkdir -p "$destination"
  (cd "$top" && git ls-files -z --cached --others --exclude-standard |
    tar --null --files-from=- -cf - ) | tar -C "$destination" -xf - || return 1
  chown -R "$owner" "$destination"
  [[ -z $shared ]] || cp -a "$shared/." "$(dirname "$destination")/shared"
}

# finish: the closing line, and the status: 1 when a step failed.
finish() {
  echo "fresh: $((steps - failed)) of $steps steps passed"
  ((failed == 0))
  exit $?
}

# --- The Debian trees -------------------------------------------------------------------
machine=$work/machine
step "make a fresh Debian 12 (debootstrap minbase, $suite)" make_debian "$machine" || finish

if [[ $mode == --ci ]]; then
  step "copy the project in, for root" copy_project "$machine/root/briska-quillor" 0:0
  step "as root: bash .ci/run (CI=true)" in_debian "$machine" root \
    'cd /root/briska-quillor && CI=true bash .ci/run'
  finish
fi

# The board's machine is a second one just as fresh: it gets only what docs/boards.md names.
board=$work/board
step "copy it for the board operator's machine" cp -a "$machine" "$board"

# --- The README's two commands, as root, then as an ordinary user --------------------------
step "copy the project in, for root" copy_project "$machine/root/briska-quillor" 0:0
step "as root: bash demo/run.sh" in_debian "$machine" root \
  'cd /root/briska-quillor && bash demo/run.sh'
step "as root: bash tests/run.sh" in_debian "$machine" root \
  'cd /root/briska-quillor && bash tests/run.sh'
user_id=$(chroot "$machine" id -u sysop):$(chroot "$machine" id -g sysop)
step "copy the project in, for the user" \
  copy_project "$machine/home/sysop/briska-quillor" "$user_id"
step "as a user, POSIX locale: bash demo/run.sh" in_debian "$machine" sysop \
  'cd briska-quillor && bash demo/run.sh'
step "as a user, POSIX locale: bash tests/run.sh" in_debian "$machine" sysop \
  'cd briska-quillor && bash tests/run.sh'

# --- The board operator's path of docs/boards.md ------------------------------------------
step "copy the project in, for the board's machine" \
  copy_project "$board/root/briska-quillor" 0:0
# The packages as the guide's section 1 names them, on its "sudo apt install" line.
packages=$(sed -n 's/^sudo apt install \(g++ .*\)$/\1/p' "$top/docs/boards.md")
step "board: apt install ${packages:-(docs/boards.md names none)}" in_debian "$board" root \
  "[[ -n '$packages' ]] && apt-get update -qq && apt-get install -y $packages"
# Its build commands, the shell block of section 1 that begins with "cmake -S", as they stand.
build_commands=$(awk '/^## 1\./ { in_part = 1 } /^## 2\./ { in_part = 0 }
  in_part && fence && /^cmake -S / { block = 1 }
  block && /^```$/ { block = 0; exit }
  { fence = in_part && /^```sh$/ } block' "$top/docs/boards.md")
step "board: build the Debian package as section 1 says" in_debian "$board" root \
  "cd /root/briska-quillor && set -e && $build_commands"
step "board: apt install ./build/briska-quillor_1.1b_*.deb" in_debian "$board" root \
  'cd /root/briska-quillor && apt-get install -y ./build/briska-quillor_1.1b_*.deb &&
   test -x /usr/libexec/briska-quillor/briska-upload-test'
step "board: a WAD to describe (package freedoom)" in_debian "$board" root \
  'apt-get install -y freedoom && install -d -o sysop -g sysop /srv/bbs &&
   cp /usr/share/games/doom/freedoom2.wad /srv/bbs/ && chown sysop: /srv/bbs/freedoom2.wad'
# A real Synchronet export (board-exports/ of the shared data) and the master list it must give.
if [[ -n $shared ]]; then
  cp -a "$shared/board-exports/synchronet/DOOM.TXT" \
    "$top/tests/board_listing/master-lists/synchronet/DOOM.TXT.LST" "$board/srv/bbs/"
  chown "$(chroot "$board" id -u sysop)" "$board/srv/bbs/DOOM.TXT"
fi
# The installed programs, as the board's user.
step "board: briska FREEDOOM2.WAD, as the board's user" in_debian "$board" sysop '
  set -e; mkdir /srv/bbs/upload && cd /srv/bbs/upload
  cp ../freedoom2.wad FREEDOOM2.WAD && briska FREEDOOM2.WAD
  printf "\376 WAD Filename    : FREEDOOM2.WAD\r\n\376 Version         : DOOM ][\r\n" >expected
  cmp -n "$(wc -c <expected)" expected FILE_ID.DIZ
  grep -qxF "$(printf "\376 Described by BRISKA v1.1b\r")" FILE_ID.DIZ'
step "board: briska-upload-test on a ZIP of it, as the board's user" in_debian "$board" sysop '
  set -e; mkdir /srv/bbs/try && cd /srv/bbs/try
  cp ../freedoom2.wad KEEP.WAD && printf "An author\r\n" >file_id.diz
  zip -q KEEP.ZIP KEEP.WAD file_id.diz && rm KEEP.WAD file_id.diz
  cd / && /usr/libexec/briska-quillor/briska-upload-test /srv/bbs/try/KEEP.ZIP
  python3 -c "import sys, zipfile
text = zipfile.ZipFile(sys.argv[1]).read(\"FILE_ID.DIZ\")
assert text.startswith(b\"\xfe WAD Filename    : KEEP.WAD\r\n\"), text[:40]
assert text.endswith(b\"Original DIZ:\" + b\"\xc4\" * 19 + b\"\r\nAn author\r\n\"), text[-40:]
" /srv/bbs/try/KEEP.ZIP'
if [[ -z $shared ]]; then
  echo "fresh: SKIP: board-listing and quillor on a real export: this machine has no shared" \
    "data (the board packages' exports, data taken from other projects) beside the repository"
  finish
fi
step "board: board-listing --format synchronet, a real export" in_debian "$board" sysop '
  cd /srv/bbs && board-listing --format synchronet --output DOOM.LST DOOM.TXT'
step "board: quillor, its master list byte for byte" in_debian "$board" sysop '
  set -e; cd /srv/bbs && printf "ALLWADS.TXT\r\nYES\r\n1\r\nDOOM.LST\r\n" >LIST.DAT
  quillor >quillor.log && grep -q "^Entries = [1-9]" quillor.log && cmp ALLWADS.TXT DOOM.TXT.LST'

finish
}
