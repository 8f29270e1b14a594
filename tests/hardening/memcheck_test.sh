#!/usr/bin/env bash
# valgrind's memcheck over both programs on real inputs: briska on every Freedoom WAD (the IWADs
# of the freedoom package and FreeDM's), each time with an author's FILE_ID.DIZ to carry over,
# and then again on its own output; quillor on a large listing of those descriptions. A run is
# clean when memcheck reports no error and no leak, and the program exits with status 0.
#
#   memcheck_test.sh BRISKA QUILLOR SOURCE_DIRECTORY
set -uo pipefail
briska=$(realpath "$1")
quillor=$(realpath "$2")
source_dir=$(realpath "$3")
source "$source_dir/tests/support/shell_test.sh"
need_tools valgrind python3

wads=(/usr/share/games/doom/freedoom1.wad /usr/share/games/doom/freedoom2.wad
  /usr/share/games/doom/freedm.wad)
listing_bytes=$((20 * 1024 * 1024))
memcheck=(valgrind --tool=memcheck --error-exitcode=99 --leak-check=full
  --errors-for-leak-kinds=definite,indirect,possible -q)

# Runs the command under memcheck in DIRECTORY; a failure shows valgrind's report. Every error
# and every leak makes memcheck end the run with status 99. Memory still reachable at the exit
# is no leak: the C++ runtime keeps its emergency exception pool to the end.
#   check_clean DIRECTORY COMMAND...
check_clean() {
  local directory=$1
  shift
  (cd "$directory" && exec "${memcheck[@]}" --log-file="$root/memcheck.log" "$@" >/dev/null 2>&1)
  local status=$?
  if ((status != 0)); then
    fail "$* (status $status)"
    cat "$root/memcheck.log"
  fi
}

describe="$root/describe"
mkdir "$describe"
descriptions=()
for wad in "${wads[@]}"; do
  [[ -f $wad ]] || { fail "$wad is missing (tests/install-packages.sh installs it)"; continue; }
  name=$(basename "$wad")
  fail_context=$name
  printf 'An author'"'"'s own words\r\nabout this WAD.\r\n' >"$describe/FILE_ID.DIZ"
  check_clean "$describe" "$briska" "$wad"
  check_clean "$describe" "$briska" "$wad"  # now it carries its own output over
  grep -q 'An author' "$describe/FILE_ID.DIZ" || fail "the author's text was not carried over"
  cp "$describe/FILE_ID.DIZ" "$root/$name.diz"
  descriptions+=("${name^^}=$root/$name.diz")
done

fail_context=quillor
list="$root/list"
mkdir "$list"
python3 "$source_dir/bench/make_listing.py" "$list/AREA.LST" --bytes "$listing_bytes" \
  "${descriptions[@]}" >/dev/null || fail "could not make the listing"
printf 'MASTER.LST\r\nYES\r\n1\r\nAREA.LST\r\n' >"$list/LIST.DAT"
check_clean "$list" "$quillor"
[[ -s $list/MASTER.LST && -s $list/file_id.diz ]] || fail "the master list or its description is missing"

finish "memcheck: briska on ${#wads[@]} WADs and quillor on a $((listing_bytes >> 20)) MB listing are clean"
