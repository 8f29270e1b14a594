# The list builder's column test as an awk program, the way a board operator might write it:
# after the header line, a line that starts an entry (no space in column 1) opens a candidate,
# "WAD" must stand in columns 36 to 38 (a continuation line keeps the candidate's state), and
# an accepted line is tagged from the line after it: 'C' in column 60 for Heretic, 'X' in column
# 56 for Hexen, 'F' in column 58 for Strife, 'M' in column 57 with 'I' or ']' in column 59 for
# Doom or Doom II; that line is then judged as a first line too when it starts an entry. Each accepted line goes out cut
# to 79 characters with its tag in columns 67 to 76, with CR LF; the count goes to stderr.
BEGIN { padding = "                         " }

# Judges `line` as an entry's first line; true when it is accepted.
function judge(line) {
  if (substr(line, 1, 1) != " ") wad = 1
  if (substr(line, 36, 3) != "WAD") wad = 0
  return wad
}

NR == 1 { next }
{
  line = $0
  for (;;) {
    if (!judge(line)) next
    first = line
    sub(/\r$/, "", first)
    first = substr(first, 1, 79)
    second = ""
    got = (getline second) > 0
    if (!got) second = ""
    tag = ""
    if (substr(second, 60, 1) == "C") tag = "[HERETIC] "
    if (substr(second, 56, 1) == "X") tag = "[HEXEN]   "
    if (substr(second, 58, 1) == "F") tag = "[STRIFE]  "
    if (substr(second, 57, 1) == "M" && substr(second, 59, 1) == "I") tag = "[DOOM 1]  "
    if (substr(second, 57, 1) == "M" && substr(second, 59, 1) == "]") tag = "[DOOM 2]  "
    if (tag != "") {
      first = substr(first padding, 1, 79)
      first = substr(first, 1, 66) substr(tag, 1, length(first) - 66) substr(first, 77)
    }
    printf "%s\r\n", first
    count++
    # The line read for the tags is judged as a first line too when it starts an entry.
    if (!got || substr(second, 1, 1) == " ") next
    line = second
  }
}
END { printf "Entries = %d\n", count > "/dev/stderr" }
