#!/usr/bin/env bash
# Makes again the stored databases of tests/pricing/fixtures that the undo's model test starts from,
# with the real programs of two older builds of this repository and this version's:
#   bash scripts/make-undo-fixtures.sh <build of 982b021> <build of e90dd5e> [<build of this version>]
# Each older build must have app/corvina and tests/bench/run/bench_run. Each database is a family
# database of 16 articles made by `bench_run make` (FIXTURE_ROWS) and the list "Bench" run on it by
# the programs named below; each keeps, in tables MODELO_ETAPAS and MODELO_A_<n>, MODELO_P_<n>,
# MODELO_B_<n>, its articles, price-list rows and drafts as they were before and after each
# reception, and who made it (the test reads and drops them before anything else):
#   982-nueva.db         982b021 makes the database and runs the list twice (changed prices the second
#                        time: the articles the first run created are updated by the second)
#   esta-luego-982.db    this version makes the database and runs the list, then 982b021 runs it
#                        with changed prices
#   982-luego-e90.db     the upgrade road: 982b021 makes the database and runs the list (creating
#                        articles), then e90dd5e runs it with changed prices (updating them)
#   e90-nueva.db         e90dd5e makes the database and runs the list twice, the second time with the
#                        prices of the existing articles changed as well
set -euo pipefail
cd "$(dirname "$0")/.."
V982="$(realpath "${1:?uso: bash scripts/make-undo-fixtures.sh <compilacion de 982b021> <compilacion de e90dd5e>}")"
VE90="$(realpath "${2:?uso: bash scripts/make-undo-fixtures.sh <compilacion de 982b021> <compilacion de e90dd5e>}")"
for b in "$V982" "$VE90"; do
  for f in app/corvina tests/bench/run/bench_run; do
    if [ ! -x "$b/$f" ]; then
      echo "make-undo-fixtures.sh: $b no tiene $f compilado." >&2
      exit 2
    fi
  done
done
# This version's build: the one given, or this checkout's (built here).
if [ -n "${3:-}" ]; then
  NUEVO="$(realpath "$3")"
else
  BUILD_DIR="${CORVINA_BUILD_DIR:-build}"
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD_DIR" -j3 --target bench_run corvina >/dev/null
  NUEVO="$(realpath "$BUILD_DIR")"
fi
FILAS="${FIXTURE_ROWS:-16}"
EXTENSION="$NUEVO/src/platform/ado/corvina_sqlite_ext"
DESTINO="tests/pricing/fixtures"
mkdir -p "$DESTINO"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
clave="Clave de los datos del modelo"

# preparar <build that makes the data> <name>: a case folder with the family database and the list.
preparar() {
  caso="$tmp/$2"
  "$1/tests/bench/run/bench_run" make "$caso" "$FILAS" 1 >/dev/null
  "$1/app/corvina" --asignar-clave SUPERVISOR "@Server=sqlite:$caso/familia.db; @DbName=bench;" <<<"$clave" \
    >/dev/null
  etapas=0
  if [ "$1" = "$NUEVO" ]; then etapa "estado inicial (bench_run make de esta version)" 0
  elif [ "$1" = "$V982" ]; then etapa "estado inicial (bench_run make de 982b021)" 0
  else etapa "estado inicial (bench_run make de e90dd5e)" 0; fi
}
# sql <database> <statements>: the sqlite3 shell with this version's extension (its collations and
# functions) on the database.
sql() {
  sqlite3 -batch -bail "$1" ".load $EXTENSION" "$2"
}
# etapa <writer> <reception>: the articles, price-list rows and drafts as they are now, kept aside in
# tables of the same declared columns (so that each value reads as the table's own).
etapa() {
  local t corta columnas
  for t in V_MA_ARTICULOS:A V_MA_PRECIOS:P V_MA_PRECIOS_BORRADOR:B; do
    corta="${t#*:}"
    columnas="$(sql "$caso/familia.db" "SELECT group_concat('\"' || name || '\" ' || type, ', ') FROM pragma_table_info('${t%%:*}')")"
    sql "$caso/familia.db" "ATTACH '$caso/etapas.db' AS e; CREATE TABLE e.\"MODELO_${corta}_$etapas\" ($columnas);
      INSERT INTO e.\"MODELO_${corta}_$etapas\" SELECT * FROM main.${t%%:*};"
  done
  sql "$caso/familia.db" "ATTACH '$caso/etapas.db' AS e; CREATE TABLE IF NOT EXISTS e.MODELO_ETAPAS (Etapa INTEGER,
    Escritor TEXT, Transmision INTEGER); INSERT INTO e.MODELO_ETAPAS VALUES ($etapas, '$1', $2);"
  etapas=$((etapas + 1))
}
# ultima: the number of the database's last price reception.
ultima() {
  sql "$caso/familia.db" "SELECT IFNULL(MAX(Transmision), 0) FROM MV_TRANSMISIONES WHERE Tipo = 'P'"
}
# programa <build> <name>: that build's program runs the list "Bench" unattended (this version's,
# through bench_run), and the stage after it is kept.
programa() {
  if [ "$1" = "$NUEVO" ]; then
    "$NUEVO/tests/bench/run/bench_run" lista "$caso/familia.db" Bench >/dev/null
  else
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen CORVINA_HOME="$caso/home" CORVINA_CLAVE_SISTEMA="$clave" \
      "$1/app/corvina" "@Server=sqlite:$caso/familia.db; @DbName=bench; @Usuario=SUPERVISOR; @ParametroAdicional=Bench;" \
      </dev/null >/dev/null 2>&1 || { echo "el programa de $1 termino con el codigo $?" >&2; exit 1; }
  fi
  etapa "recepcion $(ultima) ($2)" "$(ultima)"
}
# Changed prices: the new articles' (",7.25,") and, with "todos", the existing ones' too.
cambiar_precios() {
  sed -i 's/,7.25,/,8.5,/' "$caso/lista.csv"
  if [ "${1:-}" = todos ]; then sed -i 's/,12.5,/,13.75,/' "$caso/lista.csv"; fi
}
# guardar <name>: the database with its stages, compacted, into the fixtures' folder.
guardar() {
  local copias="" t
  for t in $(sql "$caso/etapas.db" "SELECT name FROM sqlite_master WHERE type = 'table'"); do
    copias+="$(sql "$caso/etapas.db" "SELECT replace(sql, 'CREATE TABLE ', 'CREATE TABLE main.') FROM sqlite_master WHERE name = '$t'");"
    copias+="INSERT INTO main.\"$t\" SELECT * FROM e.\"$t\";"
  done
  sql "$caso/familia.db" "PRAGMA journal_mode = DELETE; PRAGMA page_size = 1024; ATTACH '$caso/etapas.db' AS e; $copias DETACH e; VACUUM;" >/dev/null
  cp "$caso/familia.db" "$DESTINO/$1"
  echo "$DESTINO/$1: $(stat -c %s "$DESTINO/$1") bytes, $etapas etapas"
}

preparar "$V982" 982-nueva
programa "$V982" 982b021
cambiar_precios
programa "$V982" 982b021
guardar 982-nueva.db

preparar "$NUEVO" esta-luego-982
programa "$NUEVO" "esta version"
cambiar_precios todos
programa "$V982" 982b021
guardar esta-luego-982.db

preparar "$V982" 982-luego-e90
programa "$V982" 982b021
cambiar_precios
programa "$VE90" e90dd5e
guardar 982-luego-e90.db

preparar "$VE90" e90-nueva
programa "$VE90" e90dd5e
cambiar_precios todos
programa "$VE90" e90dd5e
guardar e90-nueva.db
