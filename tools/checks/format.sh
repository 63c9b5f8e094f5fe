#!/usr/bin/env bash
# Fails when a C++ file of the repository is not formatted as .clang-format says, and prints the
# command that formats the tree.
set -euo pipefail
cd "$(dirname "$0")/../.."
formatter=clang-format-16
mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
if ! "$formatter" --dry-run --Werror "${files[@]}"; then
  echo "Some files are not formatted; mend them with: make format" >&2
  echo "  (that is: git ls-files -- '*.cpp' '*.h' | xargs $formatter -i)" >&2
  exit 1
fi
