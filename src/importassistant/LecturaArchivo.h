#pragma once
// How the assistant reads an attached workbook: with the list's configuration (its statement over
// the file, as the run reads the list's usual source) when that statement reads the file, else
// by the file's headings. What it is going to do is said before it does it: a configuration that
// does not fit the file, and which heading is taken as the price.

#include "importassistant/LectorTitulos.h"

#include <QString>

namespace corvina::importassistant {

// The connection the list's statement reads a workbook through (Jet for .xls, ACE for .xlsx, the
// header flag from the list's NombreCampoF1); "" for a file of any other kind.
QString ConexionConfiguracion(const QString& lista, const QString& ruta);

// The list's statement, trimmed; "" when it takes no price (ART_PRECIOPROV).
QString SentenciaConfiguracion(const QString& lista);

// Why the list's configuration cannot read the file before anything is read: its statement takes
// no price, or the file is no workbook. "" when nothing stands in the way. Reasons are sentences.
QString ConfiguracionNoAplica(const QString& lista, const QString& ruta);

// Why a reading with the configuration gave no row: the error it met, or ("" for none) no row of
// the file with a price in its column.
QString ConfiguracionNoLeyo(const QString& error);

// Why the list's configuration does not read the file: one of the above, the file or statement
// that fails, or no row with a price. "" when at least one row of the file would be compared.
QString ConfiguracionNoLee(const QString& lista, const QString& ruta);

// The header row and columns of the sheet the reading by headings takes; false (silently) when
// the file cannot be read or has no recognisable headings.
bool ColumnasDelArchivo(const QString& ruta, ColumnasHoja& columnas);

// "columna 'Precio Lista'" for the step and the status line.
QString NombreColumnaPrecio(const ColumnaPrecio& columna);

} // namespace corvina::importassistant
