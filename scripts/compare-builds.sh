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

# The user's key: set by this build's program in the first case, and its row copied into the others
# (the older builds keep it in the same table and form).
primero="$(head -n 1 "$TRABAJO/casos.txt")"
if ! (cd "$primero" && env CORVINA_HOME="$TRABAJO/inicio-clave" "$ACTUAL/app/corvina" --asignar-clave SUPERVISOR \
  "@Server=sqlite:base.db; @DbName=comparacion;" <<<"$CLAVE" >"$TRABAJO/clave.log" 2>&1); then
  echo "compare-builds.sh: no se pudo asignar la clave del usuario (ver $TRABAJO/clave.log)." >&2
  exit 2
fi
python3 - "$TRABAJO/casos.txt" <<'PY'
import sqlite3, sys
casos = open(sys.argv[1]).read().split('\n')
casos = [c for c in casos if c]
def abrir(caso):
    c = sqlite3.connect(caso + '/base.db')
    # (The program's collation of text columns: case and trailing blanks do not count.)
    c.create_collation('SQLSERVER_CI', lambda a, b: (a.rstrip().casefold() > b.rstrip().casefold()) -
                       (a.rstrip().casefold() < b.rstrip().casefold()))
    return c
primero = abrir(casos[0])
tabla = primero.execute("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'CORVINA_CLAVES'").fetchone()[0]
filas = primero.execute('SELECT NOMBRE, SISTEMA, Clave FROM CORVINA_CLAVES').fetchall()
for caso in casos[1:]:
    c = abrir(caso)
    if not c.execute("SELECT 1 FROM sqlite_master WHERE name = 'CORVINA_CLAVES'").fetchone():
        c.execute(tabla)
    c.execute('DELETE FROM CORVINA_CLAVES')
    c.executemany('INSERT INTO CORVINA_CLAVES (NOMBRE, SISTEMA, Clave) VALUES (?, ?, ?)', filas)
    c.commit()
    c.close()
PY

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

def corto(v, largo=240):
    v = str(v).replace('\n', '\\n').replace('\t', '\\t')
    return v if len(v) <= largo else v[:largo - 3] + '...'

def dif(caso, que, anterior, actual):
    diferencias.append('%s | %s | anterior: %s | actual: %s' % (caso, corto(que, 160), corto(anterior), corto(actual)))

def leer(ruta, defecto=''):
    try:
        datos = open(ruta, 'rb').read()
    except OSError:
        return defecto
    try:
        return datos.decode('utf-8')
    except UnicodeDecodeError:
        return datos.decode('cp1252', errors='replace')  # (the run's reports)

def parear(a, b, *otras_claves):
    """Pairs the rows of two {key: row} by key, then the rest by each of otras_claves(key, row) in
    turn where it is one row's on each side: [(key, row of a or None, row of b or None)]."""
    pares = [(k, a[k], b[k]) for k in a if k in b]
    solo_a = {k: v for k, v in a.items() if k not in b}
    solo_b = {k: v for k, v in b.items() if k not in a}
    for otra_clave in otras_claves:
        por_a, por_b = collections.defaultdict(list), collections.defaultdict(list)
        for k, v in solo_a.items():
            por_a[otra_clave(k, v)].append(k)
        for k, v in solo_b.items():
            por_b[otra_clave(k, v)].append(k)
        for otra, ks in por_a.items():
            if len(ks) == 1 and len(por_b.get(otra, [])) == 1:
                kb = por_b[otra][0]
                pares.append((ks[0] if ks[0] == kb else '%s" / "%s' % (ks[0], kb), solo_a.pop(ks[0]), solo_b.pop(kb)))
    pares += [(k, v, None) for k, v in solo_a.items()] + [(k, None, v) for k, v in solo_b.items()]
    return sorted(pares, key=lambda p: p[0])

# --- 1. The runs
# A written table's rows keyed by `clave`: {key: {column: value}}; dates, row ids, the article's
# number (which follows from the rows created before) and its other internal columns are left out of
# the comparison (the article's supplier code is kept aside to pair rows whose description changed).
SIN_COMPARAR = {'ID', 'IDARTICULO', 'DESDETRIGGER', 'DESCRIPCIONARTICULO'}
def filas(db, tabla, clave):
    try:
        c = sqlite3.connect('file:%s?mode=ro' % db, uri=True)
        columnas = [r[1] for r in c.execute('PRAGMA table_info(%s)' % tabla)
                    if r[1] in clave or r[1].upper() not in SIN_COMPARAR and not re.search('date|time', r[2] or '', re.I)]
        codigos = dict(c.execute('SELECT IDARTICULO, CODIGOARTPROVEEDOR FROM V_MA_ARTICULOS'))
        resultado, vistas = {}, collections.Counter()
        for fila in c.execute('SELECT IDARTICULO, %s FROM %s ORDER BY rowid'
                              % (', '.join('"%s"' % n for n in columnas), tabla)):
            d = dict(zip(columnas, fila[1:]))
            k = ' / '.join(texto(d.get(x)) for x in clave)
            vistas[k] += 1
            d[' codigo'] = texto(codigos.get(fila[0]))
            resultado[k if vistas[k] == 1 else '%s #%d' % (k, vistas[k])] = d
        c.close()
        return resultado
    except sqlite3.Error as e:
        return {'(no se pudo leer)': {'error': str(e)}}

def texto(v):
    if v is None:
        return 'NULL'
    return repr(v) if isinstance(v, float) else str(v).strip()

RESUMEN = ('CODIGOARTPROVEEDOR', 'DESCRIPCION', 'COSTO', 'PRECIO1', 'error')
def resumen(d):
    return ', '.join('%s=%s' % (c, texto(d[c])) for c in RESUMEN if c in d)

def diferencia_filas(x, y):
    """The columns that differ between two rows ([] when none), or None when one is missing."""
    if x is None or y is None:
        return None if x is not y else []
    return [c for c in x if c.upper() not in SIN_COMPARAR and not c.startswith(' ') and texto(x[c]) != texto(y.get(c))]

def comparar_filas(caso, que, pares, callar=lambda k, x, y: False):
    for k, x, y in pares:
        cambios = diferencia_filas(x, y)
        if cambios == [] or callar(k, x, y):
            continue
        if cambios is None:
            dif(caso, '%s "%s"' % (que, k), resumen(x) if x else '(no escrito)', resumen(y) if y else '(no escrito)')
        else:
            dif(caso, '%s "%s"' % (que, k), ', '.join('%s=%s' % (c, texto(x[c])) for c in cambios),
                ', '.join('%s=%s' % (c, texto(y.get(c))) for c in cambios))

# A price-list row that says what its article's line says already (the article differs, and the row
# is there in each build where the article is, with the article's cost) is not printed again.
def callar_precio(articulos):
    def callar(k, x, y):
        art = articulos.get((x or y)['DESCRIPCIONARTICULO'])
        if not art or diferencia_filas(art[0], art[1]) == []:
            return False
        return all((fila is None) == (a is None) and (fila is None or texto(fila.get('COSTO')) == texto(a.get('COSTO')))
                   for fila, a in ((x, art[0]), (y, art[1])))
    return callar

HORA = re.compile(r'\d{4}-\d{2}-\d{2}[ T]\d{2}:\d{2}:\d{2}|\d{1,2}/\d{1,2}/\d{2,4}( \d{1,2}:\d{2}(:\d{2})?)?')
def lineas(carpeta, corrida):
    todas = collections.Counter()
    for ruta in sorted(glob.glob(os.path.join(carpeta, '*'))):
        for l in leer(ruta).split('\n'):
            l = HORA.sub('<fecha>', l.rstrip()).replace(corrida, '<corrida>')
            if l.strip():
                todas[l] += 1
    return todas

# A report's or log's lines that differ, paired where they say the same thing of the same row
# (a rejected row's code and description, the text up to the first number or colon).
def comparar_lineas(caso, que, a, b):
    veces = lambda c, l: '"%s"' % l + (' (%d veces)' % c[l] if c[l] > 1 else '')
    solo_a = {l: l for l in a if a[l] > b[l]}
    solo_b = {l: l for l in b if b[l] > a[l]}
    def fila(l, _):
        campos = l.split('\t')
        return '\t'.join(campos[:-1]) if len(campos) > 1 else None
    for k, x, y in parear(solo_a, solo_b, fila, lambda l, _: re.sub('[0-9]+', 'N', l),
                          lambda l, _: re.split(r'[0-9:]', l.replace('<fecha>', ''), 1)[0]):
        dif(caso, que, veces(a, x) if x else '(ninguna)', veces(b, y) if y else '(ninguna)')

# The case as the test names it ("Suite/Param", or "Suite.Test"), with its number in the test after the first.
def nombre_caso(caso):
    prueba = leer(os.path.join(caso, 'prueba.txt')).strip() or os.path.basename(caso)
    suite, _, resto = prueba.partition('.')
    metodo, _, parametro = resto.partition('/')
    n = os.path.basename(caso).rsplit('.', 1)[-1]
    return (suite + '/' + parametro if parametro else prueba) + (' #%s' % n if n != '1' else '')

sin_iniciar = 0
corridas = sorted({(int(n), c) for _, n, c in (l.rstrip('\n').split('\t') for l in open(os.path.join(trabajo, 'corridas.txt')))})
for n, caso in corridas:
    nombre = nombre_caso(caso)
    a, b = (os.path.join(trabajo, 'corridas', lado, str(n)) for lado in ('anterior', 'actual'))
    codigos = [leer(os.path.join(x, 'codigo'), '?').strip() for x in (a, b)]
    if codigos[1] in ('2', '3', '4', '5', '124', '?'):
        fallas.append('%s: esta version no corrio el caso (codigo %s; ver %s/salida.txt)' % (nombre, codigos[1], b))
    if codigos[0] in ('2', '3', '4', '5'):
        sin_iniciar += 1
    if codigos[0] != codigos[1]:
        dif(nombre, 'codigo de salida', *codigos)
    articulos = parear(*(filas(os.path.join(x, 'base.db'), 'V_MA_ARTICULOS', ['DESCRIPCION']) for x in (a, b)),
                       lambda k, v: v[' codigo'])
    comparar_filas(nombre, 'articulo', articulos)
    por_descripcion = {}
    for _, x, y in articulos:
        for d in {(x or {}).get('DESCRIPCION'), (y or {}).get('DESCRIPCION')} - {None}:
            por_descripcion[d] = (x, y)
    precios = parear(*(filas(os.path.join(x, 'base.db'), 'V_MA_PRECIOS', ['TIPOLISTA', 'IDLISTA', 'DESCRIPCIONARTICULO'])
                       for x in (a, b)), lambda k, v: (v.get('TIPOLISTA'), v.get('IDLISTA'), v[' codigo']))
    comparar_filas(nombre, 'precio', precios, callar_precio(por_descripcion))
    comparar_lineas(nombre, 'reporte', *(lineas(os.path.join(x, 'inicio', 'reportes'), x) for x in (a, b)))
    comparar_lineas(nombre, 'log', *(lineas(os.path.join(x, 'inicio', 'logs'), x) for x in (a, b)))

# --- 2 and 3. Statements and cells: {(file, key): value} from a printout of volcar_celdas
def volcado(ruta):
    r, archivo, vistas = {}, '?', collections.Counter()
    for l in leer(ruta).split('\n'):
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
            dif(nombre_de(k[0]), k[1], a.get(k, '(vacia o no leida)'), b.get(k, '(vacia o no leida)'))

def nombre_archivo(ruta):
    if ruta.startswith(raiz + '/'):
        return os.path.relpath(ruta, raiz)
    caso, _, archivo = os.path.relpath(ruta, os.path.join(trabajo, 'casos')).partition('/archivos/')
    return '%s: %s' % (nombre_caso(os.path.join(trabajo, 'casos', caso)), archivo)

archivos = sentencias = 0
if con_volcador:
    for grupo in open(os.path.join(trabajo, 'celdas', 'grupos.txt')).read().split():
        archivos += len(open(grupo).read().split('\n')) - 1
        comparar_volcados(nombre_archivo, volcado(grupo + '.anterior'), volcado(grupo + '.actual'))
    for caso in open(os.path.join(trabajo, 'sentencias.txt')).read().split('\n'):
        if not caso:
            continue
        sentencias += 1
        titulo = '%s (%s)' % (nombre_caso(caso), corto(' '.join(leer(os.path.join(caso, 'sentencia.txt')).split()), 120))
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
if sin_iniciar:
    print('El programa anterior no inicio %d corridas (codigos 2 a 5: conexion, usuario o clave; ver su salida.txt).'
          % sin_iniciar)
if not con_volcador:
    print('Sentencias y celdas no se compararon: no se pudo compilar volcar_celdas con la version anterior.')
if no_exportadas:
    print('%d corridas de las pruebas no se exportaron (ver casos/no-exportadas.txt).' % len(no_exportadas))
if fallidas:
    print('%d pruebas de esta version fallaron al exportar sus casos.' % fallidas)
sys.exit(2 if fallas or not con_volcador else 1 if diferencias else 0)
PY
