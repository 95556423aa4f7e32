// What a run writes, pinned row by row: a generated list (new, changed and unchanged articles,
// bad rows, duplicate codes, codes stored both plain and right-aligned, a composite over inputs
// the list changes) run twice over a family database; every written table (time stamps left
// out), the counters and the report lines must equal the reference captured from the run as it
// was before its speed work. CORVINA_GRABAR_REFERENCIA=1 rewrites the reference (only when the
// change of output is intended).

#include "sync/run/Sincronizacion.h"

#include "common/Configuracion.h"
#include "common/ConfiguracionFixture.h"
#include "platform/system/DesktopOpener.h"
#include "support/RecordingDesktopOpener.h"
#include "sync/run/CorridaPrueba.h"
#include "sync/run/PlanillaPrueba.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace corvina::test {
namespace {

using namespace corvina::sync;

class CorridaReferenciaTest : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        // The user's name is written in several rows: the reference holds none.
        usuarioAnterior = gUsuarioSistema;
        gUsuarioSistema.clear();
        // A stretch is timed, and each one takes versions of its own: on a loaded machine the run
        // would cut more of them and number its rows otherwise. One stretch a list keeps the
        // reference's numbers.
        sync::FijarFilasPorTramo(1000000);
    }
    void TearDown() override
    {
        sync::FijarFilasPorTramo(0);
        gUsuarioSistema = usuarioAnterior;
        BaseFamiliaTest::TearDown();
    }

    RecordingDesktopOpener escritorio; // opens nothing
    QString usuarioAnterior;
    QTemporaryDir carpeta;
};

// Every row of `tabla` ordered by its key, without the columns a clock fills (a reception's
// in-progress mark holds a moment, the computer and the process).
QStringList volcado(ado::Connection& cn, const QString& tabla, const QString& orden)
{
    static const QRegularExpression reloj(QStringLiteral("^(FECHA|FH|HORA|FECHAHORA|MARCAENCURSO$)"),
                                          QRegularExpression::CaseInsensitiveOption);
    QStringList lineas{QStringLiteral("== ") + tabla};
    ado::Recordset rs;
    if (!rs.open(QStringLiteral("SELECT * FROM ") + tabla + QStringLiteral(" ORDER BY ") + orden, cn)) {
        cn.errors().clear();
        return lineas << QStringLiteral("(sin tabla)");
    }
    for (; !rs.eof(); rs.moveNext()) {
        QStringList celdas;
        for (int i = 0; i < rs.fieldCount(); ++i) {
            const ado::Field f = rs.field(i);
            if (reloj.match(f.name).hasMatch() || f.name.compare(u"ID", Qt::CaseInsensitive) == 0)
                continue;
            celdas << f.name + QLatin1Char('=') + (f.isNull() ? QStringLiteral("NULL") : TextoCampo(f.value));
        }
        lineas << celdas.join(QLatin1Char('|'));
    }
    return lineas;
}

QString sinHoras(QString texto)
{
    static const QRegularExpression sello(
        QStringLiteral("\\d{1,4}[-/]\\d\\d[-/]\\d{2,4}( \\d\\d:\\d\\d(:\\d\\d)?)?|\\d\\d:\\d\\d(:\\d\\d)?"));
    return texto.replace(sello, QStringLiteral("<hora>"));
}

// The generated list run twice; `compuestos` turns the composites' roll-up on. Returns what the
// reference holds: counters, report lines, every written table.
QString correrLista(TestDatabase& base, QTemporaryDir& carpeta, bool compuestos)
{
    const auto texto = [](const QString& t) { return SQLValue(ado::Value(t), QStringLiteral("'")); };
    base.exec(QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION) VALUES ('211001', 'Proveedor')"));
    // Articles this list loaded before: odd ones right-aligned in width 25, even ones plain.
    for (int i = 1; i <= 40; ++i) {
        const QString cod = QStringLiteral("P%1").arg(i);
        base.exec(
            QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CODIGOARTPROVEEDOR, COSTO, "
                           "IDUNIDAD, CUENTAPROVEEDOR, PRESENTACION) VALUES (%1, %2, %3, 10, '   1', "
                           "'211001', 'Referencia')")
                .arg(texto(QStringLiteral("%1").arg(i, 25)), texto(QStringLiteral("Articulo %1").arg(i)),
                     texto(i % 2 ? cod.rightJustified(25) : cod)));
    }
    base.exec(QStringLiteral("INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, IDARTICULOPROVEEDOR, "
                             "COSTO) VALUES ('   7', 'C', %1, 'P1', 10), ('   7', 'V', %2, 'P2', 10)")
                  .arg(texto(QStringLiteral("%1").arg(1, 25)), texto(QStringLiteral("%1").arg(2, 25))));
    // Sale rows of another list, which only the supplier price's sale-row update writes: one of a
    // changed article, one of an unchanged one, one stored with a trailing blank.
    base.exec(
        QStringLiteral("INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, COSTO) VALUES ('   9', "
                       "'V', %1, 1), ('   9', 'V', %2, 1), ('   9', 'V', %3, 1)")
            .arg(texto(QStringLiteral("%1").arg(32, 25)), texto(QStringLiteral("%1").arg(33, 25)),
                 texto(QStringLiteral("%1").arg(31, 25) + QLatin1Char(' '))));
    // A composite over two inputs the list changes.
    base.exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, COSTO, IDUNIDAD, "
                             "ActualizaCosto) VALUES ('C1', 'Compuesto', 0, '   1', 1)"));
    base.exec(
        QStringLiteral("INSERT INTO V_MA_INSUMOS (IdArticulo, idarticuloINSUMO, Cantidad, IdUnidadInsumo) "
                       "VALUES ('C1', %1, 2, '   1'), ('C1', %2, 3, '   1')")
            .arg(texto(QStringLiteral("%1").arg(3, 25)), texto(QStringLiteral("%1").arg(4, 25))));
    if (compuestos)
        GrabaDfg(QStringLiteral("Corvina_ActualizarInsumos"), ado::Value(QStringLiteral("SI")));

    std::vector<QStringList> filas{{QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"),
                                    QStringLiteral("ABREVIADA"), QStringLiteral("PRECIO")}};
    for (int i = 1; i <= 60; ++i) {
        const QString cod = QStringLiteral("P%1").arg(i);
        QString precio = i % 3 == 0 ? QStringLiteral("10") : QStringLiteral("%1.5").arg(10 + i);
        if (i % 11 == 0)
            precio = QStringLiteral("no es precio");
        filas.push_back({cod, QStringLiteral("Articulo %1").arg(i), QStringLiteral("Art %1").arg(i), precio});
    }
    if (!compuestos) {
        // An article with a size and colour variant this list also prices: the parent's row
        // rewrites the variant before the variant's own row runs.
        base.exec(QStringLiteral(
            "INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CODIGOARTPROVEEDOR, COSTO, IDUNIDAD, "
            "CUENTAPROVEEDOR, PRESENTACION, TALLEDEFAULT) VALUES ('V70', 'Padre', 'P70', 10, '   1', "
            "'211001', "
            "'Referencia', NULL), ('V70|U|M|-', 'Padre U M', 'P70V', 10, '   1', '211001', 'Referencia', "
            "'M')"));
        filas.push_back({QStringLiteral("P70"), QStringLiteral("Padre"), QString(), QStringLiteral("20.5")});
        filas.push_back(
            {QStringLiteral("P70V"), QStringLiteral("Padre U M"), QString(), QStringLiteral("30.5")});
    }
    filas.push_back({QString(), QStringLiteral("Sin codigo"), QString(), QStringLiteral("5")});
    filas.push_back({QStringLiteral("P5"), QStringLiteral("Repetido"), QString(), QStringLiteral("99")});
    filas.push_back(
        {QStringLiteral("P45"), QStringLiteral("Nuevo repetido"), QString(), QStringLiteral("98")});
    filas.push_back({QStringLiteral("p7 "), QStringLiteral("Otra forma"), QString(), QStringLiteral("97")});
    filas.push_back({QString::fromUtf8("Ñ1"), QString::fromUtf8("Ñandú"), QString(), QStringLiteral("3")});
    escribirCsv(carpeta.filePath(QStringLiteral("lista.csv")), filas);
    base.exec(
        QStringLiteral(
            "INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, CuentaProveedor, Lista, Tabla, Hoja, "
            "SoloAlta, SoloModificacion, GeneraListaC, GeneraListaV, NombreCampoF1, CamposClave, "
            "PreProcesoGeneraArchivo) VALUES ('Referencia', %1, %2, '211001', '7', %3, 'lista.csv', 0, "
            "0, 1, 1, 0, '', 0)")
            .arg(texto(conexionCsv(carpeta.path())),
                 texto(QStringLiteral("Select [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, "
                                      "[ABREVIADA] as ART_DESCRIPCIONABREV, [PRECIO] as ART_PRECIOPROV from "
                                      "[lista.csv]")),
                 texto(carpeta.filePath(QStringLiteral("lista.csv")))));

    QStringList salida;
    for (int vuelta = 1; vuelta <= 2; ++vuelta) {
        RegistroLista registro;
        registro.InicializarFormulario();
        Sincronizacion run(registro);
        run.setCarpetaReportes(carpeta.filePath(QStringLiteral("reportes%1").arg(vuelta)));
        // The first rows update the sale rows one by one, the rest after reading which
        // articles have them: both roads write what the reference holds.
        run.setFilasVentaPorFila(10);
        // Codes read three to a page: every read goes over several pages.
        run.setFilasPorPagina(3);
        PedidoSincronizacion pedido;
        pedido.listas = {QStringLiteral("Referencia")};
        pedido.silencioso = true;
        const ResultadoSincronizacion r = run.CmdIniciar_Click(pedido);
        if (r.listas.size() != 1u)
            return QStringLiteral("la lista no corrio");
        const ContadoresLista& k = r.listas[0].contadores;
        salida << QStringLiteral("== vuelta %1: altas %2 actualizados %3 sin cambios %4 errores %5 filas %6")
                      .arg(vuelta)
                      .arg(k.Altas)
                      .arg(k.Actualizados)
                      .arg(k.SinCambios)
                      .arg(k.Errores)
                      .arg(r.listas[0].filas);
        QFile reporte(r.listas[0].reporte);
        if (reporte.open(QIODevice::ReadOnly))
            for (const QString& l : QString::fromUtf8(reporte.readAll()).split(QLatin1Char('\n')))
                if (!l.trimmed().isEmpty())
                    salida << sinHoras(l.trimmed());
    }
    ado::Connection& cn = base.connection();
    salida << volcado(cn, QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("IDARTICULO"))
           << volcado(cn, QStringLiteral("V_MA_PRECIOS"), QStringLiteral("TIPOLISTA, IDLISTA, IDARTICULO"))
           << volcado(cn, QStringLiteral("V_MA_PRECIOSCAB"), QStringLiteral("TIPOLISTA, IDLISTA"))
           << volcado(cn, QStringLiteral("V_AV_AzeciosProvHis"),
                      QStringLiteral("Transmision, IdArticulo, Tipo"))
           << volcado(cn, QStringLiteral("V_AV_AzeciosSnapshot"),
                      QStringLiteral("Transmision, IdArticulo, TipoLista, IdLista"))
           << volcado(cn, QStringLiteral("MV_TRANSMISIONES"), QStringLiteral("Tipo, Transmision"))
           << volcado(cn, QStringLiteral("V_TA_TREVALO"), QStringLiteral("Proveedor"));
    QString resultado = salida.join(QLatin1Char('\n')) + QLatin1Char('\n');
    // The reception keeps the source's path cut at 100 characters: however long the temporary
    // folder is, the reference holds the whole path.
    const QString fuente = carpeta.filePath(QStringLiteral("lista.csv"));
    static const QRegularExpression ubicacion(QStringLiteral("Ubicacion_Archivo=([^|\n]*)"));
    for (qsizetype desde = 0;;) {
        const QRegularExpressionMatch m = ubicacion.match(resultado, desde);
        if (!m.hasMatch())
            break;
        const QString valor = m.captured(1).trimmed();
        const QString entero = QStringLiteral("Ubicacion_Archivo=") + fuente;
        const bool cortado = !valor.isEmpty() && fuente.startsWith(valor);
        if (cortado)
            resultado.replace(m.capturedStart(), m.capturedLength(), entero);
        desde = m.capturedStart() + (cortado ? entero.size() : m.capturedLength());
    }
    resultado.replace(carpeta.path(), QStringLiteral("<carpeta>"));
    // The reception's path and list name are stored filled with blanks (to 100 and 50), and the
    // temporary folder's length would change how many: the reference holds them trimmed.
    static const QRegularExpression relleno(
        QStringLiteral("((?:Ubicacion_Archivo|observaciones)=[^|\n]*?) +(?=[|\n])"));
    resultado.replace(relleno, QStringLiteral("\\1"));
    return resultado;
}

TEST_F(CorridaReferenciaTest, GeneratedListWritesWhatTheReferenceHolds)
{
    compararConReferencia(correrLista(base, carpeta, true),
                          QStringLiteral(CORVINA_DATOS_PRUEBA "/corrida_referencia.txt"));
}

// Without the roll-up the rows' articles are looked up a batch at a time: the same writes.
TEST_F(CorridaReferenciaTest, GeneratedListWithoutRollUpWritesWhatTheReferenceHolds)
{
    compararConReferencia(correrLista(base, carpeta, false),
                          QStringLiteral(CORVINA_DATOS_PRUEBA "/corrida_referencia_sin_compuestos.txt"));
}

} // namespace
} // namespace corvina::test
