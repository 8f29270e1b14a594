#!/usr/bin/env bash
# The benchmark of briska and quillor against the tools a board operator would use instead.
#
#   bench/run.sh            the full run: several repetitions on the full-size inputs
#   bench/run.sh --small    the quick run: everything once, on small inputs (for CI)
#   bench/run.sh --reps N   the full run with N repetitions of every command
#
# It installs the Debian packages it needs when they are missing (as root), builds both
# programs in build-bench/, makes its inputs (bench/make_inputs.sh) in a temporary directory
# that it removes at the end, runs each program and its peers alternately, and prints the medians, their ratios, the
# peak memory and the instruction counts. The figures decide nothing: the exit status is 0
# when every command worked and non-zero when one failed.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
bench=$top/bench
build=$top/build-bench

mode=full
reps=
while [ $# -gt 0 ]; do
  case $1 in
    --small) mode=small ;;
    --reps) reps=$2; shift ;;
    -h | --help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "bench/run.sh: unknown option $1 (try --help)" >&2; exit 2 ;;
  esac
  shift
done

# Input sizes and repetitions of each mode.
if [ "$mode" = small ]; then
  huge_lumps=100000        # (c), cut down
  textmap_bytes=5000000    # (e), cut down
  listing_bytes=4000000    # the timed listing, cut down
  export_bytes=2000000     # the files of each board export, cut down
  wad_reps=${reps:-1}
  listing_reps=${reps:-1}
  solid_mib=20             # (j), cut down
  solid_reps=${reps:-1}
  warm_up=no
else
  huge_lumps=1000000
  textmap_bytes=50000000   # 50 MB
  listing_bytes=100000000  # 100 MB
  export_bytes=30000000    # 30 MB of listing, written as each board's export
  wad_reps=${reps:-31}
  listing_reps=${reps:-11}
  solid_mib=1000           # (j): 1000 MiB
  solid_reps=${reps:-3}
  warm_up=yes
fi
many_entries=65536         # (i), the most entries the tester lists
large_lumps=65535          # (b)
large_things=32768
small_listing_bytes=1000000

say() { printf '%s\n' "$*" >&2; }
fail() { say "bench/run.sh: $*"; exit 1; }

# ---------------------------------------------------------------------------------------------
# Packages: the build tools and the peers, installed (as root) when missing.
bash "$top/tests/install-packages.sh" --bench
deutex=/usr/games/deutex
freedoom2=/usr/share/games/doom/freedoom2.wad

# ---------------------------------------------------------------------------------------------
# Build: the two programs in release mode, and the timer.
say "Building in $build"
build_log=$(mktemp)
if ! { cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release &&
  cmake --build "$build" --target briska quillor board-listing; } > "$build_log" 2>&1; then
  cat "$build_log" >&2
  rm -f "$build_log"
  fail "the build failed"
fi
rm -f "$build_log"
g++ -O2 -Wall -Wextra -o "$build/bench_timer" "$bench/timer.cpp"
briska=$build/wad_description/briska
quillor=$build/wad_list/quillor
board_listing=$build/board_listing/board-listing
timer=$build/bench_timer

# ---------------------------------------------------------------------------------------------
# Inputs, in a temporary directory of their own.
# The name is lower case: deutex lower-cases the path of its iwad directory ($work/iwad).
until work=${TMPDIR:-/tmp}/briska-quillor-bench.$(od -An -N4 -tx4 /dev/urandom | tr -d ' ') &&
  mkdir -m 700 "$work" 2> /dev/null; do :; done
# BENCH_KEEP=1 keeps the directory, for looking at what the commands wrote.
# Second work directories in memory (tmpfs), where syncing FILE_ID.DIZ and the master list to
# the disk costs nothing, to show what the sync costs.
shm=
if [ "$(df -PT /dev/shm 2> /dev/null | awk 'NR == 2 { print $2 }')" = tmpfs ]; then
  shm=$(mktemp -d /dev/shm/briska-quillor-bench.XXXXXX 2> /dev/null) || shm=
fi
cleanup() { rm -rf "$work" ${shm:+"$shm"}; }
if [ "${BENCH_KEEP:-0}" = 1 ]; then say "Keeping $work"; else trap cleanup EXIT; fi
results=$work/results
mkdir -p "$results/times"

say "Making the inputs in $work"
bash "$bench/make_inputs.sh" "$work" "$briska" "$freedoom2" "$large_lumps" "$large_things" \
  "$huge_lumps" "$listing_bytes" "$small_listing_bytes" "$textmap_bytes" ${shm:+"$shm"}
bash "$bench/make_tester_inputs.sh" "$work" "$many_entries" "$solid_mib"
wad_a=$freedoom2
wad_b=$work/big.wad
wad_c=$work/huge.wad
wad_e=$work/udmf.wad
pk3_f=$work/freedoom2.pk3
textmap=$work/textmap.txt
listing=$work/listing.txt
listing_small=$work/listing-small.txt
# The same files as each board package's export (bench/make_exports.py), for board-listing.
mkdir -p "$work/exports"
python3 "$bench/make_listing.py" "$work/export-area.txt" --bytes "$export_bytes" \
  $(for game in doom2 doom1 both none; do
    echo "$(echo "$game" | tr a-z A-Z | cut -c1-4).WAD=$work/desc-$game/FILE_ID.DIZ"
  done) > /dev/null
python3 "$bench/make_exports.py" "$work/export-area.txt" "$work/exports"
export_formats=(synchronet:synchronet.txt synchronet-json:synchronet.json mystic:mystic.txt
  wwiv:wwiv.txt enigma-descript:descript.ion enigma-template:enigma-template.txt)

# The directory's bytes of a WAD, and whether they end the file (for the floor).
directory_bytes() {
  python3 - "$1" << 'EOF'
import os, struct, sys
path = sys.argv[1]
with open(path, "rb") as wad:
    count, offset = struct.unpack("<II", wad.read(12)[4:])
ends_file = offset + 16 * count == os.path.getsize(path)
print(16 * count, offset, "yes" if ends_file else "no")
EOF
}

# ---------------------------------------------------------------------------------------------
# The commands: an id, the input's label, the command's label, its role, and how to run it.
# Roles: "program" is the one measured; the others are its peers in the same case.
cases=$results/commands.tsv
: > "$cases"
declare -A run_line
add() { # add ID CASE LABEL ROLE -- TIMER-ARGUMENTS...
  local id=$1 case=$2 label=$3 role=$4
  shift 5
  printf '%s\t%s\t%s\t%s\n' "$id" "$case" "$label" "$role" >> "$cases"
  run_line[$id]=$(printf '%q ' "$@")
}

briska_rows() { # briska_rows KEY LABEL PATH: briska's run, and its run on tmpfs
  add "$1.briska" "$2" "briska" program -- -C "$work/upload" -o "$work/$1.briska.out" \
    "$briska" "$3"
  if [ -n "$shm" ]; then
    add "$1.briska-shm" "$2" "briska, work directory on tmpfs" variant -- \
      -C "$shm/upload" -o "$work/$1.briska-shm.out" "$briska" "$3"
  fi
}
wad_case() { # wad_case KEY LABEL PATH
  local key=$1 label=$2 path=$3 bytes offset ends
  read -r bytes offset ends < <(directory_bytes "$path")
  briska_rows "$key" "$label" "$path"
  # deutex's listing goes to /dev/null, its cheapest destination.
  add "$key.deutex" "$label" "deutex -wadir" peer -- -C "$work/deutex" -o /dev/null \
    "$deutex" -doom2 "$work/iwad" -wadir "$path"
  if [ "$ends" = yes ]; then
    add "$key.floor" "$label" "tail -c $bytes (floor)" floor -- -o /dev/null tail -c "$bytes" "$path"
  else
    add "$key.floor" "$label" "dd of the $bytes directory bytes (floor)" floor -- -o /dev/null \
      dd if="$path" of=/dev/null bs=65536 iflag=skip_bytes,count_bytes skip="$offset" \
      count="$bytes" status=none
  fi
}
entries_of() { local bytes rest; read -r bytes rest < <(directory_bytes "$1"); echo $((bytes / 16)); }
wad_case a "(a) freedoom2.wad, $(entries_of "$wad_a") lumps" "$wad_a"
wad_case b "(b) PWAD, $large_lumps lumps, $large_things things" "$wad_b"
wad_case c "(c) PWAD, $huge_lumps lumps" "$wad_c"

listing_label="board listing, $(($(stat -c %s "$listing") / 1000000)) MB"
add l.quillor "$listing_label" "quillor" program -- -C "$work/list" -o "$work/l.quillor.out" \
  "$quillor"
if [ -n "$shm" ]; then
  add l.quillor-shm "$listing_label" "quillor, master list on tmpfs" variant -- -C "$shm/list" \
    -o "$work/l.quillor-shm.out" "$quillor"
fi
add l.awk "$listing_label" "mawk -f wad_columns.awk" peer -- -o "$work/l.awk.out" \
  env LC_ALL=C mawk -f "$bench/wad_columns.awk" "$listing"
add l.grep "$listing_label" "grep -c (WAD in columns 36-38)" peer -- -o "$work/l.grep.out" \
  env LC_ALL=C grep -c '^.\{35\}WAD' "$listing"
add l.wc "$listing_label" "wc -l (floor)" floor -- -o "$work/l.wc.out" wc -l "$listing"

# board-listing on each format's export, the listing to a file as the peers' output goes;
# the peer reformats the same export with a mawk program of a few lines (bench/reformat/), the
# floor counts its lines.
for entry in "${export_formats[@]}"; do
  format=${entry%%:*}
  export_file=$work/exports/${entry#*:}
  export_label="(h) $format export, $(($(stat -c %s "$export_file") / 1000000)) MB"
  add "h-$format.board-listing" "$export_label" "board-listing --format $format" program -- \
    -o "$work/h-$format.board-listing.out" "$board_listing" --format "$format" "$export_file"
  add "h-$format.awk" "$export_label" "mawk -f reformat/$format.awk" peer -- \
    -o "$work/h-$format.awk.out" env LC_ALL=C mawk -f "$bench/reformat/$format.awk" "$export_file"
  add "h-$format.wc" "$export_label" "wc -l (floor)" floor -- -o "$work/h-$format.wc.out" \
    wc -l "$export_file"
done

# The upload tester's cases: each run starts from a fresh copy RUN of the upload, as the tester
# rewrites it; the floor unpacks ENTRY once and adds one small file to a copy COPY of the
# archive with ADDER (zip or 7z, its words ADDS), so both copy the archive once and write it
# once more.
tester_rows() { # tester_rows KEY LABEL UPLOAD RUN ENTRY COPY ADDS ADDER...
  local key=$1 label=$2 upload=$3 run=$4 entry=$5 copy=$6 adds=$7
  shift 7
  add "$key.tester" "$label" "briska-upload-test" program -- -C "$work/tester" -o /dev/null \
    env BRISKA="$briska" sh -c "cp \"\$1\" $run && exec \"\$2\" $run" _ "$upload" \
    "$top/contrib/briska-upload-test"
  add "$key.floor" "$label" "bsdtar -xOf, then $adds adds a file to a copy (floor)" floor -- \
    -C "$work/tester" -o /dev/null sh -c \
    "bsdtar -xOf \"\$1\" $entry >/dev/null && cp \"\$1\" $copy && exec $* $copy small.txt" \
    _ "$upload"
}

# (d): the upload tester on a ZIP of freedoom2.wad.
upload_zip=$work/tester/FREEDOOM2.ZIP
upload_label="(d) upload: ZIP of freedoom2.wad, $(($(stat -c %s "$upload_zip") / 1000000)) MB"
tester_rows d "$upload_label" "$upload_zip" run.zip freedoom2.wad copy.zip zip zip -q

# (e): the last map in UDMF, whose TEXTMAP briska scans; its peer counts the lines that name a
# type in the same bytes.
textmap_label="(e) PWAD, last map UDMF, $(($(stat -c %s "$textmap") / 1000000)) MB TEXTMAP"
briska_rows e "$textmap_label" "$wad_e"
add e.grep "$textmap_label" "grep -c -i type (the TEXTMAP's bytes)" peer -- \
  -o "$work/e.grep.out" env LC_ALL=C grep -c -i type "$textmap"
add e.wc "$textmap_label" "wc -l (floor)" floor -- -o "$work/e.wc.out" wc -l "$textmap"

# (f): freedoom2.wad as a mod's PK3, whose central directory and map entries briska reads; the
# floor is unzip reading the same directory and inflating the same entries.
pk3_label="(f) PK3 of freedoom2.wad, a Deflate WAD per map, $(($(stat -c %s "$pk3_f") / 1000000)) MB"
briska_rows f "$pk3_label" "$pk3_f"
add f.floor "$pk3_label" "unzip -p of maps/* (floor)" floor -- -o /dev/null \
  unzip -p "$pk3_f" 'maps/*'

# (g): the upload tester on a ZIP holding that PK3: it unpacks the PK3, reads its names for maps
# and has briska describe it. The floor is as for (d), with the PK3 for the WAD.
pk3_zip=$work/tester/FD2PK3.ZIP
pk3_zip_label="(g) upload: ZIP holding the PK3 of (f), $(($(stat -c %s "$pk3_zip") / 1000000)) MB"
tester_rows g "$pk3_zip_label" "$pk3_zip" run-pk3.zip freedoom2.pk3 copy.zip zip zip -q

# (i) and (j): the tester's cost per entry, on a ZIP of as many entries as it lists, and on a
# large solid 7z, whose block it must not compress anew; their floors unpack the WAD and add
# one small file to a copy of the archive, with zip and with 7z.
many_zip=$work/tester/MANY.ZIP
many_label="(i) upload: ZIP of $many_entries entries, $(($(stat -c %s "$many_zip") / 1000000)) MB"
tester_rows i "$many_label" "$many_zip" run-many.zip small.wad copy-many.zip zip zip -q
solid_7z=$work/tester/SOLID.7Z
solid_label="(j) upload: solid 7z of a $solid_mib MiB WAD, $(($(stat -c %s "$solid_7z") / 1000000)) MB"
tester_rows j "$solid_label" "$solid_7z" run.7z solid.wad copy.7z 7z 7z a -bso0 -bsp0

# Runs command ID once under the timer and appends its time; a command that fails is marked,
# and a failing program fails the bench.
status=0
declare -A broken
run_once() { # run_once ID
  local id=$1 micros rc=0
  micros=$(eval "\"$timer\" ${run_line[$id]}" 2> "$work/$id.err") || rc=$?
  if [ "$rc" -ne 0 ]; then
    local how="exit status $rc"
    [ "$rc" -gt 128 ] && how="killed by signal $((rc - 128))"
    broken[$id]="$how$(grep -v '^i ' "$work/$id.err" | head -n 1 | tr '\t' ' ' |
      sed -e "s|$work/||g" -e 's/^./: &/')"
    return
  fi
  echo "$micros" >> "$results/times/$id"
}

ids_of() { awk -F'\t' -v prefix="$1." 'index($1, prefix) == 1 { print $1 }' "$cases"; }

time_case() { # time_case KEY REPETITIONS
  local key=$1 count=$2 id rep
  local ids
  mapfile -t ids < <(ids_of "$key")
  if [ "$warm_up" = yes ]; then
    for id in "${ids[@]}"; do run_once "$id"; rm -f "$results/times/$id"; done
  fi
  for ((rep = 0; rep < count; rep++)); do
    for id in "${ids[@]}"; do
      [ -n "${broken[$id]:-}" ] || run_once "$id"
    done
  done
}

say "Timing: WADs ${wad_reps}x, listing ${listing_reps}x, alternating"
for key in a b c d e f g i; do time_case "$key" "$wad_reps"; done
time_case j "$solid_reps"
time_case l "$listing_reps"
for entry in "${export_formats[@]}"; do time_case "h-${entry%%:*}" "$listing_reps"; done
# The tester's runs count only if they described the upload.
for run in d.tester:run.zip g.tester:run-pk3.zip i.tester:run-many.zip j.tester:run.7z; do
  if [ -z "${broken[${run%%:*}]:-}" ] &&
    ! bsdtar -tf "$work/tester/${run#*:}" 2> /dev/null | grep -qx FILE_ID.DIZ; then
    broken[${run%%:*}]="no FILE_ID.DIZ in the upload: $(head -n 1 "$work/${run%%:*}.err")"
  fi
done

for id in "${!broken[@]}"; do
  role=$(awk -F'\t' -v id="$id" '$1 == id { print $4 }' "$cases")
  printf '%s\t%s\n' "$id" "${broken[$id]}" >> "$results/broken.tsv"
  if [ "$role" = program ]; then
    say "bench/run.sh: $id failed (${broken[$id]}):"
    cat "$work/$id.err" >&2
    status=1
  fi
done
touch "$results/broken.tsv"

# The master lists of quillor and of the awk program should agree byte for byte.
if [ -f "$work/list/MASTER.LST" ] && [ -f "$work/l.awk.out" ]; then
  if cmp -s "$work/list/MASTER.LST" "$work/l.awk.out"; then
    echo "same" > "$results/agreement"
  else
    echo "differ" > "$results/agreement"
  fi
  tr -d '\r' < "$work/list/MASTER.LST" | wc -l > "$results/entries"
fi

# ---------------------------------------------------------------------------------------------
# Peak memory (/usr/bin/time -v) of each program on a small and a large input.
memory=$results/memory.tsv
: > "$memory"
# The resident set of one run varies by a few dozen pages (shared-library pages), so each
# figure is the median of several runs.
memory_runs=$([ "$mode" = small ] && echo 1 || echo 7)
peak() { # peak PROGRAM INPUT-LABEL DIRECTORY COMMAND...
  local program=$1 label=$2 dir=$3 run kilobytes
  shift 3
  kilobytes=$(for ((run = 0; run < memory_runs; run++)); do
    (cd "$dir" && /usr/bin/time -v "$@" 2>&1 > /dev/null |
      awk -F': ' '/Maximum resident set size/ { print $2 }')
  done | sort -n | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }')
  printf '%s\t%s\t%s\n' "$program" "$label" "${kilobytes:-?}" >> "$memory"
}
peak briska "(a) freedoom2.wad" "$work/upload" "$briska" "$wad_a"
peak briska "(b) $large_lumps lumps" "$work/upload" "$briska" "$wad_b"
peak briska "(c) $huge_lumps lumps" "$work/upload" "$briska" "$wad_c"
peak briska "(e) $(($(stat -c %s "$textmap") / 1000000)) MB TEXTMAP" "$work/upload" "$briska" "$wad_e"
# The tester's: the largest process of its run (the tester, briska or an archiver); on (j) the
# 7z that writes the copy, which the tester limits to 1 GiB of address space.
for row in "d|$upload_zip|run.zip" "i|$many_zip|run-many.zip" "j|$solid_7z|run.7z"; do
  IFS='|' read -r key upload copy <<< "$row"
  label=$(awk -F'\t' -v id="$key.tester" '$1 == id { print $2 }' "$cases")
  peak briska-upload-test "${label#*: }" "$work/tester" env BRISKA="$briska" sh -c \
    'cp "$1" "$2" && exec "$3" "$2"' _ "$upload" "$copy" "$top/contrib/briska-upload-test"
done
peak quillor "listing, $(($(stat -c %s "$listing_small") / 1000000)) MB" "$work/list-small" "$quillor"
peak quillor "$listing_label" "$work/list" "$quillor"
# board-listing on the same files as Synchronet's text list ("%-12s %10u %-8s %s", further
# lines as they are, LF line ends, the footer line): it holds the export once and writes the
# listing as it reads, so its peak follows the export's size and stays below twice it.
synchronet_list=$work/synchronet.txt
awk 'NR > 1 { sub(/\r$/, "")
       if (substr($0, 1, 1) == " ") { print; next }
       day = substr($0, 24, 8); gsub(/-/, "/", day); files++
       printf "%-12s %10s %-8s %s\n", substr($0, 1, 12), substr($0, 14, 9), day, substr($0, 34) }
     END { printf "1M bytes in %d files\n", files }' "$listing" > "$synchronet_list"
peak board-listing "Synchronet list, $(($(stat -c %s "$synchronet_list") / 1000000)) MB" "$work" \
  "$board_listing" --format synchronet --output "$work/synchronet.lst" "$synchronet_list"
# From standard input (a pipe), each format's export: the buffer is sized once, so the peak
# follows the export's size there too.
for entry in "${export_formats[@]}"; do
  format=${entry%%:*}
  export_file=$work/exports/${entry#*:}
  peak board-listing "$format export on standard input, $(stat -c %s "$export_file") bytes" \
    "$work" sh -c 'cat "$3" | exec "$1" --format "$2" > /dev/null' _ "$board_listing" \
    "$format" "$export_file"
done

# ---------------------------------------------------------------------------------------------
# Instruction counts (callgrind): per directory entry for briska, per listing byte for quillor.
say "Counting instructions (callgrind)"
instructions=$results/instructions.tsv
: > "$instructions"
count_instructions() { # count_instructions PROGRAM INPUT-LABEL UNITS UNIT DIRECTORY COMMAND...
  local program=$1 label=$2 units=$3 unit=$4 dir=$5 out total
  shift 5
  out=$results/callgrind.$program.$units
  (cd "$dir" && valgrind --tool=callgrind --callgrind-out-file="$out" "$@" > /dev/null 2>&1) ||
    fail "$program failed under callgrind"
  total=$(awk '/^totals:/ { print $2 }' "$out")
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$program" "$label" "$units" "$unit" "$total" "$out" \
    >> "$instructions"
}
count_instructions briska "(a) freedoom2.wad" "$(entries_of "$wad_a")" entry "$work/upload" \
  "$briska" "$wad_a"
count_instructions briska "(b) $large_lumps lumps" "$large_lumps" entry "$work/upload" \
  "$briska" "$wad_b"
count_instructions briska "(c) $huge_lumps lumps" "$huge_lumps" entry "$work/upload" \
  "$briska" "$wad_c"
count_instructions briska "(e) $(($(stat -c %s "$textmap") / 1000000)) MB TEXTMAP" \
  "$(stat -c %s "$textmap")" "TEXTMAP byte" "$work/upload" "$briska" "$wad_e"
count_instructions quillor "listing, $(($(stat -c %s "$listing_small") / 1000000)) MB" \
  "$(stat -c %s "$listing_small")" byte "$work/list-small" "$quillor"
count_instructions quillor "$listing_label" "$(stat -c %s "$listing")" byte "$work/list" \
  "$quillor"
for entry in "${export_formats[@]}"; do
  format=${entry%%:*}
  export_file=$work/exports/${entry#*:}
  count_instructions board-listing "(h) $format export" "$(stat -c %s "$export_file")" \
    "$format byte" \
    "$work" "$board_listing" --format "$format" "$export_file"
done

# ---------------------------------------------------------------------------------------------
{
  echo "mode=$mode wad_reps=$wad_reps listing_reps=$listing_reps"
  echo "work directory file system: $(df -PT "$work" | awk 'NR == 2 { print $2 }')"
  echo "machine: $(nproc) cores, $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)," \
    "$(awk '/^MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo) memory"
  echo "system: $( (. /etc/os-release && echo "$PRETTY_NAME") 2> /dev/null), kernel $(uname -r)"
  echo "peers: $("$deutex" --version 2>&1 | head -n 1), $(mawk -W version 2>&1 | head -n 1)," \
    "$(grep --version | head -n 1), $(tail --version | head -n 1)," \
    "$(bsdtar --version | head -n 1), $(zip -v | sed -n 2p | sed 's/^ *//; s/ by .*//')," \
    "$(python3 --version)"
} > "$results/context"
python3 "$bench/report.py" "$results" "$top"
exit "$status"
