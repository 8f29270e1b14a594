#!/usr/bin/env bash
# The manual pages: they render without a single warning (man-db on a UTF-8 and on a plain
# ASCII terminal, groff typesetting), whatis can read their NAME line, they have the sections
# a reader looks for, and their examples are what the programs really do: the description
# shown in briska(1) is briska's output for a WAD built to match it, and the master-list line
# shown in quillor(1) is what quillor makes of the listing shown above it.
#
#   man_pages_test.sh MAN_DIRECTORY BRISKA QUILLOR MAKE_WAD
set -u
man_dir=$1
briska=$2
quillor=$3
make_wad=$4

# shellcheck source=../support/shell_test.sh
source "$(dirname "$0")/../support/shell_test.sh"
need_tools man groff lexgrog col iconv python3


# render PAGE: the page as a UTF-8 terminal of 80 columns shows it, without overstriking (col too
# reads it as UTF-8, whatever the locale of the run).
render() { LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$1" 2>/dev/null | LC_ALL=C.UTF-8 col -bx; }
# Code page 437 text with CR LF as UTF-8 lines without trailing spaces.
as_utf8() { tr -d '\r' | iconv -f CP437 -t UTF-8 | sed 's/ *$//'; }

for page in briska.1 quillor.1 briska-upload-test.1 board-listing.1; do
  file=$man_dir/$page
  [[ -f $file ]] || { fail "$page: missing"; continue; }
  # Each way of rendering, with every warning on; any output on standard error fails.
  renderings=(
    "man, UTF-8|env LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -E UTF-8 -l $file"
    "man, ASCII|env LC_ALL=C MANWIDTH=80 man --warnings=w -l $file"
    "groff, typeset|groff -man -ww -z -Tps $file"
    "groff, UTF-8|groff -man -ww -z -Tutf8 $file"
  )
  for row in "${renderings[@]}"; do
    how=${row%%|*}
    # shellcheck disable=SC2086 # the command line of the table row
    warnings=$(${row#*|} 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "$page ($how) warns: $warnings"
  done
  whatis=$(lexgrog "$file" 2>&1) || fail "$page: lexgrog cannot read the NAME section: $whatis"
  [[ $whatis == *": \"${page%.1} - "* ]] || fail "$page: whatis line is '$whatis'"
  text=$(render "$file")
  for section in NAME SYNOPSIS DESCRIPTION FILES "EXIT STATUS" NOTES EXAMPLES AUTHORS COPYRIGHT \
    "SEE ALSO"; do
    grep -qx "$section" <<<"$text" || fail "$page: no $section section"
  done
done

# What a reader looks up: every message of the programs and the listing's columns and tags.
# page | text (compared with runs of white space squeezed, as the page may break lines)
phrase_cases=(
  "briska.1|Not enough params..  Syntax: BRISKA.EXE WADFILE.NAM"
  "briska.1|■ Could not open wadfile!"
  "briska.1|■ Invalid WAD signature!"
  "briska.1|■ Invalid WAD directory!"
  "briska.1|■ Invalid ZIP directory!"
  "briska.1|Could not open BRISKA.TMP for write!"
  "briska.1|Could not read FILE_ID.DIZ!"
  "briska.1|Could not write BRISKA.TMP!"
  "briska.1|■ Described by BRISKA v1.1b"
  "quillor.1|File Not Found.  [ABORTING]"
  "quillor.1|Runtime error nnn at xxxx:yyyy."
  "quillor.1|from column 1 and the first line of its description from column 34"
  "quillor.1|columns 36 to 38"
  "quillor.1|column 54 on"
  "quillor.1|[DOOM 1]"
  "quillor.1|[DOOM 2]"
  "quillor.1|[HERETIC]"
  "quillor.1|are written into columns 67 to 76"
  "briska.1|only 10 lines of 45 columns"
  "briska.1|takes 15 lines before the uploader's text"
  "briska-upload-test.1|only 10 lines of 45 columns"
  "briska-upload-test.1|--description=file"
  "briska-upload-test.1|--print"
  "briska-upload-test.1|--beside"
  "briska-upload-test.1|--directory=dir"
  "briska-upload-test.1|--delete-damaged"
  "briska-upload-test.1|--no-prefix"
  "briska-upload-test.1|BRISKA_UPLOAD_WAD_LIMIT"
  "board-listing.1|from column 1 and the first line of its description from column 34"
  "board-listing.1|in code page 437 with CR LF line ends"
  "board-listing.1|synchronet"
  "board-listing.1|synchronet-json"
  "board-listing.1|mystic"
  "board-listing.1|wwiv"
  "board-listing.1|enigma-descript"
  "board-listing.1|enigma-template"
  "board-listing.1|Mystic keeps 50 characters of each line"
  "board-listing.1|WWIV 55 characters of the first non-empty line"
  "board-listing.1|Synchronet at most 5000 bytes"
  "board-listing.1|--output LISTING"
  "board-listing.1|on any failure LISTING keeps yesterday's listing"
  "board-listing.1|An empty export, which some packages write for an area without files, is an empty listing"
  "board-listing.1|-h, --help"
  "board-listing.1|-V, --version"
  "briska.1|Copyright © 2026 the briska and quillor authors. Released under the MIT licence"
  "quillor.1|Copyright © 2026 the briska and quillor authors. Released under the MIT licence"
  "briska-upload-test.1|Copyright © 2026 the briska and quillor authors. Released under the MIT licence"
  "board-listing.1|Copyright © 2026 the briska and quillor authors. Released under the MIT licence"
)
squeeze() { tr -s ' \n' '  '; }
for row in "${phrase_cases[@]}"; do
  page=${row%%|*}
  phrase=${row#*|}
  text=$(render "$man_dir/$page" | squeeze)
  [[ $text == *"$(squeeze <<<"$phrase" | sed 's/ $//')"* ]] || fail "$page does not say '$phrase'"
done

# briska(1): the example description, from its first line to the uploader's line.
shown=$(render "$man_dir/briska.1" | sed -n '/^ *■ WAD Filename/,/^ *Keep of the Damned/p' | sed 's/^ *//; s/ *$//')
work=$root/briska
mkdir "$work"
python3 "$make_wad" "$work/KEEP.WAD" PWAD MAP01 D_RUNNIN D_STALKS THINGS:1,2,3,4,11,11,11,11,11,11
printf 'Keep of the Damned, by its author\r\n' >"$work/FILE_ID.DIZ"
(cd "$work" && "$briska" KEEP.WAD </dev/null >/dev/null) || fail "briska failed on the example WAD"
made=$(as_utf8 <"$work/FILE_ID.DIZ")
[[ -n $shown && $shown == "$made" ]] ||
  fail "briska(1) shows a description that briska does not write:
$(diff <(echo "$shown") <(echo "$made"))"

# quillor(1): the listing below its ruler, and the master-list line it gives.
text=$(render "$man_dir/quillor.1")
listing=$(sed -n '/^1234567890/,/^$/p' <<<"$text" | sed '1d;$d')
shown=$(sed -n '/gives this line of the master list/,$p' <<<"$text" | sed -n '3p' | sed 's/ *$//')
work=$root/quillor
mkdir "$work"
printf 'LIST.TXT\r\nNO\r\n1\r\nBOARD.LST\r\n' >"$work/LIST.DAT"
sed 's/$/\r/' <<<"$listing" | iconv -f UTF-8 -t CP437 >"$work/BOARD.LST" || fail "the listing is no code page 437"
(cd "$work" && "$quillor" </dev/null >/dev/null) || fail "quillor failed on the example listing"
made=$(as_utf8 <"$work/LIST.TXT" 2>/dev/null)
[[ -n $shown && $shown == "$made" ]] ||
  fail "quillor(1) shows a master-list line that quillor does not write:
shown: '$shown'
made:  '$made'"
length=$(tr -d '\r\n' <"$work/LIST.TXT" 2>/dev/null | wc -c)
((length == 79)) || fail "the example master-list line is $length characters long, not 79"

finish "manual pages: render cleanly and show what the programs do"
