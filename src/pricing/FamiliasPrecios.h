#pragma once
// Price policies of the article families from a workbook (one row per family: code, description,
// margins over cost of the eight price classes) and the export of the current margins in the
// same layout. Each family is written in a transaction of its own: a family is either on its new
// policy or left as it was, never on a code that names no policy.

#include "platform/koranet/Money.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

namespace corvina::pricing {

struct FilaFamilia {
    int fila = 0;   // the sheet's row number (the header is row 1)
    QString codigo; // column A, trimmed
    std::array<Money, 8> margenes{};
    QString rechazo; // why the row cannot be taken ("" when it can)
};

// Reads the sheet "Hoja1" (header first; A code, B description, C to J the margins). False with
// the reason when the workbook cannot be opened or has no such sheet.
bool LeerPlanillaFamilias(const QString& ruta, std::vector<FilaFamilia>& filas, QString& error);

// The formula of a price class: the cost plus the margin ("<COSTO>%+12.5", the margin written with
// a point whatever the regional settings), or the class itself ("<CLASE3>") without a margin.
QString FormulaClase(int clase, Money margen);
// The margin a formula holds for its class (0 for "<CLASEn>" or a formula without a margin).
double MargenDeFormula(const QString& formula);

struct ResultadoFamilias {
    int escritas = 0;    // families given their new policy
    int sinMargen = 0;   // rows without any margin (an existing policy is kept)
    int omitidas = 0;    // rows without a code or of a family that does not exist
    int rechazadas = 0;  // rows with a margin that is no number, or a code too long
    int fallidas = 0;    // families the database refused (left as they were)
    QStringList detalle; // one line per rejected or failed row
};

// Writes the policies; `progreso` receives the texts of the progress label.
ResultadoFamilias ImportarFamilias(const std::vector<FilaFamilia>& filas,
                                   const std::function<void(const QString&)>& progreso = {});
// The closing message, with the counts.
QString MensajeFamilias(const ResultadoFamilias& r);

// The export's statement as the family's programs have it (SQL Server).
QString SentenciaExportarFamilias();
// Fills the connection's temporary table "#MargenesFamilias" (IDFAMILIA, DESCRIPCION, CLASE1 ..
// CLASE8, the margins as numbers) and returns the statement that reads it in code order; "" with
// `error` when it could not be filled.
QString PrepararExportacionFamilias(QString& error);
void TerminarExportacionFamilias();

} // namespace corvina::pricing
