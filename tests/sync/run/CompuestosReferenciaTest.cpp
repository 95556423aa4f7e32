// The composites' roll-up inside a run, pinned to the cent: a list of the benchmark's kind (half
// changed prices of articles the list loaded before, half new articles; every tenth article an input
// of a composite of 3 to 10 inputs, composites nesting three levels deep, sale lists on the
// composites) run with the list's option to update composites on. Every composite's cost, price
// columns and sale prices (or draft rows), and the copies the reception keeps of them, must equal
// the reference captured from the roll-up as it was before its speed work.
// CORVINA_GRABAR_REFERENCIA=1 rewrites the reference (only when the change of output is intended).

#include "sync/run/Sincronizacion.h"

#include "pricing/PreciosFixture.h"
#include "support/RecordingDesktopOpener.h"
#include "sync/run/CorridaPrueba.h"
#include "sync/run/PlanillaPrueba.h"

#include <QFile>
#include <QTemporaryDir>

namespace corvina::test {
namespace {

using namespace corvina::sync;

class CompuestosReferenciaTest : public PreciosFixture {
protected:
    static QString codigo(long i) { return QStringLiteral("%1").arg(i, 25); }

    // `articulos` articles loaded by the list before, the composites over every tenth of them, and
    // the supplier's csv.
    void prepararDatos(long articulos)
    {
        base.exec(
            QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION) VALUES ('211001', 'Proveedor')"));
        for (long i = 1; i <= articulos; ++i)
            base.exec(
                QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CUENTAPROVEEDOR, "
                               "CODIGOARTPROVEEDOR, COSTO, IDUNIDAD, PRESENTACION, TASAIVA) VALUES (%1, "
                               "'Articulo %2', '211001', 'P%2', %3, '   1', 'Bench', 21)")
                    .arg(texto(codigo(i)))
                    .arg(i)
                    .arg(10 + i % 13));
        base.exec(QStringLiteral("INSERT INTO V_TA_Tareas (IdTarea, ValorCosto) VALUES ('   1', 100)"));
        // Level 1 over every tenth article, levels 2 and 3 over the level below.
        QStringList nivel;
        for (long i = 10; i <= articulos; i += 10)
            nivel << codigo(i);
        long numero = 0;
        for (int profundidad = 1; profundidad <= 3 && nivel.size() >= 3; ++profundidad) {
            QStringList siguiente;
            for (qsizetype desde = 0, k = 0; desde + 3 <= nivel.size(); ++k) {
                const qsizetype tamano = std::min<qsizetype>(3 + k % 8, nivel.size() - desde);
                const QString compuesto = QStringLiteral("C%1").arg(++numero);
                base.exec(
                    QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, COSTO, IDUNIDAD, "
                                   "ActualizaCosto, TASAIVA) VALUES (%1, %2, 0, '   1', %3, 21)")
                        .arg(texto(compuesto), texto(QStringLiteral("Compuesto ") + compuesto),
                             numero % 17 == 0 ? QStringLiteral("0") : QStringLiteral("1")));
                for (qsizetype j = desde; j < desde + tamano; ++j)
                    base.exec(QStringLiteral("INSERT INTO V_MA_INSUMOS (IdArticulo, idarticuloINSUMO, "
                                             "Cantidad, IdUnidadInsumo) VALUES (%1, %2, %3, '   1')")
                                  .arg(texto(compuesto), texto(nivel.at(j)))
                                  .arg(1 + (j % 3) * 0.75));
                // Some use their first input twice (its code in the other layout), some have labour.
                if (numero % 5 == 0) {
                    const QString primero = nivel.at(desde);
                    const QString otra =
                        primero.trimmed() == primero ? primero.rightJustified(25) : primero.trimmed();
                    base.exec(QStringLiteral("INSERT INTO V_MA_INSUMOS (IdArticulo, idarticuloINSUMO, "
                                             "Cantidad, IdUnidadInsumo) VALUES (%1, %2, 0.5, '   1')")
                                  .arg(texto(compuesto), texto(otra)));
                }
                if (numero % 4 == 0)
                    base.exec(QStringLiteral("INSERT INTO V_MA_INSUMOSTAREAS (IDARTICULO, IdTarea, Minutos, "
                                             "Segundos) VALUES (%1, '   1', 90, 30)")
                                  .arg(texto(compuesto)));
                // Two sale lists, one with VAT.
                base.exec(
                    QStringLiteral("INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, UTILIDAD, "
                                   "ConIva, PRECIO4, COSTO) VALUES ('   1', 'V', %1, 40, 0, 0, 0), "
                                   "('   2', 'V', %1, 25, 1, 0, 0)")
                        .arg(texto(compuesto)));
                siguiente << compuesto;
                desde += tamano;
            }
            nivel = siguiente;
        }
        base.exec(
            QStringLiteral("INSERT INTO V_MA_PRECIOSCAB (TIPOLISTA, IDLISTA, NOMBRE) VALUES ('V', '   1', "
                           "'General'), ('V', '   2', 'Mayorista')"));
        fila(QStringLiteral("Corvina_ActualizarInsumos"), QStringLiteral("SI"));
        fila(QStringLiteral("piva"), QStringLiteral("21"));
        std::vector<QStringList> filas{
            {QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"), QStringLiteral("PRECIO")}};
        for (long i = 1; i <= articulos; ++i) {
            if (i % 2 == 0)
                filas.push_back(
                    {QStringLiteral("P%1").arg(i), QStringLiteral("Articulo %1").arg(i),
                     QStringLiteral("%1.%2").arg(11 + i % 29).arg(i % 100, 2, 10, QLatin1Char('0'))});
            else
                filas.push_back({QStringLiteral("Q%1").arg(i), QStringLiteral("Nuevo %1").arg(i),
                                 QStringLiteral("7.25")});
        }
        escribirCsv(carpeta.filePath(QStringLiteral("lista.csv")), filas);
        base.exec(
            QStringLiteral(
                "INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, CuentaProveedor, Lista, Tabla, Hoja, "
                "SoloAlta, SoloModificacion, GeneraListaC, GeneraListaV, NombreCampoF1, CamposClave, "
                "PreProcesoGeneraArchivo) VALUES ('Bench', %1, %2, '211001', '7', %3, 'lista.csv', 0, 0, 1, "
                "0, 0, '', 0)")
                .arg(texto(conexionCsv(carpeta.path())),
                     texto(QStringLiteral(
                         "Select [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, "
                         "[PRECIO] as ART_PRECIOPROV from [lista.csv]")),
                     texto(carpeta.filePath(QStringLiteral("lista.csv")))));
    }

    // The composites' rows, sale rows, drafts and the reception's copies of them.
    QString volcado()
    {
        QStringList lineas;
        const auto consulta = [&](const QString& titulo, const QString& sql) {
            lineas << QStringLiteral("== ") + titulo;
            ado::Recordset rs;
            if (!rs.open(sql, base.connection())) {
                lineas << QStringLiteral("(error: ") + base.connection().errors().descriptions() +
                              QLatin1Char(')');
                base.connection().errors().clear();
                return;
            }
            for (; !rs.eof(); rs.moveNext()) {
                QStringList celdas;
                for (int i = 0; i < rs.fieldCount(); ++i)
                    celdas << (rs.field(i).isNull() ? QStringLiteral("NULL") : TextoCampo(rs.field(i).value));
                lineas << celdas.join(QLatin1Char('|'));
            }
        };
        consulta(
            QStringLiteral("articulos"),
            QStringLiteral("SELECT IDARTICULO, COSTO, PRECIO1, PRECIO3, OBSERVACIONES FROM V_MA_ARTICULOS "
                           "WHERE IDARTICULO LIKE 'C%' ORDER BY IDARTICULO"));
        consulta(QStringLiteral("listas de venta"),
                 QStringLiteral("SELECT IDLISTA, IDARTICULO, COSTO, PRECIO4 FROM V_MA_PRECIOS WHERE "
                                "IDARTICULO LIKE 'C%' ORDER BY IDLISTA, IDARTICULO"));
        consulta(
            QStringLiteral("borradores"),
            QStringLiteral("SELECT IDLISTA, IDARTICULO, NOMBRE, COSTO, PRECIO4 FROM V_MA_PRECIOS_BORRADOR "
                           "ORDER BY IDLISTA, IDARTICULO"));
        consulta(QStringLiteral("copias de la recepcion"),
                 QStringLiteral("SELECT Transmision, IdArticulo, TipoLista, IdLista, Costo, Precio4 FROM "
                                "V_AV_AzeciosSnapshot WHERE IdArticulo LIKE 'C%' ORDER BY Transmision, "
                                "IdArticulo, TipoLista, IdLista"));
        return lineas.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }

    RecordingDesktopOpener escritorio; // opens nothing
    QTemporaryDir carpeta;
};

// Sale prices into the lists themselves, the supplier's class 3 taking the cost too.
TEST_F(CompuestosReferenciaTest, RollUpInsideTheRunGivesWhatTheReferenceHolds)
{
    prepararDatos(1200);
    fila(QStringLiteral("RespetarMKUP"), QStringLiteral("SI"));
    fila(QStringLiteral("CLASEPRECIOLISTAPROV"), QStringLiteral("3"));
    const ResultadoSincronizacion r =
        correrLista(QStringLiteral("Bench"), carpeta.filePath(QStringLiteral("r")));
    ASSERT_EQ(r.listas.size(), 1u);
    EXPECT_EQ(r.listas[0].contadores.Errores, 0);
    compararConReferencia(volcado(), QStringLiteral(CORVINA_DATOS_PRUEBA "/compuestos_referencia.txt"));
}

// Sale prices as draft rows.
TEST_F(CompuestosReferenciaTest, RollUpWithDraftsGivesWhatTheReferenceHolds)
{
    prepararDatos(600);
    fila(QStringLiteral("RespetarMKUP"), QStringLiteral("SI"));
    fila(QStringLiteral("PreciosArticulosPorBorrador"), QStringLiteral("SI"));
    const ResultadoSincronizacion r =
        correrLista(QStringLiteral("Bench"), carpeta.filePath(QStringLiteral("r")));
    ASSERT_EQ(r.listas.size(), 1u);
    EXPECT_EQ(r.listas[0].contadores.Errores, 0);
    compararConReferencia(volcado(),
                          QStringLiteral(CORVINA_DATOS_PRUEBA "/compuestos_referencia_borradores.txt"));
}

} // namespace
} // namespace corvina::test
