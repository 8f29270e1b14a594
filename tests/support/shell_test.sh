# Sourced by the shell tests: the tools check, a scratch directory and the failure count.
#
#   need_tools TOOL...    ends the test at once when a tool is missing
#   $root                 a scratch directory where programs may run, removed when the test ends
#   fail MESSAGE...       counts and shows a failed check, prefixed by $fail_context if set
#   finish SUMMARY        ends the test: status 1 after any failure, else shows SUMMARY
#   private_mounts        the unshare command of a private mount namespace (an array)
#   why_no_private_tmpfs  why a tmpfs cannot be mounted in one here; nothing when it can
#   description_line FIELD VALUE, briska_description NAME [FIELD=VALUE...],
#   description_separator  the description that briska writes, as the tests expect it

need_tools() {
  local tool
  for tool; do
    command -v "$tool" >/dev/null ||
      { echo "FAIL: $tool is needed (tests/install-packages.sh installs it)"; exit 1; }
  done
}

root=$(mktemp -d)
# Where programs may not run from the temporary directory (mounted noexec, as some hardened
# machines mount /tmp), the scratch directory is made in the working directory instead: the
# build tree, when CTest runs the test.
printf '#!/bin/sh\n' >"$root/run-probe" && chmod +x "$root/run-probe"
if ! "$root/run-probe" 2>/dev/null; then
  rm -rf "$root"
  root=$(mktemp -d -p "$PWD")
fi
rm -f "$root/run-probe"
trap 'chmod -R u+rwX "$root" 2>/dev/null; rm -rf "$root"' EXIT
failures=0
fail_context=

fail() {
  printf 'FAIL %s%s\n' "${fail_context:+$fail_context: }" "$*"
  failures=$((failures + 1))
}

finish() {
  if ((failures > 0)); then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "$1"
}

# A private mount namespace of the test's own, in which it may mount a tmpfs that no one
# outside sees. An ordinary user gets one in a user namespace of its own, as its root there.
if ((EUID == 0)); then
  private_mounts=(unshare -m --propagation private)
else
  private_mounts=(unshare -r -m --propagation private)
fi

# Tries the namespace and a tmpfs mount in it once, and prints why they cannot be had here
# (refused in a chroot that is no mount point, in many containers, or for an ordinary user
# where user namespaces are off), or nothing when they can.
why_no_private_tmpfs() {
  local probe=$root/tmpfs-probe why
  mkdir -p "$probe"
  why=$("${private_mounts[@]}" bash -c 'mount -t tmpfs -o size=64k tmpfs "$1" && umount "$1"' \
    _ "$probe" 2>&1) && return
  local who="as root"
  ((EUID == 0)) || who="as an ordinary user, through a user namespace"
  echo "this machine refused a private mount namespace with a tmpfs in it $who" \
    "(${why:-no reason given})"
}

# --- The description that briska writes ------------------------------------------------------
# Each line's label is spelled here once; a test gives only the values, as the lines show them.
# The text is code page 437.

# description_line FIELD [VALUE]: one line, without its line end: FIELD's label, then VALUE.
# FIELD is name, version, version_below (a second version, under the first value), deathmatch,
# cooperative, music, sounds, episodes (the Replaces line of the episode maps), episodes_more
# (each line after it), levels (the Replaces line of the level maps, VALUE after its "> "),
# levels_more, players (VALUE the digits of the players who have a start: 1234, 1, or none) or
# trailer (no VALUE).
description_line() {
  local field=$1 value=${2-} bullet=$'\xFE' player
  case $field in
    name) printf '%s' "$bullet WAD Filename    : $value" ;;
    version) printf '%s' "$bullet Version         : $value" ;;
    version_below) printf '%s' "$bullet                   $value" ;;
    deathmatch) printf '%s' "$bullet Deathmatch Play : $value" ;;
    cooperative) printf '%s' "$bullet Cooperative     : $value" ;;
    music) printf '%s' "$bullet New Music       : $value" ;;
    sounds) printf '%s' "$bullet New Sounds      : $value" ;;
    episodes) printf '%s' "$bullet Replaces        : $value" ;;
    episodes_more) printf '%s' "$bullet >> $value" ;;
    levels) printf '%s' "$bullet Replaces        : > $value" ;;
    levels_more) printf '%s' "$bullet > $value" ;;
    players)
      printf '%s' "$bullet Player:"
      for player in 1 2 3 4; do
        if [[ $value == *$player* ]]; then
          printf ' %s\xF9[\xFB]' "$player"
        else
          printf ' %s\xF9[ ]' "$player"
        fi
      done
      ;;
    trailer) printf '%s' "$bullet Described by BRISKA v1.1b" ;;
    *)
      echo "description_line: no line '$field'" >&2
      return 1
      ;;
  esac
}

# description_lines FIELD MORE VALUE: each line of VALUE ("|" between them) with its CR LF, the
# first as FIELD, each further one as MORE.
description_lines() {
  local values index field=$1
  IFS='|' read -r -a values <<<"$3"
  for index in "${!values[@]}"; do
    description_line "$field" "${values[index]}" && printf '\r\n'
    field=$2
  done
}

# briska_description NAME [FIELD=VALUE...]: the description of the WAD shown as NAME, with CR LF
# after each line. FIELD is one of description_line's: version, deathmatch, cooperative, music,
# sounds, episodes, levels, players. A "|" in a value starts the next line: version="DOOM I|DOOM
# ][" puts "DOOM ][" under "DOOM I", and episodes and levels give their further lines so. The
# version is "DOOM ][" and every question "No" unless given; the map lines (Deathmatch,
# Cooperative, Replaces, Player) stand only in the description of a WAD with maps, one given
# episodes or levels.
briska_description() {
  local name=$1 version="DOOM ][" deathmatch=No cooperative=No music=No sounds=No episodes=''
  local levels='' players='' setting
  shift
  for setting; do
    case ${setting%%=*} in
      version | deathmatch | cooperative | music | sounds | episodes | levels | players)
        printf -v "${setting%%=*}" '%s' "${setting#*=}"
        ;;
      *)
        echo "briska_description: no field in '$setting'" >&2
        return 1
        ;;
    esac
  done
  description_line name "$name" && printf '\r\n'
  description_lines version version_below "$version"
  if [[ -n $episodes$levels ]]; then
    description_line deathmatch "$deathmatch" && printf '\r\n'
    description_line cooperative "$cooperative" && printf '\r\n'
  fi
  description_line music "$music" && printf '\r\n'
  description_line sounds "$sounds" && printf '\r\n'
  if [[ -n $episodes$levels ]]; then
    [[ -z $episodes ]] || description_lines episodes episodes_more "$episodes"
    [[ -z $levels ]] || description_lines levels levels_more "$levels"
    description_line players "$players" && printf '\r\n'
  fi
  description_line trailer && printf '\r\n'
}

# description_separator: the line above the text that a description carries over from the
# earlier FILE_ID.DIZ, with its CR LF.
description_separator() {
  printf '\xC4\xC4Original DIZ:'
  printf '\xC4%.0s' {1..19}
  printf '\r\n'
}
