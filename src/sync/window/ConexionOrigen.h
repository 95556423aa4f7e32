#pragma once
// The source of a list as the list editor opens it: the connection strings by file kind (the
// stored strings of existing lists keep these exact forms), the sheets and tables offered, the
// cell range of sheet statements, the preview, and schema.ini.

#include "platform/sources/SourceDatabase.h"

#include <QString>
#include <QStringList>

namespace corvina::sync {

// Texts of the messages of the source connection.
namespace MensajesOrigen {
inline const QString ArchivoNoReconocido = QStringLiteral("Archivo no reconocido... no se puede leer");
inline const QString SeHaConectado = QStringLiteral("Se ha conectado con exito");
inline const QString Conectado = QStringLiteral("Conectado con exito");
inline const QString FaltaTabla = QStringLiteral("Debe informar el nombre de la tabla a leer");
inline const QString RutaNoValida = QStringLiteral("La ruta del archivo no es valida.");
inline const QString TituloAtencion = QStringLiteral("ATENCION");
inline const QString TituloAviso = QStringLiteral("Aviso al Operador");
inline const QString TituloErrorConexion = QStringLiteral("Error de conexion a base de datos");
// A source that a run cannot read: the file (or the supplier's data source) is at fault, not the
// program's database.
inline const QString TituloOrigenIlegible = QStringLiteral("Error al leer el origen");
inline QString OrigenIlegible(const QString& lista, const QString& error)
{
    return QStringLiteral("No se pudo leer el origen de la lista '") + lista + QStringLiteral("': ") + error;
}
} // namespace MensajesOrigen

// The Excel connection string: ACE "Excel 12.0 Xml" for the extension "xlsx", Jet "Excel 8.0"
// for any other.
QString CadenaConexionExcel(const QString& ruta, const QString& extension, const QString& encabezado);

// The cell-range suffix: "A1:G100", or "" when the two cells together are 4 characters or less
// (a cell shorter than 2 characters counts as empty).
QString Rango(const QString& rangoDesde, const QString& rangoHasta);

// Writes schema.ini (five lines, CR LF) into the folder of the file; a path without a folder
// shows "La ruta del archivo no es valida." and writes nothing. False when nothing was written.
bool CrearSchemaIni(const QString& rutaArchivo);

// The two connection strings that a source file can be opened with (second empty when the kind
// has only one); empty first string for a file kind that is not recognised.
struct CadenasOrigen {
    QString primera;
    QString segunda;
};
CadenasOrigen cadenasConexion(const QString& ruta, const QString& password, const QString& encabezado);

// The header word of the HDR property: "No" when the sheet has no header row, else "Yes".
inline QString palabraEncabezado(bool sinEncabezado)
{
    return sinEncabezado ? QStringLiteral("No") : QStringLiteral("Yes");
}

// "Buscar otra opcion de conexion": the first option unless the current string is already it.
QString otraOpcion(const QString& actual, const CadenasOrigen& opciones);

// The tables offered for a source, by its extension: sheets (names with "$") of workbooks,
// user tables of Access (not "mSys..."), the file itself for csv, the base name for dbf, every
// table of SQLite, the folder's files then the base name for txt.
QStringList tablasOfrecidas(const sources::SourceDatabase& origen, const QString& ruta);

// The preview statement of a table: "SELECT * FROM [" + table without "'" + range + "]".
QString sentenciaPrevia(const QString& tabla, const QString& rango);

// What the source's reading had to say besides its rows (a schema.ini setting it does not
// understand, a record that is no row, records a table promised), each on a line of its own after
// an empty one; empty when nothing.
QString avisosOrigen(const sources::SourceDatabase& origen);

// Reads at most 99 rows of the preview statement.
bool lecturaPrevia(sources::SourceDatabase& origen, const QString& sentencia,
                   sources::SourceResult* resultado);

} // namespace corvina::sync
