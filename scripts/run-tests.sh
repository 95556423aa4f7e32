#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
#   bash scripts/run-tests.sh                 the whole suite, one test per core at a time
#   bash scripts/run-tests.sh --loaded[=N]    the same on a busy machine: N busy processes per
#                                             core (default 3) run beside the suite until it ends,
#                                             so that a test that depends on the machine's speed
#                                             or on another test's timing fails here first
# Any other argument goes to ctest (for example -R <pattern> to run some tests only).
set -euo pipefail
cd "$(dirname "$0")/.."

por_nucleo=0
ctest_args=()
for arg in "$@"; do
  case "$arg" in
    --loaded) por_nucleo=3 ;;
    --loaded=*)
      por_nucleo="${arg#--loaded=}"
      if ! [[ "$por_nucleo" =~ ^[1-9][0-9]*$ ]]; then
        echo "--loaded=N: N is a whole number of busy processes per core (1 or more)" >&2
        exit 2
      fi
      ;;
    *) ctest_args+=("$arg") ;;
  esac
done

bash scripts/setup.sh
BUILD_DIR="${CORVINA_BUILD_DIR:-build}"
cd "$BUILD_DIR"

ocupados=()
parar_ocupados() {
  # Only the busy processes this script started, each by its own id.
  for pid in "${ocupados[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${ocupados[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  ocupados=()
}
if [ "$por_nucleo" -gt 0 ]; then
  cantidad=$(( por_nucleo * $(nproc) ))
  trap parar_ocupados EXIT
  trap 'exit 130' INT TERM
  for _ in $(seq "$cantidad"); do
    bash -c 'while :; do :; done' &
    ocupados+=("$!")
  done
  echo "Suite run beside $cantidad busy processes ($por_nucleo per core)"
fi

ctest --output-on-failure -j "$(nproc)" --timeout 600 "${ctest_args[@]}"
