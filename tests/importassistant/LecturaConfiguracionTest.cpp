/*
 * Exercises the reading of a workbook through the settings stored for its list: the SELECT
 * statement, the discount, the price column to compare with and the script to run beforehand. The
 * tests write these settings to the database, name the list in txtLista, call the assistant and
 * look at what the recording matcher, the status text and the dialogs received. When the statement
 * cannot read the file, LeerConConfiguracion returns false and Procesar goes on to the headings.
 */
#include "common/ConfiguracionFixture.h"

#include "ComparadorGrabador.h"
#include "LibroPrueba.h"

#include "importassistant/AsistenteImportarPrecios.h"

#include <QFile>

namespace corvina::test {
namespace {

using namespace importassistant;

class LecturaConfiguracionTest : public BaseFamiliaTest {
protected:
    // The base fixture is set up first, and the matcher is in place before a test can read. The
    // three rows differ on purpose: a code with leading zeros and a price with regional marks, a
    // price of 0, and a row known by its bar code alone.
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        a.comparador = grabador;
        libro = carpeta.filePath(QStringLiteral("lista.xlsx"));
        ASSERT_TRUE(escribirLibro(libro, {{QStringLiteral("Hoja1"),
                                           {{"CODIGO", "DETALLE", "EAN", "COSTO"},
                                            {"0012", "Yerba", "779", "1.234,50"},
                                            {"X-2", "Azucar", "", "0"},
                                            {"", "", "780", "15"}}}}));
    }
    // The statement goes through texto because it is placed inside the SQL of the INSERT.
    void configuracion(const QString& sentencia, int nombreCampoF1 = 0)
    {
        base.exec(QStringLiteral(
                      "INSERT INTO V_TA_TREVALO (Proveedor, Sentencia, NombreCampoF1) VALUES ('Lista Sur', "
                      "%1, %2)")
                      .arg(texto(sentencia))
                      .arg(nombreCampoF1));
    }
    QTemporaryDir carpeta;
    QString libro;
    std::shared_ptr<ComparadorGrabador> grabador = std::make_shared<ComparadorGrabador>();
    AsistenteImportarPrecios a;
};

TEST_F(LecturaConfiguracionTest, TheListsOwnStatementReadsTheWorkbook)
{
    configuracion(QStringLiteral("SELECT [CODIGO] as ART_CODIGOPROV, [DETALLE] as ART_DESCRIPCION, [EAN] as "
                                 "ART_CODIGODEBARRA, [COSTO] as art_precioprov FROM [Hoja1$]"));
    fila(QStringLiteral("TxtDescuento_Lista Sur"), QStringLiteral("10"));
    // The spaces around the name must not keep the list's settings from being found.
    a.txtLista = QStringLiteral(" Lista Sur ");
    ASSERT_TRUE(a.LeerConConfiguracion(libro));
    // The row priced 0 is left out; the one with just a bar code is kept.
    ASSERT_EQ(grabador->filas.size(), 2u);
    EXPECT_EQ(grabador->filas[0].codigo, QStringLiteral("0012"));
    // The matcher gets the price as the sheet has it, 1234.5 and not 1111.05: the 10% travels
    // apart, in mDescuentoLista.
    EXPECT_EQ(grabador->filas[0].precio.toString(), QStringLiteral("1234.5"));
    EXPECT_EQ(grabador->filas[1].barra, QStringLiteral("780"));
    EXPECT_DOUBLE_EQ(a.mDescuentoLista, 10);
    EXPECT_EQ(a.lblEstado,
              QStringLiteral("2 precios leidos con la configuracion 'Lista Sur' (descuento 10% aplicado). "
                             "Revise las coincidencias antes de confirmar."));
    EXPECT_FALSE(a.mFilasDesdeJson);

    // Text files are never read with the statement.
    const QString csv = carpeta.filePath(QStringLiteral("lista.csv"));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("CODIGO;DETALLE;EAN;COSTO\n1;a;;5\n");
    // Closed before the read, so that the text is on disk and not in the buffer.
    f.close();
    // A marker: false together with an untouched status means that the statement was not tried,
    // unlike a failed try, which writes its reason there.
    a.lblEstado = QStringLiteral("sin cambio");
    EXPECT_FALSE(a.LeerConConfiguracion(csv));
    EXPECT_EQ(a.lblEstado, QStringLiteral("sin cambio"));
}

TEST_F(LecturaConfiguracionTest, TheListDiscountIsReadAsTheRunReadsIt)
{
    configuracion(QStringLiteral("SELECT [CODIGO] as ART_CODIGOPROV, [DETALLE] as ART_DESCRIPCION, [EAN] as "
                                 "ART_CODIGODEBARRA, [COSTO] as art_precioprov FROM [Hoja1$]"));
    a.txtLista = QStringLiteral("Lista Sur");
    a.txtArchivo = libro;
    fila(QStringLiteral("TxtDescuento_Lista Sur"), QStringLiteral("10%"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("1 filas no se pudieron comparar y quedaron fuera de la "
                                                     "revision:\r\n- X-2 Azucar (precio 0): el precio no es "
                                                     "mayor que 0"));
    a.Procesar();
    EXPECT_DOUBLE_EQ(a.mDescuentoLista, 10);
    EXPECT_EQ(grabador->filas.size(), 2u);

    // A discount that is not a number, or not below 100, reads nothing, and says why.
    const std::pair<const char*, const char*> refusados[] = {{"abc", "no es un numero: 'abc'."},
                                                             {"1,5,5", "no es un numero: '1,5,5'."},
                                                             {"150", "el descuento debe ser menor que 100"}};
    // The three share the start of the message, which is what expectMessage waits for; the part
    // that differs is looked for in the last prompt. "1,5,5" is refused whole rather than read as
    // far as it makes sense.
    for (const auto& [texto, motivo] : refusados) {
        // The old value is deleted first so that the key has a single row.
        base.exec(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'TxtDescuento_Lista Sur'"));
        fila(QStringLiteral("TxtDescuento_Lista Sur"), QLatin1String(texto));
        // Emptied so that rows recorded in an earlier pass cannot hide that this one reads
        // nothing.
        grabador->filas.clear();
        dialogos->expectMessage(AnswerOK, QStringLiteral("El descuento de la lista 'Lista Sur' no es"));
        a.Procesar();
        EXPECT_TRUE(dialogos->prompts().back().text.contains(QLatin1String(motivo))) << texto;
        EXPECT_TRUE(grabador->filas.empty()) << texto;
    }
}

TEST_F(LecturaConfiguracionTest, AStatementTheFileCannotAnswerFallsBackToTheHeaders)
{
    // The workbook's sheet is Hoja1, so a statement that asks for NoHay cannot be answered.
    configuracion(
        QStringLiteral("SELECT [CODIGO] as ART_CODIGOPROV, [COSTO] as ART_PRECIOPROV FROM [NoHay$]"));
    fila(QStringLiteral("TxtDescuento_Lista Sur"), QStringLiteral("10"));
    a.txtLista = QStringLiteral("Lista Sur");
    a.mCuentaProveedor = QStringLiteral("211001");
    EXPECT_FALSE(a.LeerConConfiguracion(libro));
    EXPECT_TRUE(a.lblEstado.startsWith(QStringLiteral("No se pudo leer con la configuracion 'Lista Sur' (")));
    EXPECT_TRUE(a.lblEstado.endsWith(QStringLiteral("). Se detectan las columnas por titulo.")));
    // The stored 10 belongs to a reading with the configuration and must not stay behind when that
    // reading fails.
    EXPECT_EQ(a.mDescuentoLista, 0);

    // "Procesar y comparar" then reads the sheet by its headers; the row priced 0 is listed once.
    a.txtArchivo = libro;
    // The line says "X-2" without "Azucar": by headings, "DETALLE" is not taken as the
    // description, while the statement names it outright. The row appears once although two ways
    // of reading were tried.
    dialogos->expectMessage(AnswerOK, QStringLiteral("1 filas no se pudieron comparar y quedaron fuera de la "
                                                     "revision:\r\n- X-2 (precio 0): el precio no es "
                                                     "mayor que 0"));
    a.Procesar();
    EXPECT_EQ(grabador->filas.size(), 2u);
    EXPECT_EQ(a.lblEstado,
              QStringLiteral("2 precios leidos de la hoja 'Hoja1' por sus titulos (precio: columna "
                             "'COSTO'): la configuracion 'Lista Sur' no sirve para este archivo."));
    // The reader's reason, without the statement it quotes.
    EXPECT_TRUE(a.mConfiguracionNoLee.contains(QStringLiteral("NoHay$")))
        << a.mConfiguracionNoLee.toStdString();
    EXPECT_FALSE(a.mConfiguracionNoLee.contains(QStringLiteral("Sentencia:")))
        << a.mConfiguracionNoLee.toStdString();
    EXPECT_FALSE(a.cmdSincronizarAhoraHabilitado); // nothing matched an article
}

TEST_F(LecturaConfiguracionTest, OnlyKnownPriceColumnsAreCompared)
{
    struct Caso {
        const char* valor;
        const char* columna;
    };
    // A null pointer means no row for the key, which differs from an empty value. The value
    // selects a column name, so what is not a known number gives COSTO, and spaces around a valid
    // one are ignored. The same assistant serves all the cases: "9" comes after PRECIO2, which
    // shows that COSTO is set again and not just left over.
    const Caso casos[] = {{nullptr, "COSTO"}, {"", "COSTO"},  {"0", "COSTO"},     {"5", "PRECIO5"},
                          {" 2 ", "PRECIO2"}, {"9", "COSTO"}, {"1;DROP", "COSTO"}};
    for (const Caso& c : casos) {
        base.exec(QStringLiteral("DELETE FROM TA_CONFIGURACION"));
        if (c.valor)
            fila(QStringLiteral("ClasePrecioListaProv"), QLatin1String(c.valor));
        a.ColumnaPrecioActual();
        EXPECT_EQ(a.mColumnaPrecio, QLatin1String(c.columna)) << (c.valor ? c.valor : "(sin valor)");
    }
}

TEST_F(LecturaConfiguracionTest, ThePreProcessStepChecksTheListsScript)
{
    a.txtArchivo = libro;
    a.txtLista = QStringLiteral("Nueva importacion");
    EXPECT_TRUE(a.EjecutarPreProcesoLista()); // no configuration: nothing to run

    base.exec(QStringLiteral(
        "INSERT INTO V_TA_TREVALO (Proveedor, PreProceso) VALUES ('Lista Sur', '/no/esta.py')"));
    a.txtLista = QStringLiteral("Lista Sur");
    // A missing script stops the step with false and leaves txtArchivo as it was, so that the list
    // is not read without its preparation unnoticed.
    dialogos->expectMessage(AnswerOK,
                            QStringLiteral("La configuracion tiene un pre-proceso, pero no se encontro el "
                                           "script:\r\n/no/esta.py"));
    EXPECT_FALSE(a.EjecutarPreProcesoLista());
    EXPECT_EQ(a.txtArchivo, libro);

    // The list with the missing script is still selected, so true without a message shows that a
    // PDF passes before the script is looked for, with its extension in capitals too.
    a.txtArchivo = QStringLiteral("/documentos/factura.PDF"); // documents pass unchanged
    EXPECT_TRUE(a.EjecutarPreProcesoLista());
}

} // namespace
} // namespace corvina::test
