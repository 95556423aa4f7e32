// The answer of the .xls reader process is parsed strictly: the process reads a hostile file, and
// what it hands back is trusted no more than the file.
#include "platform/sources/XlsReply.h"
#include "platform/sources/XlsReplyFormat.h"

#include <QDate>
#include <QDateTime>
#include <cstring>
#include <gtest/gtest.h>

using namespace corvina::sources;
namespace reply = corvina::sources::xlsreply;

namespace {

// An answer written by hand, field by field.
struct Answer {
    // sizeof takes the whole marker array, so its length follows the format header and no
    // terminating NUL is looked for.
    QByteArray bytes = QByteArray(reply::kStart, sizeof reply::kStart);
    Answer& u8(int v)
    {
        bytes += char(v);
        return *this;
    }
    // Appends the low n bytes of v, least significant first, whatever the byte order of the host:
    // little(7, 8) gives 07 and seven zero bytes. Higher bits are dropped.
    Answer& little(std::uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            bytes += char((v >> (8 * i)) & 0xFF);
        return *this;
    }
    Answer& u16(std::uint64_t v) { return little(v, 2); }
    Answer& u32(std::uint64_t v) { return little(v, 4); }
    Answer& raw(const QByteArray& b)
    {
        bytes += b;
        return *this;
    }
    // Seven bytes stand before a cell's value: the tag, four of row and two of column, both
    // counted from 0. The offsets of the broken answers below rest on these widths.
    Answer& cell(char tag, int row, int column) { return u8(tag).u32(row).u16(column); }
    // The length counts UTF-8 bytes, not characters: "Piñón" goes out with 7.
    Answer& text(const QByteArray& t) { return u32(t.size()).raw(t); }
    Answer& number(double d)
    {
        // The bit pattern is copied into an integer, because a conversion would keep only the
        // whole part of 10.25.
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        return little(bits, 8);
    }
    Answer& end() { return raw(QByteArray(reply::kEnd, sizeof reply::kEnd)); }
};

// One sheet "Hoja1" of 3 rows by 3 columns.
Answer header()
{
    Answer a;
    // The answer stops after 'B' with the sheet still open, so that cells can follow. Its size is
    // the base of the offsets the first test patches.
    a.u8('R').u16(1).u16(5).raw("Hoja1").u32(3).u16(3).u8('B').u16(0);
    return a;
}

// One shared text and seven cells, by row and then by column; both 's' cells point to text 0. The
// 7 after 'E' and the 1 and 7 after 'Z' repeat those counts, so a cell or text added here needs
// them changed too.
Answer wellFormed()
{
    Answer a = header();
    a.u8('T')
        .text("Tuerca")
        .cell('s', 0, 0)
        .u32(0)
        .cell('n', 0, 2)
        .number(12.0)
        .cell('t', 1, 0)
        .text("Pi\xC3\xB1\xC3\xB3n")
        .cell('n', 1, 1)
        .number(10.25)
        .cell('d', 2, 0)
        .u8(10)
        .raw("2024-03-15")
        .cell('m', 2, 1)
        .u8(19)
        .raw("2024-03-15 10:30:00")
        .cell('s', 2, 2)
        .u32(0)
        .u8('E')
        .u32(7)
        .u8('Z')
        .u32(1)
        .little(7, 8)
        .end();
    return a;
}

// Gives one string for each row of sheet 0, its number counted from 1. The type name goes before
// each value so that a whole number read as a double would not pass for a qlonglong; a cell
// without a value shows as "-".
QStringList rows(const XlsReply& r)
{
    QStringList out;
    r.readSheet(0, [&](int number, const std::vector<QVariant>& cells) {
        QStringList parts;
        for (const QVariant& v : cells)
            parts << (v.isNull() ? QStringLiteral("-")
                                 : QString::fromLatin1(v.typeName()) + u':' + v.toString());
        out << QString::number(number) + u' ' + parts.join(u'|');
        return true;
    });
    return out;
}

TEST(XlsReply, AWellFormedAnswerGivesItsRowsAndAnyFaultRefusesItWhole)
{
    const QByteArray good = wellFormed().bytes;
    XlsReply r;
    QString fault;
    ASSERT_TRUE(r.parse(good, 1024, &fault)) << fault.toStdString();
    ASSERT_EQ(r.sheets().size(), 1u);
    EXPECT_EQ(r.sheets()[0].name, QStringLiteral("Hoja1"));
    EXPECT_EQ(rows(r), (QStringList{
                           "1 QString:Tuerca|-|qlonglong:12",
                           "2 QString:Piñón|double:10.25|-",
                           "3 QDate:2024-03-15|QDateTime:2024-03-15T10:30:00.000|QString:Tuerca",
                       }));

    // Overwrites as many bytes as it is given, so the size stays the same and the offsets after
    // the change still hold.
    auto changed = [&](qsizetype at, const QByteArray& with) {
        return QByteArray(good).replace(at, with.size(), with);
    };
    // 'T' and its text take 1 + 4 + 6 = 11 bytes, so the first cell starts at cells + 11. That
    // cell takes 7 + 4 = 11 and the number after it 7 + 8 = 15. Counted from the end, the closing
    // marker takes 8 bytes and the 'Z' record 1 + 4 + 8 = 13.
    const qsizetype cells = header().bytes.size();
    // Apart from the empty answer, each one departs from the good one in a single place, so no
    // other fault can explain the refusal. In "cuenta distinta", for example, 'E' announces 8
    // cells where seven stand.
    const struct {
        const char* name;
        QByteArray answer;
    } bad[] = {
        {"vacia", QByteArray()},
        {"cortada", good.left(good.size() - 3)},
        {"de mas al final", good + 'x'},
        {"sin inicio", changed(0, "CVXLS999")},
        {"tipo desconocido", changed(cells + 11, "q")},                              // the first cell's tag
        {"texto no definido", changed(cells + 11 + 7, QByteArray("\x05\0\0\0", 4))}, // shared text 5
        {"fila fuera del area", changed(cells + 11 + 1, QByteArray("\x09\0\0\0", 4))},
        {"fuera de orden", changed(cells + 11 + 11 + 5, QByteArray("\0\0", 2))}, // (0,2) then (0,0)
        {"texto no UTF-8", changed(cells + 11 + 11 + 15 + 11, "\xFF")},
        {"cuenta distinta", changed(good.size() - 8 - 13 - 4, QByteArray("\x08\0\0\0", 4))},
        {"total distinto", changed(good.size() - 8 - 8, QByteArray("\x09", 1))},
    };
    for (const auto& c : bad) {
        // A new reply for each case, so that no sheets are left over from an earlier parse.
        XlsReply broken;
        QString why;
        // Some faults stand after the last cell, so the sheets must be gone even when every cell
        // was good.
        EXPECT_FALSE(broken.parse(c.answer, 1024, &why)) << c.name;
        EXPECT_FALSE(why.isEmpty()) << c.name;
        EXPECT_TRUE(broken.sheets().empty()) << c.name;
    }
    // A text longer than a cell may hold.
    XlsReply tight;
    // These bytes parsed with a limit of 1024; with 4, the six characters of "Tuerca" are already
    // too many.
    EXPECT_FALSE(tight.parse(good, 4, &fault));

    // A refusal carries the reader's code.
    Answer refusal;
    // The code travels as 32 bits in two's complement: -3 is written FD FF FF FF and must come
    // back negative.
    refusal.u8('F').u32(std::uint32_t(-3)).end();
    XlsReply refused;
    // A refusal is itself a valid answer, so parse succeeds and callers have to ask refused() as
    // well.
    ASSERT_TRUE(refused.parse(refusal.bytes, 1024, &fault)) << fault.toStdString();
    EXPECT_TRUE(refused.refused());
    EXPECT_EQ(refused.refusalCode(), -3);
}

TEST(XlsReply, BooleansErrorsTimesAndDurationsAreTakenOnlyInTheirOwnForm)
{
    // One cell at A1 of a sheet of one row and one column.
    auto oneCell = [](char tag, const QByteArray& value) {
        Answer a;
        a.u8('R').u16(1).u16(1).raw("S").u32(1).u16(1).u8('B').u16(0).cell(tag, 0, 0).raw(value);
        // The counts fit one cell and no shared text, so only the cell's value can decide whether
        // the answer is taken.
        a.u8('E').u32(1).u8('Z').u32(0).little(1, 8).end();
        return a.bytes;
    };
    // One length byte and then the text, the form wellFormed() gives its dates.
    auto shortText = [](const QByteArray& t) { return char(t.size()) + t; };
    // Hours of a duration may pass 24, but 61 minutes may not, and the seconds are required. 2100
    // and 1900 are not leap years, so their 29 February is refused. A date and time are parted by
    // a space, not a T, and the hour 24 is refused.
    const struct {
        char tag;
        QByteArray value;
        const char* read; // "" when the answer is refused
    } cases[] = {
        // (LibreOffice reads TRUE and FALSE as 1 and 0; an error is an error cell of Excel's text.)
        {'b', QByteArray(1, '\1'), "qlonglong:1"},
        {'b', QByteArray(1, '\0'), "qlonglong:0"},
        {'b', QByteArray(1, '\2'), ""},
        {'e', QByteArray(1, '\x2A'), "corvina::sources::ErrorCell:#N/A"},
        {'e', QByteArray(1, '\x07'), "corvina::sources::ErrorCell:#DIV/0!"},
        {'e', QByteArray(1, '\x00'), "corvina::sources::ErrorCell:#NULL!"},
        {'e', QByteArray(1, '\x2B'), "corvina::sources::ErrorCell:#GETTING_DATA"},
        // (A code the format does not name is still an error cell.)
        {'e', QByteArray(1, '\x30'), "corvina::sources::ErrorCell:#ERROR?"},
        {'h', shortText("60:30:00"), "QString:60:30:00"},
        {'h', shortText("-1:30:00.25"), "QString:-1:30:00.25"},
        {'h', shortText("10:61:00"), ""},
        {'h', shortText("10:30"), ""},
        {'h', shortText("10:30:00."), ""},
        {'d', shortText("9999-12-31"), "QDate:9999-12-31"},
        {'d', shortText("2100-02-29"), ""},
        {'d', shortText("1900-02-29"), ""},
        {'m', shortText("2024-03-15T10:30:00"), ""},
        {'m', shortText("2024-03-15 24:00:00"), ""},
    };
    for (const auto& c : cases) {
        XlsReply r;
        QString fault;
        // (The answer outlives the reply that reads it.)
        const QByteArray answer = oneCell(c.tag, c.value);
        const bool parsed = r.parse(answer, 1024, &fault);
        const QString expected = QString::fromLatin1(c.read);
        EXPECT_EQ(parsed, !expected.isEmpty())
            << c.tag << " " << c.value.toStdString() << ": " << fault.toStdString();
        // A refused reply has no sheet 0 to read.
        if (parsed) {
            EXPECT_EQ(rows(r), QStringList{QStringLiteral("1 ") + expected}) << c.value.toStdString();
        }
    }
}

} // namespace
