#!/usr/bin/env bash
# Fails, naming each file, when a tracked file of the project refers to a path outside the repository: a person
# who clones the project has nothing beside it. Run by .ci/run before the tests.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
# A parent folder's shared or tool folders, or the absolute folder of a work machine.
pattern='\.\./(shared|\.library)([/"'"'"' ]|$)|/work/(main|shared|\.library)'
found=$(git ls-files -z -- . ':!tests/data' ':!scripts/check-paths.sh' | xargs -0 grep -lE "$pattern" -- 2>/dev/null || true)
if [ -n "$found" ]; then
  while IFS= read -r file; do
    echo "check-paths: $file refers to a path outside the repository:" >&2
    grep -nE "$pattern" -- "$file" | sed 's/^/  /' >&2
  done <<< "$found"
  exit 1
fi
echo "check-paths: no file refers to a path outside the repository"
