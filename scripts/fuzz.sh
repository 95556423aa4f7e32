#!/usr/bin/env bash
# Builds the fuzz targets (clang, address and undefined-behaviour sanitizers) in build-fuzz/ and
# runs one on a copy of its seed corpus for a while.
#   scripts/fuzz.sh <target> [seconds]     e.g. scripts/fuzz.sh fuzz_translator 120
#   scripts/fuzz.sh --build-only           builds every target and runs none (CI does this, so
#                                          that a target that no longer builds cannot land)
# Targets: tests/fuzz/platform (fuzz_translator, fuzz_ini_file, ...), tests/fuzz/sources
# (fuzz_xls_reader, fuzz_xls_decoder, fuzz_xls_reply, fuzz_delimited_text, ...) and tests/fuzz/json
# (fuzz_json_reader, fuzz_json_script). Seeds: tests/fuzz/platform/corpus/<target>, and for the
# others the corpus folder their CMakeLists.txt names (FUZZ_CORPUS=<folder> to choose).
# Findings (crash-*, timeout-*, oom-*) are written into build-fuzz/findings/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${FUZZ_BUILD_DIR:-build-fuzz}
if [[ ! -f "$BUILD/build.ninja" ]]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DCORVINA_FUZZ=ON -DCORVINA_BUILD_TESTS=OFF >/dev/null
fi
if [[ "${1:-}" == "--build-only" ]]; then
  cmake --build "$BUILD" -j "${FUZZ_JOBS:-3}" --target corvina_fuzz_targets
  exit 0
fi
target=${1:?target name, or --build-only}
seconds=${2:-120}
cmake --build "$BUILD" -j3 --target "$target"
exe=$(find "$BUILD/tests/fuzz" -type f -name "$target" -perm -u+x | head -n 1)
seeds=${FUZZ_CORPUS:-}
if [[ -z "$seeds" ]]; then
  for candidate in tests/fuzz/platform/corpus/"$target" tests/fuzz/sources/corpus/"${target#fuzz_}" \
    tests/fuzz/sources/corpus/"$(echo "${target#fuzz_}" | sed 's/_.*//')" tests/fuzz/json/corpus; do
    if [[ -d "$candidate" ]]; then seeds=$candidate; break; fi
  done
fi
corpus=$BUILD/corpus/$target
findings=$BUILD/findings/$target
mkdir -p "$corpus" "$findings"
[[ -n "$seeds" ]] && cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
exec "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -artifact_prefix="$findings/" "$corpus"
