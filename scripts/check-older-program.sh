#!/usr/bin/env bash
# This version's undo beside an older version's program, both real, on one family database:
#   bash scripts/check-older-program.sh <build folder of an older version>   (CHECK_ROWS=N, default 5000)
# The older build must have app/corvina and tests/bench/run/bench_run (a build of 982b021, the version
# before the versions of the rows, made from a clean clone as the README builds). Each case prints what
# the database held before the reception(s) undone and what it holds after this version's undo: the
# number and sum of costs of the articles and of the price-list rows. Cases:
#   anterior-sobre-esta   this version runs the list (the database gets its versions), then the older
#                         program runs it with changed prices; this version undoes the older one's
#   dos-anteriores 1-2/2-1  the older program runs the list twice (changed prices the second time) on a
#                         database that this version made (versions before) or that the older one made
#                         (none before); this version undoes both, in either order
# Exits 1 when a case does not end where it should.
set -uo pipefail
cd "$(dirname "$0")/.."
ANTERIOR="${1:?uso: bash scripts/check-older-program.sh <carpeta de compilacion de una version anterior>}"
ANTERIOR="$(realpath "$ANTERIOR")"
for f in app/corvina tests/bench/run/bench_run; do
  if [ ! -x "$ANTERIOR/$f" ]; then
    echo "check-older-program.sh: $ANTERIOR no tiene $f compilado." >&2
    exit 2
  fi
done
BUILD_DIR="${CORVINA_BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j3 --target bench_run corvina >/dev/null
NUEVO="$(realpath "$BUILD_DIR")"
FILAS="${CHECK_ROWS:-5000}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
clave="Clave de la comprobacion 1"
fallos=0

# estado <db>: articles and price-list rows, each its count and sum of costs.
estado() {
  "$NUEVO/tests/bench/run/bench_run" recuento "$1" | tr ' ' '\n' | grep -E '^(articulos|costos|precios|costos_lista)=' |
    tr '\n' ' '
}
# programa <build> <db>: that build's program runs the list "Bench" unattended.
programa() {
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen CORVINA_HOME="$caso/home" CORVINA_CLAVE_SISTEMA="$clave" \
    "$1/app/corvina" "@Server=sqlite:$2; @DbName=bench; @Usuario=SUPERVISOR; @ParametroAdicional=Bench;" \
    </dev/null >/dev/null 2>&1 || echo "  (el programa de $1 termino con el codigo $?)"
}
# preparar <build that makes the data>: a new case folder with the family database and the list.
preparar() {
  caso="$tmp/caso$((++n))"
  "$1/tests/bench/run/bench_run" make "$caso" "$FILAS" 1 >/dev/null || exit 1
  "$1/app/corvina" --asignar-clave SUPERVISOR "@Server=sqlite:$caso/familia.db; @DbName=bench;" <<<"$clave" \
    >/dev/null
}
# anular <db>: this version's undo of the last reception, on a copy (anular.db); or, with "primera",
# of the first one, on the database itself.
anular() {
  if [ "${2:-}" = primera ]; then
    "$NUEVO/tests/bench/run/bench_run" anularprimera "$1"
  else
    "$NUEVO/tests/bench/run/bench_run" anular "$(dirname "$1")"
  fi | sed -E 's/^seconds=([0-9.]+).* devueltos=([0-9]+) filas=([0-9]+) borrados=([0-9]+) completadas=([0-9]+) dejados=([0-9]+).*/  anulacion: \1 s, \2 articulos y \3 filas devueltos, \4 altas borradas, \5 completadas, \6 dejados/'
}
# comparar <name> <expected> <obtained>
comparar() {
  echo "  esperado: $2"
  echo "  obtenido: $3"
  if [ "$2" = "$3" ]; then
    echo "  $1: exacta"
  else
    echo "  $1: DIFIERE"
    fallos=$((fallos + 1))
  fi
}
cambiar_precios() { sed -i 's/,7.25,/,8.5,/' "$caso/lista.csv"; }

n=0
echo "== anterior-sobre-esta"
preparar "$NUEVO"
"$NUEVO/tests/bench/run/bench_run" lista "$caso/familia.db" Bench >/dev/null
esperado="$(estado "$caso/familia.db")"
cambiar_precios
programa "$ANTERIOR" "$caso/familia.db"
cp "$caso/familia.db" "$caso/ours.db"
anular "$caso/ours.db"
comparar anterior-sobre-esta "$esperado" "$(estado "$caso/anular.db")"

for hace in esta anterior; do
  for orden in 1-2 2-1; do
    echo "== dos-anteriores $orden (base hecha por la version $hace)"
    if [ "$hace" = esta ]; then preparar "$NUEVO"; else preparar "$ANTERIOR"; fi
    esperado="$(estado "$caso/familia.db")"
    programa "$ANTERIOR" "$caso/familia.db"
    cambiar_precios
    programa "$ANTERIOR" "$caso/familia.db"
    cp "$caso/familia.db" "$caso/ours.db"
    if [ "$orden" = 1-2 ]; then
      anular "$caso/ours.db" primera
      anular "$caso/ours.db"
    else
      anular "$caso/ours.db"
      anular "$caso/anular.db" primera
    fi
    comparar "dos-anteriores $orden ($hace)" "$esperado" "$(estado "$caso/anular.db")"
  done
done
[ "$fallos" -eq 0 ] || exit 1
