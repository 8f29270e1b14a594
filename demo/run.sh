#!/usr/bin/env bash
# Builds both programs and runs them on the demo upload in a scratch copy, the way a board
# would: briska describes KEEP.WAD next to its author's FILE_ID.DIZ, then quillor builds the
# master list from a board listing that shows that description.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build-demo}
# The compiler, CMake and Ninja, installed first when they are missing (that needs root).
bash "$top/tests/install-packages.sh" --demo
# Only the two programs: no tests, so no GoogleTest.
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --parallel --target briska quillor >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The programs write code page 437 with CR LF; show it as this terminal's text.
show() { tr -d '\r' | iconv -f CP437 -t UTF-8; }

cp "$top/demo/KEEP.WAD" "$top/demo/FILE_ID.DIZ" "$work/"
echo "=== briska KEEP.WAD (console)"
(cd "$work" && "$build/wad_description/briska" KEEP.WAD) | show
echo "=== FILE_ID.DIZ as briska left it"
show < "$work/FILE_ID.DIZ"

# The board files the upload as KEEP.ZIP and shows its description in the listing of its file
# area; a second area holds a Heretic level and two other files. quillor builds the master list.
cp "$top/demo/list/LIST.DAT" "$top/demo/list/OTHER.LST" "$work/"
bash "$top/demo/list/make_listing.sh" "$work/FILE_ID.DIZ" KEEP.ZIP > "$work/DOOM.LST"
echo "=== DOOM.LST, the board's listing of that file area"
show < "$work/DOOM.LST"
echo "=== quillor (console), with LIST.DAT:"
show < "$work/LIST.DAT"
echo "---"
(cd "$work" && "$build/wad_list/quillor") | show
echo "=== MASTER.LST"
show < "$work/MASTER.LST"
echo "=== file_id.diz of the master list"
show < "$work/file_id.diz"
