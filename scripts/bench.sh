#!/usr/bin/env bash
# Benchmarks (not tests): each prints our figure beside a baseline's from the same run.
#   bash scripts/bench.sh readers   source readers: 100,000 rows x 12 columns as .xlsx and .csv,
#                                   ours beside Python's openpyxl (read-only) and csv module. Two
#                                   figures of ours: the reader alone (what the baselines do) and
#                                   the reader + load into SQLite + SELECT * (what a run does).
#                                   "x" is the baseline's time over ours (higher is faster).
#                                   BENCH_RUNS=N reads each N times (default 3) and prints
#                                   the minimum and the median. "compartidos" is the same .xlsx
#                                   with its texts in the shared strings part, as Excel writes
#                                   them. BENCH_ROWS=N for another size (1000000: the memory of
#                                   a large list).
#   bash scripts/bench.sh extremes  the widest and the sparsest sheet a source takes as .xlsx: 2,000
#                                   columns by 500 rows, and three cells (A1, BXX1, A16778) that
#                                   span a table of 16,777 rows by 2,000 columns, just within the
#                                   cells' budget. Ours (reader + load into SQLite + SELECT *) beside
#                                   openpyxl read-only; time, peak memory, and "x" the baseline's
#                                   time over ours.
#   bash scripts/bench.sh hostiles  crafted files a source must refuse, or read, within its budgets: a
#                                   csv of one 40 MB record of "1;" fields under a header of two, a
#                                   26 KB .xls of 60 sheets (and one of 4) each with cells at A1 and
#                                   IV65536, an .xls with a 20,000-character cell, and the hand-made
#                                   damaged or lying .xls workbooks (a sector chain cut after 3 of
#                                   its sectors or looping, a mini sector of 128 bytes, sheets
#                                   without dimensions whose far cells pass the budget, a directory
#                                   name of 28,672 bytes; and those it reads whole: a "Book" stream
#                                   of far cells before "Workbook", empty dimensions, 150 dates past
#                                   9999-12-31, a last row past the declared area, a small stream
#                                   without a mini FAT).
#                                   Ours (source database: open and SELECT, as a run reads its
#                                   source) beside a baseline (Python's csv module; reading the
#                                   .xls file's bytes): elapsed and processor seconds, peak memory
#                                   (ours: the program, and the .xls reader process's when one
#                                   ran), and our message.
#   bash scripts/bench.sh costosos  the files whose reading once cost more than it should: 1,000,000
#                                   array formulas A{r}:XFD{r} in an .xlsx marked fullCalcOnLoad,
#                                   300,000 shared formulas each of its own group 150 "+(" deep, and
#                                   dBase tables of 1,000,000 records of 10 character fields of no
#                                   code page mark, in ASCII and with a UTF-8 "Ñ" in each record.
#                                   Ours (source database: open and SELECT *) beside the same bench
#                                   of each build BENCH_ANTES names (build folders, separated by
#                                   spaces, each with its bench_readers built: the main before a
#                                   change), the builds in turns; medians of BENCH_RUNS rounds
#                                   (default 3) of elapsed and processor seconds, peak memory, and
#                                   ours / each other build's CPU.
#   bash scripts/bench.sh xls       an .xls of 60,000 rows x 12 columns (BENCH_ROWS, at most 65,535):
#                                   ours (the reader process decodes it whole, the program loads it
#                                   into SQLite and SELECTs it; and the reader alone) beside
#                                   libfreexl, the workbook library the reader process used before
#                                   its own decoder, read in the bench's own process (it reads no
#                                   formula, so it does less); seconds (minimum / median of BENCH_RUNS),
#                                   peak memory of ours and of the reader process, "x" the
#                                   baseline's time over ours.
#   bash scripts/bench.sh run       the synchronization run on a realistic list (purchase price list
#                                   with its list code, six mapped columns): a supplier csv of
#                                   100,000 rows (half changed prices of articles this list loaded
#                                   before, half new articles) against a family database of 100,000
#                                   articles, beside the same writes done set-wise in SQL on a copy
#                                   (reception, snapshot of the matched articles and their price-list
#                                   rows, history, article updates and inserts, purchase price-list
#                                   rows, the empty sale-list update, the record of what the run wrote
#                                   that its undo reads); both print the row counts and
#                                   sums of what they wrote. Then the built program started unattended
#                                   on another copy of the same data. Ratio = ours / baseline (of the
#                                   medians; with more than one round, also the median of the rounds'
#                                   ratios, the two of each pair run one right after the other, the
#                                   first of them in turn from round to round). BENCH_ROWS=1000000 for the 1M case, BENCH_RUNS=N
#                                   readings (default 3). Then (BENCH_COMPUESTOS=0 leaves it out) the
#                                   run with the list's option to update composite articles on (every
#                                   tenth article is an input of a composite of 3 to 10 inputs,
#                                   nesting 3 levels deep), beside the run without it, in each round.
#                                   The list's articles are on BENCH_VENTAS sale price lists (default
#                                   3, as the demo's articles are on theirs; 0 for none), whose rows
#                                   the run and the baseline give the new supplier price. Last, the
#                                   statements the run sends the database per source row and per
#                                   stretch, by the row's road (new article, changed price, unchanged
#                                   row), counted on small lists of one road each (bench_run
#                                   sentencias; with --detalle it names each statement). In each
#                                   round also (BENCH_ANULAR=0 leaves it out) the undo of the run's
#                                   reception on what the run left, beside the run and beside the
#                                   same restore done set-wise in SQL on another copy; the counts
#                                   and sums after both are the database's before the run.
#                                   BENCH_ANTES=<build folder of another worktree> (built with its
#                                   bench_run and corvina, e.g. the main before a change) puts that
#                                   build beside ours: in each round its program runs unattended on a
#                                   copy of the same data made by its own bench_run, right before or
#                                   after ours (the order alternates from round to round), and at the
#                                   end both programs' clock, CPU and peak memory (the whole process)
#                                   are printed with their ratio, and the median of the rounds' ratios. BENCH_INSTRUCCIONES=1 counts, once, the
#                                   instructions of the run (bench_run ours, in stretches of 500
#                                   rows: the clock would make every stretch a row or two under
#                                   valgrind) of ours and of BENCH_ANTES's with callgrind; at 20,000
#                                   rows (BENCH_ROWS) it takes a few minutes.
#   bash scripts/bench.sh completar the undo that completes an earlier undo's created articles: a list
#                                   creates N articles (reception 1), the same list with every price
#                                   changed writes them all again (reception 2), the undo of 1 leaves
#                                   them (reception 2's now); then, timed, the undo of 2 gives them
#                                   back and deletes them as the undo of 1 would have, beside the same
#                                   restore set-wise in SQL on another copy (reception 2's copies back
#                                   with their versions, reception 1's articles and their rows
#                                   deleted, the mark). At 10,000 and 100,000 articles (BENCH_FILAS),
#                                   BENCH_RUNS rounds (default 3; the two one right after the other,
#                                   the first in turn): minimum and median seconds, CPU, the ratio
#                                   ours / set-wise (of the medians, and the median of the rounds'
#                                   ratios), and how each grows from the first size
#                                   to the next (linear: the sizes' ratio); both print the counts and
#                                   sums they leave.
#   bash scripts/bench.sh nombran   the undo of a reception of BENCH_FILAS rows (default 100,000, half
#                                   new articles) on a copy with twenty customer tables of one row each
#                                   (a text column as wide as an article's code, names that need
#                                   quoting), beside the same undo on a copy without them: the cost of
#                                   looking for what names a created article. BENCH_RUNS rounds (default
#                                   3), each undoing on fresh copies of both; medians of seconds and CPU,
#                                   the ratio, and the indexes left on the customer tables (none).
#   bash scripts/bench.sh caminos   every matching road the list editor offers (supplier account and code
#                                   with and without the list's price list, code without account,
#                                   description, account and description, category and description,
#                                   category and code, type and code, own code, barcode, associated
#                                   suppliers, update-only with a purchase list): a list of N rows each
#                                   giving one of N articles a new price, at 10,000 and 100,000 rows
#                                   (BENCH_FILAS="10000 100000"), BENCH_RUNS rounds (default 3), each
#                                   road's median clock and CPU seconds and the median of its ratios to
#                                   the first road's (the account road, whose rows are looked up
#                                   together) in the same round, with the load of each round. A road
#                                   that takes longer than BENCH_LIMITE seconds (default 600) is cut and
#                                   counted as that.
#   bash scripts/bench.sh juntas    two lists of BENCH_ROWS rows (default 100,000; half new prices of
#                                   their supplier's articles, half new articles) run by the built
#                                   program unattended, side by side on one database, beside the same
#                                   two one after the other on another copy: clock and CPU seconds (both
#                                   processes), BENCH_RUNS rounds (default 5), the median of each
#                                   round's ratio, the load, and the counts and sums both leave.
#   bash scripts/bench.sh translator the SQL Server translator and the statement splitter on large
#                                   inputs (thousands of names, deep nesting, 10,000 statements, a
#                                   trigger body of 100,000 statements), ours beside SQLite preparing
#                                   the same translated text (or sqlite3_complete on the trigger), and
#                                   the ratio ours / baseline.
#   bash scripts/bench.sh ini       the INI reader listing 100,000 sections, beside reading and
#                                   splitting the same file into lines.
#   bash scripts/bench.sh revision  the import assistant's review grid of 5,000 rows: a filter
#                                   keystroke, marking the visible rows and clearing the filter
#                                   (each refilters and recolours), beside the bare grid widget
#                                   given the same texts, backgrounds and row visibility three times.
#   bash scripts/bench.sh busqueda  the code lookup's search as the user types, on 100,000 articles,
#                                   beside the same SELECT stepped with the sqlite3 library alone;
#                                   median of 15 runs per typed text, and the ratio ours / baseline.
#   bash scripts/bench.sh sentencia a list's statement over a ";" csv of BENCH_ROWS rows (default
#                                   1,000,000; 12 columns, PRECIO written with "." as text files
#                                   exported by hand often are, so that every build's Val(Replace(...))
#                                   reads it alike; PRECIO2 with ","), filtered to one row: a
#                                   heavy statement (nested IIf, Replace, Val, BETWEEN and Round in its
#                                   WHERE) and a plain one (WHERE [CODIGO] = ...), each run by
#                                   bench_readers (open, load into SQLite, the statement; the WHERE rides
#                                   in its table argument, "SELECT * FROM [<table>]", which every build's
#                                   bench_readers takes). BENCH_ANTES=<build folder of another worktree>
#                                   (with its bench_readers built, e.g. the main before a change) runs
#                                   beside ours in each round; clock and CPU seconds, medians of
#                                   BENCH_RUNS rounds (default 3), the ratio ours / BENCH_ANTES's, and the
#                                   load of each round.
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
  if [ ! -f "$data/lista_compartidos.xlsx" ]; then
    "$PY" tests/bench/sources/readers_baseline.py make-compartidos "$data" "$rows"
  fi
  field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
  # Each reading runs BENCH_RUNS times (default 3): the minimum and the median of the seconds,
  # the largest peak memory; the ratios are of the medians.
  local runs="${BENCH_RUNS:-3}"
  measure() {
    local times=() peaks=() out i
    for ((i = 0; i < runs; i++)); do
      out=$("$@")
      times+=("$(echo "$out" | field seconds)")
      peaks+=("$(echo "$out" | field peak_mb)")
    done
    local sorted; sorted=$(printf '%s\n' "${times[@]}" | sort -g)
    echo "$(echo "$sorted" | head -n 1) $(echo "$sorted" | sed -n "$(((runs + 1) / 2))p") \
$(printf '%s\n' "${peaks[@]}" | sort -g | tail -n 1)"
  }
  echo "($runs lecturas de cada una: minimo / mediana de los segundos, pico de memoria)"
  # "compartidos": the same rows as Excel writes them, every text in the shared strings part.
  for kind in xlsx compartidos csv; do
    local file="$data/lista.$kind" table
    [ "$kind" = compartidos ] && file="$data/lista_compartidos.xlsx"
    [ "$kind" = csv ] && table='lista.csv' || table='Hoja1$'
    local ours reader base
    ours=$(measure "$BUILD_DIR/tests/bench/sources/bench_readers" "$file" "$table")
    reader=$(measure "$BUILD_DIR/tests/bench/sources/bench_readers" "$file" "$table" --solo-lector)
    base=$(measure "$PY" tests/bench/sources/readers_baseline.py "$([ "$kind" = csv ] && echo csv || echo xlsx)" "$file")
    local who; [ "$kind" = csv ] && who="Python csv" || who="openpyxl read-only"
    local bmin bmed bmb rmin rmed rmb omin omed omb
    read -r bmin bmed bmb <<<"$base"
    read -r rmin rmed rmb <<<"$reader"
    read -r omin omed omb <<<"$ours"
    # The headline is what a run does (read and load), beside the baseline's reading.
    printf '%-11s %-18s: %7.3f / %7.3f s  %6.1f MB   x%.1f\n' "$kind" "Corvina lector+SQL" "$omin" "$omed" "$omb" \
      "$(echo "$bmed / $omed" | bc -l)"
    printf '%-11s %-18s: %7.3f / %7.3f s  %6.1f MB\n' "$kind" "$who" "$bmin" "$bmed" "$bmb"
    printf '%-11s %-18s: %7.3f / %7.3f s  %6.1f MB   x%.1f\n' "$kind" "  (lector solo)" "$rmin" "$rmed" "$rmb" \
      "$(echo "$bmed / $rmed" | bc -l)"
  done
}

bench_extremes() {
  local data="$BUILD_DIR/bench-data/extremes"
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD_DIR" -j3 --target bench_readers >/dev/null
  if [ ! -f "$data/dispersa.xlsx" ]; then
    echo "Generando la hoja mas ancha y la mas dispersa en $data ..."
    "$PY" tests/bench/sources/readers_baseline.py make-extremes "$data"
  fi
  field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
  local sheet ours base
  for sheet in ancha dispersa; do
    base=$("$PY" tests/bench/sources/readers_baseline.py xlsx "$data/$sheet.xlsx")
    ours=$("$BUILD_DIR/tests/bench/sources/bench_readers" "$data/$sheet.xlsx" 'Hoja1$')
    local bt bm ot om
    bt=$(echo "$base" | field seconds); bm=$(echo "$base" | field peak_mb)
    ot=$(echo "$ours" | field seconds); om=$(echo "$ours" | field peak_mb)
    printf '%-8s %-18s: %8.3f s  %6.1f MB\n' "$sheet" "openpyxl read-only" "$bt" "$bm"
    printf '%-8s %-18s: %8.3f s  %6.1f MB   x%.3g   (%s)\n' "$sheet" "Corvina lector+SQL" "$ot" "$om" \
      "$(echo "$bt / $ot" | bc -l)" "$ours"
  done
}

bench_hostiles() {
  local data="$BUILD_DIR/bench-data/hostiles"
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD_DIR" -j3 --target bench_readers >/dev/null
  if [ ! -f "$data/texto_largo.xls" ]; then
    echo "Generando los archivos hostiles en $data ..."
    "$PY" tests/bench/sources/readers_baseline.py make-hostiles "$data"
  fi
  [ -f "$data/fechas.xls" ] || "$BUILD_DIR/tests/bench/sources/bench_readers" --hostiles "$data"
  field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
  local file ours base who kind
  for file in registro.csv lejanas60.xls lejanas4.xls texto_largo.xls cadena_cortada.xls cadena_ciclica.xls \
    flujo_corto.xls book_antes.xls sectores_pequenos.xls raiz.xls dimensiones_vacias.xls sin_dimensiones.xls \
    nombre_largo.xls fechas.xls fila_de_mas.xls pequeno_sin_fat.xls; do
    if [ "${file##*.}" = csv ]; then kind=csv; who="Python csv"; else kind=bytes; who="bytes del archivo"; fi
    base=$("$PY" tests/bench/sources/readers_baseline.py "$kind" "$data/$file")
    ours=$("$BUILD_DIR/tests/bench/sources/bench_readers" "$data/$file" "$([ $kind = csv ] && echo "$file" || echo 'S1$')" || true)
    printf '%-16s %7s KB\n' "$file" "$(( $(stat -c %s "$data/$file") / 1024 ))"
    printf '  %-18s: %8.3f s  cpu %8.3f s  %7.1f MB\n' "$who" "$(echo "$base" | field seconds)" \
      "$(echo "$base" | field cpu)" "$(echo "$base" | field peak_mb)"
    printf '  %-18s: %8.3f s  cpu %8.3f s  %7.1f MB  (hijo %s MB)\n' "Corvina" "$(echo "$ours" | field seconds)" \
      "$(echo "$ours" | field cpu)" "$(echo "$ours" | field peak_mb)" "$(echo "$ours" | field peak_child_mb)"
    echo "  -> $(echo "$ours" | sed -n 's/.*error=//p')"
  done
}

bench_costosos() {
  local runs="${BENCH_RUNS:-3}" antes="${BENCH_ANTES:-}"
  local data="$BUILD_DIR/bench-data/costosos"
  field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
  med() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD_DIR" -j3 --target bench_readers >/dev/null
  local builds=("nuestra:$BUILD_DIR") b k=0
  for b in $antes; do
    [ -x "$b/tests/bench/sources/bench_readers" ] || { echo "bench.sh: $b no tiene bench_readers construido" >&2; exit 1; }
    builds+=("antes$((++k)):$b")
  done
  if [ ! -f "$data/lista_utf8.dbf" ]; then
    echo "Generando los archivos en $data ..."
    "$PY" tests/bench/sources/readers_baseline.py make-costosos "$data"
  fi
  local tmp; tmp=$(mktemp -d)
  local files=("matrices.xlsx:Hoja1\$" "compartidas.xlsx:Hoja1\$" "lista.dbf:lista" "lista_utf8.dbf:lista_utf8")
  for ((r = 1; r <= runs; r++)); do
    echo "ronda $r: carga $(cut -d' ' -f1-3 /proc/loadavg)"
    local n=${#builds[@]} i
    for ((i = 0; i < n; i++)); do
      # (The first build of the round in turn.)
      local entry="${builds[$(((i + r) % n))]}" f
      local name="${entry%%:*}" dir="${entry#*:}"
      for f in "${files[@]}"; do
        local file="${f%%:*}" table="${f#*:}" out
        out=$("$dir/tests/bench/sources/bench_readers" "$data/$file" "$table" 2>&1 | tail -n 1)
        echo "$out" | field seconds >>"$tmp/$name.$file.s"
        echo "$out" | field cpu >>"$tmp/$name.$file.cpu"
        echo "$out" | field peak_mb >>"$tmp/$name.$file.mb"
        echo "$out" | sed -n 's/.*error=//p' | head -c 160 >"$tmp/$name.$file.error"
      done
    done
  done
  echo "medianas de $runs rondas (reloj / CPU en s, memoria en MB):"
  for f in "${files[@]}"; do
    local file="${f%%:*}"
    echo "  $file"
    for b in "${builds[@]}"; do
      local name="${b%%:*}" dir="${b#*:}"
      local s c m
      s=$(med <"$tmp/$name.$file.s"); c=$(med <"$tmp/$name.$file.cpu"); m=$(med <"$tmp/$name.$file.mb")
      printf '    %-8s %8.3f / %8.3f  %7.1f MB  (%s)' "$name" "$s" "$c" "$m" "$dir"
      if [ "$name" != nuestra ]; then
        printf '  nuestra/%s CPU %.2f' "$name" "$(echo "$(med <"$tmp/nuestra.$file.cpu") / $c" | bc -l)"
      fi
      [ -s "$tmp/$name.$file.error" ] && printf '  -> %s' "$(cat "$tmp/$name.$file.error")"
      echo
    done
  done
  rm -rf "$tmp"
}

bench_xls() {
  local rows="${BENCH_ROWS:-60000}" runs="${BENCH_RUNS:-3}"
  local data="$BUILD_DIR/bench-data/xls-$rows"
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD_DIR" -j3 --target bench_readers >/dev/null
  if [ ! -f "$data/lista.xls" ]; then
    echo "Generando $rows filas x 12 columnas en $data/lista.xls ..."
    "$PY" tests/bench/sources/readers_baseline.py make-xls "$data" "$rows"
  fi
  field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
  local exe="$BUILD_DIR/tests/bench/sources/bench_readers" file="$data/lista.xls"
  # BENCH_RUNS readings of each: minimum and median of the seconds, the largest peaks.
  measure() {
    local times=() peaks=() children=() out i
    for ((i = 0; i < runs; i++)); do
      out=$("$@")
      times+=("$(echo "$out" | field seconds)")
      peaks+=("$(echo "$out" | field peak_mb)")
      children+=("$(echo "$out" | field peak_child_mb)")
    done
    local sorted; sorted=$(printf '%s\n' "${times[@]}" | sort -g)
    echo "$(echo "$sorted" | head -n 1) $(echo "$sorted" | sed -n "$(((runs + 1) / 2))p") \
$(printf '%s\n' "${peaks[@]}" | sort -g | tail -n 1) $(printf '%s\n' "${children[@]:-0}" | sort -g | tail -n 1)"
  }
  echo "($runs lecturas de cada una: minimo / mediana de los segundos, pico de memoria; $(( $(stat -c %s "$file") / 1024 )) KB)"
  local bmin bmed bmb bc omin omed omb oc rmin rmed rmb rc
  read -r bmin bmed bmb bc <<<"$(measure "$exe" "$file" 'Hoja1$' --freexl)"
  read -r omin omed omb oc <<<"$(measure "$exe" "$file" 'Hoja1$')"
  read -r rmin rmed rmb rc <<<"$(measure "$exe" "$file" 'Hoja1$' --solo-lector)"
  printf '%-26s: %7.3f / %7.3f s  %6.1f MB\n' "libfreexl en el proceso" "$bmin" "$bmed" "$bmb"
  printf '%-26s: %7.3f / %7.3f s  %6.1f MB (lector %s MB)   x%.2f\n' "Corvina lector+SQL" "$omin" "$omed" "$omb" \
    "${oc:-0}" "$(echo "$bmed / $omed" | bc -l)"
  printf '%-26s: %7.3f / %7.3f s  %6.1f MB (lector %s MB)   x%.2f\n' "  (lector solo)" "$rmin" "$rmed" "$rmb" \
    "${rc:-0}" "$(echo "$bmed / $rmed" | bc -l)"
}

# compilacion <build folder>: the commit its sources were at ("con cambios sin confirmar" when they held changes not
# committed), read from the folder's CMake cache, so that a figure names the builds it was measured
# beside.
compilacion() {
  local fuente
  fuente=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$1/CMakeCache.txt" 2>/dev/null)
  if [ -z "$fuente" ] || ! git -C "$fuente" rev-parse --short=7 HEAD >/dev/null 2>&1; then
    echo "commit desconocido ($1)"
    return
  fi
  echo "commit $(git -C "$fuente" rev-parse --short=7 HEAD)$([ -n "$(git -C "$fuente" status --porcelain --untracked-files=no 2>/dev/null)" ] && echo " con cambios sin confirmar")"
}

bench_run() {
  local rows="${BENCH_ROWS:-100000}" runs="${BENCH_RUNS:-3}" ventas="${BENCH_VENTAS:-3}"
  local data="$BUILD_DIR/bench-data/run-s-$rows-v$ventas"
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD_DIR" -j3 --target bench_run corvina >/dev/null
  local exe="$BUILD_DIR/tests/bench/run/bench_run" prog="$BUILD_DIR/app/corvina"
  local clave="Clave de la medicion 1"
  # datos <bench_run> <program> <folder>: the data of the measurement, made once by that build.
  datos() {
    [ -f "$3/familia.db" ] && return 0
    echo "Generando $rows articulos y una lista de $rows filas en $3 ..."
    rm -rf "$3"
    # Figures taken on an incomplete database would mean nothing: a failed generation stops here,
    # and leaves nothing that a later reading would take for finished data.
    if ! "$1" make "$3" "$rows" "$ventas"; then
      rm -rf "$3"
      echo "bench.sh: no se pudieron generar los datos de la medicion en $3 (el motivo, arriba); no se midio nada." >&2
      exit 1
    fi
    mkdir -p "$3/home"
    echo "$clave" | env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen CORVINA_HOME="$3/home" \
      "$2" --asignar-clave SUPERVISOR "@Server=sqlite:$(realpath "$3")/familia.db; @DbName=bench;" >/dev/null
    # The data just made reaches the disk before the first reading: its write-back is nobody's work.
    sync
  }
  datos "$exe" "$prog" "$data"
  # Another build beside ours (BENCH_ANTES), on data its own bench_run makes.
  local antes="${BENCH_ANTES:-}" aexe="" aprog="" adata=""
  if [ -n "$antes" ]; then
    aexe="$antes/tests/bench/run/bench_run"; aprog="$antes/app/corvina"; adata="$data-antes"
    if [ ! -x "$aexe" ] || [ ! -x "$aprog" ]; then
      echo "bench.sh: BENCH_ANTES=$antes no tiene bench_run ni corvina compilados." >&2
      exit 1
    fi
    datos "$aexe" "$aprog" "$adata"
  fi
  field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
  # BENCH_RUNS readings of each (default 3): minimum and median of the seconds, the largest peak.
  stats() { # stats <file of "seconds peak" lines>
    local sorted n; sorted=$(cut -d' ' -f1 "$1" | sort -g); n=$(wc -l <"$1")
    echo "$(echo "$sorted" | head -n 1) $(echo "$sorted" | sed -n "$(((n + 1) / 2))p") $(cut -d' ' -f2 "$1" | sort -g | tail -n 1)"
  }
  local tmp; tmp=$(mktemp -d)
  local i out
  # programa <program> <folder> <name>: one unattended run, its clock, CPU and whole-process peak.
  programa() {
    cp "$2/familia.db" "$2/programa.db"; rm -f "$2/programa.db-wal" "$2/programa.db-shm"
    sync "$2/programa.db" # the copy on disk before the clock starts, as the modes above do
    local t0 t1
    t0=$(date +%s.%N)
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen CORVINA_HOME="$2/home" CORVINA_CLAVE_SISTEMA="$clave" \
      /usr/bin/time -f "peak_kb=%M cpu=%U %S" -o "$tmp/time" "$1" \
      "@Server=sqlite:$(realpath "$2")/programa.db; @DbName=bench; @Usuario=SUPERVISOR; @ParametroAdicional=Bench;" \
      </dev/null >/dev/null 2>"$tmp/$3.err" || echo "  (el programa termino con error: $(tail -n 2 "$tmp/$3.err"))"
    t1=$(date +%s.%N)
    sync
    echo "$(echo "$t1 - $t0" | bc -l) $(echo "$(field peak_kb <"$tmp/time") / 1024" | bc -l)" >>"$tmp/$3"
    echo "$(sed -n 's/.*cpu=\([0-9.]*\) \([0-9.]*\).*/\1 + \2/p' "$tmp/time" | bc -l) 0" >>"$tmp/$3.cpu"
  }
  # lectura <name> <mode>: one reading of a mode of bench_run, kept under <name>.
  lectura() {
    out=$(QT_QPA_PLATFORM=offscreen "$exe" "$2" "$data"); sync
    echo "$(echo "$out" | field seconds) $(echo "$out" | field peak_mb)" >>"$tmp/$1"
    echo "$(echo "$out" | field cpu) 0" >>"$tmp/$1.cpu"
    echo "$out" >"$tmp/$1.last"
  }
  # par <name> <mode> <name> <mode>: two readings one right after the other, the first in turn.
  par() {
    if ((i % 2 == 1)); then
      lectura "$3" "$4"
      lectura "$1" "$2"
    else
      lectura "$1" "$2"
      lectura "$3" "$4"
    fi
  }
  for ((i = 0; i < runs; i++)); do
    # What each mode leaves in the page cache reaches the disk before the next one starts, off
    # the clock: its write-back is not the next mode's work. Each pair compared within a round
    # runs one right after the other, the first of them in turn from round to round: a machine
    # whose speed drifts within a round does not favour either.
    par base base ours ours
    if [ "${BENCH_ANULAR:-1}" = 1 ]; then
      # The undo of the run's reception on what the run left, beside the same restore set-wise
      # (each on its own copy of what the run left).
      par anul anular anulbase anularbase
    fi
    # The built program, unattended as a scheduler starts it, on another copy of the same data (and
    # BENCH_ANTES's program on its own).
    if [ -n "$antes" ] && ((i % 2 == 1)); then
      programa "$aprog" "$adata" antes
      programa "$prog" "$data" prog
    else
      programa "$prog" "$data" prog
      [ -n "$antes" ] && programa "$aprog" "$adata" antes
    fi
    if [ "${BENCH_COMPUESTOS:-1}" = 1 ]; then
      lectura comp compuestos
    fi
  done
  local bmin bmed bmb omin omed omb pmin pmed pmb
  read -r bmin bmed bmb <<<"$(stats "$tmp/base")"
  read -r omin omed omb <<<"$(stats "$tmp/ours")"
  read -r pmin pmed pmb <<<"$(stats "$tmp/prog")"
  echo "$rows filas, $runs lecturas de cada una: minimo / mediana de los segundos, pico de memoria; carga: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "Compilaciones: la nuestra $(compilacion "$BUILD_DIR")$([ -n "$antes" ] && echo ", BENCH_ANTES $(compilacion "$antes")")"
  printf '%-28s: %8.3f / %8.3f s  %6.1f MB\n' "SQL por conjuntos" "$bmin" "$bmed" "$bmb"
  printf '%-28s: %8.3f / %8.3f s  %6.1f MB   %.2f veces la base\n' "Corvina sincronizacion" "$omin" "$omed" "$omb" \
    "$(echo "$omed / $bmed" | bc -l)"
  printf '%-28s: %8.3f / %8.3f s  %6.1f MB   %.2f veces la base\n' "Corvina programa desatendido" "$pmin" "$pmed" "$pmb" \
    "$(echo "$pmed / $bmed" | bc -l)"
  # CPU seconds (user + system) of the same readings: steadier than the clock on a loaded machine.
  local bc oc pc
  read -r _ bc _ <<<"$(stats "$tmp/base.cpu")"
  read -r _ oc _ <<<"$(stats "$tmp/ours.cpu")"
  read -r _ pc _ <<<"$(stats "$tmp/prog.cpu")"
  printf 'CPU (mediana): base %.3f s, sincronizacion %.3f s (%.2f veces), programa %.3f s (%.2f veces)\n' \
    "$bc" "$oc" "$(echo "$oc / $bc" | bc -l)" "$pc" "$(echo "$pc / $bc" | bc -l)"
  # The machine's speed can change between rounds: each round's three readings are taken one after
  # the other, so the ratio within a round is the steadiest figure.
  # ronda <readings> <base readings>: the median of the rounds' ratios of the first field.
  ronda() { paste -d' ' "$tmp/$1" "$tmp/$2" | awk '{print $1 / $3}' | sort -g |
    awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
  rondas() { paste -d' ' "$tmp/$1" "$tmp/$2" | awk '{printf "%.2f ", $1 / $3}'; }
  if [ "$runs" -gt 1 ]; then
    printf 'CPU por ronda (mediana de los cocientes): sincronizacion %.2f veces, programa %.2f veces\n' \
      "$(ronda ours.cpu base.cpu)" "$(ronda prog.cpu base.cpu)"
    printf '  cada ronda, CPU de la sincronizacion: %s\n' "$(rondas ours.cpu base.cpu)"
    printf 'Reloj por ronda (mediana de los cocientes): sincronizacion %.2f veces, programa %.2f veces\n' \
      "$(ronda ours base)" "$(ronda prog base)"
  fi
  if [ -n "$antes" ]; then
    # Both programs whole, unattended, each on its own copy of the same data: ours beside BENCH_ANTES's.
    local nmin nmed nmb nc ac
    read -r nmin nmed nmb <<<"$(stats "$tmp/antes")"
    read -r _ nc _ <<<"$(stats "$tmp/antes.cpu")"
    read -r _ ac _ <<<"$(stats "$tmp/prog.cpu")"
    printf '%-28s: %8.3f / %8.3f s  %6.1f MB (pico del proceso)\n' "Programa de BENCH_ANTES" "$nmin" "$nmed" "$nmb"
    printf 'Programa: reloj %.2f veces, CPU %.3f s contra %.3f s (%.2f veces), pico %.1f MB contra %.1f MB (%.2f veces) el de BENCH_ANTES\n' \
      "$(echo "$pmed / $nmed" | bc -l)" "$ac" "$nc" "$(echo "$ac / $nc" | bc -l)" "$pmb" "$nmb" "$(echo "$pmb / $nmb" | bc -l)"
    if [ "$runs" -gt 1 ]; then
      printf 'Programa por ronda (mediana de los cocientes): CPU %.2f veces, reloj %.2f veces el de BENCH_ANTES\n' \
        "$(ronda prog.cpu antes.cpu)" "$(ronda prog antes)"
      printf '  cada ronda, CPU del programa contra el de BENCH_ANTES: %s\n' "$(rondas prog.cpu antes.cpu)"
    fi
    echo "  programa de BENCH_ANTES: $("$aexe" recuento "$adata/programa.db")"
  fi
  if [ "${BENCH_INSTRUCCIONES:-0}" = 1 ]; then
    # The run's instructions (callgrind), in stretches of a fixed number of rows, ours and BENCH_ANTES's.
    instrucciones() {
      BENCH_FILAS_TRAMO=500 QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --callgrind-out-file=/dev/null \
        "$1" ours "$2" 2>&1 >/dev/null | sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
    }
    local ni na
    ni=$(instrucciones "$exe" "$data")
    printf 'Instrucciones de la sincronizacion (callgrind): %.3f G' "$(echo "$ni / 1000000000" | bc -l)"
    if [ -n "$antes" ]; then
      na=$(instrucciones "$aexe" "$adata")
      printf ', BENCH_ANTES %.3f G: %.3f veces' "$(echo "$na / 1000000000" | bc -l)" "$(echo "$ni / $na" | bc -l)"
    fi
    echo "; carga al terminar: $(cut -d' ' -f1-3 /proc/loadavg)"
  fi
  echo "  base:        $(cat "$tmp/base.last")"
  echo "  sincronizar: $(cat "$tmp/ours.last")"
  echo "  programa:    $("$exe" recuento "$data/programa.db")"
  if [ "${BENCH_COMPUESTOS:-1}" = 1 ]; then
    # The run with the option to update composites, beside the run without it (the same round's).
    local cmin cmed cmb cc
    read -r cmin cmed cmb <<<"$(stats "$tmp/comp")"
    read -r _ cc _ <<<"$(stats "$tmp/comp.cpu")"
    printf '%-28s: %8.3f / %8.3f s  %6.1f MB   %.2f veces la mediana sin la opcion\n' "Corvina con compuestos" \
      "$cmin" "$cmed" "$cmb" "$(echo "$cmed / $omed" | bc -l)"
    printf 'CPU (mediana): con compuestos %.3f s (%.2f veces sin la opcion)\n' "$cc" "$(echo "$cc / $oc" | bc -l)"
    if [ "$runs" -gt 1 ]; then
      printf 'CPU por ronda (mediana de los cocientes): con compuestos %.2f veces sin la opcion\n' \
        "$(ronda comp.cpu ours.cpu)"
      printf 'Reloj por ronda (mediana de los cocientes): con compuestos %.2f veces sin la opcion\n' \
        "$(ronda comp ours)"
    fi
    echo "  compuestos:  $(cat "$tmp/comp.last")"
  fi
  if [ "${BENCH_ANULAR:-1}" = 1 ]; then
    # The undo of the run's reception, beside the run that made it and beside the same restore
    # set-wise in SQL; its counts and sums are the database's before the run.
    local amin amed amb abmin abmed abmb ac abc
    read -r amin amed amb <<<"$(stats "$tmp/anul")"
    read -r abmin abmed abmb <<<"$(stats "$tmp/anulbase")"
    read -r _ ac _ <<<"$(stats "$tmp/anul.cpu")"
    read -r _ abc _ <<<"$(stats "$tmp/anulbase.cpu")"
    printf '%-28s: %8.3f / %8.3f s  %6.1f MB\n' "Restauracion por conjuntos" "$abmin" "$abmed" "$abmb"
    printf '%-28s: %8.3f / %8.3f s  %6.1f MB   %.2f veces la sincronizacion, %.2f veces la restauracion por conjuntos\n' \
      "Corvina anulacion" "$amin" "$amed" "$amb" "$(echo "$amed / $omed" | bc -l)" "$(echo "$amed / $abmed" | bc -l)"
    printf 'CPU (mediana): anulacion %.3f s (%.2f veces la sincronizacion, %.2f veces por conjuntos)\n' \
      "$ac" "$(echo "$ac / $oc" | bc -l)" "$(echo "$ac / $abc" | bc -l)"
    if [ "$runs" -gt 1 ]; then
      printf 'Reloj por ronda (mediana de los cocientes): anulacion %.2f veces la sincronizacion, %.2f veces por conjuntos\n' \
        "$(ronda anul ours)" "$(ronda anul anulbase)"
    fi
    echo "  antes:       $("$exe" recuento "$data/familia.db")"
    echo "  anulacion:   $(cat "$tmp/anul.last")"
    echo "  por conjuntos: $(cat "$tmp/anulbase.last")"
  fi
  rm -rf "$tmp"
  if ! "$exe" sentencias "$BUILD_DIR/bench-data/sentencias"; then
    echo "bench.sh: no se pudieron generar las listas que cuentan las sentencias (el motivo, arriba)." >&2
    exit 1
  fi
}

bench_caminos() {
  local runs="${BENCH_RUNS:-3}" limite="${BENCH_LIMITE:-600}"
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD_DIR" -j3 --target bench_run >/dev/null
  local exe="$BUILD_DIR/tests/bench/run/bench_run" filas tmp
  mapfile -t caminos < <("$exe" caminos-nombres)
  field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
  mediana() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
  for filas in ${BENCH_FILAS:-10000 100000}; do
    local data="$BUILD_DIR/bench-data/caminos-$filas"
    if [ ! -f "$data/familia.db" ]; then
      echo "Generando $filas articulos y las listas de cada camino en $data ..."
      "$exe" caminos "$data" "$filas"
    fi
    tmp=$(mktemp -d)
    local i c out
    for ((i = 0; i < runs; i++)); do
      for c in "${!caminos[@]}"; do
        # A road that scans its table per row is cut at the limit: its figure is then the limit.
        if out=$(QT_QPA_PLATFORM=offscreen CORVINA_HOME="$tmp/home" timeout "$limite" "$exe" camino "$data" "${caminos[$c]}"); then
          echo "$(echo "$out" | field seconds) $(echo "$out" | field cpu) $(cut -d' ' -f1 /proc/loadavg)" >>"$tmp/$c"
        else
          echo "$limite $limite $(cut -d' ' -f1 /proc/loadavg)" >>"$tmp/$c"
          touch "$tmp/$c.cortada"
        fi
        sync
      done
    done
    echo "$filas filas de $filas articulos, cada una con un precio nuevo; $runs rondas (mediana); base: el primer camino en la misma ronda"
    printf '  %-38s %9s %9s %8s %8s  %s\n' "camino" "reloj s" "CPU s" "x reloj" "x CPU" "carga"
    for c in "${!caminos[@]}"; do
      local reloj cpu xr xc carga
      reloj=$(cut -d' ' -f1 "$tmp/$c" | mediana)
      cpu=$(cut -d' ' -f2 "$tmp/$c" | mediana)
      # The ratio of each round's reading to the baseline's of the same round, then their median.
      xr=$(paste -d' ' "$tmp/$c" "$tmp/0" | awk '{print $1 / $4}' | mediana)
      xc=$(paste -d' ' "$tmp/$c" "$tmp/0" | awk '{print $2 / $5}' | mediana)
      carga=$(cut -d' ' -f3 "$tmp/$c" | tr '\n' ' ')
      printf '  %-38s %9.3f %9.3f %8.2f %8.2f  %s%s\n' "${caminos[$c]}" "$reloj" "$cpu" "$xr" "$xc" "$carga" \
        "$([ -f "$tmp/$c.cortada" ] && echo ' (cortada al limite)')"
    done
    rm -rf "$tmp"
  done
}

bench_juntas() {
  local filas="${BENCH_ROWS:-100000}" runs="${BENCH_RUNS:-5}"
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD_DIR" -j3 --target bench_run corvina >/dev/null
  local exe="$BUILD_DIR/tests/bench/run/bench_run" prog="$BUILD_DIR/app/corvina"
  local data="$BUILD_DIR/bench-data/juntas-$filas" clave="Clave de la medicion 1"
  local home="$data/home"
  if [ ! -f "$data/familia.db" ]; then
    echo "Generando dos listas de $filas filas sobre $((2 * filas)) articulos en $data ..."
    rm -rf "$data"
    "$exe" juntas "$data" "$filas"
    mkdir -p "$home"
    echo "$clave" | env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen CORVINA_HOME="$home" \
      "$prog" --asignar-clave SUPERVISOR "@Server=sqlite:$(realpath "$data")/familia.db; @DbName=bench;" >/dev/null
  fi
  local tmp; tmp=$(mktemp -d)
  # One list run by the built program as a scheduler starts it; its CPU seconds to the file named.
  lista() { # lista <database> <list> <cpu file>
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen CORVINA_HOME="$home" CORVINA_CLAVE_SISTEMA="$clave" \
      /usr/bin/time -f "%U %S" -o "$3" "$prog" \
      "@Server=sqlite:$(realpath "$1"); @DbName=bench; @Usuario=SUPERVISOR; @ParametroAdicional=$2;" \
      </dev/null >/dev/null 2>>"$tmp/err" || echo "  (la lista $2 termino con error: $(tail -n 2 "$tmp/err"))"
  }
  copiar() { rm -f "$data/$1" "$data/$1-wal" "$data/$1-shm"; cp "$data/familia.db" "$data/$1"; sync "$data/$1"; }
  cpu() { awk '{s += $1 + $2} END {print s}' "$@"; }
  local i t0 t1
  for ((i = 0; i < runs; i++)); do
    copiar sucesivas.db
    t0=$(date +%s.%N)
    lista "$data/sucesivas.db" BenchA "$tmp/a1"
    lista "$data/sucesivas.db" BenchB "$tmp/b1"
    t1=$(date +%s.%N)
    sync
    echo "$(echo "$t1 - $t0" | bc -l) $(cpu "$tmp/a1" "$tmp/b1") $(cut -d' ' -f1 /proc/loadavg)" >>"$tmp/sucesivas"
    copiar juntas.db
    t0=$(date +%s.%N)
    lista "$data/juntas.db" BenchA "$tmp/a2" &
    lista "$data/juntas.db" BenchB "$tmp/b2" &
    wait
    t1=$(date +%s.%N)
    sync
    echo "$(echo "$t1 - $t0" | bc -l) $(cpu "$tmp/a2" "$tmp/b2") $(cut -d' ' -f1 /proc/loadavg)" >>"$tmp/juntas"
  done
  mediana() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
  echo "Dos listas de $filas filas (mitad precios nuevos, mitad articulos nuevos) con el programa desatendido; $runs rondas"
  printf '  %-30s %9s %9s  %s\n' "" "reloj s" "CPU s" "carga en cada ronda"
  local k
  for k in sucesivas juntas; do
    printf '  %-30s %9.3f %9.3f  %s\n' "$([ $k = sucesivas ] && echo 'una despues de la otra' || echo 'lado a lado')" \
      "$(cut -d' ' -f1 "$tmp/$k" | mediana)" "$(cut -d' ' -f2 "$tmp/$k" | mediana)" "$(cut -d' ' -f3 "$tmp/$k" | tr '\n' ' ')"
  done
  printf '  lado a lado / una despues de la otra (mediana de los cocientes de cada ronda): reloj %.2f, CPU %.2f\n' \
    "$(paste -d' ' "$tmp/juntas" "$tmp/sucesivas" | awk '{print $1 / $4}' | mediana)" \
    "$(paste -d' ' "$tmp/juntas" "$tmp/sucesivas" | awk '{print $2 / $5}' | mediana)"
  printf '  cada ronda, reloj: %s\n' "$(paste -d' ' "$tmp/juntas" "$tmp/sucesivas" | awk '{printf "%.2f ", $1 / $4}')"
  echo "  una despues de la otra: $("$exe" recuento "$data/sucesivas.db")"
  echo "  lado a lado:            $("$exe" recuento "$data/juntas.db")"
  rm -rf "$tmp"
}

bench_translator() {
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD_DIR" -j3 --target bench_translator >/dev/null
  "$BUILD_DIR/tests/bench/platform/bench_translator" "$1"
}

bench_revision() {
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD_DIR" -j3 --target bench_revision >/dev/null
  "$BUILD_DIR/tests/bench/importassistant/bench_revision"
}

bench_busqueda() {
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD_DIR" -j3 --target bench_busqueda >/dev/null
  local dir
  dir=$(mktemp -d)
  "$BUILD_DIR/tests/bench/controls/bench_busqueda" "$dir" 100000
  rm -rf "$dir"
}

bench_completar() {
  local runs="${BENCH_RUNS:-3}" sizes="${BENCH_FILAS:-10000 100000}"
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD_DIR" -j3 --target bench_run >/dev/null
  local exe="$BUILD_DIR/tests/bench/run/bench_run" n i out data tmp prev=""
  field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
  med() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
  completar_ours() {
    out=$(QT_QPA_PLATFORM=offscreen "$exe" completar "$1") || { echo "bench.sh: la anulacion fallo" >&2; exit 1; }
    sync
    echo "$out" | field seconds >>"$tmp/ours"; echo "$out" | field cpu >>"$tmp/ours.cpu"; echo "$out" >"$tmp/ours.last"
  }
  completar_base() {
    out=$("$exe" completarbase "$1") || { echo "bench.sh: la restauracion por conjuntos fallo" >&2; exit 1; }
    sync
    echo "$out" | field seconds >>"$tmp/base"; echo "$out" | field cpu >>"$tmp/base.cpu"; echo "$out" >"$tmp/base.last"
  }
  # ronda <readings> <set-wise readings>: the median of the rounds' ratios; rondas: each round's.
  ronda() { paste -d' ' "$tmp/$1" "$tmp/$2" | awk '{print $1 / $2}' | med; }
  rondas() { paste -d' ' "$tmp/$1" "$tmp/$2" | awk '{printf "%.2f ", $1 / $2}'; }
  tmp=$(mktemp -d)
  echo "Anulacion que completa los articulos creados que dejo una anulacion anterior; $runs lecturas de cada una: minimo / mediana; carga: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "Compilacion: $(compilacion "$BUILD_DIR")"
  for n in $sizes; do
    data="$BUILD_DIR/bench-data/completar-$n"
    if [ ! -f "$data/completar.db" ]; then
      echo "Generando $n articulos creados, su segunda recepcion y la anulacion de la primera en $data ..."
      rm -rf "$data"
      if ! "$exe" completar-make "$data" "$n" >"$tmp/make"; then
        rm -rf "$data"
        echo "bench.sh: no se pudieron generar los datos de la medicion en $data (el motivo, arriba); no se midio nada." >&2
        exit 1
      fi
      # The data just made reaches the disk before the first reading: its write-back is nobody's work.
      sync
    fi
    : >"$tmp/ours"; : >"$tmp/base"; : >"$tmp/ours.cpu"; : >"$tmp/base.cpu"
    for ((i = 0; i < runs; i++)); do
      # The two one right after the other, the first of them in turn from round to round.
      if ((i % 2 == 1)); then
        completar_base "$data"
        completar_ours "$data"
      else
        completar_ours "$data"
        completar_base "$data"
      fi
    done
    local om bm oc bc omin bmin
    om=$(med <"$tmp/ours"); bm=$(med <"$tmp/base"); oc=$(med <"$tmp/ours.cpu"); bc=$(med <"$tmp/base.cpu")
    omin=$(sort -g "$tmp/ours" | head -n 1); bmin=$(sort -g "$tmp/base" | head -n 1)
    echo "$n articulos creados:"
    printf '  %-26s: %8.3f / %8.3f s  CPU %8.3f s\n' "Restauracion por conjuntos" "$bmin" "$bm" "$bc"
    printf '  %-26s: %8.3f / %8.3f s  CPU %8.3f s   %.2f veces por conjuntos (CPU %.2f)\n' "Corvina anulacion" \
      "$omin" "$om" "$oc" "$(echo "$om / $bm" | bc -l)" "$(echo "$oc / $bc" | bc -l)"
    if [ "$runs" -gt 1 ]; then
      printf '  por ronda (mediana de los cocientes): %.2f veces por conjuntos (CPU %.2f); cada ronda, CPU: %s\n' \
        "$(ronda ours base)" "$(ronda ours.cpu base.cpu)" "$(rondas ours.cpu base.cpu)"
    fi
    if [ -n "$prev" ]; then
      read -r pn pom pbm <<<"$prev"
      printf '  crecimiento desde %s: anulacion %.1f veces, por conjuntos %.1f veces (filas %.1f veces)\n' "$pn" \
        "$(echo "$om / $pom" | bc -l)" "$(echo "$bm / $pbm" | bc -l)" "$(echo "$n / $pn" | bc -l)"
    fi
    echo "    anulacion:     $(cat "$tmp/ours.last")"
    echo "    por conjuntos: $(cat "$tmp/base.last")"
    prev="$n $om $bm"
  done
  rm -rf "$tmp"
}

bench_sentencia() {
  local rows="${BENCH_ROWS:-1000000}" runs="${BENCH_RUNS:-3}" antes="${BENCH_ANTES:-}"
  local data="$BUILD_DIR/bench-data/sentencia-punto-$rows"
  field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
  med() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD_DIR" -j3 --target bench_readers >/dev/null
  if [ -n "$antes" ] && [ ! -x "$antes/tests/bench/sources/bench_readers" ]; then
    echo "bench.sh: $antes no tiene bench_readers construido" >&2; exit 1
  fi
  if [ ! -f "$data/lista.csv" ]; then
    echo "Generando $rows filas en $data ..."
    mkdir -p "$data"
    "$PY" - "$data/lista.csv" "$rows" <<'PYEOF'
import csv, sys
with open(sys.argv[1], "w", newline="", encoding="utf-8") as f:
    w = csv.writer(f, delimiter=";")
    w.writerow(["CODIGO", "DESCRIPCION", "MARCA", "RUBRO", "PRECIO", "PRECIO2", "IVA", "UNIDAD",
                "BARRA", "STOCK", "FAMILIA", "OBS"])
    for i in range(int(sys.argv[2])):
        w.writerow(["A%06d" % i, "Articulo numero %d de la lista" % i, "Marca %d" % (i % 50),
                    "Rubro %d" % (i % 20), "%.2f" % (10 + i * 0.37),
                    ("%.2f" % (12 + i * 0.41)).replace(".", ","), 21, "UN", "779%010d" % i, i % 1000,
                    "Familia %d" % (i % 7), "Observacion %d" % i])
PYEOF
  fi
  # Row 1's price, 10.37: between 0 and 100, so 10.37 * 1.3 rounds to 13.48; no other row gives it.
  local v="Val(Replace([PRECIO], ',', '.'))"
  local pesada="lista.csv] AS t WHERE Round(IIf($v BETWEEN 0 AND 100, $v * 1.3, IIf($v > 1000, $v * 1.1, $v * 1.2)), 2) = 13.48 ORDER BY [CODIGO"
  local simple="lista.csv] AS t WHERE [CODIGO] = 'A000001' ORDER BY [CODIGO"
  local tmp; tmp=$(mktemp -d)
  local builds=("ours:$BUILD_DIR")
  [ -n "$antes" ] && builds+=("antes:$antes")
  for ((r = 1; r <= runs; r++)); do
    echo "ronda $r: carga $(cut -d' ' -f1-3 /proc/loadavg)"
    for b in "${builds[@]}"; do
      local name="${b%%:*}" dir="${b#*:}"
      for kind in pesada simple; do
        local table; [ "$kind" = pesada ] && table="$pesada" || table="$simple"
        local out
        out=$("$dir/tests/bench/sources/bench_readers" "$data/lista.csv" "$table") ||
          { echo "bench.sh: $name $kind fallo: $out" >&2; exit 1; }
        case "$out" in rows=1\ *) ;; *) echo "bench.sh: $name $kind no dio una fila: $out" >&2; exit 1 ;; esac
        echo "$out" | field seconds >>"$tmp/$name.$kind"
        echo "$out" | field cpu >>"$tmp/$name.$kind.cpu"
      done
    done
  done
  echo "$rows filas, sentencia filtrada a una fila (medianas de $runs rondas; reloj / CPU en s):"
  for kind in pesada simple; do
    local os oc
    os=$(med <"$tmp/ours.$kind"); oc=$(med <"$tmp/ours.$kind.cpu")
    if [ -n "$antes" ]; then
      local as ac
      as=$(med <"$tmp/antes.$kind"); ac=$(med <"$tmp/antes.$kind.cpu")
      printf '  %-7s  nuestra %7.3f / %7.3f   antes %7.3f / %7.3f   nuestra/antes %.2f (CPU %.2f)\n' "$kind" \
        "$os" "$oc" "$as" "$ac" "$(echo "$os / $as" | bc -l)" "$(echo "$oc / $ac" | bc -l)"
    else
      printf '  %-7s  nuestra %7.3f / %7.3f\n' "$kind" "$os" "$oc"
    fi
  done
  rm -rf "$tmp"
}

# The undo of a reception that created articles, on a database with twenty customer tables of one row
# each (a text column as wide as an article's code, a name that needs quoting), beside the same undo
# on the same database without them: what the check of the columns that may name a created article
# costs. Data made once (bench_run make, then the run of its list: BENCH_FILAS rows, half new articles):
# ours.db in bench-data/nombran-<rows>; each round undoes the run's reception on a fresh copy of each.
bench_nombran() {
  local runs="${BENCH_RUNS:-3}" n="${BENCH_FILAS:-100000}"
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD_DIR" -j3 --target bench_run corvina_sqlite_ext >/dev/null
  local exe="$BUILD_DIR/tests/bench/run/bench_run" ext="$BUILD_DIR/src/platform/ado/corvina_sqlite_ext.so"
  local data="$BUILD_DIR/bench-data/nombran-$n" tmp i out caso tablas
  field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
  med() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
  if [ ! -f "$data/ours.db" ]; then
    echo "Generando $n filas de lista (la mitad articulos nuevos) y su recepcion en $data ..."
    rm -rf "$data"
    if ! "$exe" make "$data" "$n" >/dev/null || ! QT_QPA_PLATFORM=offscreen "$exe" ours "$data" >/dev/null; then
      rm -rf "$data"
      echo "bench.sh: no se pudieron generar los datos de la medicion en $data (el motivo, arriba); no se midio nada." >&2
      exit 1
    fi
  fi
  tablas=""
  for i in $(seq -w 1 20); do
    tablas+="CREATE TABLE \"Cliente $i\" (Id INTEGER PRIMARY KEY, \"Cod Art\" VARCHAR(25), Nota TEXT);"
    tablas+="INSERT INTO \"Cliente $i\" (\"Cod Art\", Nota) VALUES ('NO-ES-ARTICULO-$i', 'bench');"
  done
  tmp=$(mktemp -d)
  : >"$tmp/sin"; : >"$tmp/con"; : >"$tmp/sin.cpu"; : >"$tmp/con.cpu"
  echo "Anulacion de la recepcion de $n filas (con articulos creados), con 20 tablas del cliente de una fila y sin ellas; $runs rondas: mediana; carga: $(cut -d' ' -f1-3 /proc/loadavg)"
  for ((i = 0; i < runs; i++)); do
    for caso in sin con; do
      rm -f "$tmp/$caso.db" "$tmp/$caso.db-wal" "$tmp/$caso.db-shm"
      sqlite3 "$data/ours.db" ".load $ext" ".backup '$tmp/$caso.db'"
      if [ "$caso" = con ]; then
        sqlite3 "$tmp/$caso.db" ".load $ext" "$tablas" || { echo "bench.sh: no se pudieron crear las tablas del cliente" >&2; exit 1; }
      fi
      sync "$tmp/$caso.db"
      out=$(QT_QPA_PLATFORM=offscreen CORVINA_HOME="$tmp/home" "$exe" anularprimera "$tmp/$caso.db") ||
        { echo "bench.sh: la anulacion fallo ($caso tablas del cliente)" >&2; exit 1; }
      echo "$out" | field seconds >>"$tmp/$caso"; echo "$out" | field cpu >>"$tmp/$caso.cpu"; echo "$out" >"$tmp/$caso.last"
    done
  done
  local sm cm sc cc
  sm=$(med <"$tmp/sin"); cm=$(med <"$tmp/con"); sc=$(med <"$tmp/sin.cpu"); cc=$(med <"$tmp/con.cpu")
  printf '  %-30s: %8.3f s  CPU %8.3f s\n' "Sin tablas del cliente" "$sm" "$sc"
  printf '  %-30s: %8.3f s  CPU %8.3f s   %.2f veces sin ellas (CPU %.2f)\n' "Con 20 tablas del cliente" \
    "$cm" "$cc" "$(echo "$cm / $sm" | bc -l)" "$(echo "$cc / $sc" | bc -l)"
  echo "    sin: $(cat "$tmp/sin.last")"
  echo "    con: $(cat "$tmp/con.last")"
  echo "    indices en las tablas del cliente despues de la anulacion: $(sqlite3 "$tmp/con.db" ".load $ext" "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name LIKE 'Cliente %'")"
  rm -rf "$tmp"
}

case "${1:-}" in
  readers) bench_readers ;;
  extremes) bench_extremes ;;
  hostiles) bench_hostiles ;;
  costosos) bench_costosos ;;
  xls) bench_xls ;;
  run) bench_run ;;
  completar) bench_completar ;;
  nombran) bench_nombran ;;
  caminos) bench_caminos ;;
  juntas) bench_juntas ;;
  translator) bench_translator translator ;;
  ini) bench_translator ini ;;
  revision) bench_revision ;;
  busqueda) bench_busqueda ;;
  sentencia) bench_sentencia ;;
  *) echo "uso: bash scripts/bench.sh readers|extremes|hostiles|xls|run|completar|nombran|caminos|juntas|translator|ini|revision|busqueda|sentencia" >&2; exit 2 ;;
esac
