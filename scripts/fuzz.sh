#!/usr/bin/env bash
# Builds a fuzz target of tests/fuzz/platform (clang, sanitizers) in build-fuzz/ and runs it on a
# copy of its seed corpus for a while.
#   scripts/fuzz.sh <target> [seconds]     e.g. scripts/fuzz.sh fuzz_translator 120
# Targets: fuzz_translator fuzz_translator_execution fuzz_connection_string fuzz_ini_file
#          fuzz_conversions fuzz_stored_password
# Findings (crash-*, timeout-*, oom-*) are written into build-fuzz/findings/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?target name}
seconds=${2:-120}
if [[ ! -f build-fuzz/build.ninja ]]; then
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DCORVINA_FUZZ=ON -DCORVINA_BUILD_TESTS=OFF
fi
cmake --build build-fuzz -j3 --target "$target"
corpus=build-fuzz/corpus/$target
findings=build-fuzz/findings/$target
mkdir -p "$corpus" "$findings"
cp -n tests/fuzz/platform/corpus/"$target"/* "$corpus"/ 2>/dev/null || true
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
exec build-fuzz/tests/fuzz/platform/"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
  -artifact_prefix="$findings/" "$corpus"
