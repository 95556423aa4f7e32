// The run's pre-process with the real scripts runner: small Python scripts in the scripts folder
// of a data folder of the test's own, run by the system's python3 as child processes, with the
// run's messages going to the day's synchronization log.

#include "unattended/PreProcesoCorrida.h"
#include "unattended/EntornoDesatendido.h"

#include "platform/koranet/SqlLiteral.h"
#include "sync/run/PlanillaPrueba.h"
#include "sync/run/Sincronizacion.h"

namespace corvina::test {
namespace {

// The fixture swaps two shared collaborators, the dialogs and the list pre-process, and puts them
// back afterwards. Article E-1 starts at cost 15, so its cost after a run tells which file was
// read: 99 comes from the script's output, 21 from an original file, and 15 means nothing was
// applied.
class PreProcesoCorridaTest : public EntornoDesatendido {
protected:
    void SetUp() override
    {
        EntornoDesatendido::SetUp();
        QDir().mkpath(enDatos(QStringLiteral("scripts_preproceso")));
        QDir().mkpath(enDatos(QStringLiteral("listas")));
        // setDialogs and setPreProcesoLista hand back what was installed before. It is kept so
        // that TearDown can reinstall it and later tests do not inherit this fixture's objects.
        m_dialogos = setDialogs(makeDialogosDesatendidos());
        m_preProceso = sync::setPreProcesoLista(std::make_shared<PreProcesoCorrida>());
        // The supplier code is stored in the form FmtCodigo gives it at width 25. costo() builds
        // its condition the same way, so the two must change together.
        base.exec(
            QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CODIGOARTPROVEEDOR, "
                           "COSTO, IDUNIDAD) VALUES (%1, 'Existente', %2, 15, '   1')")
                .arg(texto(FmtCodigo(QStringLiteral("1"), 25)), texto(FmtCodigo(QStringLiteral("E-1"), 25))));
        // A workbook with another price, for the scripts that copy it as their output.
        preparado = enDatos(QStringLiteral("preparado.xlsx"));
        escribirXlsx(preparado, filas(QStringLiteral("99")));
    }
    void TearDown() override
    {
        sync::setPreProcesoLista(m_preProceso);
        setDialogs(m_dialogos);
        EntornoDesatendido::TearDown();
    }

    static std::vector<QStringList> filas(const QString& precio)
    {
        // The headings are the column names that the lists' SELECT statements ask for, and E-1 is
        // the supplier code of the article inserted in SetUp. Changing either leaves the run with
        // nothing to match.
        return {{QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"), QStringLiteral("PRECIO")},
                {QStringLiteral("E-1"), QStringLiteral("Existente"), precio}};
    }
    // Each call writes the same preparar.py, so a later call replaces the body while lists that
    // store its path stay valid. The shared first lines set the Python variable base to the source
    // path without its extension: listas/precios.csv gives listas/precios, to which the bodies
    // append _procesado and an extension.
    QString script(const QByteArray& cuerpo)
    {
        return escribir(enDatos(QStringLiteral("scripts_preproceso/preparar.py")),
                        "import os, shutil, sys, time\nbase = os.path.splitext(sys.argv[1])[0]\n" + cuerpo);
    }
    void lista(const QString& nombre, const QString& odbc, const QString& sentencia, const QString& tabla,
               const QString& guion, bool genera = false)
    {
        // All six values go in through one arg() call, which substitutes them in a single pass.
        // Chained calls would treat a %1 inside a path or statement as another placeholder.
        base.exec(QStringLiteral("INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, Tabla, PreProceso, "
                                 "PreProcesoGeneraArchivo) VALUES (%1, %2, %3, %4, %5, %6)")
                      .arg(texto(nombre), texto(odbc), texto(sentencia), texto(tabla), texto(guion),
                           genera ? QStringLiteral("1") : QStringLiteral("0")));
    }
    // A workbook list reading `ruta` (its Data Source names the file).
    void listaLibro(const QString& nombre, const QString& ruta, const QString& tabla, const QString& guion,
                    bool genera = false)
    {
        lista(
            nombre,
            QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=%1;Extended Properties='Excel 12.0 "
                           "Xml;HDR=Yes'")
                .arg(ruta),
            QStringLiteral("SELECT [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, [PRECIO] as "
                           "ART_PRECIOPROV FROM [Hoja1$]"),
            tabla, guion, genera);
    }
    // Runs one list, chosen by name, through the same entry point for every test, in silent mode.
    sync::ResultadoSincronizacion correr(const QString& nombre)
    {
        sync::PedidoSincronizacion pedido;
        pedido.listas = {nombre};
        pedido.silencioso = true;
        return sync::SincronizarListas(pedido);
    }
    QString costo()
    {
        return leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE CODIGOARTPROVEEDOR = %1")
                        .arg(texto(FmtCodigo(QStringLiteral("E-1"), 25))));
    }
    // The column name goes into the statement as it is, so it must be a literal from the test. The
    // list name goes through texto().
    QString dato(const char* columna, const QString& nombre)
    {
        return leer(QStringLiteral("SELECT %1 FROM V_TA_TREVALO WHERE Proveedor = %2")
                        .arg(QString::fromLatin1(columna), texto(nombre)));
    }

    // Its price of 99 appears in no original file here, so a cost of 99 can only come from a
    // script's output.
    QString preparado;

private:
    std::shared_ptr<Dialogs> m_dialogos;
    std::shared_ptr<sync::PreProcesoLista> m_preProceso;
};

TEST_F(PreProcesoCorridaTest, ListIsReadFromTheFileItsScriptProducedAndKeepsItsStoredSource)
{
    // A text list names its folder in the connection and its file in the statement; a workbook
    // list names its file in the connection.
    const QString csv = enDatos(QStringLiteral("listas/precios.csv"));
    escribirCsv(csv, filas(QStringLiteral("21")));
    const QString odbcTexto = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"%1\";Extended "
                                             "Properties=\"text;HDR=Yes;FMT=Delimited;CharacterSet=ANSI\"")
                                  .arg(enDatos(QStringLiteral("listas")));
    const QString sentenciaTexto =
        QStringLiteral("Select [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as "
                       "ART_DESCRIPCION, [PRECIO] as ART_PRECIOPROV from [precios.csv]");
    // The replacement looks for the price straight after a semicolon, so it depends on the
    // separator escribirCsv uses. The row E-1;Existente;21 becomes E-1;Existente;99 in
    // precios_procesado.csv, beside the source.
    const QString guionTexto = script(R"(
with open(sys.argv[1]) as f:
    datos = f.read()
open(base + "_procesado.csv", "w").write(datos.replace(";21", ";99"))
)");
    lista(QStringLiteral("Texto"), odbcTexto, sentenciaTexto, csv, guionTexto);
    const sync::ResultadoSincronizacion r = correr(QStringLiteral("Texto"));
    // This stops the test on a wrong size, because the next line indexes the first element.
    ASSERT_EQ(r.listas.size(), 1u);
    EXPECT_EQ(r.listas[0].contadores.Actualizados, 1);
    EXPECT_EQ(costo(), QStringLiteral("99"));
    EXPECT_TRUE(QFileInfo::exists(enDatos(QStringLiteral("listas/precios_procesado.csv"))));
    // The run read precios_procesado.csv, yet the stored connection and statement must still name
    // the original. Otherwise the next run would start from the produced file.
    EXPECT_EQ(dato("odbc", QStringLiteral("Texto")), odbcTexto);
    EXPECT_EQ(dato("Sentencia", QStringLiteral("Texto")), sentenciaTexto);

    const QString libro = enDatos(QStringLiteral("listas/Precios.xlsx"));
    escribirXlsx(libro, filas(QStringLiteral("50")));
    // The text list has already left the cost at 99. Without this reset the workbook check below
    // would pass even if the second run did nothing.
    base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 15"));
    // The connection names the file in another case than the list's source box.
    listaLibro(QStringLiteral("Libro"), libro.toUpper(), libro,
               script("shutil.copy(r\"" + preparado.toUtf8() + "\", base + \"_procesado.xlsx\")\n"));
    correr(QStringLiteral("Libro"));
    EXPECT_EQ(costo(), QStringLiteral("99"));
    EXPECT_TRUE(dato("odbc", QStringLiteral("Libro")).contains(libro.toUpper()));
}

TEST_F(PreProcesoCorridaTest, FailedOrStoppedScriptIsLoggedAndTheOriginalFileIsRead)
{
    const QString libro = enDatos(QStringLiteral("listas/precios.xlsx"));
    escribirXlsx(libro, filas(QStringLiteral("21")));
    // The first script leaves a partial output and exits with 3, so the mere presence of a
    // _procesado file must not be enough to use it. The second sleeps for 60 seconds against a
    // limit of 1500 ms. The expected message mentions ten minutes whatever limit the runner was
    // given.
    const struct {
        QByteArray cuerpo;
        int limiteMs;
        QString linea;
    } casos[] = {
        {"open(base + \"_procesado.xlsx\", \"w\").write(\"a medias\")\nsys.exit(3)\n", kLimitePreProcesoMs,
         QStringLiteral("El pre-proceso de 'Pre' fallo (codigo 3).")},
        {"time.sleep(60)\n", 1500,
         QStringLiteral("El pre-proceso de 'Pre' se excedio del tiempo maximo permitido (10 minutos) y se "
                        "cancelo.")},
    };
    // The empty body only serves to obtain the script's path for the list's row. The loop rewrites
    // that same file for each case.
    listaLibro(QStringLiteral("Pre"), libro, libro, script(""));
    for (const auto& c : casos) {
        script(c.cuerpo);
        // The returned object is dropped on purpose: SetUp already holds the one to restore, and
        // this one would be the fixture's own runner.
        sync::setPreProcesoLista(std::make_shared<PreProcesoCorrida>(c.limiteMs));
        // Without going back to 15, the second case would find the 21 left by the first and prove
        // nothing.
        base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 15"));
        const sync::ResultadoSincronizacion r = correr(QStringLiteral("Pre"));
        ASSERT_EQ(r.listas.size(), 1u);
        EXPECT_EQ(costo(), QStringLiteral("21")) << c.linea.toStdString();
        const QString log = lineasLog().join(QLatin1Char('\n'));
        EXPECT_TRUE(log.contains(QStringLiteral("Aviso al Operador: ") + c.linea)) << log.toStdString();
        EXPECT_TRUE(log.contains(
            QStringLiteral("Se continua la sincronizacion con el archivo original sin procesar.")))
            << log.toStdString();
    }
}

TEST_F(PreProcesoCorridaTest, GeneratingScriptWithoutASourceGetsTheAnchorStoredAndItsOutputIsRead)
{
    // The source box is passed empty and the anchor appears only in the connection. The script
    // receives the anchor as its argument, so its base is ListasDescargadas/Descarga. Its copy can
    // succeed only if that folder exists by the time it runs.
    const QString ancla = enDatos(QStringLiteral("ListasDescargadas/Descarga.xls"));
    listaLibro(QStringLiteral("Descarga"), ancla, QString(),
               script("shutil.copy(r\"" + preparado.toUtf8() + "\", base + \"_procesado.xlsx\")\n"), true);
    const sync::ResultadoSincronizacion r = correr(QStringLiteral("Descarga"));
    ASSERT_EQ(r.listas.size(), 1u);
    // What gets stored is the anchor, Descarga.xls, and not the produced Descarga_procesado.xlsx,
    // although the latter is the file that was read.
    EXPECT_EQ(dato("Tabla", QStringLiteral("Descarga")), ancla);
    EXPECT_TRUE(QFileInfo::exists(enDatos(QStringLiteral("ListasDescargadas/Descarga_procesado.xlsx"))));
    EXPECT_EQ(costo(), QStringLiteral("99"));
}

} // namespace
} // namespace corvina::test
