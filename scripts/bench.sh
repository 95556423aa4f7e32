#!/usr/bin/env bash
# Benchmarks (not tests): each prints our figure beside a baseline's from the same run.
#   bash scripts/bench.sh readers   source readers: 100,000 rows x 12 columns as .xlsx and .csv,
#                                   ours beside Python's openpyxl (read-only) and csv module. Two
#                                   figures of ours: the reader alone (what the baselines do) and
#                                   the reader + load into SQLite + SELECT * (what a run does).
#                                   "x" is the baseline's time over ours (higher is faster).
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

case "${1:-}" in
  readers) bench_readers ;;
  *) echo "uso: bash scripts/bench.sh readers" >&2; exit 2 ;;
esac
