#!/usr/bin/env bash
# Fails when a C++ file of the tree is not formatted with the checked-in .clang-format.
# `bash scripts/check-format.sh --fix` formats them instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'app/*.cpp' 'app/*.h' 'tests/*.cpp' 'tests/*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
mapfile -t bad < <(printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" clang-format --dry-run --Werror 2>&1 \
  | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ "${#bad[@]}" -ne 0 ]; then
  printf 'sin formato: %s\n' "${bad[@]}"
  echo "Formatee con: bash scripts/check-format.sh --fix"
  exit 1
fi
echo "formato correcto (${#files[@]} archivos)"
