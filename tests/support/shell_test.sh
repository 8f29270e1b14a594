# Sourced by the shell tests: the tools check, a scratch directory and the failure count.
#
#   need_tools TOOL...    ends the test at once when a tool is missing
#   $root                 a scratch directory, removed when the test ends
#   fail MESSAGE...       counts and shows a failed check, prefixed by $fail_context if set
#   finish SUMMARY        ends the test: status 1 after any failure, else shows SUMMARY

need_tools() {
  local tool
  for tool; do
    command -v "$tool" >/dev/null ||
      { echo "FAIL: $tool is needed (tests/install-packages.sh installs it)"; exit 1; }
  done
}

root=$(mktemp -d)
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
