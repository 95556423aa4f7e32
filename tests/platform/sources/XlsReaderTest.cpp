// The .xls reader process: the whole read of a workbook runs there, under its memory and answer
// limits and one time limit; whatever goes wrong there is a refusal that says what happened.
#include "platform/sources/XlsReader.h"
#include "platform/sources/SourceDatabase.h"
#include "platform/sources/SourceFixtures.h"
#include "platform/sources/XlsReplyFormat.h"
#include "platform/sources/reader_process/FormulaTokens.h"
#include "platform/sources/reader_process/XlsDecoder.h"
#include "support/Waiting.h"
#include "support/XlsReaderStandIn.h"
#include "support/XlsWorkbook.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>

using namespace corvina::sources;
using namespace corvina::sources::test;
namespace xls = corvina::test::xls;
using corvina::test::XlsReaderStandIn;

namespace {

QString workbook(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// Opens the workbook and reads its first sheet; the error when it fails.
QString readError(const QString& path, const ReadLimits& limits = ReadLimits())
{
    XlsReader reader(path);
    reader.setLimits(limits);
    QString error;
    if (!reader.open(&error))
        return error;
    reader.readSheet(
        0, [](int, const std::vector<QVariant>&) { return true; }, &error);
    return error;
}

TEST(XlsReaderProcess, TheWholeReadHasOneTimeLimitAtWhichTheReaderIsStopped)
{
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    const XlsReaderStandIn slow("echo $$ > '" + pidFile.toUtf8() + "'\nexec sleep 60");
    const QString path = workbook(dir, QStringLiteral("lenta.xls"),
                                  xls::workbookFile({xls::priceList(QStringLiteral("Hoja1"), 3)}));
    ReadLimits limits;
    limits.workbookReadMs = 1500;
    const QString error = readError(path, limits);
    EXPECT_TRUE(
        error.contains(QStringLiteral("No se puede leer la planilla lenta.xls: el lector de planillas Excel "
                                      "97-2003 no termino de leerla en 2 segundos y se detuvo")))
        << error.toStdString();
    // Nothing of it is left running.
    QFile pid(pidFile);
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
    const pid_t reader = pid.readAll().trimmed().toInt();
    ASSERT_GT(reader, 0);
    EXPECT_EQ(::kill(reader, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST(XlsReaderProcess, AReaderThatCrashesRunsOutOfMemoryOrAnswersBadlyGivesARefusalThatSaysWhatHappened)
{
    QTemporaryDir dir;
    const QString path = workbook(dir, QStringLiteral("libro.xls"),
                                  xls::workbookFile({xls::priceList(QStringLiteral("Hoja1"), 3)}));
    const struct {
        const char* name;
        QByteArray body;
        const char* message;
    } cases[] = {
        {"se rompe", "kill -SEGV $$",
         "el archivo esta danado: el lector de planillas Excel 97-2003 se detuvo al leerlo"},
        {"sin memoria", "exit 4",
         "es demasiado grande: el lector de planillas Excel 97-2003 necesita mas de los"},
        {"respuesta enorme", "exit 5", "es demasiado grande: sus celdas pasan de los"},
        {"respuesta rota", "printf 'CVXLS001Q' > \"$2\"",
         "dio una respuesta que no se puede usar (no dice si leyo el libro)"},
        {"rechazo", "printf 'CVXLS001F\\375\\377\\377\\377CVXLSFIN' > \"$2\"; exit 3",
         "el archivo esta danado o no es un libro de Excel 97-2003 que el lector pueda leer (codigo -3)"},
        {"registro ilegible", "printf 'CVXLS001F\\001\\000\\000\\000CVXLSFIN' > \"$2\"; exit 3",
         "tiene registros que el lector de planillas Excel 97-2003 no puede leer"},
        {"otro final", "exit 9", "el lector de planillas Excel 97-2003 termino sin leerla (codigo 9)"},
    };
    for (const auto& c : cases) {
        const XlsReaderStandIn reader(c.body);
        const QString error = readError(path);
        EXPECT_TRUE(error.startsWith(QStringLiteral("No se puede leer la planilla libro.xls: "))) << c.name;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << c.name << ": " << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("memoria")) && QByteArray(c.name) != "sin memoria")
            << c.name;
    }
    const QString before = xlsReaderProgram();
    setXlsReaderProgram(dir.filePath(QStringLiteral("no-esta")));
    EXPECT_TRUE(
        readError(path).contains(QStringLiteral("no se encuentra el lector de planillas Excel 97-2003")));
    setXlsReaderProgram(before);
}

TEST(XlsReaderProcess, AWorkbookIsReadOnceForAllItsSheetsAndARefusalIsKept)
{
    QTemporaryDir dir;
    const QString path = workbook(
        dir, QStringLiteral("dos.xls"),
        xls::workbookFile({xls::priceList(QStringLiteral("A"), 3), xls::priceList(QStringLiteral("B"), 4)}));
    {
        const XlsReaderStandIn counted(XlsReaderStandIn::real());
        SourceDatabase db;
        ASSERT_TRUE(db.openFile(path)) << db.lastError().toStdString();
        SourceResult r;
        ASSERT_TRUE(db.query(QStringLiteral("SELECT * FROM [A$]"), &r)) << db.lastError().toStdString();
        EXPECT_EQ(r.rows.size(), 3u);
        ASSERT_TRUE(db.query(QStringLiteral("SELECT CODIGO, PRECIO FROM [B$] WHERE PRECIO = 14"), &r));
        EXPECT_EQ(rowsOf(r), QStringList{QStringLiteral("P-4|14")});
        EXPECT_EQ(counted.readings(), 1);
    }
    const XlsReaderStandIn crashing("kill -SEGV $$");
    XlsReader reader(path);
    QString error;
    ASSERT_TRUE(reader.open(&error));
    for (int sheet : {0, 1, 0}) {
        error.clear();
        EXPECT_FALSE(reader.readSheet(
            sheet, [](int, const std::vector<QVariant>&) { return true; }, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("se detuvo al leerlo"))) << error.toStdString();
    }
    EXPECT_EQ(crashing.readings(), 1);
}

TEST(XlsReaderProcess, TheReaderProcessEndsAtItsMemoryAndAnswerLimitsWithTheirOwnStatus)
{
    QTemporaryDir dir;
    // The reader is given the workbook stream, as the program takes it out of the file.
    const QByteArray file = xls::workbookFile({xls::priceList(QStringLiteral("Hoja1"), 2000)});
    const WorkbookDeclarations declared =
        readWorkbookDeclarations(reinterpret_cast<const unsigned char*>(file.constData()), file.size());
    ASSERT_TRUE(declared.damage.isEmpty()) << declared.damage.toStdString();
    const QString path = workbook(dir, QStringLiteral("libro.flujo"), declared.stream);
    const QString answer = dir.filePath(QStringLiteral("respuesta"));
    auto run = [&](const QString& book, qint64 memory, qint64 answerBytes) {
        QFile(answer).open(QIODevice::WriteOnly); // the program creates the answer file
        QProcess reader;
        reader.start(xlsReaderProgram(),
                     {book, answer, QString::number(memory), QString::number(answerBytes)});
        EXPECT_TRUE(reader.waitForFinished(corvina::test::kGenerousWaitMs));
        return reader.exitStatus() == QProcess::NormalExit ? reader.exitCode() : -1;
    };
    EXPECT_EQ(run(path, 256 << 20, 64 << 20), xlsreply::kExitRead);
    EXPECT_EQ(run(path, 256 << 20, 4096), xlsreply::kExitAnswerTooLarge);
#if !defined(__SANITIZE_ADDRESS__)
    // (Under the address sanitizer its own allocator bounds the memory instead.)
    EXPECT_EQ(run(path, 1 << 20, 64 << 20), xlsreply::kExitOutOfMemory);
#endif
    // The answer of the whole read is one the program takes.
    run(path, 256 << 20, 64 << 20);
    QFile reply(answer);
    ASSERT_TRUE(reply.open(QIODevice::ReadOnly));
    const QByteArray bytes = reply.readAll();
    XlsReply parsed;
    QString fault;
    ASSERT_TRUE(parsed.parse(bytes, 1024, &fault)) << fault.toStdString();
    ASSERT_EQ(parsed.sheets().size(), 1u);
    EXPECT_EQ(parsed.sheets()[0].cells, 3u * 2001);
}

// Every cell of a sheet as "row,column type:value", read through the reader process.
QStringList cellsOf(const QString& path, int sheet = 0)
{
    XlsReader reader(path);
    QString error;
    QStringList cells;
    if (!reader.open(&error))
        return {error};
    const bool read = reader.readSheet(
        sheet,
        [&](int row, const std::vector<QVariant>& values) {
            for (std::size_t c = 0; c < values.size(); ++c) {
                const QVariant& v = values[c];
                if (!v.isValid())
                    continue;
                const QString text = v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate)
                                     : v.typeId() == QMetaType::QDateTime
                                         ? v.toDateTime().toString(Qt::ISODate)
                                         : v.toString();
                cells << QStringLiteral("%1,%2 %3:%4")
                             .arg(row)
                             .arg(c + 1)
                             .arg(QString::fromLatin1(v.typeName()), text);
            }
            return true;
        },
        &error);
    if (!read)
        return {error};
    return cells;
}

TEST(XlsReader, EveryKindOfCellReadsAsExcelShowsItInWorkbooksOtherProgramsWrote)
{
    // tests/platform/sources/data/formulas.fods saved as .xls by LibreOffice 7.4 (soffice
    // --convert-to xls), and by gnumeric's ssconvert as Excel 5/95 (excel_biff7) and with both
    // streams (excel_dsf) from LibreOffice's .ods of it: numbers and texts from formulas, TRUE and
    // FALSE (LibreOffice reads them as 1 and 0), errors, dates past 2100 and up to 9999-12-31, a
    // date and time a hundredth of a second before midnight, a duration past 24 hours.
    const QStringList common{
        QStringLiteral("1,1 QString:numero"),
        QStringLiteral("1,2 qlonglong:1815"),
        QStringLiteral("1,3 double:453.75"),
        QStringLiteral("3,2 qlonglong:1"),
        QStringLiteral("3,3 qlonglong:0"),
        QStringLiteral("4,2 corvina::sources::ErrorCell:#N/A"),
        QStringLiteral("4,3 corvina::sources::ErrorCell:#DIV/0!"),
        QStringLiteral("5,2 QDate:2150-06-30"),
        QStringLiteral("5,3 QDate:9999-12-31"),
        QStringLiteral("6,2 QDateTime:2100-03-02T00:00:00"),
        QStringLiteral("6,3 QDateTime:2024-03-15T10:30:00"),
        QStringLiteral("7,2 QString:60:30:00"),
        QStringLiteral("7,3 QString:10:30:00"),
        QStringLiteral("8,3 corvina::sources::ErrorCell:#VALUE!"),
    };
    const struct {
        const char* file;
        QStringList also;
    } files[] = {
        // (LibreOffice kept the number 0 in place of the text result of "ab"&"cd", which is no
        // result of it, and writes #VALUE! for the square root of -1.)
        {"formulas_libreoffice.xls",
         {QStringLiteral("2,2 corvina::sources::FormulaWithoutValue:"),
          QStringLiteral("8,2 corvina::sources::ErrorCell:#VALUE!")}},
        {"formulas_excel95.xls",
         {QStringLiteral("2,2 QString:abcd"), QStringLiteral("8,2 corvina::sources::ErrorCell:#NUM!")}},
        {"formulas_dos_flujos.xls",
         {QStringLiteral("2,2 QString:abcd"), QStringLiteral("8,2 corvina::sources::ErrorCell:#NUM!")}},
    };
    for (const auto& f : files) {
        QStringList cells =
            cellsOf(QStringLiteral(CORVINA_SOURCE_TEST_DATA "/") + QString::fromLatin1(f.file));
        QStringList expected = common + f.also;
        for (const QString& label :
             {QStringLiteral("texto"), QStringLiteral("logico"), QStringLiteral("error"),
              QStringLiteral("fecha"), QStringLiteral("fechahora"), QStringLiteral("duracion"),
              QStringLiteral("errores")})
            cells.removeIf(
                [&](const QString& c) { return c.endsWith(QStringLiteral(",1 QString:") + label); });
        cells.sort();
        expected.sort();
        EXPECT_EQ(cells, expected) << f.file;
    }
}

TEST(XlsReader, AChartInsideASheetIsPassedOverAndTheSheetIsRead)
{
    // openpyxl's .xlsx with a bar chart beside the cells, saved as .xls by LibreOffice: the chart
    // is a substream of its own inside the sheet's.
    const QStringList cells = cellsOf(QStringLiteral(CORVINA_SOURCE_TEST_DATA "/grafico.xls"));
    ASSERT_EQ(cells.size(), 12) << cells.join(u'\n').toStdString();
    EXPECT_EQ(cells.first(), QStringLiteral("1,1 QString:CODIGO"));
    EXPECT_EQ(cells.last(), QStringLiteral("6,2 qlonglong:50"));
}

TEST(XlsReader, AWorkbookEncryptedWithTheFormatsOwnPasswordIsReadAndOneWithAPasswordOfItsOwnIsRefused)
{
    // Protected structure or sheets, saved encrypted with the format's published password (XOR
    // in Excel 5, RC4, RC4 CryptoAPI), and the same encryptions with a password the user gave.
    for (const char* file :
         {"xls/protegida_xor_biff5.xls", "xls/protegida_rc4.xls", "xls/protegida_cryptoapi.xls"}) {
        const QStringList cells =
            cellsOf(QStringLiteral(CORVINA_SOURCE_TEST_DATA "/") + QString::fromLatin1(file));
        EXPECT_TRUE(cells.contains(QStringLiteral("2,2 double:12.5")))
            << file << ": " << cells.join(u'|').toStdString();
    }
    for (const char* file :
         {"xls_cifrados/clave_xor.xls", "xls_cifrados/clave_rc4.xls", "xls_cifrados/clave_cryptoapi.xls"}) {
        const QStringList cells =
            cellsOf(QStringLiteral(CORVINA_SOURCE_TEST_DATA "/") + QString::fromLatin1(file));
        ASSERT_EQ(cells.size(), 1) << file;
        EXPECT_TRUE(
            cells[0].endsWith(QStringLiteral(": esta protegida con contrasena. Abrala con Excel, quitele la "
                                             "contrasena y guardela de nuevo.")))
            << file << ": " << cells[0].toStdString();
    }
}

TEST(XlsDecoder, DatesFollowExcelsCalendarsAndTimesAndDurationsRoundToTheSecond)
{
    using xlsdecoder::dateText;
    enum { Number, Date, Time, DateTime, Duration };
    const struct {
        double value;
        int kind;
        bool date1904;
        const char* text; // "" when the value stays a number
        char tag;
    } cases[] = {
        {1, Date, false, "1900-01-01", xlsreply::kDate},
        {59, Date, false, "1900-02-28", xlsreply::kDate},
        // Excel's day that never was: its text, as Excel shows it.
        {60, Date, false, "1900-02-29", xlsreply::kText},
        {61, Date, false, "1900-03-01", xlsreply::kDate},
        {73109, Date, false, "2100-02-28", xlsreply::kDate},
        {73110, Date, false, "2100-03-01", xlsreply::kDate},
        {91493, Date, false, "2150-06-30", xlsreply::kDate},
        {401768, Date, false, "2999-12-31", xlsreply::kDate},
        {2958465, Date, false, "9999-12-31", xlsreply::kDate},
        {2958466, Date, false, "", 0},
        {0, Date, false, "", 0},
        {-1, Date, false, "", 0},
        {0, Date, true, "1904-01-01", xlsreply::kDate},
        {2957003, Date, true, "9999-12-31", xlsreply::kDate},
        {45366.4375, DateTime, false, "2024-03-15 10:30:00", xlsreply::kDateTime},
        {73110 + 86399.99 / 86400, DateTime, false, "2100-03-02 00:00:00", xlsreply::kDateTime},
        // Seconds are cut to what the format shows, as LibreOffice shows them, but a date and time
        // that rounds up to midnight is the next day.
        {45366.999995, Date, false, "2024-03-15", xlsreply::kDate},
        {45366 + 37829.6 / 86400, DateTime, false, "2024-03-15 10:30:29", xlsreply::kDateTime},
        {0.99999988, Time, false, "23:59:59", xlsreply::kTime},
        {0.4375, Time, false, "10:30:00", xlsreply::kTime},
        {1.4375, Time, false, "10:30:00", xlsreply::kTime},
        {60.5 / 24, Duration, false, "60:30:00", xlsreply::kTime},
        {-1.5 / 24, Duration, false, "-1:30:00", xlsreply::kTime},
        {1e300, Date, false, "", 0},
    };
    for (const auto& c : cases) {
        const xlsdecoder::DateText d = dateText(c.value, c.kind, c.date1904);
        EXPECT_EQ(std::string(d.text, d.size), c.text) << c.value;
        EXPECT_EQ(d.tag, c.tag) << c.value;
    }
    // The decimals of a second the format shows ("hh:mm:ss.00", "[h]:mm:ss.0").
    const xlsdecoder::DateText hundredths = dateText(86399.99 / 86400, Time, false, 2);
    EXPECT_EQ(std::string(hundredths.text, hundredths.size), "23:59:59.99");
    const xlsdecoder::DateText tenths = dateText(-(90 * 60 + 0.25) / 86400, Duration, false, 1);
    EXPECT_EQ(std::string(tenths.text, tenths.size), "-1:30:00.2");
}

// A workbook's stored empty text is a formula's result only where its expression can give the
// empty text: xlwt stores it for 2*5, LibreOffice for IF(C2>99999;"caro";""). The tokens as the
// writers wrote them (BIFF8), as Excel 5 writes cells and texts (BIFF5), and ones the reading cannot
// tell.
TEST(XlsDecoder, AFormulaGivesTheEmptyTextOnlyWhereItsExpressionCan)
{
    using xlsdecoder::FormulaGives;
    const struct {
        const char* formula;
        bool biff8;
        const char* tokens;
        FormulaGives gives;
    } cases[] = {
        {"2*5 (xlwt)", true, "1e0200 1e0500 05", FormulaGives::NoEmptyText},
        {"ROUND(10/3;2) (xlwt)", true, "1e0a00 1e0300 06 1e0200 411b00", FormulaGives::NoEmptyText},
        {"IF(C2>99999;\"caro\";\"\") (LibreOffice's shared formula)", true,
         "4c0000ffc0 1f00000000f069f840 0d 19020b00 170400636172 6f 19080a00 170000 19080300 42030100",
         FormulaGives::MaybeEmptyText},
        {"IF(B2>0;B2*2;0)", true,
         "440100 01c0 1e0000 0d 19020a00 44010001c0 1e0200 05 19080400 1e0000 19080300 42030100",
         FormulaGives::NoEmptyText},
        {"B2&\"\"", true, "44010001c0 170000 08", FormulaGives::MaybeEmptyText},
        {"VLOOKUP(A2;A1:C9;3;FALSE)", true, "44010000c0 250000080000000200 1e0300 1d00 42046600",
         FormulaGives::MaybeEmptyText},
        {"SUM(A1:A3)", true, "2500000200 00000000 19100000", FormulaGives::NoEmptyText},
        {"a cell of a shared formula", true, "0101000300", FormulaGives::Shared},
        {"IF(B2>0,\"x\",\"\") in Excel 5", false,
         "4401c001 1e0000 0d 19020700 170178 19080400 1700 19080300 42030100", FormulaGives::MaybeEmptyText},
        {"B2*2 in Excel 5", false, "4401c001 1e0200 05", FormulaGives::NoEmptyText},
        {"DATEVALUE(\"2024-03-01\")", true, "170a00 323032342d30332d3031 418c00", FormulaGives::NoEmptyText},
        {"ISREF(A1)", true, "440000 00c0 416900", FormulaGives::NoEmptyText},
        {"IF(ISREF(C2);\"\";1)", true, "440100 02c0 416900 19020000 170000 19080000 1e0100 19080000 42030100",
         FormulaGives::MaybeEmptyText},
        {"TRIM(A1) (a text of a function)", true, "440000 00c0 417600", FormulaGives::MaybeEmptyText},
        // Unary plus gives its operand as it is (LibreOffice's shared formula =+E2); negation and
        // a percentage, a number.
        {"+E2 (LibreOffice's shared formula)", true, "4c000001c0 12", FormulaGives::MaybeEmptyText},
        {"+E2", true, "440100 04c0 12", FormulaGives::MaybeEmptyText},
        {"-E2", true, "440100 04c0 13", FormulaGives::NoEmptyText},
        {"E2%", true, "440100 04c0 14", FormulaGives::NoEmptyText},
        {"+\"x\"", true, "17010078 12", FormulaGives::NoEmptyText},
        // A text of letters is never the empty text; "" and a cell may be.
        {"\"V-\"&\"003\"", true, "170200562d 170300303033 08", FormulaGives::NoEmptyText},
        {"\"\"&\"\"", true, "170000 170000 08", FormulaGives::MaybeEmptyText},
        {"CONCATENATE(\"A\";B2)", true, "17010041 44010001c0 22025001", FormulaGives::NoEmptyText},
        {"CONCATENATE(B2;C2)", true, "44010001c0 44010002c0 22025001", FormulaGives::MaybeEmptyText},
        {"a function of Excel 4 macro sheets (GOTO)", true, "1e0100 413500", FormulaGives::Unknown},
        {"a fixed function given fewer arguments than it takes", true, "1e0100 412a00",
         FormulaGives::Unknown},
        {"a number cut short", true, "1f000000", FormulaGives::Unknown},
        {"two values and no operator", true, "1e0100 1e0200", FormulaGives::Unknown},
        {"an extended token", true, "18 01 0000", FormulaGives::Unknown},
    };
    for (const auto& c : cases) {
        const QByteArray tokens = QByteArray::fromHex(QByteArray(c.tokens).replace(' ', ""));
        EXPECT_EQ(xlsdecoder::formulaGives(reinterpret_cast<const unsigned char*>(tokens.constData()),
                                           static_cast<std::size_t>(tokens.size()), c.biff8),
                  c.gives)
            << c.formula;
    }
}

// The same of a formula as an .xlsx workbook writes it, by Excel's order of operators.
TEST(XlsDecoder, AFormulaTextGivesTheEmptyTextOnlyWhereItsExpressionCan)
{
    using xlsdecoder::FormulaGives;
    constexpr auto No = FormulaGives::NoEmptyText;
    constexpr auto Maybe = FormulaGives::MaybeEmptyText;
    constexpr auto Unknown = FormulaGives::Unknown;
    const struct {
        const char* formula;
        FormulaGives gives;
    } cases[] = {
        {"D3*2", No},
        {"+E5", Maybe},
        {"-E5", No},
        {"+A1^2", No},
        {"-2^2", No},
        {"10%", No},
        {"\"V-\"&\"003\"", No},
        {"\"V-\"&A1", No},
        {"A1 & \"\"", Maybe},
        {"A1&\"\"+1", No},
        {"IF(C2>99999,\"caro\",\"\")", Maybe},
        {"IF(C2>0,B2*2,0)", No},
        {"IF(A1, B1 , \"\")", Maybe},
        {"IF(ISREF(C2),\"\",1)", Maybe},
        {"IFERROR(VLOOKUP(A2,Hoja2!A:C,3,FALSE),\"\")", Maybe},
        {"_xlfn.IFERROR(1/0,0)", No},
        {"SUM(A1:A3)", No},
        {"SUM((A1,B1))", No},
        {"LEN(A1)>0", No},
        {"T(A1)", Maybe},
        {"MID(A1,2,3)", Maybe},
        {"CONCATENATE(\"A\",B1)", No},
        {"CONCATENATE(A1,B1)", Maybe},
        {"'Lista de precios'!B2", Maybe},
        {"'O''Brien'!B2*1.21", No},
        {"Hoja2!B2*1.21", No},
        {"[1]Hoja1!A1", Maybe},
        {"Tabla1[[#This Row],[Precio]]*2", No},
        {"A1:A3 B2", Maybe},
        {"$A$1", Maybe},
        {"1:1", Maybe},
        {"{1,\"\"}", Maybe},
        {"TRUE", No},
        {"#N/A", No},
        {"Hoja2!#REF!", Maybe},
        {"((A1)", Unknown},
        {"A1 +", Unknown},
        {"\"abc", Unknown},
        {"", Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xlsdecoder::formulaTextGives(c.formula, std::strlen(c.formula)), c.gives) << c.formula;
}

// The kinds of value a formula can give, by which a stored result of another kind is no result: a
// text function's or a join's never a number, arithmetic's never a text; a cell, a lookup or a
// function the reading does not know anything.
TEST(XlsDecoder, AFormulaGivesOnlyTheKindsOfValueItsExpressionCan)
{
    using namespace xlsdecoder;
    constexpr unsigned N = kGivesNumber, T = kGivesText, E = kGivesEmptyText, Any = kGivesAnything;
    const struct {
        const char* formula;
        unsigned kinds;
    } cases[] = {
        {"D3*2", N},
        {"\"XR-001\"&\"\"", T},
        {"A1&\"\"", T | E},
        {"UPPER(\"tuerca\")", T | E},
        {"TEXT(A1,\"0.00\")", T | E},
        {"IF(C2>0,C2*2,\"\")", N | E},
        {"IF(C2>0,\"caro\")", T | N},
        {"CHOOSE(2,\"a\",3)", T | N},
        {"CONCATENATE(\"A\",1)", T},
        {"IFERROR(VALUE(A1),\"\")", N | E},
        {"LEN(A1)>0", N},
        {"NA()", N},
        {"#N/A", 0},
        {"-A1", N},
        {"+A1", Any},
        {"VLOOKUP(A2,B:C,2,FALSE)", Any},
        {"INDIRECT(\"A1\")", Any},
        {"XLOOKUP(A2,B:B,C:C)", Any},
        {"A1:A3 B2", Any},
        {"((A1)", Any},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readFormulaText(c.formula, std::strlen(c.formula)).kinds, c.kinds) << c.formula;
    // Parentheses nested deeper than a spreadsheet nests its functions tell nothing, at once.
    const std::string deep = std::string(64, '(') + "\"x\"" + std::string(64, ')');
    EXPECT_EQ(readFormulaText(deep.data(), deep.size()).kinds, T);
    const std::string deeper = "+(" + deep + ")";
    EXPECT_EQ(readFormulaText(deeper.data(), deeper.size()).gives, FormulaGives::Unknown);
    // The same of tokens: "V-"&"003", UPPER(A1), 2*5, and a shared formula's cell (its group's).
    const struct {
        const char* tokens;
        unsigned kinds;
    } tokenCases[] = {
        {"170200562d 170300303033 08", T},
        {"440000 00c0 417100", T | E},
        {"1e0200 1e0500 05", N},
        {"0101000300", Any},
    };
    for (const auto& c : tokenCases) {
        const QByteArray tokens = QByteArray::fromHex(QByteArray(c.tokens).replace(' ', ""));
        EXPECT_EQ(readFormula(reinterpret_cast<const unsigned char*>(tokens.constData()),
                              static_cast<std::size_t>(tokens.size()), true)
                      .kinds,
                  c.kinds)
            << c.tokens;
    }
}

} // namespace

namespace {

std::vector<std::vector<QVariant>> sheetCells(const QString& path)
{
    XlsReader reader(path);
    QString error;
    std::vector<std::vector<QVariant>> rows;
    EXPECT_TRUE(reader.open(&error)) << error.toStdString();
    EXPECT_TRUE(reader.readSheet(
        0,
        [&](int, const std::vector<QVariant>& cells) {
            rows.push_back(cells);
            return true;
        },
        &error))
        << error.toStdString();
    return rows;
}

} // namespace

// xlwt writes formulas without their results (an empty text in their place, every one alike):
// such a workbook keeps no result, and its formulas are cells of their own kind. (A workbook that
// keeps its formulas' results, as Excel and LibreOffice save one, shows an empty result as an
// empty cell: the corpus holds LibreOffice's ="".)
TEST(XlsReader, FormulasOfAWorkbookThatKeepsNoResultsAreCellsWithoutAValue)
{
    const auto rows = sheetCells(QStringLiteral(CORVINA_SOURCE_TEST_DATA "/celdas/formulas_xlwt.xls"));
    ASSERT_EQ(rows.size(), 4u);
    for (std::size_t r = 1; r < rows.size(); ++r) {
        ASSERT_EQ(rows[r].size(), 3u);
        EXPECT_EQ(rows[r][0].toString(), QStringLiteral("F%1").arg(r));
        EXPECT_TRUE(isFormulaWithoutValue(rows[r][2])) << r;
    }
}

// Whether a workbook keeps its formulas' results is read from its records, never from what the
// formulas could give: a workbook whose every formula keeps the empty text and which names no
// calculation that computed them (as xlwt writes one, here of 65,535 rows whose IF could give the
// empty text) keeps none, and no formula of it has a value; one that names its calculation (Excel,
// LibreOffice) keeps them, and an empty text is an empty cell, unless its expression can give no
// text (2*5): nothing computed that one.
TEST(XlsReader, AWorkbookKeepsItsFormulasResultsOnlyWhereItsRecordsSaySo)
{
    const char* const ifGivingEmptyText =
        "1e0100 1e0000 0d 19020000 170000 19080000 1e0500 19080000 42030100";
    const char* const twoTimesFive = "1e0200 1e0500 05";
    const struct {
        const char* workbook;
        const char* tokens;
        bool recalculated;
        int rows;
        bool withoutValue;
    } cases[] = {
        {"xlwt's IF(1>0,\"\",5), every row a formula", ifGivingEmptyText, false, 65535, true},
        {"Excel's IF(1>0,\"\",5), every row a formula", ifGivingEmptyText, true, 65535, false},
        {"2*5 keeping the empty text in a workbook Excel computed", twoTimesFive, true, 3, true},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.workbook);
        xls::Sheet sheet{QStringLiteral("Hoja1"), {xls::text(0, 0, QStringLiteral("CODIGO"))}};
        for (int row = 1; row < c.rows; ++row) {
            sheet.cells.push_back(xls::text(row, 0, QStringLiteral("F-%1").arg(row)));
            sheet.cells.push_back(xls::emptyTextFormula(row, 1, c.tokens));
        }
        const auto rows = sheetCells(
            workbook(dir, QStringLiteral("libro.xls"), xls::workbookFile({sheet}, {}, c.recalculated)));
        ASSERT_EQ(rows.size(), std::size_t(c.rows));
        int withoutValue = 0, empty = 0;
        for (std::size_t r = 1; r < rows.size(); ++r) {
            withoutValue += rows[r].size() > 1 && isFormulaWithoutValue(rows[r][1]) ? 1 : 0;
            empty += rows[r].size() < 2 || rows[r][1].isNull() ? 1 : 0;
        }
        EXPECT_EQ(withoutValue, c.withoutValue ? c.rows - 1 : 0);
        EXPECT_EQ(empty, c.withoutValue ? 0 : c.rows - 1);
    }
}

// gnumeric writes an Excel 5/95 workbook under code page 1200 with each text that is not all ASCII
// in UTF-16, and nothing saying which: every script reads whole, as the Excel 97 workbook it was
// made from reads, and the ASCII codes beside them stay as they are. Hiragana alone ("あいう") is
// in bytes that are ASCII too ("B0D0F0"): they read so, as LibreOffice shows them (a code written
// so must never change).
TEST(XlsReader, Excel5TextsUnderCodePage1200ReadWholeInEveryScript)
{
    const QStringList textos{"Texto",    "日本語の説明", "あいう", "カタカナ",    "中文说明", "한국어 설명",
                             "Ελληνικά", "עברית",        "مرحبا",  "Привет",      "ภาษาไทย",  "Piñón Ñandú",
                             "A-101",    "ABCD",         "B0",     "Tornillo 3/8"};
    for (const char* libro : {"escrituras_lo.xls", "escrituras_gnumeric_biff5.xls"}) {
        QStringList leidos;
        for (const auto& fila :
             sheetCells(QStringLiteral(CORVINA_SOURCE_TEST_DATA "/celdas/") + QLatin1String(libro)))
            leidos << (fila.empty() ? QString() : fila[0].toString());
        QStringList esperados = textos;
        if (QLatin1String(libro) == QLatin1String("escrituras_gnumeric_biff5.xls"))
            esperados.replace(2, QStringLiteral("B0D0F0"));
        EXPECT_EQ(leidos, esperados) << libro;
    }
}
