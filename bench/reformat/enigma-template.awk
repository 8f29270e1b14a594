# ENiGMA's list export with the one-line template as the listing layout: the name from column 1
# and the description from column 34; the line of the bare indent after each description goes.
BEGIN { print "ENiGMA list export\r" }
NR <= 11 { next }
{ sub(/\r$/, "") }
/^                                 $/ || $0 == "" { next }
/^ / { printf "%s\r\n", $0; next }
{ printf "%-33s%s\r\n", substr($0, 1, 14), substr($0, 34) }
