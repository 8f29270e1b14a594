#!/usr/bin/env bash
# cmake --install, twice: into a staging directory (DESTDIR, prefix /usr, the way a package is
# made) and into a prefix of its own. Checks that exactly the expected files are installed
# with the right modes, that the installed programs run (briska's banner and usage line,
# quillor's message for a missing LIST.DAT, a WAD described), that man finds the installed
# pages and renders them without warnings, and that they are the pages of the source tree.
#
#   install_test.sh CMAKE_COMMAND BUILD_DIRECTORY SOURCE_DIRECTORY
set -u
export LC_ALL=C
cmake=$1
build=$2
source=$3

# shellcheck source=../support/shell_test.sh
source "$(dirname "$0")/../support/shell_test.sh"
need_tools man gzip python3


# Installed path (below the prefix) | mode | source it must equal ("" for a built file)
expected_files=(
  "bin/briska|755|"
  "bin/quillor|755|"
  "bin/board-listing|755|"
  "libexec/briska-quillor/briska-upload-test|755|contrib/briska-upload-test"
  "share/doc/briska-quillor/README.md|644|README.md"
  "share/doc/briska-quillor/boards.md|644|docs/boards.md"
  "share/doc/briska-quillor/changelog.gz|644|"
  "share/doc/briska-quillor/copyright|644|"
  "share/lintian/overrides/briska-quillor|644|packaging/lintian-overrides"
  "share/man/man1/briska.1.gz|644|man/briska.1"
  "share/man/man1/quillor.1.gz|644|man/quillor.1"
  "share/man/man1/briska-upload-test.1.gz|644|man/briska-upload-test.1"
  "share/man/man1/board-listing.1.gz|644|man/board-listing.1"
)
# The upload tester's package, module by module.
for module in "$source"/contrib/briska_upload_test/*.py; do
  module=${module#"$source/contrib/"}
  expected_files+=("libexec/briska-quillor/$module|644|contrib/$module")
done

# mode | how to install | where the prefix ends up
install_modes=(
  "staged|env DESTDIR=$root/stage $cmake --install $build --prefix /usr|$root/stage/usr"
  "prefix|$cmake --install $build --prefix $root/opt/briska|$root/opt/briska"
)

for row in "${install_modes[@]}"; do
  IFS='|' read -r mode command prefix <<<"$row"
  fail_context=$mode
  # shellcheck disable=SC2086 # the command line of the table row
  if ! log=$(umask 022 && $command 2>&1); then
    fail "cmake --install failed: $log"
    continue
  fi

  # Exactly these files, with these modes and contents.
  actual=$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort | paste -sd ' ')
  wanted=$(for entry in "${expected_files[@]}"; do echo "${entry%%|*}"; done | sort | paste -sd ' ')
  [[ $actual == "$wanted" ]] || fail "installed '$actual', expected '$wanted'"
  for entry in "${expected_files[@]}"; do
    IFS='|' read -r path file_mode origin <<<"$entry"
    [[ -f $prefix/$path ]] || continue
    [[ $(stat -c %a "$prefix/$path") == "$file_mode" ]] ||
      fail "$path has mode $(stat -c %a "$prefix/$path"), expected $file_mode"
    [[ -z $origin ]] && continue
    if [[ $path == *.gz ]]; then
      gzip -dc "$prefix/$path" | cmp -s - "$source/$origin" || fail "$path is not $origin compressed"
    else
      cmp -s "$prefix/$path" "$source/$origin" || fail "$path differs from $origin"
    fi
  done

  # The installed programs run: each case is a program, its arguments, and the exact console
  # bytes (as printf %b escapes) with status 0, in an empty directory that must stay empty.
  program_cases=(
    'briska||\xFE BRISKA v1.1b.  WAD description generator\r\nNot enough params..  Syntax: BRISKA.EXE WADFILE.NAM\r\n'
    'quillor||File Not Found.  [ABORTING]\r\n'
    'board-listing|--version|board-listing 1.1b\n'
  )
  for case_row in "${program_cases[@]}"; do
    IFS='|' read -r program arguments expected <<<"$case_row"
    work=$(mktemp -d "$root/run.XXXXXX")
    # shellcheck disable=SC2086 # no arguments or several
    output=$(cd "$work" && "$prefix/bin/$program" $arguments </dev/null | od -An -tx1 -v)
    status=${PIPESTATUS[0]}
    want=$(printf '%b' "$expected" | od -An -tx1 -v)
    [[ $output == "$want" ]] || fail "$program printed$output, expected$want"
    [[ $status == 0 ]] || fail "$program ended with status $status"
    [[ -z $(ls -A "$work") ]] || fail "$program left $(ls -A "$work")"
  done

  # The installed upload tester finds its package.
  tester_version=$(cd "$root" && "$prefix/libexec/briska-quillor/briska-upload-test" --version 2>&1)
  [[ $tester_version == "briska-upload-test 1.1b" ]] ||
    fail "the installed briska-upload-test --version printed '$tester_version'"

  # The installed briska describes a WAD.
  work=$(mktemp -d "$root/run.XXXXXX")
  python3 "$source/tests/contrib/make_wad.py" "$work/KEEP.WAD" PWAD MAP01 THINGS:1
  (cd "$work" && "$prefix/bin/briska" KEEP.WAD </dev/null >/dev/null) || fail "briska KEEP.WAD failed"
  second_line=$(sed -n 2p "$work/FILE_ID.DIZ" 2>/dev/null)
  [[ $second_line == "$(description_line version "DOOM ][")"$'\r' ]] ||
    fail "FILE_ID.DIZ has '$second_line' on line 2"

  # man finds the installed pages by name and renders them without a warning.
  for page in briska quillor briska-upload-test board-listing; do
    found=$(MANPATH=$prefix/share/man man -w "$page" 2>&1)
    [[ $found == "$prefix/share/man/man1/$page.1.gz" ]] || fail "man -w $page gives '$found'"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -E UTF-8 -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "installed $page.1.gz warns: $warnings"
  done
done

finish "install: every file in place, the installed programs and pages work"
