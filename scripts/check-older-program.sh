#!/usr/bin/env bash
# This version's undo beside an older version's program, both real, on one family database:
#   bash scripts/check-older-program.sh <build folder of an older version>   (CHECK_ROWS=N, default 5000)
# The older build must have app/corvina and tests/bench/run/bench_run (a build of 982b021, the version
# before the versions of the rows, made from a clean clone as the README builds). Each case compares the
# whole state of the database before the reception(s) undone with the state after this version's undo:
# every column of every article, price-list row and draft price (but DESDETRIGGER and usuario, which
# stamp who wrote a row last), through `bench_run estado`; it prints the number and sum of costs of the
# articles and of the price-list rows of both, and the first lines that differ. Cases:
#   anterior-sobre-esta   this version runs the list (the database gets its versions), then the older
#                         program runs it with changed prices; this version undoes the older one's
#   dos-anteriores 1-2/2-1  the older program runs the list twice (changed prices the second time) on a
#                         database that this version made (versions before) or that the older one made
#                         (none before); this version undoes both, in either order. The second run
#                         changes the prices of the articles the first one created ("altas") or, as
#                         well, of the existing articles the first one changed ("existentes")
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

# resumen <db>: articles and price-list rows, each its count and sum of costs.
resumen() {
  "$NUEVO/tests/bench/run/bench_run" recuento "$1" | tr ' ' '\n' | grep -E '^(articulos|costos|precios|costos_lista)=' |
    tr '\n' ' '
}
# estado <db> <file>: the whole state of the database into the file; its summary printed.
estado() {
  "$NUEVO/tests/bench/run/bench_run" estado "$1" >"$2"
  resumen "$1"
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
  # The records keep the second: a reception of the very second the versions began counts as made
  # before them (nothing tells which came first). A person never runs a list in that second; the
  # check waits it out so that each case is the same every time.
  sleep 1
}
# anular <db>: this version's undo of the last reception, on a copy (anular.db); or, with "primera",
# of the first one, on the database itself.
anular() {
  if [ "${2:-}" = primera ]; then
    "$NUEVO/tests/bench/run/bench_run" anularprimera "$1"
  else
    "$NUEVO/tests/bench/run/bench_run" anular "$(dirname "$1")"
  fi | tee -a "$caso/anulaciones.txt" | sed -E 's/^seconds=([0-9.]+).* devueltos=([0-9]+) filas=([0-9]+) borrados=([0-9]+) completadas=([0-9]+) dejados=([0-9]+) sin_actualizabase=([0-9]+).*/  anulacion: \1 s, \2 articulos y \3 filas devueltos, \4 altas borradas, \5 completadas, \6 dejados, \7 nombradas con ActualizaBase sin copia/'
}
# comparar <name> <expected summary> <expected state file> <database undone>: the whole state of the
# database against the expected one.
comparar() {
  local obtenido
  obtenido="$(estado "$4" "$caso/obtenido.txt")"
  echo "  esperado: $2"
  echo "  obtenido: $obtenido"
  if cmp -s "$3" "$caso/obtenido.txt"; then
    echo "  $1: exacta ($(wc -l <"$3") filas, cada columna)"
  else
    # The purchase rows whose ActualizaBase no copy kept differ where the undos named at least as many
    # (they cannot tell the value before): said, not counted as a failure.
    local nombradas
    nombradas="$(sed -nE 's/.* sin_actualizabase=([0-9]+).*/\1/p' "$caso/anulaciones.txt" | awk '{s += $1} END {print s + 0}')"
    if diferencias "$3" "$caso/obtenido.txt" "${nombradas:-0}" >"$caso/diferencias.txt"; then
      echo "  $1: exacta salvo ActualizaBase ($(head -1 "$caso/diferencias.txt" | sed 's/.*ACTUALIZABASE //') filas, que la anulacion nombro porque la copia no lo guardaba)"
    else
      echo "  $1: DIFIERE"
      cat "$caso/diferencias.txt"
      fallos=$((fallos + 1))
    fi
  fi
}
# diferencias <expected state> <obtained state> <rows named for ActualizaBase>: the rows that differ,
# paired by their table and ID: how many differ in each column, and the first few with the columns
# that differ. Exits 0 only when ActualizaBase alone differs, in no more rows than were named.
diferencias() {
  python3 - "$1" "$2" "${3:-0}" <<'PY'
import sys, collections
def filas(ruta):
    r = {}
    for linea in open(ruta, encoding="utf-8", errors="replace"):
        tabla, _, resto = linea.rstrip("\n").partition(" ")
        columnas = dict(c.split("=", 1) for c in resto.split("|") if "=" in c)
        r[(tabla, columnas.get("ID", resto))] = columnas
    return r
esperadas, obtenidas = filas(sys.argv[1]), filas(sys.argv[2])
porColumna = collections.Counter()
ejemplos = []
for clave in sorted(set(esperadas) | set(obtenidas)):
    e, o = esperadas.get(clave), obtenidas.get(clave)
    if e == o:
        continue
    if e is None or o is None:
        porColumna["(fila que " + ("sobra" if e is None else "falta") + ")"] += 1
        texto = "sobra" if e is None else "falta"
    else:
        cambios = [c for c in e if e.get(c) != o.get(c)]
        porColumna.update(cambios)
        texto = ", ".join("%s %s -> %s" % (c, e.get(c), o.get(c)) for c in cambios)
    if len(ejemplos) < 5:
        ejemplos.append("    %s ID=%s (%s): %s" % (clave[0], clave[1], (e or o).get("IDARTICULO", "").strip(), texto))
print("    filas que difieren, por columna: " + ", ".join("%s %d" % c for c in porColumna.most_common()))
print("\n".join(ejemplos))
soloActualizaBase = set(porColumna) == {"ACTUALIZABASE"} and porColumna["ACTUALIZABASE"] <= int(sys.argv[3])
sys.exit(0 if soloActualizaBase else 1)
PY
}
# Changed prices: of the articles the list creates, and (todos) of the existing articles as well.
cambiar_precios() {
  sed -i 's/,7.25,/,8.5,/' "$caso/lista.csv"
  if [ "${1:-}" = todos ]; then sed -i 's/,12.5,/,13.75,/' "$caso/lista.csv"; fi
}

n=0
echo "== anterior-sobre-esta"
preparar "$NUEVO"
"$NUEVO/tests/bench/run/bench_run" lista "$caso/familia.db" Bench >/dev/null
esperado="$(estado "$caso/familia.db" "$caso/esperado.txt")"
cambiar_precios
programa "$ANTERIOR" "$caso/familia.db"
cp "$caso/familia.db" "$caso/ours.db"
anular "$caso/ours.db"
comparar anterior-sobre-esta "$esperado" "$caso/esperado.txt" "$caso/anular.db"

for cambian in altas existentes; do
  for hace in esta anterior; do
    for orden in 1-2 2-1; do
      echo "== dos-anteriores $orden (base hecha por la version $hace, cambian $cambian)"
      if [ "$hace" = esta ]; then preparar "$NUEVO"; else preparar "$ANTERIOR"; fi
      esperado="$(estado "$caso/familia.db" "$caso/esperado.txt")"
      programa "$ANTERIOR" "$caso/familia.db"
      if [ "$cambian" = existentes ]; then cambiar_precios todos; else cambiar_precios; fi
      programa "$ANTERIOR" "$caso/familia.db"
      cp "$caso/familia.db" "$caso/ours.db"
      if [ "$orden" = 1-2 ]; then
        anular "$caso/ours.db" primera
        anular "$caso/ours.db"
      else
        anular "$caso/ours.db"
        anular "$caso/anular.db" primera
      fi
      comparar "dos-anteriores $orden ($hace, $cambian)" "$esperado" "$caso/esperado.txt" "$caso/anular.db"
    done
  done
done
[ "$fallos" -eq 0 ] || exit 1
