#pragma once
// Reference codes that the synchronization run needs for every classifying field of a source
// row: the description of an article type, rubro, family (up to six levels), unit, size or
// colour becomes the code the article row stores, and the reference row is created when it is
// missing; a sex text becomes its one-letter code. The size and colour names of a variant are
// read back from the variant's code.
//
// Nothing is cached: every call asks the main database (gDB()).

#include <QChar>
#include <QString>

namespace corvina {

// Separator of the family levels inside one family description list (levels 1 to 6 in order;
// an empty text keeps its level's place).
inline constexpr QChar kSeparadorFamilias = QChar(0xFF);

// `Tabla`: "v_ta_tipoarticulo", "v_ta_rubros", "v_ta_familias", "v_ta_Unidad", "Talle",
// "Color" or "Sexo", in any letter case; any other name gives "". `Valor` loses apostrophes,
// double quotes and commas first; empty after that gives "" and touches nothing.
// A new reference row that the database rejects is reported to the operator and gives "",
// unless the description is found after all (another program created it meanwhile).
// Raises NumberedError when a table has no free code left or a stored largest code is no
// number; the run's error handling takes it.
QString ElCodigo(const QString& Tabla, const QString& Valor);

// The size (between the second and third "|") and colour (after the third "|") names of a
// variant code such as "1234|M|7|3"; "" when no size or colour row has that code. A code with
// fewer than three "|" has no size, and the whole code is taken as the colour code.
QString obtenerTalle(const QString& Articulo);
QString obtenerColor(const QString& Articulo);

} // namespace corvina
