#!/usr/bin/env bash
# Installs the Debian packages that the install, package, manual-page and upload-tester tests
# use, when a command of theirs is missing. Does nothing when every command is there; prints
# nothing unless it fails. Installing needs root (CI runs as root).
set -euo pipefail

# command | package that provides it
needed=(
  "zip|zip"
  "unzip|unzip"
  "zipinfo|unzip"
  "groff|groff-base"
  "man|man-db"
  "lexgrog|man-db"
  "col|bsdextrautils"
  "dpkg-deb|dpkg"
  "dpkg-shlibdeps|dpkg-dev"
  "file|file"
  "gzip|gzip"
  "iconv|libc-bin"
  "python3|python3"
)

missing=()
for row in "${needed[@]}"; do
  command=${row%%|*}
  package=${row#*|}
  if ! command -v "$command" >/dev/null 2>&1 && [[ " ${missing[*]} " != *" $package "* ]]; then
    missing+=("$package")
  fi
done
((${#missing[@]} == 0)) && exit 0

if ((EUID != 0)); then
  echo "install-packages.sh: missing packages: ${missing[*]}; install them as root" >&2
  exit 1
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
export DEBIAN_FRONTEND=noninteractive
if ! { apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}"; } \
  </dev/null >"$log" 2>&1; then
  echo "install-packages.sh: could not install ${missing[*]}:" >&2
  cat "$log" >&2
  exit 1
fi
