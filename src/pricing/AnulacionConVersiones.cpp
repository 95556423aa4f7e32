#include "pricing/AnulacionInterna.h"

#include "platform/koranet/KoraUtil.h"
#include "platform/schema/FamilySchema.h"
#include "pricing/RecepcionesPrecios.h"
#include "pricing/SnapshotPrecios.h"

#include <functional>

namespace corvina::pricing::anulacion {

namespace {

// --- A reception with versions (the embedded database) -----------------------------------------
// A row holding a version of the reception's (given by one of its stretches, or recorded by it
// statement by statement) was written last by the reception: its copy goes back, and the row gets
// the version it had then, so that it reads as the write before the reception left it. A row that
// holds the version it had when the reception copied it holds what it held then (the reception did
// not change it, or an earlier undo gave it back). Any other row was written since by someone else,
// and is left and named. A copy whose version the reception before it gave, and that reception was
// undone (its undo left the row, which was this one's), is followed down to that reception's copy:
// the row goes back to what stood before both.

const QString kCrearPaso = QStringLiteral(
    "CREATE TEMP TABLE IF NOT EXISTS \"#AnulacionPaso\" (Fila INTEGER PRIMARY KEY, Clase INTEGER NOT NULL, "
    "IdFila "
    "INTEGER NOT NULL, IdArticulo TEXT COLLATE SQLSERVER_CI, IdLista TEXT COLLATE SQLSERVER_CI, TipoLista "
    "TEXT "
    "COLLATE SQLSERVER_CI, Copia INTEGER, Version INTEGER, Actual INTEGER, Estado TEXT, Ajeno INTEGER NOT "
    "NULL "
    "DEFAULT 0, Nivel INTEGER NOT NULL DEFAULT 0, Sigue INTEGER NOT NULL DEFAULT 0, Anterior INTEGER, "
    "CopiaAnterior INTEGER, Alta INTEGER, Previa INTEGER NOT NULL DEFAULT 0, CopiaDatos INTEGER)");

// The copy whose descriptive columns an article of the step takes back: its copy, or, where the descent
// reached copies that kept none (an older program's), the latest copy above them that kept them.
const QString kCopiaDatos =
    QStringLiteral(" LEFT JOIN V_AV_AzeciosSnapshot D ON D.Id = IFNULL(X.CopiaDatos, X.Copia)");

QString claseDeSnapshot(const QString& s)
{
    return QStringLiteral("CASE WHEN ") + s + QStringLiteral(".IdLista = '' AND ") + s +
           QStringLiteral(".TipoLista = '' THEN 1 WHEN ") + s + QStringLiteral(".TipoLista IN ('") +
           QLatin1String(kSnapshotBorrador) + QStringLiteral("','") + QLatin1String(kSnapshotBorradorNuevo) +
           QStringLiteral("') THEN 3 ELSE 2 END");
}

// The reception the version `version` of a row of kind `clase` is of, when that reception was
// undone; `copia`: the copy (its Id) that holds the version. A version given before a gap of the
// versions on the row's table, when the gap came before that copy was taken, vouches for nothing:
// another program may have written the row in the gap without raising it, so its copies are not
// followed down. A gap after the copy was taken (after the first stretch of the copy's reception,
// or any gap, for a copy of a reception without stretches) leaves what the copy tells as it was: the
// row held that reception's write then; whether it still holds what the copy's reception left is
// the gap's own question (marcarHuecos).
QString recepcionAnuladaDe(const QString& version, const QString& clase, const QString& copia)
{
    return QStringLiteral("(SELECT T.Transmision FROM V_AV_AzeciosTramos T WHERE T.Version = ") + version +
           QStringLiteral(" AND ") + recepcionDeshecha(QStringLiteral("T.Transmision"), true) +
           QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ") + kTablaHuecosVersiones +
           QStringLiteral(" H WHERE H.Clase = ") + clase +
           QStringLiteral(" AND H.Version > T.Version AND H.Version < IFNULL((SELECT MIN(R.Version) FROM "
                          "V_AV_AzeciosTramos R WHERE R.Transmision = (SELECT C.Transmision FROM "
                          "V_AV_AzeciosSnapshot C WHERE C.Id = ") +
           copia + QStringLiteral(")), 9223372036854775807)))");
}

// A gap of the versions after the reception, on the tables the gap's record names: another program
// may have written the reception's rows there meanwhile, and nothing tells. Where the triggers
// lapsed, a row that holds the reception's version was written last by it as far as the versions
// tell: it goes back, and is named as not checked (kPasoHueco keeps which). Where the versions
// themselves were lost, a row that holds none (or one given before they came back) tells nothing: it
// is left and named as not checked ('H') where it holds something else than its copy (where it holds
// its copy there is nothing to give back), never as changed since; an article and its price-list
// rows stay together: a unit with such a row is left whole, as not checked, or with the unit, named
// as changed, where one of its rows changed since ('U', as clasificarPaso does). Rows of the tables a
// gap did not cover keep what their versions tell. Asked only where a gap came after the reception.
const QString kPasoHueco = QStringLiteral("temp.\"#AnulacionPasoHueco\"");

// A gap of the versions before the reception (after the first stretch of an earlier one that was
// undone, and before the reception's own): the earlier one's undo left the rows this one wrote after,
// and their copies here are all that tells what those rows held before this reception. Where a copy
// holds no version (the versions were lost in the gap) while the latest reception before that copied
// or created the article is such an undone one whose copy of the row differs from this one's, or
// where it holds the version of such a reception's stretch given before a gap on its table, nothing
// tells whether the row held what the earlier reception left or what another program wrote in the
// gap: the row goes back to this reception's copy, and the earlier undo is not completed there (its
// copies are not followed down). An article goes with its price-list rows: where one of them is such
// a row, none of the unit is followed. kPasoHuecoAntes keeps which rows, to name them as not checked.
const QString kPasoHuecoAntes = QStringLiteral("temp.\"#AnulacionPasoHuecoAntes\"");

// The articles of a step that an undone reception created and whose deletion the following of copies
// stopped, one of their rows holding a write no undone reception made (see seguirCopias): named by
// nombrarUnidadesParadas.
const QString kUnidadesParadas = QStringLiteral("temp.\"#AnulacionUnidadesParadas\"");

// The copy the step's row x goes back to holds the prices that reception Y's copy of the row holds,
// and Y's copy holds no version an undone reception gave (a subquery over Y, the reception before).
QString igualALaCopiaDeY(const QString& x)
{
    // The article's descriptive columns, where both copies kept them.
    Pares articulo = preciosDeFila(QStringLiteral("M"), kPreciosArticulo);
    for (const ColumnaDescriptiva& c : kColumnasDescriptivas)
        articulo.emplace_back(QStringLiteral("M.") + QLatin1String(c.copia) +
                                  QStringLiteral(" COLLATE BINARY"),
                              QStringLiteral("CASE WHEN M.%1 = 1 AND S.%1 = 1 THEN S.%2 ELSE M.%2 END")
                                  .arg(QLatin1String(kSnapshotConDatos), QLatin1String(c.copia)));
    return QStringLiteral(
               "EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot S, V_AV_AzeciosSnapshot M WHERE S.Id = ") +
           x + QStringLiteral(".Copia AND M.Transmision = Y.Transmision AND M.IdArticulo = ") + x +
           QStringLiteral(".IdArticulo AND M.IdLista = ") + x +
           QStringLiteral(".IdLista AND M.TipoLista = ") + x + QStringLiteral(".TipoLista AND NOT CASE ") +
           x + QStringLiteral(".Clase WHEN 1 THEN ") + difieren(articulo, true) +
           QStringLiteral(" WHEN 2 THEN ") +
           difieren(preciosDeFila(QStringLiteral("M"), kPreciosFila), true) + QStringLiteral(" ELSE ") +
           difieren(preciosDeFila(QStringLiteral("M"), {QStringLiteral("Costo"), QStringLiteral("Precio4")}),
                    true) +
           QStringLiteral(
               " END AND NOT EXISTS (SELECT 1 FROM V_AV_AzeciosTramos R WHERE R.Version = M.Version AND ") +
           recepcionDeshecha(QStringLiteral("R.Transmision"), true) + QStringLiteral("))");
}

// The row of the step's copy X no longer holds what its copy holds (its article's, price-list row's
// or draft's columns the copy keeps).
QString difiereDeSuCopia()
{
    const QString copia = QStringLiteral(", V_AV_AzeciosSnapshot S WHERE S.Id = X.Copia AND ");
    return QStringLiteral("CASE X.Clase WHEN 1 THEN EXISTS (SELECT 1 FROM V_MA_ARTICULOS A") + kCopiaDatos +
           copia + QStringLiteral("A.ID = X.IdFila AND (") + articuloDifiere(true, QStringLiteral("D")) +
           QStringLiteral(" OR ") +
           difieren({{QStringLiteral("A.FHULTIMOCOSTO"), QStringLiteral("S.FhUltimoCosto")}}, true) +
           QStringLiteral(")) WHEN 2 THEN EXISTS (SELECT 1 FROM V_MA_PRECIOS P") + copia +
           QStringLiteral("P.ID = X.IdFila AND ") + filaDifiere(true) +
           QStringLiteral(") ELSE EXISTS (SELECT 1 FROM V_MA_PRECIOS_BORRADOR B") + copia +
           QStringLiteral("B.ID = X.IdFila AND ") + borradorDifiere(true) + QStringLiteral(") END");
}

bool marcarHuecosAntes(int n, QString& error)
{
    const auto nativa = [&](const QString& sql, const std::vector<ado::Value>& valores) {
        return EjecutarSqlAnulacion(soloSqlite(sql), error, valores);
    };
    const auto primera = [](const QString& transmision) {
        return QStringLiteral("(SELECT MIN(T1.Version) FROM V_AV_AzeciosTramos T1 WHERE T1.Transmision = ") +
               transmision + QLatin1Char(')');
    };
    // A gap on kind `clase` after version `desde` and before the reception's first stretch.
    const auto huecoEntre = [&](const QString& clase, const QString& desde) {
        return QStringLiteral("EXISTS (SELECT 1 FROM ") + kTablaHuecosVersiones +
               QStringLiteral(" H WHERE H.Clase = ") + clase + QStringLiteral(" AND H.Version > ") + desde +
               QStringLiteral(" AND H.Version < ") + primera(QStringLiteral("?1")) + QLatin1Char(')');
    };
    ado::Value hay;
    if (!nativa(
            QStringLiteral(
                "CREATE TEMP TABLE IF NOT EXISTS \"#AnulacionPasoHuecoAntes\" (Fila INTEGER PRIMARY KEY)"),
            {}) ||
        !nativa(QStringLiteral("DELETE FROM ") + kPasoHuecoAntes, {}) ||
        // Most undos have no such gap: an undone reception with stretches before this one, and a gap
        // after its first stretch and before this one's.
        !leerValor(soloSqlite(QStringLiteral("SELECT EXISTS (SELECT 1 FROM ") + kTablaDeshechasSqlite +
                              QStringLiteral(" D, ") + kTablaHuecosVersiones +
                              QStringLiteral(" H WHERE D.Transmision < ?1 AND H.Version > ") +
                              primera(QStringLiteral("D.Transmision")) + QStringLiteral(" AND H.Version < ") +
                              primera(QStringLiteral("?1")) + QLatin1Char(')')),
                   {ado::Value(n)}, hay, error))
        return false;
    if (hay.toInt64() == 0)
        return true;
    // The latest reception before this one that copied or created the row's article. An undone one
    // made without stretches (by an older program) is passed over: its copies keep no version, so its
    // undo gave the row back without one, to what stood before it (an earlier reception's write, or
    // another program's in the gap); the gap still stands between that earlier reception and this one.
    const QString ultima =
        QStringLiteral(
            "(SELECT T.Transmision FROM MV_TRANSMISIONES T WHERE T.Tipo = 'P' AND T.Transmision < ?1 AND NOT "
            "(") +
        recepcionDeshecha(QStringLiteral("T.Transmision"), true) +
        QStringLiteral(
            " AND NOT EXISTS (SELECT 1 FROM V_AV_AzeciosTramos R0 WHERE R0.Transmision = T.Transmision)) AND "
            "(EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot L WHERE L.Transmision = T.Transmision AND "
            "L.IdArticulo = X.IdArticulo) OR EXISTS (SELECT 1 FROM V_AV_AzeciosProvHis P WHERE P.Transmision "
            "= T.Transmision AND P.Tipo = 'A' AND P.IdArticulo = X.IdArticulo)) ORDER BY T.Transmision DESC "
            "LIMIT 1)");
    // Its copy of the row (M) holds what this reception's (S) does: what stood before both, which its
    // undo gave back before this one copied it; unless M's version is itself of an undone reception's
    // stretch, whose undo may have left that for this reception's write (and so be incomplete too).
    const QString igual = igualALaCopiaDeY(QStringLiteral("X"));
    const QString sinVersion =
        QStringLiteral("X.Version IS NULL AND EXISTS (SELECT 1 FROM (SELECT ") + ultima +
        QStringLiteral(" AS Transmision) Y WHERE ") +
        recepcionDeshecha(QStringLiteral("Y.Transmision"), true) + QStringLiteral(" AND ") +
        huecoEntre(QStringLiteral("X.Clase"), primera(QStringLiteral("Y.Transmision"))) +
        QStringLiteral(" AND NOT ") + igual + QLatin1Char(')');
    const QString deAnulada =
        QStringLiteral(
            "EXISTS (SELECT 1 FROM V_AV_AzeciosTramos T WHERE T.Version = X.Version AND T.Transmision "
            "< ?1 AND ") +
        recepcionDeshecha(QStringLiteral("T.Transmision"), true) + QStringLiteral(" AND ") +
        huecoEntre(QStringLiteral("X.Clase"), QStringLiteral("T.Version")) + QLatin1Char(')');
    return nativa(
               QStringLiteral("INSERT INTO %1 (Fila) SELECT X.Fila FROM %2 X WHERE X.Ajeno = 0 AND X.Estado "
                              "IN ('D', 'I') AND (%3 OR %4)")
                   .arg(kPasoHuecoAntes, kPaso, sinVersion, deAnulada),
               {ado::Value(n)}) &&
           nativa(QStringLiteral(R"(
               UPDATE %1 AS X SET Sigue = 0
               WHERE X.Fila IN (SELECT Fila FROM %2)
                  OR X.Clase IN (1, 2) AND X.IdArticulo IN (SELECT Y.IdArticulo FROM %2 CROSS JOIN %1 Y
                                                            WHERE Y.Fila = %2.Fila AND Y.Clase IN (1, 2)))")
                      .arg(kPaso, kPasoHuecoAntes),
                  {});
}

bool marcarHuecos(int n, QString& error)
{
    if (!marcarHuecosAntes(n, error))
        return false;
    const auto nativa = [&](const QString& sql, const std::vector<ado::Value>& valores) {
        return EjecutarSqlAnulacion(soloSqlite(sql), error, valores);
    };
    ado::Value hay;
    if (!nativa(QStringLiteral(
                    "CREATE TEMP TABLE IF NOT EXISTS \"#AnulacionPasoHueco\" (Fila INTEGER PRIMARY KEY)"),
                {}) ||
        !nativa(QStringLiteral("DELETE FROM ") + kPasoHueco, {}) ||
        !leerValor(soloSqlite(QStringLiteral("SELECT EXISTS (SELECT 1 FROM ") + kTablaHuecosVersiones +
                              QStringLiteral(" H WHERE ") +
                              HuecoDespuesDe(QStringLiteral("?"), QStringLiteral("H.Clase")) +
                              QLatin1Char(')')),
                   {ado::Value(n)}, hay, error))
        return false;
    if (hay.toInt64() == 0)
        return true;
    const QString difiere = difiereDeSuCopia();
    const QString hueco = QStringLiteral("EXISTS (SELECT 1 FROM ") + kTablaHuecosVersiones +
                          QStringLiteral(" H WHERE ") +
                          HuecoDespuesDe(QStringLiteral("?1"), QStringLiteral("X.Clase")) +
                          QStringLiteral(" AND H.Perdidas = %1)");
    return nativa(QStringLiteral(
                      "INSERT INTO %1 (Fila) SELECT X.Fila FROM %2 X WHERE X.Estado = 'D' AND %3 AND %4")
                      .arg(kPasoHueco, kPaso, hueco.arg(0), difiere),
                  {ado::Value(n)}) &&
           nativa(QStringLiteral(
                      "UPDATE %1 AS X SET Estado = CASE WHEN %2 THEN 'H' WHEN X.Estado = 'D' THEN 'D' "
                      "ELSE 'I' END WHERE X.Ajeno = 0 AND X.Estado IN ('D', 'I', 'Q') AND EXISTS (SELECT "
                      "1 FROM %3 H WHERE %4 AND H.Perdidas = 1 AND (X.Actual IS NULL OR X.Actual <= "
                      "H.Version))")
                      .arg(kPaso, difiere, kTablaHuecosVersiones,
                           HuecoDespuesDe(QStringLiteral("?1"), QStringLiteral("X.Clase"))),
                  {ado::Value(n)}) &&
           // A row of a lapsed table that holds no version at all: an undo since could not tell who
           // wrote it last (a gap came after the write it would have given back) and took its version
           // away. Nothing tells whether another program wrote it in the gap: it is left, not checked,
           // where it holds something else than its copy.
           nativa(QStringLiteral(
                      "UPDATE %1 AS X SET Estado = CASE WHEN %2 THEN 'H' ELSE 'I' END WHERE X.Ajeno = 0 AND "
                      "X.Estado = 'Q' AND X.Actual IS NULL AND EXISTS (SELECT 1 FROM %3 H WHERE %4 AND "
                      "H.Perdidas = 0)")
                      .arg(kPaso, difiere, kTablaHuecosVersiones,
                           HuecoDespuesDe(QStringLiteral("?1"), QStringLiteral("X.Clase"))),
                  {ado::Value(n)}) &&
           nativa(QStringLiteral(R"(
               UPDATE %1 AS X SET Estado = CASE WHEN X.IdArticulo IN (SELECT IdArticulo FROM %1 WHERE Ajeno = 0
                                                                      AND Clase IN (1, 2) AND Estado = 'Q')
                                                THEN CASE X.Estado WHEN 'H' THEN 'U' ELSE X.Estado END
                                                ELSE 'H' END
               WHERE X.Estado IN ('D', 'H') AND X.Clase IN (1, 2)
                 AND X.IdArticulo IN (SELECT IdArticulo FROM %1 WHERE Clase IN (1, 2) AND Estado = 'H'))")
                      .arg(kPaso),
                  {});
}

// The row of a step's copy (alias) is there, by its ID.
QString filaPresente(const QString& x)
{
    return QStringLiteral("CASE ") + x +
           QStringLiteral(".Clase WHEN 1 THEN EXISTS (SELECT 1 FROM V_MA_ARTICULOS "
                          "WHERE ID = ") +
           x + QStringLiteral(".IdFila) WHEN 2 THEN EXISTS (SELECT 1 FROM V_MA_PRECIOS WHERE ID = ") + x +
           QStringLiteral(".IdFila) ELSE EXISTS (SELECT 1 FROM V_MA_PRECIOS_BORRADOR WHERE ID = ") + x +
           QStringLiteral(".IdFila) END");
}

// An article or a price-list row of a step's copy (alias) that is gone by its ID while a row under the
// same codes is there: another program deleted it and inserted it again (a new ID). Such a row holds
// what that program wrote, whatever its values.
QString filaReinsertada(const QString& x)
{
    return QStringLiteral("CASE ") + x +
           QStringLiteral(".Clase WHEN 1 THEN EXISTS (SELECT 1 FROM V_MA_ARTICULOS R WHERE R.IDARTICULO = ") +
           x +
           QStringLiteral(
               ".IdArticulo) WHEN 2 THEN EXISTS (SELECT 1 FROM V_MA_PRECIOS R WHERE R.IDARTICULO = ") +
           x + QStringLiteral(".IdArticulo AND R.IDLISTA = ") + x +
           QStringLiteral(".IdLista AND IFNULL(R.TIPOLISTA,'') = ") + x +
           QStringLiteral(".TipoLista) ELSE 0 END");
}

// The step's tables, once an undo (they stay with the connection, emptied at each step), whether any
// reception recorded an article another program wrote between two of its stretches, and whether
// any reception was undone.
bool prepararPasos(Anulacion& a)
{
    if (a.tablasDelPaso)
        return true;
    const auto nativa = [&](const QString& sql) { return EjecutarSqlAnulacion(soloSqlite(sql), a.error); };
    std::vector<ado::Value> hay;
    if (!nativa(kCrearPaso) ||
        !nativa(QStringLiteral(
            R"(CREATE INDEX IF NOT EXISTS temp."IX_AnulacionPaso_Articulo" ON "#AnulacionPaso" (IdArticulo, Ajeno))")) ||
        !nativa(
            QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS \"#AnulacionArticulosPaso\" (Id INTEGER PRIMARY "
                           "KEY, IdArticulo TEXT COLLATE SQLSERVER_CI, Recortado TEXT COLLATE SQLSERVER_CI, "
                           "Alineado TEXT COLLATE SQLSERVER_CI)")) ||
        !leerFila(soloSqlite(QStringLiteral("SELECT (SELECT COUNT(*) FROM (SELECT 1 AS x FROM "
                                            "V_AV_AzeciosAjenos LIMIT 1) z), (SELECT COUNT(*) FROM (SELECT 1 "
                                            "AS x FROM %1 LIMIT 1) z)")
                                 .arg(kTablaDeshechasSqlite)),
                  {}, hay, a.error))
        return false;
    // Each table read to its first row: an article of any reception recorded there has the
    // reception's own sought. A reading that gave less than asked leaves both sought.
    const auto alguna = [&](std::size_t i) {
        return hay.size() <= i || hay.at(i).isNull() || hay.at(i).toInt64() != 0;
    };
    a.ajenos = alguna(0);
    a.deshechas = alguna(1);
    a.tablasDelPaso = true;
    return true;
}

// One step of a reception with versions: the copies of the step's snapshot rows, and what each
// becomes. `paso`: the step's range of article codes.
bool clasificarPaso(const Anulacion& a, const std::vector<ado::Value>& paso, QString& error)
{
    const auto nativa = [&](const QString& sql, const std::vector<ado::Value>& valores = {}) {
        return EjecutarSqlAnulacion(soloSqlite(sql), error, valores);
    };
    const ado::Value recepcion(a.n);
    const auto tipo = [](const char* t) { return ado::Value(QString::fromLatin1(t)); };
    return nativa(QStringLiteral("DELETE FROM %1").arg(kPaso)) &&
           // The first copy of each row the step holds (one a row: the reception copies an article once;
           // of two, the one with the lower Id, whatever order the rows come in), with the version the row
           // holds now, and what becomes of it: gone ('G'), gone and inserted again by someone else under
           // its codes ('R'), gone where its copy holds the write of an undone reception that created the
           // article ('B': what that reception's undo, completed, leaves; this undo's own part that
           // stopped may have deleted it), holding its copy's version ('I'), written last by the
           // reception ('D'), or written since by someone else ('Q'). An article others wrote
           // between two stretches of the reception (Ajeno; sought only where it recorded any) is left
           // with all its rows, below. Where receptions were undone, the one that gave the version the
           // copy holds, when it is one of them (Anterior: where seguirCopias begins). The copies are
           // read once each (OFFSET keeps them apart from the statement, so that each copy's kind is
           // worked out once, not at each use of it).
           nativa(QStringLiteral(R"(
               INSERT INTO %1 (Fila, Clase, IdFila, IdArticulo, IdLista, TipoLista, Copia, Version, Actual, Ajeno,
                               Sigue, Estado, Anterior)
               SELECT Z.Fila, Z.Clase, Z.IdFila, Z.IdArticulo, Z.IdLista, Z.TipoLista, Z.Copia, Z.Version,
                      Z.Actual,
                      ?7 AND Z.Clase = 1 AND EXISTS (SELECT 1 FROM V_AV_AzeciosAjenos F WHERE F.Fila = Z.Fila
                                                                                       AND F.Transmision = ?1),
                      1,
                      CASE WHEN NOT (%4) THEN CASE WHEN %6 THEN 'R'
                                                   WHEN ?8 AND EXISTS (SELECT 1 FROM V_AV_AzeciosProvHis H
                                                                       WHERE H.Tipo = 'A' AND H.IdArticulo = Z.IdArticulo
                                                                         AND H.Transmision = %5) THEN 'B'
                                                   ELSE 'G' END
                           WHEN Z.Actual IS Z.Version THEN 'I'
                           WHEN EXISTS (SELECT 1 FROM V_AV_AzeciosTramos T WHERE T.Version = Z.Actual
                                        AND T.Transmision = ?1) THEN 'D'
                           ELSE 'Q' END,
                      CASE WHEN ?8 THEN %5 END
               FROM (SELECT zs.IdFila * 4 + zs.Clase AS Fila, zs.Clase, zs.IdFila, zs.IdArticulo, zs.IdLista,
                            zs.TipoLista, zs.Copia, zs.Version, V.Version AS Actual
                     FROM (SELECT %3 AS Clase, S.IdFila AS IdFila, S.IdArticulo AS IdArticulo, S.IdLista AS IdLista,
                                  S.TipoLista AS TipoLista, S.Id AS Copia, S.Version AS Version
                           FROM V_AV_AzeciosSnapshot S
                           WHERE S.Transmision = ?1 AND S.IdArticulo > ?2 AND S.IdArticulo <= ?3
                             AND S.IdFila IS NOT NULL AND S.TipoLista NOT IN (?4, ?5, ?6)
                           LIMIT -1 OFFSET 0) zs
                     LEFT JOIN %2 V ON V.Fila = zs.IdFila * 4 + zs.Clase) Z
               WHERE 1
               ON CONFLICT (Fila) DO UPDATE SET Clase = excluded.Clase, IdFila = excluded.IdFila,
                   IdArticulo = excluded.IdArticulo, IdLista = excluded.IdLista, TipoLista = excluded.TipoLista,
                   Copia = excluded.Copia, Version = excluded.Version, Actual = excluded.Actual,
                   Ajeno = excluded.Ajeno, Sigue = excluded.Sigue, Estado = excluded.Estado,
                   Anterior = excluded.Anterior
               WHERE excluded.Copia < Copia)")
                      .arg(kPaso, QLatin1String(kVersionTable), claseDeSnapshot(QStringLiteral("S")),
                           filaPresente(QStringLiteral("Z")),
                           recepcionAnuladaDe(QStringLiteral("Z.Version"), QStringLiteral("Z.Clase"),
                                              QStringLiteral("Z.Copia")),
                           filaReinsertada(QStringLiteral("Z"))),
                  {recepcion, paso[0], paso[1], tipo(kSnapshotBorradorNuevo), tipo(kSnapshotFilaCompraNueva),
                   tipo(kSnapshotFilaVentaNueva), ado::Value(a.ajenos ? 1 : 0),
                   ado::Value(a.deshechas ? 1 : 0)}) &&
           // An article others wrote between two stretches of the reception: all its rows are left.
           (!a.ajenos || nativa(QStringLiteral(R"(
               UPDATE %1 AS X SET Estado = 'Q'
               WHERE X.Estado = 'D' AND X.IdArticulo IN (SELECT IdArticulo FROM %1 WHERE Ajeno = 1))")
                                    .arg(kPaso))) &&
           // A row that holds its copy's version but not what the copy holds: someone wrote it after the
           // copy without giving it a new version (the triggers lapsed, or a counter made again below the
           // versions in use gave the write an old number). It changed since: left with its article.
           nativa(
               QStringLiteral("UPDATE %1 AS X SET Estado = 'Q' WHERE X.Estado = 'I' AND X.Actual IS NOT NULL "
                              "AND X.Actual = X.Version AND %2")
                   .arg(kPaso, difiereDeSuCopia())) &&
           // A row a later reception wrote, whose copy there holds the version this reception's copy
           // holds: this reception never wrote it, and it is not its to leave. Unless a counter made
           // again between the two may have given that number to another write (the row changed
           // since, as far as anything tells).
           nativa(QStringLiteral(R"(
               UPDATE %1 AS X SET Estado = 'I'
               WHERE X.Estado = 'Q'
                 AND EXISTS (SELECT 1 FROM V_AV_AzeciosTramos T
                             JOIN V_AV_AzeciosSnapshot L ON L.Transmision = T.Transmision
                                                         AND L.IdArticulo = X.IdArticulo
                             WHERE T.Version = X.Actual AND T.Transmision <> ?1 AND L.IdFila = X.IdFila
                               AND L.IdLista = X.IdLista AND L.TipoLista = X.TipoLista
                               AND L.Version IS X.Version AND NOT %2))")
                      .arg(kPaso, VersionRepetidaEntre(QStringLiteral("X.Version"), QStringLiteral("?1"),
                                                       QStringLiteral("T.Transmision"))),
                  {recepcion}) &&
           marcarHuecos(a.n, error) &&
           // An article and its price-list rows go back together or stay together: where one of them
           // stays (another's write, or a row inserted again), those that would go back stay with it
           // ('U').
           nativa(QStringLiteral(R"(
               UPDATE %1 AS X SET Estado = 'U'
               WHERE X.Estado = 'D' AND X.Clase IN (1, 2)
                 AND X.IdArticulo IN (SELECT IdArticulo FROM %1 WHERE Ajeno = 0 AND Clase IN (1, 2)
                                      AND Estado IN ('Q', 'R')))")
                      .arg(kPaso));
}

// An undone reception made before the versions that wrote last the row of the copy x goes back to
// (a copy made while the row had no version yet): the latest such reception whose record says it
// left in the row what the copy holds, and saw nobody else write it, with no reception between it
// and the copy's that copied the article. As far as its record can tell: the undo names those rows.
// The record names the row it wrote: a row deleted and inserted again since (another ID, even with
// the same values) holds the insert, not that reception's write, and does not go down to its copy.
// A run leaves ActualizaBase 1 in every purchase row it writes (the older programs' runs as this
// one's): a copy that found another value there (kept by this version's copies) found a write of
// someone else's after that reception, whatever the prices, and the row holds that write.
// `pasarHuecos`: a reception between the two that stands in the way only for a gap of the versions
// after it (or after its undo, one made without versions) is passed over, as if none had come (see
// seguirCopias).
QString recepcionPreviaDe(const QString& x, bool pasarHuecos = false)
{
    const QString deLaCopia =
        QStringLiteral("(SELECT C.Transmision FROM V_AV_AzeciosSnapshot C WHERE C.Id = ") + x +
        QStringLiteral(".Copia)");
    Pares articulo = preciosDeFila(QStringLiteral("C"), kPreciosArticulo, QStringLiteral("W"));
    articulo.emplace_back(QStringLiteral("C.FhUltimoCosto"), QStringLiteral("W.FhUltimoCosto"));
    articulo.emplace_back(QStringLiteral("IFNULL(C.Texto,'')"), QStringLiteral("IFNULL(W.Texto,'')"));
    // The description, where both kept it (the record keeps no other descriptive column).
    articulo.emplace_back(QStringLiteral("C.Descripcion"),
                          QStringLiteral("CASE WHEN C.") + QLatin1String(kSnapshotConDatos) +
                              QStringLiteral(" = 1 AND W.Descripcion IS NOT NULL THEN W.Descripcion ELSE "
                                             "C.Descripcion END"));
    const QString registro =
        QStringLiteral(
            "EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot C JOIN V_AV_AzeciosGrabados W ON W.IdArticulo = "
            "C.IdArticulo AND W.IdLista = C.IdLista AND W.TipoLista = C.TipoLista AND W.Transmision = "
            "Z.Transmision WHERE C.Id = ") +
        x +
        QStringLiteral(".Copia AND W.Ajeno = 0 AND (C.TipoLista <> 'C' OR C.ActualizaBase IS NULL OR "
                       "C.ActualizaBase = 1) AND (W.IdFila IS NULL OR W.IdFila = ") +
        x + QStringLiteral(".IdFila) AND NOT CASE ") + x + QStringLiteral(".Clase WHEN 1 THEN ") +
        difieren(articulo, true) + QStringLiteral(" ELSE ") +
        difieren(preciosDeFila(QStringLiteral("C"), kPreciosFila, QStringLiteral("W")), true) +
        QStringLiteral(" END)");
    // A reception made before the versions began gave no row a version: where the copy x holds one
    // that neither a stretch nor an undo took, another program wrote the row after that reception
    // (whatever the values it wrote), and the row holds that write, not the reception's. Not where an
    // earlier reception kept stretches: the versions were there before it then (their counter was
    // made again since), and the triggers gave its own writes versions.
    const QString sinEscritoDespues =
        QStringLiteral("(") + x + QStringLiteral(".Version IS NULL OR NOT EXISTS (SELECT 1 FROM ") +
        kAntesDeVersiones +
        QStringLiteral(
            " B WHERE B.Transmision = Z.Transmision) OR EXISTS (SELECT 1 FROM "
            "V_AV_AzeciosTramos E WHERE E.Transmision < Z.Transmision) OR EXISTS (SELECT 1 FROM ") +
        kTablaVersionesAnulacion + QStringLiteral(" U WHERE U.Version = ") + x +
        QStringLiteral(".Version) OR EXISTS (SELECT 1 FROM V_AV_AzeciosTramos R WHERE R.Version = ") + x +
        QStringLiteral(".Version))");
    // A reception between the two that copied the article stands in the way, unless its versions tell
    // that it left the row as it found it: it was undone, it kept versions and no gap of them came
    // after it (on any table: the article goes with its rows), and its copy of the row holds the
    // version the copy x holds (and no counter made again between the two may have given that number
    // to another write, VersionRepetidaEntre). The row held then what x's copy holds (its undo gave
    // back the version its copy had, or it never wrote the row), and that reception's undo left
    // nothing of it there.
    // Or its copy holds the version of a stretch of an undone reception after Z (no gap after either)
    // whose own copy of the row holds x's version: its undo went on down to that copy, or that
    // reception's own undo gave it back.
    const auto sinHuecoDespues = [&](const QString& transmision) {
        return pasarHuecos
                   ? QString()
                   : QStringLiteral("AND NOT EXISTS (SELECT 1 FROM ") + kTablaHuecosVersiones +
                         QStringLiteral(" H WHERE ") +
                         HuecoDespuesDe(transmision, QStringLiteral("H.Clase")) + QStringLiteral(") ");
    };
    const QString pasoPorAnulada =
        QStringLiteral("EXISTS (SELECT 1 FROM V_AV_AzeciosTramos T2 JOIN V_AV_AzeciosSnapshot M2 ON "
                       "M2.Transmision = T2.Transmision WHERE T2.Version = M.Version AND T2.Transmision > "
                       "Z.Transmision AND ") +
        recepcionDeshecha(QStringLiteral("T2.Transmision"), true) + QLatin1Char(' ') +
        sinHuecoDespues(QStringLiteral("T2.Transmision")) + QStringLiteral("AND M2.IdArticulo = ") + x +
        QStringLiteral(".IdArticulo AND M2.IdLista = ") + x + QStringLiteral(".IdLista AND M2.TipoLista = ") +
        x + QStringLiteral(".TipoLista AND M2.Version IS ") + x + QStringLiteral(".Version AND NOT ") +
        VersionRepetidaEntre(x + QStringLiteral(".Version"), QStringLiteral("T2.Transmision"), deLaCopia) +
        QLatin1Char(')');
    const QString devueltaIgual =
        recepcionDeshecha(QStringLiteral("T.Transmision"), true) +
        QStringLiteral(
            " AND EXISTS (SELECT 1 FROM V_AV_AzeciosTramos R WHERE R.Transmision = T.Transmision) ") +
        (pasarHuecos ? QString()
                     : QStringLiteral("AND NOT EXISTS (SELECT 1 FROM ") + kTablaHuecosVersiones +
                           QStringLiteral(" H WHERE ") +
                           HuecoDespuesDe(QStringLiteral("T.Transmision"), QStringLiteral("H.Clase")) +
                           QStringLiteral(") ")) +
        QStringLiteral("AND EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot M WHERE M.Transmision = "
                       "T.Transmision AND M.IdArticulo = ") +
        x + QStringLiteral(".IdArticulo AND M.IdLista = ") + x +
        QStringLiteral(".IdLista AND M.TipoLista = ") + x + QStringLiteral(".TipoLista AND (M.Version IS ") +
        x + QStringLiteral(".Version AND NOT ") +
        VersionRepetidaEntre(x + QStringLiteral(".Version"), QStringLiteral("T.Transmision"), deLaCopia) +
        QStringLiteral(" OR ") + pasoPorAnulada + QStringLiteral("))");
    // A reception between the two made without versions, undone, stands aside where the versions tell
    // that nothing wrote the row since its undo: the copy x found the row without a version (an undo
    // that gives a row back to a copy made before the versions leaves it without one; any other write
    // gives it one), and no gap of the versions came after that undo's first version (or, where it
    // took none, after the versions began). Its undo left the row as it found it or gave it back to
    // its copy: either way it holds no write of its own.
    const QString sinVersionesDeshecha =
        recepcionDeshecha(QStringLiteral("T.Transmision"), true) +
        QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM V_AV_AzeciosTramos R WHERE R.Transmision = "
                       "T.Transmision) AND ") +
        x + QStringLiteral(".Version IS NULL") +
        (pasarHuecos
             ? QString()
             : QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ") + kTablaHuecosVersiones +
                   QStringLiteral(" H WHERE H.Version > IFNULL((SELECT MIN(U.Version) FROM ") +
                   kTablaVersionesAnulacion + QStringLiteral(" U WHERE U.Transmision = T.Transmision), 0))"));
    return QStringLiteral("(SELECT Z.Transmision FROM ") + kTablaDeshechasSqlite +
           QStringLiteral(" Z WHERE Z.Transmision < ") + deLaCopia +
           QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM V_AV_AzeciosTramos R WHERE R.Transmision = "
                          "Z.Transmision) AND ") +
           registro + QStringLiteral(" AND ") + sinEscritoDespues +
           QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM MV_TRANSMISIONES T JOIN V_AV_AzeciosSnapshot L ON "
                          "L.Transmision = T.Transmision AND L.IdArticulo = ") +
           x +
           QStringLiteral(
               ".IdArticulo WHERE T.Tipo = 'P' AND T.Transmision > Z.Transmision AND T.Transmision < ") +
           deLaCopia + QStringLiteral(" AND NOT (") + devueltaIgual + QStringLiteral(") AND NOT (") +
           sinVersionesDeshecha + QStringLiteral(")) ORDER BY Z.Transmision DESC LIMIT 1)");
}

// A gap of the versions before the reception whose copy a level of seguirCopias brought the step's
// row x to (as marcarHuecosAntes asks it of the reception undone, one level down): the copy holds no
// version while the latest reception before the copy's that copied or created the article is an
// undone one, with a gap after its first stretch and before the copy's reception's first, whose copy
// of the row differs from x's; or the copy holds the version of an undone reception's stretch given
// before such a gap on its table. Nothing tells whether the row held then what that reception left or
// what another program wrote in the gap: the copy reached is as far as the row goes.
QString huecoAntesDeLaCopia(const QString& x)
{
    const QString deLaCopia =
        QStringLiteral("(SELECT C.Transmision FROM V_AV_AzeciosSnapshot C WHERE C.Id = ") + x +
        QStringLiteral(".Copia)");
    const auto primera = [](const QString& transmision) {
        return QStringLiteral("(SELECT MIN(T1.Version) FROM V_AV_AzeciosTramos T1 WHERE T1.Transmision = ") +
               transmision + QLatin1Char(')');
    };
    const auto huecoEntre = [&](const QString& desde) {
        return QStringLiteral("EXISTS (SELECT 1 FROM ") + kTablaHuecosVersiones +
               QStringLiteral(" H WHERE H.Clase = ") + x + QStringLiteral(".Clase AND H.Version > ") + desde +
               QStringLiteral(" AND H.Version < ") + primera(deLaCopia) + QLatin1Char(')');
    };
    const QString ultima =
        QStringLiteral(
            "(SELECT T.Transmision FROM MV_TRANSMISIONES T WHERE T.Tipo = 'P' AND T.Transmision < ") +
        deLaCopia +
        QStringLiteral(
            " AND (EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot L WHERE L.Transmision = T.Transmision "
            "AND L.IdArticulo = ") +
        x +
        QStringLiteral(".IdArticulo) OR EXISTS (SELECT 1 FROM V_AV_AzeciosProvHis P WHERE P.Transmision = "
                       "T.Transmision AND P.Tipo = 'A' AND P.IdArticulo = ") +
        x + QStringLiteral(".IdArticulo)) ORDER BY T.Transmision DESC LIMIT 1)");
    const QString igual = igualALaCopiaDeY(x);
    return QLatin1Char('(') + x + QStringLiteral(".Version IS NULL AND EXISTS (SELECT 1 FROM (SELECT ") +
           ultima + QStringLiteral(" AS Transmision) Y WHERE ") +
           recepcionDeshecha(QStringLiteral("Y.Transmision"), true) + QStringLiteral(" AND ") +
           huecoEntre(primera(QStringLiteral("Y.Transmision"))) + QStringLiteral(" AND NOT ") + igual +
           QStringLiteral(") OR EXISTS (SELECT 1 FROM V_AV_AzeciosTramos T WHERE T.Version = ") + x +
           QStringLiteral(".Version AND T.Transmision < ") + deLaCopia + QStringLiteral(" AND ") +
           recepcionDeshecha(QStringLiteral("T.Transmision"), true) + QStringLiteral(" AND ") +
           huecoEntre(QStringLiteral("T.Version")) + QStringLiteral("))");
}

// Follows the copies that go back down to the copies of the undone receptions before them, while
// the version a copy holds is such a reception's: each level counts as completed. A row such a
// reception created (it has no copy) keeps that reception's number (Alta): when it is an article,
// the undo of that reception completes by deleting it as its own undo would have. `seguidas`:
// whether any copy could be followed (when not, no row counts as completed, Previa or Alta). The
// first level's Anterior by the version is the one clasificarPaso gave. `paso`: the step's range of
// article codes.
// A row the reception copied and did not write ('I': it holds the version it had then) is followed
// the same way: an undone reception wrote it last, and its undo left it for this reception's (with
// the article this one wrote), so it goes down with its article to what stood before both ('D' once
// it reached a level, or the undone reception that created it, for an article). Not where its unit
// stays (a row of it written since, or inserted again) nor where a gap of the versions came after
// the reception on its table: there the version it holds does not tell that nobody wrote it since.
bool seguirCopias(int n, const std::vector<ado::Value>& paso, bool& seguidas, QString& error)
{
    // A copy made while its row had no version of a reception's stretch: none yet (before the
    // versions), or one the triggers gave a write of another program's, or of a reception an
    // earlier version of the program made on a database with versions.
    const QString sinTramo = QStringLiteral(
        "(X.Version IS NULL OR NOT EXISTS (SELECT 1 FROM V_AV_AzeciosTramos R WHERE R.Version = "
        "X.Version))");
    const QString anulada =
        recepcionAnuladaDe(QStringLiteral("X.Version"), QStringLiteral("X.Clase"), QStringLiteral("X.Copia"));
    seguidas = false;
    const auto nativa = [&](const QString& sql) { return EjecutarSqlAnulacion(soloSqlite(sql), error); };
    // Most steps have nothing to follow: no row going back holds a version of an undone reception,
    // and none was copied without a version while an undone reception made before this one and
    // before the versions is on record. Such a step leaves every row as it is; where no reception was
    // undone at all, none is looked at.
    ado::Value hay;
    if (!leerValor(soloSqlite(QStringLiteral(R"(
            SELECT CASE WHEN EXISTS (SELECT 1 FROM %3) THEN
                   EXISTS (SELECT 1 FROM %1 X
                           WHERE (X.Estado = 'D' OR X.Estado = 'I' AND X.Actual IS X.Version)
                             AND (X.Anterior IS NOT NULL
                                  OR %2 AND X.Clase IN (1, 2)
                                     AND EXISTS (SELECT 1 FROM %3 Z
                                                 WHERE Z.Transmision < ?
                                                   AND NOT EXISTS (SELECT 1 FROM V_AV_AzeciosTramos R
                                                                   WHERE R.Transmision = Z.Transmision))))
                   ELSE 0 END)")
                                  .arg(kPaso, sinTramo, kTablaDeshechasSqlite)),
                   {ado::Value(n)}, hay, error))
        return false;
    if (hay.toInt64() == 0)
        return true;
    seguidas = true;
    // The rows copied and not written that are followed: those that hold their copy's version (not
    // those a later reception wrote since), of units that go back, on tables no gap covers since.
    if (!EjecutarSqlAnulacion(
            soloSqlite(QStringLiteral(R"(
                UPDATE %1 AS X SET Sigue = 0
                WHERE X.Estado = 'I'
                  AND (X.Actual IS NOT X.Version
                       OR X.Clase IN (1, 2)
                          AND EXISTS (SELECT 1 FROM %1 J WHERE J.IdArticulo = X.IdArticulo AND J.Clase IN (1, 2)
                                      AND (J.Ajeno = 1 OR J.Estado IN ('Q', 'R', 'U', 'H')))
                       OR EXISTS (SELECT 1 FROM %2 H WHERE %3)))")
                           .arg(kPaso, kTablaHuecosVersiones,
                                HuecoDespuesDe(QStringLiteral("?"), QStringLiteral("X.Clase")))),
            error, {ado::Value(n)}))
        return false;
    // The receptions the rows of a level go down to that copied none of the step's codes (those that
    // created them, most often): such a row has no copy there, sought through the same index, and
    // ends there (Alta) without its own seek.
    const auto sinCopiasEnElPaso = [&]() {
        ado::BatchResult anteriores;
        if (!correr(
                soloSqlite(QStringLiteral("SELECT DISTINCT Anterior FROM %1 WHERE Estado IN ('D', 'I') AND "
                                          "Sigue = 1 AND Anterior IS NOT NULL")
                               .arg(kPaso)),
                {}, anteriores, error))
            return false;
        if (anteriores.rows)
            for (const auto& fila : anteriores.rows->rows) {
                ado::Value copio;
                if (!leerValor(
                        soloSqlite(QStringLiteral(
                            "SELECT EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot L WHERE L.Transmision = ? "
                            "AND L.IdArticulo > ? AND L.IdArticulo <= ?)")),
                        {fila.at(0), paso[0], paso[1]}, copio, error))
                    return false;
                if (copio.toInt64() == 0 &&
                    !EjecutarSqlAnulacion(
                        soloSqlite(QStringLiteral("UPDATE %1 SET Alta = Anterior, Sigue = 0 WHERE "
                                                  "Estado IN ('D', 'I') AND Sigue = 1 AND Anterior = ?")
                                       .arg(kPaso)),
                        error, {fila.at(0)}))
                    return false;
            }
        return true;
    };
    // A row that found no such reception only because one between them that copied the article was
    // undone with a gap of the versions after it (on any table: the article goes with its rows): what
    // that undo left, or another program wrote in the gap, cannot be told from the earlier
    // reception's write. The row goes back to the copy it reached, the earlier undo is not completed
    // there, and the unit stays together, named as not checked with the gap's moment, as a gap
    // before the reception keeps it (kPasoHuecoAntes).
    ado::Value hayHuecos;
    if (!ValorEscalarSql(
            soloSqlite(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1)").arg(kTablaHuecosVersiones)),
            hayHuecos, error))
        return false;
    // So too a row whose copy holds the version of an undone reception's stretch given before a gap
    // on its table and before the copy's reception (the version recepcionAnuladaDe does not follow):
    // without the unit stopping with it, its article would go on down alone.
    const QString anuladaAntesDeHueco =
        QStringLiteral("EXISTS (SELECT 1 FROM V_AV_AzeciosTramos T WHERE T.Version = X.Version AND ") +
        recepcionDeshecha(QStringLiteral("T.Transmision"), true) +
        QStringLiteral(" AND EXISTS (SELECT 1 FROM ") + kTablaHuecosVersiones +
        QStringLiteral(" H WHERE H.Clase = X.Clase AND H.Version > T.Version AND H.Version < IFNULL((SELECT "
                       "MIN(R.Version) FROM V_AV_AzeciosTramos R WHERE R.Transmision = (SELECT C.Transmision "
                       "FROM V_AV_AzeciosSnapshot C WHERE C.Id = X.Copia)), 9223372036854775807)))");
    const auto pararEnHuecos = [&]() {
        if (hayHuecos.toInt64() == 0)
            return true;
        const QString marcar = QStringLiteral(R"(
            INSERT OR IGNORE INTO %1 (Fila)
            SELECT X.Fila FROM %2 X
            WHERE X.Estado IN ('D', 'I') AND X.Sigue = 1 AND X.Anterior IS NULL
              AND X.Clase IN (1, 2) AND (%3 AND %4 IS NOT NULL OR %5))")
                                   .arg(kPasoHuecoAntes, kPaso, sinTramo,
                                        recepcionPreviaDe(QStringLiteral("X"), true), anuladaAntesDeHueco);
        const QString unidad = QStringLiteral(R"(
            UPDATE %1 AS X SET Sigue = 0
            WHERE X.Sigue = 1 AND X.Clase IN (1, 2)
              AND X.IdArticulo IN (SELECT Y.IdArticulo FROM %2 CROSS JOIN %1 Y
                                   WHERE Y.Fila = %2.Fila AND Y.Clase IN (1, 2)))")
                                   .arg(kPaso, kPasoHuecoAntes);
        return nativa(marcar) && nativa(unidad);
    };
    for (int nivel = 0; nivel < 10000; ++nivel) {
        ado::BatchResult previas;
        if ((nivel > 0 &&
             !nativa(QStringLiteral(
                         "UPDATE %1 AS X SET Anterior = %2 WHERE X.Estado IN ('D', 'I') AND X.Sigue = 1")
                         .arg(kPaso, anulada))) ||
            // A copy made while its row had no version yet: the row's last writer may be an undone
            // reception made before the versions (its undo left the row for this reception's). Such
            // a row found none above (that needs a version of a stretch). Those sought here are
            // marked -1 for the moment (none where the statement changed no row); those that get a
            // reception are Previa from then on, down the levels.
            !correr(
                soloSqlite(
                    QStringLiteral(
                        R"(UPDATE %1 AS X SET Anterior = %2, Previa = CASE WHEN X.Previa = 1 THEN 1 ELSE -1 END
                                      WHERE X.Estado IN ('D', 'I') AND X.Sigue = 1 AND X.Anterior IS NULL AND %3
                                        AND X.Clase IN (1, 2))")
                        .arg(kPaso, recepcionPreviaDe(QStringLiteral("X")), sinTramo)),
                {}, previas, error) ||
            (previas.rowsAffected != 0 &&
             !nativa(QStringLiteral("UPDATE %1 SET Previa = Anterior IS NOT NULL WHERE Previa = -1")
                         .arg(kPaso))) ||
            !pararEnHuecos() ||
            // One that reached such a reception's copy may go on down to an undone reception with
            // versions whose write that copy holds.
            !anterioresConVersiones(error) || !sinCopiasEnElPaso() ||
            // The copies of a reception made before the versions name no row's ID. A row whose
            // reception left no copy of it was created by that reception (Alta); neither it nor a
            // row that found no reception is followed further.
            !nativa(QStringLiteral(R"(
                UPDATE %1 AS X SET (CopiaAnterior, Alta, Sigue) = (
                    SELECT MIN(L.Id), CASE WHEN MIN(L.Id) IS NULL THEN X.Anterior ELSE X.Alta END,
                           MIN(L.Id) IS NOT NULL
                    FROM V_AV_AzeciosSnapshot L
                    WHERE L.Transmision = X.Anterior AND L.IdArticulo = X.IdArticulo
                      AND (L.IdFila = X.IdFila OR %2 AND L.IdFila IS NULL)
                      AND L.IdLista = X.IdLista AND L.TipoLista = X.TipoLista)
                WHERE X.Estado IN ('D', 'I') AND X.Sigue = 1)")
                        .arg(kPaso, sinTramo)))
            return false;
        ado::Value siguen;
        if (!ValorEscalarSql(
                soloSqlite(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Estado IN ('D', 'I') AND Sigue = 1")
                               .arg(kPaso)),
                siguen, error))
            return false;
        if (siguen.toInt64() == 0)
            break;
        if (!nativa(QStringLiteral(R"(
                UPDATE %1 AS X SET Copia = X.CopiaAnterior,
                    Version = (SELECT L.Version FROM V_AV_AzeciosSnapshot L WHERE L.Id = X.CopiaAnterior),
                    CopiaDatos = CASE WHEN (SELECT L.ConDatos FROM V_AV_AzeciosSnapshot L
                                            WHERE L.Id = X.CopiaAnterior) = 1 THEN X.CopiaAnterior
                                      ELSE IFNULL(X.CopiaDatos, X.Copia) END,
                    Nivel = X.Nivel + 1, CopiaAnterior = NULL, Anterior = NULL
                WHERE X.Estado IN ('D', 'I') AND X.Sigue = 1)")
                        .arg(kPaso)))
            return false;
        // A copy reached across a gap before its own reception: the unit stops there, named.
        if (hayHuecos.toInt64() != 0 &&
            !(nativa(QStringLiteral(R"(
                INSERT OR IGNORE INTO %1 (Fila)
                SELECT X.Fila FROM %2 X WHERE X.Estado IN ('D', 'I') AND X.Sigue = 1 AND X.Ajeno = 0 AND %3)")
                         .arg(kPasoHuecoAntes, kPaso, huecoAntesDeLaCopia(QStringLiteral("X")))) &&
              nativa(QStringLiteral(R"(
                UPDATE %1 AS X SET Sigue = 0
                WHERE X.Sigue = 1 AND X.Clase IN (1, 2)
                  AND X.IdArticulo IN (SELECT Y.IdArticulo FROM %2 CROSS JOIN %1 Y
                                       WHERE Y.Fila = %2.Fila AND Y.Clase IN (1, 2)))")
                         .arg(kPaso, kPasoHuecoAntes))))
            return false;
    }
    // An article an undone reception created is not deleted with a price-list row that stopped above
    // that reception (at an earlier level, or at the same one where that reception kept no versions:
    // its record names every row it wrote; another program, or a reception not undone, wrote the row
    // after it, or deleted it and inserted it again): the article stays with its rows, at the copy it
    // reached, and that reception's undo is not completed there (kUnidadesParadas names it). A row a
    // reception with versions created has no copy of that reception's, and ends beside its article.
    const QString altaConFilaParada = QStringLiteral(R"(
        FROM %1 X
        WHERE X.Clase = 1 AND X.Alta IS NOT NULL AND X.Estado IN ('D', 'I')
          AND EXISTS (SELECT 1 FROM %1 J WHERE J.IdArticulo = X.IdArticulo AND J.Clase = 2
                      AND J.Estado = 'D' AND J.Alta IS NULL
                      AND (J.Nivel < X.Nivel
                           OR J.Nivel = X.Nivel AND NOT EXISTS (SELECT 1 FROM V_AV_AzeciosTramos R
                                                                WHERE R.Transmision = X.Alta))))")
                                          .arg(kPaso);
    if (!nativa(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS \"#AnulacionUnidadesParadas\" (IdArticulo "
                               "TEXT COLLATE SQLSERVER_CI PRIMARY KEY)")) ||
        !nativa(QStringLiteral("INSERT OR IGNORE INTO %1 (IdArticulo) SELECT X.IdArticulo ")
                    .arg(kUnidadesParadas) +
                altaConFilaParada) ||
        !nativa(QStringLiteral("UPDATE %1 AS K SET Alta = NULL WHERE K.Fila IN (SELECT X.Fila ").arg(kPaso) +
                altaConFilaParada + QLatin1Char(')')))
        return false;
    // The rows copied and not written that reached an undone reception's copy (or, an article, the
    // reception that created it) go back with the rest; the others stay as they are.
    return nativa(QStringLiteral(R"(
               UPDATE %1 SET Estado = 'D'
               WHERE Estado = 'I' AND (Nivel > 0 OR Clase = 1 AND Alta IS NOT NULL))")
                      .arg(kPaso)) &&
           nativa(QStringLiteral("UPDATE %1 SET Previa = 0, Alta = NULL WHERE Estado = 'I'").arg(kPaso));
}

// The step's rows of a kind that it leaves (`cuenta` of them), the first `cuantas` of their codes (a
// price-list row's with its list), for the message.
// A step's row of kind `clase` (of kPaso) that the undo leaves, as the message counts it: an
// article and its price-list rows left together are named once, by the article.
// An article left only with a row inserted again is named by that row (see reinsertadoEnPaso), and
// a price-list row left with an article inserted again by the article.
QString dejadoEnPaso(int clase)
{
    if (clase == 3)
        return QStringLiteral("Clase = 3 AND Estado = 'Q'");
    return QStringLiteral("Clase = ") + num(clase) + QStringLiteral(" AND Estado IN ('Q', 'U')") +
           (clase == 2 ? QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ") + kPaso +
                             QStringLiteral(" J WHERE J.IdArticulo = ") + kPaso +
                             QStringLiteral(".IdArticulo AND J.Clase = 1 AND J.Estado IN ('Q', 'U', 'R'))")
                       : QStringLiteral(" AND (Estado = 'Q' OR EXISTS (SELECT 1 FROM ") + kPaso +
                             QStringLiteral(" J WHERE J.IdArticulo = ") + kPaso +
                             QStringLiteral(".IdArticulo AND J.Clase IN (1, 2) AND J.Estado = 'Q'))"));
}

// A step's article or price-list row (kind `clase` of kPaso) inserted again by someone else, left
// with its article's other rows.
QString reinsertadoEnPaso(int clase)
{
    return QStringLiteral("Clase = ") + num(clase) + QStringLiteral(" AND Estado = 'R'");
}

// A column of the row of kind `clase` (of kPaso) that a step's row is of, as it is now (NULL when
// the row is gone).
QString deFilaEnPaso(int clase, const QString& columna)
{
    return QStringLiteral("(SELECT R.") + columna + QStringLiteral(" FROM ") +
           (clase == 1   ? QStringLiteral("V_MA_ARTICULOS")
            : clase == 2 ? QStringLiteral("V_MA_PRECIOS")
                         : QStringLiteral("V_MA_PRECIOS_BORRADOR")) +
           QStringLiteral(" R WHERE R.ID = ") + kPaso + QStringLiteral(".IdFila)");
}

// The supplier's code a step's row of kind `clase` is named by, from its row as it is now (a row
// gone since is named by what its copy holds: no supplier's code).
QString proveedorEnPaso(int clase)
{
    const QString articulo = deFilaEnPaso(clase, QStringLiteral("IDARTICULO"));
    return clase == 2 ? proveedorDe(articulo, deFilaEnPaso(2, QStringLiteral("IDARTICULOPROVEEDOR")))
                      : proveedorDe(articulo);
}

bool nombrarDejados(int clase, const QString& donde, long cuenta, int cuantas, Dejados& nombres,
                    QString& error)
{
    if (cuenta == 0 || cuantas <= 0)
        return true;
    // Each by the code its row holds now (another program may have changed it since the copy).
    return nombrar(soloSqlite(QStringLiteral("SELECT COALESCE(") +
                              deFilaEnPaso(clase, QStringLiteral("IDARTICULO")) +
                              QStringLiteral(", IdArticulo), IdLista, ") + proveedorEnPaso(clase) +
                              QStringLiteral(" FROM ") + kPaso + QStringLiteral(" WHERE ") + donde +
                              QStringLiteral(" ORDER BY IdArticulo, IdLista LIMIT ") + num(cuantas)),
                   {}, clase == 2, nombres, error);
}

// The step's rows that go back get their copies and then the versions those copies held (a copy
// made before the row had one leaves it without). The rows are written only where they hold
// something else than their copy; each kind counted, with the articles that only get their cost
// date back. `seguidas`: as seguirCopias gave it.
bool devolverPaso(ResultadoAnulacion& r, bool seguidas, QString& error)
{
    const QString x = kPaso;
    const QString deCopia = QStringLiteral(" FROM ") + x +
                            QStringLiteral(" X JOIN V_AV_AzeciosSnapshot S ON S.Id = X.Copia") + kCopiaDatos;
    const auto contar = [&](int clase, const QString& tabla, const QString& alias, const QString& difiere,
                            long& cuenta) {
        ado::Value v;
        if (!ValorEscalarSql(soloSqlite(QStringLiteral("SELECT COUNT(*)") + deCopia +
                                        QStringLiteral(" JOIN ") + tabla + QLatin1Char(' ') + alias +
                                        QStringLiteral(" ON ") + alias +
                                        QStringLiteral(".ID = X.IdFila WHERE X.Estado = 'D' AND X.Clase = ") +
                                        num(clase) + QStringLiteral(" AND ") + difiere),
                             v, error))
            return false;
        cuenta = static_cast<long>(v.toInt64());
        return true;
    };
    Pares fecha{{QStringLiteral("A.FHULTIMOCOSTO"), QStringLiteral("S.FhUltimoCosto")}};
    // The articles whose prices go back are counted before; those whose cost date alone goes back
    // and the price-list rows are the rest of what their updates change.
    long articulos = 0;
    long borradores = 0;
    if (!contar(1, QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("A"),
                articuloDifiere(true, QStringLiteral("D")), articulos) ||
        !contar(3, QStringLiteral("V_MA_PRECIOS_BORRADOR"), QStringLiteral("B"), borradorDifiere(true),
                borradores))
        return false;
    r.articulos += articulos;
    r.borradores += borradores;
    // The drafts given back reach the points of sale once the stretch commits.
    std::vector<std::pair<QString, QString>> devueltos;
    if (borradores > 0) {
        ado::BatchResult b;
        if (!correr(
                soloSqlite(QStringLiteral("SELECT B.IDARTICULO, B.idLista") + deCopia +
                           QStringLiteral(" JOIN V_MA_PRECIOS_BORRADOR B ON B.ID = X.IdFila WHERE X.Estado = "
                                          "'D' AND X.Clase = 3 AND ") +
                           borradorDifiere(true)),
                {}, b, error))
            return false;
        if (b.rows)
            for (const auto& f : b.rows->rows)
                devueltos.emplace_back(TextoCampo(f.at(0)), TextoCampo(f.at(1)));
    }
    // Each kind written back from its copy S, where the row (its alias) holds something else.
    const auto escribir = [&](const QString& tabla, const QString& alias, const QString& asignaciones,
                              int clase, const QString& difiere, ado::BatchResult& escritas) {
        return correr(
            soloSqlite(QStringLiteral(R"(
                   UPDATE %1 AS %2 SET %3
                   FROM %4 X JOIN V_AV_AzeciosSnapshot S ON S.Id = X.Copia%7
                   WHERE X.Estado = 'D' AND X.Clase = %5 AND %2.ID = X.IdFila AND %6)")
                           .arg(tabla, alias, asignaciones, kPaso, num(clase), difiere, kCopiaDatos)),
            {}, escritas, error);
    };
    ado::BatchResult deArticulos;
    ado::BatchResult deFilas;
    ado::BatchResult deBorradores;
    if (!escribir(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("A"),
                  asignacionesArticulo(true, QStringLiteral("D")) +
                      QStringLiteral(", FHULTIMOCOSTO = S.FhUltimoCosto"),
                  1,
                  QLatin1Char('(') + articuloDifiere(true, QStringLiteral("D")) + QStringLiteral(" OR ") +
                      difieren(fecha, true) + QLatin1Char(')'),
                  deArticulos) ||
        !escribir(QStringLiteral("V_MA_PRECIOS"), QStringLiteral("P"), asignacionesFilaEntera(), 2,
                  filaEnteraDifiere(true), deFilas))
        return false;
    r.fechas += std::max(0L, deArticulos.rowsAffected - articulos);
    r.filas += std::max(0L, deFilas.rowsAffected);
    // The purchase rows given back whose copy kept no ActualizaBase (a copy of a program that did not
    // keep it) and that hold the 1 a run sets: what they held before cannot be told, and they are
    // named.
    const QString sinActualizaBase =
        deCopia +
        QStringLiteral(" JOIN V_MA_PRECIOS P ON P.ID = X.IdFila WHERE X.Estado = 'D' AND X.Clase = 2 "
                       "AND S.ActualizaBase IS NULL AND P.TIPOLISTA = 'C' AND P.ACTUALIZABASE = 1");
    long sinCopia = 0;
    if (!leerCuentas(soloSqlite(QStringLiteral("SELECT COUNT(*)") + sinActualizaBase), {}, {&sinCopia},
                     error))
        return false;
    if (sinCopia > 0) {
        if (!nombrar(
                soloSqlite(
                    QStringLiteral("SELECT P.IDARTICULO, P.IDLISTA, ") +
                    proveedorDe(QStringLiteral("P.IDARTICULO"), QStringLiteral("P.IDARTICULOPROVEEDOR")) +
                    sinActualizaBase + QStringLiteral(" ORDER BY P.IDARTICULO, P.IDLISTA LIMIT ") +
                    num(Dejados::kNombrados)),
                {}, true, r.filasSinActualizaBase, error))
            return false;
        r.filasSinActualizaBase.cuenta += sinCopia;
    }
    if ((borradores > 0 && !escribir(QStringLiteral("V_MA_PRECIOS_BORRADOR"), QStringLiteral("B"),
                                     asignacionesBorrador(true), 3, borradorDifiere(true), deBorradores)) ||
        // Each row as the write before the reception left it: that write's version, or none.
        !EjecutarSqlAnulacion(soloSqlite(QStringLiteral(R"(
             INSERT OR REPLACE INTO %1 (Fila, Version)
             SELECT Fila, Version FROM %2 WHERE Estado = 'D' AND Version IS NOT NULL)")
                                             .arg(QLatin1String(kVersionTable), kPaso)),
                              error) ||
        !EjecutarSqlAnulacion(soloSqlite(QStringLiteral(R"(
             DELETE FROM %1 WHERE Fila IN (SELECT Fila FROM %2 WHERE Estado = 'D' AND Version IS NULL))")
                                             .arg(QLatin1String(kVersionTable), kPaso)),
                              error))
        return false;
    // The levels completed, and the rows given back to what stood before an undone reception made
    // before the versions (named below), counted together.
    long completadas = 0;
    long previasDadas = 0;
    if (seguidas &&
        !leerCuentas(
            soloSqlite(QStringLiteral("SELECT IFNULL(SUM(Nivel), 0), IFNULL(SUM(Previa = 1 AND Alta IS "
                                      "NULL), 0) FROM ") +
                       x + QStringLiteral(" WHERE Estado = 'D'")),
            {}, {&completadas, &previasDadas}, error))
        return false;
    r.completadas += completadas;
    for (const auto& [articulo, lista] : devueltos)
        replicarBorrador(OperacionReplicacion::Grabar, articulo, lista);
    if (previasDadas == 0)
        return true;
    // The rows given back to what stood before an undone reception made before the versions: nothing
    // told whether another program wrote them before the versions began.
    ado::BatchResult previas;
    if (!correr(soloSqlite(QStringLiteral("SELECT IdArticulo, IdLista, Clase, CASE Clase WHEN 1 THEN ") +
                           proveedorEnPaso(1) + QStringLiteral(" WHEN 2 THEN ") + proveedorEnPaso(2) +
                           QStringLiteral(" ELSE ") + proveedorEnPaso(3) + QStringLiteral(" END FROM ") + x +
                           QStringLiteral(" WHERE Estado = 'D' AND Previa = 1 AND Alta IS NULL ORDER BY "
                                          "IdArticulo, IdLista")),
                {}, previas, error))
        return false;
    if (previas.rows)
        for (const auto& fila : previas.rows->rows)
            r.sinComprobar.agregar(TextoCampo(fila.at(0)), TextoCampo(fila.at(3)),
                                   fila.at(2).toInt64() == 2 ? TextoCampo(fila.at(1)) : QString());
    return true;
}

// What else the step tells: the rows left (each kind counted, its first codes named), those gone,
// the rows the reception added to articles that existed before (its notes), and the drafts it
// created: deleted while they hold a version of the reception's, else left.
bool cerrarPaso(int n, const std::vector<ado::Value>& paso, ResultadoAnulacion& r, QString& error)
{
    // The rows left ('Q', 'U') and gone ('G') of each kind, counted in one pass over the step; the
    // articles left apart for another program's write between two stretches of the reception.
    long cuentas[3][2] = {};
    long durante = 0;
    long reinsertados[2] = {};
    const QString conAjeno = dejadoEnPaso(1) + QStringLiteral(" AND Ajeno = 1");
    const QString sinAjeno = dejadoEnPaso(1) + QStringLiteral(" AND Ajeno = 0");
    if (!leerCuentas(soloSqlite(QStringLiteral("SELECT SUM(") + sinAjeno +
                                QStringLiteral("), SUM(Clase = 1 AND Estado = 'G'), SUM(") + dejadoEnPaso(2) +
                                QStringLiteral("), SUM(Clase = 2 AND Estado = 'G'), SUM(") + dejadoEnPaso(3) +
                                QStringLiteral("), SUM(Clase = 3 AND Estado = 'G'), SUM(") + conAjeno +
                                QStringLiteral("), SUM(") + reinsertadoEnPaso(1) + QStringLiteral("), SUM(") +
                                reinsertadoEnPaso(2) + QStringLiteral(") FROM ") + kPaso +
                                QStringLiteral(" WHERE Estado IN ('Q', 'U', 'G', 'R')")),
                     {},
                     {&cuentas[0][0], &cuentas[0][1], &cuentas[1][0], &cuentas[1][1], &cuentas[2][0],
                      &cuentas[2][1], &durante, &reinsertados[0], &reinsertados[1]},
                     error))
        return false;
    // The articles and price-list rows inserted again, by the codes their copies hold (the row's
    // article is there: the supplier's code is its own).
    for (const int clase : {1, 2}) {
        Dejados& nombres = clase == 1 ? r.articulosReinsertados : r.filasReinsertadas;
        const long cuenta = reinsertados[clase - 1];
        const int cuantas = Dejados::kNombrados - static_cast<int>(nombres.codigos.size());
        if (cuenta > 0 && cuantas > 0 &&
            !nombrar(soloSqlite(QStringLiteral("SELECT X.IdArticulo, X.IdLista, ") +
                                proveedorDe(QStringLiteral("X.IdArticulo")) + QStringLiteral(" FROM ") +
                                kPaso + QStringLiteral(" X WHERE X.") +
                                reinsertadoEnPaso(clase).replace(QStringLiteral(" AND "),
                                                                 QStringLiteral(" AND X.")) +
                                QStringLiteral(" ORDER BY X.IdArticulo, X.IdLista LIMIT ") + num(cuantas)),
                     {}, clase == 2, nombres, error))
            return false;
        nombres.cuenta += cuenta;
    }
    if (!nombrarDejados(1, conAjeno, durante,
                        Dejados::kNombrados - static_cast<int>(r.articulosDurante.codigos.size()),
                        r.articulosDurante, error))
        return false;
    r.articulosDurante.cuenta += durante;
    for (const int clase : {1, 2, 3}) {
        Dejados& nombres = clase == 1   ? r.articulosCambiados
                           : clase == 2 ? r.filasCambiadas
                                        : r.borradoresDejados;
        const long dejadas = cuentas[clase - 1][0];
        const long idas = cuentas[clase - 1][1];
        if (!nombrarDejados(clase, clase == 1 ? sinAjeno : dejadoEnPaso(clase), dejadas,
                            Dejados::kNombrados - static_cast<int>(nombres.codigos.size()), nombres, error))
            return false;
        nombres.cuenta += dejadas;
        // The rows gone since, by the codes their copies hold (another program may have added a
        // row under the same code again).
        Dejados& idos = clase == 1 ? r.articulosIdos : clase == 2 ? r.filasIdas : r.borradoresIdos;
        if (!nombrarDejados(clase,
                            QStringLiteral("Clase = ") + num(clase) + QStringLiteral(" AND Estado = 'G'"),
                            idas, Dejados::kNombrados - static_cast<int>(idos.codigos.size()), idos, error))
            return false;
        idos.cuenta += idas;
        (clase == 1   ? r.articulosSinRestaurar
         : clase == 2 ? r.filasSinRestaurar
                      : r.borradoresSinRestaurar) += idas;
    }
    // The price-list rows the reception added to articles that existed before: they stay.
    const ado::Value recepcion(n);
    const auto tipo = [](const char* t) { return ado::Value(QString::fromLatin1(t)); };
    long notas = 0;
    if (!leerCuentas(
            soloSqlite(QStringLiteral(R"(
            SELECT COUNT(*) FROM V_AV_AzeciosSnapshot S JOIN V_MA_PRECIOS P ON P.ID = S.IdFila
            WHERE S.Transmision = ? AND S.IdArticulo > ? AND S.IdArticulo <= ? AND S.TipoLista IN (?, ?))")),
            {recepcion, paso[0], paso[1], tipo(kSnapshotFilaCompraNueva), tipo(kSnapshotFilaVentaNueva)},
            {&notas}, error))
        return false;
    r.filasDeLaRecepcion += notas;
    // The drafts it created: its own while they hold a version of its stretches.
    std::vector<std::pair<QString, QString>> creados;
    std::vector<bool> suyos;
    if (!leerPares(soloSqlite(QStringLiteral(R"(
            SELECT B.IDARTICULO, B.idLista,
                   EXISTS (SELECT 1 FROM V_AV_AzeciosTramos T WHERE T.Version = V.Version AND T.Transmision = ?1)
            FROM V_AV_AzeciosSnapshot S
            JOIN V_MA_PRECIOS_BORRADOR B ON B.ID = S.IdFila
            LEFT JOIN %1 V ON V.Fila = B.ID * 4 + 3
            WHERE S.Transmision = ?1 AND S.IdArticulo > ?2 AND S.IdArticulo <= ?3 AND S.TipoLista = ?4)")
                                  .arg(QLatin1String(kVersionTable))),
                   {recepcion, paso[0], paso[1], tipo(kSnapshotBorradorNuevo)}, creados, &suyos, error))
        return false;
    return quitarBorradoresCreados(creados, suyos, r, nullptr, {}, error);
}

// A gap's moment as the message reads it ("yyyy-MM-dd HH:mm:ss"), whatever type the reading gave it.
QString momentoComoTexto(const ado::Value& hasta)
{
    const QDateTime fecha = hasta.isNull() ? QDateTime() : hasta.toDateTime();
    return fecha.isValid() ? fecha.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                           : TextoCampo(hasta).trimmed();
}

// What a gap of the versions left not checked in the step, counted and the first named: the rows
// left ('H') and those given back (kPasoHueco), each an article by itself (its rows with it), a
// price-list row or a draft whose article is not named with it; with the moment the latest gap after
// the reception ended.
bool nombrarSinComprobar(int n, ResultadoAnulacion& r, QString& error)
{
    // Each kind of row by its alias.
    const auto dejada = [](const QString& x) { return x + QStringLiteral("Estado = 'H'"); };
    const auto devuelta = [](const QString& x) {
        return x + QStringLiteral("Estado = 'D' AND ") + x + QStringLiteral("Fila IN (SELECT Fila FROM ") +
               kPasoHueco + QLatin1Char(')');
    };
    // A row of a unit a gap before the reception kept from an earlier undo's completion (the unit by
    // its article).
    const auto antes = [](const QString& x) {
        return x + QStringLiteral("Estado IN ('D', 'I') AND (") + x +
               QStringLiteral("Fila IN (SELECT Fila FROM ") + kPasoHuecoAntes + QStringLiteral(") OR ") + x +
               QStringLiteral("Clase IN (1, 2) AND ") + x +
               QStringLiteral("IdArticulo IN (SELECT Y.IdArticulo FROM ") + kPasoHuecoAntes +
               QStringLiteral(" CROSS JOIN ") + kPaso + QStringLiteral(" Y WHERE Y.Fila = ") +
               kPasoHuecoAntes + QStringLiteral(".Fila AND Y.Clase IN (1, 2)))");
    };
    bool alguna = false;
    using Forma = std::function<QString(const QString&)>;
    for (const auto& [de, nombres] : {std::pair<Forma, Dejados*>{dejada, &r.dejadosSinComprobar},
                                      std::pair<Forma, Dejados*>{devuelta, &r.devueltosSinComprobar},
                                      std::pair<Forma, Dejados*>{antes, &r.anterioresSinComprobar}}) {
        const bool previo = nombres == &r.anterioresSinComprobar;
        const QString donde = de(QString());
        const QString articulo = QStringLiteral("Clase = 1 AND ") + donde;
        // A row whose article is named, here or as changed since, is named with it.
        const QString fila = QStringLiteral("Clase = 2 AND ") + donde +
                             QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ") + kPaso +
                             QStringLiteral(" J WHERE J.IdArticulo = ") + kPaso +
                             QStringLiteral(".IdArticulo AND J.Clase = 1 AND (") + de(QStringLiteral("J.")) +
                             QStringLiteral(" OR J.Estado IN ('Q', 'U')))");
        const QString borrador = QStringLiteral("Clase = 3 AND ") + donde;
        long cuentas[3] = {};
        if (!leerCuentas(soloSqlite(QStringLiteral("SELECT IFNULL(SUM(") + articulo +
                                    QStringLiteral("), 0), IFNULL(SUM(") + fila +
                                    QStringLiteral("), 0), IFNULL(SUM(") + borrador +
                                    QStringLiteral("), 0) FROM ") + kPaso),
                         {}, {&cuentas[0], &cuentas[1], &cuentas[2]}, error))
            return false;
        const QString condiciones[3] = {articulo, fila, borrador};
        for (int clase = 1; clase <= 3; ++clase) {
            const long cuenta = cuentas[clase - 1];
            if (!nombrarDejados(clase, condiciones[clase - 1], cuenta,
                                Dejados::kNombrados - static_cast<int>(nombres->codigos.size()), *nombres,
                                error))
                return false;
            nombres->cuenta += cuenta;
            alguna = alguna || (cuenta > 0 && !previo);
        }
    }
    // The moment the latest gap before the reception ended, once any row of it is named (at this step
    // or an earlier one). A stopped undo run again finds those rows again: they hold their copies.
    if (r.anterioresSinComprobar.cuenta > 0 && r.huecoAntesHasta.isEmpty()) {
        ado::Value hasta;
        if (!leerValor(soloSqlite(QStringLiteral("SELECT MAX(H.FechaHora) FROM ") + kTablaHuecosVersiones +
                                  QStringLiteral(" H WHERE H.Version < (SELECT MIN(T.Version) FROM "
                                                 "V_AV_AzeciosTramos T WHERE T.Transmision = ?)")),
                       {ado::Value(n)}, hasta, error))
            return false;
        r.huecoAntesHasta = momentoComoTexto(hasta);
    }
    return !alguna || !r.huecoHasta.isEmpty() || momentoDelHueco(n, r, error);
}

// The step's rows that went back while they held the version an undo of a later reception gave
// them without checking who wrote them last (kTablaDevueltasSinComprobar): named as not checked,
// each article by itself (its rows with it), a price-list row or a draft whose article is not named
// with it. Their record goes with them: they hold this reception's copy now.
bool nombrarDevueltasPorOtraAnulacion(ResultadoAnulacion& r, QString& error)
{
    // The record read to its first row.
    ado::Value hay;
    if (!leerValor(soloSqlite(QStringLiteral("SELECT (SELECT COUNT(*) FROM (SELECT 1 AS x FROM ") +
                              kTablaDevueltasSinComprobar + QStringLiteral(" LIMIT 1) z)")),
                   {}, hay, error))
        return false;
    if (hay.toInt64() == 0)
        return true;
    const auto devuelta = [](const QString& x) {
        return x + QStringLiteral("Estado = 'D' AND EXISTS (SELECT 1 FROM ") + kTablaDevueltasSinComprobar +
               QStringLiteral(" G WHERE G.Fila = ") + x + QStringLiteral("Fila AND G.Version = ") + x +
               QStringLiteral("Actual)");
    };
    const QString donde = devuelta(kPaso + QLatin1Char('.'));
    const QString condiciones[3] = {QStringLiteral("Clase = 1 AND ") + donde,
                                    QStringLiteral("Clase = 2 AND ") + donde +
                                        QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ") + kPaso +
                                        QStringLiteral(" J WHERE J.IdArticulo = ") + kPaso +
                                        QStringLiteral(".IdArticulo AND J.Clase = 1 AND ") +
                                        devuelta(QStringLiteral("J.")) + QLatin1Char(')'),
                                    QStringLiteral("Clase = 3 AND ") + donde};
    long cuentas[3] = {};
    if (!leerCuentas(soloSqlite(QStringLiteral("SELECT IFNULL(SUM(") + condiciones[0] +
                                QStringLiteral("), 0), IFNULL(SUM(") + condiciones[1] +
                                QStringLiteral("), 0), IFNULL(SUM(") + condiciones[2] +
                                QStringLiteral("), 0) FROM ") + kPaso),
                     {}, {&cuentas[0], &cuentas[1], &cuentas[2]}, error))
        return false;
    Dejados& nombres = r.devueltosPorOtraAnulacion;
    for (int clase = 1; clase <= 3; ++clase) {
        const long cuenta = cuentas[clase - 1];
        if (!nombrarDejados(clase, condiciones[clase - 1], cuenta,
                            Dejados::kNombrados - static_cast<int>(nombres.codigos.size()), nombres, error))
            return false;
        nombres.cuenta += cuenta;
    }
    return EjecutarSqlAnulacion(
        soloSqlite(QStringLiteral("DELETE FROM %1 WHERE Fila IN (SELECT Fila FROM %2 WHERE Estado = 'D')")
                       .arg(kTablaDevueltasSinComprobar, kPaso)),
        error);
}

} // namespace

QString devueltaSinComprobar(const QString& fila)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM ") + kTablaDevueltasSinComprobar +
           QStringLiteral(" G JOIN ") + QLatin1String(kVersionTable) +
           QStringLiteral(" V ON V.Fila = G.Fila AND V.Version = G.Version WHERE G.Fila = ") + fila +
           QLatin1Char(')');
}

bool momentoDelHueco(int n, ResultadoAnulacion& r, QString& error)
{
    std::vector<ado::Value> fila;
    if (!leerFila(soloSqlite(QStringLiteral("SELECT MAX(H.FechaHora), MAX(H.Perdidas) FROM ") +
                             kTablaHuecosVersiones + QStringLiteral(" H WHERE ") +
                             HuecoDespuesDe(QStringLiteral("?"), QStringLiteral("H.Clase"))),
                  {ado::Value(n)}, fila, error))
        return false;
    const ado::Value hasta = fila.empty() ? ado::Value() : fila.front();
    // Only triggers lapsed (every such gap's record says the versions themselves were kept).
    r.huecoSoloDisparadores = fila.size() > 1 && !fila.at(1).isNull() && fila.at(1).toInt64() == 0;
    r.huecoHasta = momentoComoTexto(hasta);
    return true;
}

std::pair<QString, QString> actualizaBaseDeFila(const QString& fila, const QString& copia)
{
    const QString deFila = fila + QStringLiteral(".ACTUALIZABASE");
    return {deFila, QStringLiteral("CASE WHEN ") + copia + QStringLiteral(".ActualizaBase IS NULL THEN ") +
                        deFila + QStringLiteral(" ELSE NULLIF(") + copia +
                        QStringLiteral(".ActualizaBase, ") + QString::number(kActualizaBaseNula) +
                        QStringLiteral(") END")};
}

QString filaEnteraDifiere(bool sqlite)
{
    Pares p = preciosDeFila(QStringLiteral("P"), kPreciosFila);
    p.push_back(actualizaBaseDeFila(QStringLiteral("P")));
    return difieren(p, sqlite);
}

QString asignacionesFilaEntera()
{
    return kAsignacionesFila + QStringLiteral(", ACTUALIZABASE = ") +
           actualizaBaseDeFila(QStringLiteral("P")).second;
}

// The articles of the step an undone reception created that the following of copies does not delete
// (kUnidadesParadas): each stays with its price-list rows, and the undo of the reception that created
// it is not completed there. Counted and named once (an undo stopped part way and run again meets them
// again); the table is emptied for the next step.
static bool nombrarUnidadesParadas(ResultadoAnulacion& r, QString& error)
{
    const auto nativa = [&](const QString& sql) { return EjecutarSqlAnulacion(soloSqlite(sql), error); };
    ado::BatchResult paradas;
    if (!nativa(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS \"#AnulacionUnidadesParadas\" (IdArticulo "
                               "TEXT COLLATE SQLSERVER_CI PRIMARY KEY)")) ||
        !correr(soloSqlite(QStringLiteral("SELECT U.IdArticulo, ") +
                           proveedorDe(QStringLiteral("U.IdArticulo")) + QStringLiteral(" FROM ") +
                           kUnidadesParadas + QStringLiteral(" U ORDER BY U.IdArticulo")),
                {}, paradas, error))
        return false;
    if (!paradas.rows || paradas.rows->rows.empty())
        return true;
    Dejados& nombres = r.anterioresConOtraEscritura;
    for (const auto& f : paradas.rows->rows)
        if (!nombres.claves.contains(TextoCampo(f.at(0)).trimmed()))
            nombres.agregar(TextoCampo(f.at(0)), TextoCampo(f.at(1)));
    return nativa(QStringLiteral("DELETE FROM ") + kUnidadesParadas);
}

bool devolverPasoConVersiones(Anulacion& a, const std::vector<ado::Value>& paso)
{
    bool seguidas = false;
    OtrasDisposiciones otras;
    return prepararPasos(a) && clasificarPaso(a, paso, a.error) &&
           seguirCopias(a.n, paso, seguidas, a.error) && devolverPaso(a.r, seguidas, a.error) &&
           nombrarDevueltasPorOtraAnulacion(a.r, a.error) &&
           completarCreados(a.nombran, seguidas, a.r, a.error) && nombrarUnidadesParadas(a.r, a.error) &&
           cerrarPaso(a.n, paso, a.r, a.error) && nombrarSinComprobar(a.n, a.r, a.error) &&
           tomarArticulosDelPaso(a.n, paso, otras, a.error) &&
           contarFilasAgregadas(a.n, paso, a.r, false, &otras, a.error) &&
           contarBorradoresAgregadosDelPaso(a.n, otras, a.r, a.error);
}

} // namespace corvina::pricing::anulacion
