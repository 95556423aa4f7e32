#pragma once
// The export of a query to a formatted .xlsx workbook: optional titles with the server's date,
// a blue header row, one sheet row per record with a number format chosen from the field's type
// and value, grey bands on odd sheet rows, an optional row of "=SUM(" formulas; then the print
// preview (the file opened with the desktop's program), a saved file, or the file shown.
//
// Every field keeps its title (a field named "ID" included); a date-time is written whole as
// one value "dd/mm/yyyy hh:mm:ss". A cancel keeps the rows written so far, without totals.

#include "platform/ado/Value.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace corvina {

// Where the export shows its progress; the program installs the busy banner.
class ProgresoExportacion {
public:
    virtual ~ProgresoExportacion() = default;
    virtual void inicio(const QString& titulo, bool permiteCancelar) = 0;
    // Returns true when the user asked to stop.
    virtual bool mostrar(const QString& l1, const QString& l2, const QString& l3) = 0;
    virtual void cerrar() = 0;
};
// Installs the progress display and returns the previous one (nullptr: none).
std::shared_ptr<ProgresoExportacion> setProgresoExportacion(std::shared_ptr<ProgresoExportacion> progreso);

struct ResultadoExportacion {
    bool escrito = false;   // a workbook was written
    bool cancelado = false; // the user stopped it
    QString archivo;        // the workbook written
    long filas = 0;         // records written
    QString error;          // why nothing was written ("" when it was, or the result was empty)
};

// The grid's and the main window's export. `parametros` binds the "?" marks of `sql`.
// Preview: the workbook goes to a temporary file that the desktop's program opens; otherwise,
// with ElNombre, it is saved there; otherwise it goes to a temporary file that is opened.
ResultadoExportacion ExportarExcelPorRS(const QString& sql, bool Preview, const QString& ElTitulo,
                                        const QString& ElTitulo1, const QString& ElNombre, int cantHojas,
                                        const QString& CamposTotaliza,
                                        const std::vector<ado::Value>& parametros = {});

// The grid's own export: the same workbook, with fields named "ID" left out of titles and data
// alike, the date after the title, and a saved file replaced only by a complete export.
// `progreso` draws (percent, text) and answers whether the user cancelled.
ResultadoExportacion ExportarExcelPorRsOSCX(const QString& sql, bool Preview, const QString& ElTitulo,
                                            const QString& ElTitulo1, const QString& ElNombre, int cantHojas,
                                            const QString& CamposTotaliza,
                                            const std::function<bool(int, const QString&)>& progreso);

} // namespace corvina
