# Synchronet's text list as the listing layout: its lines already hold the name, size and date
# in columns 1 to 33 and the description from column 34; the footer line goes.
BEGIN { print "Synchronet file list\r" }
/ bytes in [0-9]+ files$/ { next }
{ printf "%s\r\n", $0 }
