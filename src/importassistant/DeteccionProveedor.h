#pragma once
// Which supplier a price list belongs to, found from its articles: a sample of the sheet's
// supplier codes, barcodes and descriptions is matched against the article master, and the
// account that owns clearly more of them wins. And which of a supplier's list configurations
// the assistant uses, with the summary shown before the list is prepared.

#include "importassistant/LectorTitulos.h"

#include <QString>

namespace corvina::importassistant {

// Appends the value (trimmed) as a quoted SQL literal to a comma list, unless the list already
// holds it (letter case ignored).
void ListaSQL(QString& lista, const QString& valor);

struct ResultadoDeteccion {
    bool encontrado = false; // one account owns strictly more matches than any other
    bool empate = false;     // two accounts share the best count
    QString cuenta;
    long cantidad = 0; // the winner's matches
    QString motivo;    // why nothing was found ("" when found or tied)
};

// The detection from a sample of up to 200 rows with a code or a barcode; when neither codes
// nor barcodes match, the sample's descriptions, then the whole sheet's in batches of 150.
ResultadoDeteccion DetectarProveedorPorArticulos(const HojaValores& hoja, const ColumnasHoja& columnas);

// The batch scan of the sheet's descriptions: the first batch that matches any article decides,
// counted per account (a shared generic description does not hand the list to whichever
// supplier sorts first).
ResultadoDeteccion DetectarProveedorPorDescripciones(const HojaValores& hoja, int filaTitulos,
                                                     int columnaDescripcion);

// The text of the supplier line after a detection; `nombre` is the supplier's name as resolved.
QString TextoDeteccion(const ResultadoDeteccion& r, const QString& nombre);

struct ConfiguracionElegida {
    bool hay = false;
    QString lista; // the chosen configuration
    bool soloModificacion = false;
    QString otras; // the supplier's other configurations, joined by ", "
};

// The supplier's configurations: the one whose source is the file given (the same path, else the
// same file name), else the current list when it is one of them, else the first with a
// pre-process script, then the most recently updated, then by name.
ConfiguracionElegida BuscarConfiguracionProveedor(const QString& cuenta, const QString& listaActual,
                                                  const QString& archivo = QString());

// A list configuration of that name exists (false for a blank name).
bool ExisteConfiguracion(const QString& lista);

// The pre-process script of the list, trimmed; "" for a blank name or none.
QString PreProcesoDeLista(const QString& lista);

// "Configuracion: <list>" with its script's state, and the other configurations.
QString ResumenConfiguracion(const QString& lista, const QString& otras);

} // namespace corvina::importassistant
