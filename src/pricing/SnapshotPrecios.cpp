#include "pricing/SnapshotPrecios.h"

#include "data/CodigoDisposiciones.h"
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "platform/ado/Backend.h"
#include "platform/ado/DatabaseFault.h"
#include "platform/ado/Recordset.h"
#include "platform/ado/SqlTranslator.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/SqlLiteral.h"
#include "platform/schema/FamilySchema.h"
#include "pricing/ConsultaParametrizada.h"

#include <array>
#include <functional>

namespace corvina::pricing {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString texto(const QString& t)
{
    return SQLValue(ado::Value(t), QStringLiteral("'"));
}

bool enSqlite()
{
    return gDB().gCnn.isOpen() && gDB().gCnn.dialect() == ado::Dialect::SqlServerOnSqlite;
}

constexpr int kArticulo = static_cast<int>(KindOfVersionedRow::Articulo);
constexpr int kPrecio = static_cast<int>(KindOfVersionedRow::Precio);
constexpr int kBorrador = static_cast<int>(KindOfVersionedRow::Borrador);

// The reception whose versions are open on this connection, the version its stretch holds, and
// the last article ID given before it began.
struct VersionesAbiertas {
    int transmision = 0;
    qint64 version = 0;
};
VersionesAbiertas gAbiertas;

// The version a row of `tabla` (by its own ID column) held when it was read: in a copy made where
// the database keeps versions; NULL elsewhere. The copy reads it through deTabla's join.
QString versionDeFila(bool conVersiones)
{
    return conVersiones ? QStringLiteral("V.Version") : QStringLiteral("NULL");
}

// The FROM of a copy of `tabla`'s rows: where the database keeps versions, each row beside its
// version (one seek by the versions' key per row, in the same pass as the row).
QString deTabla(const QString& tabla, int clase, bool conVersiones)
{
    QString r = QStringLiteral(" FROM ") + tabla;
    if (conVersiones)
        r += QStringLiteral(" LEFT JOIN ") + QLatin1String(kVersionTable) +
             QStringLiteral(" V ON V.Fila = ") + tabla + QStringLiteral(".ID * 4 + ") +
             QString::number(clase);
    return r;
}

// The descriptive columns of an article's copy (kColumnasDescriptivas) and their marker: as the
// snapshot names them, as the article's row gives them, and NULL for the other rows.
QString descriptivas(const std::function<QString(const ColumnaDescriptiva&)>& columna, const QString& marca)
{
    QString r;
    for (const ColumnaDescriptiva& c : kColumnasDescriptivas)
        r += QLatin1Char(',') + columna(c);
    return r + QLatin1Char(',') + marca;
}
const QString kCopiaDescriptivas = descriptivas(
    [](const ColumnaDescriptiva& c) { return QLatin1String(c.copia); }, QLatin1String(kSnapshotConDatos));
const QString kArticuloDescriptivas =
    descriptivas([](const ColumnaDescriptiva& c) { return QLatin1String(c.articulo); }, QStringLiteral("1"));
const QString kSinDescriptivas =
    descriptivas([](const ColumnaDescriptiva&) { return QStringLiteral("NULL"); }, QStringLiteral("NULL"));

// Their definitions in the snapshot table: texts wide enough for any article's column, numbers as
// floats (a customer's column may hold fractions).
QString definicionDescriptivas(const QString& tipoTexto, const QString& tipoNumero)
{
    QStringList d;
    for (const ColumnaDescriptiva& c : kColumnasDescriptivas) {
        const QString nombre = QLatin1String(c.copia);
        d << nombre + QLatin1Char(' ') +
                 (nombre.startsWith(QLatin1String("Punto")) ? tipoNumero : tipoTexto) +
                 QStringLiteral(" NULL");
    }
    d << QLatin1String(kSnapshotConDatos) + QStringLiteral(" SMALLINT NULL");
    return d.join(QStringLiteral(", "));
}

const QString kColumnasSnapshot =
    QStringLiteral(
        " INSERT INTO V_AV_AzeciosSnapshot (Transmision,IdArticulo,IdLista,TipoLista,Costo,Impuestos,Precio1,"
        "Precio2,Precio3,Precio4,Precio5,Precio6,Precio7,Precio8,Utilidad,TasaIVA,FhUltimoCosto,Usuario,"
        "Texto,"
        "IdFila,Version,ActualizaBase") +
    kCopiaDescriptivas + QLatin1Char(')');

} // namespace

bool ColumnaGuardadaEnCopia(const QString& columna)
{
    for (const char* c :
         {"COSTO", "IMPUESTOS", "PRECIO1", "PRECIO2", "PRECIO3", "PRECIO4", "PRECIO5", "PRECIO6", "PRECIO7",
          "PRECIO8", "UTILIDAD", "TASAIVA", "FHULTIMOCOSTO", "OBSERVACIONES"})
        if (columna.compare(QLatin1String(c), Qt::CaseInsensitive) == 0)
            return true;
    for (const ColumnaDescriptiva& c : kColumnasDescriptivas)
        if (columna.compare(QLatin1String(c.articulo), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

namespace {

QString copiaArticulo(const QString& n, const QString& id, const QString& usuario, bool conVersiones)
{
    return QStringLiteral(" SELECT ") + n +
           QStringLiteral(
               ",IDARTICULO,'','',COSTO,IMPUESTOS,PRECIO1,PRECIO2,PRECIO3,PRECIO4,PRECIO5,PRECIO6,PRECIO7,"
               "PRECIO8,UTILIDAD,TASAIVA,FHULTIMOCOSTO,") +
           usuario + QStringLiteral(",ISNULL(OBSERVACIONES,''),ID,") + versionDeFila(conVersiones) +
           QStringLiteral(",NULL") + kArticuloDescriptivas +
           deTabla(QStringLiteral("V_MA_ARTICULOS"), kArticulo, conVersiones) +
           QStringLiteral(" WHERE IDARTICULO = ") + id;
}

// The article's price-list rows: `condicion` names them, under the article's code as stored or
// under its other layout while no other article holds that one (the family's other programs may
// write them so, and the run reaches them). The run sets a purchase row's ActualizaBase: the copy
// keeps it, kActualizaBaseNula standing for a row that held none (a copy without it, NULL, was made
// before the column was copied).
QString copiaPrecios(const QString& n, const QString& condicion, const QString& usuario, bool conVersiones)
{
    return QStringLiteral(" SELECT ") + n +
           QStringLiteral(
               ",IDARTICULO,ISNULL(IDLISTA,''),ISNULL(TIPOLISTA,''),COSTO,NULL,PRECIO1,PRECIO2,PRECIO3,"
               "PRECIO4,PRECIO5,PRECIO6,PRECIO7,PRECIO8,UTILIDAD,NULL,NULL,") +
           usuario + QStringLiteral(",NULL,ID,") + versionDeFila(conVersiones) +
           QStringLiteral(",ISNULL(ACTUALIZABASE,") + QString::number(kActualizaBaseNula) + QLatin1Char(')') +
           kSinDescriptivas + deTabla(QStringLiteral("V_MA_PRECIOS"), kPrecio, conVersiones) +
           QStringLiteral(" WHERE ") + condicion;
}

// The condition of copiaPrecios with the code bound (ValoresCodigoDe's values): with
// `soloGuardado` the caller knows that no price-list row nor draft lies under the other layout of
// the article's code.
const QString& preciosLigados(bool soloGuardado)
{
    static const std::array<QString, 2> condicion{
        CondicionCodigoDe(QStringLiteral("IDARTICULO"), QStringLiteral("V_MA_ARTICULOS"),
                          QStringLiteral("IDARTICULO"), false),
        CondicionCodigoDe(QStringLiteral("IDARTICULO"), QStringLiteral("V_MA_ARTICULOS"),
                          QStringLiteral("IDARTICULO"), true)};
    return condicion[soloGuardado ? 1 : 0];
}

// The values of a copy of the article's row, then its price-list rows, then its drafts; with
// `conCopia` each row's first value is the article whose copy it is.
Valores valoresCopia(int Transmision, const QString& usuario, const QString& IdArticulo, bool soloGuardado,
                     bool conCopia = false)
{
    Valores v;
    const auto inicio = [&] {
        if (conCopia)
            v.emplace_back(IdArticulo);
        v.insert(v.end(), {Transmision, usuario});
    };
    inicio();
    v.emplace_back(IdArticulo);
    for (int tabla = 0; tabla < 2; ++tabla) {
        inicio();
        for (ado::Value& c : ValoresCodigoDe(IdArticulo, kAnchoArticulo, soloGuardado))
            v.push_back(std::move(c));
    }
    return v;
}

// The draft sale prices of the article (the roll-up writes them for composites), kept with the
// list type 'BV': not a list of the article's own, and restored into the drafts. The roll-up finds
// them as it finds the price-list rows (`condicion`): the family's other programs may store them
// under the other layout of the article's code, and each is copied with its codes as it holds them.
QString copiaBorradores(const QString& n, const QString& condicion, const QString& usuario, bool conVersiones)
{
    return QStringLiteral(" SELECT ") + n + QStringLiteral(",IDARTICULO,IDLISTA,'") +
           QLatin1String(kSnapshotBorrador) +
           QStringLiteral("',COSTO,NULL,NULL,NULL,NULL,PRECIO4,NULL,NULL,NULL,NULL,NULL,NULL,NULL,") +
           usuario + QStringLiteral(",ISNULL(Nombre,''),ID,") + versionDeFila(conVersiones) +
           QStringLiteral(",NULL") + kSinDescriptivas +
           deTabla(QStringLiteral("V_MA_PRECIOS_BORRADOR"), kBorrador, conVersiones) +
           QStringLiteral(" WHERE ") + condicion + QStringLiteral(" AND TIPOLISTA = 'V'");
}

// The article's own copy under the reception (the row the undo restores the article from), bound
// with the reception and the article's code: whoever made it, the article is not copied again.
const QString kCopiaHecha = QStringLiteral(
    "SELECT 1 FROM V_AV_AzeciosSnapshot WHERE Transmision = ? AND IdArticulo = ? AND IdLista = '' AND "
    "TipoLista = ''");

// The rows of the articles copied in the open transaction, waiting to be written together: the
// columns of the snapshot's INSERT, in its order, without types (the values are kept exactly as the
// copy read them; the snapshot table's own column types apply when they are written). Orden keeps
// the order the rows were read in, which is the order their ids follow; Copia names the article
// whose copy a row is (a draft's row may hold the other layout of its code), and is empty for the
// notes of rows the reception created.
const QString kTablaEspera = QStringLiteral("#AzeciosSnapshotEspera");
const QString kColumnasEspera =
    QStringLiteral(
        "Transmision,FechaHora,IdArticulo,IdLista,TipoLista,Costo,Impuestos,Precio1,Precio2,Precio3,Precio4,"
        "Precio5,Precio6,Precio7,Precio8,Utilidad,TasaIVA,FhUltimoCosto,Usuario,Texto,IdFila,Version,"
        "ActualizaBase") +
    kCopiaDescriptivas;

// The waiting copies that may change nothing: each article's rows in the waiting table (its range of
// Orden), for the commit to look at.
struct CopiaDudosa {
    qint64 desde = 0;
    qint64 hasta = 0;
};
std::vector<CopiaDudosa> gDudosas;

// The first error the statements left ("" when none); the list is left empty.
QString tomarError()
{
    ado::Connection& cn = gDB().gCnn;
    const QString error = explainedFirstError(cn.errors(), QString(), QString(), ErrorLayout::OneLine);
    cn.errors().clear();
    return error;
}

// The kind of the row a snapshot row (alias) is a copy or a note of.
QString claseDeCopia(const QString& alias)
{
    return QStringLiteral("CASE WHEN ") + alias + QStringLiteral(".IdLista = '' AND ") + alias +
           QStringLiteral(".TipoLista = '' THEN 1 WHEN ") + alias + QStringLiteral(".TipoLista IN ('") +
           QLatin1String(kSnapshotBorrador) + QStringLiteral("','") + QLatin1String(kSnapshotBorradorNuevo) +
           QStringLiteral("') THEN 3 ELSE 2 END");
}

} // namespace

QString ExpresionFilaVersion(const QString& id, int clase)
{
    return id + QStringLiteral(" * 4 + ") + QString::number(clase);
}

bool PrepararSnapshotEnEspera()
{
    DB_Dll& db = gDB();
    gDudosas.clear();
    if (!enSqlite())
        return false;
    ado::Connection& cn = db.gCnn;
    const ado::ErrorList antes = cn.errors();
    // A trigger of someone else's may refuse a row, which only a statement per article can report
    // as that article's. The user's name goes into every row: one too long would be refused for each.
    bool sirve =
        SoloArreglosPropios(QStringLiteral("V_AV_AzeciosSnapshot")) && gUsuarioSistema.trimmed().size() <= 50;
    if (sirve) {
        // A column that may not be empty would refuse a row, unless the copy always fills it.
        const ado::BatchResult r = cn.executeNative(QStringLiteral(
            "SELECT COUNT(*) FROM pragma_table_info('V_AV_AzeciosSnapshot') WHERE \"notnull\" = 1 AND "
            "dflt_value IS NULL AND pk = 0 AND upper(name) NOT IN ('TRANSMISION','FECHAHORA','IDARTICULO',"
            "'IDLISTA','TIPOLISTA')"));
        sirve = cn.errors().count() == antes.count() && r.rows && r.rows->rows.size() == 1 &&
                r.rows->rows.front().front().toInt64() == 0;
    }
    if (sirve) {
        // A table of an earlier run of this connection may lack the newer columns.
        cn.executeNative(QStringLiteral("DROP TABLE IF EXISTS temp.\"") + kTablaEspera + QLatin1Char('"'));
        cn.executeNative(QStringLiteral("CREATE TEMP TABLE \"") + kTablaEspera +
                         QStringLiteral("\" (Orden INTEGER PRIMARY KEY,Copia,") + kColumnasEspera +
                         QLatin1Char(')'));
        // The articles (by their rows' IDs) each reception of this connection holds a copy of.
        cn.executeNative(
            QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS \"#AzeciosCopiados\" (Transmision "
                           "INTEGER NOT NULL, Id INTEGER NOT NULL, PRIMARY KEY (Transmision, Id)) "
                           "WITHOUT ROWID"));
        // The writing statement run once with nothing waiting: a table without the columns (or
        // none at all) shows here, not at a commit.
        sirve = cn.errors().count() == antes.count() && GrabarSnapshotsEnEspera().isEmpty();
    }
    cn.errors().restore(antes);
    return sirve;
}

QString ApartarSnapshotArticulo(int Transmision, const QString& IdArticulo, bool soloGuardado, bool cambia)
{
    ado::Connection& cn = gDB().gCnn;
    cn.errors().clear();
    // The moment is the row's, as the table's default would give it when the row is written.
    static const std::array<QString, 4> sql = [] {
        const QString n = QStringLiteral("?");
        const QString ahora = QStringLiteral("?,?,GETDATE()");
        std::array<QString, 4> r;
        for (const bool solo : {false, true})
            for (const bool versiones : {false, true})
                r[(solo ? 1 : 0) + (versiones ? 2 : 0)] =
                    QStringLiteral("INSERT INTO ") + kTablaEspera + QStringLiteral(" (Copia,") +
                    kColumnasEspera + QLatin1Char(')') + copiaArticulo(ahora, n, n, versiones) +
                    QStringLiteral(" UNION ALL") + copiaPrecios(ahora, preciosLigados(solo), n, versiones) +
                    QStringLiteral(" UNION ALL") + copiaBorradores(ahora, preciosLigados(solo), n, versiones);
        return r;
    }();
    const QString usuario = gUsuarioSistema.trimmed();
    const bool versiones = gAbiertas.transmision == Transmision && Transmision > 0;
    long filas = 0;
    EjecutarConValores(sql[(soloGuardado ? 1 : 0) + (versiones ? 2 : 0)],
                       valoresCopia(Transmision, usuario, IdArticulo, soloGuardado, true), &filas);
    // A copy the commit is to look at: where the rows went, which are the last ones written.
    if (versiones && !cambia && filas > 0 && cn.errors().count() == 0)
        if (const std::optional<std::int64_t> ultima = cn.lastInsertId())
            gDudosas.push_back({*ultima - filas + 1, *ultima});
    return tomarError();
}

namespace {

// The rows `tabla` (an alias over the waiting table, or the snapshot) keeps of a copy, beside the row
// of its own it is a copy of: whether that row still holds all the copy holds.
QString filaComoCopia(const QString& e)
{
    const QString igual = QStringLiteral(" IS ");
    const auto precios = [&](const QString& f, const QStringList& columnas) {
        QStringList c;
        for (const QString& col : columnas)
            c << f + QLatin1Char('.') + col + igual + e + QLatin1Char('.') + col;
        return c.join(QStringLiteral(" AND "));
    };
    const QStringList fila{QStringLiteral("Costo"),   QStringLiteral("Precio1"), QStringLiteral("Precio2"),
                           QStringLiteral("Precio3"), QStringLiteral("Precio4"), QStringLiteral("Precio5"),
                           QStringLiteral("Precio6"), QStringLiteral("Precio7"), QStringLiteral("Precio8"),
                           QStringLiteral("Utilidad")};
    QStringList articulo = fila;
    articulo << QStringLiteral("Impuestos") << QStringLiteral("TasaIVA") << QStringLiteral("FhUltimoCosto");
    // The descriptive columns, where the copy kept them, byte for byte.
    QStringList datos;
    for (const ColumnaDescriptiva& c : kColumnasDescriptivas)
        datos << QStringLiteral("A.") + QLatin1String(c.articulo) + QStringLiteral(" COLLATE BINARY IS ") +
                     e + QLatin1Char('.') + QLatin1String(c.copia);
    return QStringLiteral("CASE WHEN ") + e + QStringLiteral(".IdLista = '' AND ") + e +
           QStringLiteral(".TipoLista = '' THEN EXISTS (SELECT 1 FROM V_MA_ARTICULOS A WHERE A.ID = ") + e +
           QStringLiteral(".IdFila AND ") + precios(QStringLiteral("A"), articulo) +
           QStringLiteral(" AND IFNULL(A.OBSERVACIONES,'') IS ") + e + QStringLiteral(".Texto AND (") + e +
           QLatin1Char('.') + QLatin1String(kSnapshotConDatos) + QStringLiteral(" IS NULL OR ") +
           datos.join(QStringLiteral(" AND ")) + QStringLiteral(")) WHEN ") + e +
           QStringLiteral(".TipoLista = '") + QLatin1String(kSnapshotBorrador) +
           QStringLiteral("' THEN EXISTS (SELECT 1 FROM V_MA_PRECIOS_BORRADOR B WHERE B.ID = ") + e +
           QStringLiteral(".IdFila AND B.costo IS ") + e + QStringLiteral(".Costo AND B.Precio4 IS ") + e +
           QStringLiteral(".Precio4 AND IFNULL(B.Nombre,'') IS ") + e +
           QStringLiteral(".Texto) ELSE EXISTS (SELECT 1 FROM V_MA_PRECIOS P WHERE P.ID = ") + e +
           QStringLiteral(".IdFila AND ") + precios(QStringLiteral("P"), fila) + QStringLiteral(" AND (") +
           e + QStringLiteral(".ActualizaBase IS NULL OR P.ACTUALIZABASE IS NULLIF(") + e +
           QStringLiteral(".ActualizaBase, ") + QString::number(kActualizaBaseNula) +
           QStringLiteral("))) END");
}

// The waiting copies whose rows all hold what they hold: the reception's writes changed nothing of
// them. Their rows that the stretch wrote get back the version they had, their codes go to
// `sinCambios`, and they are not written. On the embedded database only, inside open versions.
QString dejarCopiasSinCambios(QStringList* sinCambios)
{
    ado::Connection& cn = gDB().gCnn;
    if (gDudosas.empty())
        return QString();
    const std::vector<CopiaDudosa> dudosas = std::exchange(gDudosas, {});
    cn.executeNative(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS \"#AzeciosDudosas\" (Desde INTEGER "
                                    "PRIMARY KEY, Hasta INTEGER NOT NULL)"));
    cn.executeNative(QStringLiteral("DELETE FROM temp.\"#AzeciosDudosas\""));
    constexpr std::size_t kPorSentencia = 200;
    for (std::size_t desde = 0; desde < dudosas.size() && cn.errors().count() == 0; desde += kPorSentencia) {
        const std::size_t hasta = std::min(dudosas.size(), desde + kPorSentencia);
        QStringList marcas;
        std::vector<ado::Value> valores;
        for (std::size_t i = desde; i < hasta; ++i) {
            marcas << QStringLiteral("(?,?)");
            valores.emplace_back(static_cast<std::int64_t>(dudosas[i].desde));
            valores.emplace_back(static_cast<std::int64_t>(dudosas[i].hasta));
        }
        cn.executeNative(QStringLiteral("INSERT OR REPLACE INTO temp.\"#AzeciosDudosas\" VALUES ") +
                             marcas.join(QLatin1Char(',')),
                         valores);
    }
    // Those whose rows all hold their copies.
    const QString espera = QStringLiteral("temp.\"") + kTablaEspera + QLatin1Char('"');
    cn.executeNative(
        QStringLiteral("DELETE FROM temp.\"#AzeciosDudosas\" WHERE EXISTS (SELECT 1 FROM ") + espera +
        QStringLiteral(" E WHERE E.Orden BETWEEN Desde AND Hasta AND E.IdFila IS NOT NULL AND NOT (") +
        filaComoCopia(QStringLiteral("E")) + QStringLiteral("))"));
    // And those whose article has a row the stretch wrote that the copy does not hold: a row the
    // reception created.
    const QString versiones = QLatin1String(kVersionTable);
    for (const auto& [tabla, clase] : {std::pair{QStringLiteral("V_MA_PRECIOS"), 2},
                                       std::pair{QStringLiteral("V_MA_PRECIOS_BORRADOR"), 3}})
        cn.executeNative(
            QStringLiteral("DELETE FROM temp.\"#AzeciosDudosas\" WHERE EXISTS (SELECT 1 FROM ") + espera +
                QStringLiteral(" A JOIN ") + tabla + QStringLiteral(" P ON P.IDARTICULO = A.Copia JOIN ") +
                versiones + QStringLiteral(" V ON V.Fila = ") +
                ExpresionFilaVersion(QStringLiteral("P.ID"), clase) +
                QStringLiteral(
                    " WHERE A.Orden = Desde AND A.IdLista = '' AND A.TipoLista = '' AND V.Version = "
                    "?1 AND NOT EXISTS (SELECT 1 FROM ") +
                espera + QStringLiteral(" E WHERE E.Orden BETWEEN Desde AND Hasta AND E.IdFila = P.ID AND ") +
                claseDeCopia(QStringLiteral("E")) + QStringLiteral(" = ") + QString::number(clase) +
                QStringLiteral("))"),
            {static_cast<std::int64_t>(gAbiertas.version)});
    const QString deSinCambios =
        QStringLiteral(" FROM ") + espera +
        QStringLiteral(" E JOIN temp.\"#AzeciosDudosas\" D ON E.Orden BETWEEN D.Desde AND "
                       "D.Hasta");
    if (sinCambios && cn.errors().count() == 0) {
        const ado::BatchResult r = cn.executeNative(QStringLiteral("SELECT DISTINCT E.Copia") + deSinCambios);
        if (r.rows)
            for (const auto& fila : r.rows->rows)
                *sinCambios << fila.at(0).toString();
    }
    // The rows the stretch wrote (its version) get their earlier versions back.
    const QString fila = ExpresionFilaVersion(QStringLiteral("E.IdFila"), 0) + QStringLiteral(" + ") +
                         claseDeCopia(QStringLiteral("E"));
    cn.executeNative(QStringLiteral("DELETE FROM ") + versiones +
                         QStringLiteral(" WHERE Version = ?1 AND Fila IN (SELECT ") + fila + deSinCambios +
                         QStringLiteral(" WHERE E.Version IS NULL)"),
                     {static_cast<std::int64_t>(gAbiertas.version)});
    cn.executeNative(QStringLiteral("UPDATE ") + versiones +
                         QStringLiteral(" SET Version = (SELECT E.Version") + deSinCambios +
                         QStringLiteral(" WHERE ") + fila + QStringLiteral(" = ") + versiones +
                         QStringLiteral(".Fila) WHERE Version = ?1 AND Fila IN (SELECT ") + fila +
                         deSinCambios + QStringLiteral(" WHERE E.Version IS NOT NULL)"),
                     {static_cast<std::int64_t>(gAbiertas.version)});
    cn.executeNative(QStringLiteral("DELETE FROM ") + espera +
                     QStringLiteral(" WHERE Orden IN (SELECT E.Orden") + deSinCambios + QLatin1Char(')'));
    return tomarError();
}

} // namespace

QString GrabarSnapshotsEnEspera(QStringList* sinCambios)
{
    ado::Connection& cn = gDB().gCnn;
    cn.errors().clear();
    // Only at the commit are the stretch's writes all in.
    if (!sinCambios)
        gDudosas.clear();
    else if (const QString error = dejarCopiasSinCambios(sinCambios); !error.isEmpty())
        return error;
    const QString espera = QStringLiteral("temp.\"") + kTablaEspera + QLatin1Char('"');
    // An article the reception holds a copy of already (by its row's ID, this connection's copies: a
    // code another program changed since, or another layout of it, is the same article; or by its
    // code, whoever copied it) is not copied again: its rows go, from its own row to the next
    // article's.
    const QString articulo = QStringLiteral("Copia IS NOT NULL AND IdLista = '' AND TipoLista = ''");
    const ado::BatchResult repetidas = cn.executeNative(
        QStringLiteral("SELECT C.Orden FROM ") + espera + QStringLiteral(" C WHERE C.") + articulo +
        QStringLiteral(
            " AND (EXISTS (SELECT 1 FROM temp.\"#AzeciosCopiados\" K WHERE K.Transmision = "
            "C.Transmision AND K.Id = C.IdFila) OR EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot S WHERE "
            "S.Transmision = C.Transmision AND S.IdArticulo = C.Copia AND S.IdLista = '' AND S.TipoLista "
            "= ''))"));
    // Its rows as this copy found them tell whether someone else wrote it between two of the
    // reception's stretches: a row holding a version the reception did not give, nor the one the
    // row held when the reception first copied it (or a row that copy lacks). Its undo then leaves
    // the article, as it leaves one the run saw written under the same code.
    const QString siguiente = QStringLiteral("IFNULL((SELECT MIN(D.Orden) FROM ") + espera +
                              QStringLiteral(" D WHERE D.Orden > ?1 AND D.") + articulo +
                              QStringLiteral("), 9223372036854775807)");
    if (repetidas.rows)
        for (const auto& fila : repetidas.rows->rows) {
            cn.executeNative(
                QStringLiteral(
                    "INSERT OR IGNORE INTO V_AV_AzeciosAjenos (Fila, Transmision) SELECT C.IdFila * 4 "
                    "+ 1, C.Transmision FROM ") +
                    espera +
                    QStringLiteral(
                        " C WHERE C.Orden = ?1 AND C.IdFila IS NOT NULL AND EXISTS (SELECT 1 FROM ") +
                    espera + QStringLiteral(" E WHERE E.Orden >= ?1 AND E.Orden < ") + siguiente +
                    QStringLiteral(
                        " AND E.Version IS NOT NULL AND NOT EXISTS (SELECT 1 FROM V_AV_AzeciosTramos T WHERE "
                        "T.Version = E.Version AND T.Transmision = E.Transmision) AND NOT EXISTS (SELECT 1 "
                        "FROM "
                        "V_AV_AzeciosSnapshot S WHERE S.Transmision = E.Transmision AND S.IdFila = E.IdFila "
                        "AND "
                        "S.IdLista = E.IdLista AND S.TipoLista = E.TipoLista AND S.Version IS E.Version))"),
                {fila.at(0)});
            cn.executeNative(
                QStringLiteral("DELETE FROM ") + espera +
                    QStringLiteral(" WHERE Orden >= ?1 AND Orden < IFNULL((SELECT MIN(C.Orden) FROM ") +
                    espera + QStringLiteral(" C WHERE C.Orden > ?1 AND C.") + articulo +
                    QStringLiteral("), 9223372036854775807)"),
                {fila.at(0)});
        }
    if (cn.errors().count() == 0)
        cn.executeNative(QStringLiteral("INSERT INTO V_AV_AzeciosSnapshot (") + kColumnasEspera +
                         QStringLiteral(") SELECT ") + kColumnasEspera + QStringLiteral(" FROM ") + espera +
                         QStringLiteral(" ORDER BY Orden"));
    if (cn.errors().count() == 0)
        cn.executeNative(
            QStringLiteral("INSERT OR IGNORE INTO temp.\"#AzeciosCopiados\" (Transmision, Id) SELECT "
                           "Transmision, IdFila FROM ") +
            espera + QStringLiteral(" WHERE ") + articulo + QStringLiteral(" AND IdFila IS NOT NULL"));
    if (cn.errors().count() == 0)
        cn.executeNative(QStringLiteral("DELETE FROM ") + espera);
    return tomarError();
}

void DescartarSnapshotsEnEspera()
{
    ado::Connection& cn = gDB().gCnn;
    const ado::ErrorList antes = cn.errors();
    cn.executeNative(QStringLiteral("DELETE FROM temp.\"") + kTablaEspera + QLatin1Char('"'));
    cn.errors().restore(antes);
    gDudosas.clear();
}

QString SentenciaCrearTablaSnapshot()
{
    return QStringList{
        QStringLiteral("IF OBJECT_ID('dbo.V_AV_AzeciosSnapshot','U') IS NULL"), QStringLiteral("BEGIN"),
        QStringLiteral(
            " CREATE TABLE dbo.V_AV_AzeciosSnapshot (Id INT IDENTITY(1,1) NOT NULL CONSTRAINT "
            "PK_V_AV_AzeciosSnapshot PRIMARY KEY, Transmision INT NOT NULL, FechaHora DATETIME NOT NULL "
            "CONSTRAINT "
            "DF_V_AV_AzeciosSnapshot_FechaHora DEFAULT (GETDATE()), IdArticulo NVARCHAR(25) NOT NULL, "
            "IdLista "
            "NVARCHAR(4) NOT NULL, TipoLista NVARCHAR(4) NOT NULL, Costo MONEY NULL, Impuestos MONEY NULL, "
            "Precio1 "
            "MONEY NULL, Precio2 MONEY NULL, Precio3 MONEY NULL, Precio4 MONEY NULL, Precio5 MONEY NULL, "
            "Precio6 "
            "MONEY NULL, Precio7 MONEY NULL, Precio8 MONEY NULL, Utilidad FLOAT NULL, TasaIVA FLOAT NULL, "
            "FhUltimoCosto DATETIME NULL, Usuario NVARCHAR(50) NULL, Texto NVARCHAR(255) NULL, IdFila INT "
            "NULL, Version BIGINT NULL, ActualizaBase SMALLINT NULL, ") +
            definicionDescriptivas(QStringLiteral("NVARCHAR(255)"), QStringLiteral("FLOAT")) +
            QLatin1Char(')'),
        QStringLiteral(
            " CREATE INDEX IX_V_AV_AzeciosSnapshot_Transmision ON dbo.V_AV_AzeciosSnapshot (Transmision, "
            "IdArticulo)"),
        QStringLiteral("END")}
        .join(kCrLf);
}

// A table made before the copies kept the article's remark and the draft's name: the column is
// added, and its copies (Texto NULL) restore neither.
const QString kAgregarTexto = QStringLiteral("ALTER TABLE V_AV_AzeciosSnapshot ADD Texto NVARCHAR(255) NULL");

QString SentenciaColumnasVersionSnapshot()
{
    return QStringLiteral("IF COL_LENGTH('dbo.V_AV_AzeciosSnapshot','IdFila') IS NULL ALTER TABLE "
                          "dbo.V_AV_AzeciosSnapshot ADD IdFila INT NULL, Version BIGINT NULL");
}

// A table made before the copies kept a purchase row's ActualizaBase: the column is added, and its
// copies (NULL) leave the row's as it is.
const QString kAgregarActualizaBase =
    QStringLiteral("IF COL_LENGTH('dbo.V_AV_AzeciosSnapshot','ActualizaBase') IS NULL ALTER TABLE "
                   "dbo.V_AV_AzeciosSnapshot ADD ActualizaBase SMALLINT NULL");
// A table made before the copies kept the article's descriptive columns: they are added with their
// marker, and its copies (marker NULL) leave those columns as they are.
const QString kAgregarDescriptivas =
    QStringLiteral("IF COL_LENGTH('dbo.V_AV_AzeciosSnapshot','") + QLatin1String(kSnapshotConDatos) +
    QStringLiteral("') IS NULL ALTER TABLE dbo.V_AV_AzeciosSnapshot ADD ") +
    definicionDescriptivas(QStringLiteral("NVARCHAR(255)"), QStringLiteral("FLOAT"));

namespace {

// The program's own tables the embedded database holds (lower case), with their definitions, read
// once per call.
std::vector<std::pair<QString, QString>> tablasPropias()
{
    ado::Connection& cn = gDB().gCnn;
    const ado::BatchResult r = cn.executeNative(
        QStringLiteral("SELECT lower(name), sql FROM sqlite_master WHERE type = 'table' AND lower(name) IN "
                       "('v_av_azeciossnapshot', 'v_av_azeciosgrabados', 'v_av_azeciosanuladas', "
                       "'v_av_azeciostramos', 'v_av_azeciosajenos')"));
    std::vector<std::pair<QString, QString>> tablas;
    if (r.rows)
        for (const auto& fila : r.rows->rows)
            tablas.emplace_back(fila.at(0).toString(), fila.at(1).toString());
    return tablas;
}

bool tiene(const std::vector<std::pair<QString, QString>>& tablas, const QString& nombre)
{
    for (const auto& [tabla, sql] : tablas)
        if (tabla == nombre)
            return true;
    return false;
}

QString textoSqlite(int largo)
{
    return QStringLiteral("nvarchar(%1) COLLATE ").arg(largo) + QLatin1String(ado::kSqlServerCollation);
}

// The snapshot table on the embedded database: written by the run at every stretch, with values
// taken from the checked columns of the rows it copies (no checks nor fix-ups of its own), the same
// types and comparison as the translator gives the server's table.
QString snapshotSqlite(const QString& nombre)
{
    return QStringLiteral(
               "CREATE TABLE %1 (Id INTEGER NOT NULL CONSTRAINT PK_V_AV_AzeciosSnapshot PRIMARY KEY "
               "AUTOINCREMENT, Transmision int NOT NULL, FechaHora datetime NOT NULL DEFAULT "
               "(datetime('now','localtime')), IdArticulo %2 NOT NULL, IdLista %3 NOT NULL, TipoLista %3 NOT "
               "NULL, "
               "Costo money NULL, Impuestos money NULL, Precio1 money NULL, Precio2 money NULL, Precio3 "
               "money "
               "NULL, Precio4 money NULL, Precio5 money NULL, Precio6 money NULL, Precio7 money NULL, "
               "Precio8 "
               "money NULL, Utilidad float NULL, TasaIVA float NULL, FhUltimoCosto datetime NULL, Usuario %4 "
               "NULL, Texto %5 NULL, IdFila int NULL, Version bigint NULL, ActualizaBase smallint NULL, %6)")
        .arg(nombre, textoSqlite(25), textoSqlite(4), textoSqlite(50), textoSqlite(255),
             definicionDescriptivas(textoSqlite(255), QStringLiteral("float")));
}

const QString kIndiceSnapshot = QStringLiteral(
    "CREATE INDEX IX_V_AV_AzeciosSnapshot_Transmision ON V_AV_AzeciosSnapshot (Transmision, IdArticulo)");

// An earlier snapshot table (made by the translator, with its checks and fix-ups, or without the
// newer columns) is made again in the current form, its rows and their ids kept, in one transaction.
void rehacerSnapshot(const QString& sql)
{
    ado::Connection& cn = gDB().gCnn;
    const bool actual = !sql.contains(QLatin1String("CK_LEN_")) && sql.contains(QLatin1String("Version")) &&
                        sql.contains(QLatin1String("ActualizaBase")) &&
                        sql.contains(QLatin1String(kSnapshotConDatos));
    if (actual)
        return;
    QStringList columnas;
    const ado::BatchResult r =
        cn.executeNative(QStringLiteral("SELECT name FROM pragma_table_info('V_AV_AzeciosSnapshot')"));
    if (r.rows)
        for (const auto& fila : r.rows->rows)
            columnas << fila.at(0).toString();
    const QString lista = columnas.join(QLatin1Char(','));
    const bool propia = cn.transactionLevel() == 0;
    if (propia && !cn.beginTrans()) {
        cn.errors().clear();
        return;
    }
    for (const QString& paso :
         {snapshotSqlite(QStringLiteral("V_AV_AzeciosSnapshot_Nueva")),
          QStringLiteral("INSERT INTO V_AV_AzeciosSnapshot_Nueva (%1) SELECT %1 FROM V_AV_AzeciosSnapshot")
              .arg(lista),
          QStringLiteral("DROP TABLE V_AV_AzeciosSnapshot"),
          QStringLiteral("ALTER TABLE V_AV_AzeciosSnapshot_Nueva RENAME TO V_AV_AzeciosSnapshot"),
          kIndiceSnapshot}) {
        if (cn.errors().count() == 0)
            cn.executeNative(paso);
    }
    if (cn.errors().count() > 0) {
        if (propia)
            cn.rollbackTrans();
    } else if (propia) {
        cn.commitTrans();
    }
    cn.errors().clear();
    // Its index by the numbers its codes stand for, as the other tables that name articles.
    ensureEmbeddedIndexes(cn);
}

// A table of the program's own, made when missing from its SQL Server batch: on the embedded
// database the statements inside BEGIN .. END, one by one (the translator takes no conditional
// block), or the table's own definition in SQLite's terms.
void crearTablaPropia(const QString& tabla, const QString& lote,
                      const std::vector<std::pair<QString, QString>>& existentes)
{
    DB_Dll& db = gDB();
    if (!enSqlite()) {
        db.EjecutaConsultaSQL(lote);
        db.gCnn.errors().clear();
        return;
    }
    if (tiene(existentes, tabla.toLower()))
        return;
    ado::Connection& cn = db.gCnn;
    if (tabla == QLatin1String("V_AV_AzeciosGrabados")) {
        // Kept for the receptions of the version before, which recorded what they wrote in it: one
        // tree keyed as the server's clustered key.
        cn.executeNative(
            QStringLiteral(
                "CREATE TABLE V_AV_AzeciosGrabados (Transmision int NOT NULL, IdArticulo %1 NOT NULL, "
                "IdLista %2 NOT NULL, TipoLista %2 NOT NULL, Articulo %1 NOT NULL, IdFila int NULL, Costo "
                "money NULL, Impuestos money NULL, Precio1 money NULL, Precio2 money NULL, Precio3 money "
                "NULL, Precio4 money NULL, Precio5 money NULL, Precio6 money NULL, Precio7 money NULL, "
                "Precio8 money NULL, Utilidad float NULL, TasaIVA float NULL, FhUltimoCosto datetime NULL, "
                "Texto %3 NULL, Descripcion %4 NULL, Ajeno bit NOT NULL DEFAULT 0, Quedo bit NOT NULL "
                "DEFAULT 0, CONSTRAINT PK_V_AV_AzeciosGrabados PRIMARY KEY (IdArticulo, IdLista, TipoLista, "
                "Transmision)) WITHOUT ROWID")
                .arg(textoSqlite(25), textoSqlite(4), textoSqlite(255), textoSqlite(100)));
    } else if (tabla == QLatin1String("V_AV_AzeciosTramos")) {
        // One row a stretch of a reception: the version it gave, and the article IDs it created.
        cn.executeNative(QStringLiteral(
            "CREATE TABLE V_AV_AzeciosTramos (Version INTEGER NOT NULL PRIMARY KEY, Transmision int NOT "
            "NULL, "
            "ArticuloDesde int NULL, ArticuloHasta int NULL, FechaHora datetime NOT NULL DEFAULT "
            "(datetime('now','localtime')))"));
        cn.executeNative(
            QStringLiteral("CREATE INDEX IX_V_AV_AzeciosTramos_Transmision ON V_AV_AzeciosTramos "
                           "(Transmision, Version)"));
        cn.executeNative(QStringLiteral("CREATE INDEX IX_V_AV_AzeciosTramos_Articulo ON V_AV_AzeciosTramos "
                                        "(ArticuloHasta, ArticuloDesde)"));
    } else if (tabla == QLatin1String("V_AV_AzeciosAnulacionNombres")) {
        cn.executeNative(QStringLiteral(
            "CREATE TABLE V_AV_AzeciosAnulacionNombres (Transmision int NOT NULL, Clase int NOT NULL, Cuenta "
            "int NOT NULL, Nombres TEXT NULL, Claves TEXT NULL, PRIMARY KEY (Transmision, Clase))"));
    } else if (tabla == QLatin1String("V_AV_AzeciosAjenos")) {
        cn.executeNative(
            QStringLiteral("CREATE TABLE V_AV_AzeciosAjenos (Fila INTEGER NOT NULL, Transmision int NOT "
                           "NULL, PRIMARY KEY (Fila, Transmision)) WITHOUT ROWID"));
    } else {
        const QStringList partes = lote.split(kCrLf);
        for (int i = 2; i + 1 < partes.size(); ++i)
            db.EjecutaConsultaSQL(partes.at(i));
    }
    db.gCnn.errors().clear();
}

} // namespace

void CrearTablaSnapshot()
{
    DB_Dll& db = gDB();
    // The rows' versions, which tell a reception's undo who wrote a row last, begin here on a
    // database made by an earlier version.
    if (enSqlite())
        ensureChangeRecord(db.gCnn);
    const std::vector<std::pair<QString, QString>> existentes =
        enSqlite() ? tablasPropias() : std::vector<std::pair<QString, QString>>();
    db.gCnn.errors().clear();
    if (enSqlite()) {
        bool existe = false;
        for (const auto& [tabla, sql] : existentes)
            if (tabla == QLatin1String("v_av_azeciossnapshot")) {
                existe = true;
                rehacerSnapshot(sql);
            }
        if (!existe) {
            db.gCnn.executeNative(snapshotSqlite(QStringLiteral("V_AV_AzeciosSnapshot")));
            db.gCnn.executeNative(kIndiceSnapshot);
        }
    } else {
        db.EjecutaConsultaSQL(SentenciaCrearTablaSnapshot());
        db.gCnn.errors().clear();
        db.EjecutaConsultaSQL(QStringLiteral("IF COL_LENGTH('dbo.V_AV_AzeciosSnapshot','Texto') IS NULL ") +
                              kAgregarTexto);
        db.gCnn.errors().clear();
        db.EjecutaConsultaSQL(SentenciaColumnasVersionSnapshot());
        db.gCnn.errors().clear();
        db.EjecutaConsultaSQL(kAgregarActualizaBase);
        db.gCnn.errors().clear();
        db.EjecutaConsultaSQL(kAgregarDescriptivas);
    }
    db.gCnn.errors().clear();
    // What the receptions wrote, and the undos' record, beside the copies.
    crearTablaPropia(QStringLiteral("V_AV_AzeciosGrabados"), SentenciaCrearTablaGrabados(), existentes);
    crearTablaPropia(QStringLiteral("V_AV_AzeciosAnuladas"), SentenciaCrearTablaAnuladas(), existentes);
    crearTablaPropia(QStringLiteral("V_AV_AzeciosTramos"), SentenciaCrearTablaTramos(), existentes);
    crearTablaPropia(QStringLiteral("V_AV_AzeciosAjenos"), SentenciaCrearTablaAjenos(), existentes);
    crearTablaPropia(QStringLiteral("V_AV_AzeciosAnulacionNombres"), SentenciaCrearTablaNombresAnulacion(),
                     existentes);
    // What an undo gave back without checking who wrote it last, by the row's version (the embedded
    // database keeps versions; the server none).
    if (enSqlite()) {
        db.gCnn.executeNative(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS V_AV_AzeciosDevueltasSinComprobar (Fila INTEGER NOT NULL PRIMARY "
            "KEY, Version INTEGER NOT NULL, Transmision int NOT NULL)"));
        db.gCnn.errors().clear();
    }
}

QString SentenciaSnapshotArticulo(int Transmision, const QString& IdArticulo)
{
    const QString n = QString::number(Transmision);
    const QString id = texto(IdArticulo);
    const QString usuario = texto(gUsuarioSistema.trimmed().left(50));
    // The server's batch: the versions are the embedded database's.
    const bool versiones = false;
    return QStringList{
        QStringLiteral("IF NOT EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot WHERE Transmision = ") + n +
            QStringLiteral(" AND IdArticulo = ") + id + QLatin1Char(')'),
        QStringLiteral("BEGIN"),
        kColumnasSnapshot,
        copiaArticulo(n, id, usuario, versiones),
        kColumnasSnapshot,
        copiaPrecios(n,
                     CondicionCodigoDeTexto(QStringLiteral("IDARTICULO"), QStringLiteral("V_MA_ARTICULOS"),
                                            QStringLiteral("IDARTICULO"), IdArticulo, kAnchoArticulo),
                     usuario, versiones),
        kColumnasSnapshot,
        copiaBorradores(n,
                        CondicionCodigoDeTexto(QStringLiteral("IDARTICULO"), QStringLiteral("V_MA_ARTICULOS"),
                                               QStringLiteral("IDARTICULO"), IdArticulo, kAnchoArticulo),
                        usuario, versiones),
        QStringLiteral("END")}
        .join(kCrLf);
}

QString GuardarSnapshotArticulo(int Transmision, const QString& IdArticulo, bool soloGuardado)
{
    if (IdArticulo.trimmed().isEmpty() || Transmision <= 0)
        return QString();
    DB_Dll& db = gDB();
    db.gCnn.errors().clear();
    QString error;
    const auto anotar = [&] {
        if (error.isEmpty() && db.gCnn.errors().count() > 0)
            error = explainedError(db.gCnn.errors().first(), QString(), ErrorLayout::OneLine);
    };
    if (enSqlite()) {
        // The existence test first, then the copies, with the values bound: the same texts serve
        // every article.
        const QString usuario = gUsuarioSistema.trimmed().left(50);
        const Valores valores{Transmision, usuario, IdArticulo};
        ado::Recordset rs;
        AbrirConValores(kCopiaHecha, {Transmision, IdArticulo}, rs);
        const bool existe = rs.state() != ado::adStateClosed && !rs.eof();
        if (!existe) {
            static const QString n = QStringLiteral("?");
            const bool versiones = VersionesDisponibles();
            const QString& ligados = preciosLigados(soloGuardado);
            // The copies in one statement: the article's row first, then its price-list rows and
            // its drafts, as the statements one by one write them. A statement that fails leaves
            // nothing behind, so on a failure of the row's data the statements run one by one and
            // leave what they leave; a fault of the database itself is the first one's as well.
            static const std::array<QString, 4> juntas = [] {
                std::array<QString, 4> r;
                for (const bool solo : {false, true})
                    for (const bool conVersiones : {false, true})
                        r[(solo ? 1 : 0) + (conVersiones ? 2 : 0)] =
                            kColumnasSnapshot + copiaArticulo(n, n, n, conVersiones) +
                            QStringLiteral(" UNION ALL") +
                            copiaPrecios(n, preciosLigados(solo), n, conVersiones) +
                            QStringLiteral(" UNION ALL") +
                            copiaBorradores(n, preciosLigados(solo), n, conVersiones);
                return r;
            }();
            EjecutarConValores(juntas[(soloGuardado ? 1 : 0) + (versiones ? 2 : 0)],
                               valoresCopia(Transmision, usuario, IdArticulo, soloGuardado));
            if (db.gCnn.errors().count() > 0 && ado::databaseFault(db.gCnn.errors())) {
                anotar();
            } else if (db.gCnn.errors().count() > 0) {
                db.gCnn.errors().clear();
                EjecutarConValores(kColumnasSnapshot + copiaArticulo(n, n, n, versiones), valores);
                anotar();
                Valores delArticulo{Transmision, usuario};
                for (ado::Value& c : ValoresCodigoDe(IdArticulo, kAnchoArticulo, soloGuardado))
                    delArticulo.push_back(std::move(c));
                if (error.isEmpty()) {
                    EjecutarConValores(kColumnasSnapshot + copiaPrecios(n, ligados, n, versiones),
                                       delArticulo);
                    anotar();
                }
                if (error.isEmpty()) {
                    EjecutarConValores(kColumnasSnapshot + copiaBorradores(n, ligados, n, versiones),
                                       delArticulo);
                    anotar();
                }
            }
        }
    } else {
        db.EjecutaConsultaSQL(SentenciaSnapshotArticulo(Transmision, IdArticulo));
        anotar();
    }
    db.gCnn.errors().clear();
    return error;
}

QString CondicionCopiaFilaPrecios(const QString& alias)
{
    return alias + QStringLiteral(".IdLista <> '' AND ") + alias + QStringLiteral(".TipoLista NOT IN ('") +
           QLatin1String(kSnapshotBorrador) + QStringLiteral("','") + QLatin1String(kSnapshotBorradorNuevo) +
           QStringLiteral("','") + QLatin1String(kSnapshotFilaCompraNueva) + QStringLiteral("','") +
           QLatin1String(kSnapshotFilaVentaNueva) + QStringLiteral("')");
}

QString AnotarFilaCreada(int Transmision, const QString& IdArticulo, const QString& IdLista,
                         const QString& tipo, bool enEspera)
{
    // A row without a list code would read as the article's own copy.
    if (Transmision <= 0 || IdArticulo.trimmed().isEmpty() || IdLista.trimmed().isEmpty())
        return QString();
    DB_Dll& db = gDB();
    db.gCnn.errors().clear();
    // The note names the row by its codes and its ID; the row's version is the reception's own.
    static const QString fila =
        QStringLiteral(" SELECT ?, IDARTICULO, IDLISTA, ?, ?, ID FROM V_MA_PRECIOS WHERE IDARTICULO = ? AND "
                       "IDLISTA = ? AND TIPOLISTA = ?");
    static const QString directa =
        QStringLiteral(
            "INSERT INTO V_AV_AzeciosSnapshot (Transmision, IdArticulo, IdLista, TipoLista, Usuario, "
            "IdFila)") +
        fila;
    static const QString esperando =
        QStringLiteral("INSERT INTO ") + kTablaEspera +
        QStringLiteral(" (Transmision, IdArticulo, IdLista, TipoLista, Usuario, IdFila, FechaHora)") +
        QString(fila).replace(QStringLiteral(", ID FROM"), QStringLiteral(", ID, GETDATE() FROM"));
    // A draft's note holds what the reception wrote into it, so that its undo deletes it only while
    // nobody has changed it since.
    static const QString borrador =
        QStringLiteral(" SELECT ?, IDARTICULO, idLista, ?, costo, Precio4, ISNULL(Nombre,''), ?, ID FROM "
                       "V_MA_PRECIOS_BORRADOR WHERE IDARTICULO = ? AND TIPOLISTA = 'V' AND idLista = ?");
    static const QString borradorDirecto =
        QStringLiteral(
            "INSERT INTO V_AV_AzeciosSnapshot (Transmision, IdArticulo, IdLista, TipoLista, Costo, "
            "Precio4, Texto, Usuario, IdFila)") +
        borrador;
    static const QString borradorEsperando =
        QStringLiteral("INSERT INTO ") + kTablaEspera +
        QStringLiteral(
            " (Transmision, IdArticulo, IdLista, TipoLista, Costo, Precio4, Texto, Usuario, IdFila, "
            "FechaHora)") +
        QString(borrador).replace(QStringLiteral(", ID FROM"), QStringLiteral(", ID, GETDATE() FROM"));
    const QString nota = QStringLiteral("N") + tipo;
    const QString usuario = gUsuarioSistema.trimmed().left(50);
    if (tipo == QLatin1String(kSnapshotBorrador))
        EjecutarConValores(enEspera ? borradorEsperando : borradorDirecto,
                           {Transmision, nota, usuario, IdArticulo, IdLista});
    else
        EjecutarConValores(enEspera ? esperando : directa,
                           {Transmision, nota, usuario, IdArticulo, IdLista, tipo});
    const QString error = explainedFirstError(db.gCnn.errors(), QString(), QString(), ErrorLayout::OneLine);
    // A fault of the database itself is left for the caller to see.
    if (!ado::databaseFault(db.gCnn.errors()))
        db.gCnn.errors().clear();
    return error;
}

// --- The reception's versions -------------------------------------------------------------

bool VersionesDisponibles()
{
    if (!enSqlite())
        return false;
    ado::Connection& cn = gDB().gCnn;
    const ado::ErrorList antes = cn.errors();
    const ado::BatchResult r = cn.executeNative(
        QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN ('%1', '%2', "
                       "'V_AV_AzeciosTramos', 'V_AV_AzeciosAjenos')")
            .arg(QLatin1String(kVersionCounterTable), QLatin1String(kVersionTable)));
    const bool hay = cn.errors().count() == antes.count() && r.rows && !r.rows->rows.empty() &&
                     r.rows->rows.front().front().toInt64() == 4;
    cn.errors().restore(antes);
    return hay;
}

QString AbrirVersionesRecepcion(int Transmision)
{
    gAbiertas = {};
    if (Transmision <= 0)
        return QString();
    ado::Connection& cn = gDB().gCnn;
    cn.errors().clear();
    const QString contador = QLatin1String(kVersionCounterTable);
    cn.executeNative(QStringLiteral("UPDATE ") + contador +
                     QStringLiteral(" SET Ultima = Ultima + 1 WHERE Clave = 1"));
    const ado::BatchResult r =
        cn.executeNative(QStringLiteral("SELECT Ultima, IFNULL((SELECT MAX(ID) FROM V_MA_ARTICULOS), 0) "
                                        "FROM ") +
                         contador + QStringLiteral(" WHERE Clave = 1"));
    if (cn.errors().count() > 0 || !r.rows || r.rows->rows.empty())
        return cn.errors().count() > 0 ? tomarError()
                                       : QStringLiteral("No se pudo abrir la version de la recepcion.");
    const ado::Value version = r.rows->rows.front().at(0);
    cn.executeNative(
        QStringLiteral("INSERT INTO V_AV_AzeciosTramos (Version, Transmision, ArticuloDesde) VALUES "
                       "(?, ?, ?)"),
        {version, ado::Value(Transmision), r.rows->rows.front().at(1)});
    if (cn.errors().count() == 0)
        gAbiertas = {Transmision, version.toInt64()};
    return tomarError();
}

QString CerrarVersionesRecepcion()
{
    if (gAbiertas.transmision == 0)
        return QString();
    const VersionesAbiertas abiertas = std::exchange(gAbiertas, {});
    ado::Connection& cn = gDB().gCnn;
    cn.errors().clear();
    cn.executeNative(
        QStringLiteral("UPDATE V_AV_AzeciosTramos SET ArticuloHasta = IFNULL((SELECT MAX(ID) FROM "
                       "V_MA_ARTICULOS), 0) WHERE Version = ?"),
        {static_cast<std::int64_t>(abiertas.version)});
    cn.executeNative(QStringLiteral("UPDATE ") + QLatin1String(kVersionCounterTable) +
                     QStringLiteral(" SET Ultima = Ultima + 1 WHERE Clave = 1"));
    return tomarError();
}

int RecepcionConVersionesAbiertas()
{
    return gAbiertas.transmision;
}

void OlvidarVersionesRecepcion()
{
    gAbiertas = {};
    gDudosas.clear();
}

QString SentenciaCrearTablaTramos()
{
    return QStringList{
        QStringLiteral("IF OBJECT_ID('dbo.V_AV_AzeciosTramos','U') IS NULL"),
        QStringLiteral("BEGIN"),
        QStringLiteral(" CREATE TABLE dbo.V_AV_AzeciosTramos (Version BIGINT NOT NULL CONSTRAINT "
                       "PK_V_AV_AzeciosTramos PRIMARY KEY, Transmision INT NOT NULL, ArticuloDesde INT NULL, "
                       "ArticuloHasta INT NULL, FechaHora DATETIME NOT NULL CONSTRAINT "
                       "DF_V_AV_AzeciosTramos_FechaHora DEFAULT (GETDATE()))"),
        QStringLiteral(
            " CREATE INDEX IX_V_AV_AzeciosTramos_Transmision ON dbo.V_AV_AzeciosTramos (Transmision, "
            "Version)"),
        QStringLiteral(
            " CREATE INDEX IX_V_AV_AzeciosTramos_Articulo ON dbo.V_AV_AzeciosTramos (ArticuloHasta, "
            "ArticuloDesde)"),
        QStringLiteral("END")}
        .join(kCrLf);
}

QString SentenciaCrearTablaAjenos()
{
    return QStringList{
        QStringLiteral("IF OBJECT_ID('dbo.V_AV_AzeciosAjenos','U') IS NULL"), QStringLiteral("BEGIN"),
        QStringLiteral(
            " CREATE TABLE dbo.V_AV_AzeciosAjenos (Fila BIGINT NOT NULL, Transmision INT NOT NULL, "
            "CONSTRAINT PK_V_AV_AzeciosAjenos PRIMARY KEY (Fila, Transmision))"),
        QStringLiteral("END")}
        .join(kCrLf);
}

QString SentenciaCrearTablaGrabados()
{
    return QStringList{
        QStringLiteral("IF OBJECT_ID('dbo.V_AV_AzeciosGrabados','U') IS NULL"), QStringLiteral("BEGIN"),
        QStringLiteral(
            " CREATE TABLE dbo.V_AV_AzeciosGrabados (Transmision INT NOT NULL, IdArticulo NVARCHAR(25) NOT "
            "NULL, IdLista NVARCHAR(4) NOT NULL, TipoLista NVARCHAR(4) NOT NULL, Articulo NVARCHAR(25) NOT "
            "NULL, IdFila INT NULL, Costo MONEY NULL, Impuestos MONEY NULL, Precio1 MONEY NULL, Precio2 "
            "MONEY "
            "NULL, Precio3 MONEY NULL, Precio4 MONEY NULL, Precio5 MONEY NULL, Precio6 MONEY NULL, Precio7 "
            "MONEY NULL, Precio8 MONEY NULL, Utilidad FLOAT NULL, TasaIVA FLOAT NULL, FhUltimoCosto DATETIME "
            "NULL, Texto NVARCHAR(255) NULL, Descripcion NVARCHAR(100) NULL, Ajeno BIT NOT NULL CONSTRAINT "
            "DF_V_AV_AzeciosGrabados_Ajeno DEFAULT (0), Quedo BIT NOT NULL CONSTRAINT "
            "DF_V_AV_AzeciosGrabados_Quedo DEFAULT (0), CONSTRAINT PK_V_AV_AzeciosGrabados PRIMARY KEY "
            "(IdArticulo, IdLista, TipoLista, Transmision))"),
        QStringLiteral("END")}
        .join(kCrLf);
}

QString SentenciaCrearTablaNombresAnulacion()
{
    return QStringList{
        QStringLiteral("IF OBJECT_ID('dbo.V_AV_AzeciosAnulacionNombres','U') IS NULL"),
        QStringLiteral("BEGIN"),
        QStringLiteral(
            " CREATE TABLE dbo.V_AV_AzeciosAnulacionNombres (Transmision INT NOT NULL, Clase INT "
            "NOT NULL, Cuenta INT NOT NULL, Nombres NVARCHAR(MAX) NULL, Claves NVARCHAR(MAX) NULL, "
            "CONSTRAINT PK_V_AV_AzeciosAnulacionNombres PRIMARY KEY (Transmision, Clase))"),
        QStringLiteral("END")}
        .join(kCrLf);
}

QString SentenciaCrearTablaAnuladas()
{
    return QStringList{
        QStringLiteral("IF OBJECT_ID('dbo.V_AV_AzeciosAnuladas','U') IS NULL"), QStringLiteral("BEGIN"),
        QStringLiteral(" CREATE TABLE dbo.V_AV_AzeciosAnuladas (Transmision INT NOT NULL "
                       "CONSTRAINT PK_V_AV_AzeciosAnuladas PRIMARY KEY, FechaHora DATETIME NOT "
                       "NULL CONSTRAINT DF_V_AV_AzeciosAnuladas_FechaHora DEFAULT (GETDATE()), "
                       "Usuario NVARCHAR(50) NULL)"),
        QStringLiteral("END")}
        .join(kCrLf);
}

namespace {

// The rows of one article, each with its table's kind and its ID, in SQLite's own terms: its own row
// (bound with its code), then its price-list rows and its drafts (bound with ValoresCodigoDe twice),
// as the copy takes them.
const QString& filasDeArticulo()
{
    static const QString filas = [] {
        const QString precios = CondicionCodigoDe(
            QStringLiteral("IDARTICULO"), QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("IDARTICULO"));
        return QStringLiteral(
                   "SELECT 1 AS Clase, ID AS IdFila, IDARTICULO AS IdArticulo, '' AS IdLista, '' AS "
                   "TipoLista FROM V_MA_ARTICULOS WHERE IDARTICULO = ? UNION ALL SELECT 2, ID, "
                   "IDARTICULO, IFNULL(IDLISTA,''), IFNULL(TIPOLISTA,'') FROM V_MA_PRECIOS WHERE ") +
               precios + QStringLiteral(" UNION ALL SELECT 3, ID, IDARTICULO, idLista, '") +
               QLatin1String(kSnapshotBorrador) + QStringLiteral("' FROM V_MA_PRECIOS_BORRADOR WHERE ") +
               precios + QStringLiteral(" AND TIPOLISTA = 'V'");
    }();
    return filas;
}

Valores valoresFilas(const QString& IdArticulo)
{
    Valores v{IdArticulo};
    for (int tabla = 0; tabla < 2; ++tabla)
        for (ado::Value& c : ValoresCodigoDe(IdArticulo, kAnchoArticulo))
            v.push_back(std::move(c));
    return v;
}

// The version of a row of the article (z) is the reception's: given while its versions were open.
QString deLaRecepcion(const QString& version)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM V_AV_AzeciosTramos T WHERE T.Version = ") + version +
           QStringLiteral(" AND T.Transmision = ?)");
}

} // namespace

bool RegistroDisponible()
{
    return VersionesDisponibles();
}

QString GrabarEscritos(int Transmision, const std::vector<ArticuloGrabado>& articulos)
{
    if (Transmision <= 0 || articulos.empty() || !enSqlite())
        return QString();
    ado::Connection& cn = gDB().gCnn;
    cn.errors().clear();
    // An article others wrote between two stretches: what the reception left there is not all its own.
    static const QString ajeno = QStringLiteral("INSERT OR IGNORE INTO V_AV_AzeciosAjenos (Fila, "
                                                "Transmision) SELECT ID * 4 + 1, ? FROM V_MA_ARTICULOS "
                                                "WHERE IDARTICULO = ?");
    for (const ArticuloGrabado& a : articulos)
        if (a.ajeno && cn.errors().count() == 0)
            cn.executeNative(ajeno, {Transmision, a.idArticulo});
    return tomarError();
}

bool EscritoVigente(int Transmision, const QString& IdArticulo, QString& error)
{
    // A row of the article that holds neither a version of the reception's nor the one it had when
    // the reception copied it was written by someone else since.
    static const QString sql =
        QStringLiteral("SELECT CASE WHEN EXISTS (SELECT 1 FROM (") + filasDeArticulo() +
        QStringLiteral(") z LEFT JOIN ") + QLatin1String(kVersionTable) +
        QStringLiteral(" V ON V.Fila = z.IdFila * 4 + z.Clase WHERE NOT ") +
        deLaRecepcion(QStringLiteral("V.Version")) +
        QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot S WHERE S.Transmision = ? AND "
                       "S.IdArticulo = z.IdArticulo AND S.IdFila = z.IdFila AND S.IdLista = z.IdLista AND "
                       "S.TipoLista = z.TipoLista AND S.Version IS V.Version)) THEN 0 ELSE 1 END");
    ado::Connection& cn = gDB().gCnn;
    cn.errors().clear();
    Valores v = valoresFilas(IdArticulo);
    v.insert(v.end(), {Transmision, Transmision});
    const ado::BatchResult r = cn.executeNative(sql, v);
    const bool leido = cn.errors().count() == 0 && r.rows && !r.rows->rows.empty();
    const bool vigente = leido && r.rows->rows.front().front().toInt64() == 1;
    error = leido ? QString() : tomarError();
    if (!leido && error.isEmpty())
        error = QStringLiteral("No se pudo leer lo que la recepcion grabo del articulo.");
    return vigente;
}

} // namespace corvina::pricing
