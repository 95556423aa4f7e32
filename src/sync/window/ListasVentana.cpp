/*
 * Reads and maintains the stored lists for the main window, and builds the connection strings and
 * the history query it uses. PrepararBaseVentana adds the built-in row; CargarListas turns the
 * stored rows into display rows, picking an icon from the file and run times and saving repaired
 * Excel strings on the way. LeerDatosPanel reads a single list, and the sheet name it returns is
 * the kind of value CargarHojasLista looks for among a source's tables. No list data is kept
 * between calls: the database holds it, and the connection's error list, cleared before a write,
 * tells whether that write succeeded.
 */
#include "sync/window/ListasVentana.h"

#include "common/Archivos.h"
#include "data/CodigoDisposiciones.h"
#include "data/DB_Dll.h"
#include "platform/ado/ConnectionString.h"
#include "platform/ado/Recordset.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/Regional.h"
#include "platform/koranet/SqlLiteral.h"
#include "platform/koranet/ValueFormats.h"
#include "platform/sources/OdbcSource.h"

#include <QDate>
#include <QFileInfo>
#include <QRegularExpression>

namespace corvina::sync {

namespace {

QString literal(const QString& texto)
{
    return SQLValue(ado::Value(texto), QStringLiteral("'"));
}

// A column that the table does not have reads as empty text, so the caller needs no check of its
// own.
QString texto(const ado::Recordset& rs, const QString& campo)
{
    return rs.fieldIndex(campo) < 0 ? QString() : TextoCampo(rs.value(campo));
}

// A missing column and a Null both count as false. A number is true when it is not zero, and other
// values are judged by their text.
bool bandera(const ado::Recordset& rs, const QString& campo)
{
    if (rs.fieldIndex(campo) < 0)
        return false;
    const ado::Value v = rs.value(campo);
    if (v.isNull())
        return false;
    if (v.isNumber())
        return v.toInt64() != 0;
    return TextoABooleano(v.toString(), false);
}

// The last write time of a file that can be opened for reading and writing; the zero date
// otherwise (missing, read-only or held by another program).
QDateTime escrituraArchivo(const QString& ruta)
{
    const QFileInfo info(ruta);
    if (ruta.trimmed().isEmpty() || !ExisteArchivo(ruta) || !info.isWritable())
        return FechaCero();
    return FechasArchivo(ruta).Modificacion;
}

} // namespace

// Returns true only when the row was inserted by this call; an existing row and a query that could
// not be opened both give false.
bool CrearListaDefault(DB_Dll& db)
{
    ado::Recordset rs;
    db.AbrirRecordset(QStringLiteral("Select * from V_TA_TREVALO Where Proveedor ='Lista Default'"), rs,
                      nullptr, 2, 3, -1, true);
    if (!rs.isOpen() || !rs.eof())
        return false;
    // Emptied first so that the count after the insert speaks of the insert alone.
    db.gCnn.errors().clear();
    // The doubled apostrophes are SQL escapes, so the row stores Extended Properties='Excel
    // 8.0;...' with single ones. That apostrophe also makes RepararCadenaExcel leave this row
    // alone.
    db.EjecutaConsultaSQL(QStringLiteral(
        "INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, CuentaProveedor, Tabla, SqlPrevio, Hoja, "
        "SoloModificacion) VALUES ('Lista Default', 'Provider=Microsoft.Jet.OLEDB.4.0;Data Source=Seleccione "
        "un Archivo;Extended Properties=''Excel 8.0;HDR=Yes;IMEX=1;MaxScanRows=0'';', 'SELECT [A] as "
        "ART_CODIGOPROV, [B] as ART_DESCRIPCION, ''Lista Default'' as ART_PRESENTACION,   [C] as "
        "ART_PRECIOPROV "
        "from [Hoja1$]', '', 'Seleccione un Archivo', 'SELECT * FROM [Hoja1$]', 'Hoja1$', 1)"));
    const bool creada = db.gCnn.errors().count() == 0;
    db.gCnn.errors().clear();
    return creada;
}

bool PrepararBaseVentana(DB_Dll& db)
{
    // The caller's message setting is saved and put back at the end, so failures of these steps
    // stay quiet without silencing later work.
    const bool sinMensajes = db.SinMensajes;
    db.SinMensajes = true;
    db.EjecutaConsultaSQL(QStringLiteral("ALTER TABLE V_MA_ARTICULOS ENABLE TRIGGER ALL"));
    // The errors of a step are dropped before the next one; the returned value depends on
    // CrearListaDefault alone.
    db.gCnn.errors().clear();
    db.VerCampoDB(QStringLiteral("V_AV_AzeciosProvHis"), QStringLiteral("Transmision"), true,
                  QStringLiteral("int"), true, ado::Value(0));
    db.gCnn.errors().clear();
    const bool creada = CrearListaDefault(db);
    db.SinMensajes = sinMensajes;
    return creada;
}

// The order must match the order in which CargarListas appends its texts. The first column has no
// title and receives the name, which is repeated under "Lista".
const std::vector<ColumnaListas>& columnasListas()
{
    static const std::vector<ColumnaListas> columnas = {
        {QString(), 500},
        {QStringLiteral("Lista"), 2200},
        {QStringLiteral("Fh.Actualizacion"), 1800},
        {QStringLiteral("Fh.Lista"), 1800},
        {QStringLiteral("Archivo Origen"), 4000},
        {QStringLiteral("Altas"), 1000},
        {QStringLiteral("Actualizados"), 1000},
        {QStringLiteral("Sin Cambios"), 1000},
        {QStringLiteral("Errores"), 1000},
        {QStringLiteral("Total Reg"), 1000},
        {QStringLiteral("PreProceso"), 1000},
    };
    return columnas;
}

// Quotes the Extended Properties value, because its inner semicolons would otherwise end the
// attribute after "Excel 8.0". A string with an apostrophe anywhere is taken as already quoted and
// left as it is.
std::optional<QString> RepararCadenaExcel(const QString& odbc)
{
    if (!odbc.contains(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0"), Qt::CaseInsensitive) ||
        odbc.contains(u'\''))
        return std::nullopt;
    // The comparison further down is with the untrimmed original, so outer blanks alone are enough
    // for a Jet string to be returned as changed.
    QString r = odbc.trimmed();
    r.replace(QStringLiteral("Extended Properties=Excel 8.0;HDR=Yes;IMEX=1;MaxScanRows=0"),
              QStringLiteral("Extended Properties='Excel 8.0;HDR=Yes;IMEX=1;MaxScanRows=0'"),
              Qt::CaseInsensitive);
    // This form is also brought to MaxScanRows=0, not merely quoted.
    r.replace(QStringLiteral("Extended Properties=Excel 8.0;HDR=Yes;IMEX=1;MaxScanRows=100"),
              QStringLiteral("Extended Properties='Excel 8.0;HDR=Yes;IMEX=1;MaxScanRows=0'"),
              Qt::CaseInsensitive);
    r.replace(QStringLiteral("Extended Properties=Excel 8.0;HDR=No;IMEX=1;MaxScanRows=0"),
              QStringLiteral("Extended Properties='Excel 8.0;HDR=No;IMEX=1;MaxScanRows=0'"),
              Qt::CaseInsensitive);
    // A string already right is not written again on every load of the lists.
    if (r == odbc)
        return std::nullopt;
    return r;
}

// Compares whole minutes, not seconds. With a run at 10:05:50, a file written at 10:05:10 gives a
// difference of 0 and stays pending, since it may have changed around the run; one written at
// 10:04:59 gives -1 and counts as up to date.
int IconoLista(const std::optional<QDateTime>& ultimaActualizacion, const QDateTime& escrituraArchivo)
{
    if (!ultimaActualizacion || !ultimaActualizacion->isValid())
        return IconoPendiente;
    // Minute boundaries crossed from the last run to the file's last write.
    auto minuto = [](const QDateTime& t) {
        // Rebuilt from date and time alone, so both moments are compared by their clock reading
        // whatever time zone they carried.
        const QDateTime local(t.date(), t.time());
        return QDateTime(local.date(), QTime(local.time().hour(), local.time().minute())).toSecsSinceEpoch() /
               60;
    };
    return minuto(escrituraArchivo) - minuto(*ultimaActualizacion) < 0 ? IconoAlDia : IconoPendiente;
}

// Reading has a side effect: a row whose connection string needs repair is updated in the table
// while the rows are being walked. A query that cannot be opened gives an empty result.
std::vector<FilaListas> CargarListas(DB_Dll& db)
{
    std::vector<FilaListas> filas;
    ado::Recordset rs;
    db.AbrirRecordset(QStringLiteral("SELECT * FROM ") + TablaListas + QStringLiteral(" ORDER BY PROVEEDOR"),
                      rs, nullptr, 2, 3, -1, true);
    if (!rs.isOpen())
        return filas;
    for (; !rs.eof(); rs.moveNext()) {
        FilaListas fila;
        fila.nombre = texto(rs, QStringLiteral("Proveedor"));
        const QString tabla = texto(rs, QStringLiteral("Tabla"));
        const QDateTime escritura = escrituraArchivo(tabla);
        // Stays empty for a list that has not run, which leaves its date column blank and its icon
        // pending.
        std::optional<QDateTime> ultima;
        const ado::Value fh = rs.value(QStringLiteral("FHACTUALIZACION"));
        if (!fh.isNull())
            ultima = fh.toDateTime();
        fila.icono = IconoLista(ultima, escritura);

        QStringList& c = fila.columnas;
        c << fila.nombre << fila.nombre;
        c << (ultima ? Regional::formatDateTime(*ultima) : QString());
        // The zero date is escrituraArchivo's mark for a file it could not use, so it is shown as
        // blank.
        c << (escritura == FechaCero() ? QString() : Regional::formatDateTime(escritura));
        c << tabla;
        // Sums the four counters as they are appended: 5, 20, 70 and 3 give 98 under "Total Reg".
        Money total;
        for (const char* campo : {"Altas", "Actualizados", "SinCambios", "Errores"}) {
            const QString valor = texto(rs, QString::fromLatin1(campo));
            c << valor;
            total = total + TextoAMoneda(valor);
        }
        c << TextoCampo(total);
        QString preProceso;
        // Blank when the list has no script; "Auto" marks a script whose stored flag says that it
        // generates the file.
        if (!texto(rs, QStringLiteral("PreProceso")).trimmed().isEmpty())
            preProceso = TextoABooleano(texto(rs, QStringLiteral("PreProcesoGeneraArchivo")), true)
                             ? QStringLiteral("SI (Auto)")
                             : QStringLiteral("SI");
        c << preProceso;

        // The errors of this update are discarded so that a failed save does not stop the load.
        // The stored string then still needs repair and is tried again on the next load.
        if (const auto reparada = RepararCadenaExcel(texto(rs, QStringLiteral("odbc")))) {
            db.EjecutaConsultaSQL(QStringLiteral("UPDATE V_TA_TREVALO SET odbc = ") + literal(*reparada) +
                                  QStringLiteral(" WHERE Proveedor = ") + literal(fila.nombre));
            db.gCnn.errors().clear();
        }
        filas.push_back(std::move(fila));
    }
    return filas;
}

// The columns described here are the [A], [B] and [C] selected by the statement that
// CrearListaDefault stores, so the two texts must change together.
QString NotasListaDefault()
{
    return QStringLiteral(
        "Esta es la Lista Default del sistema.\r\n"
        "Para utilizarla debera configurar el Excel con la siguiente estructura : \r\n\r\n"
        "Columna A = [Codigo Articulo Proveedor]\r\n"
        "Columna B = [Descripcion]\r\n"
        "Columna C = [Costo]\r\n\r\n"
        "La primer fila debera ser el nombre de las columnas (Pueden tener cualquier nombre).");
}

// A blank or unknown name returns the defaults with encontrada false, so callers must look at that
// flag before trusting the empty fields.
DatosPanel LeerDatosPanel(DB_Dll& db, const QString& nombre)
{
    DatosPanel d;
    if (nombre.trimmed().isEmpty())
        return d;
    ado::Recordset rs;
    if (!db.ExisteEnTabla(QStringLiteral("V_TA_TREVALO"), nombre.trimmed(), QStringLiteral("Proveedor"), &rs,
                          8, QString(), true) ||
        !rs.isOpen() || rs.eof())
        return d;
    d.encontrada = true;
    d.directorio = texto(rs, QStringLiteral("Tabla"));
    d.soloAlta = bandera(rs, QStringLiteral("SoloAlta"));
    d.soloModificacion = bandera(rs, QStringLiteral("SoloModificacion"));
    d.hoja = texto(rs, QStringLiteral("Hoja"));
    d.cuentaProveedor = texto(rs, QStringLiteral("CuentaProveedor")).trimmed();
    return d;
}

QString RazonSocialProveedor(DB_Dll& db, const QString& cuenta)
{
    if (cuenta.trimmed().isEmpty())
        return QString();
    return db.DatosTabla(QStringLiteral("VT_PROVEEDORES"), cuenta.trimmed(), QStringLiteral("Razon_social"),
                         QStringLiteral("Codigo"), 8, QString(), true, true);
}

// Sheet names are compared without apostrophes, outer blanks or case, because sources may quote
// names with spaces. The entries themselves keep their original text.
HojasPanel CargarHojasLista(const QStringList& tablas, const QString& hojaDef)
{
    HojasPanel h;
    auto limpio = [](const QString& s) { return QString(s).remove(u'\'').trimmed(); };
    const QString buscada = limpio(hojaDef);
    int coincide = -1;
    for (const QString& t : tablas) {
        if (t.trimmed().isEmpty())
            continue;
        h.entradas << t;
        // The position is counted in entradas, where blanks were skipped. For the tables "",
        // "'Lista 1$'" and "Hoja2$", a stored "lista 1$" gives position 0, not 1.
        if (limpio(t).compare(buscada, Qt::CaseInsensitive) == 0)
            coincide = static_cast<int>(h.entradas.size()) - 1;
    }
    // No stored sheet selects nothing, while a stored sheet that the source lacks falls back to
    // the first entry.
    if (hojaDef.isEmpty())
        h.seleccion = -1;
    else if (coincide >= 0)
        h.seleccion = coincide;
    else
        h.seleccion = h.entradas.isEmpty() ? -1 : 0;
    return h;
}

// The row is looked up first because an update that matches no row raises no error and would pass
// for success.
bool CambiarArchivoLista(DB_Dll& db, const QString& nombre, const QString& ruta)
{
    ado::Recordset rs;
    db.AbrirRecordset(QStringLiteral("SELECT * FROM V_TA_TREVALO WHERE Proveedor=") + literal(nombre), rs,
                      nullptr, 2, 3, -1, true);
    if (!rs.isOpen() || rs.eof())
        return false;
    const QString viejaTabla = texto(rs, QStringLiteral("Tabla"));
    QString odbc = texto(rs, QStringLiteral("odbc"));
    // The guard matters: an empty search text matches at every position, and the new path would be
    // inserted throughout the string.
    if (!viejaTabla.isEmpty())
        odbc.replace(viejaTabla, ruta.trimmed(), Qt::CaseInsensitive);
    db.gCnn.errors().clear();
    db.EjecutaConsultaSQL(QStringLiteral("UPDATE V_TA_TREVALO SET Tabla = ") + literal(ruta.trimmed()) +
                          QStringLiteral(", Hoja = '', odbc = ") + literal(odbc) +
                          QStringLiteral(" WHERE Proveedor = ") + literal(nombre));
    const bool ok = db.gCnn.errors().count() == 0;
    db.gCnn.errors().clear();
    return ok;
}

QString CuentaProveedorLista(DB_Dll& db, const QString& nombre)
{
    return db
        .DatosTabla(QStringLiteral("V_Ta_TREVALO"), nombre, QStringLiteral("CuentaProveedor"),
                    QStringLiteral("Proveedor"), 8, QString(), true, false)
        .trimmed();
}

// Removes the password attribute with its value and trailing semicolon, keeping the separator
// before it: "DSN=x;PWD={a;b};UID=y" becomes "DSN=x;UID=y". The quoted forms come before the plain
// one in the pattern, since the plain one would stop at a semicolon inside the value.
QString CadenaSinClave(const QString& cadena)
{
    static const QRegularExpression clave(
        QStringLiteral("(^|;)\\s*(Jet OLEDB:Database Password|Password|Pwd)\\s*=\\s*"
                       "(\\{(?:[^}]|\\}\\})*\\}|\"(?:[^\"]|\"\")*\"|'[^']*'|[^;]*)\\s*;?"),
        QRegularExpression::CaseInsensitiveOption);
    QString r = cadena;
    r.replace(clave, QStringLiteral("\\1"));
    return r;
}

// Expects a string without a password, as CadenaSinClave leaves it, because it appends and does
// not replace. An empty password, or a source that is neither ODBC nor Jet, returns the string
// unchanged.
QString CadenaConClave(const QString& cadena, const QString& clave)
{
    if (!clave.isEmpty() && sources::isOdbcConnectionString(cadena)) {
        QString r = cadena;
        if (!r.endsWith(u';'))
            r += u';';
        // Brace-quoted so that typed text cannot add attributes.
        return r + QStringLiteral("PWD=") + ado::quoteOdbcValue(clave);
    }
    if (clave.isEmpty() || !cadena.contains(QStringLiteral("Microsoft.Jet.OLEDB"), Qt::CaseInsensitive))
        return cadena;
    QString r = cadena;
    if (!r.endsWith(u';'))
        r += u';';
    // Quoted so that typed text cannot add attributes.
    QString valor = clave;
    // A quote inside the value is doubled so that it does not close it: a"b is written as "a""b",
    // a form that CadenaSinClave also recognizes.
    valor.replace(u'"', QStringLiteral("\"\""));
    return r + QStringLiteral("Jet OLEDB:Database Password=\"") + valor + QStringLiteral("\";");
}

// Gives the day in the form that SentenciaHistorial parses, whatever regional form was typed.
QString DiaHistorial(const QString& respuesta)
{
    const auto fecha = Regional::parseDateTime(respuesta.trimmed());
    if (!fecha)
        return respuesta.trimmed();
    return fecha->date().toString(QStringLiteral("dd/MM/yyyy"));
}

// Both ends of the day are included, from 00:00:00 to 23:59:59. Only an absent account drops the
// supplier filter; an empty text passed as the account still adds the condition.
QString SentenciaHistorial(const QString& dia, const std::optional<QString>& cuenta)
{
    // The day goes in as an ISO date when it is one, so that no regional form reaches the server.
    const QDate fecha = QDate::fromString(dia, QStringLiteral("dd/MM/yyyy"));
    const QString d = fecha.isValid() ? fecha.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    QString sql = QStringLiteral("SELECT  * from Vt_CambiosPreciosProv where (FechaHora >= ") +
                  literal(d + QStringLiteral(" 00:00:00")) + QStringLiteral(" and FechaHora <= ") +
                  literal(d + QStringLiteral(" 23:59:59")) + QStringLiteral(") ");
    if (cuenta)
        sql = sql.trimmed() + QStringLiteral("  and (") +
              CondicionCodigoTexto(QStringLiteral("cuentaproveedor"), *cuenta, kAnchoCuenta) + u')';
    return sql;
}

} // namespace corvina::sync
