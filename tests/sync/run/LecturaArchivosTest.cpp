// Supplier files as their writers meant them, through the real run: text files in other code
// pages, with schema.ini's columns and widths, Excel's "sep=" line and "Texto Unicode", rows an
// ERP ends in ";", a stray field, DOS endings, schema.ini in UTF-16 or with a byte-order mark or
// with two sections for the file; dBase tables marked with their code page, marked with none, cut
// short or with a lying count; .xlsx escapes, error values, formulas without results, the largest
// double and rows out of order; .xls formulas whose result is the empty text (also of ISREF and
// DATEVALUE), xlwt's formulas without results (also where each could give a text), xlsxwriter's
// formulas with an empty value, #GETTING_DATA and an unknown error code, error values in a
// category, a family, a unit, a tax rate and a margin, and Excel 5/95 texts holding a control
// character, also in every second place. Each file is in
// tests/platform/sources/data/escritores/, written by the program its folder names
// (make_writers_corpus.py).

#include "sync/run/Sincronizacion.h"

#include "common/ConfiguracionFixture.h"
#include "platform/sources/SourceText.h"
#include "support/RecordingDesktopOpener.h"
#include "sync/run/CorridaPrueba.h"
#include "sync/window/ConexionOrigen.h"

#include <QDir>
#include <QFile>
#include <list>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace corvina::test {
namespace {

using namespace corvina::sync;

struct Esperado {
    const char* descripcion; // as the article is created
    const char* costo;       // null: no article of that description
    const char* rechazo;     // the report's line for the row, when it is rejected
};

struct Caso {
    const char* carpeta; // in data/escritores
    const char* archivo; // the list's file there
    const char* columnas;
    std::vector<Esperado> esperados;
    std::vector<const char*> avisos; // report lines of the source itself, with no article
    ContadoresLista contadores;
    // Statements on the family database after the run, each with the value it must give.
    std::vector<std::pair<const char*, const char*>> consultas = {};
    const char* variante = nullptr; // names a case of a folder another case reads too
};

ContadoresLista cuentas(double altas, double errores)
{
    ContadoresLista c;
    c.Altas = altas;
    c.Errores = errores;
    return c;
}

const char* const kColumnas =
    "[CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, [PRECIO] as ART_PRECIOPROV";
const char* const kColumnasDbf =
    "[CODIGO] as ART_CODIGOPROV, [DESCRIPCIO] as ART_DESCRIPCION, [PRECIO] as ART_PRECIOPROV";

// The list every text and dBase case writes.
const std::vector<Esperado> kLista = {{"Tornillo ÑANDÚ caño", "12.5", nullptr},
                                      {"Tuerca M6 zincada", "3.75", nullptr},
                                      {"Arandela plana", "1234.5", nullptr}};
const std::vector<Esperado> kLista437 = {{"Tornillo Ñandú caño ½", "12.5", nullptr},
                                         {"Tuerca M6 zincada", "3.75", nullptr},
                                         {"Arandela plana", "1234.5", nullptr}};

const char* const kSinValor =
    "Precio: la planilla no guarda el valor de su formula (abrala y guardela con Excel o LibreOffice)";

// Formulas whose workbook keeps no value and error values, wherever they are: no formula the file did
// not compute reaches the database as a value, no error becomes a category, and each row that holds
// one is rejected naming the field.
template <class Error> void casosFormulasYErrores(std::vector<Caso>& c, const Error& error)
{
    const auto sinValor = [](const char* campo) {
        static std::list<QByteArray> textos; // (the cases outlive this function)
        textos.push_back(QByteArray(campo) +
                         ": la planilla no guarda el valor de su formula (abrala y guardela con Excel o "
                         "LibreOffice)");
        return textos.back().constData();
    };
    // xlwt's formulas keep no result, also where every one of them could give a text: no price,
    // code or description is taken as empty, and the row of constants is created.
    c.push_back({"xls_formulas_texto_xlwt",
                 "lista.xls",
                 kColumnas,
                 {{"Precio de formula", nullptr, sinValor("Precio")},
                  {"Codigo de formula", nullptr, sinValor("Codigo de proveedor")},
                  {"(sin descripcion; codigo XL-003)", nullptr, sinValor("Descripcion")},
                  {"Sin formulas", "10", nullptr}},
                 {},
                 cuentas(1, 3),
                 {{"SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE CODIGOARTPROVEEDOR LIKE 'XL-%'", "1"}}});
    // LibreOffice's margin and note whose only functions are ISREF and DATEVALUE keep their empty
    // results: the margin keeps its default, in .xls as in .xlsx.
    const char* const kColumnasUtilidad =
        "[CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, [PRECIO] as ART_PRECIOPROV, "
        "[UTILIDAD] as ART_UTILIDAD";
    for (const auto& [carpeta, archivo] : {std::pair{"xls_isref_datevalue_lo", "lista.xls"},
                                           std::pair{"xlsx_isref_datevalue_lo", "lista.xlsx"}}) {
        c.push_back({carpeta,
                     archivo,
                     kColumnasUtilidad,
                     {{"Formula ISREF", "12.5", nullptr}, {"Formula DATEVALUE", "3.75", nullptr}},
                     {},
                     cuentas(2, 0)});
    }
    // #GETTING_DATA as a constant and as a formula's result rejects its code's or price's row; in
    // a column the list does not read, as an error code the format does not name, it rejects
    // nothing.
    c.push_back({"xls_getting_data_constantes",
                 "lista.xls",
                 kColumnas,
                 {{"Nota getting data", "5.5", nullptr},
                  {"Nota de error desconocido", "6.5", nullptr},
                  {"Codigo getting data", nullptr, error("Codigo de proveedor", "#GETTING_DATA")},
                  {"Precio getting data", nullptr, "Precio no numerico: #GETTING_DATA"},
                  {"Sin errores", "8.5", nullptr}},
                 {},
                 cuentas(3, 2)});
    c.push_back({"xls_getting_data_formulas_lo",
                 "lista.xls",
                 kColumnas,
                 {{"Nota getting data", "5.5", nullptr},
                  {"Codigo getting data", nullptr, error("Codigo de proveedor", "#GETTING_DATA")},
                  {"Precio getting data", nullptr, "Precio no numerico: #GETTING_DATA"},
                  {"Sin errores", "7.5", nullptr}},
                 {},
                 cuentas(2, 2)});
    // gnumeric's Excel 5/95 ASCII texts with a control byte in every second place read as written
    // (the description's blanks trimmed), beside a Cyrillic one in UTF-16.
    c.push_back({"xls_biff5_control_pares_gnumeric",
                 "lista.xls",
                 kColumnas,
                 {{"x", "1.5", nullptr},
                  {"A\x01"
                   "B\x02",
                   "2.25", nullptr},
                  {"Привет", "3.75", nullptr}},
                 {},
                 cuentas(3, 0)});
    // gnumeric's Excel 5/95 ASCII texts whose every second byte is a blank's or a Latin letter's
    // control byte read as written, and a one-letter Cyrillic or Thai text as its two bytes, as
    // LibreOffice reads them all.
    c.push_back({"xls_biff5_bordes_gnumeric",
                 "lista.xls",
                 kColumnas,
                 {{"x\x0by", "1.5", nullptr},
                  {"A\x01"
                   "B\x01"
                   "C\x01",
                   "2.25", nullptr},
                  {"/\x04", "3.75", nullptr},
                  {"\x01\x0e", "4.5", nullptr}},
                 {},
                 cuentas(4, 0)});
    // xlsxwriter marks its workbooks fullCalcOnLoad: the value the program gave a formula is its
    // value, an empty one none; a note the list does not read rejects nothing.
    c.push_back({"xlsx_formula_vacia_xlsxwriter",
                 "lista.xlsx",
                 kColumnas,
                 {{"Precio con valor", "8", nullptr},
                  {"Precio sin valor", nullptr, sinValor("Precio")},
                  {"Nota sin valor", "3.5", nullptr}},
                 {},
                 cuentas(2, 1)});
    // xlsxwriter's array formula: the value its author gave the first cell is its value; the cells
    // after the first store 0, no result.
    c.push_back({"xlsx_matriz_xlsxwriter",
                 "lista.xlsx",
                 kColumnas,
                 {{"Matriz uno", "12", nullptr},
                  {"Matriz dos", nullptr, sinValor("Precio")},
                  {"Matriz tres", nullptr, sinValor("Precio")},
                  {"Sin formulas", "9.5", nullptr}},
                 {},
                 cuentas(2, 2)});
    // Formulas typed t="str" whose stored value is empty: a price D2*2 (also a shared formula's
    // cell) and a code "V-"&"003" cannot give the empty text, nor has a formula with no <v> a
    // value: no empty price or code, each row rejected naming the field; a note's IF that gives the
    // empty text is an empty cell, and a shared group's first cell keeps its value.
    c.push_back({"xlsx_formulas_str_vacias",
                 "lista.xlsx",
                 kColumnas,
                 {{"Precio v vacio", nullptr, sinValor("Precio")},
                  {"Precio v cerrado", nullptr, sinValor("Precio")},
                  {"Precio sin v", nullptr, sinValor("Precio")},
                  {"Precio compartido", "24", nullptr},
                  {"Precio hijo compartido", nullptr, sinValor("Precio")},
                  {"Codigo de formula", nullptr, sinValor("Codigo de proveedor")},
                  {"Nota vacia", "7.5", nullptr},
                  {"Sin formulas", "9", nullptr}},
                 {},
                 cuentas(3, 5),
                 {{"SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE COALESCE(CODIGOARTPROVEEDOR, '') = ''", "0"}}});
    // A short description =+E2 over a note whose formula gives the empty text is that empty text,
    // and =+E3 over "texto" is "texto": from LibreOffice's .xls (a shared formula) and .xlsx, and
    // from gnumeric's copy of the .xls.
    for (const auto& [carpeta, archivo] :
         {std::pair{"xls_mas_unario_lo", "lista.xls"}, std::pair{"xlsx_mas_unario_lo", "lista.xlsx"},
          std::pair{"xls_mas_unario_gnumeric", "lista.xls"}}) {
        c.push_back(
            {carpeta,
             archivo,
             "[CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, [PRECIO] as ART_PRECIOPROV, "
             "[ABREVIADA] as ART_DESCRIPCIONABREV",
             {{"Abreviada de vacio", "12.5", nullptr}, {"Abreviada de texto", "3.75", nullptr}},
             {},
             cuentas(2, 0),
             {{"SELECT DESCRIPABREV FROM V_MA_ARTICULOS WHERE DESCRIPCION = 'Abreviada de texto'",
               "texto"}}});
    }
    // A short description per function that gives the empty text (T, TRIM, MID, SUBSTITUTE, CHOOSE,
    // IFERROR, IFNA, lookups, OFFSET, INDIRECT, unary plus ...), saved by LibreOffice: every row is
    // created, none with a description of its own but the lookup's "V".
    for (const auto& [carpeta, archivo] : {std::pair{"xls_funciones_vacias_lo", "lista.xls"},
                                           std::pair{"xlsx_funciones_vacias_lo", "lista.xlsx"}}) {
        c.push_back({carpeta,
                     archivo,
                     "[CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, [PRECIO] as "
                     "ART_PRECIOPROV, [NOTA] as ART_DESCRIPCIONABREV",
                     {{"T(C2)", "2", nullptr}, {"+E20", "20", nullptr}, {"INDIRECT(\"E26\")", "26", nullptr}},
                     {},
                     cuentas(30, 0),
                     {{"SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE CODIGOARTPROVEEDOR LIKE 'FV-%' AND "
                       "COALESCE(DESCRIPABREV, '') = ''",
                       "29"},
                      {"SELECT DESCRIPABREV FROM V_MA_ARTICULOS WHERE CODIGOARTPROVEEDOR = 'FV-022'", "V"}}});
    }
    // gnumeric's workbooks whose every formula gives the empty text (IFERROR, T()), in Excel 5/95
    // and 97-2003: gnumeric computed them before it saved (SAVERECALC), so the margins are empty
    // cells, as LibreOffice reads them.
    for (const char* carpeta : {"xls_iferror_vacio_gnumeric_biff5", "xls_iferror_vacio_gnumeric_biff8",
                                "xls_t_vacio_gnumeric_biff5", "xls_t_vacio_gnumeric_biff8"}) {
        c.push_back(
            {carpeta,
             "lista.xls",
             "[CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, [PRECIO] as ART_PRECIOPROV, "
             "[UTILIDAD] as ART_UTILIDAD",
             {{"Margen vacio uno", "12.5", nullptr}, {"Margen vacio dos", "3.75", nullptr}},
             {},
             cuentas(2, 0)});
    }
    // Codes of more than 15 digits, or of 10^15 or more, in number cells or a dBase numeric field: a
    // spreadsheet's number keeps 15 digits, so no such cell holds the code its author typed (every
    // digit written by hand, LibreOffice's 15 and zeros, gnumeric's and openpyxl's doubles, xlwt's,
    // LibreOffice's .xls where 12345678901234500 and ...501 are one double, python-dbf's field):
    // each row is rejected naming the cell, never made one article with a code nobody wrote; a code
    // of 15 digits is created.
    const auto codigoLargo = [](const char* codigo) {
        static std::list<QByteArray> textos; // (the cases outlive this function)
        textos.push_back(
            "Codigo de proveedor " + QByteArray(codigo) +
            ": el archivo lo guarda como un numero de mas de 15 cifras, que no las conserva todas "
            "(escriba el codigo como texto)");
        return textos.back().constData();
    };
    const std::vector<std::pair<const char*, const char*>> ningunLargo = {
        {"SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE CODIGOARTPROVEEDOR LIKE '%1234567890%' OR "
         "CODIGOARTPROVEEDOR LIKE '%e+%'",
         "0"}};
    for (const auto& [carpeta, archivo, codigo] :
         {std::tuple{"xlsx_codigos_largos", "lista.xlsx", "12345678901234568"},
          std::tuple{"xlsx_codigos_largos_openpyxl", "lista.xlsx", "12345678901234570"},
          std::tuple{"xls_codigos_largos_xlwt", "lista.xls", "12345678901234568"}}) {
        c.push_back({carpeta,
                     archivo,
                     kColumnas,
                     {{"Codigo largo uno", nullptr, codigoLargo(codigo)},
                      {"Codigo largo dos", nullptr, codigoLargo(codigo)},
                      {"Codigo corto", "12.5", nullptr}},
                     {},
                     cuentas(1, 2),
                     ningunLargo});
    }
    for (const auto& [carpeta, codigo, veinte] :
         {std::tuple{"xlsx_codigos_largos_lo", "12345678901234600", "12345678901234599936"},
          std::tuple{"xlsx_codigos_largos_gnumeric", "12345678901234568", "12345678901234567168"}}) {
        c.push_back(
            {carpeta,
             "lista.xlsx",
             kColumnas,
             {{"Codigo largo uno", nullptr, codigoLargo(codigo)},
              {"Codigo largo dos", nullptr, codigoLargo(codigo)},
              {"Codigo de veinte", nullptr, codigoLargo(veinte)},
              {"Codigo de diez a la quince", nullptr, codigoLargo("1000000000000000")},
              {"Codigo de quince cifras", "8.5", nullptr},
              {"Codigo corto", "13.5", nullptr}},
             {},
             cuentas(2, 4),
             {ningunLargo[0],
              {"SELECT CODIGOARTPROVEEDOR FROM V_MA_ARTICULOS WHERE DESCRIPCION = 'Codigo de quince cifras'",
               "999999999999999"}}});
    }
    c.push_back({"xls_codigos_quinientos_lo",
                 "lista.xls",
                 kColumnas,
                 {{"Quinientos", nullptr, codigoLargo("12345678901234500")},
                  {"Quinientos uno", nullptr, codigoLargo("12345678901234500")},
                  {"Codigo corto", "13.5", nullptr}},
                 {},
                 cuentas(1, 2),
                 ningunLargo});
    c.push_back({"dbf_codigos_largos",
                 "lista.dbf",
                 kColumnasDbf,
                 {{"Codigo largo uno", nullptr, codigoLargo("12345678901234568")},
                  {"Codigo largo dos", nullptr, codigoLargo("12345678901234568")},
                  {"Codigo corto", "13.5", nullptr}},
                 {},
                 cuentas(1, 2),
                 ningunLargo});
    // xlsxwriter's formulas with the values their author gave them (a code, a description, a price)
    // in a workbook marked fullCalcOnLoad are those values; its 0 where no value was given, and a
    // number given to a text formula, reject their rows. Of nine one-cell arrays and a block in its
    // prices, each array given its value is that value, and no cell of an array is ever its 0.
    c.push_back({"xlsx_valores_xlsxwriter",
                 "lista.xlsx",
                 kColumnas,
                 {{"Codigo con valor", "10.5", nullptr},
                  {"TUERCA", "11.5", nullptr},
                  {"Precio con valor", "8", nullptr},
                  {"Precio cero", nullptr, kSinValor},
                  {"Precio sin valor", nullptr, kSinValor},
                  {"Codigo de numero", nullptr,
                   "Codigo de proveedor: la planilla no guarda el valor de su formula (abrala y guardela con "
                   "Excel o LibreOffice)"}},
                 {},
                 cuentas(3, 3),
                 {{"SELECT CODIGOARTPROVEEDOR FROM V_MA_ARTICULOS WHERE DESCRIPCION = 'Codigo con valor'",
                   "V-003"}}});
    std::vector<Esperado> matrices;
    for (int r = 1; r <= 12; ++r) {
        static std::list<QByteArray> textos; // (the cases outlive this function)
        textos.push_back("Matriz " + QByteArray::number(r));
        const bool valor = r != 5 && r != 11 && r != 12;
        static std::list<QByteArray> costos;
        costos.push_back(QByteArray::number(2 * r));
        matrices.push_back({textos.back().constData(), valor ? costos.back().constData() : nullptr,
                            valor ? nullptr : kSinValor});
    }
    c.push_back({"xlsx_matrices_xlsxwriter", "lista.xlsx", kColumnas, matrices, {}, cuentas(9, 3)});
    // gnumeric's .xlsx: a note whose formula gives the empty text, written with no value beside
    // prices whose formulas store theirs, reads empty, as its .xls; a margin whose every formula
    // gives the empty text, in a workbook none of whose formulas stores a value, has no value.
    c.push_back({"xlsx_nota_vacia_gnumeric",
                 "lista.xlsx",
                 "[CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, [PRECIO] as ART_PRECIOPROV, "
                 "[NOTA] as ART_DESCRIPCIONABREV",
                 {{"Nota vacia uno", "10", nullptr},
                  {"Nota vacia dos", "12", nullptr},
                  {"Nota con texto", "400", nullptr}},
                 {},
                 cuentas(3, 0),
                 {{"SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE CODIGOARTPROVEEDOR LIKE 'N-%' AND "
                   "COALESCE(DESCRIPABREV, '') = ''",
                   "2"},
                  {"SELECT DESCRIPABREV FROM V_MA_ARTICULOS WHERE CODIGOARTPROVEEDOR = 'N-003'", "caro"}}});
    {
        static std::list<QByteArray> textos; // (the cases outlive this function)
        textos.push_back(
            "Utilidad: la planilla no guarda el valor de su formula (abrala y guardela con Excel o "
            "LibreOffice)");
        c.push_back(
            {"xlsx_iferror_vacio_gnumeric",
             "lista.xlsx",
             "[CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, [PRECIO] as ART_PRECIOPROV, "
             "[UTILIDAD] as ART_UTILIDAD",
             {{"Margen vacio uno", nullptr, textos.back().constData()},
              {"Margen vacio dos", nullptr, textos.back().constData()},
              {"Margen vacio tres", nullptr, textos.back().constData()}},
             {},
             cuentas(0, 3)});
    }
    // LibreOffice's re-saves of xlwt's text formulas: its .xlsx keeps their texts; its .xls keeps
    // the number 0 in their place, which no text formula gives: the row is rejected, never an
    // article of code "0" and description "0". The same of an .xlsx that keeps 0.
    c.push_back({"xlsx_relibre_xlwt",
                 "lista.xlsx",
                 kColumnas,
                 {{"TUERCA DE TEXTO", "10", nullptr}, {"Sin formulas", "7.5", nullptr}},
                 {},
                 cuentas(2, 0),
                 {{"SELECT CODIGOARTPROVEEDOR FROM V_MA_ARTICULOS WHERE DESCRIPCION = 'TUERCA DE TEXTO'",
                   "XR-001"}}});
    for (const auto& [carpeta, archivo] :
         {std::pair{"xls_relibre_xlwt", "lista.xls"}, std::pair{"xlsx_relibre_ceros", "lista.xlsx"}}) {
        c.push_back(
            {carpeta,
             archivo,
             kColumnas,
             {{"Sin formulas", "7.5", nullptr}},
             {},
             cuentas(1, 1),
             {{"SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE CODIGOARTPROVEEDOR = '0' OR DESCRIPCION = '0'",
               "0"}}});
    }
    // An error value in a category, a family, a unit, a tax rate or a margin rejects its row naming
    // the field, and no category, family or unit is made of it.
    const char* const kColumnasCampos =
        "[CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, [PRECIO] as ART_PRECIOPROV, "
        "[RUBRO] as ART_RUBRO, [FAMILIA] as ART_FAMILIA1, [UNIDAD] as ART_UNIDADMEDIDA, [IVA] as "
        "ART_TASAIVA, "
        "[UTILIDAD] as ART_UTILIDAD";
    for (const auto& [carpeta, archivo] : {std::pair{"xlsx_errores_campos_lo", "lista.xlsx"},
                                           std::pair{"xls_errores_campos_lo", "lista.xls"}}) {
        c.push_back({carpeta,
                     archivo,
                     kColumnasCampos,
                     {{"Rubro con error", nullptr, error("Rubro", "#DIV/0!")},
                      {"Familia con error", nullptr, error("Familia 1", "#N/A")},
                      {"Unidad con error", nullptr, error("Unidad de medida", "#N/A")},
                      {"Iva con error", nullptr, "Tasa de IVA no numerica: #DIV/0!"},
                      {"Utilidad con error", nullptr, "Utilidad no numerica: #N/A"},
                      {"Sin errores", "16.5", nullptr}},
                     {},
                     cuentas(1, 5),
                     {{"SELECT COUNT(*) FROM V_TA_RUBROS WHERE DESCRIPCION LIKE '%#%'", "0"},
                      {"SELECT COUNT(*) FROM V_TA_FAMILIAS WHERE DESCRIPCION LIKE '%#%'", "0"},
                      {"SELECT COUNT(*) FROM V_TA_UNIDAD WHERE DESCRIPCION LIKE '%#%'", "0"},
                      {"SELECT COUNT(*) FROM V_TA_RUBROS WHERE DESCRIPCION = 'Herrajes'", "1"}}});
    }
}

std::vector<Caso> casos()
{
    std::vector<Caso> c;
    // A text source reads its csv files whatever else its folder holds.
    c.push_back({"csv_junto_a_dbf", "lista.csv", kColumnas, kLista, {}, cuentas(3, 0)});
    // schema.ini's character sets: OEM (850) and a code page's number.
    c.push_back({"csv_oem", "lista.csv", kColumnas, kLista, {}, cuentas(3, 0)});
    c.push_back({"csv_pagina_437", "lista.csv", kColumnas, kLista437, {}, cuentas(3, 0)});
    // Codes a schema.ini declares text keep their zeros: the supplier's code and the EAN.
    c.push_back(
        {"csv_columnas_texto",
         "lista.csv",
         "[CODIGO] as ART_CODIGOPROV, [EAN] as ART_CODIGODEBARRA, [DESCRIPCION] as ART_DESCRIPCION, "
         "[PRECIO] as ART_PRECIOPROV",
         {{"Codigo con ceros", "12.5", nullptr}, {"Otro con ceros", "3.75", nullptr}},
         {},
         cuentas(2, 0),
         {{"SELECT CODIGOARTPROVEEDOR FROM V_MA_ARTICULOS WHERE DESCRIPCION = 'Codigo con ceros'", "00123"},
          {"SELECT CODIGOBARRA FROM V_MA_ARTICULOS WHERE DESCRIPCION = 'Codigo con ceros'", "0779000000017"},
          {"SELECT CODIGOBARRA FROM V_MA_ARTICULOS WHERE DESCRIPCION = 'Otro con ceros'", "0779000000024"}}});
    // Names without a header, and fixed widths, from schema.ini.
    c.push_back({"txt_sin_titulos", "lista.txt", kColumnas, kLista, {}, cuentas(3, 0)});
    c.push_back({"txt_ancho_fijo", "lista.txt", kColumnas, kLista, {}, cuentas(3, 0)});
    // Rows that end in ";", Excel's "sep=;" line, "Texto Unicode", a DOS end and a blank line.
    c.push_back({"csv_erp", "lista.csv", kColumnas, kLista, {}, cuentas(3, 0)});
    c.push_back({"csv_sep", "lista.csv", kColumnas, kLista, {}, cuentas(3, 0)});
    c.push_back({"txt_unicode", "lista.txt", kColumnas, kLista, {}, cuentas(3, 0)});
    c.push_back({"csv_fin_dos", "lista.csv", kColumnas, kLista, {}, cuentas(3, 0)});
    c.push_back({"csv_linea_en_blanco", "lista.csv", kColumnas, kLista, {}, cuentas(3, 0)});
    // One row with a field more than its header is rejected alone, by its line.
    c.push_back(
        {"csv_campo_de_mas",
         "lista.csv",
         kColumnas,
         {kLista[0], {"Tuerca", nullptr, nullptr}, kLista[2]},
         {"La linea 3 del archivo lista.csv tiene datos en el campo 4, mas alla de los 3 del encabezado; "
          "revise los separadores o las comillas de esa linea."},
         cuentas(2, 1)});
    // dBase tables marked 850, 437 and 1252 (a FoxPro table with memos).
    c.push_back({"dbf_850", "lista.dbf", kColumnasDbf, kLista, {}, cuentas(3, 0)});
    c.push_back({"dbf_437", "lista.dbf", kColumnasDbf, kLista437, {}, cuentas(3, 0)});
    c.push_back({"dbf_1252_foxpro", "lista.dbf", kColumnasDbf, kLista, {}, cuentas(3, 0)});
    // Cut in its third record; a header that counts ten of three.
    c.push_back(
        {"dbf_cortada",
         "lista.dbf",
         kColumnasDbf,
         {kLista[0], kLista[1], {"Arandela plana", nullptr, nullptr}},
         {"El encabezado de la tabla lista.dbf anuncia 3 registros y el archivo tiene 2 completos: se "
          "leyeron esos 2."},
         cuentas(2, 1)});
    c.push_back(
        {"dbf_cuenta_mayor",
         "lista.dbf",
         kColumnasDbf,
         kLista,
         {"El encabezado de la tabla lista.dbf anuncia 10 registros y el archivo tiene 3 completos: se "
          "leyeron esos 3."},
         cuentas(3, 1)});
    // .xlsx: escapes decoded, error values and formulas without results rejected, the largest
    // double (which openpyxl rounds past the range) rejected alone, rows out of order in place.
    c.push_back({"xlsx_escapes_xlsxwriter",
                 "lista.xlsx",
                 kColumnas,
                 {{"Tuerca M6\r\nzincada", "3.75", nullptr},
                  {"Arandela_x00F1_ plana", "1.5", nullptr},
                  {"Campana\x07 sonora", "2.25", nullptr}},
                 {},
                 cuentas(3, 0)});
    c.push_back({"xlsx_errores_lo",
                 "lista.xlsx",
                 kColumnas,
                 {{"Sin dato", nullptr, "Precio no numerico: #N/A"},
                  {"Division por cero", nullptr, "Precio no numerico: #DIV/0!"},
                  {"Con precio", "5.5", nullptr}},
                 {},
                 cuentas(1, 2)});
    c.push_back({"xlsx_formulas_openpyxl",
                 "lista.xlsx",
                 kColumnas,
                 {{"Formula uno", nullptr, kSinValor},
                  {"Formula dos", nullptr, kSinValor},
                  {"Con valor", "4.5", nullptr}},
                 {},
                 cuentas(1, 2)});
    c.push_back({"xlsx_extremos_openpyxl",
                 "lista.xlsx",
                 kColumnas,
                 {{"El mayor double", nullptr, "Precio no numerico: 1.797693134862316e+308"},
                  {"Casi medianoche", "7.25", nullptr},
                  {"Hora sola", "8.5", nullptr}},
                 {},
                 cuentas(2, 1)});
    c.push_back({"xlsx_filas_desordenadas", "lista.xlsx", kColumnas, kLista, {}, cuentas(3, 0)});
    // schema.ini saved by Notepad as "Unicode" and as UTF-8 with its mark, and one whose second
    // section for the file (its name in other case) says otherwise: the first holds.
    c.push_back({"csv_schema_unicode", "lista.csv", kColumnas, kLista, {}, cuentas(3, 0)});
    c.push_back({"csv_schema_utf8_bom", "lista.csv", kColumnas, kLista, {}, cuentas(3, 0)});
    c.push_back({"csv_schema_dos_secciones", "lista.csv", kColumnas, kLista, {}, cuentas(3, 0)});
    // LibreOffice's dBase export marks no code page: a table whose texts are UTF-8 reads so; one
    // in DOS code page 850 reads in it, by its letters. The report says which, and rejects nothing.
    c.push_back({"dbf_lo_utf8",
                 "lista.dbf",
                 kColumnasDbf,
                 kLista,
                 {"La tabla lista.dbf no dice en que pagina de codigos estan escritos sus textos: se leen en "
                  "UTF-8, que es lo que son."},
                 cuentas(3, 0)});
    c.push_back({"dbf_lo_850",
                 "lista.dbf",
                 kColumnasDbf,
                 kLista,
                 {"La tabla lista.dbf no dice en que pagina de codigos estan escritos sus textos: se leen en "
                  "IBM 850 (DOS), en la que dicen \"Tornillo ÑANDÚ caño\" (en Windows-1252 dirian "
                  "\"Tornillo ¥ANDé ca¤o\")."},
                 cuentas(3, 0)});
    // DOS tables of no mark whose signs stand beside digits and after a unit, and whose Spanish
    // rows stand beside a box line, read in IBM 850; a UTF-8 table one of whose texts its field's
    // width cuts in the middle of a character reads in UTF-8, the note naming the field.
    c.push_back({"dbf_850_signos",
                 "lista.dbf",
                 kColumnasDbf,
                 {{"CODO PVC 90° 110 MM", "12.5", nullptr},
                  {"ARENA m³", "3.75", nullptr},
                  {"RESISTENCIA ±5%", "1234.5", nullptr},
                  {"TABLA 2×4", "2", nullptr}},
                 {"La tabla lista.dbf no dice en que pagina de codigos estan escritos sus textos: se leen en "
                  "IBM 850 (DOS), en la que dicen \"CODO PVC 90° 110 MM\" (en Windows-1252 dirian \"CODO PVC "
                  "90ø 110 MM\")."},
                 cuentas(4, 0)});
    c.push_back(
        {"dbf_850_recuadro",
         "lista.dbf",
         kColumnasDbf,
         {{"CAÑO PVC 1/2", "12.5", nullptr}, {"AÑO 2000", "3.75", nullptr}, {"PIÑON", "1234.5", nullptr}},
         {},
         cuentas(4, 0)});
    c.push_back({"dbf_utf8_cortada",
                 "lista.dbf",
                 kColumnasDbf,
                 {{"Tornillo ÑANDÚ caño", "12.5", nullptr},
                  {"Tuerca M6 zincada", "3.75", nullptr},
                  {"Arandela de acero inoxidable para el ca", "1234.5", nullptr}},
                 {"La tabla lista.dbf no dice en que pagina de codigos estan escritos sus textos: se leen en "
                  "UTF-8, que es lo que son (el campo DESCRIPCIO del registro 3 termina en medio de un "
                  "caracter, que se lee cortado)."},
                 cuentas(3, 0)});
    // Micro signs after a number or before a unit, in tables of no mark written in Windows-1252 and
    // in IBM 850; a UTF-8 table whose only letter past ASCII stands whole before its field's cut.
    c.push_back({"dbf_1252_micro",
                 "lista.dbf",
                 kColumnasDbf,
                 {{"CAPACITOR 10µF 50V", "12.5", nullptr},
                  {"CAPACITOR 47 µF", "3.75", nullptr},
                  {"FILTRO 5 µm", "1234.5", nullptr}},
                 {"La tabla lista.dbf no dice en que pagina de codigos estan escritos sus textos: se leen en "
                  "Windows-1252, en la que dicen \"CAPACITOR 10µF 50V\" (en IBM 850 dirian \"CAPACITOR 10ÁF "
                  "50V\")."},
                 cuentas(3, 0)});
    c.push_back({"dbf_850_micro",
                 "lista.dbf",
                 kColumnasDbf,
                 {{"CAPACITOR 10µF 50V", "12.5", nullptr},
                  {"CAPACITOR 47 µF", "3.75", nullptr},
                  {"FILTRO 5 µm", "1234.5", nullptr}},
                 {"La tabla lista.dbf no dice en que pagina de codigos estan escritos sus textos: se leen en "
                  "IBM 850 (DOS), en la que dicen \"CAPACITOR 10µF 50V\" (en Windows-1252 dirian \"CAPACITOR "
                  "10æF 50V\")."},
                 cuentas(3, 0)});
    c.push_back({"dbf_utf8_pinon",
                 "lista.dbf",
                 kColumnasDbf,
                 {{"PIÑ", "12.5", nullptr}, {"CORON", "3.75", nullptr}},
                 {"La tabla lista.dbf no dice en que pagina de codigos estan escritos sus textos: se leen en "
                  "UTF-8, que es lo que son (el campo DESCRIPCIO del registro 1 termina en medio de un "
                  "caracter, que se lee cortado)."},
                 cuentas(2, 0)});
    // gnumeric's Excel 5/95 texts: a vertical tab in an ASCII text leaves it one byte a character;
    // beside it a text in UTF-16.
    c.push_back({"xls_biff5_control_gnumeric",
                 "lista.xls",
                 kColumnas,
                 {{"Arandela\x0bplana", "1.5", nullptr},
                  {"Clavo\x0b"
                   "de acero",
                   "2.25", nullptr},
                  {"Tuerca ÑANDÚ", "3.75", nullptr}},
                 {},
                 cuentas(3, 0)});
    // A margin column whose formulas all give the empty text, saved by LibreOffice: empty cells, so
    // the margin keeps its default, in .xls as in .xlsx.
    const char* const kColumnasUtilidad =
        "[CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, [PRECIO] as ART_PRECIOPROV, "
        "[UTILIDAD] as ART_UTILIDAD";
    for (const auto& [carpeta, archivo] : {std::pair{"xls_formula_texto_vacio_lo", "lista.xls"},
                                           std::pair{"xlsx_formula_texto_vacio_lo", "lista.xlsx"}}) {
        c.push_back({carpeta,
                     archivo,
                     kColumnasUtilidad,
                     {{"Formula vacia uno", "12.5", nullptr}, {"Formula vacia dos", "3.75", nullptr}},
                     {},
                     cuentas(2, 0)});
    }
    // xlwt's formulas keep no result, also where a note's IF could give the empty text.
    c.push_back({"xls_formulas_xlwt",
                 "lista.xls",
                 kColumnas,
                 {{"Formula de precio", nullptr, kSinValor}, {"Precio escrito", "4.5", nullptr}},
                 {},
                 cuentas(1, 1)});
    // Error values in codes, descriptions and bar codes, as LibreOffice saves them in .xlsx and .xls
    // and as openpyxl writes them: each row that holds one is rejected naming the field and the
    // error (two codes #N/A are never one article), also where the statement trims or joins the
    // cell; the others are created. A row whose description holds the error is named by its code.
    // openpyxl's formula code keeps no value.
    const auto error = [](const char* campo, const char* valor) {
        static std::list<QByteArray> textos; // (the cases outlive this function)
        textos.push_back(QByteArray(campo) + ": la celda tiene el error " + valor + " de la planilla");
        return textos.back().constData();
    };
    const std::vector<Esperado> codigos = {
        {"Codigo no disponible", nullptr, error("Codigo de proveedor", "#N/A")},
        {"Otro codigo no disponible", nullptr, error("Codigo de proveedor", "#N/A")},
        {"Codigo de fila borrada", nullptr, error("Codigo de proveedor", "#REF!")},
        {"(sin descripcion; codigo E-004)", nullptr, error("Descripcion", "#N/A")},
        {"(sin descripcion; codigo E-005)", nullptr, error("Descripcion", "#DIV/0!")},
        {"#N/A", nullptr, nullptr},
        {"#DIV/0!", nullptr, nullptr},
        {"Sin errores", "16.5", nullptr}};
    const std::vector<std::pair<const char*, const char*>> ningunError = {
        {"SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE CODIGOARTPROVEEDOR LIKE '%#%' OR DESCRIPCION LIKE '%#%' "
         "OR "
         "CODIGOBARRA LIKE '%#%'",
         "0"}};
    std::vector<Esperado> sinBarra = codigos;
    sinBarra.push_back({"Barra no disponible", "15.5", nullptr});
    std::vector<Esperado> conBarra = codigos;
    conBarra.push_back({"Barra no disponible", nullptr, error("Codigo de barras", "#N/A")});
    c.push_back(
        {"xlsx_errores_codigo_lo", "lista.xlsx", kColumnas, sinBarra, {}, cuentas(2, 5), ningunError});
    c.push_back({"xls_errores_codigo_lo", "lista.xls", kColumnas, sinBarra, {}, cuentas(2, 5), ningunError});
    std::vector<Esperado> openpyxl = sinBarra;
    openpyxl.push_back(
        {"Codigo de formula", nullptr,
         "Codigo de proveedor: la planilla no guarda el valor de su formula (abrala y guardela "
         "con Excel o LibreOffice)"});
    c.push_back(
        {"xlsx_errores_codigo_openpyxl", "lista.xlsx", kColumnas, openpyxl, {}, cuentas(2, 6), ningunError});
    c.push_back({"xlsx_errores_codigo_lo",
                 "lista.xlsx",
                 "Trim([CODIGO]) as ART_CODIGOPROV, Trim([DESCRIPCION]) as ART_DESCRIPCION, [PRECIO] as "
                 "ART_PRECIOPROV, [EAN] as ART_CODIGODEBARRA",
                 conBarra,
                 {},
                 cuentas(1, 6),
                 ningunError,
                 "Trim"});
    c.push_back({"xls_errores_codigo_lo",
                 "lista.xls",
                 "[CODIGO] & '' as ART_CODIGOPROV, [DESCRIPCION] & '' as ART_DESCRIPCION, [PRECIO] as "
                 "ART_PRECIOPROV, Trim([EAN]) as ART_CODIGODEBARRA",
                 conBarra,
                 {},
                 cuentas(1, 6),
                 ningunError,
                 "Unido"});
    casosFormulasYErrores(c, error);
    return c;
}

std::string nombreCaso(const ::testing::TestParamInfo<Caso>& info)
{
    return std::string(info.param.carpeta) +
           (info.param.variante ? std::string("_") + info.param.variante : "");
}

// The case's folder copied, as a list's source folder.
QString copiarCarpeta(const QString& carpeta, const QString& destino)
{
    const QDir origen(QStringLiteral(CORVINA_SOURCE_TEST_DATA "/escritores/") + carpeta);
    QDir().mkpath(destino);
    for (const QString& nombre : origen.entryList(QDir::Files)) {
        if (!nombre.endsWith(QLatin1String(".libreoffice.tsv")))
            QFile::copy(origen.filePath(nombre), QDir(destino).filePath(nombre));
    }
    return destino;
}

class LecturaArchivosTest : public BaseFamiliaTest, public ::testing::WithParamInterface<Caso> {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        base.exec(
            QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION) VALUES ('211001', 'Proveedor')"));
    }

    RecordingDesktopOpener escritorio; // opens nothing
    QTemporaryDir carpeta;
};

TEST_P(LecturaArchivosTest, EachFileReadsAsItsWriterMeantIt)
{
    const Caso& caso = GetParam();
    const QString origen =
        copiarCarpeta(QLatin1String(caso.carpeta), carpeta.filePath(QStringLiteral("origen")));
    const QString ruta = QDir(origen).filePath(QLatin1String(caso.archivo));
    // The connection string and the table the list editor gives such a file.
    const QString conexion = cadenasConexion(ruta, QString(), QStringLiteral("Yes")).primera;
    const QString archivo = QLatin1String(caso.archivo);
    const QString tabla = archivo.endsWith(QLatin1String(".xlsx")) || archivo.endsWith(QLatin1String(".xls"))
                              ? QStringLiteral("[Hoja1$]")
                          : archivo.endsWith(QLatin1String(".dbf")) ? QStringLiteral("[lista]")
                                                                    : u'[' + archivo + u']';
    const QString lista = QStringLiteral("Escritores");
    base.exec(
        QStringLiteral("INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, CuentaProveedor, Lista, Tabla, "
                       "Hoja, SoloAlta, SoloModificacion, GeneraListaC, GeneraListaV, NombreCampoF1, "
                       "CamposClave, PreProcesoGeneraArchivo) VALUES (%1, %2, %3, '211001', NULL, %4, "
                       "'Hoja1$', 0, 0, 1, 1, 0, '', 0)")
            .arg(texto(lista), texto(conexion),
                 texto(QStringLiteral("Select %1 from %2").arg(QLatin1String(caso.columnas), tabla)),
                 texto(ruta)));

    const ResultadoSincronizacion r = correrLista(lista, carpeta.filePath(QStringLiteral("reportes")));
    ASSERT_EQ(r.listas.size(), 1u);
    EXPECT_EQ(r.listas[0].falla.toStdString(), "");
    const ContadoresLista& c = r.listas[0].contadores;
    EXPECT_EQ(c.Altas, caso.contadores.Altas);
    EXPECT_EQ(c.Errores, caso.contadores.Errores);
    QFile f(r.listas[0].reporte);
    // (The report is written in Windows-1252.)
    const QString reporte = f.open(QIODevice::ReadOnly) ? sources::decodeWindows1252(f.readAll()) : QString();
    for (const Esperado& e : caso.esperados) {
        SCOPED_TRACE(e.descripcion);
        EXPECT_EQ(leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE DESCRIPCION = %1")
                           .arg(texto(QString::fromUtf8(e.descripcion)))),
                  e.costo ? QString::fromUtf8(e.costo) : QString());
        if (e.rechazo) {
            EXPECT_TRUE(
                reporte.contains(QStringLiteral("\t%1\t%2")
                                     .arg(QString::fromUtf8(e.descripcion), QString::fromUtf8(e.rechazo))))
                << reporte.toStdString();
        }
    }
    for (const char* aviso : caso.avisos)
        EXPECT_TRUE(reporte.contains(QStringLiteral("\t\t") + QString::fromUtf8(aviso)))
            << reporte.toStdString();
    for (const auto& [sql, valor] : caso.consultas)
        EXPECT_EQ(leer(QString::fromUtf8(sql)).trimmed(), QString::fromUtf8(valor)) << sql;
}

INSTANTIATE_TEST_SUITE_P(Escritores, LecturaArchivosTest, ::testing::ValuesIn(casos()), nombreCaso);

} // namespace
} // namespace corvina::test
