# Mystic's all-files list as the listing layout: a name alone on its line, then its size line
# with the description from column 28, further lines indented by 27.
BEGIN { print "Mystic all-files list\r" }
/^-------------------------------------------------------------------------------$/ {
  body = !body; next
}
!body { next }
/^[^ ]/ { name = $0; next }
name != "" { printf "%-33s%s\r\n", name, substr($0, 28); name = ""; next }
{ printf "%33s%s\r\n", "", substr($0, 28) }
