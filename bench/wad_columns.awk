# The list builder's column test as an awk program, the way a board operator might write it:
# after the header line, a line that starts an entry (no space in column 1) opens a candidate,
# "WAD" must stand in columns 36 to 38 (a continuation line keeps the candidate's state), and
# an accepted line is tagged from the line after it: 'C' in column 60 for Heretic, 'M' in
# column 57 with 'I' or ']' in column 59 for Doom or Doom II. Each accepted line goes out cut
# to 79 characters with its tag in columns 67 to 76, with CR LF; the count goes to stderr.
BEGIN { padding = "                         " }
NR == 1 { next }
{
  if (substr($0, 1, 1) != " ") wad = 1
  if (substr($0, 36, 3) != "WAD") wad = 0
  if (!wad) next
  first = $0
  sub(/\r$/, "", first)
  first = substr(first, 1, 79)
  second = ""
  if ((getline second) <= 0) second = ""
  tag = ""
  if (substr(second, 60, 1) == "C") tag = "[HERETIC] "
  if (substr(second, 57, 1) == "M" && substr(second, 59, 1) == "I") tag = "[DOOM 1]  "
  if (substr(second, 57, 1) == "M" && substr(second, 59, 1) == "]") tag = "[DOOM 2]  "
  if (tag != "") {
    first = substr(first padding, 1, 79)
    first = substr(first, 1, 66) substr(tag, 1, length(first) - 66) substr(first, 77)
  }
  printf "%s\r\n", first
  count++
}
END { printf "Entries = %d\n", count > "/dev/stderr" }
