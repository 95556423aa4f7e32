#pragma once
// The main window's rules that need no window: the start-up repairs of the database, the
// built-in "Lista Default", the rows of the list of lists (icons, counters, the repair of old
// Excel connection strings), the panel of the selected list, its sheet box, the change of a
// list's source file and the price-change history statements.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace corvina {
class DB_Dll;
}

namespace corvina::sync {

inline const QString NombreListaDefault = QStringLiteral("Lista Default");
inline const QString TablaListas = QStringLiteral("v_ta_trevalo");
inline const QString SinLista = QStringLiteral("Seleccione una lista");
inline const QString ArchivoCorrecto = QStringLiteral("ARCHIVO CORRECTO");
inline const QString ArchivoNoExiste = QStringLiteral("EL ARCHIVO NO EXISTE");

// Icons of a row of the list of lists.
constexpr int IconoPendiente = 1;
constexpr int IconoAlDia = 4;

// Start-up repairs, each failure skipped: article triggers enabled, the history's column
// "Transmision", and the "Lista Default" row when it is missing (true when created).
bool PrepararBaseVentana(DB_Dll& db);
bool CrearListaDefault(DB_Dll& db);

// The headers and widths (twips) of the eleven columns of the list of lists.
struct ColumnaListas {
    QString titulo;
    int ancho;
};
const std::vector<ColumnaListas>& columnasListas();

struct FilaListas {
    QString nombre;
    int icono = IconoPendiente;
    QStringList columnas; // 11 texts; column 0 is the name
};

// The rows of the list table ordered by name. Old Excel connection strings are rewritten and
// saved as they are read.
std::vector<FilaListas> CargarListas(DB_Dll& db);

// The repaired connection string, or nothing when the string is not one to repair or needs no
// repair.
std::optional<QString> RepararCadenaExcel(const QString& odbc);

// Pending unless the list has run and its file was last written in an earlier minute.
int IconoLista(const std::optional<QDateTime>& ultimaActualizacion, const QDateTime& escrituraArchivo);

QString NotasListaDefault();

// What the panel of the selected list shows of a stored list.
struct DatosPanel {
    bool encontrada = false;
    QString directorio;
    bool soloAlta = false;
    bool soloModificacion = false;
    QString hoja;
    QString cuentaProveedor;
};
DatosPanel LeerDatosPanel(DB_Dll& db, const QString& nombre);
QString RazonSocialProveedor(DB_Dll& db, const QString& cuenta);

// The sheet box: the non-blank entries of the source's tables and the one to select (-1: none).
struct HojasPanel {
    QStringList entradas;
    int seleccion = -1;
};
HojasPanel CargarHojasLista(const QStringList& tablas, const QString& hojaDef);

// "Cambiar": stores the new source file into the named list (Tabla, Hoja emptied, the old path
// replaced inside odbc). False when no list has that name.
bool CambiarArchivoLista(DB_Dll& db, const QString& nombre, const QString& ruta);

// The supplier account of a list ("" when it has none).
QString CuentaProveedorLista(DB_Dll& db, const QString& nombre);

// The connection string as it is kept and shown: without the source's password (the editor's
// password box holds it, and it is added only when the source is opened).
QString CadenaSinClave(const QString& cadena);
// The kept string with the password put back for opening the source.
QString CadenaConClave(const QString& cadena, const QString& clave);

// The price-change history of a day (dd/mm/yyyy), for one supplier account when given.
QString SentenciaHistorial(const QString& dia, const std::optional<QString>& cuenta = std::nullopt);
// The day typed in the input box as dd/mm/yyyy; a text that is no date is kept as typed.
QString DiaHistorial(const QString& respuesta);

} // namespace corvina::sync
