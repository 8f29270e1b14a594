#!/usr/bin/env bash
# Shows a description in a board listing the way the board software does: a header line, then
# the archive's name from column 1 with the description's first line from column 34, and every
# further line of the description indented to column 34. Lines end with CR LF.
#   make_listing.sh FILE_ID.DIZ KEEP.ZIP > DOOM.LST
set -euo pipefail
description=$1
archive=$2
export LC_ALL=C  # the description is code page 437: count bytes, not characters
printf 'Doom and Doom II levels - file area 7\r\n'
tr -d '\r' <"$description" | awk -v name="$archive" '
  NR == 1 { printf "%-33s%s\r\n", name, $0; next }
          { printf "%33s%s\r\n", "", $0 }'
