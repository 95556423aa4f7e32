#include "pricing/SnapshotPrecios.h"

#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "platform/ado/Backend.h"
#include "platform/ado/DatabaseFault.h"
#include "platform/ado/Recordset.h"
#include "platform/koranet/SqlLiteral.h"
#include "pricing/ConsultaParametrizada.h"

namespace corvina::pricing {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString texto(const QString& t)
{
    return SQLValue(ado::Value(t), QStringLiteral("'"));
}

const QString kColumnasSnapshot = QStringLiteral(
    " INSERT INTO V_AV_AzeciosSnapshot (Transmision,IdArticulo,IdLista,TipoLista,Costo,Impuestos,Precio1,"
    "Precio2,Precio3,Precio4,Precio5,Precio6,Precio7,Precio8,Utilidad,TasaIVA,FhUltimoCosto,Usuario)");

QString copiaArticulo(const QString& n, const QString& id, const QString& usuario)
{
    return QStringLiteral(" SELECT ") + n +
           QStringLiteral(
               ",IDARTICULO,'','',COSTO,IMPUESTOS,PRECIO1,PRECIO2,PRECIO3,PRECIO4,PRECIO5,PRECIO6,PRECIO7,"
               "PRECIO8,UTILIDAD,TASAIVA,FHULTIMOCOSTO,") +
           usuario + QStringLiteral(" FROM V_MA_ARTICULOS WHERE IDARTICULO = ") + id;
}

QString copiaPrecios(const QString& n, const QString& id, const QString& usuario)
{
    return QStringLiteral(" SELECT ") + n +
           QStringLiteral(
               ",IDARTICULO,ISNULL(IDLISTA,''),ISNULL(TIPOLISTA,''),COSTO,NULL,PRECIO1,PRECIO2,PRECIO3,"
               "PRECIO4,PRECIO5,PRECIO6,PRECIO7,PRECIO8,UTILIDAD,NULL,NULL,") +
           usuario + QStringLiteral(" FROM V_MA_PRECIOS WHERE IDARTICULO = ") + id;
}

bool enSqlite()
{
    return gDB().gCnn.isOpen() && gDB().gCnn.dialect() == ado::Dialect::SqlServerOnSqlite;
}

} // namespace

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
            "FhUltimoCosto DATETIME NULL, Usuario NVARCHAR(50) NULL)"),
        QStringLiteral(
            " CREATE INDEX IX_V_AV_AzeciosSnapshot_Transmision ON dbo.V_AV_AzeciosSnapshot (Transmision, "
            "IdArticulo)"),
        QStringLiteral("END")}
        .join(kCrLf);
}

void CrearTablaSnapshot()
{
    DB_Dll& db = gDB();
    if (enSqlite()) {
        // The conditional block is not taken by the translator: the same table, created when
        // missing, in the SQL Server dialect statement by statement.
        ado::Recordset rs;
        db.AbrirRecordset(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = "
                                         "'V_AV_AzeciosSnapshot'"),
                          rs);
        const bool existe = rs.state() != ado::adStateClosed && !rs.eof();
        db.gCnn.errors().clear();
        if (!existe) {
            const QStringList partes = SentenciaCrearTablaSnapshot().split(kCrLf);
            db.EjecutaConsultaSQL(partes.at(2));
            db.EjecutaConsultaSQL(partes.at(3));
        }
    } else {
        db.EjecutaConsultaSQL(SentenciaCrearTablaSnapshot());
    }
    db.gCnn.errors().clear();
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
        copiaPrecios(n, id, usuario),
        QStringLiteral("END")}
        .join(kCrLf);
}

QString GuardarSnapshotArticulo(int Transmision, const QString& IdArticulo, bool comprobarExistencia)
{
    if (IdArticulo.trimmed().isEmpty() || Transmision <= 0)
        return QString();
    DB_Dll& db = gDB();
    db.gCnn.errors().clear();
    QString error;
    const auto anotar = [&] {
        if (error.isEmpty() && db.gCnn.errors().count() > 0)
            error = db.gCnn.errors().first().description;
    };
    if (enSqlite()) {
        // The existence test first, then the two copies, with the values bound: the same three
        // texts serve every article.
        const Valores valores{Transmision, gUsuarioSistema.trimmed(), IdArticulo};
        bool existe = false;
        if (comprobarExistencia) {
            ado::Recordset rs;
            AbrirConValores(QStringLiteral("SELECT 1 FROM V_AV_AzeciosSnapshot WHERE Transmision = ? AND "
                                           "IdArticulo = ?"),
                            {Transmision, IdArticulo}, rs);
            existe = rs.state() != ado::adStateClosed && !rs.eof();
        }
        if (!existe) {
            static const QString n = QStringLiteral("?");
            // Both copies in one statement: the article's row first, then its price-list rows,
            // as the two statements write them. A statement that fails leaves nothing behind, so
            // on a failure of the row's data the two statements run as before and leave what they
            // leave; a fault of the database itself is the first statement's fault as well.
            static const QString ambas = kColumnasSnapshot + copiaArticulo(n, n, n) +
                                         QStringLiteral(" UNION ALL") + copiaPrecios(n, n, n);
            EjecutarConValores(ambas, {Transmision, gUsuarioSistema.trimmed(), IdArticulo, Transmision,
                                       gUsuarioSistema.trimmed(), IdArticulo});
            if (db.gCnn.errors().count() > 0 && ado::databaseFault(db.gCnn.errors())) {
                anotar();
            } else if (db.gCnn.errors().count() > 0) {
                db.gCnn.errors().clear();
                EjecutarConValores(kColumnasSnapshot + copiaArticulo(n, n, n), valores);
                anotar();
                if (error.isEmpty()) {
                    EjecutarConValores(kColumnasSnapshot + copiaPrecios(n, n, n), valores);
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

} // namespace corvina::pricing
