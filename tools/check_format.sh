#!/usr/bin/env bash
# Checks that every C++ source and header in the repository is laid out as .clang-format says;
# lists the ones that are not and exits 1. `clang-format -i FILE` puts one right.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tests/install-packages.sh --tools
unformatted=0
while IFS= read -r file; do
  if ! clang-format --dry-run -Werror "$file" >/dev/null 2>&1; then
    echo "not formatted: $file"
    unformatted=1
  fi
done < <(git ls-files '*.cpp' '*.h')
exit "$unformatted"
