#!/usr/bin/env bash
# Kills the unattended synchronization (kill -9) at random moments (one in four during its
# start-up, the others at a random point of its row loop) and checks what each kill leaves behind: the database's integrity, no article of the list without its price-list row,
# no draft sale price at the point of sale that the main database does not hold (the demo's
# articles are inputs of composites whose draft prices are replicated to a point of sale),
# no hash of the source stored, and that the next run completes the list to exactly what one
# uninterrupted run leaves: articles, price-list rows, the point of sale, and the supplier-price
# history and snapshot rows of the receptions (without their numbers, moments and identities).
# Outside the test suite: it takes minutes. Needs the built program and the sqlite3 shell.
#
#   scripts/kill-test.sh [N=20] [rows=20000]        (CORVINA_BUILD_DIR: the build folder)
set -euo pipefail
cd "$(dirname "$0")/.."
N="${1:-20}"
FILAS="${2:-20000}"
BUILD_DIR="${CORVINA_BUILD_DIR:-build}"
PROGRAMA="$PWD/$BUILD_DIR/app/corvina"
EXTENSION="$PWD/$BUILD_DIR/src/platform/ado/corvina_sqlite_ext.so"
[ -x "$PROGRAMA" ] || { echo "Falta el programa compilado: $PROGRAMA" >&2; exit 2; }
command -v sqlite3 >/dev/null || { echo "Falta el shell sqlite3 (paquete sqlite3)" >&2; exit 2; }

TRABAJO="$(mktemp -d)"
trap 'rm -rf "$TRABAJO"' EXIT
export CORVINA_HOME="$TRABAJO/home"
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$TRABAJO/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY CORVINA_CLAVE_SISTEMA

BASE="$("$PROGRAMA" --crear-demo)"
CONEXION="@Server=sqlite:$BASE; @DbName=corvina-demo;"
CLAVE="$(head -c 12 /dev/urandom | base64)"
printf '%s\n' "$CLAVE" | "$PROGRAMA" --asignar-clave SUPERVISOR "$CONEXION" >/dev/null

# The demo list's source: FILAS new articles, with the list's own rows (price changes of existing
# articles, which roll up to the composites below) spread among them.
ORIGEN="$CORVINA_HOME/demo/lista_demo.csv"
{
    head -n 1 "$ORIGEN"
    mapfile -t PROPIAS < <(tail -n +2 "$ORIGEN")
    paso=$((FILAS / (${#PROPIAS[@]} + 1) + 1))
    j=0
    for ((i = 1; i <= FILAS; i++)); do
        if ((i % paso == 0 && j < ${#PROPIAS[@]})); then
            printf '%s\n' "${PROPIAS[j]}"
            j=$((j + 1))
        fi
        printf 'K-%d;ARTICULO DE PRUEBA %d;%d;;UNIDAD\n' "$i" "$i" "$((100 + i % 997))"
    done
    for ((; j < ${#PROPIAS[@]}; j++)); do printf '%s\n' "${PROPIAS[j]}"; done
} > "$TRABAJO/lista.csv"
sed -i 's/^\(DL-100[0-9];[^;]*;\)\([0-9]*\)/\1\27/' "$TRABAJO/lista.csv"
mv "$TRABAJO/lista.csv" "$ORIGEN"

sql() { sqlite3 -batch -cmd ".timeout 30000" -cmd ".load $EXTENSION" "$BASE" "$@"; }

# A point of sale: a copy of the demo database, reached as "sqlite:<file>".
PDV="$TRABAJO/pdv.db"
sql "PRAGMA wal_checkpoint(TRUNCATE);" >/dev/null
cp "$BASE" "$PDV"
# Composites of the demo's articles (one per article, two units of it), each with a sale list; the
# roll-up writes their new prices as drafts, which the replication carries to the point of sale.
sql "INSERT INTO V_TA_TPV (CODIGO, Descripcion, Server, Dbname, INTERNET, BAJA) VALUES ('   1', 'Local', 'sqlite:$PDV', 'pdv', 0, 0);
     INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDUNIDAD, COSTO, ActualizaCosto, TasaIVA)
         SELECT substr('                         ' || ('9' || trim(IDARTICULO)), -25), 'COMPUESTO ' || DESCRIPCION, IDUNIDAD, 0, 1, 21
         FROM V_MA_ARTICULOS WHERE CODIGOARTPROVEEDOR LIKE 'DL-%';
     INSERT INTO V_MA_INSUMOS (IdArticulo, idarticuloINSUMO, Cantidad, IdUnidadInsumo)
         SELECT substr('                         ' || ('9' || trim(IDARTICULO)), -25), IDARTICULO, 2, IDUNIDAD
         FROM V_MA_ARTICULOS WHERE CODIGOARTPROVEEDOR LIKE 'DL-%';
     INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, NOMBRE, COSTO, UTILIDAD, ConIva, PRECIO4)
         SELECT '   1', 'V', IdArticulo, 'Lista General', 0, 30, 0, 0 FROM V_MA_INSUMOS;
     UPDATE TA_CONFIGURACION SET VALOR = 'SI' WHERE CLAVE = 'Corvina_ActualizarInsumos';
     DELETE FROM TA_CONFIGURACION WHERE CLAVE IN ('RespetarMKUP', 'PreciosArticulosPorBorrador');
     INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR, PoliticaNegocio) VALUES ('DATOS', 'RespetarMKUP', 'SI', 0);
     INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR, PoliticaNegocio) VALUES ('DATOS', 'PreciosArticulosPorBorrador', 'SI', 0);"
[ "$(sql "SELECT COUNT(*) FROM V_MA_INSUMOS;")" -gt 0 ] || { echo "La base demo no tiene articulos DL-" >&2; exit 2; }
sql "PRAGMA wal_checkpoint(TRUNCATE);" >/dev/null
cp "$BASE" "$TRABAJO/inicial.db"
cp "$PDV" "$TRABAJO/pdv-inicial.db"

correr() {
    CORVINA_CLAVE_SISTEMA="$CLAVE" "$PROGRAMA" \
        "$CONEXION @Usuario=SUPERVISOR; @ParametroAdicional=Proveedor Demo;" </dev/null >/dev/null 2>&1
}
restaurar() {
    rm -f "$BASE-wal" "$BASE-shm" "$PDV-wal" "$PDV-shm"
    cp "$TRABAJO/inicial.db" "$BASE"
    cp "$TRABAJO/pdv-inicial.db" "$PDV"
}
# Drafts of the point of sale that the main database does not hold with the same values.
pdv_adelantado() {
    sql "ATTACH '$PDV' AS pdv;
         SELECT COUNT(*) FROM pdv.V_MA_PRECIOS_BORRADOR p WHERE NOT EXISTS (SELECT 1 FROM main.V_MA_PRECIOS_BORRADOR m
             WHERE m.IDARTICULO = p.IDARTICULO AND m.TIPOLISTA = p.TIPOLISTA AND m.idLista = p.idLista
             AND m.costo = p.costo AND m.Precio4 = p.Precio4);"
}
# Drafts of the main database that the point of sale lacks.
pdv_atrasado() {
    sql "ATTACH '$PDV' AS pdv;
         SELECT COUNT(*) FROM main.V_MA_PRECIOS_BORRADOR m WHERE NOT EXISTS (SELECT 1 FROM pdv.V_MA_PRECIOS_BORRADOR p
             WHERE m.IDARTICULO = p.IDARTICULO AND m.TIPOLISTA = p.TIPOLISTA AND m.idLista = p.idLista
             AND m.costo = p.costo AND m.Precio4 = p.Precio4);"
}
borradores() { sql "SELECT COUNT(*) FROM V_MA_PRECIOS_BORRADOR;"; }
volcar() {
    sql "SELECT IDARTICULO, CODIGOARTPROVEEDOR, DESCRIPCION, COSTO FROM V_MA_ARTICULOS ORDER BY IDARTICULO;
         SELECT TIPOLISTA, IDLISTA, IDARTICULO, COSTO FROM V_MA_PRECIOS ORDER BY 1, 2, 3;"
}
huerfanos() {
    sql "SELECT COUNT(*) FROM V_MA_ARTICULOS a WHERE a.CODIGOARTPROVEEDOR LIKE '%K-%' AND NOT EXISTS
         (SELECT 1 FROM V_MA_PRECIOS p WHERE p.IDARTICULO = a.IDARTICULO AND p.TIPOLISTA = 'C');"
}
articulos() { sql "SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE CODIGOARTPROVEEDOR LIKE '%K-%';"; }
hash_guardado() { sql "SELECT IFNULL(UltimoHashProcesado, '') FROM V_TA_TREVALO WHERE Proveedor = 'Proveedor Demo';"; }
# The supplier-price history without the rows that record no change (a run after a kill re-applies
# the rows the killed run wrote, at the same price), and of each article and price list the first
# snapshot taken (the values before any run touched it), for articles these runs did not create and
# for rows a reception of theirs did not note as its own (a draft the killed run's roll-up added has
# no values from before; the next run copies it as it finds it).
historia() {
    sql "SELECT Tipo, IdArticulo, PrecioProv, PrecioProvAnt FROM V_AV_AzeciosProvHis
         WHERE NOT (Tipo = 'M' AND PrecioProv = PrecioProvAnt) ORDER BY 2, 1, 3, 4;
         SELECT s.IdArticulo, s.IdLista, s.TipoLista, s.Costo, s.Impuestos, s.Precio1, s.Precio2, s.Precio3,
                s.Precio4, s.Precio5, s.Precio6, s.Precio7, s.Precio8, s.Utilidad, s.TasaIVA
         FROM V_AV_AzeciosSnapshot s
         WHERE s.Transmision = (SELECT MIN(t.Transmision) FROM V_AV_AzeciosSnapshot t WHERE
                                t.IdArticulo = s.IdArticulo AND t.IdLista = s.IdLista AND t.TipoLista = s.TipoLista)
           AND NOT EXISTS (SELECT 1 FROM V_AV_AzeciosProvHis h WHERE h.Tipo = 'A' AND h.IdArticulo = s.IdArticulo)
           AND NOT EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot n WHERE n.IdArticulo = s.IdArticulo AND
                           n.IdLista = s.IdLista AND n.TipoLista = 'N' || s.TipoLista AND n.Transmision < s.Transmision)
         ORDER BY 1, 2, 3, 4, 5;"
}

# The uninterrupted result.
restaurar
inicio=$(date +%s%N)
correr || { echo "La corrida de referencia termino con error" >&2; exit 1; }
volcar > "$TRABAJO/referencia.txt"
historia > "$TRABAJO/historia_referencia.txt"
echo "Referencia: $(articulos) articulos nuevos en $((($(date +%s%N) - inicio) / 1000000)) ms," \
    "$(borradores) precios borrador"
[ "$(borradores)" -gt 0 ] && [ "$(pdv_atrasado)" = "0" ] && [ "$(pdv_adelantado)" = "0" ] ||
    { echo "La corrida de referencia no llevo sus precios borrador al punto de venta" >&2; exit 1; }

fallas=0
parciales=0
for ((k = 1; k <= N; k++)); do
    restaurar
    azar=$((RANDOM * 32768 + RANDOM))
    # The subshell becomes the program, so that the kill reaches the program itself.
    (exec env CORVINA_CLAVE_SISTEMA="$CLAVE" "$PROGRAMA" \
        "$CONEXION @Usuario=SUPERVISOR; @ParametroAdicional=Proveedor Demo;" </dev/null >/dev/null 2>&1) &
    pid=$!
    inicio=$(date +%s%N)
    if ((k % 4 == 1)); then
        # A moment of the start-up: sign-in, access log, reception, loading of the source.
        sleep "$(printf '0.%03d' $((azar % 1000)))"
    else
        # A random point of the row loop, whatever the machine's speed: the kill comes once the
        # list has written that many articles.
        meta=$((1 + azar % (FILAS - 1)))
        while kill -0 "$pid" 2>/dev/null && [ "$(articulos)" -lt "$meta" ]; do
            sleep 0.02
        done
    fi
    vivo=0
    kill -9 "$pid" 2>/dev/null && vivo=1
    espera_ms=$((($(date +%s%N) - inicio) / 1000000))
    wait "$pid" 2>/dev/null || true
    integridad="$(sql 'PRAGMA integrity_check;')"
    sin_precio="$(huerfanos)"
    adelantado="$(pdv_adelantado)"
    escritos="$(articulos)"
    # A killed run stores the hash only once the list is whole (the kill came while the program was
    # ending): otherwise the next run must read the source again.
    hash_tras_kill="$(hash_guardado)"
    if [ "$vivo" = 0 ] || { [ -n "$hash_tras_kill" ] && cmp -s "$TRABAJO/referencia.txt" <(volcar); }; then
        hash_tras_kill=""
    fi
    [ "$escritos" -gt 0 ] && [ "$escritos" -lt "$FILAS" ] && parciales=$((parciales + 1))
    segunda=0
    correr || segunda=$?
    volcar > "$TRABAJO/resultado.txt"
    historia > "$TRABAJO/historia_resultado.txt"
    interrumpidas="$(sql "SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE Tipo = 'P' AND observaciones LIKE '%(interrumpida)';")"
    sin_cuentas="$(sql "SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE Tipo = 'P' AND registros_recibidos IS NULL;")"
    pdv_distinto=$(($(pdv_adelantado) + $(pdv_atrasado)))
    estado="bien"
    if [ "$integridad" != "ok" ] || [ "$sin_precio" != "0" ] || [ "$segunda" != "0" ] ||
        ! cmp -s "$TRABAJO/referencia.txt" "$TRABAJO/resultado.txt" || [ "$sin_cuentas" != "0" ] ||
        [ "$adelantado" != "0" ] || [ "$pdv_distinto" != "0" ] ||
        [ -n "$hash_tras_kill" ] || ! cmp -s "$TRABAJO/historia_referencia.txt" "$TRABAJO/historia_resultado.txt"; then
        estado="FALLA"
        fallas=$((fallas + 1))
    fi
    if cmp -s "$TRABAJO/historia_referencia.txt" "$TRABAJO/historia_resultado.txt"; then historia_igual=si; else historia_igual=NO; fi
    printf '%2d: kill a los %5d ms, %5d articulos escritos, integridad %s, sin precio %s, punto de venta adelantado %s, hash tras el kill %s, segunda corrida %s (punto de venta distinto %s), recepciones interrumpidas %s, historial y snapshot iguales %s: %s\n' \
        "$k" "$espera_ms" "$escritos" "$integridad" "$sin_precio" "$adelantado" "${hash_tras_kill:-ninguno o con la lista entera}" "$segunda" "$pdv_distinto" "$interrumpidas" "$historia_igual" "$estado"
done
echo "Corridas muertas: $N (con la lista a medio escribir: $parciales); fallas: $fallas"
[ "$fallas" -eq 0 ]
