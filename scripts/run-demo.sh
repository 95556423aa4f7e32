#!/usr/bin/env bash
# Installs what is missing, builds, creates the demo database in the data folder when it is
# missing and starts the program through its ordinary entry with a start-up parameter string
# that names that database: with a display the main window opens, signed in as the demo user;
# without one (or with CORVINA_DEMO_DESATENDIDO=1) the demo supplier list is synchronized
# unattended and its counters are printed.
#
# The demo user SUPERVISOR gets a random password the first time (kept in the user-only file
# demo/clave-demo of the data folder); the program receives it in its environment, never on
# its command line.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR="${CORVINA_BUILD_DIR:-build}"
export CORVINA_HOME="${CORVINA_HOME:-$PWD/$BUILD_DIR/demo-home}"
PROGRAMA="$BUILD_DIR/app/corvina"

BASE="$("$PROGRAMA" --crear-demo)"
BASE_NOMBRE="corvina-demo"
CLAVE_ARCHIVO="$CORVINA_HOME/demo/clave-demo"
PARAMETROS_BASE="@Server=sqlite:$BASE; @DbName=$BASE_NOMBRE"
if [ ! -s "$CLAVE_ARCHIVO" ]; then
    (umask 077 && head -c 18 /dev/urandom | base64 > "$CLAVE_ARCHIVO")
    "$PROGRAMA" --asignar-clave SUPERVISOR "$PARAMETROS_BASE" < "$CLAVE_ARCHIVO"
fi
echo "Base de demostracion: $BASE"

LISTA="${1:-Proveedor Demo}"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${CORVINA_DEMO_DESATENDIDO:-}" ]; then
    # With a display: the main window opens on the demo database, signed in as SUPERVISOR.
    echo "Abriendo la ventana principal sobre la base de demostracion (usuario SUPERVISOR)"
    exec env CORVINA_CLAVE_SISTEMA="$(cat "$CLAVE_ARCHIVO")" "$PROGRAMA" "$PARAMETROS_BASE; @Usuario=SUPERVISOR;"
fi
# Without a display: the demo list is synchronized unattended and the day's log shows its counters.
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
set +e
CORVINA_CLAVE_SISTEMA="$(cat "$CLAVE_ARCHIVO")" "$PROGRAMA" \
    "$PARAMETROS_BASE; @Usuario=SUPERVISOR; @ParametroAdicional=$LISTA;" < /dev/null
CODIGO=$?
set -e
LOG="$CORVINA_HOME/logs/sync_$(date +%Y%m%d).log"
if [ -f "$LOG" ]; then
    echo "--- $LOG"
    tail -n 20 "$LOG"
fi
exit "$CODIGO"
