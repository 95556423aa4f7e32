#!/usr/bin/env bash
# What a change does to what the program writes and reads, beside an older build of this repository:
#   bash scripts/compare-builds.sh <build folder of an older commit>
# 1. List runs. This build's run tests of statement forms and supplier files (COMPARAR_FILTRO, a
#    gtest filter; by default every instance of SentenciaListaTest, SentenciaSchemaIniSinDecimalTest,
#    LecturaCeldasTest and LecturaArchivosTest, whatever rows their tables hold) write each list run
#    out as the unattended program runs it (its database, files and list:
#    tests/sync/run/ExportarCorrida.h). Each build's own program runs each case unattended on its own
#    copy of the database:
#      corvina "@Server=sqlite:base.db; @DbName=comparacion; @Usuario=SUPERVISOR; @ParametroAdicional=<lista>;"
#    A case differs where the exit code, an article or price-list row written (every column but the
#    dates, the row ids and the article's number; rows keyed by description), a line of the list's
#    report or of the day's log (dates and times left out) differ.
# 2. Statements. The statements this build's source tests run over a file (COMPARAR_FILTRO_SENTENCIAS;
#    by default SourceStatementRun*; tests/support/ExportarCaso.h) are run by each build's source
#    database: a row's value, a column or the error that differs is printed.
# 3. Cells. Every source file of the tests' corpora (tests/platform/sources/data, tests/sync/run/data)
#    and of the cases of 1 is read cell by cell by each build's source database: a cell differs where
#    its kind or value, the text its file wrote, its column's decimal mark, the readers' notes or
#    the error differ. Both 2 and 3 go through volcar_celdas (tests/bench/celdas), which this script
#    also compiles against the older build's libraries, as that build compiled bench_readers.
# Prints each difference on a line ("<case> | <what> | anterior: <older build's> | actual: <ours>"),
# then "N casos, M diferencias"; exits 1 when there is any, 2 when a build or a step could not run.
# COMPARAR_PARALELO=N processes at once (default 3); COMPARAR_CARPETA=<folder> keeps the work there
# (else a temporary folder, removed at the end); CORVINA_BUILD_DIR this build's folder (default build).
set -uo pipefail
cd "$(dirname "$0")/.."
RAIZ="$PWD"
ANTERIOR="${1:?uso: bash scripts/compare-builds.sh <carpeta de compilacion de una version anterior>}"
ANTERIOR="$(realpath "$ANTERIOR")"
for f in app/corvina app/corvina-xls-reader build.ninja; do
  if [ ! -e "$ANTERIOR/$f" ]; then
    echo "compare-builds.sh: $ANTERIOR no tiene $f (hace falta una carpeta de compilacion de Ninja, compilada entera)." >&2
    exit 2
  fi
done
FILTRO="${COMPARAR_FILTRO:-*SentenciaListaTest*:*SentenciaSchemaIniSinDecimalTest*:*LecturaCeldasTest*:*LecturaArchivosTest*}"
FILTRO_SENTENCIAS="${COMPARAR_FILTRO_SENTENCIAS:-SourceStatementRun*}"
PARALELO="${COMPARAR_PARALELO:-3}"
BUILD_DIR="${CORVINA_BUILD_DIR:-build}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/corvina-ccache}"
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 2
fi
if ! nice cmake --build "$BUILD_DIR" -j3 --target corvina corvina-xls-reader volcar_celdas test_sync_run \
  test_platform_sources >/dev/null; then
  echo "compare-builds.sh: no se pudo compilar esta version en $BUILD_DIR." >&2
  exit 2
fi
ACTUAL="$(realpath "$BUILD_DIR")"
if [ -n "${COMPARAR_CARPETA:-}" ]; then
  TRABAJO="$(realpath -m "$COMPARAR_CARPETA")"
  rm -rf "$TRABAJO"
  mkdir -p "$TRABAJO"
else
  TRABAJO="$(mktemp -d)"
  trap 'rm -rf "$TRABAJO"' EXIT
fi
CLAVE="Clave de la comparacion 1"
export ANTERIOR ACTUAL TRABAJO CLAVE
ENTORNO=(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 TZ=UTC)

# --- The cases, written out by this build's tests ---------------------------------------------------
# pruebas <program> <filter> <variable> <folder> <log name>: the tests in PARALELO shards.
pruebas() {
  local i
  mkdir -p "$4"
  for ((i = 0; i < PARALELO; i++)); do
    "${ENTORNO[@]}" GTEST_TOTAL_SHARDS="$PARALELO" GTEST_SHARD_INDEX="$i" "$3=$4" nice "$1" --gtest_filter="$2" \
      >"$TRABAJO/$5.$i.log" 2>&1 &
  done
  wait
  cat "$TRABAJO/$5".*.log | grep -c '^\[  FAILED  \] .*(' || true
}
fallidas=$(pruebas "$ACTUAL/tests/sync/run/test_sync_run" "$FILTRO" CORVINA_EXPORTAR_CORRIDAS "$TRABAJO/casos" pruebas)
fallidas=$((fallidas + $(pruebas "$ACTUAL/tests/platform/sources/test_platform_sources" "$FILTRO_SENTENCIAS" \
  CORVINA_EXPORTAR_SENTENCIAS "$TRABAJO/sentencias" pruebas-sentencias)))
find "$TRABAJO/casos" -mindepth 1 -maxdepth 1 -type d | sort >"$TRABAJO/casos.txt"
find "$TRABAJO/sentencias" -mindepth 1 -maxdepth 1 -type d | sort >"$TRABAJO/sentencias.txt"
if [ ! -s "$TRABAJO/casos.txt" ]; then
  echo "compare-builds.sh: las pruebas ($FILTRO) no escribieron ningun caso (ver $TRABAJO/pruebas.0.log)." >&2
  exit 2
fi

# The user's key, once a case, by this build (the older builds keep it in the same table and form).
asignar_clave() {
  (cd "$1" && env CORVINA_HOME="$TRABAJO/inicio-clave" "$ACTUAL/app/corvina" --asignar-clave SUPERVISOR \
    "@Server=sqlite:base.db; @DbName=comparacion;" <<<"$CLAVE" >/dev/null 2>&1) ||
    echo "compare-builds.sh: no se pudo asignar la clave en $1" >&2
}
export -f asignar_clave
xargs -a "$TRABAJO/casos.txt" -d '\n' -P "$PARALELO" -I{} bash -c 'asignar_clave "$1"' _ {}

# --- 1. Each case through each build's program -------------------------------------------------------
# correr <anterior|actual> <case number> <case folder>
correr() {
  local build dir lista
  if [ "$1" = anterior ]; then build="$ANTERIOR"; else build="$ACTUAL"; fi
  dir="$TRABAJO/corridas/$1/$2"
  mkdir -p "$dir/inicio/scripts_preproceso"
  cp "$3/base.db" "$dir/base.db"
  lista="$(head -n 1 "$3/lista.txt")"
  (cd "$dir" && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 TZ=UTC \
    CORVINA_HOME="$dir/inicio" CORVINA_CLAVE_SISTEMA="$CLAVE" timeout 600 "$build/app/corvina" \
    "@Server=sqlite:base.db; @DbName=comparacion; @Usuario=SUPERVISOR; @ParametroAdicional=$lista;" \
    </dev/null >"$dir/salida.txt" 2>&1)
  echo $? >"$dir/codigo"
}
export -f correr
awk '{ printf "anterior\t%d\t%s\nactual\t%d\t%s\n", NR, $0, NR, $0 }' "$TRABAJO/casos.txt" >"$TRABAJO/corridas.txt"
xargs -a "$TRABAJO/corridas.txt" -d '\n' -P "$PARALELO" -I{} \
  bash -c 'IFS=$'"'\t'"' read -r l n c <<<"$1"; correr "$l" "$n" "$c"' _ {}

# --- 2 and 3. Statements and cells through each build's source database -----------------------------
# The older build's volcar_celdas: this build's source compiled and linked as that build compiled
# and linked bench_readers.
VOLCADOR_ANTERIOR="$TRABAJO/volcar_celdas_anterior"
ordenes="$(ninja -C "$ANTERIOR" -t commands bench_readers 2>/dev/null)"
objeto="tests/bench/sources/CMakeFiles/bench_readers.dir/ReadersBench.cpp.o"
compilar="$(grep -F " -o $objeto -c " <<<"$ordenes" | tail -n 1)"
enlazar="$(grep -F -- " -o tests/bench/sources/bench_readers " <<<"$ordenes" | tail -n 1)"
if [ -z "$compilar" ] || [ -z "$enlazar" ]; then
  echo "compare-builds.sh: $ANTERIOR no dice como compilo bench_readers; no se comparan sentencias ni celdas." >&2
  VOLCADOR_ANTERIOR=""
else
  compilar="$(sed -E -e "s# -MD -MT [^ ]+ -MF [^ ]+##" -e "s# -Werror##" \
    -e "s# -o $objeto -c [^ ]+# -o $TRABAJO/volcado.o -c $RAIZ/tests/bench/celdas/VolcadoCeldas.cpp#" <<<"$compilar")"
  # (Its automoc object holds nothing for a file without Qt's meta-objects.)
  enlazar="$(sed -E "s# [^ ]*bench_readers_autogen/mocs_compilation\.cpp\.o##" <<<"$enlazar")"
  enlazar="${enlazar/ $objeto / $TRABAJO/volcado.o }"
  enlazar="${enlazar/ -o tests\/bench\/sources\/bench_readers / -o $VOLCADOR_ANTERIOR }"
  if ! (cd "$ANTERIOR" && bash -c "$compilar" && bash -c "$enlazar") >"$TRABAJO/volcador.log" 2>&1; then
    echo "compare-builds.sh: no se pudo compilar volcar_celdas con $ANTERIOR (ver $TRABAJO/volcador.log);" \
      "no se comparan sentencias ni celdas." >&2
    VOLCADOR_ANTERIOR=""
  fi
fi
VOLCADOR_ACTUAL="$ACTUAL/tests/bench/celdas/volcar_celdas"
export VOLCADOR_ANTERIOR VOLCADOR_ACTUAL
# Each source file once (the same bytes under the same name beside the same schema.ini), in groups.
mkdir -p "$TRABAJO/celdas"
python3 - "$RAIZ" "$TRABAJO" <<'PY'
import hashlib, os, sys
raiz, trabajo = sys.argv[1], sys.argv[2]
fuentes = ('.xls', '.xlsx', '.xlsm', '.csv', '.txt', '.tab', '.asc', '.dbf')
vistos, archivos = set(), []
for carpeta in ('tests/platform/sources/data', 'tests/sync/run/data', os.path.join(trabajo, 'casos')):
    for base, dirs, nombres in os.walk(os.path.join(raiz, carpeta)):
        dirs.sort()
        # (A case's lista.txt and prueba.txt stand beside its base.db; its files are in archivos/.)
        if os.path.exists(os.path.join(base, 'base.db')):
            continue
        for nombre in sorted(nombres):
            if not nombre.lower().endswith(fuentes):
                continue
            ruta = os.path.join(base, nombre)
            h = hashlib.sha1(nombre.lower().encode())
            h.update(open(ruta, 'rb').read())
            for ini in os.listdir(base):
                if ini.lower() == 'schema.ini':
                    h.update(open(os.path.join(base, ini), 'rb').read())
            if h.digest() not in vistos:
                vistos.add(h.digest())
                archivos.append(ruta)
with open(os.path.join(trabajo, 'celdas', 'grupos.txt'), 'w') as g:
    for i in range(0, len(archivos), 20):
        ruta = os.path.join(trabajo, 'celdas', 'grupo%04d' % (i // 20))
        with open(ruta, 'w') as f:
            f.write('\n'.join(archivos[i:i + 20]) + '\n')
        g.write(ruta + '\n')
PY
# volcar <anterior|actual> <celdas|sentencia> <group file, or statement case folder>
volcar() {
  local v salida
  if [ "$1" = anterior ]; then v="$VOLCADOR_ANTERIOR"; else v="$VOLCADOR_ACTUAL"; fi
  salida="$3.$1"
  [ "$2" = sentencia ] && salida="$3/volcado.$1"
  if [ "$2" = sentencia ]; then
    env QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 TZ=UTC timeout 600 "$v" --sentencia "$(cat "$3/sentencia.txt")" \
      "$3/archivos/$(head -n 1 "$3/archivo.txt")" >"$salida" 2>/dev/null
  else
    xargs -a "$3" -d '\n' env QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 TZ=UTC timeout 600 "$v" >"$salida" 2>/dev/null
  fi || echo "error	volcar_celdas termino con el codigo $?" >>"$salida"
}
export -f volcar
if [ -n "$VOLCADOR_ANTERIOR" ]; then
  for lado in anterior actual; do
    awk -v l="$lado" '{ print l "\tceldas\t" $0 }' "$TRABAJO/celdas/grupos.txt"
    awk -v l="$lado" '{ print l "\tsentencia\t" $0 }' "$TRABAJO/sentencias.txt"
  done >"$TRABAJO/volcados.txt"
  xargs -a "$TRABAJO/volcados.txt" -d '\n' -P "$PARALELO" -I{} \
    bash -c 'IFS=$'"'\t'"' read -r l k g <<<"$1"; volcar "$l" "$k" "$g"' _ {}
fi

# --- The differences ----------------------------------------------------------------------------------
python3 - "$TRABAJO" "$RAIZ" "$fallidas" "${VOLCADOR_ANTERIOR:+si}" <<'PY'
import collections, glob, os, re, sqlite3, sys

trabajo, raiz, fallidas, con_volcador = sys.argv[1], sys.argv[2], int(sys.argv[3] or 0), sys.argv[4] == 'si'
diferencias, fallas = [], []

def dif(caso, que, anterior, actual):
    diferencias.append('%s | %s | anterior: %s | actual: %s' % (caso, que, anterior, actual))

def leer(ruta, defecto=''):
    try:
        datos = open(ruta, 'rb').read()
    except OSError:
        return defecto
    try:
        return datos.decode('utf-8')
    except UnicodeDecodeError:
        return datos.decode('cp1252', errors='replace')  # (the run's reports)

# --- 1. The runs
# A written table's rows keyed by `clave`: {key: {column: value}}; dates, row ids and the article's
# number (which follows from the rows created before) are left out.
SIN_COMPARAR = {'ID', 'IDARTICULO', 'DESDETRIGGER'}
def filas(db, tabla, clave):
    try:
        c = sqlite3.connect('file:%s?mode=ro' % db, uri=True)
        columnas = [r[1] for r in c.execute('PRAGMA table_info(%s)' % tabla)
                    if r[1].upper() not in SIN_COMPARAR and not re.search('date|time', r[2] or '', re.I)]
        resultado, vistas = {}, collections.Counter()
        for fila in c.execute('SELECT %s FROM %s ORDER BY rowid' % (', '.join('"%s"' % n for n in columnas), tabla)):
            d = dict(zip(columnas, fila))
            k = ' / '.join(texto(d.get(x)) for x in clave)
            vistas[k] += 1
            resultado[k if vistas[k] == 1 else '%s #%d' % (k, vistas[k])] = d
        c.close()
        return resultado
    except sqlite3.Error as e:
        return {'(no se pudo leer)': {'error': str(e)}}

def texto(v):
    if v is None:
        return 'NULL'
    return repr(v) if isinstance(v, float) else str(v).strip()

RESUMEN = ('CODIGOARTPROVEEDOR', 'DESCRIPCION', 'COSTO', 'PRECIO1', 'TIPOLISTA', 'IDLISTA', 'error')
def resumen(d):
    return ', '.join('%s=%s' % (c, texto(d[c])) for c in RESUMEN if c in d)

def comparar_filas(caso, que, a, b):
    for k in sorted(set(a) | set(b)):
        if k not in a:
            dif(caso, '%s "%s"' % (que, k), '(no escrito)', resumen(b[k]))
        elif k not in b:
            dif(caso, '%s "%s"' % (que, k), resumen(a[k]), '(no escrito)')
        else:
            cambios = [c for c in a[k] if texto(a[k][c]) != texto(b[k].get(c))]
            if cambios:
                dif(caso, '%s "%s"' % (que, k), ', '.join('%s=%s' % (c, texto(a[k][c])) for c in cambios),
                    ', '.join('%s=%s' % (c, texto(b[k].get(c))) for c in cambios))

HORA = re.compile(r'\d{4}-\d{2}-\d{2}[ T]\d{2}:\d{2}:\d{2}|\d{1,2}/\d{1,2}/\d{2,4}( \d{1,2}:\d{2}(:\d{2})?)?')
def lineas(carpeta, corrida):
    todas = collections.Counter()
    for ruta in sorted(glob.glob(os.path.join(carpeta, '*'))):
        for l in leer(ruta).splitlines():
            l = HORA.sub('<fecha>', l.rstrip()).replace(corrida, '<corrida>')
            if l.strip():
                todas[l] += 1
    return todas

def comparar_lineas(caso, que, a, b):
    veces = lambda c, l: ('"%s"' % l + (' (%d veces)' % c[l] if c[l] > 1 else '')) if c[l] else '(ninguna)'
    for l in sorted(set(a) | set(b)):
        if a[l] != b[l]:
            dif(caso, que, veces(a, l), veces(b, l))

corridas = sorted({(int(n), c) for _, n, c in (l.rstrip('\n').split('\t') for l in open(os.path.join(trabajo, 'corridas.txt')))})
for n, caso in corridas:
    nombre = os.path.basename(caso)
    a, b = (os.path.join(trabajo, 'corridas', lado, str(n)) for lado in ('anterior', 'actual'))
    codigos = [leer(os.path.join(x, 'codigo'), '?').strip() for x in (a, b)]
    if codigos[1] in ('2', '3', '4', '5', '124', '?'):
        fallas.append('%s: esta version no corrio el caso (codigo %s; ver %s/salida.txt)' % (nombre, codigos[1], b))
    if codigos[0] != codigos[1]:
        dif(nombre, 'codigo de salida', *codigos)
    for tabla, que, clave in (('V_MA_ARTICULOS', 'articulo', ['DESCRIPCION']),
                              ('V_MA_PRECIOS', 'precio', ['TIPOLISTA', 'IDLISTA', 'DESCRIPCIONARTICULO'])):
        comparar_filas(nombre, que, *(filas(os.path.join(x, 'base.db'), tabla, clave) for x in (a, b)))
    comparar_lineas(nombre, 'reporte', *(lineas(os.path.join(x, 'inicio', 'reportes'), x) for x in (a, b)))
    comparar_lineas(nombre, 'log', *(lineas(os.path.join(x, 'inicio', 'logs'), x) for x in (a, b)))

# --- 2 and 3. Statements and cells: {(file, key): value} from a printout of volcar_celdas
def volcado(ruta):
    r, archivo, vistas = {}, '?', collections.Counter()
    for l in leer(ruta).splitlines():
        c = l.split('\t')
        if c[0] == 'archivo':
            archivo = c[1]
            continue
        if c[0] == 'celda' and len(c) >= 5:
            clave, valor = 'celda %s fila %s %s' % (c[1], c[2], c[3]), '\t'.join(c[4:])
        elif c[0] == 'tabla' and len(c) >= 3:
            clave, valor = 'tabla %s' % c[1], ' '.join(c[2:])
        else:
            clave, valor = c[0], ' '.join(c[1:])
        vistas[(archivo, clave)] += 1
        if vistas[(archivo, clave)] > 1:
            clave = '%s (%d)' % (clave, vistas[(archivo, clave)])
        r[(archivo, clave)] = valor

    return r

def comparar_volcados(nombre_de, a, b):
    for k in sorted(set(a) | set(b)):
        if a.get(k) != b.get(k):
            dif(nombre_de(k[0]), k[1], a.get(k, '(no leida)'), b.get(k, '(no leida)'))

archivos = sentencias = 0
if con_volcador:
    for grupo in open(os.path.join(trabajo, 'celdas', 'grupos.txt')).read().split():
        archivos += len(open(grupo).read().split())
        comparar_volcados(lambda r: os.path.relpath(r, raiz if r.startswith(raiz + '/') else trabajo),
                          volcado(grupo + '.anterior'), volcado(grupo + '.actual'))
    for caso in open(os.path.join(trabajo, 'sentencias.txt')).read().split():
        sentencias += 1
        sentencia = ' '.join(leer(os.path.join(caso, 'sentencia.txt')).split())
        titulo = '%s (%s)' % (os.path.basename(caso), sentencia if len(sentencia) <= 120 else sentencia[:117] + '...')
        comparar_volcados(lambda r: titulo, volcado(os.path.join(caso, 'volcado.anterior')),
                          volcado(os.path.join(caso, 'volcado.actual')))

for l in diferencias:
    print(l)
print()
for l in fallas:
    print(l)
no_exportadas = leer(os.path.join(trabajo, 'casos', 'no-exportadas.txt')).splitlines()
print('%d casos (%d corridas de listas, %d sentencias, %d archivos leidos celda por celda), %d diferencias'
      % (len(corridas) + sentencias + archivos, len(corridas), sentencias, archivos, len(diferencias)))
if not con_volcador:
    print('Sentencias y celdas no se compararon: no se pudo compilar volcar_celdas con la version anterior.')
if no_exportadas:
    print('%d corridas de las pruebas no se exportaron (ver casos/no-exportadas.txt).' % len(no_exportadas))
if fallidas:
    print('%d pruebas de esta version fallaron al exportar sus casos.' % fallidas)
sys.exit(2 if fallas or not con_volcador else 1 if diferencias else 0)
PY
