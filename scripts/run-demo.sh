#!/usr/bin/env bash
# Installs what is missing, builds, creates the demo database in the data folder
# and runs the main job against it, headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR="${CORVINA_BUILD_DIR:-build}"
export CORVINA_HOME="${CORVINA_HOME:-$PWD/$BUILD_DIR/demo-home}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
exec "$BUILD_DIR/app/corvina" --demo "$@"
