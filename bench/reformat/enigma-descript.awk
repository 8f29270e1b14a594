# ENiGMA's DESCRIPT.ION as the listing layout: "NAME", then the description's lines, written
# with \n between them, up to the byte 0x04.
BEGIN { print "ENiGMA DESCRIPT.ION\r" }
{
  end = index($0, "\"" " ")
  name = substr($0, 2, end - 2)
  text = substr($0, end + 2)
  sub(/(\\n)*\004.*$/, "", text)
  count = split(text, lines, /\\n/)
  printf "%-33s%s\r\n", name, lines[1]
  for (i = 2; i <= count; i++) printf "%33s%s\r\n", "", lines[i]
}
