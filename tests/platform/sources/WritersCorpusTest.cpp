// Text, dBase, .xls and .xlsx files written by other programs (data/escritores/, remade by
// make_writers_corpus.py), each read through the source database as a list's preview and run read
// it, and compared cell by cell with LibreOffice's reading of it (<file>.libreoffice.tsv, read with
// the import options that say what the case's schema.ini says).
//
// Our cell is rendered as text: numbers in their shortest form, dates as yyyy-MM-dd, a date with a
// time as yyyy-MM-dd h:mm:ss and a time of no date as h:mm:ss (as LibreOffice shows them), texts as
// they are. A number of ours is LibreOffice's text when that text reads as the same number with
// "." or with "," as its decimal mark (LibreOffice reads a "," file's "12,50" as a text in its
// en-US settings) and does not start with a zero before a digit (a code's "007" is no 7). With a header, row
// 1 is the table's column names. LibreOffice does not open the dBase tables cut short or with a lying count:
// those are read against what their writer wrote.
//
// Where our reading differs on purpose, the difference is in kDifferences with its reason; every
// other difference fails, naming the case, the cell, ours and LibreOffice's.
#include "platform/sources/SourceDatabase.h"
#include "platform/sources/SourceText.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QVariant>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>

using namespace corvina::sources;

namespace {

QString corpusFolder()
{
    // CORVINA_SOURCE_TEST_DATA has to be a macro that gives a string literal, since the compiler
    // joins it to "/escritores" before QStringLiteral sees it.
    return QStringLiteral(CORVINA_SOURCE_TEST_DATA "/escritores");
}

// Turns a column index counted from 0 into a spreadsheet's letters, so that our cells carry the
// same names as the keys of LibreOffice's reading.
QString columnName(int column)
{
    QString name;
    // The letters have no zero digit, so 1 is taken off before each remainder and each division.
    // For column 27, c starts at 28: 27 % 26 = 1 gives B and 27 / 26 = 1 goes on; then 0 gives A
    // and c ends at 0, for "AB". Letters come out last first, hence the prepend.
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(u'A' + (c - 1) % 26));
    return name;
}

// Undoes the backslash escapes of a field of the .tsv. A cell's own tabs and line ends are escaped
// there because a bare one would split the line, so this runs on a field already split off, not on
// the whole file.
QString unescape(QStringView text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A backslash that ends the text has no character after it to read and stays as it is.
        if (text[i] != u'\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        // Stepping over the escaped character here keeps it from being read twice: in a doubled
        // backslash followed by t, the pair gives one backslash and the t stays a letter.
        const QChar next = text[++i];
        // Past t, n and r, an escaped character stands for itself, which is what turns a doubled
        // backslash into one.
        out += next == u't' ? QChar(u'\t') : next == u'n' ? QChar(u'\n') : next == u'r' ? QChar(u'\r') : next;
    }
    return out;
}

// cell ("B12") -> text
using Cells = std::map<QString, QString>;

// Reads the .tsv beside a case's file into a map by cell name. No file gives nullopt, which is not
// the same as a file with no cells: the test takes nullopt as the sign to compare with kWritten
// instead.
std::optional<Cells> libreOfficeReading(const QString& file)
{
    QFile tsv(file + QStringLiteral(".libreoffice.tsv"));
    if (!tsv.open(QIODevice::ReadOnly))
        return std::nullopt;
    Cells cells;
    // The bytes are read as UTF-8 and cut at line feeds alone; the file is not opened in text
    // mode, so a carriage return before a line feed would stay in the cell's text.
    for (const QString& line : QString::fromUtf8(tsv.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u'\t');
        // The second field is the cell's name and the third its text; the first is not used. Lines
        // with another number of fields are passed over. An empty third field still counts, so a
        // cell shown as empty is compared too.
        if (fields.size() == 3)
            cells[fields[1]] = unescape(fields[2]);
    }
    return cells;
}

// The one rendering of our cells: the comparison, kDifferences and the failure messages go by it,
// so a change of format here changes what the expected texts of kDifferences must say.
QString cellText(const QVariant& v)
{
    // Asked before the type is looked at, because the switch would otherwise show the mark of a
    // formula with no result as a plain value.
    if (isFormulaWithoutValue(v))
        return QStringLiteral("(formula sin valor)");
    switch (v.typeId()) {
    case QMetaType::LongLong:
        return QString::number(v.toLongLong());
    case QMetaType::Double:
        return numberText(v.toDouble());
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // 1899-12-30 is day zero of a spreadsheet's serial dates, so a cell that holds a time
        // alone falls on it and shows no date. H writes the hour without a leading zero: five past
        // eight on that day is "8:05:00", and on 1 March 2024 "2024-03-01 8:05:00".
        return dt.date() == QDate(1899, 12, 30) ? dt.time().toString(QStringLiteral("H:mm:ss"))
                                                : dt.toString(QStringLiteral("yyyy-MM-dd H:mm:ss"));
    }
    default:
        // Texts pass unchanged, and a null value becomes the empty text, which is what a cell
        // outside our rows shows in a failure.
        return v.toString();
    }
}

// Reads LibreOffice's text as a number, or gives nullopt when neither reading takes it.
std::optional<double> numberOf(const QString& text)
{
    bool ok = false;
    const double n = text.trimmed().toDouble(&ok);
    if (ok)
        return n;
    return parseTextNumber(QStringView(text), true);
}

// Decides whether a cell of ours and LibreOffice's text are the same value, from the strictest
// test to the loosest: equal texts, then a date and time, then a number. A cell in kDifferences
// that LibreOffice shows does not come here; its text has to match exactly.
bool same(const QVariant& ours, const QString& theirs)
{
    const QString text = cellText(ours);
    if (text == theirs)
        return true;
    // A date the source database gives back as its text: as LibreOffice shows its cell's format.
    const QDateTime date = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The pattern wants two digits for the hour while LibreOffice shows one where it can: our text
    // "2024-03-01 08:05:00" has to meet "2024-03-01 8:05:00", and "1899-12-30 08:30:00" has to
    // meet "8:30:00".
    if (date.isValid()) {
        const QString time = date.time().toString(QStringLiteral("H:mm:ss"));
        // The answer is final: a text that parses as a date and time does not go on to be compared
        // as a number.
        return theirs == (date.date() == QDate(1899, 12, 30)
                              ? time
                              : date.date().toString(QStringLiteral("yyyy-MM-dd ")) + time);
    }
    // (A text that starts with a zero before a digit is a code: "007" is no 7.)
    static const QRegularExpression code(QStringLiteral("^\\s*0[0-9]"));
    // Only a cell we hold as a number may match by value; a text "12.50" of ours does not pass for
    // "12.5". The pattern lets blanks stand before the zero, and "0" and "0.5" are still numbers,
    // since no digit follows their zero.
    if ((ours.typeId() == QMetaType::LongLong || ours.typeId() == QMetaType::Double) &&
        !code.match(theirs).hasMatch()) {
        const std::optional<double> n = numberOf(theirs);
        // The tolerance is absolute. From about 8.4 million up, neighbouring doubles lie more than
        // 1e-9 apart, so only equal values pass there. That is why long codes are listed in
        // kDifferences: 1.23456789012346e+16 is 32 away from 12345678901234568.
        return n && std::fabs(*n - ours.toDouble()) < 1e-9;
    }
    return false;
}

struct Case {
    // The case's key as well as its folder: kNoRows, kDifferences and kWritten look it up by this
    // name and the test is named after it, so no two cases may share one.
    const char* folder;
    const char* file;
    // The name the statement selects from: the whole file name for a text file, the name without
    // its extension for a dBase table, and the sheet's name with a "$" for a workbook.
    const char* table;
};

// A new case needs its LibreOffice reading beside its file or its records in kWritten, or it
// fails. One whose file has no header must also be named where the test works out its header flag,
// or its column names would be taken for row 1.
const Case kCases[] = {
    {"csv_junto_a_dbf", "lista.csv", "lista.csv"},
    {"csv_oem", "lista.csv", "lista.csv"},
    {"csv_pagina_437", "lista.csv", "lista.csv"},
    {"csv_columnas_texto", "lista.csv", "lista.csv"},
    {"txt_sin_titulos", "lista.txt", "lista.txt"},
    {"txt_ancho_fijo", "lista.txt", "lista.txt"},
    {"csv_erp", "lista.csv", "lista.csv"},
    {"csv_sep", "lista.csv", "lista.csv"},
    {"csv_campo_de_mas", "lista.csv", "lista.csv"},
    {"txt_unicode", "lista.txt", "lista.txt"},
    {"csv_fin_dos", "lista.csv", "lista.csv"},
    {"csv_linea_en_blanco", "lista.csv", "lista.csv"},
    {"dbf_850", "lista.dbf", "lista"},
    {"dbf_437", "lista.dbf", "lista"},
    {"dbf_1252_foxpro", "lista.dbf", "lista"},
    {"dbf_cortada", "lista.dbf", "lista"},
    {"dbf_cuenta_mayor", "lista.dbf", "lista"},
    {"xlsx_escapes_xlsxwriter", "lista.xlsx", "Hoja1$"},
    {"xlsx_errores_lo", "lista.xlsx", "Hoja1$"},
    {"xlsx_formulas_openpyxl", "lista.xlsx", "Hoja1$"},
    {"xlsx_extremos_openpyxl", "lista.xlsx", "Hoja1$"},
    {"xlsx_filas_desordenadas", "lista.xlsx", "Hoja1$"},
    {"csv_schema_unicode", "lista.csv", "lista.csv"},
    {"csv_schema_utf8_bom", "lista.csv", "lista.csv"},
    {"csv_schema_dos_secciones", "lista.csv", "lista.csv"},
    {"dbf_lo_utf8", "lista.dbf", "lista"},
    {"dbf_lo_850", "lista.dbf", "lista"},
    {"xls_biff5_control_gnumeric", "lista.xls", "Hoja1$"},
    {"xls_formula_texto_vacio_lo", "lista.xls", "Hoja1$"},
    {"xlsx_formula_texto_vacio_lo", "lista.xlsx", "Hoja1$"},
    {"xls_formulas_xlwt", "lista.xls", "Hoja1$"},
    {"xlsx_errores_codigo_lo", "lista.xlsx", "Hoja1$"},
    {"xls_errores_codigo_lo", "lista.xls", "Hoja1$"},
    {"xlsx_errores_codigo_openpyxl", "lista.xlsx", "Hoja1$"},
    {"xls_formulas_texto_xlwt", "lista.xls", "Hoja1$"},
    {"xls_getting_data_constantes", "lista.xls", "Hoja1$"},
    {"xls_getting_data_formulas_lo", "lista.xls", "Hoja1$"},
    {"xls_isref_datevalue_lo", "lista.xls", "Hoja1$"},
    {"xlsx_isref_datevalue_lo", "lista.xlsx", "Hoja1$"},
    {"xls_biff5_control_pares_gnumeric", "lista.xls", "Hoja1$"},
    {"xlsx_formula_vacia_xlsxwriter", "lista.xlsx", "Hoja1$"},
    {"xlsx_errores_campos_lo", "lista.xlsx", "Hoja1$"},
    {"xls_errores_campos_lo", "lista.xls", "Hoja1$"},
    {"xls_mas_unario_lo", "lista.xls", "Hoja1$"},
    {"xlsx_mas_unario_lo", "lista.xlsx", "Hoja1$"},
    {"xls_mas_unario_gnumeric", "lista.xls", "Hoja1$"},
    {"xls_iferror_vacio_gnumeric_biff5", "lista.xls", "Hoja1$"},
    {"xls_iferror_vacio_gnumeric_biff8", "lista.xls", "Hoja1$"},
    {"xls_t_vacio_gnumeric_biff5", "lista.xls", "Hoja1$"},
    {"xls_t_vacio_gnumeric_biff8", "lista.xls", "Hoja1$"},
    {"xlsx_formulas_str_vacias", "lista.xlsx", "Hoja1$"},
    {"xlsx_matriz_xlsxwriter", "lista.xlsx", "Hoja1$"},
    {"xlsx_codigos_largos", "lista.xlsx", "Hoja1$"},
    {"xlsx_codigos_largos_openpyxl", "lista.xlsx", "Hoja1$"},
    {"xls_codigos_largos_xlwt", "lista.xls", "Hoja1$"},
    {"xls_biff5_bordes_gnumeric", "lista.xls", "Hoja1$"},
    {"xls_funciones_vacias_lo", "lista.xls", "Hoja1$"},
    {"xlsx_funciones_vacias_lo", "lista.xlsx", "Hoja1$"},
    {"dbf_850_signos", "lista.dbf", "lista"},
    {"dbf_850_recuadro", "lista.dbf", "lista"},
    {"dbf_utf8_cortada", "lista.dbf", "lista"},
    {"xlsx_codigos_largos_lo", "lista.xlsx", "Hoja1$"},
    {"xlsx_codigos_largos_gnumeric", "lista.xlsx", "Hoja1$"},
    {"xls_codigos_quinientos_lo", "lista.xls", "Hoja1$"},
    {"dbf_codigos_largos", "lista.dbf", "lista"},
    {"xlsx_valores_xlsxwriter", "lista.xlsx", "Hoja1$"},
    {"xlsx_matrices_xlsxwriter", "lista.xlsx", "Hoja1$"},
    {"xlsx_nota_vacia_gnumeric", "lista.xlsx", "Hoja1$"},
    {"xlsx_iferror_vacio_gnumeric", "lista.xlsx", "Hoja1$"},
    {"xls_relibre_xlwt", "lista.xls", "Hoja1$"},
    {"xlsx_relibre_xlwt", "lista.xlsx", "Hoja1$"},
    {"xlsx_relibre_ceros", "lista.xlsx", "Hoja1$"},
    {"dbf_1252_micro", "lista.dbf", "lista"},
    {"dbf_850_micro", "lista.dbf", "lista"},
    {"dbf_utf8_pinon", "lista.dbf", "lista"},
};

// Rows of LibreOffice's reading that are none of ours (each row after one is one of ours further
// up), and why.
struct NoRow {
    const char* folder;
    // Counted from 1 in LibreOffice's reading, header included, not in ours.
    int row;
    // For whoever reads the table; the test goes by the folder and the row alone.
    const char* why;
};

// An entry does two things: LibreOffice's cells of that row are not compared, and its later rows
// move up by one against ours. A row listed twice would be taken off twice.
const NoRow kNoRows[] = {
    {"csv_sep", 1,
     "Excel's \"sep=;\" line sets the separator and is no row (LibreOffice 7.4's import, told the "
     "separator, shows it)"},
    {"csv_campo_de_mas", 3, "a record with data past the header's fields is no row: the notes name its line"},
    {"csv_fin_dos", 5, "a final DOS end-of-file byte is no row (LibreOffice shows it as a cell)"},
    {"csv_linea_en_blanco", 5, "a line of blanks is no row (LibreOffice shows its blanks)"},
};

// Cells where ours differs from LibreOffice's reading on purpose: the case, LibreOffice's cell, our
// text there, and why.
struct Difference {
    const char* folder;
    // Named by LibreOffice's row, so in a case that also has an entry in kNoRows the number may be
    // higher than our own row's.
    const char* cell;
    // Written as cellText gives it, with "(formula sin valor)" for a formula that has no result.
    const char* ours;
    const char* why;
};

// Where LibreOffice shows the cell, our text must equal the entry exactly. A listed cell therefore
// fails when our reading changes, even if it comes to agree with LibreOffice, and the entry has to
// be changed or removed with it.
const Difference kDifferences[] = {
    {"csv_columnas_texto", "E2", "01/03/2024",
     "a DateTime column of schema.ini keeps its text (the notes say so); LibreOffice shows its date"},
    {"csv_columnas_texto", "E3", "02/03/2024", "the same"},
    {"dbf_1252_foxpro", "B2", "Tornillo ÑANDÚ caño",
     "the table marks Windows-1252 (0x03), which LibreOffice 7.4 reads as DOS code page 850 in a FoxPro "
     "table"},
    {"dbf_1252_foxpro", "D2", "Nota de Tornillo ÑANDÚ caño",
     "LibreOffice 7.4 shows no memo of a FoxPro table"},
    {"dbf_1252_foxpro", "D3", "Nota de Tuerca M6 zincada", "the same"},
    {"dbf_1252_foxpro", "D4", "Nota de Arandela plana", "the same"},
    {"xlsx_escapes_xlsxwriter", "B2", "Tuerca M6\r\nzincada",
     "_x000D_ is the carriage return xlsxwriter wrote before the line feed; LibreOffice keeps line feeds "
     "alone"},
    {"xlsx_formulas_openpyxl", "C2", "(formula sin valor)",
     "the workbook keeps no result of the formula; LibreOffice computes it, the program computes none"},
    {"xlsx_formulas_openpyxl", "C3", "(formula sin valor)", "the same"},
    {"xlsx_extremos_openpyxl", "C2", "1.797693134862316e+308",
     "past the largest double (openpyxl rounds it up): the text as written, which no amount reads; "
     "LibreOffice shows INF"},
    {"xls_biff5_control_gnumeric", "B4", "Tuerca ÑANDÚ",
     "gnumeric wrote it in UTF-16 under code page 1200; LibreOffice reads it up to its first zero byte"},
    {"xls_formulas_xlwt", "C2", "(formula sin valor)",
     "xlwt keeps no result of its formulas; LibreOffice computes them, the program computes none"},
    {"xls_formulas_xlwt", "D2", "(formula sin valor)", "the same (LibreOffice computes the empty text)"},
    {"xls_formulas_xlwt", "D3", "(formula sin valor)", "the same"},
    {"xls_errores_codigo_lo", "A4", "#REF!",
     "the workbook keeps #REF! as the result of the formula of a deleted row, as LibreOffice computed it "
     "when it saved the file; opening the .xls, LibreOffice 7.4 computes it again and shows #N/A"},
    {"xlsx_errores_codigo_openpyxl", "A9", "(formula sin valor)",
     "openpyxl keeps no result of its formulas; LibreOffice computes them, the program computes none"},
    {"xls_formulas_texto_xlwt", "D2", "(formula sin valor)",
     "xlwt keeps no result of its formulas, also where each could give a text; LibreOffice computes "
     "them, the program computes none"},
    {"xls_formulas_texto_xlwt", "A3", "(formula sin valor)", "the same"},
    {"xls_formulas_texto_xlwt", "D3", "(formula sin valor)", "the same"},
    {"xls_formulas_texto_xlwt", "B4", "(formula sin valor)", "the same"},
    {"xls_getting_data_constantes", "D2", "#GETTING_DATA",
     "the error code 0x2B, which LibreOffice 7.4 does not name (it shows an error of its own)"},
    {"xls_getting_data_constantes", "D3", "#ERROR?",
     "an error code the format does not name: an error still, of no known kind; LibreOffice shows an "
     "error of its own"},
    {"xls_getting_data_constantes", "A4", "#GETTING_DATA", "the same as D2"},
    {"xls_getting_data_constantes", "C5", "#GETTING_DATA", "the same as D2"},
    {"xls_getting_data_formulas_lo", "D2", "#GETTING_DATA",
     "the workbook keeps #GETTING_DATA as the formula's result; opening the .xls, LibreOffice computes "
     "NA() again and shows #N/A"},
    {"xls_getting_data_formulas_lo", "A3", "#GETTING_DATA", "the same"},
    {"xls_getting_data_formulas_lo", "C4", "#GETTING_DATA", "the same"},
    {"xls_biff5_control_pares_gnumeric", "B4", "Привет",
     "gnumeric wrote it in UTF-16 under code page 1200, every second byte 0x04 (no one types such a "
     "text a byte a character); LibreOffice reads it a byte a character"},
    {"xlsx_formula_vacia_xlsxwriter", "C3", "(formula sin valor)",
     "xlsxwriter wrote the formula with an empty value and no type in a workbook marked fullCalcOnLoad: no "
     "result, which LibreOffice computes on opening; the program computes none"},
    {"xlsx_formula_vacia_xlsxwriter", "D4", "(formula sin valor)",
     "the same (LibreOffice computes the empty text)"},
    {"xlsx_matriz_xlsxwriter", "C3", "(formula sin valor)",
     "xlsxwriter's array formula in a workbook marked fullCalcOnLoad: its cells after the first store 0, no "
     "result; LibreOffice computes it, the program computes none"},
    {"xlsx_matriz_xlsxwriter", "C4", "(formula sin valor)", "the same"},
    {"xlsx_formulas_str_vacias", "C2", "(formula sin valor)",
     "a formula D2*2 stored as the empty text (t=\"str\", <v></v>), which it cannot give: no result; "
     "LibreOffice computes it on opening, the program computes none"},
    {"xlsx_formulas_str_vacias", "C3", "(formula sin valor)", "the same, stored <v/>"},
    {"xlsx_formulas_str_vacias", "C4", "(formula sin valor)", "the same, stored with no <v>"},
    {"xlsx_formulas_str_vacias", "C6", "(formula sin valor)", "the same, of a shared formula's second cell"},
    {"xlsx_formulas_str_vacias", "A7", "(formula sin valor)",
     "a code \"V-\"&\"003\" stored as the empty text, which it cannot give: no result"},
    {"xlsx_codigos_largos", "A2", "1.23456789012346e+16",
     "a number written with more digits than a double holds is the double, as a spreadsheet keeps it (a code "
     "of it is refused); the text is our 15 digits' where LibreOffice shows them with an exponent of three"},
    {"xlsx_codigos_largos", "A3", "1.23456789012346e+16", "the same"},
    {"xlsx_codigos_largos_openpyxl", "A2", "1.23456789012346e+16",
     "openpyxl wrote the double 1.234567890123457e+16 for the code (a code of it is refused); the text is "
     "our "
     "15 digits' where LibreOffice shows them with an exponent of three"},
    {"xlsx_codigos_largos_openpyxl", "A3", "1.23456789012346e+16", "the same"},
    {"xls_codigos_largos_xlwt", "A2", "1.23456789012346e+16",
     "the double the workbook holds (a code of it is refused); the text is our 15 digits' where LibreOffice "
     "shows them with an exponent of three"},
    {"xls_codigos_largos_xlwt", "A3", "1.23456789012346e+16", "the same"},
    {"xlsx_codigos_largos_gnumeric", "A2", "1.23456789012346e+16",
     "gnumeric wrote the double's 17 digits, 12345678901234568 for both codes (a code of it is refused); the "
     "text is our 15 digits' where LibreOffice shows them with an exponent of three"},
    {"xlsx_codigos_largos_gnumeric", "A3", "1.23456789012346e+16", "the same"},
    {"xlsx_codigos_largos_gnumeric", "A4", "1.23456789012346e+19",
     "the same, of a code of 20 digits gnumeric wrote 12345678901234567168"},
    {"dbf_codigos_largos", "A2", "12345678901234568",
     "the numeric field holds the double python-dbf wrote for both codes, 12345678901234568 (a code of it is "
     "refused); LibreOffice shows its 15 digits"},
    {"dbf_codigos_largos", "A3", "12345678901234568", "the same"},
    {"xlsx_valores_xlsxwriter", "C5", "(formula sin valor)",
     "xlsxwriter's 0 in a workbook marked fullCalcOnLoad is the value it writes where its author gave none: "
     "no result; LibreOffice 7.4 shows that 0"},
    {"xlsx_valores_xlsxwriter", "C6", "(formula sin valor)",
     "the same, of E6*2 (LibreOffice shows 0, not 12)"},
    {"xlsx_valores_xlsxwriter", "A7", "(formula sin valor)",
     "the number 5 its author gave \"X\"&\"1\", which can only give a text: no result; LibreOffice shows the "
     "5"},
    {"xlsx_matrices_xlsxwriter", "C6", "(formula sin valor)",
     "a one-cell array its author gave 0, xlsxwriter's placeholder, in a workbook marked fullCalcOnLoad: no "
     "result; LibreOffice computes it, the program computes none"},
    {"xlsx_matrices_xlsxwriter", "C12", "(formula sin valor)",
     "a cell after the first of an array, where xlsxwriter stores 0: no result (the tenth array of its "
     "column, as the first)"},
    {"xlsx_matrices_xlsxwriter", "C13", "(formula sin valor)", "the same"},
    {"xlsx_iferror_vacio_gnumeric", "D2", "(formula sin valor)",
     "gnumeric writes a formula whose result is the empty text with no value, and no formula of this "
     "workbook stores one: nothing in the file says it computed them; LibreOffice computes them, the program "
     "computes none"},
    {"xlsx_iferror_vacio_gnumeric", "D3", "(formula sin valor)", "the same"},
    {"xlsx_iferror_vacio_gnumeric", "D4", "(formula sin valor)", "the same"},
    {"xls_relibre_xlwt", "A2", "(formula sin valor)",
     "LibreOffice's .xls keeps the number 0 in place of a text result, which \"XR-001\"&\"\" cannot give: no "
     "result; LibreOffice computes the formula again on opening"},
    {"xls_relibre_xlwt", "B2", "(formula sin valor)", "the same, of UPPER(\"tuerca de texto\")"},
    {"xlsx_relibre_ceros", "A2", "(formula sin valor)",
     "the number 0 kept in place of a text result, which \"XR-001\"&\"\" cannot give: no result; LibreOffice "
     "7.4 shows the 0"},
    {"xlsx_relibre_ceros", "B2", "(formula sin valor)", "the same, of UPPER(\"tuerca de texto\")"},
    {"dbf_1252_micro", "B2", "CAPACITOR 10µF 50V",
     "the table marks no code page and its micro signs stand after a number or before a unit: Windows-1252 "
     "(the "
     "notes say so); LibreOffice 7.4 reads a table of no mark in code page 850"},
    {"dbf_1252_micro", "B3", "CAPACITOR 47 µF", "the same"},
    {"dbf_1252_micro", "B4", "FILTRO 5 µm", "the same"},
    {"dbf_utf8_pinon", "B2", "PIÑ",
     "the field's width cuts \"PIÑÓN\" in the middle of its \"Ó\": UTF-8 still, by the whole \"Ñ\" before "
     "it, and "
     "the text ends before the cut (the notes say so); LibreOffice shows a replacement character"},
    {"dbf_utf8_cortada", "B4", "Arandela de acero inoxidable para el ca",
     "the field's width cuts its last character in the middle: the text ends before it (the notes say so); "
     "LibreOffice shows a replacement character"},
};

// Finds the entry for a cell of a case, or null when none is listed. The pointer is into the
// constant table, so it stays valid and the caller does not own it.
const Difference* difference(const QString& folder, const QString& cell)
{
    for (const Difference& d : kDifferences) {
        if (folder == QLatin1String(d.folder) && cell == QLatin1String(d.cell))
            return &d;
    }
    return nullptr;
}

// Our row (1-based, the header's included) of LibreOffice's row; 0 when it is none of ours.
int ourRow(const QString& folder, int row)
{
    // Counts the left-out rows that stand above the one asked for. In csv_campo_de_mas, where row
    // 3 is none of ours, row 2 stays 2, row 3 gives 0 and row 4 becomes 3.
    int skipped = 0;
    for (const NoRow& n : kNoRows) {
        // Entries further down do not move this row. As every entry is looked at, the table needs
        // no order.
        if (folder != QLatin1String(n.folder) || n.row > row)
            continue;
        if (n.row == row)
            return 0;
        ++skipped;
    }
    return row - skipped;
}

// What the writers of the two dBase tables LibreOffice does not open wrote: the records that are
// there whole.
const std::map<QString, std::vector<QStringList>> kWritten = {
    {QStringLiteral("dbf_cortada"),
     {{"A-001", "Tornillo ÑANDÚ caño", "12.5"}, {"A-002", "Tuerca M6 zincada", "3.75"}}},
    {QStringLiteral("dbf_cuenta_mayor"),
     {{"A-001", "Tornillo ÑANDÚ caño", "12.5"},
      {"A-002", "Tuerca M6 zincada", "3.75"},
      {"A-003", "Arandela plana", "1234.5"}}},
};

// Holds no state; it only ties the test to its parameter, so that each case runs, and fails, as a
// test of its own.
class WritersCorpus : public ::testing::TestWithParam<Case> {};

// Compares in both directions. Each cell of LibreOffice's reading is looked up in our rows, then
// what is left of ours must be a listed difference. The first pass alone would miss a cell that we
// read and LibreOffice does not show.
TEST_P(WritersCorpus, ReadsAsLibreOfficeOrAsItsWriterMeantIt)
{
    const Case& c = GetParam();
    const QString folder = QLatin1String(c.folder);
    const QString path = corpusFolder() + u'/' + folder + u'/' + QLatin1String(c.file);
    SourceDatabase db;
    ASSERT_TRUE(db.openFile(path)) << db.lastError().toStdString();
    SourceResult result;
    // The brackets are needed for names with a point or a "$", such as lista.csv and Hoja1$. The
    // rows are matched by position afterwards, so the statement must give them in the file's
    // order.
    ASSERT_TRUE(db.query(QStringLiteral("SELECT * FROM [%1]").arg(QLatin1String(c.table)), &result))
        << db.lastError().toStdString();
    // The header's names as row 1, when the file has a header.
    const bool header =
        folder != QLatin1String("txt_sin_titulos") && folder != QLatin1String("txt_ancho_fijo");
    // Our rows as a sheet would number them, rows[0] being our row 1: the column names when there
    // is a header, otherwise the first record.
    std::vector<std::vector<QVariant>> rows;
    if (header) {
        std::vector<QVariant> names;
        for (const QString& name : result.columns)
            names.emplace_back(name);
        rows.push_back(names);
    }
    rows.insert(rows.end(), result.rows.begin(), result.rows.end());

    const std::optional<Cells> reading = libreOfficeReading(path);
    if (!reading) {
        const auto written = kWritten.find(folder);
        // Any other case with no reading fails here instead of passing without a comparison.
        ASSERT_NE(written, kWritten.end()) << "no reading of LibreOffice beside " << c.folder;
        // Must stop the test when the counts differ, since the loop below uses one index for both
        // lists. The header is not counted, as kWritten holds records only.
        ASSERT_EQ(result.rows.size(), written->second.size());
        for (size_t r = 0; r < result.rows.size(); ++r) {
            // Runs over the fields listed in kWritten, so further columns of ours are not
            // compared.
            for (qsizetype k = 0; k < written->second[r].size(); ++k)
                EXPECT_TRUE(same(result.rows[r][size_t(k)], written->second[r][k]))
                    << c.folder << " row " << r + 1 << ": "
                    << cellText(result.rows[r][size_t(k)]).toStdString();
        }
        return;
    }
    // Ours by LibreOffice's cell names, each compared once.
    Cells ours;
    int theirsRow = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        // Moves on to the next LibreOffice row that is one of ours. In csv_sep, row 1 is left out,
        // so our first row gets number 2 and its cells are named A2, B2 and so on.
        do
            ++theirsRow;
        while (ourRow(folder, theirsRow) == 0);
        for (size_t k = 0; k < rows[r].size(); ++k) {
            // A null cell is left out, so LibreOffice need not show it. An empty text that is not
            // null stays in, and has to be found in LibreOffice's reading or in kDifferences.
            if (!rows[r][k].isNull())
                ours[columnName(int(k)) + QString::number(theirsRow)] = cellText(rows[r][k]);
        }
    }
    const bool dbase = QLatin1String(c.file).endsWith(QLatin1String(".dbf"));
    for (const auto& [cell, theirs] : *reading) {
        // Taken off before any of the skips below, so that what remains in the end is only what
        // LibreOffice has no cell for.
        ours.erase(cell);
        // The first digit splits the name: "AB12" gives the letters "AB" and the row 12.
        const qsizetype digits = cell.indexOf(QRegularExpression(QStringLiteral("[0-9]")));
        const int row = cell.mid(digits).toInt();
        // Used directly as an index into a row, so it has to count from 0 as columnName does.
        const int column = columnIndexFromLetters(QStringView(cell).left(digits));
        const int mine = ourRow(folder, row);
        if (mine == 0)
            continue;
        // A cell outside our rows or columns becomes a null value, so a text that only LibreOffice
        // shows ends in a failed comparison and not in a read past the end.
        const QVariant value =
            size_t(mine - 1) < rows.size() && size_t(column) < rows[size_t(mine - 1)].size()
                ? rows[size_t(mine - 1)][size_t(column)]
                : QVariant();
        // A listed cell is held to the entry's text, without the leeway that same() gives to dates
        // and numbers.
        if (const Difference* known = difference(folder, cell)) {
            EXPECT_EQ(cellText(value).toStdString(), known->ours) << c.folder << " " << cell.toStdString();
            continue;
        }
        // LibreOffice shows a dBase field's name with its type and size ("CODIGO,C,10").
        const QString shown = dbase && row == 1 ? theirs.section(u',', 0, 0) : theirs;
        // An EXPECT and not an ASSERT, so that one run lists every cell of the case that differs.
        EXPECT_TRUE(same(value, shown))
            << c.folder << " " << cell.toStdString() << ": ours \"" << cellText(value).toStdString()
            << "\", LibreOffice's \"" << theirs.toStdString() << "\"";
    }
    // Nothing of ours that LibreOffice does not show, but the differences named.
    for (const auto& [cell, text] : ours) {
        // Cells in rows or columns that LibreOffice leaves empty end up here; they pass only when
        // kDifferences names them.
        if (!difference(folder, cell))
            ADD_FAILURE() << c.folder << " " << cell.toStdString() << ": ours \"" << text.toStdString()
                          << "\", none in LibreOffice's reading";
    }
}

// GoogleTest accepts only letters, digits and underscores in a parameter's name and wants each
// name once, so the corpus folders have to be named that way.
std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.folder;
}

INSTANTIATE_TEST_SUITE_P(Escritores, WritersCorpus, ::testing::ValuesIn(kCases), caseName);

} // namespace
