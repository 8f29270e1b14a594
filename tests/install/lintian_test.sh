#!/usr/bin/env bash
# Checks a Debian package as a distribution would: `lintian --pedantic` reports nothing at all
# (no error, warning, info or pedantic tag) beyond the overrides in packaging/lintian-overrides,
# each of which says its reason; the copyright file is in the machine-readable format and holds
# LICENSE; the changelog is compressed and names the package's version and maintainer; and
# every program in the package is built hardened: position-independent, with a read-only
# relocation table bound at start, stack protection, fortified library calls, and none of the
# sections that only name the compiler.
#
#   lintian_test.sh CPACK_COMMAND BUILD_DIRECTORY SOURCE_DIRECTORY   builds the package first
#   lintian_test.sh --deb PACKAGE.deb SOURCE_DIRECTORY                checks a built package
set -u
export LC_ALL=C

# shellcheck source=../support/shell_test.sh
source "$(dirname "$0")/../support/shell_test.sh"
need_tools lintian dpkg-deb readelf gzip

if [[ $1 == --deb ]]; then
  deb=$2
  source=$3
else
  cpack=$1
  build=$2
  source=$3
  if ! log=$(cd "$root" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$root/out" 2>&1); then
    echo "FAIL cpack failed:"
    echo "$log"
    exit 1
  fi
  deb=$(echo "$root"/out/*.deb)
fi
[[ -f $deb ]] || { echo "FAIL no package $deb"; exit 1; }
package=$(dpkg-deb -f "$deb" Package)
fail_context=$(basename "$deb")

# lintian says nothing. It warns on standard error that it runs as root, as CI does.
report=$(lintian --pedantic --display-info --display-experimental --fail-on none "$deb" 2>&1 |
  grep -v '^running with root privileges is not recommended!$')
[[ -z $report ]] || fail "lintian reports:"$'\n'"$report"

# Each kept tag has its reason: a comment right above its override line.
overrides=$source/packaging/lintian-overrides
previous=
while IFS= read -r line; do
  if [[ $line == "$package: "* && $previous != '#'* ]]; then
    fail "the override '$line' gives no reason above it"
  fi
  previous=$line
done <"$overrides"

dpkg-deb -x "$deb" "$root/unpacked"
doc=$root/unpacked/usr/share/doc/$package
cmp -s "$root/unpacked/usr/share/lintian/overrides/$package" "$overrides" ||
  fail "the package does not hold packaging/lintian-overrides as its overrides"

# The copyright file: the format's header, one Files paragraph, and the licence's own text.
copyright=$doc/copyright
[[ $(head -n 1 "$copyright" 2>/dev/null) == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] ||
  fail "copyright does not start with the machine-readable format's Format line"
for line in "Files: *" "Copyright: 2026 the briska and quillor authors" "License: Expat"; do
  grep -qxF "$line" "$copyright" || fail "copyright lacks the line '$line'"
done
licence_body=$(sed -n '/^Permission is hereby granted/,$p' "$source/LICENSE" | sed 's/^$/./; s/^/ /')
[[ $(sed -n '/^ Permission is hereby granted/,$p' "$copyright") == "$licence_body" ]] ||
  fail "copyright does not hold the text of LICENSE"

# The changelog: compressed, its entry for this version, signed by the package's maintainer.
version=$(dpkg-deb -f "$deb" Version)
maintainer=$(dpkg-deb -f "$deb" Maintainer)
changelog=$(gzip -dc "$doc/changelog.gz" 2>/dev/null)
[[ $changelog == "$package ($version) "* ]] || fail "changelog.gz starts '${changelog%%$'\n'*}'"
grep -qF -- " -- $maintainer  " <<<"$changelog" || fail "changelog.gz is not signed by '$maintainer'"

# Every program in the package, whatever it holds: the hardening shows in the binary itself.
programs=0
while IFS= read -r -d '' file; do
  [[ $(od -An -tx1 -N4 "$file") == " 7f 45 4c 46" ]] || continue
  programs=$((programs + 1))
  name=${file#"$root/unpacked"}
  header=$(readelf -h "$file")
  dynamic=$(readelf -d "$file")
  segments=$(readelf -lW "$file")
  sections=$(readelf -SW "$file")
  symbols=$(readelf --dyn-syms -W "$file")
  # what | pattern the readelf output must hold | that output
  hardening_cases=(
    "position-independent (PIE)|*Type:*DYN*|$header"
    "PIE flag|*FLAGS_1*PIE*|$dynamic"
    "bound at start (-z now)|*FLAGS_1*NOW*|$dynamic"
    "read-only relocations (-z relro)|*GNU_RELRO*|$segments"
    "stack protection|*__stack_chk_fail*|$symbols"
    "fortified calls|*__*[a-z]_chk*|$(grep -v __stack_chk_fail <<<"$symbols")"
  )
  for row in "${hardening_cases[@]}"; do
    IFS='|' read -r what pattern output <<<"$row"
    output=${row#*|*|}
    # shellcheck disable=SC2053 # the pattern is meant as a pattern
    [[ $output == $pattern ]] || fail "$name is not built with $what"
  done
  for section in .comment .note; do
    grep -qE " \\$section +" <<<"$sections" && fail "$name keeps the section $section"
  done
done < <(find "$root/unpacked" -type f -print0)
((programs > 0)) || fail "the package holds no program"

finish "lintian: $(basename "$deb") is clean, its $programs programs hardened"
