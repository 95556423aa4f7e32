// A text source is read in blocks: whatever the block size, the rows, the columns found to be
// numbers and the errors are those of the whole text split at once.
#include "platform/sources/DelimitedTextReader.h"
#include "platform/sources/SourceText.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace corvina::sources;

namespace {

enum class Bytes { Utf8, Utf8WithFaults, Windows1252 };

struct Reading {
    QStringList rows; // "line:field|field"
    QString error;
};

// UTF-8 as it stands: a U+FEFF that starts a field is a character of it (QString::fromUtf8 would
// drop it).
QString utf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder(bytes);
}

QString rowText(int line, const std::vector<QByteArrayView>& fields)
{
    QStringList parts;
    for (QByteArrayView f : fields)
        parts << utf8(f);
    return QString::number(line) + u':' + parts.join(u'|');
}

// Writes `bytes` as the whole of the file at `path`.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

Reading readInBlocks(const QString& path, qsizetype block, const ReadLimits& limits = ReadLimits())
{
    DelimitedTextReader reader(path);
    reader.setBlockBytes(block);
    reader.setLimits(limits);
    Reading r;
    if (!reader.open(&r.error))
        return r;
    reader.readTextRows(
        0,
        [&](int row, const std::vector<QByteArrayView>& cells) {
            r.rows << rowText(row, cells);
            return true;
        },
        &r.error);
    return r;
}

// A reading within record budgets: `rows` rows and no error, or the error that names `error`.
void expectBudget(const Reading& r, const char* name, qsizetype block, int rows, const char* error)
{
    if (!error) {
        EXPECT_TRUE(r.error.isEmpty()) << name << " " << block << ": " << r.error.toStdString();
        EXPECT_EQ(r.rows.size(), rows) << name << " " << block;
    } else {
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(error)))
            << name << " " << block << ": " << r.error.toStdString();
    }
}

// The rows of the whole text converted and split in one piece (rows numbered as the reader does).
Reading readWhole(const QByteArray& file, Bytes bytes, char separator)
{
    QByteArray raw = file;
    if (raw.startsWith("\xEF\xBB\xBF"))
        raw.remove(0, 3);
    const QByteArray text = bytes == Bytes::Utf8          ? raw
                            : bytes == Bytes::Windows1252 ? windows1252ToUtf8(raw.constData(), raw.size())
                                                          : utf8(raw).toUtf8();
    Reading r;
    int row = 0;
    parseDelimitedUtf8(
        text, separator, 16 * 1024 * 1024,
        [&](const std::vector<QByteArrayView>& fields, const std::vector<bool>&, int) {
            r.rows << rowText(++row, fields);
            return true;
        },
        &r.error);
    return r;
}

struct Case {
    const char* name;
    QByteArray bytes;
    Bytes kind;
    char separator;
};

QByteArray largeFile()
{
    // Rows of every shape, past many blocks: quoted separators and line breaks, doubled quotes,
    // characters of two, three and four bytes, empty fields, CR LF and LF.
    QByteArray out = "\xEF\xBB\xBF"
                     "CODIGO;DESCRIPCION;PRECIO\r\n";
    for (int k = 0; k < 400; ++k) {
        out += "A" + QByteArray::number(k) + ";";
        switch (k % 5) {
        case 0:
            out += "\"ca\xC3\xB1o; \"\"largo\"\"\r\nde acero\"";
            break;
        case 1:
            out += "\xE2\x82\xAC precio \xF0\x9F\x98\x80";
            break;
        case 2:
            out += "";
            break;
        case 3:
            out += "\"\"\"\"";
            break;
        default:
            out += "\"x\"y";
        }
        out += ";" + QByteArray::number(k * 3) + "," + QByteArray::number(k % 100) + (k % 2 ? "\n" : "\r\n");
    }
    return out;
}

} // namespace

TEST(DelimitedStream, EveryBlockSizeGivesTheRowsOfTheWholeText)
{
    const Case cases[] = {
        {"bom_crlf",
         "\xEF\xBB\xBF"
         "cod;desc;precio\r\nP1;\"Pi\xC3\xB1\xC3\xB3n\r\nde \"\"acero\"\"\";1,5\r\n\r\n"
         "P2;\xE2\x82\xAC y \xF0\x9F\x98\x80;2\r\nP3;;3",
         Bytes::Utf8, ';'},
        {"ventanas", "cod;desc;precio\r\nP1;Pi\xF1\xF3n \x80;1,5\r\"P2\";\"a;b\r\nc\";7\rP3;x;8\r",
         Bytes::Windows1252, ';'},
        {"fallas",
         "\xEF\xBB\xBF"
         "cod,desc\nP1,ca\xF1o \xE2\x82\nP2,\xC3\nP3,\xF0\x9F\x98 \xE2\x82\xAC\n",
         Bytes::Utf8WithFaults, ','},
        {"final", "a\tb\tc\n1\t2\t\n\n3\t\"4\"\"\"\t", Bytes::Utf8, '\t'},
        // U+FEFF inside the text is a character like any other, wherever a block starts.
        {"feff",
         "\xEF\xBB\xBF"
         "cod,desc\n\xEF\xBB\xBFP1,x\xFF\n\xEF\xBB\xBFP2,\xEF\xBB\xBF\xEF\xBB\xBFy\nP3,z\xEF\xBB\xBF\n",
         Bytes::Utf8WithFaults, ','},
        {"grande", largeFile(), Bytes::Utf8, ';'},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".csv"));
        ASSERT_TRUE(writeFile(path, c.bytes)) << c.name;
        const Reading whole = readWhole(c.bytes, c.kind, c.separator);
        ASSERT_TRUE(whole.error.isEmpty()) << c.name << ": " << whole.error.toStdString();
        ASSERT_GE(whole.rows.size(), 3) << c.name;
        const Reading reference = readInBlocks(path, 1024 * 1024);
        EXPECT_TRUE(reference.error.isEmpty()) << c.name << ": " << reference.error.toStdString();
        EXPECT_EQ(reference.rows, whole.rows) << c.name;
        for (qsizetype block : {1, 2, 3, 4, 5, 7, 64, 1000}) {
            const Reading r = readInBlocks(path, block);
            EXPECT_TRUE(r.error.isEmpty()) << c.name << " " << block << ": " << r.error.toStdString();
            EXPECT_EQ(r.rows, whole.rows) << c.name << " " << block;
        }
    }
}

TEST(DelimitedStream, BadFilesFailAlikeWhateverTheBlockSize)
{
    struct Bad {
        const char* name;
        QByteArray bytes;
        const char* error;
    };
    const Bad cases[] = {
        {"comillas", "a;b\r\n1;2\r\n\r\n3;\"abierta\r\n4;5\r\n", "linea 4 tiene comillas sin cerrar"},
        // (Its fields past the header's would only reject the record: the quote it leaves open
        // breaks the file.)
        {"sin_fin", "a;b\n1;2;3;\"" + QByteArray(3000, 'x'),
         "El registro de la linea 2 tiene comillas sin cerrar"},
        {"nulo",
         QByteArray("a;b\n1;\0"
                    "2\n",
                    9),
         "no es un archivo de texto delimitado"},
    };
    QTemporaryDir dir;
    for (const Bad& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".csv"));
        ASSERT_TRUE(writeFile(path, c.bytes)) << c.name;
        for (qsizetype block : {1, 2, 3, 4, 5, 1024 * 1024}) {
            const Reading r = readInBlocks(path, block);
            EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.error)))
                << c.name << " " << block << ": " << r.error.toStdString();
        }
    }
}

// How other programs write their text files, each read alike whatever the block size: the
// rows, and the records that are no rows (their notes).
TEST(DelimitedStream, OtherWritersFormsReadAlikeWhateverTheBlockSize)
{
    const auto utf16 = [](const QString& text) {
        return QByteArray("\xFF\xFE") +
               QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    };
    const struct {
        const char* name;
        const char* schemaIni; // its section, when the case has one
        QByteArray bytes;
        QStringList rows;
        std::vector<int> rejected; // the lines of the records that are no rows
    } cases[] = {
        {"sep.csv", nullptr, "sep=|\r\nA|B\r\n1|2\r\n", {"1:A|B", "2:1|2"}, {}},
        {"erp.csv", nullptr, "A;B\r\n1;2;\r\n3;4;;\r\n", {"1:A|B", "2:1|2", "3:3|4"}, {}},
        {"desparejo.csv",
         nullptr,
         "A;B\n1;2\n3;4;5\n\"6\n\";7;;\"x\"\n8;9\n",
         {"1:A|B", "2:1|2", "3:8|9"},
         {3, 4}},
        {"dos.csv", nullptr, "A;B\r\n1;2\r\n\x1A", {"1:A|B", "2:1|2"}, {}},
        {"dos_sin_fin_de_linea.csv", nullptr, "A;B\r\n1;2\x1A", {"1:A|B", "2:1|2"}, {}},
        {"blancos.csv", nullptr, "A;B\r\n1;2\r\n \t \r\n3;4\r\n   ", {"1:A|B", "2:1|2", "3:3|4"}, {}},
        {"unicode.txt",
         nullptr,
         utf16(QStringLiteral("A\tB\r\n1\t\u00d1and\u00fa \U0001F600\r\n")),
         {"1:A|B", QStringLiteral("2:1|\u00d1and\u00fa \U0001F600")},
         {}},
        {"unicode_sep.txt",
         nullptr,
         utf16(QStringLiteral("sep=;\r\nA;B\r\n1;2\r\n")),
         {"1:A|B", "2:1|2"},
         {}},
        {"oem.csv",
         "CharacterSet=OEM",
         "A;B\r\n1;Tornillo \xA5"
         "AND\xE9 ca\xA4o\r\n",
         {"1:A|B", QStringLiteral("2:1|Tornillo \u00d1AND\u00da ca\u00f1o")},
         {}},
        {"unicode_sin_bom.txt",
         "CharacterSet=Unicode",
         utf16(QStringLiteral("A;B\r\n1;\u00f1\r\n")).mid(2),
         {"1:A|B", QStringLiteral("2:1|\u00f1")},
         {}},
        {"fija.txt",
         "Format=FixedLength\r\nColNameHeader=False\r\nCol1=A Text Width 3\r\nCol2=B Double Width 5",
         "ab 1,25\r\n\xC3\xB1\xC3\xB1x  2,5\r\nz\r\n   \r\n",
         {"1:ab|1,25", QStringLiteral("2:\u00f1\u00f1x|2,5"), "3:z|"},
         {}},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const QString folder = dir.filePath(QString::fromLatin1(c.name).section(u'.', 0, 0));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + u'/' + QString::fromLatin1(c.name);
        ASSERT_TRUE(writeFile(path, c.bytes)) << c.name;
        if (c.schemaIni) {
            ASSERT_TRUE(writeFile(folder + QStringLiteral("/schema.ini"),
                                  QByteArray("[") + c.name + "]\r\n" + c.schemaIni + "\r\n"));
        }
        for (qsizetype block : {1, 2, 3, 4, 5, 7, 64, 1024 * 1024}) {
            DelimitedTextReader reader(path);
            reader.setBlockBytes(block);
            QString error;
            ASSERT_TRUE(reader.open(&error)) << c.name << " " << block << ": " << error.toStdString();
            QStringList rows;
            ASSERT_TRUE(reader.readTextRows(
                0,
                [&](int row, const std::vector<QByteArrayView>& cells) {
                    rows << rowText(row, cells);
                    return true;
                },
                &error))
                << c.name << " " << block << ": " << error.toStdString();
            EXPECT_EQ(rows, c.rows) << c.name << " " << block;
            std::vector<int> rejected;
            for (const SourceNote& n : reader.notes()) {
                if (n.kind == SourceNote::Kind::RejectedRecord)
                    rejected.push_back(n.line);
            }
            EXPECT_EQ(rejected, c.rejected) << c.name << " " << block;
        }
    }
}

TEST(DelimitedStream, RecordsHaveABudgetOfFieldsAndBytesCheckedWhileTheyAreRead)
{
    QTemporaryDir dir;
    ReadLimits limits;
    limits.maxCellBytes = limits.maxRecordBytes = 1024 * 1024;
    limits.maxRecordFields = 4;
    const QByteArray field(600 * 1024, 'v');
    const struct {
        const char* name;
        QByteArray bytes;
        const char* error;
    } cases[] = {
        {"ancho", "a;b;c;d;e\n1;2;3;4;5\n", "La linea 1 del archivo ancho.csv tiene mas de 4 campos"},
        {"largo", "a;b;c\n" + field + ';' + field + ';' + field + '\n',
         "El registro de la linea 2 del archivo largo.csv supera el tamano maximo de 1 MB"},
        {"justo", "a;b;c;d\n" + field + ";1;2;3\n", nullptr},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".csv"));
        ASSERT_TRUE(writeFile(path, c.bytes)) << c.name;
        for (qsizetype block : {1000, 64 * 1024, 1024 * 1024})
            expectBudget(readInBlocks(path, block, limits), c.name, block, 2, c.error);
    }
}

TEST(DelimitedStream, RecordBudgetsAndTheirMessagesDoNotDependOnWhereTheBlocksEnd)
{
    QTemporaryDir dir;
    ReadLimits limits;
    limits.maxCellBytes = limits.maxRecordBytes = 32;
    const QByteArray exact = QByteArray(15, 'x') + ';' + QByteArray(16, 'y'); // 32 bytes
    const struct {
        const char* name;
        QByteArray bytes;
        const char* error; // null: read whole, 3 rows
    } cases[] = {
        // Exactly the budget, then CR LF: a block may end between the CR and the LF.
        {"justo", "a;b\r\n" + exact + "\r\n1;2\r\n", nullptr},
        {"justo con fallas",
         "\xEF\xBB\xBF"
         "a;b\r\n" +
             exact + "\r\n1;\xFF\r\n",
         nullptr},
        {"pasado", "a;b\r\n" + exact + "z\r\n1;2\r\n",
         "El registro de la linea 2 del archivo pasado.csv supera"},
        // A record that starts on line 2 and passes the budget on line 3, in a text with faults.
        {"linea del registro",
         "\xEF\xBB\xBF"
         "a;b\n\"1\n2\";" +
             QByteArray(40, char(0xFF)) + "\n",
         "de la linea 2"},
        // A run of bytes that are no UTF-8 is refused at the field's limit, not decoded whole first.
        {"sin fin de fallas",
         "\xEF\xBB\xBF"
         "a;b\n1;" +
             QByteArray(400, char(0xFF)) + "\n",
         "de la linea 2"},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".csv"));
        ASSERT_TRUE(writeFile(path, c.bytes)) << c.name;
        for (qsizetype block = 1; block <= c.bytes.size() + 1; ++block) {
            const Reading r = readInBlocks(path, block, limits);
            expectBudget(r, c.name, block, 3, c.error);
            if (c.error) {
                EXPECT_TRUE(r.error.contains(QStringLiteral("supera el tamano maximo")))
                    << c.name << " " << block;
            }
        }
    }
}

TEST(DelimitedStream, FileRewrittenBetweenReadingsIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lista.csv"));
    ASSERT_TRUE(writeFile(path, "a;b\n1;2\n"));
    DelimitedTextReader reader(path);
    QString error;
    ASSERT_TRUE(reader.open(&error)) << error.toStdString();
    // Columns found to be numbers on one reading would take the text of another file.
    ASSERT_TRUE(writeFile(path, "a;b\n1;2\nx;y\n"));
    const bool ok = reader.readTextRows(
        0, [](int, const std::vector<QByteArrayView>&) { return true; }, &error);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(error.contains(QStringLiteral("cambio mientras se leia"))) << error.toStdString();
}
