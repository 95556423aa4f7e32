#pragma once
// An UPDATE that writes to one row only the columns whose values the operator changed in a set
// of bound boxes, each value written as a literal of its column's type. It executes nothing.

#include "platform/ado/Connection.h"

#include <QList>
#include <QString>

namespace corvina {

// A box as the builder sees it: the column it is bound to and its text.
struct ControlEnlazado {
    QString DataField;
    QString Text;
};

enum class EstadoUpdate {
    Sentencia,  // `sentencia` holds the UPDATE
    SinCambios, // nothing changed
    SinRegistro // no row has the key: nothing to run (`aviso` says so)
};

struct ResultadoUpdate {
    EstadoUpdate estado = EstadoUpdate::SinCambios;
    QString sentencia;
    QString aviso;
};

// Compares the row of `Tabla` whose `CampoClave` is `ValorClave` with the boxes' trimmed texts
// (case counts) and builds "UPDATE Tabla SET [col]=literal, ... WHERE [CampoClave] = 'value'".
// Columns in `CamposExcluidos` (comma separated; blank means the key column alone) and boxes
// bound to no column of the row are skipped. With `VacioComoNull` an emptied box writes NULL.
// Raises NumberedError -2147220991 when the schema does not list a changed column; errors of the
// connection reach the caller as NumberedError too. With `AnchoClave` above 0 the key is a code
// of that width found in either stored layout, and the UPDATE names it as the row holds it.
ResultadoUpdate ArmarUpdateCambios(ado::Connection& cnn, const QString& Tabla, const QString& CampoClave,
                                   const QString& ValorClave, const QList<ControlEnlazado>& Controles,
                                   const QString& CamposExcluidos, bool VacioComoNull, int AnchoClave = 0);

// The literal of a typed text for a column of the ADO type `tipo`. Numbers are read by the
// program's rule (the last of "." and "," is the decimal point when both occur).
QString ValorSQLPorTipo(int tipo, const QString& texto, bool VacioComoNull);

// Forgets the column types learnt so far (tests).
void OlvidarTiposColumna();

} // namespace corvina
