#pragma once
// The list's source statement, built from the mapping rows, the chosen sheet or table, the cell
// range and the condition; and the text file with which the statement is tried. The format is
// the one the run reads and that stored lists hold.

#include "platform/sources/SourceDatabase.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace corvina::sync {

struct FilaAsignacion {
    QString alias;  // column 0 of the mapping grid
    QString origen; // column 2
};

struct DatosSentencia {
    QString cadenaConexion; // the connection-string box
    QString tabla;          // cmbTabla's text
    QStringList tablas;     // cmbTabla's list (per-sheet mode)
    QString rango;          // Rango()
    QString condicion;      // the condition box
    QString nombreLista;    // the list-name box, as typed
    bool unaPorHoja = false;
};

inline const QString PreguntaSobrescribirSentencia =
    QStringLiteral("ATENCION, ya tiene una sentencia SQL generada, si continua se perderan estos datos y se "
                   "reconstruira la sentencia...\r\n-Desea Continuar??");

// The statement. Sources holding "," are rewritten in `filas` to the " & ' ' & " form, as the
// grid keeps them.
QString GenerarSentencia(std::vector<FilaAsignacion>& filas, const DatosSentencia& datos);

// The first source field that a mapping cell names and the source (its fields `camposOrigen`)
// does not have, "" when none: the cell joins field names with "," (or, once the statement was
// generated, with " & ' ' & "); the pseudo-sources ("* ...") and the blank between joined fields
// are no fields.
QString CampoDesconocido(const QString& origen, const QStringList& camposOrigen);

// The text of the statement test: a line of " name," per field, then at most 150 lines of
// " value," (Null as ""), each ended by CR LF; empty when the result has no row.
QString textoPruebaSentencia(const sources::SourceResult& resultado);

// Runs the statement on the source of the connection string and builds the test text; false
// with the source's Spanish message (which names the statement) on failure.
bool probarSentencia(const QString& cadenaConexion, const QString& sentencia, QString* texto, QString* error);

} // namespace corvina::sync
