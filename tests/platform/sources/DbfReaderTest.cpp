#include "platform/sources/DbfReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace corvina::sources;

namespace {

// A dBase III table of one character field, DESCRIP, holding `texts` as their bytes, with the
// language mark `mark` (0: none, as DOS programs and LibreOffice write it).
QByteArray dbaseTable(const std::vector<QByteArray>& texts, unsigned char mark)
{
    constexpr int kWidth = 40;
    QByteArray b(32, '\0');
    b[0] = 0x03;
    qToLittleEndian(quint32(texts.size()), b.data() + 4);
    qToLittleEndian(quint16(32 + 32 + 1), b.data() + 8);
    qToLittleEndian(quint16(1 + kWidth), b.data() + 10);
    b[29] = static_cast<char>(mark);
    QByteArray field(32, '\0');
    field.replace(0, 7, "DESCRIP");
    field[11] = 'C';
    field[16] = char(kWidth);
    b += field;
    b += '\r';
    for (const QByteArray& t : texts)
        b += ' ' + t.leftJustified(kWidth, ' ', true);
    return b + '\x1a';
}

struct Reading {
    QStringList texts;
    std::vector<SourceNote> notes;
};

Reading readTable(const QByteArray& bytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lista.dbf"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    f.close();
    DbfReader reader(path);
    QString error;
    EXPECT_TRUE(reader.open(&error)) << error.toStdString();
    Reading r;
    EXPECT_TRUE(reader.readSheet(
        0,
        [&](int row, const std::vector<QVariant>& cells) {
            if (row > 1)
                r.texts << cells.at(0).toString();
            return true;
        },
        &error))
        << error.toStdString();
    r.notes = reader.notes();
    return r;
}

struct PageCase {
    const char* name;
    unsigned char mark;
    std::vector<QByteArray> bytes;
    std::vector<const char*> read; // as UTF-8
    const char* note;              // what the note holds; nullptr: no note
};

class UnmarkedTable : public ::testing::TestWithParam<PageCase> {};

// A table that names no code page is read in the page whose reading gives the language's letters
// where they stand; the note says which, and shows a text as it reads there and elsewhere.
TEST_P(UnmarkedTable, ReadsInThePageItsLettersReadIn)
{
    const PageCase& c = GetParam();
    const Reading r = readTable(dbaseTable(c.bytes, c.mark));
    ASSERT_EQ(r.texts.size(), qsizetype(c.read.size()));
    for (std::size_t i = 0; i < c.read.size(); ++i)
        EXPECT_EQ(r.texts.at(qsizetype(i)).toStdString(), c.read[i]);
    if (!c.note) {
        EXPECT_TRUE(r.notes.empty()) << r.notes.front().text.toStdString();
        return;
    }
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_EQ(r.notes.front().kind, SourceNote::Kind::Reading);
    EXPECT_TRUE(r.notes.front().text.contains(QString::fromUtf8(c.note)))
        << r.notes.front().text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Pages, UnmarkedTable,
    ::testing::Values(
        // A DOS program's table (IBM 850): read in Windows-1252 it would say "CA¥O PVC".
        PageCase{"Dos850",
                 0,
                 {"CA\xA5O PVC", "\xA5\x41ND\xE9 DE ADORNO CER\xB5MICO", "Pi\xA4\xA2n de acero", "Tuerca M6"},
                 {"CAÑO PVC", "ÑANDÚ DE ADORNO CERÁMICO", "Piñón de acero", "Tuerca M6"},
                 "La tabla lista.dbf no dice en que pagina de codigos estan escritos sus textos: se leen en "
                 "IBM 850 (DOS), en la que dicen \"CAÑO PVC\" (en Windows-1252 dirian \"CA¥O PVC\")."},
        // An American DOS program's (IBM 437): its Spanish letters are those of 850.
        PageCase{"Dos437",
                 0,
                 {"Tornillo \xA5\x61nd\xA3 ca\xA4o \xAB", "\xA8Qu\x82 precio?"},
                 {"Tornillo Ñandú caño ½", "¿Qué precio?"},
                 "se leen en IBM 850 (DOS)"},
        // A Windows program's, in lower and upper case, with signs Windows texts write: as before.
        PageCase{"Windows1252",
                 0,
                 {"Ca\xF1\x65r\xED"
                  "a",
                  "CA\xD1O 1/2\x94 \x80 12", "Caf\xE9 \xA1OFERTA!", "Pi\xF1\xF3n"},
                 {"Cañería", "CAÑO 1/2” € 12", "Café ¡OFERTA!", "Piñón"},
                 "se leen en Windows-1252, en la que dicen \"Cañería\" (en IBM 850 dirian \"Ca±erÝa\")."},
        // A hard space between words and "¡" where a word begins are no DOS letters.
        PageCase{"Windows1252Signos",
                 0,
                 {"\xA1OFERTA!", "CA\xD1O\xA0PVC"},
                 {"¡OFERTA!", "CAÑO\u00A0PVC"},
                 "se leen en Windows-1252"},
        // Technical signs where they stand: beside a digit, after a unit. Read in Windows-1252 they
        // would say "CODO PVC 90ø 110 MM", "ARENA mü", "RESISTENCIA ñ5%", "TABLA 2ž4".
        PageCase{"SignosTecnicos850",
                 0,
                 {"CODO PVC 90\xF8 110 MM", "ARENA m\xFC",
                  "RESISTENCIA \xF1"
                  "5%",
                  "TABLA 2\x9E"
                  "4"},
                 {"CODO PVC 90° 110 MM", "ARENA m³", "RESISTENCIA ±5%", "TABLA 2×4"},
                 "se leen en IBM 850 (DOS), en la que dicen \"CODO PVC 90° 110 MM\" (en Windows-1252 dirian "
                 "\"CODO PVC 90ø 110 MM\")."},
        // "ü" is Spanish before "e" or "i".
        PageCase{"Dieresis850",
                 0,
                 {"Ping\x81ino de adorno", "CIG\x9A\x45\xA5\x41 DE YESO"},
                 {"Pingüino de adorno", "CIGÜEÑA DE YESO"},
                 "se leen en IBM 850 (DOS)"},
        // A DOS box line (which Windows-1252 reads as "ÍÍÍ...ÄÄÄ") counts for DOS, beside Spanish rows.
        PageCase{
            "Recuadro850",
            0,
            {"CA\xA5O PVC 1/2", QByteArray(15, '\xCD') + QByteArray(15, '\xC4'), "A\xA5O 2000", "PI\xA5ON"},
            {"CAÑO PVC 1/2", "═══════════════───────────────", "AÑO 2000", "PIÑON"},
            "se leen en IBM 850 (DOS)"},
        // A Windows program's technical signs, which DOS pages read as box signs ("90░", "▒5%") or
        // letters ("2Î4"): Windows-1252.
        PageCase{"SignosTecnicos1252",
                 0,
                 {"CODO PVC 90\xB0 110 MM",
                  "RESISTENCIA \xB1"
                  "5%",
                  "TABLA 2\xD7"
                  "4",
                  "CAJA 10 m\xB3"},
                 {"CODO PVC 90° 110 MM", "RESISTENCIA ±5%", "TABLA 2×4", "CAJA 10 m³"},
                 "se leen en Windows-1252, en la que dicen \"CODO PVC 90° 110 MM\" (en IBM 850 dirian \"CODO "
                 "PVC 90░ 110 MM\")."},
        // Texts that tell no page: read as the drivers read them, and the note says so.
        PageCase{
            "SinDecidir",
            0,
            {"CURVA \xF8 LARGA"},
            {"CURVA ø LARGA"},
            "se leen en Windows-1252, en la que dicen \"CURVA ø LARGA\" (en IBM 850 dirian \"CURVA ° "
            "LARGA\"); sus letras y signos no deciden la pagina, y se leen como los leen los controladores "
            "de dBase."},
        PageCase{
            "Utf8", 0, {"CAÑO PVC", "Piñón"}, {"CAÑO PVC", "Piñón"}, "se leen en UTF-8, que es lo que son."},
        // A UTF-8 text its field's width cuts in the middle of a character: UTF-8 still, the text
        // up to that character, and the note names the field.
        PageCase{
            "Utf8Cortada",
            0,
            {"CAÑO PVC", "Arandela de acero inoxidable para el caño"},
            {"CAÑO PVC", "Arandela de acero inoxidable para el ca"},
            "se leen en UTF-8, que es lo que son (el campo DESCRIP del registro 2 termina en medio de un "
            "caracter, que se lee cortado)."},
        // Its only letter past ASCII whole before the cut of the next: UTF-8 still ("PIÑÓN" cut to
        // 5 bytes, in Windows-1252 "PIÃ‘Ã").
        PageCase{
            "Utf8CortadaSola",
            0,
            {"PI\xC3\x91\xC3", "CORONA"},
            {"PIÑ", "CORONA"},
            "se leen en UTF-8, que es lo que son (el campo DESCRIP del registro 1 termina en medio de un "
            "caracter, que se lee cortado)."},
        // A micro sign after a number or before a unit: Windows-1252's "µ" (which IBM 850 reads "Á"),
        // and IBM 850's (which Windows-1252 reads "æ").
        PageCase{"Micro1252",
                 0,
                 {"CAPACITOR 10\xB5"
                  "F 50V",
                  "CAPACITOR 47 \xB5"
                  "F",
                  "FILTRO 5 \xB5m"},
                 {"CAPACITOR 10µF 50V", "CAPACITOR 47 µF", "FILTRO 5 µm"},
                 "se leen en Windows-1252, en la que dicen \"CAPACITOR 10µF 50V\" (en IBM 850 dirian "
                 "\"CAPACITOR 10ÁF 50V\")."},
        PageCase{"Micro850",
                 0,
                 {"CAPACITOR 10\xE6"
                  "F 50V",
                  "FILTRO 5 \xE6m"},
                 {"CAPACITOR 10µF 50V", "FILTRO 5 µm"},
                 "se leen en IBM 850 (DOS), en la que dicen \"CAPACITOR 10µF 50V\" (en Windows-1252 dirian "
                 "\"CAPACITOR 10æF 50V\")."},
        // "Á" that begins a word is a letter, not a micro sign before a unit ("ÁLAMO", "µLAMO").
        PageCase{"MayusculaNoMicro850",
                 0,
                 {"\xB5LAMO", "TABLA DE \xB5RBOL"},
                 {"ÁLAMO", "TABLA DE ÁRBOL"},
                 "se leen en IBM 850 (DOS)"},
        PageCase{"Ascii", 0, {"Tornillo", "Tuerca"}, {"Tornillo", "Tuerca"}, nullptr},
        // A mark of no page the program knows is read by its texts too.
        PageCase{
            "MarcaDesconocida",
            0x68,
            {"CA\xA5O PVC"},
            {"CAÑO PVC"},
            "marca su pagina de codigos con 0x68, que el programa no conoce: sus textos se leen en IBM 850"},
        // A table that names its page is read in it, whatever its texts look like.
        PageCase{"MarcaWindows", 0x03, {"CA\xA5O PVC"}, {"CA¥O PVC"}, nullptr}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

} // namespace
