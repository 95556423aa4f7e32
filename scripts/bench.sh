#!/usr/bin/env bash
# Runs a benchmark: each line prints our time beside a baseline from the same run, and the ratio.
#   scripts/bench.sh translator   (translator and statement splitter on large inputs)
#   scripts/bench.sh ini          (INI reader with many sections)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${CORVINA_BUILD_DIR:-build}"
cmake --build "$BUILD_DIR" -j3 --target corvina_bench >/dev/null
exec "$BUILD_DIR"/tests/bench/corvina_bench "${1:-translator}"
