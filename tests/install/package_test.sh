#!/usr/bin/env bash
# cpack -G DEB: builds the Debian package from the build tree and checks it with dpkg-deb:
# its file name and control fields (-f: name, version, architecture, maintainer, section,
# dependencies found by dpkg-shlibdeps, description), its contents (-c: exactly the expected
# paths, owned by root, with the right modes), stripped programs that run once unpacked, and
# that every installed path docs/boards.md tells the operator about is in the package.
#
#   package_test.sh CPACK_COMMAND BUILD_DIRECTORY SOURCE_DIRECTORY
set -u
export LC_ALL=C
cpack=$1
build=$2
source=$3

# shellcheck source=../support/shell_test.sh
source "$(dirname "$0")/../support/shell_test.sh"
need_tools dpkg-deb dpkg-shlibdeps file gzip


if ! log=$(cd "$root" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$root/out" 2>&1); then
  echo "FAIL cpack failed:"
  echo "$log"
  exit 1
fi
architecture=$(dpkg --print-architecture)
deb=$root/out/briska-quillor_1.1b_$architecture.deb
if [[ ! -f $deb ]]; then
  echo "FAIL no $deb; cpack made: $(ls "$root/out")"
  exit 1
fi

# Control fields: field | pattern its value must match (bash extended glob).
shopt -s extglob
field_cases=(
  "Package|briska-quillor"
  "Version|1.1b"
  "Architecture|$architecture"
  "Maintainer|+([!<])<+([!@>])@+([!>])>"
  "Section|comm"
  "Priority|optional"
  "Depends|*libc6 (>= *"
  "Recommends|python3, libarchive13, zip"
  "Suggests|p7zip-full, arj"
  "Installed-Size|+([0-9])"
  "Description|WAD description generator and WAD list builder for BBS file areas*"
)
for row in "${field_cases[@]}"; do
  field=${row%%|*}
  pattern=${row#*|}
  value=$(dpkg-deb -f "$deb" "$field")
  # shellcheck disable=SC2053 # the pattern is meant as a pattern
  [[ $value == $pattern ]] || fail "control field $field is '$value', expected $pattern"
done
description=$(dpkg-deb -f "$deb" Description)
for word in briska quillor board-listing FILE_ID.DIZ LIST.DAT; do
  [[ $description == *"$word"* ]] || fail "the description does not mention $word"
done
long=$(awk 'length($0) > 80' <<<"$description")
[[ -z $long ]] || fail "description lines longer than 80 characters: $long"

# Contents: path | mode as ls shows it. Every directory above them is there too.
content_cases=(
  "./usr/bin/briska|-rwxr-xr-x"
  "./usr/bin/quillor|-rwxr-xr-x"
  "./usr/bin/board-listing|-rwxr-xr-x"
  "./usr/libexec/briska-quillor/briska-upload-test|-rwxr-xr-x"
  "./usr/share/doc/briska-quillor/README.md|-rw-r--r--"
  "./usr/share/doc/briska-quillor/boards.md|-rw-r--r--"
  "./usr/share/doc/briska-quillor/changelog.gz|-rw-r--r--"
  "./usr/share/doc/briska-quillor/copyright|-rw-r--r--"
  "./usr/share/lintian/overrides/briska-quillor|-rw-r--r--"
  "./usr/share/man/man1/briska.1.gz|-rw-r--r--"
  "./usr/share/man/man1/quillor.1.gz|-rw-r--r--"
  "./usr/share/man/man1/briska-upload-test.1.gz|-rw-r--r--"
  "./usr/share/man/man1/board-listing.1.gz|-rw-r--r--"
)
for module in "$source"/contrib/briska_upload_test/*.py; do
  content_cases+=("./usr/libexec/briska-quillor/briska_upload_test/${module##*/}|-rw-r--r--")
done
listing=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ {print $6}' <<<"$listing" | sort | paste -sd ' ')
wanted=$(for row in "${content_cases[@]}"; do echo "${row%%|*}"; done | sort | paste -sd ' ')
[[ $files == "$wanted" ]] || fail "the package holds '$files', expected '$wanted'"
for row in "${content_cases[@]}"; do
  path=${row%%|*}
  mode=${row#*|}
  line=$(awk -v path="$path" '$6 == path' <<<"$listing")
  [[ $line == "$mode root/root "* ]] || fail "$path is listed as '$line', expected $mode root/root"
  directory=${path%/*}
  while [[ $directory != . ]]; do
    awk -v path="$directory/" '$6 == path' <<<"$listing" | grep -q '^drwxr-xr-x root/root ' ||
      fail "no directory $directory/ (drwxr-xr-x root/root) in the package"
    directory=${directory%/*}
  done
done

# Unpacked, the programs are stripped and run; the pages are the source's.
dpkg-deb -x "$deb" "$root/unpacked"
for program in briska quillor board-listing; do
  kind=$(file -b "$root/unpacked/usr/bin/$program")
  [[ $kind == *ELF*", stripped"* ]] || fail "$program is not a stripped program: $kind"
done
banner=$(cd "$root" && "$root/unpacked/usr/bin/briska" </dev/null | head -n 1)
[[ $banner == $'\xFE BRISKA v1.1b.  WAD description generator\r' ]] || fail "unpacked briska printed '$banner'"
mkdir "$root/empty"
message=$(cd "$root/empty" && "$root/unpacked/usr/bin/quillor" </dev/null)
[[ $message == $'File Not Found.  [ABORTING]\r' ]] || fail "unpacked quillor printed '$message'"
tester_version=$(cd "$root" && "$root/unpacked/usr/libexec/briska-quillor/briska-upload-test" --version 2>&1)
[[ $tester_version == "briska-upload-test 1.1b" ]] ||
  fail "the unpacked briska-upload-test --version printed '$tester_version'"
for page in briska quillor briska-upload-test board-listing; do
  gzip -dc "$root/unpacked/usr/share/man/man1/$page.1.gz" | cmp -s - "$source/man/$page.1" ||
    fail "$page.1.gz is not man/$page.1"
done

# What docs/boards.md tells the operator is installed below /usr is in the package.
while IFS= read -r path; do
  [[ -e $root/unpacked$path ]] || fail "docs/boards.md names $path, which the package lacks"
done < <(grep -o '/usr/[A-Za-z0-9_./-]*' "$source/docs/boards.md" | grep -Ev '^/usr/local(/|$)' | sort -u)

finish "package: $(basename "$deb") holds what it should"
