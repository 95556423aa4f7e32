/*
 * Decides whether a supplier list's stored statement can read a given file, puts the reason into
 * words when it cannot, and offers the search by headings as the other way in. ConfiguracionNoLee
 * goes from cheap to costly: first the statement and the extension, then the file itself, which it
 * reads only as far as the first usable row. In the functions that give reasons an empty text
 * means no objection, whereas in those that build the connection and the statement it means there
 * is none to use.
 */
#include "importassistant/LecturaArchivo.h"

#include "importassistant/DeteccionProveedor.h"
#include "importassistant/ValorPrecio.h"

#include "data/DB_Dll.h"
#include "platform/koranet/ValueFormats.h"
#include "platform/sources/SourceDatabase.h"
#include "platform/sources/SourceTypes.h"

#include <QFileInfo>

namespace corvina::importassistant {

namespace {

// Both settings used here, NombreCampoF1 and Sentencia, are fetched through this lookup, so they
// share the same trimmed list code.
QString datoLista(const QString& lista, const QString& campo)
{
    return gDB().DatosTabla(QStringLiteral("V_TA_TREVALO"), lista.trimmed(), campo,
                            QStringLiteral("Proveedor"));
}

// Looks at the whole text it is given, folders included, and gives "" both without a dot and when
// the dot comes last.
QString extension(const QString& ruta)
{
    const int punto = ruta.lastIndexOf(QLatin1Char('.'));
    return punto < 0 ? QString() : ruta.mid(punto + 1).toLower();
}

// A row the reading with the configuration would compare: it names something, no code, bar code
// or description of it holds an error value, and its price is an amount above 0.
bool filaConPrecio(const QStringList& columnas, const std::vector<QVariant>& fila)
{
    bool nombra = false;
    bool precio = false;
    // Stops at the shorter of the two, so a row with fewer values than column names is still
    // judged by what it has.
    for (int i = 0; i < columnas.size() && i < static_cast<int>(fila.size()); ++i) {
        const QVariant& v = fila[static_cast<std::size_t>(i)];
        if (v.isNull())
            continue;
        // The statement's column names decide what each value is, whatever their case or
        // surrounding blanks.
        const QString alias = columnas.at(i).trimmed().toUpper();
        if (alias == QLatin1String("ART_PRECIOPROV")) {
            // Numbers are compared as they come. Texts go through LeerPrecio and count only when
            // an amount was really read, so a heading or a note in the price column does not pass.
            if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong ||
                v.typeId() == QMetaType::Int)
                precio = v.toDouble() > 0;
            else {
                const LecturaPrecio p = LeerPrecio(v.toString());
                precio = p.estado == EstadoPrecio::Leido && p.valor.toDouble() > 0;
            }
        } else if (alias == QLatin1String("ART_CODIGOPROV") || alias == QLatin1String("ART_DESCRIPCION") ||
                   alias == QLatin1String("ART_CODIGODEBARRA")) {
            // One error value in an identifying column discards the row at once, even if its price
            // is good.
            if (!sources::errorCellText(v).isEmpty())
                return false;
            // Any one of the three columns is enough to name the row.
            nombra = nombra || !v.toString().trimmed().isEmpty();
        }
    }
    return nombra && precio;
}

} // namespace

QString ConexionConfiguracion(const QString& lista, const QString& ruta)
{
    // The flag is inverted: when the list uses column names of the F1 kind, the first row must not
    // be taken as headings, so HDR is "No".
    const QString hdr = TextoABooleano(datoLista(lista, QStringLiteral("NombreCampoF1")), true)
                            ? QStringLiteral("No")
                            : QStringLiteral("Yes");
    const QString tipo = extension(ruta);
    // With IMEX=1 mixed columns are asked for as text, which is why filaConPrecio has to accept
    // prices that are not numbers.
    if (tipo == QLatin1String("xls"))
        return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + ruta +
               QStringLiteral(";Extended Properties='Excel 8.0;HDR=") + hdr +
               QStringLiteral(";IMEX=1;MaxScanRows=0';");
    if (tipo == QLatin1String("xlsx"))
        return QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=") + ruta +
               QStringLiteral(";Extended Properties='Excel 12.0 Xml;HDR=") + hdr +
               QStringLiteral(";IMEX=1;MaxScanRows=0';");
    // LeerLibro also takes xlsm, csv and txt, but these get no connection here and can be read
    // only by their headings.
    return QString();
}

QString SentenciaConfiguracion(const QString& lista)
{
    const QString sentencia = datoLista(lista, QStringLiteral("Sentencia")).trimmed();
    // Only the presence of the alias is checked; whether the statement runs comes out when
    // ConfiguracionNoLee executes it.
    return sentencia.contains(QLatin1String("ART_PRECIOPROV"), Qt::CaseInsensitive) ? sentencia : QString();
}

QString ConfiguracionNoAplica(const QString& lista, const QString& ruta)
{
    if (SentenciaConfiguracion(lista).isEmpty())
        return QStringLiteral("Su sentencia no indica la columna del precio (ART_PRECIOPROV).");
    if (ConexionConfiguracion(lista, ruta).isEmpty()) {
        // The message uses the bare file name: for "C:/v1.2/lista" the full path would give
        // "2/lista" as the extension.
        const QString tipo = extension(QFileInfo(ruta).fileName());
        return QStringLiteral("Se usa solo con libros .xls o .xlsx, y este archivo ") +
               (tipo.isEmpty() ? QStringLiteral("no tiene extension.")
                               : QStringLiteral("es .") + tipo + u'.');
    }
    return QString();
}

QString ConfiguracionNoLee(const QString& lista, const QString& ruta)
{
    // Settled before the file is opened, so the connection and the statement below are known not
    // to be empty.
    const QString noAplica = ConfiguracionNoAplica(lista, ruta);
    if (!noAplica.isEmpty())
        return noAplica;
    sources::SourceDatabase origen;
    bool hay = false;
    QStringList columnas;
    // The first callback stores the column names that the second needs to interpret each row.
    if (!origen.openConnectionString(ConexionConfiguracion(lista, ruta)) ||
        !origen.forEachRow(
            SentenciaConfiguracion(lista), [&columnas](const QStringList& c) { columnas = c; },
            [&](const std::vector<QVariant>& fila) {
                hay = filaConPrecio(columnas, fila);
                // One usable row answers the question, so the walk is asked to end there.
                return !hay;
            }))
        return ConfiguracionNoLeyo(origen.lastError().trimmed());
    // The file was read without error but no row qualified; the empty error selects the sentence
    // about missing prices.
    return hay ? QString() : ConfiguracionNoLeyo(QString());
}

QString ConfiguracionNoLeyo(const QString& error)
{
    // The reader's first line says why; the statement it quotes after it is for the list's editor.
    const QString motivo = error.section(QLatin1Char('\n'), 0, 0).trimmed();
    // Reasons are shown as sentences, so a full stop is added only where the reader's text lacks
    // one.
    if (!motivo.isEmpty())
        return motivo.endsWith(u'.') ? motivo : motivo + u'.';
    return QStringLiteral("Ninguna fila de este archivo tiene un precio en la columna que indica.");
}

bool ColumnasDelArchivo(const QString& ruta, ColumnasHoja& columnas)
{
    // Exceptions count as "no columns", the same answer as a file that cannot be read.
    try {
        LibroValores libro;
        QString error;
        if (!LeerLibro(ruta, libro, error))
            return false;
        const int indice = ElegirHoja(libro);
        // The check on the index comes first, because ElegirHoja gives -1 when no sheet scores
        // enough.
        return indice >= 0 && DetectarColumnas(libro.hojas[static_cast<std::size_t>(indice)], columnas);
    } catch (const std::exception&) {
        // The reading itself says why when it meets the same file.
        return false;
    }
}

QString NombreColumnaPrecio(const ColumnaPrecio& columna)
{
    return QStringLiteral("columna '") + columna.titulo + QLatin1Char('\'');
}

} // namespace corvina::importassistant
