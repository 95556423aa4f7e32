#include "pricing/AnulacionRecepcion.h"
#include "platform/schema/FamilySchema.h"
#include "pricing/SnapshotPrecios.h"

#include "common/ConfiguracionFixture.h"
#include "data/CodigoDisposiciones.h"
#include "data/Sesion.h"
#include "pricing/EstadoDeLaBase.h"
#include "support/ForwardingBackend.h"

#include <array>

namespace corvina::test {
namespace {

using namespace corvina::pricing;

// The real SQLite backend; it records the statements it is given, fails those that hold a chosen
// text, and adds the chosen entries to the errors list of others.
class BackendVigilado : public ForwardingBackend {
public:
    BackendVigilado() : ForwardingBackend(ado::makeSqliteBackend()) {}
    ado::BatchResult execute(const QString& sql, const std::vector<ado::Value>& params, int timeout,
                             ado::ErrorList& errors) override
    {
        sentencias << sql;
        if (!fallarCon.isEmpty() && sql.contains(fallarCon)) {
            errors.add(ado::Error{-2147217900, QStringLiteral("42000"), 50000,
                                  QStringLiteral("falla inyectada"), QStringLiteral("prueba")});
            ado::BatchResult fallo;
            fallo.failedStatements = 1;
            return fallo;
        }
        ado::BatchResult r = ForwardingBackend::execute(sql, params, timeout, errors);
        if (!avisarCon.isEmpty() && sql.contains(avisarCon))
            for (const ado::Error& e : avisos)
                errors.add(e);
        return r;
    }
    int contar(const QString& texto) const
    {
        return static_cast<int>(std::count_if(sentencias.begin(), sentencias.end(),
                                              [&](const QString& s) { return s.contains(texto); }));
    }
    QStringList sentencias;
    QString fallarCon;
    QString avisarCon;
    std::vector<ado::Error> avisos;
};

class AnulacionRecepcionTest : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        gUsuarioSistema = QStringLiteral("ana");
        auto vigilado = std::make_unique<BackendVigilado>();
        backend = vigilado.get();
        gDB().SinMensajes = true;
        gDB().gCnn.setBackend(std::move(vigilado));
        gDB().OpenServerADODB(false, 3, base.connectionString());
        ASSERT_TRUE(gDB().gOpenFlag);
        CrearTablaSnapshot();
        sinVersiones();
    }
    // A database of the version before the rows' versions: the receptions these tests write by hand
    // are such a version's (the undo makes the versions when it opens the database, from then on).
    void sinVersiones() { QuitarVersiones(base); }
    void TearDown() override
    {
        gDB().gCnn.setBackend(nullptr);
        BaseFamiliaTest::TearDown();
    }

    static QString id(int n) { return FmtCodigo(QString::number(n), 25); }
    void articulo(int n, int costo, int precio1)
    {
        base.exec(
            QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, COSTO, PRECIO1, UTILIDAD, "
                           "FHULTIMOCOSTO) VALUES ('%1', 'art %2', %3, %4, 30, '2026-01-01 00:00:00')")
                .arg(id(n))
                .arg(n)
                .arg(costo)
                .arg(precio1));
    }
    void filaLista(int n, const char* lista, const char* tipo, int costo)
    {
        base.exec(
            QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO, PRECIO1) VALUES "
                           "('%1', '%2', %3, %4, %4)")
                .arg(id(n), QString::fromLatin1(lista),
                     tipo ? QStringLiteral("'%1'").arg(QString::fromLatin1(tipo)) : QStringLiteral("NULL"))
                .arg(costo));
    }
    void recepcion(int n, const QString& fecha, const QString& hora,
                   const QString& obs = QStringLiteral("Lista"))
    {
        base.exec(
            QStringLiteral("INSERT INTO MV_TRANSMISIONES (Tipo, Transmision, Fecha, Hora, observaciones, "
                           "Responsable_Recepcion, Ubicacion_Archivo) VALUES ('P', %1, '%2', '%3', %4, "
                           "'ana', '/datos/l.xlsx')")
                .arg(n)
                .arg(fecha, hora, texto(obs)));
    }
    void historialProv(int n, char tipo, int articulo, int ant, int nuevo)
    {
        base.exec(QStringLiteral("INSERT INTO V_AV_AzeciosProvHis (Tipo, FechaHora, IdArticulo, PrecioProv, "
                                 "PrecioProvAnt, Transmision) VALUES ('%1', GETDATE(), '%2', %3, %4, %5)")
                      .arg(QLatin1Char(tipo))
                      .arg(id(articulo))
                      .arg(nuevo)
                      .arg(ant)
                      .arg(n));
    }
    // A reception 5 of a run: 85 articles copied and changed (one with two list rows), one created.
    void corridaConSnapshot()
    {
        recepcion(5, QStringLiteral("2026-03-10"), QStringLiteral("10:00"));
        for (int i = 1; i <= 85; ++i)
            articulo(i, 100 + i, 200 + i);
        filaLista(1, "  10", "C", 101);
        filaLista(1, "  11", nullptr, 101);
        for (int i = 1; i <= 85; ++i)
            EXPECT_EQ(GuardarSnapshotArticulo(5, id(i)), QString());
        base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = COSTO + 1000, PRECIO1 = 7, UTILIDAD = 5, "
                                 "FHULTIMOCOSTO = '2026-03-10 10:00:00'"));
        base.exec(QStringLiteral("UPDATE V_MA_PRECIOS SET COSTO = 999, PRECIO1 = 999"));
        articulo(900, 50, 60);
        filaLista(900, "  10", "C", 50);
        historialProv(5, 'A', 900, 0, 50);
        historialProv(5, 'M', 1, 101, 1101);
    }
    void borrador(const QString& articulo, const char* lista, int costo, int precio4, const char* nombre)
    {
        base.exec(QStringLiteral("INSERT INTO V_MA_PRECIOS_BORRADOR (IDARTICULO, TIPOLISTA, idLista, costo, "
                                 "Precio4, Nombre) VALUES (%1, 'V', '%2', %3, %4, '%5')")
                      .arg(texto(articulo), QString::fromLatin1(lista))
                      .arg(costo)
                      .arg(precio4)
                      .arg(QString::fromLatin1(nombre)));
    }
    QString valoresBorrador(const QString& articulo)
    {
        const QString donde =
            QStringLiteral(" FROM V_MA_PRECIOS_BORRADOR WHERE IDARTICULO = ") + texto(articulo);
        return leer(QStringLiteral("SELECT costo") + donde) + QLatin1Char('/') +
               leer(QStringLiteral("SELECT Precio4") + donde) + QLatin1Char('/') +
               leer(QStringLiteral("SELECT Nombre") + donde);
    }
    void comprobarSinCambios()
    {
        EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("COSTO > 1000")), 85);
        EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS"), QStringLiteral("COSTO = 999")), 2);
        EXPECT_EQ(
            base.count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("IDARTICULO = '%1'").arg(id(900))),
            1);
        EXPECT_EQ(
            base.count(QStringLiteral("V_MA_PRECIOS"), QStringLiteral("IDARTICULO = '%1'").arg(id(900))), 1);
        EXPECT_EQ(leer(QStringLiteral("SELECT observaciones FROM MV_TRANSMISIONES WHERE Transmision = 5")),
                  QStringLiteral("Lista"));
    }

    // The statements among `sentencias` whose SQLite plan scans a table, each with the step (a copy:
    // the plans themselves are recorded too). A subquery's rows, sought already, are read whole, and
    // so are the codes a statement works on (its own table "z").
    static QStringList sinIndiceEn(const QStringList sentencias, int& vistas)
    {
        // The undo's tables of the codes that other tables name go with it: made again for the plans.
        for (const char* tabla :
             {"CREATE TEMP TABLE IF NOT EXISTS \"#AnulacionCandidatos\" (Id INTEGER PRIMARY KEY, Codigo TEXT "
              "COLLATE SQLSERVER_CI)",
              "CREATE INDEX IF NOT EXISTS temp.\"IX_AnulacionCandidatos_Codigo\" ON \"#AnulacionCandidatos\" "
              "(Codigo)",
              "CREATE TEMP TABLE IF NOT EXISTS \"#AnulacionNombrados\" (Codigo TEXT COLLATE SQLSERVER_CI "
              "PRIMARY "
              "KEY)",
              "CREATE TEMP TABLE IF NOT EXISTS \"#AnulacionNombradosId\" (Id INTEGER PRIMARY KEY)",
              "CREATE TEMP TABLE IF NOT EXISTS \"#AnulacionCreados\" (Id INTEGER PRIMARY KEY)",
              "CREATE TEMP TABLE IF NOT EXISTS \"#AnulacionDejados\" (IdArticulo TEXT COLLATE SQLSERVER_CI "
              "NOT NULL "
              "PRIMARY KEY)"})
            gDB().gCnn.executeNative(QString::fromLatin1(tabla));
        gDB().gCnn.errors().clear();
        QStringList sinIndice;
        for (const QString& sql : sentencias) {
            const QString inicio = sql.trimmed().left(6).toUpper();
            if ((inicio != QLatin1String("SELECT") && inicio != QLatin1String("UPDATE") &&
                 inicio != QLatin1String("DELETE") && inicio != QLatin1String("INSERT") &&
                 !sql.startsWith(QLatin1String("WITH"))) ||
                sql.contains(QLatin1String("pragma_")) || sql.contains(QLatin1String("sqlite_master")) ||
                sql.contains(QLatin1String("ReplicacionPendiente")) ||
                sql.contains(QLatin1String("V_TA_TPV")) ||
                // The codes a column names among those the undo may delete: each column read once.
                sql.startsWith(QLatin1String("INSERT OR IGNORE INTO temp.\"#AnulacionNombrados")) ||
                // The rebuild's count of its own articles, once.
                sql == QLatin1String("SELECT COUNT(*) FROM temp.\"#AnulacionX\"") ||
                // The record of the versions' gaps, a row a gap, read whole once an undo.
                sql.startsWith(QLatin1String("INSERT OR REPLACE INTO temp.\"#AnulacionHuecos\"")) ||
                // Whether the tables that name an article hold any row: each read to its first.
                (sql.startsWith(QLatin1String("SELECT (SELECT COUNT(*) FROM (SELECT 1 AS x FROM ")) &&
                 sql.count(QLatin1String(" LIMIT 1) z)")) == sql.count(QLatin1String("SELECT 1 AS x"))))
                continue;
            ++vistas;
            const ado::BatchResult plan =
                gDB().gCnn.executeNative(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
            if (!plan.rows) {
                sinIndice << sql + QStringLiteral("\n    (sin plan)");
                continue;
            }
            for (const std::vector<ado::Value>& fila : plan.rows->rows) {
                const QString paso = fila.back().toString();
                // The undo's own temporary tables hold a step's rows, or (the rebuild's articles, the
                // articles created) are read once.
                if (paso.startsWith(QLatin1String("SCAN ")) && !paso.startsWith(QLatin1String("SCAN z")) &&
                    !paso.contains(QLatin1String("#Anulacion")) && paso != QLatin1String("SCAN X") &&
                    !paso.startsWith(QLatin1String("SCAN (subquery-")) &&
                    !paso.contains(QLatin1String("CONSTANT ROW")))
                    sinIndice << sql + QStringLiteral("\n    ") + paso;
            }
        }
        return sinIndice;
    }

    BackendVigilado* backend = nullptr;
};

TEST_F(AnulacionRecepcionTest, UndoStatementsKeepTheirServerText)
{
    // Each statement of a step seeks the step's snapshot rows through the table's index
    // (Transmision, IdArticulo), and the rows it writes through their own keys.
    const QString paso = QStringLiteral("S.Transmision = 7 AND S.IdArticulo > ? AND S.IdArticulo <= ?");
    // A copy goes back only where its row no longer holds it, and where nothing after the reception
    // shows the row changed: no later reception copied the article (taken for the step), no record
    // of a reception of the version before says it changed, no price history row after the
    // reception's time names the article.
    // A reception undone: by an undo's record of it, or by an earlier version's mark (both taken once
    // for the undo).
    const auto deshecha = [](const QString& t) {
        return QStringLiteral("EXISTS (SELECT 1 FROM #AnulacionDeshechas D WHERE D.Transmision = ") + t +
               QLatin1Char(')');
    };
    EXPECT_EQ(
        SentenciaSiguientes(7).sqlServer,
        QStringLiteral("INSERT INTO #AnulacionSiguiente (IdArticulo, Transmision) SELECT L.IdArticulo, "
                       "MIN(L.Transmision) FROM MV_TRANSMISIONES T JOIN V_AV_AzeciosSnapshot L ON "
                       "L.Transmision = T.Transmision WHERE T.Tipo = 'P' AND T.Transmision > 7 AND NOT ") +
            deshecha(QStringLiteral("T.Transmision")) +
            QStringLiteral(" AND L.IdArticulo > ? AND L.IdArticulo <= ? GROUP BY L.IdArticulo"));
    // A later reception that was undone counts only where the row no longer holds what it found.
    const auto libre = [&deshecha](const QString& registro, const QString& hallada) {
        return QStringLiteral(
                   " AND NOT EXISTS (SELECT 1 FROM #AnulacionSiguiente X WHERE X.IdArticulo = "
                   "S.IdArticulo) AND NOT EXISTS (SELECT 1 FROM V_AV_AzeciosGrabados W WHERE "
                   "W.IdArticulo = S.IdArticulo AND W.IdLista = S.IdLista AND W.TipoLista = S.TipoLista "
                   "AND W.Transmision >= 7 AND (W.Transmision > 7 AND NOT ") +
               deshecha(QStringLiteral("W.Transmision")) +
               QStringLiteral(" OR W.Transmision = 7 AND (W.Ajeno = 1 OR W.Quedo = 1 OR ") + registro +
               QStringLiteral(
                   "))) AND NOT EXISTS (SELECT 1 FROM V_AV_AzeciosSnapshot L WHERE L.Transmision = "
                   "(SELECT MIN(Z.Transmision) FROM #AnulacionDeshechas Z JOIN V_AV_AzeciosSnapshot L2 "
                   "ON L2.Transmision = Z.Transmision AND L2.IdArticulo = S.IdArticulo AND L2.IdLista "
                   "= S.IdLista AND L2.TipoLista = S.TipoLista WHERE Z.Transmision > "
                   "7) AND L.IdArticulo = S.IdArticulo AND L.IdLista = S.IdLista AND L.TipoLista = "
                   "S.TipoLista AND ") +
               hallada +
               QStringLiteral(") AND NOT EXISTS (SELECT 1 FROM #AnulacionPosteriores Y WHERE Y.IdArticulo = "
                              "S.IdArticulo)");
    };
    // The descriptive columns an article's copy keeps: the article's, the copy's (alias c, where it
    // kept them) beside them, and the assignments that give them back.
    const auto datos = [](const QString& c) {
        QString articulo;
        QString copia;
        QString asignaciones;
        for (const ColumnaDescriptiva& d : kColumnasDescriptivas) {
            const QString a = QStringLiteral("A.") + QLatin1String(d.articulo);
            const QString caso = QStringLiteral("CASE WHEN %1.ConDatos = 1 THEN %1.%2 ELSE %3 END")
                                     .arg(c, QLatin1String(d.copia), a);
            articulo += QStringLiteral(", ") + a;
            copia += QStringLiteral(", ") + caso;
            asignaciones += QStringLiteral(", ") + QLatin1String(d.articulo) + QStringLiteral(" = ") + caso;
        }
        return std::array<QString, 3>{articulo, copia, asignaciones};
    };
    const auto dL = datos(QStringLiteral("L"));
    const auto dS = datos(QStringLiteral("S"));
    const auto dSA = datos(QStringLiteral("SA"));
    const QString cambiada = libre(
        QStringLiteral(
            "EXISTS (SELECT A.COSTO, A.IMPUESTOS, A.PRECIO1, A.PRECIO2, A.PRECIO3, A.PRECIO4, A.PRECIO5, "
            "A.PRECIO6, "
            "A.PRECIO7, A.PRECIO8, A.UTILIDAD, A.TASAIVA, A.FHULTIMOCOSTO, ISNULL(A.OBSERVACIONES,'') EXCEPT "
            "SELECT "
            "W.Costo, W.Impuestos, W.Precio1, W.Precio2, W.Precio3, W.Precio4, W.Precio5, W.Precio6, "
            "W.Precio7, "
            "W.Precio8, W.Utilidad, W.TasaIVA, W.FhUltimoCosto, ISNULL(W.Texto,''))"),
        QStringLiteral("EXISTS (SELECT A.COSTO, A.IMPUESTOS, A.PRECIO1, A.PRECIO2, A.PRECIO3, "
                       "A.PRECIO4, A.PRECIO5, A.PRECIO6, A.PRECIO7, A.PRECIO8, A.UTILIDAD, "
                       "A.TASAIVA, ISNULL(A.OBSERVACIONES,'')") +
            dL[0] +
            QStringLiteral(" EXCEPT SELECT L.Costo, L.Impuestos, "
                           "L.Precio1, L.Precio2, L.Precio3, L.Precio4, L.Precio5, L.Precio6, "
                           "L.Precio7, L.Precio8, L.Utilidad, L.TasaIVA, COALESCE(L.Texto, "
                           "ISNULL(A.OBSERVACIONES,''))") +
            dL[1] + QLatin1Char(')'));
    const QString filaCambiada =
        libre(QStringLiteral(
                  "EXISTS (SELECT P.COSTO, P.PRECIO1, P.PRECIO2, P.PRECIO3, P.PRECIO4, P.PRECIO5, P.PRECIO6, "
                  "P.PRECIO7, "
                  "P.PRECIO8, P.UTILIDAD EXCEPT SELECT W.Costo, W.Precio1, W.Precio2, W.Precio3, W.Precio4, "
                  "W.Precio5, "
                  "W.Precio6, W.Precio7, W.Precio8, W.Utilidad)"),
              QStringLiteral("EXISTS (SELECT P.COSTO, P.PRECIO1, P.PRECIO2, P.PRECIO3, P.PRECIO4, "
                             "P.PRECIO5, P.PRECIO6, P.PRECIO7, P.PRECIO8, P.UTILIDAD, P.ACTUALIZABASE EXCEPT "
                             "SELECT L.Costo, L.Precio1, L.Precio2, L.Precio3, L.Precio4, L.Precio5, "
                             "L.Precio6, L.Precio7, L.Precio8, L.Utilidad, CASE WHEN L.ActualizaBase IS NULL "
                             "THEN P.ACTUALIZABASE ELSE NULLIF(L.ActualizaBase, -1) END)"));
    // The article's prices and its cost date go back in one statement, where the prices differ.
    EXPECT_EQ(
        SentenciaRestaurarArticulos(7).sqlServer,
        QStringLiteral(
            "UPDATE A SET COSTO = S.Costo, IMPUESTOS = S.Impuestos, PRECIO1 = S.Precio1, PRECIO2 = "
            "S.Precio2, PRECIO3 = S.Precio3, PRECIO4 = S.Precio4, PRECIO5 = S.Precio5, PRECIO6 = "
            "S.Precio6, PRECIO7 = S.Precio7, PRECIO8 = S.Precio8, UTILIDAD = S.Utilidad, TASAIVA = "
            "S.TasaIVA, OBSERVACIONES = CASE WHEN S.Texto IS NULL OR ISNULL(A.OBSERVACIONES,'') = "
            "S.Texto THEN A.OBSERVACIONES ELSE NULLIF(S.Texto,'') END") +
            dS[2] +
            QStringLiteral(
                ", DESDETRIGGER = 1, FHULTIMOCOSTO = "
                "S.FhUltimoCosto FROM V_AV_AzeciosSnapshot S JOIN V_MA_ARTICULOS A ON A.IDARTICULO = "
                "S.IdArticulo WHERE ") +
            paso +
            QStringLiteral(
                " AND S.IdLista = '' AND S.TipoLista = '' AND EXISTS (SELECT A.COSTO, A.IMPUESTOS, "
                "A.PRECIO1, A.PRECIO2, A.PRECIO3, A.PRECIO4, A.PRECIO5, A.PRECIO6, A.PRECIO7, A.PRECIO8, "
                "A.UTILIDAD, A.TASAIVA, ISNULL(A.OBSERVACIONES,'')") +
            dS[0] +
            QStringLiteral(
                " EXCEPT SELECT S.Costo, S.Impuestos, "
                "S.Precio1, S.Precio2, S.Precio3, S.Precio4, S.Precio5, S.Precio6, S.Precio7, S.Precio8, "
                "S.Utilidad, S.TasaIVA, COALESCE(S.Texto, ISNULL(A.OBSERVACIONES,''))") +
            dS[1] + QLatin1Char(')') + cambiada +
            // An article goes back only with its price-list rows (the step's articles left, taken first).
            QStringLiteral(
                " AND NOT EXISTS (SELECT 1 FROM #AnulacionDejados D WHERE D.IdArticulo = S.IdArticulo)"));
    EXPECT_EQ(
        SentenciaRestaurarListas(7, false).sqlServer,
        QStringLiteral(
            "UPDATE P SET COSTO = S.Costo, PRECIO1 = S.Precio1, PRECIO2 = S.Precio2, PRECIO3 = "
            "S.Precio3, PRECIO4 = S.Precio4, PRECIO5 = S.Precio5, PRECIO6 = S.Precio6, PRECIO7 = "
            "S.Precio7, PRECIO8 = S.Precio8, UTILIDAD = S.Utilidad, DESDETRIGGER = 1, ACTUALIZABASE = "
            "CASE WHEN S.ActualizaBase IS NULL THEN P.ACTUALIZABASE ELSE NULLIF(S.ActualizaBase, -1) END "
            "FROM V_AV_AzeciosSnapshot S JOIN V_MA_PRECIOS P ON P.IDLISTA = S.IdLista AND P.TIPOLISTA = "
            "S.TipoLista AND P.IDARTICULO = S.IdArticulo WHERE ") +
            paso +
            QStringLiteral(
                " AND S.IdLista <> '' AND S.TipoLista NOT IN ('BV','NBV','NC','NV') AND EXISTS "
                "(SELECT P.COSTO, P.PRECIO1, P.PRECIO2, P.PRECIO3, P.PRECIO4, P.PRECIO5, "
                "P.PRECIO6, P.PRECIO7, P.PRECIO8, P.UTILIDAD, P.ACTUALIZABASE EXCEPT SELECT S.Costo, "
                "S.Precio1, S.Precio2, S.Precio3, S.Precio4, S.Precio5, S.Precio6, S.Precio7, "
                "S.Precio8, S.Utilidad, CASE WHEN S.ActualizaBase IS NULL THEN P.ACTUALIZABASE ELSE "
                "NULLIF(S.ActualizaBase, -1) END)") +
            // A row goes back only with its article: not while the undo leaves the article.
            QStringLiteral(
                " AND NOT EXISTS (SELECT 1 FROM #AnulacionDejados D JOIN V_AV_AzeciosSnapshot SA ON "
                "SA.Transmision = 7 AND SA.IdArticulo = D.IdArticulo AND SA.IdLista = '' AND SA.TipoLista = "
                "'' "
                "JOIN V_MA_ARTICULOS A ON A.IDARTICULO = SA.IdArticulo WHERE D.IdArticulo = S.IdArticulo AND "
                "EXISTS (SELECT A.COSTO, A.IMPUESTOS, A.PRECIO1, A.PRECIO2, A.PRECIO3, A.PRECIO4, A.PRECIO5, "
                "A.PRECIO6, A.PRECIO7, A.PRECIO8, A.UTILIDAD, A.TASAIVA, ISNULL(A.OBSERVACIONES,'')") +
            dSA[0] + QStringLiteral(", A.FHULTIMOCOSTO") +
            QStringLiteral(
                " EXCEPT "
                "SELECT SA.Costo, SA.Impuestos, SA.Precio1, SA.Precio2, SA.Precio3, SA.Precio4, SA.Precio5, "
                "SA.Precio6, SA.Precio7, SA.Precio8, SA.Utilidad, SA.TasaIVA, COALESCE(SA.Texto, "
                "ISNULL(A.OBSERVACIONES,''))") +
            dSA[1] + QStringLiteral(", SA.FhUltimoCosto))") + filaCambiada);
    EXPECT_TRUE(SentenciaRestaurarListas(7, true).sqlServer.contains(
        QStringLiteral("P.IDLISTA = S.IdLista AND P.TIPOLISTA IS NULL AND S.TipoLista = '' AND P.IDARTICULO "
                       "= S.IdArticulo")));
    // The created articles of a step, but for those a later reception created again (taken once).
    EXPECT_EQ(
        SentenciaRecreados(7).sqlServer,
        QStringLiteral("INSERT INTO #AnulacionRecreados (IdArticulo) SELECT DISTINCT L.IdArticulo FROM "
                       "V_AV_AzeciosProvHis L WHERE L.Transmision > 7 AND L.Tipo = 'A' AND L.IdArticulo IN "
                       "(SELECT H.IdArticulo FROM V_AV_AzeciosProvHis H WHERE H.Transmision = 7 AND H.Tipo "
                       "= 'A')"));
    const QString creados =
        QStringLiteral("(SELECT H.IdArticulo FROM V_AV_AzeciosProvHis H WHERE H.Transmision = 7 AND H.Tipo = "
                       "'A' AND H.ID > ? AND H.ID <= ? AND NOT EXISTS (SELECT 1 FROM #AnulacionRecreados R "
                       "WHERE R.IdArticulo = H.IdArticulo))");
    EXPECT_EQ(
        SentenciaProximaRecepcion(7).sqlServer,
        QStringLiteral("SELECT MIN(CAST(CONVERT(VARCHAR(10), Fecha, 112) + ' ' + Hora AS DATETIME)) AS Prox "
                       "FROM MV_TRANSMISIONES WHERE TIPO = 'P' AND TRANSMISION > 7 AND "
                       "ISDATE(CONVERT(VARCHAR(10), Fecha, 112) + ' ' + Hora) = 1"));

    const QDateTime t0(QDate(2026, 3, 10), QTime(9, 59));
    const QDateTime t1(QDate(2026, 3, 10), QTime(12, 0));
    // The reception's articles whose supplier price it changed, taken once and numbered in the order
    // of their codes.
    EXPECT_EQ(
        SentenciaArticulosHistorial(7).sqlServer,
        QStringLiteral("INSERT INTO #AnulacionX (Orden, IdArticulo, PrecioProvAnt, PrecioProv) SELECT "
                       "ROW_NUMBER() OVER (ORDER BY IdArticulo), IdArticulo, PrecioProvAnt, PrecioProv "
                       "FROM (SELECT IdArticulo, PrecioProvAnt, PrecioProv, ROW_NUMBER() OVER (PARTITION "
                       "BY IdArticulo ORDER BY ID) AS r, MAX(CASE WHEN ISNULL(PrecioProv,0) <> "
                       "ISNULL(PrecioProvAnt,0) THEN 1 ELSE 0 END) OVER (PARTITION BY IdArticulo) AS c FROM "
                       "V_AV_AzeciosProvHis WHERE Transmision = 7 AND Tipo = 'M') z WHERE r = 1 AND c = 1"));
    // A group's history rows are sought by article code (the code itself, then its two layouts, a
    // layout taken while no article holds it) and time.
    const QString articulo = QStringLiteral(
        "h.IDARTICULO IN (X.IdArticulo, LTRIM(RTRIM(X.IdArticulo)), RIGHT('                         ' + "
        "LTRIM(RTRIM(X.IdArticulo)), 25)) AND (h.IDARTICULO = X.IdArticulo OR NOT EXISTS (SELECT 1 FROM "
        "V_MA_ARTICULOS CodigoExacto WHERE CodigoExacto.IDARTICULO = h.IDARTICULO))");
    EXPECT_EQ(
        SentenciaReconstruirArticulos(QStringLiteral("precio1"), t0, t1).sqlServer,
        QStringLiteral(
            "UPDATE A SET DESDETRIGGER = 1, A.COSTO = COALESCE(PR.COSTO, CASE WHEN ABS(FW.COSTO - "
            "X.PrecioProv) >= 0.01 THEN FW.COSTO END, A.COSTO), A.PRECIO1 = COALESCE(PR.PRECIO1, "
            "X.PrecioProvAnt), A.PRECIO2 = COALESCE(PR.PRECIO2, A.PRECIO2), A.PRECIO3 = "
            "COALESCE(PR.PRECIO3, A.PRECIO3), A.PRECIO4 = COALESCE(PR.PRECIO4, A.PRECIO4), A.PRECIO5 = "
            "COALESCE(PR.PRECIO5, A.PRECIO5), A.PRECIO6 = COALESCE(PR.PRECIO6, A.PRECIO6), A.PRECIO7 = "
            "COALESCE(PR.PRECIO7, A.PRECIO7), A.PRECIO8 = COALESCE(PR.PRECIO8, A.PRECIO8) FROM #AnulacionX X "
            "JOIN V_MA_ARTICULOS A ON A.IDARTICULO = X.IdArticulo LEFT JOIN V_AV_AzeciosHis PR ON PR.Id = "
            "(SELECT TOP 1 h.Id FROM V_AV_AzeciosHis h WHERE ") +
            articulo +
            QStringLiteral(
                " AND ISNULL(RTRIM(h.IDLISTA),'') = '' AND h.FechaHora < '20260310 09:59:00' ORDER "
                "BY h.FechaHora DESC, h.Id DESC) LEFT JOIN V_AV_AzeciosHis FW ON FW.Id = (SELECT "
                "TOP 1 h.Id FROM V_AV_AzeciosHis h WHERE ") +
            articulo +
            QStringLiteral(" AND ISNULL(RTRIM(h.IDLISTA),'') = '' AND h.FechaHora >= '20260310 09:59:00' AND "
                           "h.FechaHora < '20260310 12:00:00' ORDER BY h.FechaHora, h.Id) WHERE X.Orden > ? "
                           "AND X.Orden <= ?"));
    // A price-list row of the group's articles and its first history row in the window, each code
    // in either layout.
    const QString fila =
        QStringLiteral(
            " X, V_MA_PRECIOS P, V_AV_AzeciosHis FW WHERE X.Orden > ? AND X.Orden <= ? AND P.IDARTICULO IN "
            "(X.IdArticulo, LTRIM(RTRIM(X.IdArticulo)), RIGHT('                         ' + "
            "LTRIM(RTRIM(X.IdArticulo)), 25)) AND (P.IDARTICULO = X.IdArticulo OR NOT EXISTS (SELECT 1 FROM "
            "V_MA_ARTICULOS CodigoExacto WHERE CodigoExacto.IDARTICULO = P.IDARTICULO)) AND FW.Id = (SELECT "
            "TOP 1 h.Id FROM V_AV_AzeciosHis h WHERE ") +
        articulo +
        QStringLiteral(
            " AND ISNULL(RTRIM(h.IDLISTA),'') <> '' AND h.IDLISTA IN (P.IDLISTA, LTRIM(RTRIM(P.IDLISTA)), "
            "RIGHT('    ' + LTRIM(RTRIM(P.IDLISTA)), 4)) AND (h.IDLISTA = P.IDLISTA OR NOT EXISTS (SELECT 1 "
            "FROM V_MA_PRECIOSCAB CodigoExacto WHERE CodigoExacto.IDLISTA = h.IDLISTA)) AND h.FechaHora >= "
            "'20260310 09:59:00' AND h.FechaHora < '20260310 12:00:00' ORDER BY h.FechaHora, h.Id)");
    EXPECT_EQ(SentenciaContarListasHistorial(t0, t1).sqlServer,
              QStringLiteral("SELECT COUNT(*) FROM #AnulacionX") + fila);
    EXPECT_EQ(SentenciaReconstruirListas(QStringLiteral("COSTO"), t0, t1).sqlServer,
              QStringLiteral("UPDATE P SET DESDETRIGGER = 1, P.COSTO = X.PrecioProvAnt, P.PRECIO1 = "
                             "ISNULL(FW.PRECIO1, P.PRECIO1), P.PRECIO2 = ISNULL(FW.PRECIO2, P.PRECIO2), "
                             "P.PRECIO3 = ISNULL(FW.PRECIO3, P.PRECIO3), P.PRECIO4 = ISNULL(FW.PRECIO4, "
                             "P.PRECIO4), P.PRECIO5 = ISNULL(FW.PRECIO5, P.PRECIO5), P.PRECIO6 = "
                             "ISNULL(FW.PRECIO6, P.PRECIO6), P.PRECIO7 = ISNULL(FW.PRECIO7, P.PRECIO7), "
                             "P.PRECIO8 = ISNULL(FW.PRECIO8, P.PRECIO8) FROM #AnulacionX") +
                  fila);

    const struct {
        const char* clase;
        const char* columna;
    } clases[] = {{"", "COSTO"}, {" 0 ", "COSTO"}, {"3", "PRECIO3"}, {" 1", "PRECIO1"}};
    for (const auto& c : clases)
        EXPECT_EQ(ColumnaPrecioProveedor(QString::fromLatin1(c.clase)), QString::fromLatin1(c.columna))
            << c.clase;
    EXPECT_EQ(NumeroDeLinea(QStringLiteral("12      13/12/2026 Lista / a / b")), 12);
    EXPECT_EQ(NumeroDeLinea(QString()), 0);
}

TEST_F(AnulacionRecepcionTest, SnapshotUndoRestoresExactlyInGroupsDeletesCreatedArticlesAndMarksTheReception)
{
    corridaConSnapshot();
    // A user name longer than the remark column: the mark is cut to the column, never refused.
    gUsuarioSistema = QStringLiteral("usuario").repeated(40);
    backend->sentencias.clear();
    FijarFilasPorPasoAnulacion(40);
    const ResultadoAnulacion r = AnularRecepcion(5, QStringLiteral("COSTO"));
    FijarFilasPorPasoAnulacion(0);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.desdeSnapshot);
    EXPECT_EQ(r.articulos, 85);
    EXPECT_EQ(r.filas, 2);
    EXPECT_EQ(r.creados, 1);
    EXPECT_EQ(backend->contar(QStringLiteral("UPDATE V_MA_ARTICULOS AS A SET COSTO")), 3)
        << "steps of 40 snapshot rows";

    EXPECT_EQ(
        base.count(QStringLiteral("V_MA_ARTICULOS"),
                   QStringLiteral("COSTO > 100 AND COSTO <= 185 AND PRECIO1 > 200 AND PRECIO1 <= 285 AND "
                                  "UTILIDAD = 30 AND DESDETRIGGER = 1 AND FHULTIMOCOSTO = '2026-01-01 "
                                  "00:00:00'")),
        85);
    for (int i : {1, 40, 41, 85}) {
        EXPECT_EQ(leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'").arg(id(i))),
                  QString::number(100 + i));
        EXPECT_EQ(
            leer(QStringLiteral("SELECT PRECIO1 FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'").arg(id(i))),
            QString::number(200 + i));
    }
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS"), QStringLiteral("COSTO = 101 AND PRECIO1 = 101")), 2);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("IDARTICULO = '%1'").arg(id(900))),
              0);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS"), QStringLiteral("IDARTICULO = '%1'").arg(id(900))),
              0);
    const QString marca =
        leer(QStringLiteral("SELECT observaciones FROM MV_TRANSMISIONES WHERE Transmision = 5"));
    EXPECT_TRUE(marca.startsWith(QStringLiteral("ANULA usuariousuario"))) << marca.toStdString();
    EXPECT_EQ(marca.size(), 250);
    EXPECT_TRUE(RecepcionAnulada(5));
    // Made before the versions: what it gave back could not be checked, and the message says so.
    EXPECT_TRUE(r.anteriorAlRegistro);
    EXPECT_EQ(r.sinComprobar.cuenta, 88);
    const QString mensaje = MensajeAnulacion(5, r);
    EXPECT_TRUE(mensaje.contains(QStringLiteral(
        "Articulos dados de alta que se borraron: 1\r\n\r\nEsta sincronizacion es anterior al registro de "
        "versiones (que empezo el ")))
        << mensaje.toStdString();
    EXPECT_TRUE(mensaje.endsWith(
        QStringLiteral("): no se pudo comprobar que otro programa no haya cambiado "
                       "antes de esa fecha lo que se devolvio o se "
                       "borro (88): articulo 1, articulo 2, articulo 3, articulo 4, articulo 5, "
                       "articulo 6, articulo 7, articulo 8, articulo 9, articulo 10 y 78 mas")))
        << mensaje.toStdString();
    EXPECT_FALSE(mensaje.contains(QStringLiteral("exactamente")));
    // The snapshot and the histories stay.
    EXPECT_EQ(base.count(QStringLiteral("V_AV_AzeciosSnapshot"), QStringLiteral("Transmision = 5")), 87);
}

// A failed statement or reading stops the undo with the database's description: the stretch it
// was in is undone, the reception is not marked, and undoing it again completes it.
TEST_F(AnulacionRecepcionTest, AFailureStopsTheUndoInItsStretchAndAnotherUndoCompletesIt)
{
    corridaConSnapshot();
    const struct {
        const char* falla;
        bool primerPaso;  // the failure comes in the first step: nothing was committed
        bool creadoQueda; // the created article is still there
    } casos[] = {
        {"UPDATE V_MA_PRECIOS", true, true},
        {"SELECT COUNT(*), COUNT(A.IDARTICULO)", true, true},
        {"V_MA_PRECIOS_BORRADOR B ON", true, true},
        {"SELECT MAX(z.IdArticulo)", true, true},
        {"SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE IDARTICULO IN", false, true},
        {"DELETE FROM V_MA_ARTICULOS", false, true},
        {"UPDATE MV_TRANSMISIONES", false, false},
    };
    FijarFilasPorPasoAnulacion(40);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.falla);
        backend->fallarCon = QString::fromLatin1(c.falla);
        backend->sentencias.clear();
        const ResultadoAnulacion r = AnularRecepcion(5, QStringLiteral("COSTO"));
        ASSERT_GT(backend->contar(backend->fallarCon), 0);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(QStringLiteral("falla inyectada"))) << r.error.toStdString();
        EXPECT_EQ(r.parcial, !c.primerPaso);
        EXPECT_EQ(r.error.contains(QStringLiteral("anulela de nuevo para completarla")), !c.primerPaso);
        EXPECT_EQ(
            base.count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("IDARTICULO = '%1'").arg(id(900))),
            c.creadoQueda ? 1 : 0);
        // The reception is marked only by an undo that completed.
        EXPECT_EQ(leer(QStringLiteral("SELECT observaciones FROM MV_TRANSMISIONES WHERE Transmision = 5")),
                  QStringLiteral("Lista"));
        if (c.primerPaso)
            comprobarSinCambios();
    }
    backend->fallarCon.clear();
    const ResultadoAnulacion r = AnularRecepcion(5, QStringLiteral("COSTO"));
    FijarFilasPorPasoAnulacion(0);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("COSTO > 1000")), 0);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS"), QStringLiteral("COSTO = 999")), 0);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("IDARTICULO = '%1'").arg(id(900))),
              0);
    // What the stretches committed before each failure gave back is named by the undo that completes
    // it, as by one that never failed: nothing told whether another program wrote those rows.
    const QString mensaje = MensajeAnulacion(5, r);
    EXPECT_TRUE(mensaje.endsWith(QStringLiteral("lo que se devolvio o se borro (88): articulo 1, articulo 2, "
                                                "articulo 3, articulo 4, articulo 5, articulo 6, articulo 7, "
                                                "articulo 8, articulo 9, articulo 10 y 78 mas")))
        << mensaje.toStdString();
    EXPECT_FALSE(mensaje.contains(QStringLiteral("exactamente")));
    EXPECT_EQ(base.count(QStringLiteral("V_AV_AzeciosAnulacionNombres")), 0);
}

TEST_F(AnulacionRecepcionTest, RunnersTakeOnlyClassZeroOneAsInformation)
{
    QString error;
    backend->avisarCon = QStringLiteral("SELECT 1");
    backend->avisos = {ado::Error{0, QStringLiteral("01000"), 0, QStringLiteral("aviso del servidor"), {}}};
    EXPECT_TRUE(EjecutarSqlAnulacion(QStringLiteral("SELECT 1"), error)) << error.toStdString();
    EXPECT_TRUE(gDB().gCnn.errors().empty());

    // A time-out has no native error, and is still a failure.
    backend->avisos = {
        ado::Error{0, QStringLiteral("01000"), 0, QStringLiteral("aviso del servidor"), {}},
        ado::Error{0, QStringLiteral("HYT00"), 0, QStringLiteral("Query timeout expired"), {}}};
    EXPECT_FALSE(EjecutarSqlAnulacion(QStringLiteral("SELECT 1"), error));
    // Said in Spanish, the database's own text as its detail.
    EXPECT_EQ(error,
              QStringLiteral("La base de datos no respondió a tiempo o está bloqueada por otra conexión.\n"
                             "Detalle: Query timeout expired"));

    backend->avisarCon.clear();
    EXPECT_FALSE(EjecutarSqlAnulacion(QStringLiteral("UPDATE NO_EXISTE SET A = 1"), error));
    EXPECT_FALSE(error.isEmpty());
    ado::Value valor(7);
    EXPECT_TRUE(
        ValorEscalarSql({QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE 1 = 0"), {}}, valor, error));
    EXPECT_TRUE(valor.isNull());
    // A reading that fails is no value at all.
    error.clear();
    EXPECT_FALSE(ValorEscalarSql({QStringLiteral("SELECT X FROM NO_EXISTE"), {}}, valor, error));
    EXPECT_TRUE(error.contains(QStringLiteral("NO_EXISTE"))) << error.toStdString();
}

TEST_F(AnulacionRecepcionTest, RebuildFromHistoryUsesTheNextReceptionsWindowAndTheCentRule)
{
    // Reception 3 at 10:00 without snapshot rows; the next one two hours later closes the window.
    recepcion(3, QStringLiteral("2026-03-10"), QStringLiteral("10:00"));
    recepcion(4, QStringLiteral("2026-03-10"), QStringLiteral("12:00"));
    const auto historial = [&](int art, const char* lista, const char* momento, int costo, int precio1) {
        base.exec(
            QStringLiteral("INSERT INTO V_AV_AzeciosHis (IDARTICULO, IDLISTA, FechaHora, COSTO, PRECIO1, "
                           "PRECIO2) VALUES ('%1', %2, '%3', %4, %5, 77)")
                .arg(id(art),
                     lista ? QStringLiteral("'%1'").arg(QString::fromLatin1(lista)) : QStringLiteral("NULL"),
                     QString::fromLatin1(momento))
                .arg(costo)
                .arg(precio1));
    };
    for (int i = 1; i <= 85; ++i) {
        articulo(i, 500, 600);
        historialProv(3, 'M', i, 40, 50);
    }
    historialProv(3, 'M', 1, 45, 55); // a second change of the same article: the first counts
    historialProv(3, 'A', 900, 0, 10);
    // Article 1: a row before the window gives every price back.
    historial(1, nullptr, "2026-03-09 08:00:00", 41, 61);
    // Article 2: only a row inside the window whose cost differs from the new supplier price.
    historial(2, nullptr, "2026-03-10 10:00:00", 48, 62);
    // Article 3: inside the window, the cost equals the new supplier price: the cost stays.
    historial(3, nullptr, "2026-03-10 10:00:00", 50, 63);
    // Article 4: only a row after the next reception started: something changed it after this
    // reception, and it is left as it is.
    historial(4, nullptr, "2026-03-10 12:30:00", 44, 64);
    // A price-list row of article 5 with a history row in the window.
    filaLista(5, "  10", "C", 500);
    historial(5, "  10", "2026-03-10 10:05:00", 33, 66);

    const ResultadoAnulacion r = AnularRecepcion(3, QStringLiteral("PRECIO1"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_FALSE(r.desdeSnapshot);
    EXPECT_EQ(r.articulos, 84);
    EXPECT_EQ(r.articulosCambiados.codigos, QStringList{QStringLiteral("articulo 4")});
    EXPECT_EQ(r.filas, 1);
    EXPECT_EQ(backend->contar(QStringLiteral("UPDATE V_MA_ARTICULOS AS A SET DESDETRIGGER = 1")), 3);
    const auto precios = [&](int art) {
        QStringList v;
        for (const char* c : {"COSTO", "PRECIO1", "PRECIO2"})
            v << leer(QStringLiteral("SELECT %1 FROM V_MA_ARTICULOS WHERE IDARTICULO = '%2'")
                          .arg(QString::fromLatin1(c), id(art)));
        return v.join(QLatin1Char('/'));
    };
    EXPECT_EQ(precios(1), QStringLiteral("41/61/77"));
    EXPECT_EQ(precios(2), QStringLiteral("48/40/0"));
    EXPECT_EQ(precios(3), QStringLiteral("500/40/0"));
    EXPECT_EQ(precios(4), QStringLiteral("500/600/0"));
    EXPECT_EQ(precios(85), QStringLiteral("500/40/0"));
    EXPECT_EQ(leer(QStringLiteral("SELECT COSTO FROM V_MA_PRECIOS WHERE IDARTICULO = '%1'").arg(id(5))),
              QStringLiteral("33"));
    EXPECT_EQ(leer(QStringLiteral("SELECT PRECIO1 FROM V_MA_PRECIOS WHERE IDARTICULO = '%1'").arg(id(5))),
              QStringLiteral("40"));
    const QString mensaje = MensajeAnulacion(3, r);
    EXPECT_TRUE(mensaje.contains(QStringLiteral("- 1 articulo cambio despues de esta sincronizacion y "
                                                "queda como esta: articulo 4\r\nEsta sincronizacion es "
                                                "anterior al registro de versiones")))
        << mensaje.toStdString();
    EXPECT_TRUE(mensaje.endsWith(QStringLiteral("Revise algunos articulos."))) << mensaje.toStdString();

    // With the supplier price in COSTO, the cost is the supplier price before the change.
    base.exec(QStringLiteral("UPDATE MV_TRANSMISIONES SET observaciones = 'Lista' WHERE Transmision = 3"));
    base.exec(QStringLiteral("DELETE FROM V_AV_AzeciosAnuladas WHERE Transmision = 3"));
    ASSERT_TRUE(AnularRecepcion(3, QStringLiteral("COSTO")).ok);
    EXPECT_EQ(precios(2), QStringLiteral("40/40/0"));
    EXPECT_EQ(precios(1), QStringLiteral("41/61/77"));

    QString error;
    long a = 0;
    long f = 0;
    EXPECT_FALSE(ReconstruirDesdeHistorial(17, QStringLiteral("COSTO"), a, f, error));
    EXPECT_EQ(error, QStringLiteral("No se encontro la sincronizacion 17."));
}

// The rebuild commits its groups in the undo's stretches; a failed statement or count stops it
// with the database's description (a count is never taken as 0), and undoing the reception again
// completes it with the same values.
TEST_F(AnulacionRecepcionTest, AFailureStopsTheRebuildAndAnotherUndoCompletesIt)
{
    recepcion(3, QStringLiteral("2026-03-10"), QStringLiteral("10:00"));
    for (int i = 1; i <= 45; ++i) {
        articulo(i, 500, 600);
        historialProv(3, 'M', i, 40, 50);
    }
    filaLista(45, "  10", "C", 500);
    base.exec(
        QStringLiteral("INSERT INTO V_AV_AzeciosHis (IDARTICULO, IDLISTA, FechaHora, COSTO, PRECIO1) VALUES "
                       "('%1', NULL, '2026-03-09 08:00:00', 41, 61), ('%1', '  10', '2026-03-10 10:05:00', "
                       "33, 66)")
            .arg(id(45)));
    const struct {
        const char* falla;
        bool parcial; // groups of articles were committed before it
    } casos[] = {
        {"INSERT INTO temp.\"#AnulacionX\"", false},
        {"UPDATE V_MA_ARTICULOS AS A SET DESDETRIGGER = 1", false},
        {"FROM temp.\"#AnulacionX\" X, V_MA_PRECIOS P", true},
    };
    FijarFilasPorPasoAnulacion(40);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.falla);
        backend->fallarCon = QString::fromLatin1(c.falla);
        const ResultadoAnulacion r = AnularRecepcion(3, QStringLiteral("PRECIO1"));
        ASSERT_GT(backend->contar(backend->fallarCon), 0);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(QStringLiteral("falla inyectada"))) << r.error.toStdString();
        EXPECT_EQ(r.parcial, c.parcial);
        EXPECT_EQ(ObservacionRecepcion(3), QStringLiteral("Lista"));
        EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS"), QStringLiteral("COSTO = 500")), 1);
    }
    backend->fallarCon.clear();
    const ResultadoAnulacion r = AnularRecepcion(3, QStringLiteral("PRECIO1"));
    FijarFilasPorPasoAnulacion(0);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.articulos, 45);
    EXPECT_EQ(r.filas, 1);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("PRECIO1 = 40")), 44);
    EXPECT_EQ(leer(QStringLiteral("SELECT PRECIO1 FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'").arg(id(45))),
              QStringLiteral("61"));
    EXPECT_EQ(leer(QStringLiteral("SELECT COSTO FROM V_MA_PRECIOS")), QStringLiteral("33"));
    EXPECT_TRUE(RecepcionAnulada(3));
}

// The price history and the price-list rows are written by the family's other programs: history
// rows and a list row held under the other layout of their article's and list's codes are taken.
TEST_F(AnulacionRecepcionTest, RebuildFromHistoryFindsRowsInTheOtherLayoutOfTheirCodes)
{
    recepcion(3, QStringLiteral("2026-03-10"), QStringLiteral("10:00"));
    recepcion(4, QStringLiteral("2026-03-10"), QStringLiteral("12:00"));
    const QString c2 = QStringLiteral("C2");
    articulo(1, 500, 600);
    base.exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, COSTO, PRECIO1) VALUES "
                             "('C2', 'art C2', 500, 600)"));
    historialProv(3, 'M', 1, 40, 50);
    base.exec(QStringLiteral("INSERT INTO V_AV_AzeciosProvHis (Tipo, FechaHora, IdArticulo, PrecioProv, "
                             "PrecioProvAnt, Transmision) VALUES ('M', GETDATE(), 'C2', 50, 40, 3)"));
    base.exec(
        QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO, PRECIO1) VALUES "
                       "('1', '10', 'C', 500, 500)"));
    // Article "1" stored right-aligned, its history trimmed; "C2" stored trimmed, its history
    // right-aligned; the list row's history under the list's other layout.
    base.exec(
        QStringLiteral("INSERT INTO V_AV_AzeciosHis (IDARTICULO, IDLISTA, FechaHora, COSTO, PRECIO1) VALUES "
                       "('1', NULL, '2026-03-09 08:00:00', 41, 61), (%1, NULL, '2026-03-09 08:00:00', "
                       "42, 62), (%2, '  10', '2026-03-10 10:05:00', 33, 66)")
            .arg(texto(CodigoAlineadoEn(c2, 25)), texto(id(1))));

    const ResultadoAnulacion r = AnularRecepcion(3, QStringLiteral("PRECIO1"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_FALSE(r.desdeSnapshot);
    EXPECT_EQ(r.articulos, 2);
    EXPECT_EQ(r.filas, 1);
    const auto precios = [&](const QString& codigo) {
        return leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE IDARTICULO = %1")
                        .arg(texto(codigo))) +
               QLatin1Char('/') +
               leer(QStringLiteral("SELECT PRECIO1 FROM V_MA_ARTICULOS WHERE IDARTICULO = %1")
                        .arg(texto(codigo)));
    };
    EXPECT_EQ(precios(id(1)), QStringLiteral("41/61"));
    EXPECT_EQ(precios(c2), QStringLiteral("42/62"));
    EXPECT_EQ(leer(QStringLiteral("SELECT COSTO FROM V_MA_PRECIOS")), QStringLiteral("33"));
    EXPECT_EQ(leer(QStringLiteral("SELECT PRECIO1 FROM V_MA_PRECIOS")), QStringLiteral("40"));
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS")), 1);
}

// Rows another program of the family wrote since the reception, under the other layout of a copied
// article's code: a draft sale price and a list row are counted among those added since, and left;
// only a draft the reception noted as its own is deleted.
TEST_F(AnulacionRecepcionTest, SnapshotUndoReachesNewRowsInTheOtherLayoutOfTheArticlesCode)
{
    corridaConSnapshot();
    base.exec(
        QStringLiteral("INSERT INTO V_MA_PRECIOS_BORRADOR (IDARTICULO, TIPOLISTA, idLista, costo, Precio4) "
                       "VALUES ('3', 'V', '  20', 5, 6), ('4', 'V', '  20', 7, 8)"));
    EXPECT_EQ(
        AnotarFilaCreada(5, QStringLiteral("4"), QStringLiteral("  20"), QLatin1String(kSnapshotBorrador)),
        QString());
    base.exec(
        QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO, PRECIO1) VALUES "
                       "('2', '  12', 'V', 5, 5)"));
    const ResultadoAnulacion r = AnularRecepcion(5, QStringLiteral("COSTO"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.desdeSnapshot);
    EXPECT_EQ(r.borradores, 0);
    EXPECT_EQ(r.borradoresQuitados, 1);
    EXPECT_EQ(r.borradoresAgregados, 1);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS_BORRADOR")), 1);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS_BORRADOR"), QStringLiteral("IDARTICULO = '3'")), 1);
    EXPECT_EQ(r.filasAgregadas, 1);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS"), QStringLiteral("IDARTICULO = '2'")), 1);
    const QString mensaje = MensajeAnulacion(5, r);
    EXPECT_TRUE(mensaje.contains(QStringLiteral("1 precio borrador agregado despues, que queda como esta")))
        << mensaje.toStdString();
    EXPECT_FALSE(mensaje.contains(QStringLiteral("exactamente"))) << mensaje.toStdString();
}

// A copied article held trimmed: the rows another program added since under its code aligned to the
// right are counted among those added since, and left; a right-aligned article's own rows are not.
TEST_F(AnulacionRecepcionTest, SnapshotUndoReachesNewRowsUnderTheRightAlignedCodeOfATrimmedArticle)
{
    corridaConSnapshot();
    base.exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, COSTO, PRECIO1, UTILIDAD, "
                             "FHULTIMOCOSTO) VALUES ('T7', 'art T7', 10, 20, 30, '2026-01-01 00:00:00')"));
    ASSERT_EQ(GuardarSnapshotArticulo(5, QStringLiteral("T7")), QString());
    borrador(id(7), "  20", 5, 6, "Lista 20");
    base.exec(
        QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO, PRECIO1) VALUES "
                       "(%1, '  12', 'V', 5, 5)")
            .arg(texto(FmtCodigo(QStringLiteral("T7"), 25))));
    borrador(FmtCodigo(QStringLiteral("T7"), 25), "  20", 7, 8, "Lista 20");
    const ResultadoAnulacion r = AnularRecepcion(5, QStringLiteral("COSTO"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.desdeSnapshot);
    // The draft under article 7's own code is its own row: added since as well, and counted once.
    EXPECT_EQ(r.borradoresAgregados, 2);
    EXPECT_EQ(r.filasAgregadas, 1);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS"),
                         QStringLiteral("IDARTICULO = %1").arg(texto(FmtCodigo(QStringLiteral("T7"), 25)))),
              1);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS_BORRADOR")), 2);
}

// Every statement the undo sends seeks its rows through an index: SQLite's plan of each, as the
// backend received it (translated), scans no table.
TEST_F(AnulacionRecepcionTest, EveryStatementOfTheUndoSeeksItsRowsThroughAnIndex)
{
    corridaConSnapshot();
    borrador(id(2), "  20", 5, 6, "Lista 20");
    borrador(QStringLiteral("3"), "  20", 5, 6, "Lista 20");
    ASSERT_EQ(GuardarSnapshotArticulo(5, id(2)), QString()); // held already: nothing copied again
    borrador(id(4), "  20", 7, 8, "Lista 20");
    ASSERT_EQ(AnotarFilaCreada(5, id(4), QStringLiteral("  20"), QLatin1String(kSnapshotBorrador)),
              QString());
    recepcion(6, QStringLiteral("2026-03-11"), QStringLiteral("10:00"));
    FijarFilasPorPasoAnulacion(40);
    backend->sentencias.clear();
    const ResultadoAnulacion r = AnularRecepcion(5, QStringLiteral("COSTO"));
    FijarFilasPorPasoAnulacion(0);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.borradoresQuitados, 1);
    // The temporary tables of the later copies and of the articles created again go with the undo:
    // made again for the plans.
    const QStringList sentencias = backend->sentencias;
    QString error;
    ASSERT_TRUE(EjecutarSqlAnulacion(SentenciaCrearRecreados(), error)) << error.toStdString();
    ASSERT_TRUE(EjecutarSqlAnulacion(SentenciaCrearSiguientes(), error)) << error.toStdString();
    ASSERT_TRUE(EjecutarSqlAnulacion(SentenciaCrearPosteriores(), error)) << error.toStdString();
    int vistas = 0;
    const QStringList sinIndice = sinIndiceEn(sentencias, vistas);
    EXPECT_GT(vistas, 20);
    EXPECT_TRUE(sinIndice.isEmpty()) << sinIndice.join(QStringLiteral("\n\n")).toStdString();

    // The rebuild from the histories of an older reception without snapshot rows, of articles no
    // later reception copied: their history rows (own and of price-list rows, one under the other
    // layout of its code) are sought by article and time.
    sinVersiones();
    recepcion(3, QStringLiteral("2026-03-09"), QStringLiteral("10:00"));
    for (int i = 101; i <= 145; ++i) {
        articulo(i, 500, 600);
        historialProv(3, 'M', i, 40, 50);
    }
    filaLista(101, "  10", "C", 500);
    filaLista(101, "  11", "V", 500);
    base.exec(QStringLiteral(
                  "INSERT INTO V_AV_AzeciosHis (IDARTICULO, IDLISTA, FechaHora, COSTO, PRECIO1) VALUES "
                  "('%1', NULL, '2026-03-08 08:00:00', 41, 61), ('101', NULL, '2026-03-09 10:00:00', 42, "
                  "62), ('%1', '  10', '2026-03-09 10:05:00', 33, 66), ('%2', '  11', '2026-03-09 "
                  "11:00:00', 34, 67)")
                  .arg(id(101), id(101)));
    backend->sentencias.clear();
    const ResultadoAnulacion h = AnularRecepcion(3, QStringLiteral("PRECIO1"));
    ASSERT_TRUE(h.ok) << h.error.toStdString();
    EXPECT_FALSE(h.desdeSnapshot);
    EXPECT_EQ(h.articulos, 45);
    EXPECT_EQ(h.filas, 2);
    EXPECT_EQ(backend->contar(QStringLiteral("UPDATE V_MA_ARTICULOS AS A SET DESDETRIGGER = 1")), 2)
        << "groups of 40 articles";
    EXPECT_EQ(leer(QStringLiteral("SELECT PRECIO1 FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'").arg(id(101))),
              QStringLiteral("61"));
    // The rebuild's temporary table goes with it: made again here for the plans.
    ASSERT_TRUE(EjecutarSqlAnulacion(SentenciaCrearArticulosHistorial(), error)) << error.toStdString();
    ASSERT_TRUE(EjecutarSqlAnulacion(SentenciaArticulosHistorial(3), error)) << error.toStdString();
    ASSERT_TRUE(EjecutarSqlAnulacion(SentenciaCrearPosteriores(), error)) << error.toStdString();
    vistas = 0;
    const QStringList reconstruccionSinIndice = sinIndiceEn(backend->sentencias, vistas);
    EXPECT_GT(vistas, 8);
    EXPECT_TRUE(reconstruccionSinIndice.isEmpty())
        << reconstruccionSinIndice.join(QStringLiteral("\n\n")).toStdString();
}

// Receptions of this version: their writes by hand as a run's stretch makes them (in a transaction
// on the program's connection, inside the reception's versions), each article copied before it is
// written. The look at an article before a later stretch writes it again, the undo that leaves the
// rows a later reception wrote, and the later one's undo that completes it (down to the article the
// first one created): every statement seeks its rows through an index.
TEST_F(AnulacionRecepcionTest, TheVersionsAndTheUndosThatKeepToThemSeekThroughAnIndex)
{
    ensureChangeRecord(gDB().gCnn);
    for (int i = 1; i <= 85; ++i)
        articulo(i, 100 + i, 200 + i);
    filaLista(1, "  10", "C", 101);
    filaLista(1, "  11", nullptr, 101);
    recepcion(5, QStringLiteral("2026-03-10"), QStringLiteral("10:00"));
    recepcion(6, QStringLiteral("2026-03-11"), QStringLiteral("10:00"));
    std::vector<int> todos;
    for (int i = 1; i <= 85; ++i)
        todos.push_back(i);
    EscribirRecepcionPropia(
        5, todos,
        {QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = COSTO + 1000, PRECIO1 = 7"),
         QStringLiteral("UPDATE V_MA_PRECIOS SET COSTO = 999"),
         QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, COSTO) VALUES ('%1', 'alta', "
                        "50), ('%2', 'alta', 60)")
             .arg(id(900), id(901)),
         QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO) VALUES ('%1', '  "
                        "10', 'C', 50)")
             .arg(id(900)),
         QStringLiteral("INSERT INTO V_AV_AzeciosProvHis (Tipo, FechaHora, IdArticulo, PrecioProv, "
                        "PrecioProvAnt, Transmision) VALUES ('A', GETDATE(), '%1', 50, 0, 5), ('A', "
                        "GETDATE(), '%2', 60, 0, 5)")
             .arg(id(900), id(901))});
    QString error;
    backend->sentencias.clear();
    EXPECT_TRUE(EscritoVigente(5, id(2), error)) << error.toStdString();
    base.exec(
        QStringLiteral("UPDATE V_MA_PRECIOS SET PRECIO2 = 1 WHERE IDARTICULO = '%1' AND IDLISTA = '  11'")
            .arg(id(1)));
    EXPECT_FALSE(EscritoVigente(5, id(1), error)) << "a price-list row changed since";
    EXPECT_EQ(error, QString());
    QStringList sentencias = backend->sentencias;

    // Reception 6 changes articles 1 to 10 and the article 900 that 5 created; a stock movement names
    // article 901.
    EscribirRecepcionPropia(
        6, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 900},
        {QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = COSTO + 1 WHERE COSTO > 1000 AND COSTO <= 1110"),
         QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 51 WHERE IDARTICULO = '%1'").arg(id(900))});
    base.exec(QStringLiteral("INSERT INTO V_MV_STOCK (IDARTICULO, CANTIDAD) VALUES ('%1', 1)").arg(id(901)));
    ASSERT_EQ(GuardarSnapshotArticulo(6, id(900)), QString()) << "copied already: none again";

    FijarFilasPorPasoAnulacion(40);
    backend->sentencias.clear();
    const ResultadoAnulacion cinco = AnularRecepcion(5, QStringLiteral("COSTO"));
    ASSERT_TRUE(cinco.ok) << cinco.error.toStdString();
    EXPECT_FALSE(cinco.anteriorAlRegistro);
    EXPECT_EQ(cinco.articulos, 75);
    EXPECT_EQ(cinco.articulosCambiados.cuenta, 10);
    // Article 1 (left: 6 wrote it since) is named once, its changed row with it.
    EXPECT_EQ(cinco.filasCambiadas.cuenta, 0);
    EXPECT_EQ(cinco.creadosCambiados.codigos, QStringList{QStringLiteral("articulo 900")});
    EXPECT_EQ(cinco.creadosNombrados.codigos, QStringList{QStringLiteral("articulo 901")});
    const ResultadoAnulacion seis = AnularRecepcion(6, QStringLiteral("COSTO"));
    FijarFilasPorPasoAnulacion(0);
    ASSERT_TRUE(seis.ok) << seis.error.toStdString();
    EXPECT_EQ(seis.articulos, 11);
    EXPECT_EQ(seis.completadas, 11) << "ten articles back past reception 5, and article 1's purchase row "
                                       "that 6 copied and did not write with them";
    EXPECT_EQ(
        base.lines(QStringLiteral("SELECT COSTO FROM V_MA_PRECIOS WHERE IDARTICULO = '%1' AND IDLISTA = "
                                  "'  10'")
                       .arg(id(1))),
        QStringList{QStringLiteral("101")});
    EXPECT_EQ(seis.creados, 1) << "reception 5's article 900, deleted";
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS"),
                         QStringLiteral("COSTO > 100 AND COSTO <= 185 AND PRECIO1 > 200")),
              85);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("IDARTICULO = '%1'").arg(id(900))),
              0);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS"), QStringLiteral("IDARTICULO = '%1'").arg(id(900))),
              0);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("IDARTICULO = '%1'").arg(id(901))),
              1);
    sentencias << backend->sentencias;
    // The undo's temporary tables go with it: made again for the plans.
    ASSERT_TRUE(EjecutarSqlAnulacion(SentenciaCrearRecreados(), error)) << error.toStdString();
    int vistas = 0;
    const QStringList sinIndice = sinIndiceEn(sentencias, vistas);
    EXPECT_GT(vistas, 30);
    EXPECT_TRUE(sinIndice.isEmpty()) << sinIndice.join(QStringLiteral("\n\n")).toStdString();
}

// Two copies of one row in a reception with versions (a reception copies an article once; a database
// mended by hand may hold two): the row goes back to the first copy, the one with the lower Id, also
// where the step reads the other first (its code sorts before the row's).
TEST_F(AnulacionRecepcionTest, OfTwoCopiesOfARowTheUndoGivesBackTheFirst)
{
    ensureChangeRecord(gDB().gCnn);
    for (int i = 1; i <= 3; ++i)
        articulo(i, 100 + i, 200 + i);
    recepcion(5, QStringLiteral("2026-03-10"), QStringLiteral("10:00"));
    ado::Connection& cn = gDB().gCnn;
    ASSERT_TRUE(cn.beginTrans());
    ASSERT_EQ(AbrirVersionesRecepcion(5), QString());
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(GuardarSnapshotArticulo(5, id(i)), QString());
    cn.errors().clear();
    cn.executeBatch(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 999"));
    ASSERT_TRUE(cn.errors().empty());
    ASSERT_EQ(CerrarVersionesRecepcion(), QString());
    ASSERT_TRUE(cn.commitTrans());
    const QString antes = QString(24, QLatin1Char(' ')) + QLatin1Char('!');
    base.execNative(QStringLiteral(R"(
        INSERT INTO V_AV_AzeciosSnapshot (Transmision, IdArticulo, IdLista, TipoLista, Costo, Impuestos, Precio1,
                                          Precio2, Precio3, Precio4, Precio5, Precio6, Precio7, Precio8, Utilidad,
                                          TasaIVA, FhUltimoCosto, Texto, IdFila, Version)
        SELECT Transmision, '%1', IdLista, TipoLista, 5000, Impuestos, Precio1, Precio2, Precio3, Precio4,
               Precio5, Precio6, Precio7, Precio8, Utilidad, TasaIVA, FhUltimoCosto, Texto, IdFila, Version
        FROM V_AV_AzeciosSnapshot WHERE Transmision = 5 AND IdArticulo = '%2' AND IdLista = '')")
                        .arg(antes, id(2)));
    ASSERT_EQ(
        base.count(QStringLiteral("V_AV_AzeciosSnapshot"), QStringLiteral("IdArticulo = '%1'").arg(antes)),
        1);

    const ResultadoAnulacion r = AnularRecepcion(5, QStringLiteral("COSTO"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.articulos, 3);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'").arg(id(i))),
                  QString::number(100 + i))
            << i;
}

// The SQL Server batches that make the program's own tables beside the snapshot.
// A created article stays while another program wrote one of its rows under another layout of its
// code: trimmed beside a right-aligned code, right-aligned beside a left-aligned one; those whose
// rows nobody wrote since go.
TEST_F(AnulacionRecepcionTest, CreatedArticlesStayWhileAnotherWroteARowUnderTheOtherLayoutOfTheirCode)
{
    ensureChangeRecord(gDB().gCnn);
    recepcion(5, QStringLiteral("2026-03-10"), QStringLiteral("10:00"));
    const QStringList codigos{id(901), id(902), QStringLiteral("L904"), QStringLiteral("L905")};
    ado::Connection& cn = gDB().gCnn;
    ASSERT_TRUE(cn.beginTrans());
    ASSERT_EQ(AbrirVersionesRecepcion(5), QString());
    for (const QString& codigo : codigos)
        for (const QString& sql :
             {QStringLiteral(
                  "INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, COSTO) VALUES ('%1', 'alta', "
                  "50)"),
              QStringLiteral(
                  "INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO) VALUES ('%1', '  "
                  "10', 'C', 50)"),
              QStringLiteral("INSERT INTO V_AV_AzeciosProvHis (Tipo, FechaHora, IdArticulo, PrecioProv, "
                             "PrecioProvAnt, Transmision) VALUES ('A', GETDATE(), '%1', 50, 0, 5)")}) {
            cn.errors().clear();
            cn.executeBatch(sql.arg(codigo));
            ASSERT_TRUE(cn.errors().empty()) << sql.toStdString();
        }
    ASSERT_EQ(CerrarVersionesRecepcion(), QString());
    ASSERT_TRUE(cn.commitTrans());
    // Another program: a purchase row under article 901's trimmed code, a draft under L904's code
    // aligned to the right.
    base.exec(
        QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO) VALUES ('901', "
                       "'  11', 'C', 70)"));
    borrador(QString(21, QLatin1Char(' ')) + QStringLiteral("L904"), "  20", 70, 80, "Otro");

    const ResultadoAnulacion r = AnularRecepcion(5, QStringLiteral("COSTO"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.creados, 2);
    EXPECT_EQ(r.creadosCambiados.codigos,
              (QStringList{QStringLiteral("articulo 901"), QStringLiteral("articulo L904")}));
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS"),
                         QStringLiteral("IDARTICULO IN ('%1', 'L904')").arg(id(901))),
              2);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS"),
                         QStringLiteral("IDARTICULO IN ('%1', 'L905')").arg(id(902))),
              0);
}

TEST_F(AnulacionRecepcionTest, TheRecordsTablesKeepTheirServerText)
{
    EXPECT_EQ(
        SentenciaCrearTablaGrabados(),
        QStringLiteral(
            "IF OBJECT_ID('dbo.V_AV_AzeciosGrabados','U') IS NULL\r\nBEGIN\r\n CREATE TABLE "
            "dbo.V_AV_AzeciosGrabados (Transmision INT NOT NULL, IdArticulo NVARCHAR(25) NOT NULL, IdLista "
            "NVARCHAR(4) NOT NULL, TipoLista NVARCHAR(4) NOT NULL, Articulo NVARCHAR(25) NOT NULL, IdFila "
            "INT "
            "NULL, Costo MONEY NULL, Impuestos MONEY NULL, Precio1 MONEY NULL, Precio2 MONEY NULL, Precio3 "
            "MONEY NULL, Precio4 MONEY NULL, Precio5 MONEY NULL, Precio6 MONEY NULL, Precio7 MONEY NULL, "
            "Precio8 MONEY NULL, Utilidad FLOAT NULL, TasaIVA FLOAT NULL, FhUltimoCosto DATETIME NULL, Texto "
            "NVARCHAR(255) NULL, Descripcion NVARCHAR(100) NULL, Ajeno BIT NOT NULL CONSTRAINT "
            "DF_V_AV_AzeciosGrabados_Ajeno DEFAULT (0), Quedo BIT NOT NULL CONSTRAINT "
            "DF_V_AV_AzeciosGrabados_Quedo DEFAULT (0), CONSTRAINT PK_V_AV_AzeciosGrabados PRIMARY KEY "
            "(IdArticulo, IdLista, TipoLista, Transmision))\r\nEND"));
    EXPECT_EQ(SentenciaCrearTablaAnuladas(),
              QStringLiteral(
                  "IF OBJECT_ID('dbo.V_AV_AzeciosAnuladas','U') IS NULL\r\nBEGIN\r\n CREATE TABLE "
                  "dbo.V_AV_AzeciosAnuladas (Transmision INT NOT NULL CONSTRAINT PK_V_AV_AzeciosAnuladas "
                  "PRIMARY KEY, FechaHora DATETIME NOT NULL CONSTRAINT DF_V_AV_AzeciosAnuladas_FechaHora "
                  "DEFAULT (GETDATE()), Usuario NVARCHAR(50) NULL)\r\nEND"));
    // An earlier database gets both once, beside the snapshot it has.
    for (const char* tabla : {"V_AV_AzeciosGrabados", "V_AV_AzeciosAnuladas"}) {
        base.execNative(QStringLiteral("DROP TABLE %1").arg(QLatin1String(tabla)));
        CrearTablaSnapshot();
        CrearTablaSnapshot();
        EXPECT_EQ(base.countNative(QLatin1String(tabla)), 0) << tabla;
    }
}

// The drafts the reception created go only while they hold what it wrote, and never when a later
// reception copied or created them; a copied draft comes back whole, and so does the remark the
// roll-up wrote on the composite.
TEST_F(AnulacionRecepcionTest, CreatedDraftsGoOnlyWhileUntouchedAndCopiesComeBackWhole)
{
    recepcion(5, QStringLiteral("2026-03-10"), QStringLiteral("10:00"));
    for (int i = 1; i <= 3; ++i)
        articulo(i, 10, 13);
    base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET OBSERVACIONES = 'Nota' WHERE IDARTICULO = '%1'")
                  .arg(id(1)));
    borrador(id(1), "  20", 5, 6, "Antes");
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(GuardarSnapshotArticulo(5, id(i)), QString());
    // What the reception's roll-up writes: article 1 and its draft, new drafts for 2 and 3.
    base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 20, OBSERVACIONES = 'CAMBIA COSTO 9' WHERE "
                             "IDARTICULO = '%1'")
                  .arg(id(1)));
    base.exec(
        QStringLiteral("UPDATE V_MA_PRECIOS_BORRADOR SET costo = 20, Precio4 = 26, Nombre = 'Lista 20'"));
    for (int i : {2, 3}) {
        borrador(id(i), "  20", 30, 39, "Lista 20");
        ASSERT_EQ(AnotarFilaCreada(5, id(i), QStringLiteral("  20"), QLatin1String(kSnapshotBorrador)),
                  QString());
    }
    // An operator changes the draft of article 3 afterwards.
    base.exec(
        QStringLiteral("UPDATE V_MA_PRECIOS_BORRADOR SET Precio4 = 45 WHERE IDARTICULO = '%1'").arg(id(3)));

    ResultadoAnulacion r = AnularRecepcion(5, QStringLiteral("COSTO"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(valoresBorrador(id(1)), QStringLiteral("5/6/Antes"));
    EXPECT_EQ(
        leer(QStringLiteral("SELECT OBSERVACIONES FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'").arg(id(1))),
        QStringLiteral("Nota"));
    EXPECT_EQ(leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'").arg(id(1))),
              QStringLiteral("10"));
    EXPECT_EQ(
        base.count(QStringLiteral("V_MA_PRECIOS_BORRADOR"), QStringLiteral("IDARTICULO = '%1'").arg(id(2))),
        0);
    EXPECT_EQ(valoresBorrador(id(3)), QStringLiteral("30/45/Lista 20"));
    EXPECT_EQ(r.borradores, 1);
    EXPECT_EQ(r.borradoresQuitados, 1);
    EXPECT_EQ(r.borradoresCambiados, 1);
    const QString mensaje = MensajeAnulacion(5, r);
    EXPECT_TRUE(mensaje.contains(QStringLiteral(
        "1 precio borrador que agrego la sincronizacion y cambio despues, que queda como esta")))
        << mensaje.toStdString();
    EXPECT_FALSE(mensaje.contains(QStringLiteral("exactamente")));

    // A later reception creates article 2's draft again, with the same values: undoing reception 5
    // a second time leaves it to reception 6.
    recepcion(6, QStringLiteral("2026-03-11"), QStringLiteral("10:00"));
    // Reception 6, of this version: its stretch gives the draft the reception's version.
    ado::Connection& cn = gDB().gCnn;
    ASSERT_TRUE(cn.beginTrans());
    ASSERT_EQ(AbrirVersionesRecepcion(6), QString());
    cn.executeBatch(
        QStringLiteral("INSERT INTO V_MA_PRECIOS_BORRADOR (IDARTICULO, TIPOLISTA, idLista, costo, "
                       "Precio4, Nombre) VALUES ('%1', 'V', '  20', 30, 39, 'Lista 20')")
            .arg(id(2)));
    ASSERT_TRUE(cn.errors().empty());
    ASSERT_EQ(AnotarFilaCreada(6, id(2), QStringLiteral("  20"), QLatin1String(kSnapshotBorrador)),
              QString());
    ASSERT_EQ(CerrarVersionesRecepcion(), QString());
    ASSERT_TRUE(cn.commitTrans());
    r = AnularRecepcion(5, QStringLiteral("COSTO"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(valoresBorrador(id(2)), QStringLiteral("30/39/Lista 20"));
    EXPECT_EQ(r.borradoresQuitados, 0);
    // Undoing reception 6 deletes it.
    r = AnularRecepcion(6, QStringLiteral("COSTO"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.borradoresQuitados, 1);
    EXPECT_EQ(
        base.count(QStringLiteral("V_MA_PRECIOS_BORRADOR"), QStringLiteral("IDARTICULO = '%1'").arg(id(2))),
        0);
}

// A draft the reception created that a customer's table refers to by a declared reference stays,
// named, whatever the reference's form: deleting it would delete the customer's row through a
// cascade, or fail on the reference. Drafts nothing refers to still go. On both roads: a reception
// without versions (5) and one with them (6).
TEST_F(AnulacionRecepcionTest, ADraftACustomersTableRefersToStaysNamed)
{
    const char* const referencias[] = {
        "Fila INTEGER REFERENCES V_MA_PRECIOS_BORRADOR (ID) ON DELETE CASCADE",
        "Fila INTEGER REFERENCES V_MA_PRECIOS_BORRADOR (ID)",
        "Fila INTEGER REFERENCES V_MA_PRECIOS_BORRADOR ON DELETE CASCADE",
        "Art CHAR(25), Tipo CHAR(1), Lista CHAR(4), FOREIGN KEY (Art, Tipo, Lista) REFERENCES "
        "V_MA_PRECIOS_BORRADOR (IDARTICULO, TIPOLISTA, idLista) ON DELETE CASCADE",
    };
    int n = 4;
    for (const bool conVersiones : {false, true})
        for (const char* referencia : referencias) {
            SCOPED_TRACE(std::string(conVersiones ? "con versiones: " : "sin versiones: ") + referencia);
            ++n;
            base.execNative(QStringLiteral("DROP TABLE IF EXISTS \"Mis Pedidos\"; DELETE FROM "
                                           "V_MA_PRECIOS_BORRADOR; DELETE FROM V_MA_ARTICULOS"));
            // (each undo makes the versions when it opens the database; the last one with them made them)
            if (!conVersiones)
                sinVersiones();
            recepcion(n, QStringLiteral("2026-03-10"),
                      QStringLiteral("10:%1").arg(n, 2, 10, QLatin1Char('0')));
            for (int i = 1; i <= 2; ++i)
                articulo(i, 10, 13);
            ado::Connection& cn = gDB().gCnn;
            if (conVersiones) {
                ASSERT_TRUE(cn.beginTrans());
                ASSERT_EQ(AbrirVersionesRecepcion(n), QString());
            }
            for (int i = 1; i <= 2; ++i) {
                cn.executeBatch(QStringLiteral("INSERT INTO V_MA_PRECIOS_BORRADOR (IDARTICULO, TIPOLISTA, "
                                               "idLista, costo, Precio4, Nombre) VALUES ('%1', 'V', '  20', "
                                               "30, 39, 'Lista 20')")
                                    .arg(id(i)));
                ASSERT_TRUE(cn.errors().empty()) << cn.errors().descriptions().toStdString();
                ASSERT_EQ(
                    AnotarFilaCreada(n, id(i), QStringLiteral("  20"), QLatin1String(kSnapshotBorrador)),
                    QString());
            }
            if (conVersiones) {
                ASSERT_EQ(CerrarVersionesRecepcion(), QString());
                ASSERT_TRUE(cn.commitTrans());
            }
            // The customer's order names article 1's draft.
            base.execNative(QStringLiteral("CREATE TABLE \"Mis Pedidos\" (Id INTEGER PRIMARY KEY, %1)")
                                .arg(QLatin1String(referencia)));
            base.execNative(
                QString::fromLatin1(referencia).startsWith(QLatin1String("Fila"))
                    ? QStringLiteral(
                          "INSERT INTO \"Mis Pedidos\" (Fila) SELECT ID FROM V_MA_PRECIOS_BORRADOR "
                          "WHERE IDARTICULO = '%1'")
                          .arg(id(1))
                    : QStringLiteral(
                          "INSERT INTO \"Mis Pedidos\" (Art, Tipo, Lista) VALUES ('%1', 'V', '  20')")
                          .arg(id(1)));
            ASSERT_EQ(base.countNative(QStringLiteral("\"Mis Pedidos\"")), 1);

            const ResultadoAnulacion r = AnularRecepcion(n, QStringLiteral("COSTO"));
            ASSERT_TRUE(r.ok) << r.error.toStdString();
            EXPECT_EQ(base.countNative(QStringLiteral("\"Mis Pedidos\"")), 1);
            EXPECT_EQ(valoresBorrador(id(1)), QStringLiteral("30/39/Lista 20"));
            EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS_BORRADOR"),
                                 QStringLiteral("IDARTICULO = '%1'").arg(id(2))),
                      0);
            EXPECT_EQ(r.borradoresQuitados, 1);
            EXPECT_EQ(r.borradoresNombrados.cuenta, 1);
            const QString mensaje = MensajeAnulacion(n, r);
            EXPECT_TRUE(mensaje.contains(QStringLiteral(
                "- 1 precio borrador que agrego la sincronizacion y que otros datos nombran queda como esta: "
                "articulo 1 (lista 20)")))
                << mensaje.toStdString();
            EXPECT_FALSE(mensaje.contains(QStringLiteral("exactamente"))) << mensaje.toStdString();
            EXPECT_TRUE(RecepcionAnulada(n));
        }
}

// The message names an article by the supplier's code beside its own code, and a price-list row with
// its list (by the row's own supplier code where the article has none); an article without a
// supplier's code, or whose supplier's code is its own code, by its code alone. Codes are trimmed.
TEST_F(AnulacionRecepcionTest, NamesAreTheSuppliersCodeBesideTheArticlesCode)
{
    const struct {
        const char* articulo;
        const char* proveedor;
        const char* lista;
        const char* nombre;
    } casos[] = {
        {"                      101", "DL-1001", "", "DL-1001 (articulo 101)"},
        {"                      103", " DL-1003  ", "  10", "DL-1003 (articulo 103, lista 10)"},
        {"101", "", "", "articulo 101"},
        {"103", "   ", "  10", "articulo 103 (lista 10)"},
        {"  K-7", "k-7", "", "articulo K-7"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(NombreArticulo(QString::fromLatin1(c.articulo), QString::fromLatin1(c.proveedor),
                                 QString::fromLatin1(c.lista)),
                  QString::fromLatin1(c.nombre));

    // A reception of the version before (no versions): articles 1 and 3 changed since (a price history
    // row after it), left and listed in the order of their codes; 2 and 4 and their rows written back.
    recepcion(5, QStringLiteral("2026-03-10"), QStringLiteral("10:00"));
    for (int i = 1; i <= 4; ++i) {
        articulo(i, 100 + i, 200 + i);
        filaLista(i, "  10", "C", 100 + i);
    }
    const auto proveedor = [&](int i, const char* tabla, const char* columna, const char* codigo) {
        base.exec(QStringLiteral("UPDATE %1 SET %2 = '%3' WHERE IDARTICULO = '%4'")
                      .arg(QLatin1String(tabla), QLatin1String(columna), QLatin1String(codigo), id(i)));
    };
    proveedor(1, "V_MA_ARTICULOS", "CODIGOARTPROVEEDOR", "Z-1");
    proveedor(3, "V_MA_ARTICULOS", "CODIGOARTPROVEEDOR", "A-3");
    proveedor(4, "V_MA_ARTICULOS", "CODIGOARTPROVEEDOR", "4");
    proveedor(2, "V_MA_PRECIOS", "IDARTICULOPROVEEDOR", "PR-2F");
    for (int i = 1; i <= 4; ++i)
        ASSERT_EQ(GuardarSnapshotArticulo(5, id(i)), QString());
    base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = COSTO + 1000"));
    base.exec(QStringLiteral("UPDATE V_MA_PRECIOS SET COSTO = COSTO + 1000"));
    for (int i : {1, 3})
        base.exec(QStringLiteral("INSERT INTO V_AV_AzeciosHis (IDARTICULO, IDLISTA, FechaHora, COSTO) VALUES "
                                 "('%1', NULL, '2026-03-11 09:00:00', 900)")
                      .arg(id(i)));

    const ResultadoAnulacion r = AnularRecepcion(5, QStringLiteral("COSTO"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString mensaje = MensajeAnulacion(5, r);
    EXPECT_TRUE(mensaje.contains(QStringLiteral("- 2 articulos cambiaron despues de esta sincronizacion y "
                                                "quedan como estan: Z-1 (articulo 1), A-3 (articulo 3)\r\n")))
        << mensaje.toStdString();
    EXPECT_TRUE(mensaje.endsWith(QStringLiteral(
        "lo que se devolvio o se borro (4): articulo 2, articulo 4, PR-2F (articulo 2, lista 10), articulo 4 "
        "(lista 10)")))
        << mensaje.toStdString();
}

// A reception that changed and created nothing has nothing to undo, and says so; one that only
// created articles is undone from what it noted, not rebuilt from the histories.
TEST_F(AnulacionRecepcionTest, AnEmptyReceptionSaysThereWasNothingToUndo)
{
    recepcion(7, QStringLiteral("2026-03-10"), QStringLiteral("10:00"));
    ResultadoAnulacion r = AnularRecepcion(7, QStringLiteral("COSTO"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.nada);
    EXPECT_EQ(
        MensajeAnulacion(7, r),
        QStringLiteral("La sincronizacion 7 no dejo precios que volver atras ni articulos dados de alta que "
                       "borrar: no habia nada que anular. No se cambio nada."));
    EXPECT_EQ(ObservacionRecepcion(7), QStringLiteral("Lista"));

    // Its article, created as the version before did (the undo above made the versions).
    sinVersiones();
    articulo(900, 50, 60);
    historialProv(7, 'A', 900, 0, 50);
    r = AnularRecepcion(7, QStringLiteral("COSTO"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_FALSE(r.nada);
    EXPECT_TRUE(r.desdeSnapshot);
    EXPECT_EQ(r.creados, 1);
    // Deleted without knowing whether another program wrote it before the versions began: named.
    EXPECT_TRUE(
        MensajeAnulacion(7, r).endsWith(QStringLiteral("lo que se devolvio o se borro (1): articulo 900")))
        << MensajeAnulacion(7, r).toStdString();
    EXPECT_TRUE(RecepcionAnulada(7));
}

// A reception of 5,000 changed articles, each with its purchase row and two sale rows, is undone
// whole under the program's statement time-out (the bench times the larger ones).
TEST_F(AnulacionRecepcionTest, AReceptionOfFiveThousandArticlesWithSaleRowsIsUndoneWhole)
{
    constexpr int kArticulos = 5000;
    recepcion(5, QStringLiteral("2026-03-10"), QStringLiteral("10:00"));
    base.execNative(
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) INSERT INTO "
            "V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, COSTO, PRECIO1, UTILIDAD) SELECT printf('%25d', "
            "i), 'art', "
            "i, i * 2, 30 FROM n")
            .arg(kArticulos));
    for (const char* lista : {"   7", "  10", "  11"})
        base.exec(QStringLiteral("INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, COSTO, PRECIO1) "
                                 "SELECT '%1', '%2', IDARTICULO, COSTO, PRECIO1 FROM V_MA_ARTICULOS")
                      .arg(QString::fromLatin1(lista), QLatin1String(lista[3] == '7' ? "C" : "V")));
    // The copies as the run writes them, then the run's changes.
    base.exec(QStringLiteral(
        "INSERT INTO V_AV_AzeciosSnapshot (Transmision, IdArticulo, IdLista, TipoLista, Costo, Impuestos, "
        "Precio1, Utilidad, TasaIVA, FhUltimoCosto, Texto) SELECT 5, IDARTICULO, '', '', COSTO, IMPUESTOS, "
        "PRECIO1, UTILIDAD, TASAIVA, FHULTIMOCOSTO, '' FROM V_MA_ARTICULOS"));
    base.exec(QStringLiteral(
        "INSERT INTO V_AV_AzeciosSnapshot (Transmision, IdArticulo, IdLista, TipoLista, Costo, Precio1) "
        "SELECT 5, IDARTICULO, IDLISTA, TIPOLISTA, COSTO, PRECIO1 FROM V_MA_PRECIOS"));
    base.exec(QStringLiteral("INSERT INTO V_AV_AzeciosProvHis (Tipo, FechaHora, IdArticulo, PrecioProv, "
                             "PrecioProvAnt, Transmision) SELECT 'M', '2026-03-10 10:00:00', IDARTICULO, "
                             "COSTO + 1, COSTO, 5 FROM V_MA_ARTICULOS"));
    base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = COSTO + 1, PRECIO1 = PRECIO1 + 1"));
    base.exec(QStringLiteral("UPDATE V_MA_PRECIOS SET COSTO = COSTO + 1, PRECIO1 = PRECIO1 + 1"));

    ASSERT_GT(gDB().gCnn.commandTimeout(), 0);
    const ResultadoAnulacion r = AnularRecepcion(5, QStringLiteral("COSTO"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.articulos, kArticulos);
    EXPECT_EQ(r.filas, 3 * kArticulos);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("PRECIO1 = 2 * COSTO")),
              kArticulos);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS"), QStringLiteral("PRECIO1 = 2 * COSTO")),
              3 * kArticulos);
    EXPECT_EQ(r.sinComprobar.cuenta, 4 * kArticulos);
    EXPECT_FALSE(MensajeAnulacion(5, r).contains(QStringLiteral("exactamente")));
}

TEST_F(AnulacionRecepcionTest, ListShowsTheNewestPriceReceptionsWithTheirNumberFirst)
{
    recepcion(1, QStringLiteral("2026-03-10"), QStringLiteral("10:00"), QStringLiteral("Ferreteria"));
    recepcion(2, QStringLiteral("2026-03-11"), QStringLiteral("11:00"), QStringLiteral("  Pinturas  "));
    base.exec(QStringLiteral("INSERT INTO MV_TRANSMISIONES (Tipo, Transmision) VALUES ('X', 9)"));
    const QStringList lineas = CargarControl();
    ASSERT_EQ(lineas.size(), 2);
    EXPECT_EQ(lineas.at(0), QStringLiteral("2        11/03/2026 Pinturas / /datos/l.xlsx / ana"));
    EXPECT_EQ(NumeroDeLinea(lineas.at(1)), 1);
    EXPECT_EQ(
        SentenciaDetalle(2),
        QStringLiteral("SELECT * FROM Vt_CambiosPreciosProv WHERE Transmision = 2 ORDER BY FechaHora DESC"));

    EXPECT_FALSE(TieneDerechoAnular());
    base.exec(QStringLiteral("INSERT INTO TA_MENU (Menu, Clave, Proceso, Nombre) VALUES ('M', 'D0101', "
                             "'Corvina;Otro', 'Precios')"));
    base.exec(QStringLiteral("INSERT INTO TA_TAREAS (USUARIO, TAREA) VALUES ('ana', 'D0101')"));
    EXPECT_TRUE(TieneDerechoAnular());
    gUsuarioSistema = QStringLiteral("luis");
    EXPECT_FALSE(TieneDerechoAnular());
    EXPECT_EQ(MensajeSinDerechoAnular(),
              QStringLiteral("Su usuario (luis) no tiene permiso para anular sincronizaciones de precios: le "
                             "falta la tarea D0101 \"Precios\" del programa Corvina. Un administrador debe "
                             "asignarsela (TA_TAREAS)."));
    base.exec(QStringLiteral("DELETE FROM TA_MENU"));
    EXPECT_TRUE(
        MensajeSinDerechoAnular().contains(QStringLiteral("no tiene ninguna tarea del programa Corvina")));
}

TEST(AnulacionDemoTest, DemoAdministratorMayUndoReceptions)
{
    TestDatabase demo(true);
    openAsProgram(gDB(), demo);
    ASSERT_TRUE(gDB().gOpenFlag);
    const QString anterior = gUsuarioSistema;
    gUsuarioSistema = QStringLiteral("SUPERVISOR");
    EXPECT_TRUE(TieneDerechoAnular());
    gUsuarioSistema = anterior;
    gDB().gCnn.close();
    gDB().gOpenFlag = false;
}

} // namespace
} // namespace corvina::test
