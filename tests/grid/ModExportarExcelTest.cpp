/*
 * Runs the two workbook exports over the seeded price history and checks the files they write. The
 * workbook is read back by a Python script using openpyxl, so the checks don't rely on the code
 * that wrote it; the tests need both installed. The fixture replaces the desktop opener with a
 * recorder, so a preview starts no program, and puts the earlier one back afterwards. Cancelling
 * goes through a shared progress object for one export and through a callback argument for the
 * other.
 */
#include "grid/ModExportarExcel.h"

#include "common/FechaServidor.h"
#include "grid/GrillaFixture.h"
#include "platform/system/DesktopOpener.h"
#include "support/Waiting.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace corvina::test {
namespace {

// Reads a workbook back with openpyxl: per cell of the given range, value, number format, font
// colour, bold, size and fill colour.
const char* kLector = R"PY(
import json, sys, datetime
from openpyxl import load_workbook
wb = load_workbook(sys.argv[1])
ws = wb.worksheets[0]
out = {"sheets": wb.sheetnames, "max_row": ws.max_row, "cells": {}}
for ref in sys.argv[2:]:
    c = ws[ref]
    v = c.value
    if isinstance(v, datetime.datetime):
        v = v.strftime("%Y-%m-%d %H:%M:%S")
    color = c.font.color.rgb if c.font and c.font.color is not None else None
    fill = c.fill.fgColor.rgb if c.fill and c.fill.fill_type == "solid" else None
    out["cells"][ref] = {"v": v, "fmt": c.number_format, "color": color if isinstance(color, str) else None,
                         "bold": bool(c.font.b), "size": c.font.sz, "fill": fill,
                         "border": c.border.left.style, "type": c.data_type}
print(json.dumps(out))
)PY";

// Blocks until the script ends. The checks here don't stop the test: if Python fails, its output
// parses to an empty object and the caller's own comparisons fail in turn.
QJsonObject leer(const QString& archivo, const QStringList& celdas)
{
    // Debian's interpreter, where python3-openpyxl is installed.
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3"))
                               ? QStringLiteral("/usr/bin/python3")
                               : QStringLiteral("python3");
    QProcess p;
    p.start(python, QStringList{QStringLiteral("-c"), QString::fromUtf8(kLector), archivo} + celdas);
    EXPECT_TRUE(p.waitForFinished(kGenerousWaitMs));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Answers that each file was opened and keeps its path, so a test can tell whether a preview was
// asked for and with which file.
class AbridorGrabado : public DesktopOpener {
public:
    bool open(const QString& f) override
    {
        abiertos << f;
        return true;
    }
    QStringList abiertos;
};

// Asks for a cancel by returning true from mostrar once it has been called more than despues
// times: with 5, calls one to five return false and the sixth returns true.
class Cancelador : public ProgresoExportacion {
public:
    explicit Cancelador(int despues) : m_despues(despues) {}
    void inicio(const QString&, bool) override {}
    bool mostrar(const QString&, const QString&, const QString&) override { return ++m_llamadas > m_despues; }
    void cerrar() override {}

private:
    int m_despues;
    int m_llamadas = 0;
};

class ModExportarExcelTest : public GrillaFixture {
protected:
    void SetUp() override
    {
        GrillaFixture::SetUp();
        // The setter hands back the opener it replaces, which must be kept for TearDown.
        m_abridorPrevio = setDesktopOpener(m_abridor);
    }
    void TearDown() override
    {
        setDesktopOpener(m_abridorPrevio);
        // Cleared after every test, whether or not it set one; a Cancelador left in place would
        // cut short the exports of later tests.
        setProgresoExportacion(nullptr);
        GrillaFixture::TearDown();
    }
    QString destino(const QString& nombre) const { return m_carpeta.filePath(nombre); }

    QTemporaryDir m_carpeta;
    std::shared_ptr<AbridorGrabado> m_abridor = std::make_shared<AbridorGrabado>();
    std::shared_ptr<DesktopOpener> m_abridorPrevio;
};

// Selects the first 1000 seeded rows. The order by ID makes the position of each row predictable:
// with two title rows and a header, ID 1 lands on sheet row 4.
const QString kTransmisionUno =
    QStringLiteral("SELECT * FROM Vt_CambiosPreciosProv WHERE Transmision = 1 ORDER BY ID");

TEST_F(ModExportarExcelTest, WorkbookHoldsTitlesHeaderBandsTextCodesWholeDatesAndTotals)
{
    const QString archivo = destino(QStringLiteral("cambios.xlsx"));
    const auto r =
        ExportarExcelPorRS(kTransmisionUno, false, QStringLiteral("Cambios"), QStringLiteral("Proveedor"),
                           archivo, 0, QStringLiteral("PrecioProv,PrecioProvAnt, ID"));
    ASSERT_TRUE(r.escrito) << r.error.toStdString();
    EXPECT_EQ(r.filas, 1000);
    EXPECT_TRUE(m_abridor->abiertos.isEmpty());
    // Title row 1 (date over the last column K), subtitle row 2, header row 3, data 4..1003.
    const auto libro = leer(
        archivo, {QStringLiteral("B1"), QStringLiteral("K1"), QStringLiteral("A2"), QStringLiteral("A3"),
                  QStringLiteral("G3"), QStringLiteral("A4"), QStringLiteral("C4"), QStringLiteral("G4"),
                  QStringLiteral("A5"), QStringLiteral("K5"), QStringLiteral("J4"), QStringLiteral("I1004"),
                  QStringLiteral("J1004"), QStringLiteral("A1004"), QStringLiteral("C6")});
    EXPECT_EQ(libro[QStringLiteral("sheets")].toArray().size(), 2);
    // Three rows of titles and header, 1000 of data and one of totals.
    EXPECT_EQ(libro[QStringLiteral("max_row")].toInt(), 1004);
    const auto celda = [&](const char* ref) {
        return libro[QStringLiteral("cells")][QString::fromUtf8(ref)].toObject();
    };
    // Gives numbers as text too, so a numeric cell can be compared with "1".
    const auto txt = [&](const char* ref, const char* clave) {
        return celda(ref)[QString::fromUtf8(clave)].toVariant().toString();
    };

    EXPECT_EQ(txt("B1", "v"), QStringLiteral("Cambios"));
    // Colours are read as eight hex digits with the alpha first, so FFFF0000 is opaque red.
    EXPECT_EQ(txt("B1", "color"), QStringLiteral("FFFF0000"));
    EXPECT_TRUE(celda("B1")[QStringLiteral("bold")].toBool());
    EXPECT_EQ(celda("B1")[QStringLiteral("size")].toDouble(), 16.0);
    EXPECT_EQ(txt("K1", "v"), FechaServidor().toString(QStringLiteral("dd/MM")));
    EXPECT_EQ(txt("A2", "v"), QStringLiteral("Proveedor"));

    // Every field is titled, "ID" included, above its own data.
    EXPECT_EQ(txt("A3", "v"), QStringLiteral("ID"));
    EXPECT_EQ(txt("G3", "v"), QStringLiteral("CODIGOARTPROVEEDOR"));
    EXPECT_EQ(txt("A3", "fill"), QStringLiteral("FF0000FF"));
    EXPECT_EQ(txt("A3", "color"), QStringLiteral("FFFFFFFF"));
    EXPECT_TRUE(celda("A3")[QStringLiteral("bold")].toBool());
    EXPECT_EQ(txt("A3", "border"), QStringLiteral("thin"));

    // Bands: odd sheet rows grey, even rows unfilled.
    EXPECT_TRUE(celda("A4")[QStringLiteral("fill")].isNull());
    EXPECT_EQ(txt("A5", "fill"), QStringLiteral("FFC0C0C0"));
    EXPECT_EQ(txt("A4", "v"), QStringLiteral("1"));

    // A code keeps its leading zeros as text.
    EXPECT_EQ(txt("G4", "v"), QStringLiteral("0001"));
    EXPECT_EQ(txt("G4", "fmt"), QStringLiteral("@"));
    EXPECT_EQ(txt("G4", "type"), QStringLiteral("s"));

    // Date-times whole; FhUltimoCosto as a date.
    EXPECT_EQ(txt("C4", "v"), QStringLiteral("2026-03-01 08:00:00"));
    // Sheet row 6 is the third history row, which shares its minute with the first.
    EXPECT_EQ(txt("C6", "v"), QStringLiteral("2026-03-01 08:00:00"));
    EXPECT_EQ(txt("C4", "fmt"), QStringLiteral("dd/mm/yyyy hh:mm:ss"));
    // The second history row is ART2, with a cost date seeded as 2026-02-03 10:30:00: the time of
    // day is dropped from the value, not just hidden by the format.
    EXPECT_EQ(txt("K5", "v"), QStringLiteral("2026-02-03 00:00:00"));
    EXPECT_EQ(txt("K5", "fmt"), QStringLiteral("dd/mm/yyyy"));

    EXPECT_EQ(txt("J4", "fmt"), QStringLiteral("#,##0.00"));
    // The total is a live formula over the data rows only, from 4 to 1003, leaving out the header
    // and itself.
    EXPECT_EQ(txt("J1004", "v"), QStringLiteral("=SUM(J4:J1003)"));
    EXPECT_TRUE(celda("J1004")[QStringLiteral("bold")].toBool());
    EXPECT_EQ(txt("I1004", "v"), QStringLiteral("=SUM(I4:I1003)"));
    // " ID" with its blank names no field.
    EXPECT_TRUE(celda("A1004")[QStringLiteral("v")].isNull());
}

TEST_F(ModExportarExcelTest, NumbersTooLargeForAnAmountAreWrittenWholeByBothExports)
{
    // A bar code kept as a number, a numeric(20,0) past the sheet's 15 digits, and one within them.
    m_base.exec(QStringLiteral("CREATE TABLE NUMEROS_GRANDES (Barra bigint, Grande numeric(20,0), "
                               "Quince numeric(20,0))"));
    // The first two have 16 and 17 digits, and a sheet number keeps 15, so their last digits would
    // be lost. The third is the largest 15-digit number and marks the limit on the numeric side.
    m_base.exec(QStringLiteral("INSERT INTO NUMEROS_GRANDES VALUES (7791234567890123, 12345678901234567, "
                               "999999999999999)"));
    const QString sql = QStringLiteral("SELECT Barra, Grande, Quince FROM NUMEROS_GRANDES");
    const QString porRs = destino(QStringLiteral("grandes.xlsx"));
    const QString propio = destino(QStringLiteral("grandes-propio.xlsx"));
    ASSERT_TRUE(ExportarExcelPorRS(sql, false, QString(), QString(), porRs, 0, QString()).escrito);
    ASSERT_TRUE(ExportarExcelPorRsOSCX(sql, false, QString(), QString(), propio, 0, QString(), {}).escrito);
    // Without titles the data row lies under the header row.
    for (const QString& archivo : {porRs, propio}) {
        SCOPED_TRACE(archivo.toStdString());
        const QString a = QStringLiteral("A2"), b = QStringLiteral("B2"), c = QStringLiteral("C2");
        const auto celdas = leer(archivo, {a, b, c})[QStringLiteral("cells")].toObject();
        EXPECT_EQ(celdas[a][QStringLiteral("v")].toVariant(), QVariant(QStringLiteral("7791234567890123")));
        EXPECT_EQ(celdas[b][QStringLiteral("v")].toVariant(), QVariant(QStringLiteral("12345678901234567")));
        // Within the limit the value must stay a number, so that the sheet can still calculate
        // with it.
        EXPECT_EQ(celdas[c][QStringLiteral("type")].toString(), QStringLiteral("n"));
        EXPECT_EQ(celdas[c][QStringLiteral("v")].toDouble(), 999999999999999.0);
    }
}

// A value too small for an amount's four decimals is still the value, not 0; a real 0 stays 0.
TEST_F(ModExportarExcelTest, TinyNumbersAreWrittenAsTheValueItselfByBothExports)
{
    m_base.exec(QStringLiteral("CREATE TABLE NUMEROS_CHICOS (N numeric(18,6), D float, P numeric(18,6))"));
    m_base.exec(QStringLiteral("INSERT INTO NUMEROS_CHICOS VALUES (0.00004, 0.000049, -0.00002), (0, 0, 0)"));
    // The descending order puts the tiny values on sheet row 2 and the zeros on row 3, as the
    // expected list assumes.
    const QString sql = QStringLiteral("SELECT N, D, P FROM NUMEROS_CHICOS ORDER BY N DESC");
    const QString porRs = destino(QStringLiteral("chicos.xlsx"));
    const QString propio = destino(QStringLiteral("chicos-propio.xlsx"));
    ASSERT_TRUE(ExportarExcelPorRS(sql, false, QString(), QString(), porRs, 0, QString()).escrito);
    ASSERT_TRUE(ExportarExcelPorRsOSCX(sql, false, QString(), QString(), propio, 0, QString(), {}).escrito);
    // Rounded to four decimals, 0.00004 and 0.000049 would both become 0.0000, so any pass through
    // an amount shows up as a zero here.
    const std::pair<const char*, double> esperados[] = {{"A2", 0.00004}, {"B2", 0.000049}, {"C2", -0.00002},
                                                        {"A3", 0},       {"B3", 0},        {"C3", 0}};
    for (const QString& archivo : {porRs, propio}) {
        QStringList refs;
        for (const auto& [ref, valor] : esperados)
            refs << QString::fromLatin1(ref);
        const auto celdas = leer(archivo, refs)[QStringLiteral("cells")].toObject();
        for (const auto& [ref, valor] : esperados) {
            SCOPED_TRACE(archivo.toStdString() + " " + ref);
            const QJsonObject celda = celdas[QString::fromLatin1(ref)].toObject();
            // Checked along with the value, since keeping the digits by writing them as text would
            // not do.
            EXPECT_EQ(celda[QStringLiteral("type")].toString(), QStringLiteral("n"));
            EXPECT_DOUBLE_EQ(celda[QStringLiteral("v")].toDouble(), valor);
        }
    }
}

TEST_F(ModExportarExcelTest, ACancelKeepsTheRowsWrittenWithoutTotals)
{
    // Set on the shared progress slot, because this export takes no callback. TearDown removes it.
    setProgresoExportacion(std::make_shared<Cancelador>(5));
    const QString archivo = destino(QStringLiteral("parcial.xlsx"));
    const auto r = ExportarExcelPorRS(kTransmisionUno, false, QString(), QString(), archivo, 0,
                                      QStringLiteral("PrecioProv"));
    // A cancelled export still counts as written: escrito and cancelado are both true, and filas
    // tells how many rows made it.
    ASSERT_TRUE(r.escrito) << r.error.toStdString();
    EXPECT_TRUE(r.cancelado);
    EXPECT_EQ(r.filas, 5);
    const auto libro = leer(archivo, {QStringLiteral("A1"), QStringLiteral("A6"), QStringLiteral("J7")});
    // Header on row 1 and IDs 1 to 5 on rows 2 to 6, so a totals row would make this 7. The script
    // takes max_row before it reads J7, as openpyxl creates a cell when it is first accessed.
    EXPECT_EQ(libro[QStringLiteral("max_row")].toInt(), 6);
    EXPECT_EQ(libro[QStringLiteral("cells")][QStringLiteral("A1")][QStringLiteral("v")].toString(),
              QStringLiteral("ID"));
    EXPECT_EQ(libro[QStringLiteral("cells")][QStringLiteral("A6")][QStringLiteral("v")].toInt(), 5);
}

TEST_F(ModExportarExcelTest, PreviewOpensANewFileAndAnEmptyResultWritesNothing)
{
    const QString viejo = destino(QStringLiteral("Familias.xls"));
    // An empty file left at the requested path, to see what a preview does with one already there.
    QFile f(viejo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const auto r =
        ExportarExcelPorRS(kTransmisionUno, true, QStringLiteral("Familias"), QString(), viejo, 0, QString());
    ASSERT_TRUE(r.escrito);
    EXPECT_FALSE(QFile::exists(viejo));
    // The opener must get the very path reported to the caller, which ends in .xlsx although .xls
    // was asked for.
    ASSERT_EQ(m_abridor->abiertos, QStringList{r.archivo});
    EXPECT_TRUE(r.archivo.endsWith(QStringLiteral(".xlsx")));

    const auto vacio =
        ExportarExcelPorRS(QStringLiteral("SELECT * FROM Vt_CambiosPreciosProv WHERE Transmision = 99"), true,
                           QString(), QString(), QString(), 0, QString());
    EXPECT_FALSE(vacio.escrito);
    // Still the one call from the first preview: an empty result opens nothing.
    EXPECT_EQ(m_abridor->abiertos.size(), 1);
}

TEST_F(ModExportarExcelTest, APreviewNothingCanOpenSaysWhereTheWorkbookIs)
{
    class SinPrograma : public DesktopOpener {
    public:
        bool open(const QString&) override { return false; }
    };
    // Takes the place of the fixture's recorder for this test; TearDown restores the opener saved
    // in SetUp, so nothing needs undoing here.
    setDesktopOpener(std::make_shared<SinPrograma>());
    // Has to be scripted before the export runs, since the dialog comes up during the call. If it
    // never came, the pending check in TearDown would fail.
    dialogos->expectMessage(AnswerOK, QStringLiteral("El libro se genero en"));
    const auto r = ExportarExcelPorRS(kTransmisionUno, true, QStringLiteral("Familias"), QString(), QString(),
                                      0, QString());
    ASSERT_TRUE(r.escrito);
    // Failing to open the file doesn't undo the export: the workbook stays on disk, and the
    // message carries its full path.
    EXPECT_TRUE(QFile::exists(r.archivo));
    EXPECT_TRUE(dialogos->prompts().back().text.contains(r.archivo));
}

TEST_F(ModExportarExcelTest, TheGridsOwnExportLeavesIdOutAndNeverReplacesAFileOnCancel)
{
    const QString archivo = destino(QStringLiteral("propio.xlsx"));
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("anterior");
    f.close();
    int llamadas = 0;
    const auto cancelado =
        ExportarExcelPorRsOSCX(kTransmisionUno, false, QString(), QString(), archivo, 0, QString(),
                               [&](int, const QString&) { return ++llamadas > 3; });
    EXPECT_TRUE(cancelado.cancelado);
    QFile intacto(archivo);
    ASSERT_TRUE(intacto.open(QIODevice::ReadOnly));
    // Unlike the other export, which keeps the rows written so far, a cancel here leaves the
    // earlier file byte for byte as it was.
    EXPECT_EQ(intacto.readAll(), QByteArray("anterior"));
    // Closed before the next export, which replaces this same path.
    intacto.close();

    // The fields to total are found without regard to case.
    const auto r = ExportarExcelPorRsOSCX(kTransmisionUno, false, QString(), QString(), archivo, 0,
                                          QStringLiteral("precioprov"), {});
    ASSERT_TRUE(r.escrito) << r.error.toStdString();
    EXPECT_EQ(r.archivo, archivo);
    const auto libro = leer(archivo, {QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("I1002")});
    EXPECT_EQ(libro[QStringLiteral("cells")][QStringLiteral("I1002")][QStringLiteral("v")].toString(),
              QStringLiteral("=SUM(I2:I1001)"));
    EXPECT_EQ(libro[QStringLiteral("cells")][QStringLiteral("A1")][QStringLiteral("v")].toString(),
              QStringLiteral("Transmision"));
    EXPECT_EQ(libro[QStringLiteral("cells")][QStringLiteral("A2")][QStringLiteral("v")].toInt(), 1);
}

} // namespace
} // namespace corvina::test
