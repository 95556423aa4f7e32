// Workbooks written by other programs (LibreOffice, gnumeric's ssconvert in its three .xls
// exporters, Python's xlwt; data/xls/, remade by make_xls_corpus.py), each read through the
// program's XlsReader as a run reads it and compared cell by cell with LibreOffice's reading of
// it (<workbook>.libreoffice.tsv: the text LibreOffice shows in every cell).
//
// Our cell is compared as the run gets it, rendered as text: numbers in their shortest form
// (numberText), dates as yyyy-MM-dd, dates with a time as yyyy-MM-dd HH:mm:ss, booleans as 1 and 0
// (the source database stores them so), texts as they are. Where LibreOffice shows the same value
// in another form, these rules (and only these) make the two one text:
// - a number LibreOffice shows in its cell's format ("1,234.50", "$1,234,567.89", "-$0.50",
//   "12.5%", "1E+020") is ours when ours is a number that shows so: the grouping commas and the
//   currency sign are form, "%" means a hundredth, and the digits shown are ours rounded to them
//   (LibreOffice shows at most 15 significant digits);
// - a time or a duration LibreOffice shows as h:mm, h:mm:ss or h:mm:ss.ff ("60:30", "23:59:59")
//   is ours when ours is that many days as a number, or that text, to the last unit shown
//   (LibreOffice cuts what it does not show);
// - a date LibreOffice shows as dd/mm/yyyy is ours when ours is that date;
// - before 1900-03-01 LibreOffice counts a date's serial number from 1899-12-30 and has no
//   1900-02-29, where Excel counts from 1899-12-31 and has one: the day LibreOffice shows is the
//   day before Excel's (its 1900-02-28 is Excel's 1900-02-29, which ours may give as that text);
// - TRUE and FALSE are ours when ours is the boolean;
// - an Excel 5 text gnumeric wrote in UTF-16 (its workbook declaring code page 1200) is ours when
//   LibreOffice shows its bytes up to the first zero byte, as Windows-1252;
// - LibreOffice's own error texts ("Err:502": it recalculates what other programs wrote, and
//   names some errors its own way) are ours when ours is one of Excel's error texts.
// Every other difference is printed: workbook, sheet, cell, ours, LibreOffice's.
#include "platform/sources/SourceText.h"
#include "platform/sources/XlsReader.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QVariant>
#include <cctype>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace corvina::sources;

namespace {

QString corpusFolder()
{
    return QStringLiteral(CORVINA_SOURCE_TEST_DATA "/xls");
}

std::vector<std::string> corpusWorkbooks()
{
    std::vector<std::string> out;
    const QStringList names =
        QDir(corpusFolder()).entryList({QStringLiteral("*.xls")}, QDir::Files, QDir::Name);
    for (const QString& name : names)
        out.push_back(name.chopped(4).toStdString());
    return out;
}

QString columnName(int column)
{
    QString name;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(u'A' + (c - 1) % 26));
    return name;
}

// sheet -> cell ("B12") -> value
template <typename Value> using Cells = std::map<QString, std::map<QString, Value>>;

struct LibreOfficeReading {
    QStringList sheets;
    Cells<QString> cells;
};

QString unescape(QStringView text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const QChar next = text[++i];
        out += next == u't' ? QChar(u'\t') : next == u'n' ? QChar(u'\n') : next == u'r' ? QChar(u'\r') : next;
    }
    return out;
}

LibreOfficeReading libreOfficeReading(const QString& workbook)
{
    LibreOfficeReading reading;
    QFile file(corpusFolder() + u'/' + workbook + QStringLiteral(".libreoffice.tsv"));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no reading of LibreOffice beside " << workbook.toStdString();
        return reading;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() == 1)
            reading.sheets << fields[0];
        else if (fields.size() == 3)
            reading.cells[fields[0]][fields[1]] = unescape(fields[2]);
        else
            ADD_FAILURE() << "bad line in the reading of " << workbook.toStdString() << ": "
                          << line.toStdString();
    }
    return reading;
}

struct OurReading {
    QString refusal; // the reader's message when it refused the workbook or a sheet
    QStringList sheets;
    Cells<QVariant> cells;
};

OurReading ourReading(const QString& workbook)
{
    OurReading reading;
    XlsReader reader(corpusFolder() + u'/' + workbook + QStringLiteral(".xls"));
    if (!reader.open(&reading.refusal))
        return reading;
    const std::vector<SheetInfo> sheets = reader.sheets();
    for (int s = 0; s < static_cast<int>(sheets.size()); ++s) {
        const QString name = sheets[static_cast<std::size_t>(s)].name;
        reading.sheets << name;
        auto& cells = reading.cells[name];
        QString error;
        const bool read = reader.readSheet(
            s,
            [&](int row, const std::vector<QVariant>& values) {
                for (int c = 0; c < static_cast<int>(values.size()); ++c) {
                    const QVariant& v = values[static_cast<std::size_t>(c)];
                    if (!v.isNull() && !(v.typeId() == QMetaType::QString && v.toString().isEmpty()))
                        cells[columnName(c) + QString::number(row)] = v;
                }
                return true;
            },
            &error);
        if (!read) {
            reading.refusal = error;
            return reading;
        }
    }
    return reading;
}

bool isNumber(const QVariant& v)
{
    return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double ||
           v.typeId() == QMetaType::Int;
}

// Our cell as the run gets it, as text.
QString rendered(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
        return numberText(v.toDouble());
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return v.toString();
    }
}

// A number as LibreOffice shows it in its cell's format: its value, and the half unit of the last
// digit shown.
std::optional<std::pair<double, double>> shownNumber(QString text)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^(-?)\$?(-?)([0-9,]*)(?:\.([0-9]+))?(?:E([+-][0-9]+))?(%?)$)"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch() || m.captured(3).isEmpty())
        return std::nullopt;
    const QString integer = m.captured(3);
    if (integer.startsWith(u',') || integer.endsWith(u','))
        return std::nullopt;
    const QString decimals = m.captured(4);
    const int exponent = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const bool percent = !m.captured(6).isEmpty();
    bool ok = false;
    double value =
        QString(QString(integer).remove(u',') + u'.' + decimals + QStringLiteral("0")).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    value *= std::pow(10.0, exponent);
    double unit = 0.5 * std::pow(10.0, exponent - static_cast<int>(decimals.size()));
    if (percent) {
        value /= 100;
        unit /= 100;
    }
    if (!m.captured(1).isEmpty() || !m.captured(2).isEmpty())
        value = -value;
    // At most 15 significant digits are shown.
    unit = std::max(unit, std::fabs(value) * 5e-15);
    return std::make_pair(value, unit);
}

// A time or a duration as LibreOffice shows it: days, and the last unit shown.
std::optional<std::pair<double, double>> shownTime(const QString& text)
{
    static const QRegularExpression form(QStringLiteral(R"(^(\d+):(\d\d)(?::(\d\d)(?:\.(\d+))?)?$)"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    double seconds = m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60;
    double unit = 60;
    if (m.hasCaptured(3)) {
        seconds += m.captured(3).toDouble();
        unit = 1;
    }
    if (m.hasCaptured(4)) {
        seconds += (QStringLiteral("0.") + m.captured(4)).toDouble();
        unit = std::pow(10.0, -static_cast<int>(m.captured(4).size()));
    }
    return std::make_pair(seconds / 86400, unit / 86400);
}

// A date as LibreOffice shows it: yyyy-mm-dd or dd/mm/yyyy.
std::optional<QDate> shownDate(const QString& text)
{
    for (const QString& form : {QStringLiteral("yyyy-MM-dd"), QStringLiteral("dd/MM/yyyy")}) {
        const QDate date = QDate::fromString(text, form);
        if (date.isValid())
            return date;
    }
    return std::nullopt;
}

bool isExcelError(const QString& text)
{
    static const QStringList errors{QStringLiteral("#NULL!"),  QStringLiteral("#DIV/0!"),
                                    QStringLiteral("#VALUE!"), QStringLiteral("#REF!"),
                                    QStringLiteral("#NAME?"),  QStringLiteral("#NUM!"),
                                    QStringLiteral("#N/A")};
    return errors.contains(text);
}

bool sameCell(const QVariant& ours, const QString& theirs)
{
    const QString text = rendered(ours);
    if (text == theirs)
        return true;
    if (ours.typeId() == QMetaType::Bool)
        return theirs == (ours.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    if (theirs.startsWith(QStringLiteral("Err:")))
        return ours.typeId() == QMetaType::QString && isExcelError(ours.toString());
    if (isNumber(ours)) {
        const double value = ours.toDouble();
        if (const auto shown = shownNumber(theirs))
            return std::fabs(value - shown->first) <= shown->second * (1 + 1e-9);
        if (const auto shown = shownTime(theirs))
            return value >= shown->first - shown->second * 1e-6 &&
                   value < shown->first + shown->second * (1 + 1e-6);
    }
    if (ours.typeId() == QMetaType::QString) {
        // gnumeric writes an Excel 5 text that is not all ASCII in UTF-16 (the workbook declaring
        // code page 1200), which ours is; LibreOffice reads its bytes as Windows-1252 up to the
        // first zero byte.
        QByteArray bytes;
        for (const QChar c : text)
            bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        const qsizetype zero = bytes.indexOf('\0');
        if (zero >= 0 && QStringDecoder("windows-1252")(bytes.first(zero)) == theirs)
            return true;
        const auto shownOurs = shownTime(text);
        const auto shownTheirs = shownTime(theirs);
        if (shownOurs && shownTheirs)
            return shownOurs->first >= shownTheirs->first &&
                   shownOurs->first < shownTheirs->first + shownTheirs->second * (1 + 1e-6);
    }
    if (const auto date = shownDate(theirs)) {
        if (*date < QDate(1900, 3, 1)) {
            const QString excel = *date == QDate(1900, 2, 28)
                                      ? QStringLiteral("1900-02-29")
                                      : date->addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
            return text == excel;
        }
        return ours.typeId() == QMetaType::QDate && ours.toDate() == *date;
    }
    return false;
}

QString shortly(const QString& text)
{
    if (text.size() <= 60)
        return text;
    return text.left(40) + QStringLiteral("... (%1 characters)").arg(text.size());
}

QString described(const QVariant& v)
{
    if (!v.isValid())
        return QStringLiteral("(empty)");
    return QStringLiteral("%1 (%2)").arg(shortly(rendered(v)), QString::fromLatin1(v.typeName()));
}

// Cells row by row, then column by column.
struct InSheetOrder {
    bool operator()(const QString& a, const QString& b) const
    {
        int columnA = 0, rowA = 0, columnB = 0, rowB = 0;
        parseCellReference(a, &columnA, &rowA);
        parseCellReference(b, &columnB, &rowB);
        return std::pair(rowA, columnA) < std::pair(rowB, columnB);
    }
};

class XlsCorpus : public testing::TestWithParam<std::string> {};

TEST_P(XlsCorpus, EveryCellReadsAsLibreOfficeShowsIt)
{
    const QString workbook = QString::fromStdString(GetParam());
    const LibreOfficeReading theirs = libreOfficeReading(workbook);
    const OurReading ours = ourReading(workbook);
    ASSERT_FALSE(theirs.sheets.isEmpty());

    QStringList differences;
    int cellsCompared = 0;
    if (!ours.refusal.isEmpty()) {
        std::size_t cells = 0;
        for (const auto& [sheet, sheetCells] : theirs.cells)
            cells += sheetCells.size();
        differences << QStringLiteral("refused by our reader (%1 cells LibreOffice reads): %2")
                           .arg(cells)
                           .arg(ours.refusal);
    }
    const std::set<QString> ourSheets(ours.sheets.begin(), ours.sheets.end());
    const std::set<QString> theirSheets(theirs.sheets.begin(), theirs.sheets.end());
    if (ours.refusal.isEmpty() && ourSheets != theirSheets)
        differences << QStringLiteral("sheets: ours [%1], LibreOffice's [%2]")
                           .arg(ours.sheets.join(QStringLiteral(", ")),
                                theirs.sheets.join(QStringLiteral(", ")));
    for (const QString& sheet : theirs.sheets) {
        if (!ourSheets.contains(sheet))
            continue;
        const auto ourCells = ours.cells.find(sheet);
        const auto theirCells = theirs.cells.find(sheet);
        std::set<QString, InSheetOrder> addresses;
        if (ourCells != ours.cells.end())
            for (const auto& [address, value] : ourCells->second)
                addresses.insert(address);
        if (theirCells != theirs.cells.end())
            for (const auto& [address, value] : theirCells->second)
                addresses.insert(address);
        for (const QString& address : addresses) {
            QVariant our;
            QString their;
            if (ourCells != ours.cells.end()) {
                const auto it = ourCells->second.find(address);
                if (it != ourCells->second.end())
                    our = it->second;
            }
            if (theirCells != theirs.cells.end()) {
                const auto it = theirCells->second.find(address);
                if (it != theirCells->second.end())
                    their = it->second;
            }
            ++cellsCompared;
            if (our.isValid() ? !sameCell(our, their) : !their.isEmpty())
                differences << QStringLiteral("%1 | %2 | %3 | ours: %4 | LibreOffice: %5")
                                   .arg(workbook, sheet, address, described(our),
                                        their.isEmpty() ? QStringLiteral("(empty)") : shortly(their));
        }
    }
    EXPECT_TRUE(differences.isEmpty()) << differences.size() << " difference(s) in " << workbook.toStdString()
                                       << " (" << cellsCompared << " cells compared):\n"
                                       << differences.join(u'\n').toStdString();
}

std::string testName(const testing::TestParamInfo<std::string>& info)
{
    std::string name;
    for (const char c : info.param)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Workbooks, XlsCorpus, testing::ValuesIn(corpusWorkbooks()), testName);

TEST(XlsCorpusComparison, LibreOfficesFormsOfAValueAreOursAndNothingElseIs)
{
    const struct {
        QVariant ours;
        const char* theirs;
        bool same;
    } cases[] = {
        {QVariant(1234.5), "1,234.50", true},
        {QVariant(1234.5), "1,234.51", false},
        {QVariant(12.3456), "12.35", true},
        {QVariant(12.3456), "12.34", false},
        {QVariant(0.125), "12.5%", true},
        {QVariant(-0.5), "-$0.50", true},
        {QVariant(1234567.891), "$1,234,567.89", true},
        {QVariant(1e20), "1E+020", true},
        {QVariant(qint64(9007199254740992)), "9007199254740990.00", true},
        {QVariant(1.0 / 3), "0.333333333333333", true},
        {QVariant(60.5 / 24), "60:30", true},
        {QVariant(60.5 / 24), "60:31", false},
        {QVariant(0.99999988), "23:59:59", true},
        {QVariant(QStringLiteral("12:30:00")), "60:30", false},
        {QVariant(QDate(2150, 6, 30)), "30/06/2150", true},
        {QVariant(QDate(2150, 6, 29)), "2150-06-30", false},
        {QVariant(QStringLiteral("1900-02-29")), "1900-02-28", true},
        {QVariant(QDate(1900, 2, 28)), "28/02/1900", false},
        {QVariant(QDate(1900, 2, 1)), "1900-01-31", true},
        {QVariant(QDate(1900, 3, 1)), "01/03/1900", true},
        {QVariant(true), "TRUE", true},
        {QVariant(true), "1", true},
        {QVariant(false), "TRUE", false},
        {QVariant(QStringLiteral("#VALUE!")), "Err:502", true},
        {QVariant(QStringLiteral("algo")), "Err:502", false},
        {QVariant(1.0), "#N/A", false},
        {QVariant(QStringLiteral("1,234.50")), "1,234.50", true},
        {QVariant(QStringLiteral("12.5")), "12.50", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sameCell(c.ours, QString::fromUtf8(c.theirs)), c.same)
            << described(c.ours).toStdString() << " against " << c.theirs;
}

} // namespace
