// What an .xlsx workbook's formula cells read as: the value its writer stored where that is the
// formula's result, else "no value" (the program computes no formula); and numbers of more
// digits than a double holds. Each workbook is written here, its sheets' XML as the writers write
// them.
#include "platform/sources/XlsxReader.h"
#include "platform/sources/SourceText.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>
#include <zip.h>

using namespace corvina::sources;

namespace {

// An .xlsx of the given sheets (name, the XML of its rows), marked fullCalcOnLoad or not.
void writeWorkbook(const QString& path, const std::vector<std::pair<QString, QString>>& sheets,
                   bool fullCalcOnLoad)
{
    QString sheetList, rels;
    std::map<std::string, std::string> parts;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        sheetList += QStringLiteral("<sheet name=\"%1\" sheetId=\"%2\" r:id=\"rId%2\"/>")
                         .arg(sheets[i].first)
                         .arg(i + 1);
        rels += QStringLiteral(
                    "<Relationship Id=\"rId%1\" Type=\"http://schemas.openxmlformats.org/"
                    "officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet%1.xml\"/>")
                    .arg(i + 1);
        parts["xl/worksheets/sheet" + std::to_string(i + 1) + ".xml"] =
            (QStringLiteral("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                            "<sheetData>") +
             sheets[i].second + QStringLiteral("</sheetData></worksheet>"))
                .toStdString();
    }
    parts["_rels/.rels"] =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
        "Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"xl/workbook.xml\"/></Relationships>";
    parts["xl/workbook.xml"] =
        (QStringLiteral(
             "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
             "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>") +
         sheetList + QStringLiteral("</sheets>") +
         (fullCalcOnLoad ? QStringLiteral("<calcPr calcId=\"124519\" fullCalcOnLoad=\"1\"/>") : QString()) +
         QStringLiteral("</workbook>"))
            .toStdString();
    parts["xl/_rels/workbook.xml.rels"] =
        (QStringLiteral(
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">") +
         rels + QStringLiteral("</Relationships>"))
            .toStdString();
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, text] : parts) {
        zip_source_t* source = zip_source_buffer(zip, text.data(), text.size(), 0);
        ASSERT_GE(zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0);
    }
    ASSERT_EQ(zip_close(zip), 0); // (the buffers are read here)
}

// Every cell of a sheet, by its name ("C2"), as the tests compare them: a number in its shortest
// form, a text in quotes, "(sin valor)" for a formula without its value; a cell that reads empty
// is not there.
std::map<std::string, std::string> readSheet(const QString& path, int sheet = 0)
{
    XlsxReader reader(path);
    QString error;
    EXPECT_TRUE(reader.open(&error)) << error.toStdString();
    std::map<std::string, std::string> cells;
    EXPECT_TRUE(reader.readSheet(
        sheet,
        [&](int row, const std::vector<QVariant>& values) {
            for (std::size_t c = 0; c < values.size(); ++c) {
                const QVariant& v = values[c];
                if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()))
                    continue;
                const std::string name = std::string(1, char('A' + c)) + std::to_string(row);
                if (isFormulaWithoutValue(v))
                    cells[name] = "(sin valor)";
                else if (!errorCellText(v).isEmpty())
                    cells[name] = errorCellText(v).toStdString();
                else if (v.typeId() == QMetaType::QString)
                    cells[name] = "\"" + v.toString().toStdString() + "\"";
                else if (v.typeId() == QMetaType::Bool)
                    cells[name] = v.toBool() ? "TRUE" : "FALSE";
                else if (v.typeId() == QMetaType::Double)
                    cells[name] = numberAsText(v.toDouble()).toStdString() + " (double)";
                else
                    cells[name] = v.toString().toStdString();
            }
            return true;
        },
        &error))
        << error.toStdString();
    return cells;
}

QString row(int r, const QString& cells)
{
    return QStringLiteral("<row r=\"%1\">%2</row>").arg(r).arg(cells);
}

// xlsxwriter and openpyxl mark their workbooks fullCalcOnLoad: what their author gave a formula (a
// text, a number other than 0, a logical value, an error) is its value; xlsxwriter's placeholder 0
// and openpyxl's nothing are none, unless the expression can give nothing but the empty text.
TEST(XlsxFormulas, AWorkbookMarkedFullCalcOnLoadKeepsTheValuesItsAuthorGave)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("libro.xlsx"));
    writeWorkbook(path,
                  {{QStringLiteral("Hoja1"),
                    row(1, QStringLiteral("<c r=\"A1\" t=\"str\"><f>\"V-\"&amp;\"003\"</f><v>V-003</v></c>"
                                          "<c r=\"B1\"><f>2*4</f><v>8</v></c>"
                                          "<c r=\"C1\"><f>2*0</f><v>0</v></c>"
                                          "<c r=\"D1\"><f>B1*2</f><v></v></c>"
                                          "<c r=\"E1\"><f>B1*2</f></c>"
                                          "<c r=\"F1\" t=\"b\"><f>B1&gt;2</f><v>1</v></c>"
                                          "<c r=\"G1\" t=\"e\"><f>NA()</f><v>#N/A</v></c>"
                                          "<c r=\"H1\"><f>\"\"</f><v></v></c>"
                                          "<c r=\"I1\" t=\"str\"><f>IF(B1&gt;9,\"caro\",\"\")</f><v></v></c>"
                                          "<c r=\"J1\"><v>0</v></c>"))}},
                  true);
    EXPECT_EQ(readSheet(path), (std::map<std::string, std::string>{{"A1", "\"V-003\""},
                                                                   {"B1", "8"},
                                                                   {"C1", "(sin valor)"},
                                                                   {"D1", "(sin valor)"},
                                                                   {"E1", "(sin valor)"},
                                                                   {"F1", "TRUE"},
                                                                   {"G1", "#N/A"},
                                                                   {"I1", "(sin valor)"},
                                                                   {"J1", "0"}}));
}

// Array formulas in a workbook marked fullCalcOnLoad: the cells after an array's first hold no
// formula of their own and store 0, whatever the number of arrays in a column; never that 0.
TEST(XlsxFormulas, EveryCellOfEveryArrayOfAColumnIsAFormula)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("libro.xlsx"));
    QString rows;
    for (int r = 1; r <= 20; ++r)
        rows += row(r, QStringLiteral("<c r=\"A%1\"><f t=\"array\" ref=\"A%1\">B%1*2</f><v>%2</v></c>"
                                      "<c r=\"B%1\"><v>%1</v></c>")
                           .arg(r)
                           .arg(2 * r));
    rows += row(21, QStringLiteral("<c r=\"A21\"><f t=\"array\" ref=\"A21:A23\">B21:B23*2</f><v>42</v></c>"
                                   "<c r=\"B21\"><v>21</v></c>"));
    rows += row(22, QStringLiteral("<c r=\"A22\"><v>0</v></c><c r=\"B22\"><v>22</v></c>"));
    rows += row(23, QStringLiteral("<c r=\"A23\"><v>0</v></c><c r=\"B23\"><v>23</v></c>"));
    // A block across columns and rows, then a number of no formula below it.
    rows += row(
        24, QStringLiteral("<c r=\"A24\"><f t=\"array\" ref=\"A24:C25\">1</f><v>1</v></c>"
                           "<c r=\"B24\"><v>0</v></c><c r=\"C24\"><v>0</v></c><c r=\"D24\"><v>0</v></c>"));
    rows += row(25, QStringLiteral("<c r=\"A25\"><v>0</v></c><c r=\"C25\"><v>0</v></c>"));
    rows += row(26, QStringLiteral("<c r=\"A26\"><v>0</v></c><c r=\"B26\"><v>0</v></c>"));
    writeWorkbook(path, {{QStringLiteral("Hoja1"), rows}}, true);
    const std::map<std::string, std::string> cells = readSheet(path);
    for (int r = 1; r <= 20; ++r)
        EXPECT_EQ(cells.at("A" + std::to_string(r)), std::to_string(2 * r)) << r;
    EXPECT_EQ(cells.at("A21"), "42");
    for (const char* cell : {"A22", "A23", "B24", "C24", "A25", "C25"})
        EXPECT_EQ(cells.at(cell), "(sin valor)") << cell;
    for (const char* cell : {"D24", "A26", "B26"})
        EXPECT_EQ(cells.at(cell), "0") << cell;
}

// A formula the workbook stores no value of is the empty text where its expression can give it
// and the workbook's formulas hold their results (gnumeric writes it with no type and no value),
// wherever in the workbook the formula that stores one stands; else it has no value.
TEST(XlsxFormulas, AFormulaWithNoValueIsTheEmptyTextWhereTheWorkbooksFormulasHoldResults)
{
    QTemporaryDir dir;
    const QString nota = QStringLiteral("<c r=\"A1\"><f>IF(B1&gt;100,\"caro\",\"\")</f></c>"
                                        "<c r=\"B1\"><v>5</v></c><c r=\"C1\"><f>B1*2</f></c>");
    const QString conValor = row(1, QStringLiteral("<c r=\"A1\"><f>2*3</f><v>6</v></c>"));
    const QString libro = dir.filePath(QStringLiteral("resultados.xlsx"));
    writeWorkbook(libro, {{QStringLiteral("Hoja1"), row(1, nota)}, {QStringLiteral("Hoja2"), conValor}},
                  false);
    EXPECT_EQ(readSheet(libro), (std::map<std::string, std::string>{{"B1", "5"}, {"C1", "(sin valor)"}}));
    const QString sinResultados = dir.filePath(QStringLiteral("sin_resultados.xlsx"));
    writeWorkbook(sinResultados, {{QStringLiteral("Hoja1"), row(1, nota)}}, false);
    EXPECT_EQ(readSheet(sinResultados), (std::map<std::string, std::string>{
                                            {"A1", "(sin valor)"}, {"B1", "5"}, {"C1", "(sin valor)"}}));
}

// A stored result of a kind the expression cannot give is no result: the number 0 a re-save that
// computed nothing keeps for a text formula, a text for a product.
TEST(XlsxFormulas, AStoredResultOfAKindItsExpressionCannotGiveIsNoValue)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("libro.xlsx"));
    writeWorkbook(
        path,
        {{QStringLiteral("Hoja1"),
          row(1,
              QStringLiteral("<c r=\"A1\" t=\"n\"><f>\"XR-\"&amp;B1</f><v>0</v></c>"
                             "<c r=\"B1\"><v>7</v></c>"
                             "<c r=\"C1\" t=\"n\"><f>UPPER(\"tuerca\")</f><v>0</v></c>"
                             "<c r=\"D1\" t=\"str\"><f>B1*2</f><v>catorce</v></c>"
                             "<c r=\"E1\" t=\"str\"><f>B1&amp;\"\"</f><v>7</v></c>"
                             "<c r=\"F1\"><f>IF(B1&gt;0,B1*2,\"\")</f><v>14</v></c>"
                             "<c r=\"G1\"><f t=\"shared\" ref=\"G1:G2\" si=\"0\">TRIM(B1)</f><v>7</v></c>")) +
              row(2, QStringLiteral("<c r=\"G2\" t=\"str\"><f t=\"shared\" si=\"0\"/><v>8</v></c>"))}},
        false);
    EXPECT_EQ(readSheet(path), (std::map<std::string, std::string>{{"A1", "(sin valor)"},
                                                                   {"B1", "7"},
                                                                   {"C1", "(sin valor)"},
                                                                   {"D1", "(sin valor)"},
                                                                   {"E1", "\"7\""},
                                                                   {"F1", "14"},
                                                                   {"G1", "(sin valor)"},
                                                                   {"G2", "\"8\""}}));
}

// A number of more digits than a double holds is the double, as a spreadsheet keeps it (a code of
// it is refused where the run reads it): never a whole number nor a text of digits nobody typed.
TEST(XlsxNumbers, ANumberOfMoreDigitsThanADoubleHoldsIsThatDouble)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("libro.xlsx"));
    writeWorkbook(
        path,
        {{QStringLiteral("Hoja1"), row(1, QStringLiteral("<c r=\"A1\"><v>12345678901234567</v></c>"
                                                         "<c r=\"B1\"><v>12345678901234567168</v></c>"
                                                         "<c r=\"C1\"><v>999999999999999</v></c>"))}},
        false);
    XlsxReader reader(path);
    QString error;
    ASSERT_TRUE(reader.open(&error)) << error.toStdString();
    std::vector<QVariant> cells;
    ASSERT_TRUE(reader.readSheet(
        0,
        [&](int, const std::vector<QVariant>& values) {
            cells = values;
            return true;
        },
        &error));
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0].typeId(), QMetaType::Double);
    EXPECT_EQ(cells[0].toDouble(), 12345678901234568.0);
    EXPECT_EQ(cells[1].typeId(), QMetaType::Double);
    EXPECT_EQ(cells[1].toDouble(), 12345678901234567168.0);
    EXPECT_EQ(cells[2].toLongLong(), 999999999999999LL);
}

} // namespace
