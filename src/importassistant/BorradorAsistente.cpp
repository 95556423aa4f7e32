/*
 * Turns the marked rows of the review grid into an Excel workbook and builds the settings with
 * which that workbook can be read back as a price list. One part works out names: the list's, the
 * temporary file's, the connection string and the SELECT, all of which must agree on one sheet and
 * its headings. CrearConfiguracionAsistente stores them in V_TA_TREVALO when the list has no
 * configuration yet. GenerarBorrador writes the workbook itself, raising each price so that the
 * later run, which converts and discounts it, arrives back at the reviewed figure.
 */
#include "importassistant/BorradorAsistente.h"

#include "importassistant/DeteccionProveedor.h"
#include "importassistant/UnidadesBulto.h"
#include "importassistant/ValorPrecio.h"

#include "common/Configuracion.h"
#include "common/DescuentoLista.h"
#include "data/DB_Dll.h"
#include "platform/ado/Recordset.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/system/AppInfo.h"
#include "platform/system/Dialogs.h"
#include "platform/system/Files.h"

#include <QDir>
#include <QFile>
#include <xlsxwriter.h>

namespace corvina::importassistant {

namespace {

// Shared by the writer, the statement and the stored Hoja; the SQL side adds the "$" that the
// Excel provider expects after a sheet name.
const QString kHoja = QStringLiteral("Borrador");

const QString kTituloSincronizar = QStringLiteral("Sincronizar");

} // namespace

// Letters of any alphabet, digits, "-", "_" and "." stay and the rest becomes "_", so "Lista 3/A"
// gives "Lista_3_A". A leading dot is replaced too, which rules out hidden names and "..". An
// empty or blank name gives "Lista".
QString NombreArchivoSeguro(const QString& lista)
{
    QString r = lista.trimmed();
    for (QChar& c : r)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') ||
              c == QLatin1Char('.')))
            c = QLatin1Char('_');
    if (r.startsWith(QLatin1Char('.')))
        r[0] = QLatin1Char('_');
    return r.isEmpty() ? QStringLiteral("Lista") : r;
}

// The result ends in "/", so callers append a file name directly. When the subfolder neither
// exists nor can be created, the general temporary folder is used instead.
QString CarpetaTemporalAsistente()
{
    QDir base(Files::tempFolder());
    const QString nombre = QStringLiteral("KoraAsistentePrecios");
    if (base.exists(nombre) || base.mkdir(nombre)) {
        // Applied on each call, so a folder left from an earlier run is also restricted to its
        // owner.
        QFile::setPermissions(base.filePath(nombre), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return base.filePath(nombre) + QLatin1Char('/');
    }
    return Files::tempFolder() + QLatin1Char('/');
}

QString RutaBorrador(const QString& lista)
{
    return CarpetaTemporalAsistente() + QStringLiteral("Asistente_") + NombreArchivoSeguro(lista) +
           QStringLiteral(".xlsx");
}

// HDR=Yes makes the first row the column names that SentenciaBorrador asks for; IMEX=1 has columns
// of mixed content read as text, which matters for codes.
QString ConexionBorrador(const QString& ruta)
{
    return QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=") + ruta +
           QStringLiteral(";Extended Properties='Excel 12.0 Xml;HDR=Yes;IMEX=1;MaxScanRows=0';");
}

QString SentenciaBorrador(const QString& lista)
{
    QString nombre = lista;
    // The name goes into a quoted SQL literal, where an apostrophe would end the text early:
    // "O'Higgins" becomes "OHiggins".
    nombre.remove(QLatin1Char('\''));
    return QStringLiteral("SELECT [ART_CODIGO] as ART_CODIGO, [ART_CODIGOPROV] as ART_CODIGOPROV, "
                          "[ART_DESCRIPCION] as ART_DESCRIPCION, '") +
           nombre + QStringLiteral("' as ART_PRESENTACION, [ART_PRECIOPROV] as ART_PRECIOPROV FROM [") +
           kHoja + QStringLiteral("$]");
}

// A supplier text that is empty or holds one of the two prompt messages is no name, so the account
// is used: account 123 gives "Proveedor 123".
QString NombreListaNueva(const QString& nombreProveedor, const QString& cuenta)
{
    QString nombre = nombreProveedor;
    nombre.remove(QLatin1Char('\''));
    nombre = nombre.trimmed();
    if (nombre.isEmpty() || nombre.contains(QLatin1String("No se encontro")) ||
        nombre.contains(QLatin1String("Ingrese")))
        nombre = QStringLiteral("Proveedor ") + cuenta.trimmed();
    nombre = nombre.left(50);
    // The suffix has 12 characters, so cutting to 38 keeps the whole within the same limit of 50.
    if (ExisteConfiguracion(nombre))
        nombre = nombre.left(38) + QStringLiteral(" (asistente)");
    return nombre;
}

// True means the list has a configuration, new or already there; an existing one is left as it
// was, including its path.
bool CrearConfiguracionAsistente(const QString& lista, const QString& ruta, const QString& cuenta,
                                 bool soloModificacion)
{
    DB_Dll& db = gDB();
    if (ExisteConfiguracion(lista))
        return true;
    // Success is judged by the error count after the insert, so errors left by earlier statements
    // must go first.
    db.gCnn.errors().clear();
    db.gCnn.execute(
        QStringLiteral("INSERT INTO V_TA_TREVALO (Proveedor, odbc, Tabla, Sentencia, SqlPrevio, Hoja, "
                       "CuentaProveedor, SoloModificacion, SoloAlta, NombreCampoF1) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0)"),
        nullptr,
        {ado::Value(lista), ado::Value(ConexionBorrador(ruta)), ado::Value(ruta),
         ado::Value(SentenciaBorrador(lista)),
         ado::Value(QStringLiteral("SELECT * FROM [") + kHoja + QStringLiteral("$]")),
         ado::Value(kHoja + QLatin1Char('$')), ado::Value(cuenta.trimmed()),
         ado::Value(soloModificacion ? 1 : 0)});
    const bool ok = db.gCnn.errors().count() == 0;
    if (!ok) {
        // The text is taken before the collection is cleared, since clearing would lose it.
        const QString detalle = explainedFirstError(db.gCnn.errors());
        db.gCnn.errors().clear();
        dialogs().message(QStringLiteral("No se pudo crear la configuracion '") + lista +
                              QStringLiteral("'.\r\n") + detalle,
                          MsgStyle::Exclamation, kTituloSincronizar);
        return false;
    }
    return true;
}

// Returns the number of rows written, or -1 after telling the user why; with no rows to apply it
// is -1, not 0.
int GenerarBorrador(const QString& ruta, const QString& lista, const GrillaPrecios& g, bool bloquearAltas)
{
    std::vector<int> filas;
    // Row 0 of the grid holds its headings.
    for (int f = 1; f < g.Rows(); ++f) {
        if (g.TextMatrix(f, GrillaPrecios::Aplicar) != QLatin1String("SI"))
            continue;
        // A row without an article id would be a new article, so it stays out while additions are
        // blocked.
        if (bloquearAltas && g.TextMatrix(f, GrillaPrecios::IdArticulo).trimmed().isEmpty())
            continue;
        filas.push_back(f);
    }
    if (filas.empty()) {
        dialogs().message(QStringLiteral("No hay filas para aplicar en el borrador."), MsgStyle::Information,
                          QStringLiteral("Asistente de importacion"));
        return -1;
    }
    QString textoDescuento;
    // Read before the old file is removed, so an unreadable discount leaves the previous draft in
    // place.
    const std::optional<Money> porcentaje = DescuentoListaGuardado(lista, &textoDescuento);
    if (!porcentaje) {
        dialogs().message(MensajeDescuentoInvalido(lista, textoDescuento), MsgStyle::Exclamation,
                          QStringLiteral("Asistente de importacion"));
        return -1;
    }
    const double descuento = porcentaje->toDouble();
    QFile::remove(ruta);
    lxw_workbook* libro = workbook_new(QFile::encodeName(ruta).constData());
    if (!libro) {
        dialogs().message(QStringLiteral("No se pudo generar el borrador.\r\nNo se puede escribir ") + ruta,
                          MsgStyle::Exclamation, QStringLiteral("Asistente de importacion"));
        return -1;
    }
    lxw_worksheet* hoja = workbook_add_worksheet(libro, kHoja.toUtf8().constData());
    lxw_format* negrita = workbook_add_format(libro);
    format_set_bold(negrita);
    lxw_format* textoFmt = workbook_add_format(libro);
    format_set_num_format(textoFmt, "@");
    // SentenciaBorrador selects five of its columns by these headings, so renaming one here means
    // changing it there.
    const char* titulos[] = {"ART_CODIGOPROV", "ART_DESCRIPCION", "ART_CODIGODEBARRA",
                             "ART_CODIGO",     "ART_PRECIOPROV",  "ESTADO",
                             "CLASE_PRECIO",   "UDSXBL",          "PRECIO_DOC"};
    for (lxw_col_t c = 0; c < 9; ++c)
        worksheet_write_string(hoja, 0, c, titulos[c], negrita);
    // Codes go in as text cells, which keeps leading zeros: "00123" does not turn into 123.
    const auto texto = [&](lxw_row_t r, lxw_col_t c, const QString& t) {
        worksheet_write_string(hoja, r, c, t.toUtf8().constData(), textoFmt);
    };
    lxw_row_t r = 1;
    for (const int f : filas) {
        texto(r, 0, g.TextMatrix(f, GrillaPrecios::CodigoProveedor));
        texto(r, 1, g.TextMatrix(f, GrillaPrecios::DescripcionRecibida));
        texto(r, 2, g.TextMatrix(f, GrillaPrecios::CodigoBarra));
        texto(r, 3, g.TextMatrix(f, GrillaPrecios::IdArticulo).trimmed());
        Money precio = ValorPrecio(g.TextMatrix(f, GrillaPrecios::PrecioNuevo));
        // The run restates the price per the article's purchase unit and takes the list's discount
        // off again.
        const double factor = FactorUnidadBorrador(g.ClaveArticulo(f), lista);
        // With factor 12 and a 20% discount, a reviewed 1200 becomes 1200 / 12 = 100 and then 100
        // / 0.8 = 125. A factor of 0 or less, or of 1, leaves the price unchanged.
        if (factor > 0 && factor != 1)
            precio = Cy(precio.toDouble() / factor);
        // The upper bound avoids dividing by zero at 100%.
        if (descuento > 0 && descuento < 100)
            precio = Cy(precio.toDouble() / (1 - descuento / 100));
        worksheet_write_number(hoja, r, 4, precio.toDouble(), nullptr);
        texto(r, 5, g.TextMatrix(f, GrillaPrecios::Estado));
        texto(r, 6, g.TextMatrix(f, GrillaPrecios::Clase));
        worksheet_write_number(hoja, r, 7, ValorPrecio(g.TextMatrix(f, GrillaPrecios::UdsXBl)).toDouble(),
                               nullptr);
        worksheet_write_number(
            hoja, r, 8, ValorPrecio(g.TextMatrix(f, GrillaPrecios::PrecioRecibido)).toDouble(), nullptr);
        ++r;
    }
    // The library writes the file at this point, so a locked or unwritable path shows up here; the
    // workbook is released even on error.
    const lxw_error e = workbook_close(libro);
    if (e != LXW_NO_ERROR) {
        dialogs().message(QStringLiteral("No se pudo generar el borrador.\r\n") +
                              QString::fromUtf8(lxw_strerror(e)),
                          MsgStyle::Exclamation, QStringLiteral("Asistente de importacion"));
        return -1;
    }
    QFile::setPermissions(ruta, QFile::ReadOwner | QFile::WriteOwner);
    return static_cast<int>(filas.size());
}

} // namespace corvina::importassistant
