#!/usr/bin/env bash
# Builds both programs and runs them on the demo upload in a scratch copy, the way a board
# would: briska describes KEEP.WAD next to its author's FILE_ID.DIZ, then quillor builds the
# master list from a board listing that shows that description.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build-demo}
# The compiler, CMake and Ninja, installed first when they are missing (that needs root).
bash "$top/tests/install-packages.sh" --demo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Only the programs: no tests, so no GoogleTest. The build's output is shown only when it fails
# (Ninja prints the compiler's errors on standard output).
if ! { cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
         -DBUILD_TESTING=OFF &&
       cmake --build "$build" --parallel --target briska quillor board-listing; } \
     >"$work/build.log" 2>&1; then
  cat "$work/build.log"
  echo "demo: the build failed; its output is above" >&2
  exit 1
fi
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

echo "=== The programs"
echo "briska:        $build/wad_description/briska"
echo "quillor:       $build/wad_list/quillor"
echo "board-listing: $build/board_listing/board-listing"
echo "To describe a WAD of your own, run briska in a directory of your choice: it writes"
echo "FILE_ID.DIZ there, keeping the text of a FILE_ID.DIZ that is there already below its own:"
echo "  cd /path/to/a/scratch/directory && $build/wad_description/briska YOUR.WAD"
