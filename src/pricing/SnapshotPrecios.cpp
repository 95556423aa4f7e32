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
#include "pricing/ConsultaParametrizada.h"

#include <array>

namespace corvina::pricing {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString texto(const QString& t)
{
    return SQLValue(ado::Value(t), QStringLiteral("'"));
}

const QString kColumnasSnapshot = QStringLiteral(
    " INSERT INTO V_AV_AzeciosSnapshot (Transmision,IdArticulo,IdLista,TipoLista,Costo,Impuestos,Precio1,"
    "Precio2,Precio3,Precio4,Precio5,Precio6,Precio7,Precio8,Utilidad,TasaIVA,FhUltimoCosto,Usuario,Texto)");

QString copiaArticulo(const QString& n, const QString& id, const QString& usuario)
{
    return QStringLiteral(" SELECT ") + n +
           QStringLiteral(
               ",IDARTICULO,'','',COSTO,IMPUESTOS,PRECIO1,PRECIO2,PRECIO3,PRECIO4,PRECIO5,PRECIO6,PRECIO7,"
               "PRECIO8,UTILIDAD,TASAIVA,FHULTIMOCOSTO,") +
           usuario + QStringLiteral(",ISNULL(OBSERVACIONES,'') FROM V_MA_ARTICULOS WHERE IDARTICULO = ") + id;
}

// The article's price-list rows: `condicion` names them, under the article's code as stored or
// under its other layout while no other article holds that one (the family's other programs may
// write them so, and the run reaches them).
QString copiaPrecios(const QString& n, const QString& condicion, const QString& usuario)
{
    return QStringLiteral(" SELECT ") + n +
           QStringLiteral(
               ",IDARTICULO,ISNULL(IDLISTA,''),ISNULL(TIPOLISTA,''),COSTO,NULL,PRECIO1,PRECIO2,PRECIO3,"
               "PRECIO4,PRECIO5,PRECIO6,PRECIO7,PRECIO8,UTILIDAD,NULL,NULL,") +
           usuario + QStringLiteral(",NULL FROM V_MA_PRECIOS WHERE ") + condicion;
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
QString copiaBorradores(const QString& n, const QString& condicion, const QString& usuario)
{
    return QStringLiteral(" SELECT ") + n + QStringLiteral(",IDARTICULO,IDLISTA,'") +
           QLatin1String(kSnapshotBorrador) +
           QStringLiteral("',COSTO,NULL,NULL,NULL,NULL,PRECIO4,NULL,NULL,NULL,NULL,NULL,NULL,NULL,") +
           usuario + QStringLiteral(",ISNULL(Nombre,'') FROM V_MA_PRECIOS_BORRADOR WHERE ") + condicion +
           QStringLiteral(" AND TIPOLISTA = 'V'");
}

// The article's own copy under the reception (the row the undo restores the article from), bound
// with the reception and the article's code: whoever made it, the article is not copied again.
const QString kCopiaHecha = QStringLiteral(
    "SELECT 1 FROM V_AV_AzeciosSnapshot WHERE Transmision = ? AND IdArticulo = ? AND IdLista = '' AND "
    "TipoLista = ''");

bool enSqlite()
{
    return gDB().gCnn.isOpen() && gDB().gCnn.dialect() == ado::Dialect::SqlServerOnSqlite;
}

// The rows of the articles copied in the open transaction, waiting to be written together: the
// columns of the snapshot's INSERT, in its order, without types (the values are kept exactly as the
// copy read them; the snapshot table's own column types apply when they are written). Orden keeps
// the order the rows were read in, which is the order their ids follow; Copia names the article
// whose copy a row is (a draft's row may hold the other layout of its code), and is empty for the
// notes of rows the reception created.
const QString kTablaEspera = QStringLiteral("#AzeciosSnapshotEspera");
const QString kColumnasEspera = QStringLiteral(
    "Transmision,FechaHora,IdArticulo,IdLista,TipoLista,Costo,Impuestos,Precio1,Precio2,Precio3,Precio4,"
    "Precio5,Precio6,Precio7,Precio8,Utilidad,TasaIVA,FhUltimoCosto,Usuario,Texto");

// The first error the statements left ("" when none); the list is left empty.
QString tomarError()
{
    ado::Connection& cn = gDB().gCnn;
    const QString error = explainedFirstError(cn.errors(), QString(), QString(), ErrorLayout::OneLine);
    cn.errors().clear();
    return error;
}

} // namespace

bool PrepararSnapshotEnEspera()
{
    DB_Dll& db = gDB();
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
        cn.executeNative(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS \"") + kTablaEspera +
                         QStringLiteral("\" (Orden INTEGER PRIMARY KEY,Copia,") + kColumnasEspera +
                         QLatin1Char(')'));
        cn.executeNative(QStringLiteral("DELETE FROM temp.\"") + kTablaEspera + QLatin1Char('"'));
        // The writing statement run once with nothing waiting: a table without the columns (or
        // none at all) shows here, not at a commit.
        sirve = cn.errors().count() == antes.count() && GrabarSnapshotsEnEspera().isEmpty();
    }
    cn.errors().restore(antes);
    return sirve;
}

QString ApartarSnapshotArticulo(int Transmision, const QString& IdArticulo, bool soloGuardado)
{
    gDB().gCnn.errors().clear();
    // The moment is the row's, as the table's default would give it when the row is written.
    static const std::array<QString, 2> sql = [] {
        const QString n = QStringLiteral("?");
        const QString ahora = QStringLiteral("?,?,GETDATE()");
        std::array<QString, 2> r;
        for (const bool solo : {false, true})
            r[solo ? 1 : 0] = QStringLiteral("INSERT INTO ") + kTablaEspera + QStringLiteral(" (Copia,") +
                              kColumnasEspera + QLatin1Char(')') + copiaArticulo(ahora, n, n) +
                              QStringLiteral(" UNION ALL") + copiaPrecios(ahora, preciosLigados(solo), n) +
                              QStringLiteral(" UNION ALL") + copiaBorradores(ahora, preciosLigados(solo), n);
        return r;
    }();
    const QString usuario = gUsuarioSistema.trimmed();
    EjecutarConValores(sql[soloGuardado ? 1 : 0],
                       valoresCopia(Transmision, usuario, IdArticulo, soloGuardado, true));
    return tomarError();
}

QString GrabarSnapshotsEnEspera()
{
    DB_Dll& db = gDB();
    db.gCnn.errors().clear();
    // The existence test of each copy against the table as it was before this statement: the rows of
    // one article go in together, and an article another writer copied under the reception since it
    // was read is left with that copy. The test is made once per article, not once per row it
    // copies (an article has its own row and one for each of its price-list rows).
    static const QString grabar =
        QStringLiteral(" INSERT INTO V_AV_AzeciosSnapshot (") + kColumnasEspera +
        QStringLiteral(") SELECT ") + kColumnasEspera + QStringLiteral(" FROM ") + kTablaEspera +
        QStringLiteral(" E WHERE E.Copia IS NULL OR E.Copia NOT IN (SELECT C.Copia FROM (SELECT DISTINCT "
                       "Transmision, Copia FROM ") +
        kTablaEspera +
        QStringLiteral(" WHERE Copia IS NOT NULL) C WHERE EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot S WHERE "
                       "S.Transmision = C.Transmision AND S.IdArticulo = C.Copia AND S.IdLista = '' AND "
                       "S.TipoLista = '')) ORDER BY Orden");
    static const QString vaciar = QStringLiteral("DELETE FROM ") + kTablaEspera;
    EjecutarConValores(grabar, {});
    if (db.gCnn.errors().count() == 0)
        EjecutarConValores(vaciar, {});
    return tomarError();
}

void DescartarSnapshotsEnEspera()
{
    ado::Connection& cn = gDB().gCnn;
    const ado::ErrorList antes = cn.errors();
    cn.executeNative(QStringLiteral("DELETE FROM temp.\"") + kTablaEspera + QLatin1Char('"'));
    cn.errors().restore(antes);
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
            "FhUltimoCosto DATETIME NULL, Usuario NVARCHAR(50) NULL, Texto NVARCHAR(255) NULL)"),
        QStringLiteral(
            " CREATE INDEX IX_V_AV_AzeciosSnapshot_Transmision ON dbo.V_AV_AzeciosSnapshot (Transmision, "
            "IdArticulo)"),
        QStringLiteral("END")}
        .join(kCrLf);
}

// A table made before the copies kept the article's remark and the draft's name: the column is
// added, and its copies (Texto NULL) restore neither.
const QString kAgregarTexto = QStringLiteral("ALTER TABLE V_AV_AzeciosSnapshot ADD Texto NVARCHAR(255) NULL");

namespace {

// The program's own tables the embedded database holds (lower case), read once per call.
QStringList tablasPropias()
{
    ado::Connection& cn = gDB().gCnn;
    const ado::BatchResult r = cn.executeNative(
        QStringLiteral("SELECT lower(name) FROM sqlite_master WHERE type = 'table' AND lower(name) IN "
                       "('v_av_azeciossnapshot', 'v_av_azeciosgrabados', 'v_av_azeciosanuladas')"));
    QStringList nombres;
    if (r.rows)
        for (const auto& fila : r.rows->rows)
            nombres << fila.at(0).toString();
    return nombres;
}

// A table of the program's own, made when missing from its SQL Server batch: on the embedded
// database the statements inside BEGIN .. END, one by one (the translator takes no conditional
// block).
void crearTablaPropia(const QString& tabla, const QString& lote, const QStringList& existentes)
{
    DB_Dll& db = gDB();
    if (!enSqlite()) {
        db.EjecutaConsultaSQL(lote);
        db.gCnn.errors().clear();
        return;
    }
    if (existentes.contains(tabla.toLower()))
        return;
    if (tabla == QLatin1String("V_AV_AzeciosGrabados")) {
        // Written by the run at every stretch: one tree keyed as the server's clustered key (no
        // rowid), its values taken from the checked columns of the rows it records (no checks of
        // their own), the same types and comparison as the translator gives the snapshot.
        static const QString texto =
            QStringLiteral("nvarchar(%1) COLLATE ") + QLatin1String(ado::kSqlServerCollation);
        db.gCnn.executeNative(
            QStringLiteral(
                "CREATE TABLE V_AV_AzeciosGrabados (Transmision int NOT NULL, IdArticulo %1 NOT NULL, "
                "IdLista %2 NOT NULL, TipoLista %2 NOT NULL, Articulo %1 NOT NULL, IdFila int NULL, Costo "
                "money NULL, Impuestos money NULL, Precio1 money NULL, Precio2 money NULL, Precio3 money "
                "NULL, Precio4 money NULL, Precio5 money NULL, Precio6 money NULL, Precio7 money NULL, "
                "Precio8 money NULL, Utilidad float NULL, TasaIVA float NULL, FhUltimoCosto datetime NULL, "
                "Texto %3 NULL, Descripcion %4 NULL, Ajeno bit NOT NULL DEFAULT 0, Quedo bit NOT NULL "
                "DEFAULT 0, CONSTRAINT PK_V_AV_AzeciosGrabados PRIMARY KEY (IdArticulo, IdLista, TipoLista, "
                "Transmision)) WITHOUT ROWID")
                .arg(texto.arg(25), texto.arg(4), texto.arg(255), texto.arg(100)));
        db.gCnn.errors().clear();
        return;
    }
    const QStringList partes = lote.split(kCrLf);
    for (int i = 2; i + 1 < partes.size(); ++i)
        db.EjecutaConsultaSQL(partes.at(i));
    db.gCnn.errors().clear();
}

} // namespace

void CrearTablaSnapshot()
{
    DB_Dll& db = gDB();
    const QStringList existentes = enSqlite() ? tablasPropias() : QStringList();
    db.gCnn.errors().clear();
    if (enSqlite()) {
        // The conditional block is not taken by the translator: the same table, created when
        // missing, in the SQL Server dialect statement by statement.
        const bool existe = existentes.contains(QStringLiteral("v_av_azeciossnapshot"));
        if (!existe) {
            const QStringList partes = SentenciaCrearTablaSnapshot().split(kCrLf);
            db.EjecutaConsultaSQL(partes.at(2));
            db.EjecutaConsultaSQL(partes.at(3));
        } else {
            const ado::BatchResult columna = db.gCnn.executeNative(
                QStringLiteral("SELECT 1 FROM pragma_table_info('V_AV_AzeciosSnapshot') WHERE upper(name) = "
                               "'TEXTO'"));
            const bool conTexto = columna.rows && !columna.rows->rows.empty();
            db.gCnn.errors().clear();
            if (!conTexto)
                db.EjecutaConsultaSQL(kAgregarTexto);
        }
    } else {
        db.EjecutaConsultaSQL(SentenciaCrearTablaSnapshot());
        db.gCnn.errors().clear();
        db.EjecutaConsultaSQL(QStringLiteral("IF COL_LENGTH('dbo.V_AV_AzeciosSnapshot','Texto') IS NULL ") +
                              kAgregarTexto);
    }
    db.gCnn.errors().clear();
    // What the receptions wrote, and the undos' record, beside the copies.
    crearTablaPropia(QStringLiteral("V_AV_AzeciosGrabados"), SentenciaCrearTablaGrabados(), existentes);
    crearTablaPropia(QStringLiteral("V_AV_AzeciosAnuladas"), SentenciaCrearTablaAnuladas(), existentes);
}

QString SentenciaSnapshotArticulo(int Transmision, const QString& IdArticulo)
{
    const QString n = QString::number(Transmision);
    const QString id = texto(IdArticulo);
    const QString usuario = texto(gUsuarioSistema.trimmed());
    return QStringList{
        QStringLiteral("IF NOT EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot WHERE Transmision = ") + n +
            QStringLiteral(" AND IdArticulo = ") + id + QLatin1Char(')'),
        QStringLiteral("BEGIN"),
        kColumnasSnapshot,
        copiaArticulo(n, id, usuario),
        kColumnasSnapshot,
        copiaPrecios(n,
                     CondicionCodigoDeTexto(QStringLiteral("IDARTICULO"), QStringLiteral("V_MA_ARTICULOS"),
                                            QStringLiteral("IDARTICULO"), IdArticulo, kAnchoArticulo),
                     usuario),
        kColumnasSnapshot,
        copiaBorradores(n,
                        CondicionCodigoDeTexto(QStringLiteral("IDARTICULO"), QStringLiteral("V_MA_ARTICULOS"),
                                               QStringLiteral("IDARTICULO"), IdArticulo, kAnchoArticulo),
                        usuario),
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
        const Valores valores{Transmision, gUsuarioSistema.trimmed(), IdArticulo};
        ado::Recordset rs;
        AbrirConValores(kCopiaHecha, {Transmision, IdArticulo}, rs);
        const bool existe = rs.state() != ado::adStateClosed && !rs.eof();
        if (!existe) {
            static const QString n = QStringLiteral("?");
            const QString& ligados = preciosLigados(soloGuardado);
            // The copies in one statement: the article's row first, then its price-list rows and
            // its drafts, as the statements one by one write them. A statement that fails leaves
            // nothing behind, so on a failure of the row's data the statements run one by one and
            // leave what they leave; a fault of the database itself is the first one's as well.
            static const std::array<QString, 2> juntas = [] {
                std::array<QString, 2> r;
                for (const bool solo : {false, true})
                    r[solo ? 1 : 0] =
                        kColumnasSnapshot + copiaArticulo(n, n, n) + QStringLiteral(" UNION ALL") +
                        copiaPrecios(n, preciosLigados(solo), n) + QStringLiteral(" UNION ALL") +
                        copiaBorradores(n, preciosLigados(solo), n);
                return r;
            }();
            EjecutarConValores(
                juntas[soloGuardado ? 1 : 0],
                valoresCopia(Transmision, gUsuarioSistema.trimmed(), IdArticulo, soloGuardado));
            if (db.gCnn.errors().count() > 0 && ado::databaseFault(db.gCnn.errors())) {
                anotar();
            } else if (db.gCnn.errors().count() > 0) {
                db.gCnn.errors().clear();
                EjecutarConValores(kColumnasSnapshot + copiaArticulo(n, n, n), valores);
                anotar();
                Valores delArticulo{Transmision, gUsuarioSistema.trimmed()};
                for (ado::Value& c : ValoresCodigoDe(IdArticulo, kAnchoArticulo, soloGuardado))
                    delArticulo.push_back(std::move(c));
                if (error.isEmpty()) {
                    EjecutarConValores(kColumnasSnapshot + copiaPrecios(n, ligados, n), delArticulo);
                    anotar();
                }
                if (error.isEmpty()) {
                    EjecutarConValores(kColumnasSnapshot + copiaBorradores(n, ligados, n), delArticulo);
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
    static const QString directa =
        QStringLiteral("INSERT INTO V_AV_AzeciosSnapshot (Transmision, IdArticulo, "
                       "IdLista, TipoLista, Usuario) VALUES (?, ?, ?, ?, ?)");
    static const QString esperando =
        QStringLiteral("INSERT INTO ") + kTablaEspera +
        QStringLiteral(
            " (Transmision, FechaHora, IdArticulo, IdLista, TipoLista, Usuario) VALUES (?, GETDATE(), "
            "?, ?, ?, ?)");
    // A draft's note holds what the reception wrote into it, so that its undo deletes it only while
    // nobody has changed it since.
    static const QString borrador =
        QStringLiteral(" SELECT ?, IDARTICULO, idLista, ?, costo, Precio4, ISNULL(Nombre,''), ? FROM "
                       "V_MA_PRECIOS_BORRADOR WHERE IDARTICULO = ? AND TIPOLISTA = 'V' AND idLista = ?");
    static const QString borradorDirecto =
        QStringLiteral(
            "INSERT INTO V_AV_AzeciosSnapshot (Transmision, IdArticulo, IdLista, TipoLista, Costo, "
            "Precio4, Texto, Usuario)") +
        borrador;
    static const QString borradorEsperando =
        QStringLiteral("INSERT INTO ") + kTablaEspera +
        QStringLiteral(" (Transmision, IdArticulo, IdLista, TipoLista, Costo, Precio4, Texto, Usuario, "
                       "FechaHora)") +
        QString(borrador).replace(QStringLiteral(", ? FROM"), QStringLiteral(", ?, GETDATE() FROM"));
    const QString nota = QStringLiteral("N") + tipo;
    if (tipo == QLatin1String(kSnapshotBorrador))
        EjecutarConValores(enEspera ? borradorEsperando : borradorDirecto,
                           {Transmision, nota, gUsuarioSistema.trimmed(), IdArticulo, IdLista});
    else
        EjecutarConValores(enEspera ? esperando : directa,
                           {Transmision, IdArticulo, IdLista, nota, gUsuarioSistema.trimmed()});
    const QString error = explainedFirstError(db.gCnn.errors(), QString(), QString(), ErrorLayout::OneLine);
    // A fault of the database itself is left for the caller to see.
    if (!ado::databaseFault(db.gCnn.errors()))
        db.gCnn.errors().clear();
    return error;
}

// --- What the reception wrote ------------------------------------------------------------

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

// The record's columns after Transmision, Articulo and Ajeno, in the order the rows of an article
// give them (filasDeArticulo).
const QString kColumnasFila = QStringLiteral(
    "IdArticulo,IdLista,TipoLista,IdFila,Costo,Impuestos,Precio1,Precio2,Precio3,Precio4,Precio5,Precio6,"
    "Precio7,Precio8,Utilidad,TasaIVA,FhUltimoCosto,Texto,Descripcion");

// The rows of one article as the record keeps them, in SQL Server's dialect: its own row (bound with
// its code), then its price-list rows and its drafts (bound with ValoresCodigoDe twice), as the copy
// takes them.
const QString& filasDeArticulo()
{
    static const QString filas = [] {
        const QString precios = CondicionCodigoDe(
            QStringLiteral("IDARTICULO"), QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("IDARTICULO"));
        return QStringLiteral(
                   "SELECT IDARTICULO AS IdArticulo, '' AS IdLista, '' AS TipoLista, ID AS IdFila, COSTO AS "
                   "Costo, IMPUESTOS AS Impuestos, PRECIO1 AS Precio1, PRECIO2 AS Precio2, PRECIO3 AS "
                   "Precio3, "
                   "PRECIO4 AS Precio4, PRECIO5 AS Precio5, PRECIO6 AS Precio6, PRECIO7 AS Precio7, PRECIO8 "
                   "AS "
                   "Precio8, UTILIDAD AS Utilidad, TASAIVA AS TasaIVA, FHULTIMOCOSTO AS FhUltimoCosto, "
                   "ISNULL(OBSERVACIONES,'') AS Texto, DESCRIPCION AS Descripcion FROM V_MA_ARTICULOS WHERE "
                   "IDARTICULO = ? UNION ALL SELECT IDARTICULO, ISNULL(IDLISTA,''), ISNULL(TIPOLISTA,''), "
                   "ID, "
                   "COSTO, NULL, PRECIO1, PRECIO2, PRECIO3, PRECIO4, PRECIO5, PRECIO6, PRECIO7, PRECIO8, "
                   "UTILIDAD, NULL, NULL, NULL, NULL FROM V_MA_PRECIOS WHERE ") +
               precios + QStringLiteral(" UNION ALL SELECT IDARTICULO, IDLISTA, '") +
               QLatin1String(kSnapshotBorrador) +
               QStringLiteral(
                   "', NULL, COSTO, NULL, NULL, NULL, NULL, PRECIO4, NULL, NULL, NULL, NULL, NULL, "
                   "NULL, NULL, ISNULL(Nombre,''), NULL FROM V_MA_PRECIOS_BORRADOR WHERE ") +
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

// The rows of the article's earlier record under the reception (sought by its code's layouts).
void borrarRegistro(int Transmision, const QString& IdArticulo)
{
    static const QString borrar =
        QStringLiteral("DELETE FROM V_AV_AzeciosGrabados WHERE IdArticulo IN (?, ?) AND Transmision = ? AND "
                       "Articulo = ?");
    EjecutarConValores(borrar,
                       {IdArticulo, OtraDisposicion(IdArticulo, kAnchoArticulo), Transmision, IdArticulo});
}

// The record of one article, statement by statement (a server, or no stretch to gather them in).
QString grabarUno(int Transmision, const ArticuloGrabado& a)
{
    // A row another article's record holds already (both layouts of one code in use) stays there.
    static const QString grabar =
        QStringLiteral("INSERT INTO V_AV_AzeciosGrabados (Transmision,Articulo,Ajeno,") + kColumnasFila +
        QStringLiteral(") SELECT ?, ?, ?, z.* FROM (") + filasDeArticulo() +
        QStringLiteral(") z WHERE NOT EXISTS (SELECT 1 FROM V_AV_AzeciosGrabados X WHERE X.IdArticulo = "
                       "z.IdArticulo AND X.IdLista = z.IdLista AND X.TipoLista = z.TipoLista AND "
                       "X.Transmision = ?)");
    DB_Dll& db = gDB();
    db.gCnn.errors().clear();
    if (a.previo)
        borrarRegistro(Transmision, a.idArticulo);
    if (db.gCnn.errors().count() == 0) {
        Valores v{Transmision, a.idArticulo, a.ajeno ? 1 : 0};
        for (ado::Value& c : valoresFilas(a.idArticulo))
            v.push_back(std::move(c));
        v.emplace_back(Transmision);
        EjecutarConValores(grabar, v);
    }
    return tomarError();
}

// In a stretch of the embedded database, the records of all the stretch's articles at once: their
// codes go into a table of the connection's own, and one statement takes their rows. The rows under
// the other layout of a code are found as the copy finds them, unless the run knows there are none.
QString grabarJuntos(int Transmision, const std::vector<ArticuloGrabado>& articulos)
{
    ado::Connection& cn = gDB().gCnn;
    cn.errors().clear();
    static const QString tabla = QStringLiteral("temp.\"#AzeciosGrabar\"");
    cn.executeNative(
        QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS \"#AzeciosGrabar\" (Articulo TEXT COLLATE "
                       "SQLSERVER_CI PRIMARY KEY, Ajeno INTEGER NOT NULL, Solo INTEGER NOT NULL, "
                       "Previo INTEGER NOT NULL)"));
    cn.executeNative(QStringLiteral("DELETE FROM ") + tabla);
    constexpr std::size_t kPorSentencia = 200;
    bool previos = false;
    for (std::size_t desde = 0; desde < articulos.size() && cn.errors().count() == 0;
         desde += kPorSentencia) {
        const std::size_t hasta = std::min(articulos.size(), desde + kPorSentencia);
        QStringList marcas;
        std::vector<ado::Value> valores;
        for (std::size_t i = desde; i < hasta; ++i) {
            marcas << QStringLiteral("(?,?,?,?)");
            valores.emplace_back(articulos[i].idArticulo);
            valores.emplace_back(articulos[i].ajeno ? 1 : 0);
            valores.emplace_back(articulos[i].soloGuardado ? 1 : 0);
            valores.emplace_back(articulos[i].previo ? 1 : 0);
            previos = previos || articulos[i].previo;
        }
        cn.executeNative(QStringLiteral("INSERT OR REPLACE INTO ") + tabla + QStringLiteral(" VALUES ") +
                             marcas.join(QLatin1Char(',')),
                         valores);
    }
    if (cn.errors().count() > 0)
        return tomarError();
    static const QString otra = [] {
        const QString blancos =
            QLatin1Char('\'') + QString(kAnchoArticulo, QLatin1Char(' ')) + QLatin1Char('\'');
        return QStringLiteral(" IN (z.Articulo, TRIM(z.Articulo), SUBSTR(") + blancos +
               QStringLiteral(" || TRIM(z.Articulo), -") + QString::number(kAnchoArticulo) +
               QStringLiteral("))");
    }();
    // A row of the article's own code, or (not known to have none) of its other layout. The stretch's
    // codes drive each branch (CROSS JOIN keeps them the outer loop: the tables are sought by code).
    const auto deArticulo = [](const QString& alias, bool solo) {
        if (solo)
            return QStringLiteral("z.Solo = 1 AND ") + alias + QStringLiteral(".IDARTICULO = z.Articulo");
        return QStringLiteral("z.Solo = 0 AND ") + alias + QStringLiteral(".IDARTICULO") + otra +
               QStringLiteral(" AND (") + alias +
               QStringLiteral(".IDARTICULO = z.Articulo OR NOT EXISTS (SELECT 1 FROM V_MA_ARTICULOS X WHERE "
                              "X.IDARTICULO = ") +
               alias + QStringLiteral(".IDARTICULO))");
    };
    const auto filas = [&](bool solo) {
        return QStringLiteral(
                   " UNION ALL SELECT ?1, z.Articulo, z.Ajeno, P.IDARTICULO, IFNULL(P.IDLISTA,''), "
                   "IFNULL(P.TIPOLISTA,''), P.ID, P.COSTO, NULL, P.PRECIO1, P.PRECIO2, P.PRECIO3, "
                   "P.PRECIO4, P.PRECIO5, P.PRECIO6, P.PRECIO7, P.PRECIO8, P.UTILIDAD, NULL, NULL, NULL, "
                   "NULL FROM ") +
               tabla + QStringLiteral(" z CROSS JOIN V_MA_PRECIOS P WHERE ") +
               deArticulo(QStringLiteral("P"), solo) +
               QStringLiteral(" UNION ALL SELECT ?1, z.Articulo, z.Ajeno, B.IDARTICULO, B.IDLISTA, '") +
               QLatin1String(kSnapshotBorrador) +
               QStringLiteral(
                   "', NULL, B.COSTO, NULL, NULL, NULL, NULL, B.PRECIO4, NULL, NULL, NULL, NULL, NULL, "
                   "NULL, NULL, IFNULL(B.Nombre,''), NULL FROM ") +
               tabla + QStringLiteral(" z CROSS JOIN V_MA_PRECIOS_BORRADOR B WHERE ") +
               deArticulo(QStringLiteral("B"), solo) + QStringLiteral(" AND B.TIPOLISTA = 'V'");
    };
    static const QString grabar =
        QStringLiteral("INSERT OR REPLACE INTO V_AV_AzeciosGrabados (Transmision,Articulo,Ajeno,") +
        kColumnasFila +
        QStringLiteral(
            ") SELECT ?1, z.Articulo, z.Ajeno, A.IDARTICULO, '', '', A.ID, A.COSTO, A.IMPUESTOS, A.PRECIO1, "
            "A.PRECIO2, A.PRECIO3, A.PRECIO4, A.PRECIO5, A.PRECIO6, A.PRECIO7, A.PRECIO8, A.UTILIDAD, "
            "A.TASAIVA, A.FHULTIMOCOSTO, IFNULL(A.OBSERVACIONES,''), A.DESCRIPCION FROM ") +
        tabla + QStringLiteral(" z CROSS JOIN V_MA_ARTICULOS A WHERE A.IDARTICULO = z.Articulo") +
        filas(true) + filas(false);
    // The earlier records of the articles the reception recorded before go first (few: an article
    // written again in a later stretch).
    for (const ArticuloGrabado& a : articulos)
        if (previos && a.previo && cn.errors().count() == 0)
            borrarRegistro(Transmision, a.idArticulo);
    if (cn.errors().count() == 0)
        cn.executeNative(grabar, {Transmision});
    if (cn.errors().count() == 0)
        cn.executeNative(QStringLiteral("DELETE FROM ") + tabla);
    return tomarError();
}

} // namespace

bool RegistroDisponible()
{
    ado::Connection& cn = gDB().gCnn;
    const ado::ErrorList antes = cn.errors();
    cn.errors().clear();
    const ado::BatchResult r =
        cn.executeBatch(QStringLiteral("SELECT COUNT(*) FROM V_AV_AzeciosGrabados WHERE 1 = 0"));
    const bool disponible = cn.errors().count() == 0 && r.failedStatements == 0;
    cn.errors().restore(antes);
    return disponible;
}

QString GrabarEscritos(int Transmision, const std::vector<ArticuloGrabado>& articulos)
{
    if (Transmision <= 0 || articulos.empty())
        return QString();
    ado::Connection& cn = gDB().gCnn;
    if (enSqlite() && cn.transactionLevel() > 0)
        return grabarJuntos(Transmision, articulos);
    for (const ArticuloGrabado& a : articulos)
        if (const QString error = grabarUno(Transmision, a); !error.isEmpty())
            return error;
    return QString();
}

bool EscritoVigente(int Transmision, const QString& IdArticulo, QString& error)
{
    static const QString grabadas =
        QStringLiteral("SELECT ") + kColumnasFila +
        QStringLiteral(
            " FROM V_AV_AzeciosGrabados WHERE IdArticulo IN (?, ?) AND Transmision = ? AND Articulo = ?");
    // Both ways: a row changed, added or deleted since shows on one side.
    static const QString sql = QStringLiteral("SELECT CASE WHEN EXISTS (SELECT * FROM (") +
                               filasDeArticulo() + QStringLiteral(") z EXCEPT ") + grabadas +
                               QStringLiteral(") OR EXISTS (") + grabadas +
                               QStringLiteral(" EXCEPT SELECT * FROM (") + filasDeArticulo() +
                               QStringLiteral(") z) THEN 0 ELSE 1 END");
    DB_Dll& db = gDB();
    db.gCnn.errors().clear();
    Valores v = valoresFilas(IdArticulo);
    const QString otra = OtraDisposicion(IdArticulo, kAnchoArticulo);
    v.insert(v.end(), {IdArticulo, otra, Transmision, IdArticulo, IdArticulo, otra, Transmision, IdArticulo});
    for (ado::Value& c : valoresFilas(IdArticulo))
        v.push_back(std::move(c));
    ado::Recordset rs;
    AbrirConValores(sql, v, rs);
    const bool leido = rs.state() != ado::adStateClosed && !rs.eof() && db.gCnn.errors().count() == 0;
    const bool vigente = leido && rs.value(0).toInt64() == 1;
    db.CierraRecordset(rs);
    error = leido ? QString() : tomarError();
    if (!leido && error.isEmpty())
        error = QStringLiteral("No se pudo leer lo que la recepcion grabo del articulo.");
    return vigente;
}

} // namespace corvina::pricing
