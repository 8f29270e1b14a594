#!/usr/bin/env bash
# The zip for Windows boards: BRISKA.EXE, QUILLOR.EXE, BOARD-LISTING.EXE and READ.ME and nothing
# else; READ.ME is DOS text in code page 437 (here plain ASCII) with CR LF line ends; the programs
# are 64-bit console programs that need no DLL beyond those that come with Windows.
#
#   package_test.sh ZIP
export LC_ALL=C
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/shell_test.sh"
need_tools unzip x86_64-w64-mingw32-objdump od

zip=${1:?the zip of the Windows build}
unzip -q -d "$root/zip" "$zip" || fail "cannot unpack $zip"

names=$(cd "$root/zip" && find . -mindepth 1 | sed 's|^\./||' | sort | tr '\n' ' ')
[[ $names == "BOARD-LISTING.EXE BRISKA.EXE QUILLOR.EXE READ.ME " ]] || fail "the zip holds: $names"

readme=$root/zip/READ.ME
[[ -s $readme ]] || fail "READ.ME is empty"
# Every LF follows a CR, every CR precedes an LF, and the text ends with a line end.
[[ $(tr -cd '\n' <"$readme" | wc -c) == $(tr -cd '\r' <"$readme" | wc -c) ]] ||
  fail "READ.ME has line ends other than CR LF"
grep -q $'[^\r]$' "$readme" && fail "READ.ME has a line without CR before its LF"
[[ $(tail -c 2 "$readme" | od -An -c | tr -d ' ') == '\r\n' ]] || fail "READ.ME does not end with CR LF"
LC_ALL=C grep -q $'[^\t\r -~]' "$readme" && fail "READ.ME holds a byte outside printable ASCII"

for program in BRISKA.EXE QUILLOR.EXE BOARD-LISTING.EXE; do
  headers=$(x86_64-w64-mingw32-objdump -p "$root/zip/$program") || fail "$program is no PE file"
  grep -q '^Magic[[:space:]]*020b' <<<"$headers" || fail "$program is not a 64-bit program"
  grep -q '^Subsystem[[:space:]]*00000003' <<<"$headers" || fail "$program is not a console program"
  dlls=$(awk '/DLL Name:/ {print $3}' <<<"$headers" | sort | tr '\n' ' ')
  [[ $dlls == "KERNEL32.dll msvcrt.dll " ]] || fail "$program needs the DLLs $dlls"
done

finish "the Windows zip holds the two programs and READ.ME"
