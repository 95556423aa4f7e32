#pragma once
// The target fields that a list maps source fields onto (the mapping grid's rows), the
// pseudo-sources that name no source field, and the pick list that the grid's source column
// offers.

#include "platform/sources/SourceDatabase.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace corvina {
class DB_Dll;
}

namespace corvina::sync {

struct CampoDestino {
    QString alias;
    QString descripcion;
    QString origenPorDefecto; // for a list that is not being edited
};

// The 38 target fields in grid order.
const std::vector<CampoDestino>& catalogoCampos();

namespace PseudoOrigen {
inline const QString NumeroAutomatico = QStringLiteral("* Numero automaticamente");
inline const QString NombreProveedor = QStringLiteral("* Nombre del Proveedor");
inline const QString NombreHoja = QStringLiteral("* Nombre de la Hoja o Tabla");
inline const QString MonedaPesos = QStringLiteral("* Moneda PESOS");
inline const QString MonedaDolares = QStringLiteral("* Moneda DOLARES");
} // namespace PseudoOrigen

// The pick list: the source's fields in field order, the five pseudo-sources and one blank.
QStringList listaSeleccion(const QStringList& camposOrigen);

// The field names of the preview statement; empty when it returns no row (the pick list then
// keeps what it had). False with the source's message when the statement fails.
bool camposDelOrigen(sources::SourceDatabase& origen, const QString& sqlPrevio, QStringList* campos);

// Writes the pick list of the source's fields into the main database's temporary table #tTemp
// (Descripcion), made anew; a failure to make it is shown with the database's message.
void CargarListaSeleccion(DB_Dll& db, const QStringList& camposOrigen);

} // namespace corvina::sync
