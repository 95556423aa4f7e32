#!/usr/bin/env bash
# More histories of the undo's model test (tests/pricing/AnulacionModeloTest.cpp) than the test command
# runs: N seeds from the first one given (default 1000, above the test's own):
#   bash scripts/undo-model.sh N [first-seed]
# Each failing seed prints "SEMILLA FALLIDA <seed>" with its history and the rows that differ from the
# model; the last line says how many failed. Exits 1 when any did.
set -uo pipefail
cd "$(dirname "$0")/.."
N="${1:?uso: bash scripts/undo-model.sh N [primera semilla]}"
PRIMERA="${2:-1000}"
BUILD_DIR="${CORVINA_BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j3 --target test_pricing >/dev/null || exit 2
CORVINA_MODELO_SEMILLAS="$PRIMERA-$((PRIMERA + N - 1))" QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 TZ=UTC \
  "$BUILD_DIR/tests/pricing/test_pricing" --gtest_filter='AnulacionModeloTest.SeedsFromTheEnvironment'
