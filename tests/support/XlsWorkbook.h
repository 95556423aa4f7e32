#pragma once
// Hand-made Excel 97-2003 workbooks for the tests: a BIFF8 workbook stream (globals with the code
// page, a date format, the sheets and their shared texts; each sheet with its dimensions and its
// cells) inside a version 3 compound file, with the faults that a damaged or crafted file shows:
// a sector chain cut short or looping, a stream shorter than its records, a "Book" stream before
// "Workbook", a wrong mini sector size or root entry, a directory name longer than its field, a
// sheet whose dimensions are missing, empty or one row short, and dates the library counts for
// seconds.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace corvina::test::xls {

struct Cell {
    enum Kind { Number, Text, Date, EmptyTextFormula };
    int row = 0;
    int column = 0;
    Kind kind = Number;
    double number = 0;
    QString text;
    QByteArray tokens; // an EmptyTextFormula's expression (BIFF8 tokens)
};

inline Cell number(int row, int column, double value)
{
    return Cell{row, column, Cell::Number, value, QString(), QByteArray()};
}
inline Cell text(int row, int column, const QString& value)
{
    return Cell{row, column, Cell::Text, 0, value, QByteArray()};
}
// A date cell: its day number (1 is 1900-01-01), shown with the built-in date format.
inline Cell date(int row, int column, double day)
{
    return Cell{row, column, Cell::Date, day, QString(), QByteArray()};
}

// A formula that keeps the empty text as its result, as a library that computes nothing (xlwt)
// writes every formula and as Excel and LibreOffice write one whose result is the empty text:
// its expression's tokens in hex ("1e0200 1e0500 05" is 2*5).
inline Cell emptyTextFormula(int row, int column, const char* hexTokens)
{
    return Cell{row, column,    Cell::EmptyTextFormula,
                0,   QString(), QByteArray::fromHex(QByteArray(hexTokens).replace(' ', ""))};
}

struct Sheet {
    QString name;
    std::vector<Cell> cells; // in row order, then column order
    enum Dimensions { Exact, None, Empty, OneRowShort } dimensions = Exact;
};

// A price list of `rows` rows under the header CODIGO, DESCRIPCION, PRECIO: code "<prefix>-<n>",
// description "Articulo <n>", price 10 + n.
inline Sheet priceList(const QString& name, int rows, const QString& prefix = QStringLiteral("P"))
{
    Sheet s{name, {}, Sheet::Exact};
    s.cells = {text(0, 0, QStringLiteral("CODIGO")), text(0, 1, QStringLiteral("DESCRIPCION")),
               text(0, 2, QStringLiteral("PRECIO"))};
    for (int n = 1; n <= rows; ++n) {
        s.cells.push_back(text(n, 0, QStringLiteral("%1-%2").arg(prefix).arg(n)));
        s.cells.push_back(text(n, 1, QStringLiteral("Articulo %1").arg(n)));
        s.cells.push_back(number(n, 2, 10 + n));
    }
    return s;
}

// A sheet with a cell at A1 and one at the last row and column BIFF8 has (IV65536).
inline Sheet farCells(const QString& name, Sheet::Dimensions dimensions)
{
    return Sheet{name, {text(0, 0, QStringLiteral("A")), number(65535, 255, 1)}, dimensions};
}

namespace detail {

inline void put16(QByteArray& b, qsizetype at, std::uint16_t v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}
inline void put32(QByteArray& b, qsizetype at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}
inline QByteArray le16(std::uint16_t v)
{
    QByteArray b(2, 0);
    put16(b, 0, v);
    return b;
}
inline QByteArray le32(std::uint32_t v)
{
    QByteArray b(4, 0);
    put32(b, 0, v);
    return b;
}
inline QByteArray record(std::uint16_t type, const QByteArray& body)
{
    return le16(type) + le16(static_cast<std::uint16_t>(body.size())) + body;
}
// A BIFF8 string without its length: the option byte and the characters.
inline QByteArray chars(const QString& s)
{
    bool wide = false;
    for (QChar c : s)
        wide = wide || c.unicode() > 0xFF;
    QByteArray out(1, char(wide ? 1 : 0));
    for (QChar c : s) {
        out += char(c.unicode() & 0xFF);
        if (wide)
            out += char(c.unicode() >> 8);
    }
    return out;
}
inline QByteArray bof(std::uint16_t kind)
{
    QByteArray b(16, 0);
    put16(b, 0, 0x0600);
    put16(b, 2, kind);
    put16(b, 4, 0x0DBB);
    put16(b, 6, 0x07CC);
    return record(0x0809, b);
}
inline QByteArray numberBody(int row, int column, int xf, double value)
{
    QByteArray b(14, 0);
    put16(b, 0, static_cast<std::uint16_t>(row));
    put16(b, 2, static_cast<std::uint16_t>(column));
    put16(b, 4, static_cast<std::uint16_t>(xf));
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i)
        b[6 + i] = char((bits >> (8 * i)) & 0xFF);
    return b;
}

} // namespace detail

// The workbook stream of these sheets; `recalculated`: with the RECALCID record that Excel and
// LibreOffice write, naming the calculation that computed the formulas' results.
inline QByteArray workbookStream(const std::vector<Sheet>& sheets, bool recalculated = false)
{
    using namespace detail;
    // The shared texts, in the order the cells show them.
    QStringList shared;
    QHash<QString, int> sharedNumber;
    for (const Sheet& s : sheets)
        for (const Cell& c : s.cells)
            if (c.kind == Cell::Text && !sharedNumber.contains(c.text)) {
                sharedNumber.insert(c.text, int(shared.size()));
                shared << c.text;
            }
    int textCells = 0;
    for (const Sheet& s : sheets)
        for (const Cell& c : s.cells)
            textCells += c.kind == Cell::Text ? 1 : 0;
    // SST and CONTINUE records, each string whole in one record.
    QByteArray sst;
    {
        QByteArray body =
            le32(static_cast<std::uint32_t>(textCells)) + le32(static_cast<std::uint32_t>(shared.size()));
        bool first = true;
        for (const QString& t : shared) {
            const QByteArray piece = le16(static_cast<std::uint16_t>(t.size())) + chars(t);
            if (body.size() + piece.size() > 8224) {
                sst += record(first ? 0x00FC : 0x003C, body);
                first = false;
                body.clear();
            }
            body += piece;
        }
        sst += record(first ? 0x00FC : 0x003C, body);
    }
    // Cell formats: 0 general, 1 the built-in date format 14.
    QByteArray xfs;
    for (std::uint16_t format : {std::uint16_t(0), std::uint16_t(14)}) {
        QByteArray b(20, 0);
        put16(b, 2, format);
        xfs += record(0x00E0, b);
    }
    auto globals = [&](const std::vector<std::uint32_t>& offsets) {
        QByteArray g = bof(0x0005) + record(0x0042, le16(1200)) + xfs;
        if (recalculated)
            g += record(0x01C1, le16(0x01C1) + QByteArray(2, 0) + le32(0x00018D54));
        for (std::size_t i = 0; i < sheets.size(); ++i) {
            QByteArray b = le32(offsets[i]) + QByteArray(1, 0) + QByteArray(1, 0) +
                           QByteArray(1, char(sheets[i].name.size())) + chars(sheets[i].name);
            g += record(0x0085, b);
        }
        return g + sst + record(0x000A, {});
    };
    std::vector<QByteArray> bodies;
    for (const Sheet& s : sheets) {
        QByteArray b = bof(0x0010);
        int lastRow = -1, lastColumn = -1;
        for (const Cell& c : s.cells) {
            lastRow = std::max(lastRow, c.row);
            lastColumn = std::max(lastColumn, c.column);
        }
        if (s.dimensions == Sheet::Empty) {
            b += record(0x0200, {});
        } else if (s.dimensions != Sheet::None) {
            QByteArray d(14, 0);
            put32(d, 4, static_cast<std::uint32_t>(lastRow + (s.dimensions == Sheet::OneRowShort ? 0 : 1)));
            put16(d, 10, static_cast<std::uint16_t>(lastColumn + 1));
            b += record(0x0200, d);
        }
        for (const Cell& c : s.cells) {
            if (c.kind == Cell::Text) {
                QByteArray t(10, 0);
                put16(t, 0, static_cast<std::uint16_t>(c.row));
                put16(t, 2, static_cast<std::uint16_t>(c.column));
                put32(t, 6, static_cast<std::uint32_t>(sharedNumber.value(c.text)));
                b += record(0x00FD, t);
            } else if (c.kind == Cell::EmptyTextFormula) {
                QByteArray f(22, 0);
                put16(f, 0, static_cast<std::uint16_t>(c.row));
                put16(f, 2, static_cast<std::uint16_t>(c.column));
                f[6] = 3; // the empty text
                put16(f, 12, 0xFFFF);
                put16(f, 20, static_cast<std::uint16_t>(c.tokens.size()));
                b += record(0x0006, f + c.tokens);
            } else {
                b += record(0x0203, numberBody(c.row, c.column, c.kind == Cell::Date ? 1 : 0, c.number));
            }
        }
        bodies.push_back(b + record(0x000A, {}));
    }
    // The sheets follow the globals, whose size does not depend on the offsets.
    std::vector<std::uint32_t> offsets(sheets.size(), 0);
    std::uint32_t at = static_cast<std::uint32_t>(globals(offsets).size());
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        offsets[i] = at;
        at += static_cast<std::uint32_t>(bodies[i].size());
    }
    QByteArray stream = globals(offsets);
    for (const QByteArray& b : bodies)
        stream += b;
    return stream;
}

// How the compound file around the workbook stream is made, and damaged.
struct Container {
    int chainSectors = -1;    // the workbook's chain ends after this many sectors (-1: it is whole)
    bool chainLoops = false;  // its middle sector leads back to its first
    qint64 declaredSize = -1; // the size its directory entry gives (-1: its bytes)
    QByteArray bookBefore;    // a "Book" stream listed before "Workbook" (empty: none)
    int miniShift = 6;
    int rootType = 5;
    int longName = 0;            // an entry before the workbook whose name says this many bytes
    bool padTo4096 = true;       // false: a stream under 4096 bytes, in regular sectors, no mini FAT
    bool inMiniStream = false;   // the workbook (under 4096 bytes) in the mini stream, with a mini FAT
    bool miniOutOfOrder = false; // its first two mini sectors stored the other way round (and chained so)
};

// A version 3 compound file (512-byte sectors) holding the streams: the FAT first, the directory,
// then each stream in consecutive sectors.
inline QByteArray compoundFile(const QByteArray& workbook, const Container& c = {})
{
    using namespace detail;
    constexpr std::uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSector = 0xFFFFFFFD;
    struct Stream {
        QString name;
        QByteArray bytes;
        qint64 size;
        std::uint32_t first = 0;
        std::uint32_t sectors = 0;
    };
    std::vector<Stream> streams;
    auto add = [&](const QString& name, QByteArray bytes, qint64 size) {
        if (c.padTo4096 && bytes.size() < 4096)
            bytes.append(QByteArray(4096 - bytes.size(), 0));
        streams.push_back(Stream{name, bytes, size < 0 ? bytes.size() : size});
    };
    if (!c.bookBefore.isEmpty())
        add(QStringLiteral("Book"), c.bookBefore, -1);
    // A workbook in the mini stream lives in 64-byte sectors of the root entry's stream.
    QByteArray miniStream;
    std::vector<std::uint32_t> miniChain;
    if (c.inMiniStream) {
        const int pieces = int((workbook.size() + 63) / 64);
        std::vector<int> order(pieces);
        for (int i = 0; i < pieces; ++i)
            order[i] = i;
        if (c.miniOutOfOrder && pieces >= 2)
            std::swap(order[0], order[1]);
        miniStream = QByteArray(64 * pieces, 0);
        for (int k = 0; k < pieces; ++k)
            miniStream.replace(64 * order[k], std::min<qsizetype>(64, workbook.size() - 64 * k),
                               workbook.mid(64 * k, 64));
        miniChain.assign(pieces, kEnd);
        for (int k = 0; k + 1 < pieces; ++k)
            miniChain[order[k]] = order[k + 1];
        if (miniStream.size() % 512)
            miniStream.append(QByteArray(512 - miniStream.size() % 512, 0));
        streams.push_back(Stream{QStringLiteral("Root Entry"), miniStream, 64 * pieces});
    } else {
        add(QStringLiteral("Workbook"), workbook, c.declaredSize);
    }
    std::uint32_t dataSectors = c.inMiniStream ? 2 : 1; // the directory, and the mini FAT
    for (const Stream& s : streams)
        dataSectors += static_cast<std::uint32_t>((s.bytes.size() + 511) / 512);
    std::uint32_t fatSectors = 1;
    while (fatSectors * 128 < fatSectors + dataSectors)
        ++fatSectors;
    const std::uint32_t directory = fatSectors;
    const std::uint32_t miniFat = directory + 1;
    std::uint32_t next = directory + (c.inMiniStream ? 2 : 1);
    for (Stream& s : streams) {
        s.first = next;
        s.sectors = static_cast<std::uint32_t>((s.bytes.size() + 511) / 512);
        next += s.sectors;
    }
    const std::uint32_t total = next;
    QByteArray f(512 * (1 + total), 0);
    const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    for (int i = 0; i < 8; ++i)
        f[i] = char(signature[i]);
    put16(f, 0x18, 0x3E);
    put16(f, 0x1A, 3);
    put16(f, 0x1C, 0xFFFE);
    put16(f, 0x1E, 9);
    put16(f, 0x20, static_cast<std::uint16_t>(c.miniShift));
    put32(f, 0x2C, fatSectors);
    put32(f, 0x30, directory);
    put32(f, 0x38, 4096);
    put32(f, 0x3C, c.inMiniStream ? miniFat : kEnd);
    put32(f, 0x40, c.inMiniStream ? 1 : 0);
    put32(f, 0x44, kEnd);
    put32(f, 0x48, 0);
    for (std::uint32_t i = 0; i < 109; ++i)
        put32(f, 0x4C + 4 * i, i < fatSectors ? i : kFree);
    // The FAT.
    std::vector<std::uint32_t> fat(fatSectors * 128, kFree);
    for (std::uint32_t i = 0; i < fatSectors; ++i)
        fat[i] = kFatSector;
    fat[directory] = kEnd;
    if (c.inMiniStream) {
        fat[miniFat] = kEnd;
        for (std::size_t i = 0; i < 128; ++i)
            put32(f, 512 * (1 + qsizetype(miniFat)) + 4 * qsizetype(i),
                  i < miniChain.size() ? miniChain[i] : kFree);
    }
    for (std::size_t k = 0; k < streams.size(); ++k) {
        const Stream& s = streams[k];
        const bool workbookStream = k + 1 == streams.size() && !c.inMiniStream;
        for (std::uint32_t i = 0; i < s.sectors; ++i)
            fat[s.first + i] = i + 1 < s.sectors ? s.first + i + 1 : kEnd;
        if (workbookStream && c.chainSectors >= 0 && std::uint32_t(c.chainSectors) < s.sectors)
            fat[s.first + c.chainSectors - 1] = kEnd;
        if (workbookStream && c.chainLoops)
            fat[s.first + s.sectors / 2] = s.first;
    }
    for (std::size_t i = 0; i < fat.size(); ++i)
        put32(f, 512 + 4 * qsizetype(i), fat[i]);
    // The directory: the root, the entry with the long name, then the streams.
    const qsizetype dir = 512 * (1 + qsizetype(directory));
    int index = 0;
    auto entry = [&](const QString& name, int nameBytes, int type, std::uint32_t start, qint64 size) {
        const qsizetype at = dir + 128 * index++;
        for (int i = 0; i < name.size(); ++i)
            put16(f, at + 2 * i, name[i].unicode());
        put16(f, at + 0x40, static_cast<std::uint16_t>(nameBytes));
        f[at + 0x42] = char(type);
        f[at + 0x43] = 1;
        put32(f, at + 0x44, kFree);
        put32(f, at + 0x48, kFree);
        put32(f, at + 0x4C, type == 5 || type == c.rootType ? 1 : kFree);
        put32(f, at + 0x74, start);
        put32(f, at + 0x78, static_cast<std::uint32_t>(size));
    };
    if (c.inMiniStream)
        entry(QStringLiteral("Root Entry"), 22, c.rootType, streams.back().first, streams.back().size);
    else
        entry(QStringLiteral("Root Entry"), 22, c.rootType, kEnd, 0);
    if (c.longName > 0)
        entry(QStringLiteral("X"), c.longName, 2, kEnd, 0);
    for (const Stream& s : streams)
        if (s.name != QLatin1String("Root Entry"))
            entry(s.name, 2 * (s.name.size() + 1), 2, s.first, s.size);
    if (c.inMiniStream)
        entry(QStringLiteral("Workbook"), 18, 2, c.miniOutOfOrder ? 1 : 0, workbook.size());
    for (const Stream& s : streams)
        f.replace(512 * (1 + qsizetype(s.first)), s.bytes.size(), s.bytes);
    return f;
}

// The whole file: these sheets' workbook in a compound file.
inline QByteArray workbookFile(const std::vector<Sheet>& sheets, const Container& c = {},
                               bool recalculated = false)
{
    return compoundFile(workbookStream(sheets, recalculated), c);
}

} // namespace corvina::test::xls
