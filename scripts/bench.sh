#!/usr/bin/env bash
# Benchmarks (not tests): each prints our figure beside a baseline's from the same run.
#   bash scripts/bench.sh readers   source readers: 100,000 rows x 12 columns as .xlsx and .csv,
#                                   ours beside Python's openpyxl (read-only) and csv module. Two
#                                   figures of ours: the reader alone (what the baselines do) and
#                                   the reader + load into SQLite + SELECT * (what a run does).
#                                   "x" is the baseline's time over ours (higher is faster).
#   bash scripts/bench.sh run       the synchronization run: a supplier csv of 100,000 rows (half
#                                   changed prices, half new articles) against a family database
#                                   of 100,000 articles, beside the same inserts and updates done
#                                   set-wise in SQL on a copy (INSERT ... SELECT, UPDATE ... FROM
#                                   over the loaded source table). Ratio = ours / baseline.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${CORVINA_BUILD_DIR:-build}"
PY=/usr/bin/python3   # Debian's, with python3-openpyxl

bench_readers() {
  local rows="${BENCH_ROWS:-100000}"
  local data="$BUILD_DIR/bench-data/readers-$rows"
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD_DIR" -j3 --target bench_readers >/dev/null
  if [ ! -f "$data/lista.xlsx" ]; then
    echo "Generando $rows filas x 12 columnas en $data ..."
    "$PY" tests/bench/sources/readers_baseline.py make "$data" "$rows"
  fi
  field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
  for kind in xlsx csv; do
    local file="$data/lista.$kind" table
    [ "$kind" = xlsx ] && table='Hoja1$' || table='lista.csv'
    local ours reader base
    ours=$("$BUILD_DIR/tests/bench/sources/bench_readers" "$file" "$table")
    reader=$("$BUILD_DIR/tests/bench/sources/bench_readers" "$file" "$table" --solo-lector)
    base=$("$PY" tests/bench/sources/readers_baseline.py "$kind" "$file")
    local ot rt bt om rm bm
    ot=$(echo "$ours" | field seconds); rt=$(echo "$reader" | field seconds); bt=$(echo "$base" | field seconds)
    om=$(echo "$ours" | field peak_mb); rm=$(echo "$reader" | field peak_mb); bm=$(echo "$base" | field peak_mb)
    local who; [ "$kind" = xlsx ] && who="openpyxl read-only" || who="Python csv"
    printf '%-5s %-18s: %7.3f s  %6.1f MB\n' "$kind" "$who" "$bt" "$bm"
    printf '%-5s %-18s: %7.3f s  %6.1f MB   x%.1f\n' "$kind" "Corvina lector" "$rt" "$rm" "$(echo "$bt / $rt" | bc -l)"
    printf '%-5s %-18s: %7.3f s  %6.1f MB   x%.1f\n' "$kind" "Corvina lector+SQL" "$ot" "$om" "$(echo "$bt / $ot" | bc -l)"
  done
}

bench_run() {
  local rows="${BENCH_ROWS:-100000}"
  local data="$BUILD_DIR/bench-data/run-$rows"
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD_DIR" -j3 --target bench_run >/dev/null
  local exe="$BUILD_DIR/tests/bench/run/bench_run"
  if [ ! -f "$data/familia.db" ]; then
    echo "Generando $rows articulos y una lista de $rows filas en $data ..."
    "$exe" make "$data" "$rows"
  fi
  field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
  local ours base
  ours=$(QT_QPA_PLATFORM=offscreen "$exe" ours "$data")
  base=$("$exe" base "$data")
  local ot bt om bm
  ot=$(echo "$ours" | field seconds); bt=$(echo "$base" | field seconds)
  om=$(echo "$ours" | field peak_mb); bm=$(echo "$base" | field peak_mb)
  printf '%-22s: %8.3f s  %6.1f MB\n' "SQL por conjuntos" "$bt" "$bm"
  printf '%-22s: %8.3f s  %6.1f MB   %.1f veces la base\n' "Corvina sincronizacion" "$ot" "$om" "$(echo "$ot / $bt" | bc -l)"
  echo "  $ours"
}

case "${1:-}" in
  readers) bench_readers ;;
  run) bench_run ;;
  *) echo "uso: bash scripts/bench.sh readers|run" >&2; exit 2 ;;
esac
