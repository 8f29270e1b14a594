# Synchronet's JSON list as the listing layout: the name, then the lines of "extdesc" (its
# \r\n escapes) from column 34.
BEGIN { print "Synchronet JSON file list\r" }
/^        "name": / { name = substr($0, 18, length($0) - 19); next }
/^        "extdesc": / {
  text = substr($0, 22, length($0) - 23)
  sub(/^\\n/, "", text)
  count = split(text, lines, /\\r\\n/)
  printf "%-33s%s\r\n", name, lines[1]
  for (i = 2; i <= count; i++) printf "%33s%s\r\n", "", lines[i]
}
