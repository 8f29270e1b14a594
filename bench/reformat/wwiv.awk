# WWIV's list as the listing layout: "#N name" and the first line from column 19, further lines
# indented by 18.
BEGIN { print "WWIV file list\r" }
NR <= 4 { next }
/^#/ { printf "%-33s%s\r\n", substr($0, 6, 12), substr($0, 19); next }
{ printf "%33s%s\r\n", "", substr($0, 19) }
