// The readers fill the same cells row after row, reusing their strings: rows a caller keeps must
// not change, and a cell a row lacks must read as empty, not as the row before's.
#include "platform/sources/DelimitedTextReader.h"
#include "platform/sources/SourceFixtures.h"
#include "platform/sources/XlsxReader.h"

#include <QFile>
#include <QTemporaryDir>

using namespace corvina::sources;
using namespace corvina::sources::test;

namespace {

QStringList keptRows(SheetSource& reader)
{
    std::vector<std::vector<QVariant>> kept;
    QString error;
    EXPECT_TRUE(reader.readSheet(
        0,
        [&](int, const std::vector<QVariant>& cells) {
            kept.push_back(cells);
            return true;
        },
        &error))
        << error.toStdString();
    QStringList out;
    for (const auto& row : kept) {
        QStringList cells;
        for (const QVariant& v : row)
            cells << cellText(v);
        out << cells.join(u'|');
    }
    return out;
}

} // namespace

TEST(ReaderRows, KeptRowsOfATextFileStayAsTheyWere)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("filas.csv"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Windows-1252: the text is converted before it is split.
    f.write("largo texto uno;b;c\r\nx;;\"dos\"\"\"\r\n\xF1"
            "and\xFA;largo texto dos;\r\n");
    f.close();
    DelimitedTextReader reader(path);
    QString error;
    ASSERT_TRUE(reader.open(&error)) << error.toStdString();
    EXPECT_EQ(keptRows(reader),
              (QStringList{"largo texto uno|b|c", "x|<null>|dos\"", "ñandú|largo texto dos|<null>"}));
}

TEST(ReaderRows, KeptRowsOfAWorkbookStayAndMissingCellsAreEmpty)
{
    XlsxReader reader(fixture(QStringLiteral("huecos.xlsx")));
    QString error;
    ASSERT_TRUE(reader.open(&error)) << error.toStdString();
    EXPECT_EQ(keptRows(reader), (QStringList{"uno|dos|tres", "Piñón & caño", "<null>|<null>|a\nb"}));
}
