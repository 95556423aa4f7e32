// The undo of real runs decides by who wrote a row last, never by what the row holds: later
// receptions and other programs (the sqlite3 shell, another connection) that write the same value
// again keep it, undone receptions are followed down their copies, created articles go only while
// nothing else touched or names them, and receptions made before the rows had versions are undone
// only where nothing later can have written. Each case checks the whole database.

#include "common/ConfiguracionFixture.h"
#include "data/Sesion.h"
#include "platform/ado/Recordset.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/schema/FamilySchema.h"
#include "pricing/AnulacionRecepcion.h"
#include "pricing/SnapshotPrecios.h"
#include "support/ProgramDatabase.h"
#include "support/TestDatabase.h"
#include "support/Waiting.h"
#include "sync/run/CorridaPrueba.h"
#include "sync/run/PlanillaPrueba.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <map>

namespace corvina::test {
namespace {

using sync::ResultadoSincronizacion;

QString codigo(const QString& c)
{
    return FmtCodigo(c, 25);
}

class ProcedenciaTest : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        usuarioAnterior = gUsuarioSistema;
        gUsuarioSistema = QStringLiteral("ana");
        for (int i = 1; i <= 3; ++i) {
            const QString id = texto(codigo(QString::number(i)));
            base.exec(
                QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CODIGOARTPROVEEDOR, "
                               "COSTO, PRECIO1, IDUNIDAD) VALUES (%1, 'Articulo %2', %3, 100, 130, '   1')")
                    .arg(id)
                    .arg(i)
                    .arg(texto(codigo(QStringLiteral("K-%1").arg(i)))));
            base.exec(
                QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO, PRECIO1) "
                               "VALUES (%1, '  10', 'C', 100, 0), (%1, '   1', 'V', 100, 130)")
                    .arg(id));
        }
        const QString archivo = carpeta.filePath(QStringLiteral("lista.csv"));
        base.exec(
            QStringLiteral(
                "INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, CuentaProveedor, Lista, "
                "Tabla, Hoja, SoloAlta, SoloModificacion, GeneraListaC, GeneraListaV, "
                "NombreCampoF1, CamposClave, PreProcesoGeneraArchivo) VALUES ('Proveedor', %1, %2, "
                "NULL, '  10', %3, 'Hoja1$', 0, 0, 1, 0, 0, '', 0)")
                .arg(texto(conexionCsv(carpeta.path())),
                     texto(QStringLiteral("Select [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as "
                                          "ART_DESCRIPCION, [PRECIO] as ART_PRECIOPROV from [lista.csv]")),
                     texto(archivo)));
    }
    void TearDown() override
    {
        gUsuarioSistema = usuarioAnterior;
        BaseFamiliaTest::TearDown();
    }

    // The list's rows: K-1..K-3 at `precio`, then `mas` (code, description, price).
    void lista(const QString& precio, const std::vector<std::array<QString, 3>>& mas = {})
    {
        std::vector<QStringList> lineas{
            {QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"), QStringLiteral("PRECIO")}};
        for (int i = 1; i <= 3 && !precio.isEmpty(); ++i)
            lineas.push_back({QStringLiteral("K-%1").arg(i), QStringLiteral("Articulo %1").arg(i), precio});
        for (const auto& [c, d, p] : mas)
            lineas.push_back({c, d, p});
        escribirCsv(carpeta.filePath(QStringLiteral("lista.csv")), lineas);
    }
    // A real run of the list over `precio`; its reception's number.
    int correr(const QString& precio, const std::vector<std::array<QString, 3>>& mas = {},
               sync::ContadoresLista* contadores = nullptr)
    {
        lista(precio, mas);
        const ResultadoSincronizacion r =
            correrLista(QStringLiteral("Proveedor"), carpeta.filePath(QStringLiteral("reportes")));
        EXPECT_TRUE(r.completa);
        EXPECT_GT(r.NroTransmision, 0);
        if (contadores && r.listas.size() == 1)
            *contadores = r.listas.front().contadores;
        return r.NroTransmision;
    }
    // The undo as the window drives it; its message.
    QString anular(int n, pricing::ResultadoAnulacion* resultado = nullptr)
    {
        const pricing::ResultadoAnulacion r = pricing::AnularRecepcion(n, QStringLiteral("COSTO"));
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        if (resultado)
            *resultado = r;
        return pricing::MensajeAnulacion(n, r);
    }
    // Another program: the sqlite3 shell with the extension, on the database file.
    void otroPrograma(const QString& sql)
    {
        QProcess p;
        p.start(QStringLiteral("sqlite3"),
                {QStringLiteral("-batch"), QStringLiteral("-bail"), base.path(),
                 QStringLiteral(".load ") + QStringLiteral(CORVINA_SQLITE_EXT), sql});
        ASSERT_TRUE(p.waitForFinished(kGenerousWaitMs));
        ASSERT_EQ(p.exitCode(), 0) << sql.toStdString() << ": " << p.readAllStandardError().toStdString();
    }

    // The whole database but the records of the receptions, their undos and the runs' logs: every
    // row of every other table (without the columns that stamp who wrote a row last), as text,
    // sorted, each line led by its table's name.
    QStringList baseEntera()
    {
        QStringList filas;
        const QStringList tablas = lineasDe(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' AND "
            "name NOT LIKE 'CORVINA%' AND name NOT LIKE 'V_AV_Azecios%' AND name NOT IN "
            "('MV_TRANSMISIONES', 'V_AV_CompuestosPendientes', 'V_MV_CPTEACCIONES', "
            "'V_TA_TREVALO')"));
        static const QStringList sello{QStringLiteral("DESDETRIGGER"), QStringLiteral("USUARIO"),
                                       QStringLiteral("ACTUALIZABASE")};
        for (const QString& tabla : tablas) {
            ado::Recordset rs;
            EXPECT_TRUE(
                rs.open(QStringLiteral("SELECT * FROM [") + tabla + QLatin1Char(']'), base.connection()))
                << tabla.toStdString();
            for (; rs.isOpen() && !rs.eof(); rs.moveNext()) {
                QStringList v;
                for (int i = 0; i < rs.fieldCount(); ++i)
                    if (const ado::Field f = rs.field(i); !sello.contains(f.name.toUpper()))
                        v << (f.value.isNull() ? QStringLiteral("NULL") : TextoCampo(f.value));
                filas << tabla + QLatin1Char(' ') + v.join(QLatin1Char('|'));
            }
        }
        std::sort(filas.begin(), filas.end());
        return filas;
    }
    QStringList lineasDe(const QString& sql)
    {
        QStringList filas;
        ado::Recordset rs;
        EXPECT_TRUE(rs.open(sql, base.connection())) << sql.toStdString();
        for (; rs.isOpen() && !rs.eof(); rs.moveNext()) {
            QStringList v;
            for (int i = 0; i < rs.fieldCount(); ++i)
                v << (rs.value(i).isNull() ? QStringLiteral("NULL") : TextoCampo(rs.value(i)));
            filas << v.join(QLatin1Char('|'));
        }
        return filas;
    }
    // `todas` with the lines of the rows `de` holds of `tabla` with the given IDs (first column)
    // taken from `de`.
    static QStringList conFilasDe(QStringList todas, const QStringList& de, const QString& tabla,
                                  const QList<int>& ids)
    {
        for (const int id : ids) {
            const QString inicio = tabla + QLatin1Char(' ') + QString::number(id) + QLatin1Char('|');
            todas.removeIf([&](const QString& l) { return l.startsWith(inicio); });
            for (const QString& l : de)
                if (l.startsWith(inicio))
                    todas << l;
        }
        std::sort(todas.begin(), todas.end());
        return todas;
    }
    static void comparar(const QStringList& esperado, const QStringList& obtenido)
    {
        compararLineas(esperado, obtenido);
    }
    static QStringList ordenados(QStringList l)
    {
        l.sort();
        return l;
    }

    // Reception n as a program of the version before leaves it on a database with versions: the
    // record of what it wrote (V_AV_AzeciosGrabados), no stretch of versions (its writes keep the
    // versions the triggers gave them).
    void comoProgramaAnterior(int anterior)
    {
        const QString n = QString::number(anterior);
        const QString suyos =
            QStringLiteral("(SELECT IdArticulo FROM V_AV_AzeciosSnapshot WHERE Transmision = %1 "
                           "UNION SELECT IdArticulo FROM V_AV_AzeciosProvHis WHERE Transmision = %1 "
                           "AND Tipo = 'A')")
                .arg(n);
        base.execNative(QStringLiteral("DELETE FROM V_AV_AzeciosTramos WHERE Transmision = %1; DELETE FROM "
                                       "V_AV_AzeciosAjenos WHERE Transmision = %1")
                            .arg(n));
        base.execNative(
            QStringLiteral(
                "INSERT INTO V_AV_AzeciosGrabados (Transmision, IdArticulo, IdLista, TipoLista, Articulo, "
                "IdFila, Costo, Impuestos, Precio1, Precio2, Precio3, Precio4, Precio5, Precio6, Precio7, "
                "Precio8, Utilidad, TasaIVA, FhUltimoCosto, Texto, Descripcion) SELECT %1, IDARTICULO, '', "
                "'', IDARTICULO, ID, COSTO, IMPUESTOS, PRECIO1, PRECIO2, PRECIO3, PRECIO4, PRECIO5, PRECIO6, "
                "PRECIO7, PRECIO8, UTILIDAD, TASAIVA, FHULTIMOCOSTO, OBSERVACIONES, DESCRIPCION FROM "
                "V_MA_ARTICULOS WHERE IDARTICULO IN %2; INSERT INTO V_AV_AzeciosGrabados (Transmision, "
                "IdArticulo, IdLista, TipoLista, Articulo, IdFila, Costo, Precio1, Precio2, Precio3, "
                "Precio4, "
                "Precio5, Precio6, Precio7, Precio8, Utilidad) SELECT %1, IDARTICULO, IDLISTA, "
                "IFNULL(TIPOLISTA, ''), IDARTICULO, ID, COSTO, PRECIO1, PRECIO2, PRECIO3, PRECIO4, PRECIO5, "
                "PRECIO6, PRECIO7, PRECIO8, UTILIDAD FROM V_MA_PRECIOS WHERE IDARTICULO IN %2")
                .arg(n, suyos));
    }

    QString usuarioAnterior;
    QTemporaryDir carpeta;
};

// Article K, its purchase row (list 10) and its sale row (list 1): the IDs of their rows.
constexpr int filaCompra(int k)
{
    return 2 * k - 1;
}
constexpr int filaVenta(int k)
{
    return 2 * k;
}

// A, B and C write every article and both its rows (110, 120, 110); between B and C another
// program writes article 2's cost again with the value it holds (120), and after C the purchase row
// of article 3 with its own value. Undone in any order, each row ends with what the last writer
// still standing wrote: the other program's rows keep its value, every other row goes back to what
// stood before A. Each undo names exactly the rows it wrote and cannot give back, and says
// "exactamente" only when it names none.
class CadenaTest : public ProcedenciaTest, public ::testing::WithParamInterface<std::array<int, 3>> {};

TEST_P(CadenaTest, EveryOrderOfUndoingThreeReceptionsEndsWithTheLastWriterStillStanding)
{
    sync::ContadoresLista nada;
    const int cero = correr(QStringLiteral("100"), {}, &nada);
    EXPECT_EQ(nada.SinCambios, 3);
    EXPECT_EQ(
        leer(QStringLiteral("SELECT COUNT(*) FROM V_AV_AzeciosSnapshot WHERE Transmision = %1").arg(cero)),
        QStringLiteral("0"));
    const QStringList inicial = baseEntera();

    std::array<int, 3> recepcion{};
    // The database as each writer left it: 0..2 the receptions, 3 the other program (after B, on
    // article 2; after C, on the purchase row of article 3).
    std::array<QStringList, 3> tras;
    recepcion[0] = correr(QStringLiteral("110"));
    tras[0] = baseEntera();
    recepcion[1] = correr(QStringLiteral("120"));
    tras[1] = baseEntera();
    otroPrograma(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 120 WHERE IDARTICULO = '%1'")
                     .arg(codigo(QStringLiteral("2"))));
    const QStringList trasOtro = baseEntera();
    recepcion[2] = correr(QStringLiteral("110"));
    tras[2] = baseEntera();
    otroPrograma(QStringLiteral("UPDATE V_MA_PRECIOS SET COSTO = COSTO WHERE ID = %1").arg(filaCompra(3)));
    const QStringList trasOtroDespues = baseEntera();

    // Who wrote each row, in order: 0..2 the receptions, 3 the other program.
    std::map<QString, std::vector<int>> escritores;
    for (int k = 1; k <= 3; ++k)
        for (const QString& fila :
             {QStringLiteral("A%1").arg(k), QStringLiteral("C%1").arg(k), QStringLiteral("V%1").arg(k)})
            escritores[fila] = {0, 1, 2};
    escritores[QStringLiteral("A2")] = {0, 1, 3, 2};
    escritores[QStringLiteral("C3")] = {0, 1, 2, 3};
    std::array<bool, 3> anulada{};
    for (const int cual : GetParam()) {
        SCOPED_TRACE(testing::Message() << "undo of reception " << cual);
        // An article and its two rows go back or stay together: where the undo cannot give one of
        // them back (another writer came after it), all stay, named once by the article.
        QStringList articulos;
        for (int k = 1; k <= 3; ++k) {
            const QStringList unidad{QStringLiteral("A%1").arg(k), QStringLiteral("C%1").arg(k),
                                     QStringLiteral("V%1").arg(k)};
            bool queda = false;
            for (const QString& fila : unidad) {
                const std::vector<int>& quienes = escritores[fila];
                queda = queda || (std::find(quienes.begin(), quienes.end(), cual) != quienes.end() &&
                                  quienes.back() != cual);
            }
            if (queda) {
                articulos << QStringLiteral("K-%1 (articulo %1)").arg(k);
                continue;
            }
            for (const QString& fila : unidad) {
                std::vector<int>& quienes = escritores[fila];
                if (quienes.empty() || quienes.back() != cual)
                    continue;
                quienes.pop_back();
                while (!quienes.empty() && quienes.back() < 3 &&
                       anulada[static_cast<std::size_t>(quienes.back())])
                    quienes.pop_back();
            }
        }
        anulada[static_cast<std::size_t>(cual)] = true;
        pricing::ResultadoAnulacion r;
        const QString mensaje = anular(recepcion[static_cast<std::size_t>(cual)], &r);
        EXPECT_EQ(ordenados(r.articulosCambiados.codigos), ordenados(articulos)) << mensaje.toStdString();
        EXPECT_EQ(r.filasCambiadas.cuenta, 0) << mensaje.toStdString();
        EXPECT_EQ(mensaje.contains(QStringLiteral("exactamente")), articulos.isEmpty())
            << mensaje.toStdString();
    }
    // Each row holds what its last writer still standing wrote.
    QStringList esperado = inicial;
    for (const auto& [fila, quienes] : escritores) {
        if (quienes.empty())
            continue;
        const int k = fila.mid(1).toInt();
        const QString tabla = fila.front() == QLatin1Char('A') ? QStringLiteral("V_MA_ARTICULOS")
                                                               : QStringLiteral("V_MA_PRECIOS");
        const int id = fila.front() == QLatin1Char('A')   ? k
                       : fila.front() == QLatin1Char('C') ? filaCompra(k)
                                                          : filaVenta(k);
        const int quien = quienes.back();
        const QStringList& de = quien < 3 ? tras[static_cast<std::size_t>(quien)]
                                : k == 2  ? trasOtro
                                          : trasOtroDespues;
        esperado = conFilasDe(esperado, de, tabla, {id});
    }
    comparar(esperado, baseEntera());
}

INSTANTIATE_TEST_SUITE_P(Ordenes, CadenaTest,
                         ::testing::Values(std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 1},
                                           std::array<int, 3>{1, 0, 2}, std::array<int, 3>{1, 2, 0},
                                           std::array<int, 3>{2, 0, 1}, std::array<int, 3>{2, 1, 0}),
                         [](const auto& info) {
                             QString nombre;
                             for (const int r : info.param)
                                 nombre += QLatin1Char("ABC"[r]);
                             return nombre.toStdString();
                         });

// The undo of A leaves every row (B wrote them since); another program then writes A's own value
// into article 1. B's undo gives every row back down to what stood before A (completing A's undo)
// but article 1, which is the other program's now: left with its rows, named, and not "exactamente".
TEST_F(ProcedenciaTest, AValueAnotherProgramWritesAgainAfterAnUndoLeftItIsLeftToIt)
{
    correr(QStringLiteral("100"));
    const QStringList inicial = baseEntera();
    const int a = correr(QStringLiteral("110"));
    const int b = correr(QStringLiteral("120"));
    pricing::ResultadoAnulacion r;
    anular(a, &r);
    // Each article is named once, its rows with it.
    EXPECT_EQ(r.articulosCambiados.cuenta, 3);
    EXPECT_EQ(r.filasCambiadas.cuenta, 0);
    otroPrograma(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 110 WHERE IDARTICULO = '%1'")
                     .arg(codigo(QStringLiteral("1"))));
    const QStringList trasOtro = baseEntera();

    const QString mensaje = anular(b, &r);
    EXPECT_EQ(r.articulosCambiados.codigos, QStringList{QStringLiteral("K-1 (articulo 1)")})
        << mensaje.toStdString();
    EXPECT_EQ(r.filasCambiadas.cuenta, 0) << mensaje.toStdString();
    EXPECT_FALSE(mensaje.contains(QStringLiteral("exactamente"))) << mensaje.toStdString();
    // Its rows stay with it, as B left them.
    comparar(conFilasDe(conFilasDe(inicial, trasOtro, QStringLiteral("V_MA_ARTICULOS"), {1}), trasOtro,
                        QStringLiteral("V_MA_PRECIOS"), {filaCompra(1), filaVenta(1)}),
             baseEntera());
}

// A sets every article to 110; another program then writes 120 into article 1 and both its rows; C
// sets them to 110 again, A's own value, and changes nothing else. A's undo leaves article 1 and its
// rows to C, naming them, and gives the others back; C's undo then gives article 1 and its rows the
// other program's 120 back, exactly.
TEST_F(ProcedenciaTest, AValueALaterReceptionWritesAgainAfterAnotherProgramIsLeftToIt)
{
    correr(QStringLiteral("100"));
    const QStringList inicial = baseEntera();
    const int a = correr(QStringLiteral("110"));
    otroPrograma(
        QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 120 WHERE IDARTICULO = '%1'; UPDATE V_MA_PRECIOS "
                       "SET COSTO = 120 WHERE IDARTICULO = '%1'")
            .arg(codigo(QStringLiteral("1"))));
    const QStringList trasOtro = baseEntera();
    const int c = correr(QStringLiteral("110"));

    pricing::ResultadoAnulacion r;
    const QString mensaje = anular(a, &r);
    EXPECT_EQ(r.articulosCambiados.codigos, QStringList{QStringLiteral("K-1 (articulo 1)")})
        << mensaje.toStdString();
    EXPECT_EQ(r.filasCambiadas.cuenta, 0) << "named once, by the article";
    EXPECT_TRUE(mensaje.contains(QStringLiteral("Filas de listas de precios devueltas: 4\r\n")))
        << mensaje.toStdString();
    EXPECT_FALSE(mensaje.contains(QStringLiteral("exactamente"))) << mensaje.toStdString();

    const QString mensajeC = anular(c, &r);
    EXPECT_TRUE(
        mensajeC.endsWith(QStringLiteral("Se volvio exactamente a los valores previos a la sincronizacion.")))
        << mensajeC.toStdString();
    comparar(conFilasDe(conFilasDe(inicial, trasOtro, QStringLiteral("V_MA_ARTICULOS"), {1}), trasOtro,
                        QStringLiteral("V_MA_PRECIOS"), {filaCompra(1), filaVenta(1)}),
             baseEntera());
}

// Another program changes only the description of an article the reception updated: the undo leaves
// the article and its rows of the list together at the reception's prices (its cost and its purchase
// row's cost agree), names it once, and gives the others back.
TEST_F(ProcedenciaTest, AnArticleAndItsRowsGoBackOrStayTogether)
{
    correr(QStringLiteral("100"));
    const QStringList inicial = baseEntera();
    const int a = correr(QStringLiteral("110"));
    otroPrograma(
        QStringLiteral("UPDATE V_MA_ARTICULOS SET DESCRIPCION = 'Articulo uno' WHERE IDARTICULO = '%1'")
            .arg(codigo(QStringLiteral("1"))));
    const QStringList trasOtro = baseEntera();

    pricing::ResultadoAnulacion r;
    const QString mensaje = anular(a, &r);
    SCOPED_TRACE(mensaje.toStdString());
    EXPECT_EQ(r.articulosCambiados.codigos, QStringList{QStringLiteral("K-1 (articulo 1)")});
    EXPECT_EQ(r.filasCambiadas.cuenta, 0);
    EXPECT_EQ(r.articulos, 2);
    EXPECT_EQ(r.filas, 4);
    EXPECT_EQ(
        base.lines(QStringLiteral("SELECT A.COSTO, P.COSTO FROM V_MA_ARTICULOS A JOIN V_MA_PRECIOS P ON "
                                  "P.IDARTICULO = A.IDARTICULO AND P.TIPOLISTA = 'C' WHERE A.ID = 1")),
        QStringList{QStringLiteral("110|110")});
    comparar(conFilasDe(conFilasDe(inicial, trasOtro, QStringLiteral("V_MA_ARTICULOS"), {1}), trasOtro,
                        QStringLiteral("V_MA_PRECIOS"), {filaCompra(1), filaVenta(1)}),
             baseEntera());
}

// A list creates one article and updates three; the same list again changes nothing and copies
// nothing, so it does not keep the created article alive: the first reception's undo deletes it and
// ends exactly where it began.
TEST_F(ProcedenciaTest, AReceptionThatChangesNothingCopiesNothingAndKeepsNoCreatedArticleAlive)
{
    correr(QStringLiteral("100"));
    const QStringList inicial = baseEntera();
    const std::vector<std::array<QString, 3>> nuevo{
        {QStringLiteral("N-1"), QStringLiteral("Nuevo uno"), QStringLiteral("50")}};
    sync::ContadoresLista c;
    const int primera = correr(QStringLiteral("110"), nuevo, &c);
    EXPECT_EQ(c.Altas, 1);
    EXPECT_EQ(c.Actualizados, 3);
    const int segunda = correr(QStringLiteral("110"), nuevo, &c);
    EXPECT_EQ(c.SinCambios, 4);
    EXPECT_EQ(
        base.count(QStringLiteral("V_AV_AzeciosSnapshot"), QStringLiteral("Transmision = %1").arg(segunda)),
        0);

    pricing::ResultadoAnulacion r;
    const QString mensaje = anular(primera, &r);
    EXPECT_EQ(r.creados, 1) << mensaje.toStdString();
    EXPECT_TRUE(
        mensaje.endsWith(QStringLiteral("Se volvio exactamente a los valores previos a la sincronizacion.")))
        << mensaje.toStdString();
    comparar(inicial, baseEntera());
}

// Seventeen articles a list created: another program then edits one column of each of twelve (of
// the article, of its purchase row, or its code), and names each of four from another table (a
// task's inputs, a quotation, stock by units and kilograms, a shortage). The undo deletes only the
// untouched one, leaves the others as they are and names each, the edited one by its new code; no
// row is left naming an article that is gone.
TEST_F(ProcedenciaTest, ACreatedArticleGoesOnlyWhileNothingElseWroteOrNamesIt)
{
    correr(QStringLiteral("100"));
    std::vector<std::array<QString, 3>> nuevos;
    for (int i = 1; i <= 17; ++i)
        nuevos.push_back(
            {QStringLiteral("N-%1").arg(i), QStringLiteral("Nuevo %1").arg(i), QStringLiteral("50")});
    const int recepcion = correr(QString(), nuevos);
    QStringList creados;
    for (int i = 1; i <= 17; ++i)
        creados << leer(
            QStringLiteral("SELECT IDARTICULO FROM V_MA_ARTICULOS WHERE LTRIM(CODIGOARTPROVEEDOR) = "
                           "'N-%1'")
                .arg(i));
    ASSERT_EQ(creados.size(), 17);
    ASSERT_FALSE(creados.contains(QString()));
    const auto articulo = [&](int i, const QString& asignacion) {
        otroPrograma(QStringLiteral("UPDATE V_MA_ARTICULOS SET %1 WHERE IDARTICULO = '%2'")
                         .arg(asignacion, creados[i]));
    };
    const auto compra = [&](int i, const QString& asignacion) {
        otroPrograma(QStringLiteral("UPDATE V_MA_PRECIOS SET %1 WHERE IDARTICULO = '%2' AND IDLISTA = '  10'")
                         .arg(asignacion, creados[i]));
    };
    articulo(0, QStringLiteral("CodigoBarra = '7790000000999'"));
    articulo(1, QStringLiteral("CODIGOARTPROVEEDOR = 'N-2B'"));
    articulo(2, QStringLiteral("IDFAMILIA = '0101'"));
    articulo(3, QStringLiteral("IdRUBRO = '   2'"));
    articulo(4, QStringLiteral("DESCRIPABREV = 'Nvo 5'"));
    articulo(5, QStringLiteral("PRESENTACION = 'Caja x 12'"));
    articulo(6, QStringLiteral("UD_CPRA = '   2'"));
    articulo(7, QStringLiteral("DESCRIPCION = 'Nuevo ocho (revisado)'"));
    compra(8, QStringLiteral("PRECIO2 = 61"));
    compra(9, QStringLiteral("fhofertadesde = '2026-05-01', fhofertahasta = '2026-05-31'"));
    compra(10, QStringLiteral("DESCRIPCIONARTICULO = 'Otra descripcion'"));
    const QString nuevoCodigo = codigo(QStringLiteral("900"));
    otroPrograma(QStringLiteral("UPDATE V_MA_ARTICULOS SET IDARTICULO = '%1' WHERE IDARTICULO = '%2'; UPDATE "
                                "V_MA_PRECIOS SET IDARTICULO = '%1' WHERE IDARTICULO = '%2'")
                     .arg(nuevoCodigo, creados[11]));
    otroPrograma(QStringLiteral("INSERT INTO V_MA_INSUMOSTAREAS (IDARTICULO, IdTarea, Minutos) VALUES ('%1', "
                                "'   1', 5)")
                     .arg(creados[12]));
    otroPrograma(QStringLiteral("INSERT INTO V_MV_COTIZAR (IdArticulo, Cot_Material) VALUES ('%1', '%2')")
                     .arg(creados[0], creados[13]));
    otroPrograma(
        QStringLiteral("INSERT INTO Stk_Stock_UDKG (IDArticulo, IdDeposito, CantidadUD) VALUES ('%1', "
                       "'   1', 4)")
            .arg(creados[14]));
    otroPrograma(QStringLiteral("INSERT INTO V_MV_FALTANTES (FechaHora, IdArticulo, Descripcion) VALUES "
                                "('2026-05-02 10:00:00', '%1', 'Falta')")
                     .arg(creados[15]));
    const QStringList antes = baseEntera();

    pricing::ResultadoAnulacion r;
    const QString mensaje = anular(recepcion, &r);
    EXPECT_EQ(r.creados, 1) << mensaje.toStdString();
    // Each by the supplier's code and the article's code it holds now.
    const auto nombre = [&](const QString& proveedor, const QString& articulo) {
        return proveedor + QStringLiteral(" (articulo ") + articulo.trimmed() + QLatin1Char(')');
    };
    QStringList cambiados;
    for (int i = 0; i < 11; ++i)
        cambiados << nombre(i == 1 ? QStringLiteral("N-2B") : QStringLiteral("N-%1").arg(i + 1), creados[i]);
    cambiados << nombre(QStringLiteral("N-12"), nuevoCodigo);
    EXPECT_EQ(r.creadosCambiados.cuenta, 12) << mensaje.toStdString();
    EXPECT_EQ(r.creadosNombrados.cuenta, 4) << mensaje.toStdString();
    QStringList nombrados;
    for (int i = 12; i < 16; ++i)
        nombrados << nombre(QStringLiteral("N-%1").arg(i + 1), creados[i]);
    // The message names the first ten it found of each, and counts the rest.
    ASSERT_EQ(r.creadosCambiados.codigos.size(), pricing::Dejados::kNombrados);
    for (const QString& c : r.creadosCambiados.codigos)
        EXPECT_TRUE(cambiados.contains(c)) << c.toStdString();
    EXPECT_EQ(QSet<QString>(r.creadosCambiados.codigos.begin(), r.creadosCambiados.codigos.end()).size(),
              pricing::Dejados::kNombrados);
    EXPECT_TRUE(mensaje.contains(QStringLiteral("12 articulos que dio de alta cambiaron despues de esta "
                                                "sincronizacion y quedan como estan: ") +
                                 r.creadosCambiados.ordenados().join(QStringLiteral(", ")) +
                                 QStringLiteral(" y 2 mas")))
        << mensaje.toStdString();
    EXPECT_TRUE(
        mensaje.contains(QStringLiteral("4 articulos que dio de alta y que otros datos nombran (movimientos "
                                        "de stock, comprobantes u otra sincronizacion), que quedan: ") +
                         r.creadosNombrados.ordenados().join(QStringLiteral(", "))))
        << mensaje.toStdString();
    EXPECT_FALSE(mensaje.contains(QStringLiteral("exactamente")));
    QStringList esperado = antes;
    esperado.removeIf([&](const QString& l) { return l.contains(creados[16]); });
    comparar(esperado, baseEntera());
}

// A customer's own tables, added with the sqlite3 shell, with names that need quoting, each naming
// one created article in a form of its own: the code as the article holds it in a VARCHAR(50),
// trimmed in a TEXT column, left-aligned with trailing blanks in a CHAR(25), as a VARCHAR(25) PRIMARY
// KEY, right-aligned in a column wider than the code, in lower case, and through a declared
// reference to the article's ID. The undo deletes only the article none names, leaves and names the
// others, and makes no index on any of those tables.
TEST_F(ProcedenciaTest, TheCustomersOwnTablesKeepEveryArticleTheyNameInAnyForm)
{
    correr(QStringLiteral("100"));
    std::vector<std::array<QString, 3>> nuevos;
    for (int i = 1; i <= 8; ++i)
        nuevos.push_back(
            {QStringLiteral("N-%1").arg(i), QStringLiteral("Nuevo %1").arg(i), QStringLiteral("50")});
    const int recepcion = correr(QString(), nuevos);
    QStringList creados;
    QStringList ids;
    for (int i = 1; i <= 8; ++i) {
        const QStringList fila = base.lines(
            QStringLiteral(
                "SELECT IDARTICULO, ID FROM V_MA_ARTICULOS WHERE LTRIM(CODIGOARTPROVEEDOR) = 'N-%1'")
                .arg(i));
        ASSERT_EQ(fila.size(), 1);
        creados << fila.front().section(QLatin1Char('|'), 0, 0);
        ids << fila.front().section(QLatin1Char('|'), 1, 1);
    }
    const auto recortado = [&](int i) { return creados[i].trimmed(); };
    otroPrograma(
        QStringLiteral(
            "CREATE TABLE \"MIS ARTICULOS\" (\"Cod Art\" VARCHAR(25) PRIMARY KEY, Nota TEXT); "
            "CREATE TABLE \"Order\" (\"group\" TEXT, Cantidad INTEGER); "
            "CREATE TABLE \"Stock-Extra\" (Id INTEGER PRIMARY KEY, \"Cod Art\" CHAR(25)); "
            "CREATE TABLE Pedidos (Numero INTEGER, Articulo VARCHAR(50)); "
            "CREATE TABLE Etiquetas (Codigo VARCHAR(30)); "
            "CREATE TABLE Recetas (Insumo NVARCHAR(40)); "
            "CREATE TABLE Vinculos (Numero INTEGER, Articulo INTEGER REFERENCES V_MA_ARTICULOS(ID)); "
            "INSERT INTO \"MIS ARTICULOS\" VALUES ('%1', 'propio'); INSERT INTO \"Order\" VALUES ('%2', 3); "
            "INSERT INTO \"Stock-Extra\" (\"Cod Art\") VALUES ('%3'); INSERT INTO Pedidos VALUES (1, '%4'); "
            "INSERT INTO Etiquetas VALUES ('%5'); INSERT INTO Recetas VALUES ('%6'); "
            "INSERT INTO Vinculos VALUES (1, %7)")
            .arg(recortado(0), recortado(1), recortado(2).leftJustified(25, QLatin1Char(' ')), creados[3],
                 recortado(4).rightJustified(30, QLatin1Char(' ')), recortado(5).toLower(), ids[6]));
    const QString indices = QStringLiteral(
        "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name IN ('MIS ARTICULOS', "
        "'Order', 'Stock-Extra', 'Pedidos', 'Etiquetas', 'Recetas', 'Vinculos')");
    const QStringList indicesAntes = base.lines(indices);
    QStringList esperado = baseEntera();
    esperado.removeIf([&](const QString& l) { return l.contains(creados[7]); });

    pricing::ResultadoAnulacion r;
    const QString mensaje = anular(recepcion, &r);
    SCOPED_TRACE(mensaje.toStdString());
    EXPECT_EQ(r.creados, 1);
    QStringList nombrados;
    for (int i = 0; i < 7; ++i)
        nombrados << QStringLiteral("N-%1 (articulo %2)").arg(i + 1).arg(recortado(i));
    EXPECT_EQ(ordenados(r.creadosNombrados.codigos), ordenados(nombrados));
    EXPECT_EQ(base.lines(indices), indicesAntes);
    comparar(esperado, baseEntera());
}

// A database the version before this one made, holding its receptions (which recorded no
// versions). Made with that version's own programs: `corvina --crear-demo`, then its test child
// `corrida_lista` running the demo list "Proveedor Demo" over these lists, with the sqlite3 shell as
// another program, and the file vacuumed and gzipped:
//   1    DL-1001..DL-1003 at the prices they held, DL-1004..DL-1006 created (articles 106..108);
//   2 A  the six at new prices, DL-1007..DL-1010 created (articles 109..112);
//        the shell then set article 102's cost to 900 and article 110's description;
//   3    DL-1003 (article 103) and the created DL-1009 (article 111) at new prices.
class AnteriorAlRegistroTest : public ProcedenciaTest {
protected:
    void SetUp() override
    {
        ProcedenciaTest::SetUp();
        cargarBaseAnterior();
    }
    // The database of the version before, afresh.
    void cargarBaseAnterior()
    {
        gDB().gCnn.close();
        base.connection().close();
        for (const QString& sufijo : {QStringLiteral("-wal"), QStringLiteral("-shm"), QString()})
            QFile::remove(base.path() + sufijo);
        QProcess gzip;
        gzip.setStandardOutputFile(base.path());
        gzip.start(
            QStringLiteral("gzip"),
            {QStringLiteral("-dc"), QStringLiteral(CORVINA_DATOS_PRUEBA "/recepciones_sin_versiones.db.gz")});
        ASSERT_TRUE(gzip.waitForFinished(kGenerousWaitMs));
        ASSERT_EQ(gzip.exitCode(), 0);
        openAsProgram(gDB(), base);
        base.exec(
            QStringLiteral("UPDATE V_TA_TREVALO SET odbc = %1, Tabla = %2 WHERE Proveedor = 'Proveedor Demo'")
                .arg(texto(conexionCsv(carpeta.path())),
                     texto(carpeta.filePath(QStringLiteral("lista_demo.csv")))));
    }
    // A real run of the demo list over the rows (code, description, price); its reception's number.
    int correrDemo(const std::vector<std::array<QString, 3>>& filas)
    {
        std::vector<QStringList> lineas{{QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"),
                                         QStringLiteral("PRECIO"), QStringLiteral("CODBARRA"),
                                         QStringLiteral("UNIDAD")}};
        for (const auto& [c, d, p] : filas)
            lineas.push_back({c, d, p, QString(), QStringLiteral("UNIDAD")});
        escribirCsv(carpeta.filePath(QStringLiteral("lista_demo.csv")), lineas);
        const ResultadoSincronizacion r =
            correrLista(QStringLiteral("Proveedor Demo"), carpeta.filePath(QStringLiteral("reportes")));
        EXPECT_TRUE(r.completa);
        return r.NroTransmision;
    }
    // `todas` without the lines of the rows of `tabla` with the given IDs.
    static QStringList sinFilas(QStringList todas, const QString& tabla, const QList<int>& ids)
    {
        for (const int id : ids)
            todas.removeIf([&](const QString& l) {
                return l.startsWith(tabla + QLatin1Char(' ') + QString::number(id) + QLatin1Char('|'));
            });
        return todas;
    }
};

// This version opens it and runs B over DL-1001, DL-1004 and the created DL-1007; another program
// then writes into the purchase row of DL-1005 the cost A left there. Once A and B are both undone,
// in either order, the rows that nothing but A and B wrote hold what stood before A (named as rows
// nothing could check before the versions began), the articles A created that only B wrote besides
// are gone, and every row a standing reception or another program wrote keeps its value: article
// 102 (the shell's), 103 and 111 (reception 3's), 110 (the shell's description), the purchase row
// of 107 (the shell's since the versions); an article and its rows stay together (102's rows, and
// article 107 with its row, as A left them). Every other row of the database stays as it was.
class AnteriorAlRegistroOrdenTest : public AnteriorAlRegistroTest,
                                    public ::testing::WithParamInterface<bool> {};

TEST_P(AnteriorAlRegistroOrdenTest, AReceptionMadeBeforeTheVersionsIsUndoneOnlyWhereNothingLaterWrote)
{
    const bool primeroA = GetParam();
    const int a = 2;
    const int b = correrDemo(
        {{QStringLiteral("DL-1001"), QStringLiteral("MARTILLO CARPINTERO 500 G"), QStringLiteral("1700")},
         {QStringLiteral("DL-1004"), QStringLiteral("LLAVE FRANCESA 10 PULGADAS"), QStringLiteral("4800")},
         {QStringLiteral("DL-1007"), QStringLiteral("TENAZA 8 PULGADAS"), QStringLiteral("2200")}});
    EXPECT_EQ(b, 4);
    otroPrograma(QStringLiteral("UPDATE V_MA_PRECIOS SET COSTO = 8000 WHERE ID = 12"));
    const QStringList antes = baseEntera();

    pricing::ResultadoAnulacion r;
    if (primeroA) {
        // A leaves every row B, reception 3 or the shell wrote since, and names each; it writes back
        // and deletes only what nothing shows changed, and names those as unchecked.
        const QString mensaje = anular(a, &r);
        SCOPED_TRACE(mensaje.toStdString());
        EXPECT_TRUE(r.anteriorAlRegistro);
        // Each article is left with its rows, named once (107 for its purchase row).
        EXPECT_EQ(
            ordenados(r.articulosCambiados.codigos),
            (QStringList{QStringLiteral("DL-1001 (articulo 101)"), QStringLiteral("DL-1002 (articulo 102)"),
                         QStringLiteral("DL-1003 (articulo 103)"), QStringLiteral("DL-1004 (articulo 106)"),
                         QStringLiteral("DL-1005 (articulo 107)")}));
        EXPECT_EQ(r.filasCambiadas.cuenta, 0);
        EXPECT_EQ(
            ordenados(r.creadosCambiados.codigos),
            (QStringList{QStringLiteral("DL-1007 (articulo 109)"), QStringLiteral("DL-1008 (articulo 110)"),
                         QStringLiteral("DL-1009 (articulo 111)")}));
        EXPECT_EQ(r.creados, 1);
        EXPECT_EQ(r.articulos, 1);
        EXPECT_EQ(r.filas, 1);
        EXPECT_EQ(ordenados(r.sinComprobar.codigos),
                  (QStringList{QStringLiteral("DL-1006 (articulo 108)"),
                               QStringLiteral("DL-1006 (articulo 108, lista 10)"),
                               QStringLiteral("DL-1010 (articulo 112)")}));
        EXPECT_TRUE(
            mensaje.contains(QStringLiteral("Esta sincronizacion es anterior al registro de versiones")));
        EXPECT_FALSE(mensaje.contains(QStringLiteral("exactamente")));
        // B's values stay; the rows written back hold what stood before A.
        comparar(sinFilas(sinFilas(antes, QStringLiteral("V_MA_ARTICULOS"), {7, 8, 12}),
                          QStringLiteral("V_MA_PRECIOS"), {3, 4, 13, 17}),
                 sinFilas(sinFilas(baseEntera(), QStringLiteral("V_MA_ARTICULOS"), {7, 8}),
                          QStringLiteral("V_MA_PRECIOS"), {3, 4, 13}));
        EXPECT_EQ(
            base.lines(QStringLiteral("SELECT ID, COSTO FROM V_MA_ARTICULOS WHERE ID IN (1, 6, 9)")),
            (QStringList{QStringLiteral("1|1700"), QStringLiteral("6|4800"), QStringLiteral("9|2200")}));

        // B gives its articles back what stood before B, and completes A's undo under them.
        const QString mensajeB = anular(b, &r);
        SCOPED_TRACE(mensajeB.toStdString());
        EXPECT_FALSE(r.anteriorAlRegistro);
        EXPECT_EQ(r.articulosCambiados.cuenta + r.filasCambiadas.cuenta + r.creadosCambiados.cuenta, 0);
        // Five rows back past A, and A's article 109 deleted (counted as deleted).
        EXPECT_EQ(r.completadas, 5);
        EXPECT_EQ(r.creados, 1);
        EXPECT_EQ(ordenados(r.sinComprobar.codigos),
                  (QStringList{QStringLiteral("DL-1001 (articulo 101)"),
                               QStringLiteral("DL-1001 (articulo 101, lista 1)"),
                               QStringLiteral("DL-1001 (articulo 101, lista 10)"),
                               QStringLiteral("DL-1004 (articulo 106)"),
                               QStringLiteral("DL-1004 (articulo 106, lista 10)"),
                               QStringLiteral("DL-1007 (articulo 109)")}));
        EXPECT_TRUE(mensajeB.contains(QStringLiteral(
            "Se completo la anulacion de una sincronizacion anterior al registro de versiones")));
        EXPECT_FALSE(mensajeB.contains(QStringLiteral("exactamente")));
    } else {
        // B goes back exactly; A then finds nothing of B's left on its rows.
        const QString mensajeB = anular(b, &r);
        EXPECT_TRUE(mensajeB.contains(QStringLiteral("exactamente"))) << mensajeB.toStdString();
        const QString mensaje = anular(a, &r);
        SCOPED_TRACE(mensaje.toStdString());
        EXPECT_EQ(
            ordenados(r.articulosCambiados.codigos),
            (QStringList{QStringLiteral("DL-1002 (articulo 102)"), QStringLiteral("DL-1003 (articulo 103)"),
                         QStringLiteral("DL-1005 (articulo 107)")}));
        EXPECT_EQ(r.filasCambiadas.cuenta, 0);
        EXPECT_EQ(ordenados(r.creadosCambiados.codigos),
                  (QStringList{QStringLiteral("DL-1008 (articulo 110)"),
                               QStringLiteral("DL-1009 (articulo 111)")}));
        EXPECT_EQ(r.creados, 2);
        EXPECT_EQ(r.sinComprobar.cuenta, 9);
        EXPECT_TRUE(
            mensaje.contains(QStringLiteral("Esta sincronizacion es anterior al registro de versiones")));
        EXPECT_FALSE(mensaje.contains(QStringLiteral("exactamente")));
    }
    comparar(sinFilas(sinFilas(antes, QStringLiteral("V_MA_ARTICULOS"), {1, 6, 7, 8, 9, 12}),
                      QStringLiteral("V_MA_PRECIOS"), {1, 2, 3, 4, 11, 13, 14, 17}),
             sinFilas(sinFilas(baseEntera(), QStringLiteral("V_MA_ARTICULOS"), {1, 6, 7, 8}),
                      QStringLiteral("V_MA_PRECIOS"), {1, 2, 3, 4, 11, 13}));
    EXPECT_EQ(
        base.lines(QStringLiteral("SELECT ID, COSTO, PRECIO1, FHULTIMOCOSTO FROM V_MA_ARTICULOS WHERE ID "
                                  "IN (1, 6, 7, 8, 9, 12) ORDER BY ID")),
        (QStringList{QStringLiteral("1|1500|2100|NULL"), QStringLiteral("6|4520|0|NULL"),
                     QStringLiteral("7|8000|0|2026-12-16 07:10:05"), QStringLiteral("8|3200|0|NULL")}));
    EXPECT_EQ(
        base.lines(QStringLiteral("SELECT ID, COSTO, PRECIO1 FROM V_MA_PRECIOS WHERE ID IN (1, 2, 3, 4, 11, "
                                  "13, 14, 17) ORDER BY ID")),
        (QStringList{QStringLiteral("1|1500|2100"), QStringLiteral("2|1500|2100"),
                     QStringLiteral("3|880|1120"), QStringLiteral("4|880|1120"), QStringLiteral("11|4520|0"),
                     QStringLiteral("13|3200|0")}));
}

INSTANTIATE_TEST_SUITE_P(Ordenes, AnteriorAlRegistroOrdenTest, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "AB" : "BA"); });

// An older program's reception, then one of this version over the same articles: the older one's
// undo leaves them all (the later one wrote them since), and the later one's undo gives them back
// down to what stood before both, naming what it could not check.
TEST_F(ProcedenciaTest, ALaterReceptionsUndoCompletesAnOlderProgramsUndo)
{
    correr(QStringLiteral("100"));
    base.execNative(
        QStringLiteral("UPDATE CORVINA_VERSION SET Desde = datetime('now', 'localtime', '-1 day')"));
    const QStringList inicial = baseEntera();
    const int anterior = correr(QStringLiteral("110"));
    comoProgramaAnterior(anterior);
    const int b = correr(QStringLiteral("120"));

    pricing::ResultadoAnulacion r;
    QString mensaje = anular(anterior, &r);
    EXPECT_EQ(r.articulosCambiados.cuenta, 3) << mensaje.toStdString();
    mensaje = anular(b, &r);
    SCOPED_TRACE(mensaje.toStdString());
    EXPECT_EQ(r.articulos, 3);
    EXPECT_GT(r.completadas, 0);
    EXPECT_GT(r.sinComprobar.cuenta, 0);
    EXPECT_FALSE(mensaje.contains(QStringLiteral("exactamente")));
    comparar(inicial, baseEntera());
}

// Receptions 2 (A) and 3 of the version before, both made before the versions and recorded by it,
// undone by this version in either order: the undo of one never takes the other's undo for a later
// change, and the later one's undo completes what the earlier one's left. Both orders end alike,
// with every row as it stood before A but those another program wrote since (article 102's cost, the
// description of the created 110, each left with its rows as A left them), and the articles A
// created gone.
TEST_F(AnteriorAlRegistroTest, TwoReceptionsMadeBeforeTheVersionsUndoneInEitherOrderEndBeforeTheFirst)
{
    QStringList finales;
    for (const std::array<int, 2> orden : {std::array<int, 2>{3, 2}, std::array<int, 2>{2, 3}}) {
        SCOPED_TRACE(testing::Message() << "orden " << orden[0] << ", " << orden[1]);
        if (orden[0] == 2)
            cargarBaseAnterior();
        for (const int n : orden) {
            pricing::ResultadoAnulacion r;
            const QString mensaje = anular(n, &r);
            SCOPED_TRACE(mensaje.toStdString());
            // The undo that ends the pair leaves only what another program wrote.
            if (n == orden[1]) {
                EXPECT_EQ(ordenados(r.articulosCambiados.codigos),
                          n == 2 ? QStringList{QStringLiteral("DL-1002 (articulo 102)")} : QStringList{});
            }
            EXPECT_TRUE(pricing::RecepcionAnulada(n));
        }
        EXPECT_EQ(
            base.lines(QStringLiteral("SELECT ID, COSTO, PRECIO1, FHULTIMOCOSTO FROM V_MA_ARTICULOS WHERE "
                                      "ID IN (1, 2, 3, 6, 7, 8, 9, 10, 11, 12) ORDER BY ID")),
            (QStringList{QStringLiteral("1|1500|2100|NULL"), QStringLiteral("2|900|1120|2026-12-16 07:10:05"),
                         QStringLiteral("3|2200.5|3080.7|NULL"), QStringLiteral("6|4520|0|NULL"),
                         QStringLiteral("7|7890.5|0|NULL"), QStringLiteral("8|3200|0|NULL"),
                         QStringLiteral("10|5400|0|NULL")}));
        EXPECT_EQ(
            base.lines(QStringLiteral("SELECT ID, COSTO FROM V_MA_PRECIOS WHERE ID IN (1, 2, 3, 4, 5, 6, "
                                      "11, 12, 13, 14, 15, 16, 17) ORDER BY ID")),
            (QStringList{QStringLiteral("1|1500"), QStringLiteral("2|1500"), QStringLiteral("3|880"),
                         QStringLiteral("4|880"), QStringLiteral("5|2200.5"), QStringLiteral("6|2200.5"),
                         QStringLiteral("11|4520"), QStringLiteral("12|7890.5"), QStringLiteral("13|3200"),
                         QStringLiteral("15|5400")}));
        finales << baseEntera().join(QLatin1Char('\n'));
    }
    ASSERT_EQ(finales.size(), 2);
    comparar(finales[0].split(QLatin1Char('\n')), finales[1].split(QLatin1Char('\n')));
}

// A program of the version before, beside this one on a database this one opened: its reception
// recorded what it wrote, but no stretch of versions, and its writes raised the rows' versions through
// the triggers. Simulated here by a run of this version whose stretches are then forgotten, with
// the record that program keeps. Its undo gives every row back and deletes the article it created
// (naming them as unchecked, since nothing told them from another program's writes of that time)
// and marks it undone; a row another program wrote after a later reception began (a version of its
// own) is left and named.
TEST_F(ProcedenciaTest, AReceptionOfAProgramWithoutVersionsOnADatabaseWithThemIsUndoneByItsRecord)
{
    correr(QStringLiteral("100"));
    // The versions began a day before (this version opened the database then).
    base.execNative(
        QStringLiteral("UPDATE CORVINA_VERSION SET Desde = datetime('now', 'localtime', '-1 day')"));
    const QStringList inicial = baseEntera();
    const int anterior = correr(QStringLiteral("110"),
                                {{QStringLiteral("N-1"), QStringLiteral("Nuevo uno"), QStringLiteral("50")}});
    comoProgramaAnterior(anterior);

    pricing::ResultadoAnulacion r;
    QString mensaje = anular(anterior, &r);
    SCOPED_TRACE(mensaje.toStdString());
    EXPECT_EQ(r.articulos, 3);
    EXPECT_EQ(r.filas, 6);
    EXPECT_EQ(r.creados, 1);
    EXPECT_EQ(r.articulosCambiados.cuenta + r.filasCambiadas.cuenta + r.creadosCambiados.cuenta, 0);
    EXPECT_EQ(r.sinComprobar.cuenta, 10);
    EXPECT_TRUE(pricing::RecepcionAnulada(anterior));
    EXPECT_FALSE(mensaje.contains(QStringLiteral("exactamente")));
    comparar(inicial, baseEntera());
}

// The same reception, then a run of this version over article 1 only, and another program writing
// article 2's cost after it: the undo of the older program's reception leaves both (written after
// it, by their versions) with their rows, names each article once, and gives article 3 back.
TEST_F(ProcedenciaTest, AnOlderProgramsReceptionLeavesWhatWasWrittenAfterIt)
{
    correr(QStringLiteral("100"));
    base.execNative(
        QStringLiteral("UPDATE CORVINA_VERSION SET Desde = datetime('now', 'localtime', '-1 day')"));
    const int anterior = correr(QStringLiteral("110"));
    base.execNative(QStringLiteral("DELETE FROM V_AV_AzeciosTramos WHERE Transmision = %1").arg(anterior));
    lista(QString(), {{QStringLiteral("K-1"), QStringLiteral("Articulo 1"), QStringLiteral("130")}});
    escribirCsv(carpeta.filePath(QStringLiteral("lista.csv")),
                {{QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"), QStringLiteral("PRECIO")},
                 {QStringLiteral("K-1"), QStringLiteral("Articulo 1"), QStringLiteral("130")}});
    const ResultadoSincronizacion b =
        correrLista(QStringLiteral("Proveedor"), carpeta.filePath(QStringLiteral("reportes")));
    ASSERT_TRUE(b.completa);
    otroPrograma(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 115 WHERE IDARTICULO = '%1'")
                     .arg(codigo(QStringLiteral("2"))));

    pricing::ResultadoAnulacion r;
    const QString mensaje = anular(anterior, &r);
    SCOPED_TRACE(mensaje.toStdString());
    EXPECT_EQ(ordenados(r.articulosCambiados.codigos),
              (QStringList{QStringLiteral("K-1 (articulo 1)"), QStringLiteral("K-2 (articulo 2)")}));
    EXPECT_EQ(r.filasCambiadas.cuenta, 0) << "each article named once, its rows with it";
    EXPECT_EQ(base.lines(QStringLiteral("SELECT ID, COSTO FROM V_MA_ARTICULOS WHERE ID <= 3 ORDER BY ID")),
              (QStringList{QStringLiteral("1|130"), QStringLiteral("2|115"), QStringLiteral("3|100")}));
    EXPECT_EQ(base.lines(QStringLiteral("SELECT ID, COSTO FROM V_MA_PRECIOS WHERE ID <= 6 ORDER BY ID")),
              (QStringList{QStringLiteral("1|130"), QStringLiteral("2|130"), QStringLiteral("3|110"),
                           QStringLiteral("4|110"), QStringLiteral("5|100"), QStringLiteral("6|100")}));
}

// The same older program's reception, run in the very minute this version first opened the database
// (a reception keeps its time to the minute; its copies, and the versions' beginning, to the
// second): it was made after the versions began, and its undo gives every row back by its record.
TEST_F(ProcedenciaTest, AnOlderProgramsReceptionOfTheMinuteTheVersionsBeganIsUndoneByItsRecord)
{
    correr(QStringLiteral("100"));
    const QStringList inicial = baseEntera();
    const int anterior = correr(QStringLiteral("110"));
    comoProgramaAnterior(anterior);
    // The versions began at :20 of the reception's minute; it took its copies at :40.
    const QString minuto =
        QStringLiteral("(SELECT strftime('%Y-%m-%d %H:%M', datetime(date(Fecha) || ' ' || Hora)) FROM "
                       "MV_TRANSMISIONES WHERE Tipo = 'P' AND Transmision = %1)")
            .arg(anterior);
    base.execNative(
        QStringLiteral("UPDATE V_AV_AzeciosSnapshot SET FechaHora = %1 || ':40' WHERE Transmision "
                       "= %2; UPDATE V_AV_AzeciosProvHis SET FechaHora = %1 || ':40' WHERE "
                       "Transmision = %2; UPDATE CORVINA_VERSION SET Desde = %1 || ':20'")
            .arg(minuto)
            .arg(anterior));

    pricing::ResultadoAnulacion r;
    const QString mensaje = anular(anterior, &r);
    SCOPED_TRACE(mensaje.toStdString());
    EXPECT_EQ(r.articulos, 3);
    EXPECT_EQ(r.articulosCambiados.cuenta + r.filasCambiadas.cuenta, 0);
    comparar(inicial, baseEntera());
}

// Two receptions of an older program on a database with versions, the second changing article 1
// only (articles 2 and 3 copied and recorded as it found them). The first one's undo leaves all three
// (the second copied them); the second one's undo gives article 1 back and completes the first
// one's undo on all three, those it found at its copy included, down to what stood before both.
TEST_F(ProcedenciaTest, ALaterUndoCompletesTheRowsItFindsAtTheirCopyToo)
{
    correr(QStringLiteral("100"));
    base.execNative(
        QStringLiteral("UPDATE CORVINA_VERSION SET Desde = datetime('now', 'localtime', '-1 day')"));
    const QStringList inicial = baseEntera();
    const int a = correr(QStringLiteral("110"));
    comoProgramaAnterior(a);
    const int b =
        correr(QString(), {{QStringLiteral("K-1"), QStringLiteral("Articulo 1"), QStringLiteral("120")},
                           {QStringLiteral("K-2"), QStringLiteral("Articulo 2"), QStringLiteral("110")},
                           {QStringLiteral("K-3"), QStringLiteral("Articulo 3"), QStringLiteral("110")}});
    // That program copied every article its list named, and its rows, whether it changed them or not.
    base.execNative(
        QStringLiteral(
            "INSERT INTO V_AV_AzeciosSnapshot (Transmision, FechaHora, IdArticulo, IdLista, TipoLista, "
            "Costo, "
            "Impuestos, Precio1, Precio2, Precio3, Precio4, Precio5, Precio6, Precio7, Precio8, Utilidad, "
            "TasaIVA, FhUltimoCosto, Usuario, Texto) SELECT %1, datetime('now', 'localtime'), IDARTICULO, "
            "'', "
            "'', COSTO, IMPUESTOS, PRECIO1, PRECIO2, PRECIO3, PRECIO4, PRECIO5, PRECIO6, PRECIO7, PRECIO8, "
            "UTILIDAD, TASAIVA, FHULTIMOCOSTO, 'ANTERIOR', OBSERVACIONES FROM V_MA_ARTICULOS WHERE ID IN (2, "
            "3); INSERT INTO V_AV_AzeciosSnapshot (Transmision, FechaHora, IdArticulo, IdLista, TipoLista, "
            "Costo, Precio1, Precio2, Precio3, Precio4, Precio5, Precio6, Precio7, Precio8, Utilidad, "
            "Usuario) "
            "SELECT %1, datetime('now', 'localtime'), P.IDARTICULO, P.IDLISTA, IFNULL(P.TIPOLISTA, ''), "
            "P.COSTO, P.PRECIO1, P.PRECIO2, P.PRECIO3, P.PRECIO4, P.PRECIO5, P.PRECIO6, P.PRECIO7, "
            "P.PRECIO8, "
            "P.UTILIDAD, 'ANTERIOR' FROM V_MA_PRECIOS P JOIN V_MA_ARTICULOS A ON A.IDARTICULO = P.IDARTICULO "
            "WHERE A.ID IN (2, 3)")
            .arg(b));
    comoProgramaAnterior(b);
    ASSERT_EQ(base.lines(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE ID <= 3 ORDER BY ID")),
              (QStringList{QStringLiteral("120"), QStringLiteral("110"), QStringLiteral("110")}));

    pricing::ResultadoAnulacion r;
    QString mensaje = anular(a, &r);
    EXPECT_EQ(r.articulosCambiados.cuenta, 3) << mensaje.toStdString();
    mensaje = anular(b, &r);
    SCOPED_TRACE(mensaje.toStdString());
    EXPECT_EQ(r.articulos, 1);
    EXPECT_GT(r.completadas, 0);
    comparar(inicial, baseEntera());
}

// Two receptions of an older program on a database with versions, the first creating an article and
// the second writing it again: the first one's undo leaves it with the rest (the second wrote them
// since); the second one's undo gives them back and completes the first one's undo, the article it
// created deleted, down to what stood before both.
TEST_F(ProcedenciaTest, ALaterUndoDeletesTheArticleAnEarlierUndoneReceptionCreated)
{
    correr(QStringLiteral("100"));
    base.execNative(
        QStringLiteral("UPDATE CORVINA_VERSION SET Desde = datetime('now', 'localtime', '-1 day')"));
    const QStringList inicial = baseEntera();
    const int a = correr(QStringLiteral("110"),
                         {{QStringLiteral("N-1"), QStringLiteral("Nuevo uno"), QStringLiteral("50")}});
    comoProgramaAnterior(a);
    const int b = correr(QStringLiteral("120"),
                         {{QStringLiteral("N-1"), QStringLiteral("Nuevo uno"), QStringLiteral("60")}});
    comoProgramaAnterior(b);

    pricing::ResultadoAnulacion r;
    QString mensaje = anular(a, &r);
    EXPECT_EQ(r.creados, 0) << mensaje.toStdString();
    mensaje = anular(b, &r);
    SCOPED_TRACE(mensaje.toStdString());
    EXPECT_EQ(r.articulos, 4);
    EXPECT_GT(r.completadas, 0);
    EXPECT_EQ(r.creados, 1) << "the article the first reception created goes as its undo would have";
    comparar(inicial, baseEntera());
}

// Two receptions of a program that kept no record of what it wrote (its copies alone) and no
// versions, the later one (B) undone by that program: its copies written back, and its "ANULA" mark
// alone, no record of the undo. Another program then wrote article 1's cost, before the versions
// began. The earlier reception's undo finds B undone by its mark: article 1 no longer holds what B
// found, and stays with its rows, named; articles 2 and 3 and their rows go back to what stood
// before the earlier reception.
TEST_F(ProcedenciaTest, ALaterReceptionUndoneOnlyByItsMarkStillTellsWhatItFound)
{
    correr(QStringLiteral("100"));
    const QStringList inicial = baseEntera();
    const int a = correr(QStringLiteral("110"));
    const int b = correr(QStringLiteral("120"));
    const QString copias =
        QStringLiteral(" FROM V_AV_AzeciosSnapshot S WHERE S.Transmision = %1 AND ").arg(b);
    otroPrograma(
        QStringLiteral("UPDATE V_MA_ARTICULOS AS A SET COSTO = S.Costo, IMPUESTOS = S.Impuestos, PRECIO1 = "
                       "S.Precio1, PRECIO2 = S.Precio2, PRECIO3 = S.Precio3, PRECIO4 = S.Precio4, PRECIO5 = "
                       "S.Precio5, PRECIO6 = S.Precio6, PRECIO7 = S.Precio7, PRECIO8 = S.Precio8, UTILIDAD = "
                       "S.Utilidad, TASAIVA = S.TasaIVA, FHULTIMOCOSTO = S.FhUltimoCosto") +
        copias +
        QStringLiteral("S.IdLista = '' AND S.TipoLista = '' AND A.IDARTICULO = S.IdArticulo; UPDATE "
                       "V_MA_PRECIOS AS P SET COSTO = S.Costo, PRECIO1 = S.Precio1, PRECIO2 = S.Precio2, "
                       "PRECIO3 = S.Precio3, PRECIO4 = S.Precio4, PRECIO5 = S.Precio5, PRECIO6 = S.Precio6, "
                       "PRECIO7 = S.Precio7, PRECIO8 = S.Precio8, UTILIDAD = S.Utilidad") +
        copias +
        QStringLiteral(
            "P.IDARTICULO = S.IdArticulo AND P.IDLISTA = S.IdLista AND P.TIPOLISTA = S.TipoLista; "
            "UPDATE MV_TRANSMISIONES SET OBSERVACIONES = 'ANULA ana 15/12/2026 10:15' WHERE Tipo = "
            "'P' AND Transmision = %1")
            .arg(b));
    otroPrograma(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 115 WHERE IDARTICULO = '%1'")
                     .arg(codigo(QStringLiteral("1"))));
    const QStringList trasOtro = baseEntera();
    // All of it before the versions began, by programs that keep neither records nor versions.
    base.execNative(QStringLiteral(
        "DELETE FROM V_AV_AzeciosGrabados; DELETE FROM V_AV_AzeciosTramos; DELETE FROM V_AV_AzeciosAjenos; "
        "DELETE FROM CORVINA_VERSIONES; UPDATE CORVINA_VERSION SET Desde = datetime('now', 'localtime', "
        "'+1 minute')"));
    ASSERT_TRUE(pricing::RecepcionAnulada(b));

    pricing::ResultadoAnulacion r;
    const QString mensaje = anular(a, &r);
    SCOPED_TRACE(mensaje.toStdString());
    EXPECT_TRUE(r.anteriorAlRegistro);
    EXPECT_EQ(r.articulosCambiados.codigos, QStringList{QStringLiteral("K-1 (articulo 1)")});
    EXPECT_EQ(r.filasCambiadas.cuenta, 0) << "named once, by the article";
    EXPECT_EQ(r.articulos, 2);
    EXPECT_EQ(r.filas, 4);
    EXPECT_FALSE(mensaje.contains(QStringLiteral("exactamente")));
    comparar(conFilasDe(conFilasDe(inicial, trasOtro, QStringLiteral("V_MA_ARTICULOS"), {1}), trasOtro,
                        QStringLiteral("V_MA_PRECIOS"), {filaCompra(1), filaVenta(1)}),
             baseEntera());
}

} // namespace
} // namespace corvina::test
