# Sourced by the shell tests: the tools check, a scratch directory and the failure count.
#
#   need_tools TOOL...    ends the test at once when a tool is missing
#   $root                 a scratch directory where programs may run, removed when the test ends
#   fail MESSAGE...       counts and shows a failed check, prefixed by $fail_context if set
#   finish SUMMARY        ends the test: status 1 after any failure, else shows SUMMARY
#   private_mounts        the unshare command of a private mount namespace (an array)
#   why_no_private_tmpfs  why a tmpfs cannot be mounted in one here; nothing when it can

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
