#pragma once
// Text of source files: the Windows code page that old files are written in, UTF-8 detection, and
// numbers written as text.

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QVariant>
#include <array>
#include <memory>
#include <optional>

namespace corvina::sources {

QString decodeWindows1252(const char* data, qsizetype size);
inline QString decodeWindows1252(const QByteArray& bytes)
{
    return decodeWindows1252(bytes.constData(), bytes.size());
}

// The name the text codecs know a Windows or DOS code page by ("cp850", "windows-1252", "UTF-16LE"
// for 1200); nullopt for a page the program does not read.
std::optional<QString> codePageName(int page);

// Text written in one code page. A page of one byte a character goes through a table of its 256
// characters, made once; the others (UTF-16, the East Asian pages of one or two bytes) through the
// codec. Bytes the page has no character for read as the replacement character.
class CodePageText {
public:
    // `page` is one codePageName() knows.
    explicit CodePageText(int page);
    int page() const { return m_page; }
    bool singleByte() const { return m_singleByte; }
    // One piece of text on its own (a dBase field, a memo).
    QString decode(const char* data, qsizetype size) const;
    // The next block of a text that comes in blocks, as UTF-8 into `out`, which has room for three
    // times `size` bytes and 4 more; the bytes written. A character that the block's end cuts is
    // written with the next block (`last`: no block follows).
    qsizetype toUtf8(const char* data, qsizetype size, char* out, bool last);

private:
    int m_page;
    bool m_singleByte = false;
    std::array<char16_t, 256> m_table{};
    std::unique_ptr<QStringDecoder> m_stream; // the blocks' codec, which keeps what a block's end cuts
    QString m_pendingHigh;                    // a surrogate the last block ended with
};

// A hint that a large buffer about to be written from start to end should use large pages
// (thousands fewer page faults); nothing changes when the system does not take it.
void adviseLargeBuffer(void* buffer, qsizetype bytes);

// Windows-1252 bytes as UTF-8.
QByteArray windows1252ToUtf8(const char* data, qsizetype size);
// The same into `out`, which has room for three times `size` bytes; the bytes written.
qsizetype windows1252ToUtf8(const char* data, qsizetype size, char* out);

// Whether the bytes are valid UTF-8 (plain ASCII is).
bool isValidUtf8(const char* data, qsizetype size);
// The bytes decoded as UTF-8 in one pass; nullopt when they are not valid UTF-8.
std::optional<QString> decodeUtf8Strict(const char* data, qsizetype size);

// A number written in a text source in the form its text driver typed a column by (decimal mark
// ',' when decimalComma, else '.'), strictly (ado::decimal::sourceForm): the other mark only groups
// thousands, so with decimalComma "1.234" is 1234 while "12.50", "10.10" and "1.5" are no number
// and their column stays text. Blanks around are allowed. Anything else, or more than 64
// characters, is not a number.
std::optional<double> parseTextNumber(QStringView text, bool decimalComma);
// The same for UTF-8 text.
std::optional<double> parseTextNumber(QByteArrayView utf8, bool decimalComma);

// A text cell of a column the text driver typed as numbers (every cell of it is a number in the
// file's form, or schema.ini declares it one): the number it holds, read as parseTextNumber reads
// it; nullopt when it holds none, and for a whole number of more digits than a double holds
// exactly ("9007199254740993"), which stays the text the file wrote.
std::optional<double> typedTextNumber(QByteArrayView utf8, bool decimalComma);

// The number a text begins with, as the file drivers' Val reads it: blanks, a sign, digits with
// "." as the decimal mark and an exponent ("21%" 21, "12.5abc" 12.5, "3e2" 300), whatever follows.
// nullopt for a text that begins with no number, and for one whose number goes on with a comma
// decimal ("12,5", "1.234,50"): that is no number Val would read as its writer meant.
std::optional<double> leadingNumber(QStringView text);

// The text of a number where a code or a text is made of it: every digit a double holds, never an
// exponent. A whole number in all its digits ("10000000000000000"); another in its 15 significant
// digits, as the family's programs wrote such a code ("10.1", "0.00001"). From 10^21 on, which no
// code nor price reaches, its 15 significant digits with an exponent ("1e+300"). `decimalMark` is
// the mark it is written with.
QString numberAsText(double value, QChar decimalMark = QLatin1Char('.'));

// A source cell as the text of a code (a supplier's code, a bar code, an article's own code): a
// text as it stands, a number by numberAsText, a truth value as 1 or 0, "" for an empty cell.
QString codeText(const QVariant& cell);

// Whether a code cell is a number that does not hold the code its author typed: one of more than
// 15 significant digits, or of 10^15 or more. A spreadsheet's number keeps 15 digits, and what a
// file holds past them is not what its author typed (LibreOffice keeps 12345678901234567 as
// 12345678901234600, a double as 12345678901234568; 12345678901234500 and 12345678901234501 are
// one double), so the code read would be one nobody wrote, and two codes could read as one
// article. A number of a dBase table, an .xls or an .xlsx alike; a text keeps its digits, and so
// does a text file's cell typed as a number, which comes with the text the file wrote (`written`,
// SourceDatabase::rowWrittenText).
bool codeNumberLosesDigits(const QVariant& cell, const QString& written = QString());

// A number that is whole and within the range where every integer is exact (below 9e15 either
// way), as that integer; nullopt otherwise (NaN and the infinities included). The range is
// checked before the conversion, which is undefined for a double past qint64.
std::optional<qint64> wholeNumber(double value);

// Sets a cell to the UTF-8 text, reusing the string the cell already holds when no one else
// shares it (a reader that fills the same cells row after row then allocates almost nothing).
void assignUtf8(QVariant& cell, const char* data, qsizetype size);

// The shortest text of a number ("12", "12.5", "-0.25").
QString numberText(double value);

// An Excel column name ("A", "AB") to its 0-based index; -1 when not one.
int columnIndexFromLetters(QStringView letters);
// A cell reference "B12" into 0-based column and 1-based row; false when not one.
bool parseCellReference(QStringView ref, int* column, int* row);

// The messages of a source file that does not exist or cannot be read (locked, no permission).
QString missingFileMessage(const QString& path);
QString unreadableFileMessage(const QString& path);
// The first `bytes` bytes of an existing file that can be read; nullopt and the message otherwise.
std::optional<QByteArray> readFileHead(const QString& path, qint64 bytes, QString* error);

} // namespace corvina::sources
