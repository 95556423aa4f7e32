/*
 * Drives the commands behind the list editor (choosing the source file, then choosing, trying and
 * editing a pre-process script) with real files and scripted dialogs. Each test queues the dialog
 * answers it expects before calling the command, which then fills or leaves alone the fields of a
 * CamposListaEditor. The checks compare those fields with paths under the test's data folder and,
 * where it matters, with the disk and the list's database row.
 */
#include "unattended/EntornoDesatendido.h"

#include "unattended/ComandosOrigen.h"
#include "unattended/PreProceso.h"

#include "platform/system/DesktopOpener.h"

namespace corvina::test {
namespace {

class ComandosOrigenTest : public EntornoDesatendido {
protected:
    void SetUp() override
    {
        EntornoDesatendido::SetUp();
        QDir().mkpath(enDatos(QStringLiteral("scripts_preproceso")));
        // The converter writes the workbook unless the PDF's name says it must fail.
        const QString conversor = escribir(enDatos(QStringLiteral("bin/conversor")),
                                           "#!/bin/sh\n"
                                           "case \"$2\" in *falla*) exit 2;; esac\n"
                                           "[ \"$1\" = --pdf ] && [ \"$3\" = --out ] || exit 9\n"
                                           "echo libro > \"$4\"\n");
        // The stub is launched as a program, so it needs the execute bit. setPermissions replaces
        // the whole set, which is why read and write are listed again.
        QFile::setPermissions(conversor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        escribir(enDatos(QStringLiteral("corvina.ini")),
                 "[PreProceso]\nConversorPdf=" + conversor.toUtf8() + "\n");
    }
};

TEST_F(ComandosOrigenTest, ChosenPdfIsConvertedAndAFailedConversionKeepsThePdf)
{
    // A null mensaje means that no message is expected. Only the last extension is replaced:
    // x.pdf.txt becomes x.pdf.xls. The stub's exit code 2 shows up in the failure message, and
    // Tabla then stays on the PDF.
    const struct {
        const char* elegido;
        const char* mensaje;
        const char* tabla;
    } casos[] = {
        {"listas/Precios.PDF", "Exportacion OK: ", "listas/Precios.xls"},
        {"listas/x.pdf.txt", "Exportacion OK: ", "listas/x.pdf.xls"},
        {"listas/falla.pdf", "Fallo la exportacion. Codigo: 2", "listas/falla.pdf"},
        {"listas/precios.csv", nullptr, "listas/precios.csv"},
    };
    for (const auto& c : casos) {
        // Each case gets the same "%PDF" content, the .csv included, so the name alone decides
        // whether a conversion happens.
        const QString elegido = escribir(enDatos(QString::fromUtf8(c.elegido)), "%PDF");
        dialogos->expectOpenFile(elegido, QStringLiteral("Seleccion del Archivo"));
        if (c.mensaje)
            dialogos->expectMessage(AnswerOK, QString::fromUtf8(c.mensaje));
        CamposListaEditor campos;
        BuscarArchivoOrigen(campos);
        EXPECT_EQ(campos.Tabla, enDatos(QString::fromUtf8(c.tabla))) << c.elegido;
        EXPECT_TRUE(QFileInfo::exists(campos.Tabla)) << c.elegido;
    }

    CamposListaEditor campos;
    // A cancelled choice arrives as an empty path and clears the earlier Tabla; BuscarScript, in
    // contrast, keeps its field.
    campos.Tabla = QStringLiteral("antes.xls");
    dialogos->expectOpenFile(QString());
    BuscarArchivoOrigen(campos);
    EXPECT_EQ(campos.Tabla, QString());
}

TEST_F(ComandosOrigenTest, OnlyAScriptInsideTheScriptsFolderIsTaken)
{
    const QString adentro = escribir(enDatos(QStringLiteral("scripts_preproceso/sub/a.py")), "");
    // The sibling folder's name begins with the scripts folder's name, so comparing bare path
    // prefixes without a separator would let b.py through.
    const QString hermana = escribir(enDatos(QStringLiteral("scripts_preproceso_x/b.py")), "");
    CamposListaEditor campos;

    dialogos->expectOpenFile(adentro, QStringLiteral("Seleccion del Script de Pre-Proceso"));
    BuscarScript(campos);
    EXPECT_EQ(campos.PreProceso, adentro);

    // An empty choice gets the same message as an outside script, and both leave the script
    // accepted before in place.
    for (const QString& elegido : {hermana, QString()}) {
        dialogos->expectOpenFile(elegido);
        dialogos->expectMessage(AnswerOK, QStringLiteral("deben estar dentro de la carpeta"));
        BuscarScript(campos);
        EXPECT_EQ(campos.PreProceso, adentro);
    }
}

TEST_F(ComandosOrigenTest, TryingAScriptThatCreatesItsSourceStoresTheAnchorPath)
{
    base.exec(QStringLiteral("INSERT INTO V_TA_TREVALO (Proveedor) VALUES ('Lista A')"));
    CamposListaEditor campos;
    campos.Proveedor = QStringLiteral("Lista A");
    // Tabla starts empty here: the path comes from Proveedor, so 'Lista A' gives
    // ListasDescargadas/Lista A.xls, which the script receives as its first argument and creates.
    campos.ChkNombreAutomatico = true;
    campos.PreProceso = escribir(enDatos(QStringLiteral("scripts_preproceso/bajar.py")),
                                 "import sys\nopen(sys.argv[1], 'w').write('bajada')\n");
    const QString ancla = enDatos(QStringLiteral("ListasDescargadas/Lista A.xls"));

    dialogos->expectMessage(AnswerOK, QStringLiteral("El archivo generado quedo seleccionado"));
    EXPECT_EQ(ProbarScript(campos), 0);
    EXPECT_EQ(campos.Tabla, ancla);
    EXPECT_EQ(leer(QStringLiteral("SELECT Tabla FROM V_TA_TREVALO WHERE Proveedor = 'Lista A'")), ancla);
    EXPECT_TRUE(QFileInfo::exists(ancla));
}

TEST_F(ComandosOrigenTest, TryingAScriptOffersItsOutputOrReportsItsFailure)
{
    CamposListaEditor campos;
    campos.Tabla = escribir(enDatos(QStringLiteral("listas/precios.xls")), "datos");
    // The script derives its output from the source it is given: precios.xls yields
    // precios_procesado.csv in the same folder.
    const QString produce =
        escribir(enDatos(QStringLiteral("scripts_preproceso/produce.py")),
                 "import sys, os\n"
                 "open(os.path.splitext(sys.argv[1])[0] + '_procesado.csv', 'w').write('x')\n");
    const QString nada = escribir(enDatos(QStringLiteral("scripts_preproceso/nada.py")), "pass\n");

    // This script exits with 0 but writes nothing, and is still reported as an error: a zero code
    // alone is not success. It goes first, while no _procesado file exists yet.
    campos.PreProceso = nada;
    dialogos->expectMessage(AnswerOK, QStringLiteral("El script termino con error (codigo 0)"));
    EXPECT_EQ(ProbarScript(campos), 0);
    EXPECT_EQ(campos.Tabla, enDatos(QStringLiteral("listas/precios.xls")));

    campos.PreProceso = produce;
    // Answering No keeps the original source although the output was produced; only the Yes below
    // moves Tabla to it.
    dialogos->expectMessage(AnswerNo, QStringLiteral("Usar este archivo como origen"));
    ProbarScript(campos);
    EXPECT_EQ(campos.Tabla, enDatos(QStringLiteral("listas/precios.xls")));
    dialogos->expectMessage(AnswerYes, QStringLiteral("Usar este archivo como origen"));
    ProbarScript(campos);
    EXPECT_EQ(campos.Tabla, enDatos(QStringLiteral("listas/precios_procesado.csv")));
}

// Stands in for the desktop: it records each path before returning the configured result, so
// refused attempts are listed too.
class AbridorDePrueba : public DesktopOpener {
public:
    bool open(const QString& fileOrUrl) override
    {
        abiertos << fileOrUrl;
        return resultado;
    }
    QStringList abiertos;
    bool resultado = true;
};

TEST_F(ComandosOrigenTest, EditingOpensAnExistingScriptWithTheDesktop)
{
    auto abridor = std::make_shared<AbridorDePrueba>();
    // The opener is shared by the whole process, so the previous one is kept and put back before
    // the test ends.
    const auto anterior = setDesktopOpener(abridor);
    CamposListaEditor campos;
    dialogos->expectMessage(AnswerOK, QStringLiteral("Primero seleccione un script (boton Buscar)."));
    EditarScript(campos);
    campos.PreProceso = enDatos(QStringLiteral("scripts_preproceso/falta.py"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("No se encuentra el archivo:\n") + campos.PreProceso);
    EditarScript(campos);
    campos.PreProceso = escribir(enDatos(QStringLiteral("scripts_preproceso/a.py")), "pass\n");
    EditarScript(campos);
    abridor->resultado = false;
    dialogos->expectMessage(AnswerOK, QStringLiteral("No se pudo abrir el script"));
    EditarScript(campos);
    setDesktopOpener(anterior);
    // Two entries for four calls: the empty and the missing script stop before the opener, while
    // the successful and the refused opening both reach it.
    EXPECT_EQ(abridor->abiertos, (QStringList{campos.PreProceso, campos.PreProceso}));
}

} // namespace
} // namespace corvina::test
