/*
 * Builds the text of an UPDATE for one row by reading that row, comparing it with the boxes and
 * writing each differing value as a literal that suits its column. ArmarUpdateCambios drives the
 * work: it asks TipoColumna for the type of a changed column and ValorSQLPorTipo for the literal.
 * Column types are remembered for the whole process under table and column name, without the
 * connection, so what was learnt through one connection also serves the others.
 */
#include "accounts/ModUpdateGenerico.h"

#include "data/CodigoDisposiciones.h"

#include "platform/ado/DataType.h"
#include "platform/ado/DecimalText.h"
#include "platform/ado/Recordset.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/NumberedError.h"
#include "platform/koranet/Regional.h"
#include "platform/koranet/SqlLiteral.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>

namespace corvina {

namespace {

// The base is -2147221504, and adding 513 gives -2147220991.
constexpr long kColumnaInexistente = -2147220991; // object error base + 513

QHash<QString, int>& tiposColumna()
{
    static QHash<QString, int> cache;
    return cache;
}

int TipoColumna(ado::Connection& cnn, const QString& Tabla, const QString& columna)
{
    // Upper case lets "Nombre" and "NOMBRE" share one entry. The bar keeps the two names apart, so
    // table "AB" with column "C" does not collide with table "A" and column "BC".
    const QString clave = Tabla.toUpper() + QLatin1Char('|') + columna.toUpper();
    const auto it = tiposColumna().constFind(clave);
    if (it != tiposColumna().constEnd())
        return *it;
    // A miss reads the table's schema but stores only the column asked for. A column that is not
    // listed is not remembered and raises the error below each time.
    for (const ado::ColumnInfo& c : cnn.schemaColumns(Tabla)) {
        if (c.name.compare(columna, Qt::CaseInsensitive) == 0) {
            tiposColumna().insert(clave, static_cast<int>(c.type));
            return static_cast<int>(c.type);
        }
    }
    throw NumberedError(kColumnaInexistente,
                        QStringLiteral("No se encontró la columna ") + Tabla + QLatin1Char('.') + columna,
                        QStringLiteral("modUpdateGenerico"));
}

bool esNumero(int tipo)
{
    return ADONumeric(tipo) || ADOCurrency(tipo);
}

bool esFecha(int tipo)
{
    // ADO's codes for date, database date, database time and timestamp.
    return tipo == 7 || tipo == 133 || tipo == 134 || tipo == 135;
}

QString comillas(const QString& t)
{
    return SQLValue(ado::Value(t), QStringLiteral("'"));
}

// The decimal as plain text: "1234.50" for digits 123450 and exponent -2.
QString textoDecimal(const ado::decimal::Decimal& d)
{
    QString digitos = QString::fromLatin1(d.digits.isEmpty() ? QByteArray("0") : d.digits);
    if (d.exponent > 0)
        digitos += QString(d.exponent, QLatin1Char('0'));
    else if (d.exponent < 0) {
        const int decimales = -d.exponent;
        // Zeros are added until one digit stands before the point: digits 5 with exponent -2
        // become "005" and then "0.05".
        if (digitos.size() <= decimales)
            digitos = QString(decimales - digitos.size() + 1, QLatin1Char('0')) + digitos;
        digitos.insert(digitos.size() - decimales, QLatin1Char('.'));
    }
    // Empty digits mean zero, and the sign is dropped for them so that "-0" is not written.
    return (d.negative && !d.digits.isEmpty() ? QStringLiteral("-") : QString()) + digitos;
}

// The first format that fits the text wins. The regional ones come first, so a text that could be
// read in two ways follows the regional order of day and month. A format without a time gives
// midnight.
QDateTime leerFecha(const QString& texto)
{
    const QLocale regional = Regional::locale();
    for (const QString& formato :
         {regional.dateTimeFormat(QLocale::ShortFormat), regional.dateFormat(QLocale::ShortFormat),
          QStringLiteral("dd/MM/yyyy HH:mm:ss"), QStringLiteral("dd/MM/yyyy HH:mm"),
          QStringLiteral("dd/MM/yyyy"), QStringLiteral("yyyy-MM-dd HH:mm:ss"),
          QStringLiteral("yyyy-MM-dd")}) {
        QDateTime t = regional.toDateTime(texto, formato);
        if (t.isValid())
            return t;
    }
    return QDateTime();
}

bool excluida(const QString& columna, const QString& lista)
{
    QString limpia = lista;
    limpia.remove(QLatin1Char(' '));
    // The added commas make whole names match: the list "ID, NOMBRE" becomes ",ID,NOMBRE,", which
    // contains ",ID," but not ",NOM,".
    return (QLatin1Char(',') + limpia + QLatin1Char(','))
        .contains(QLatin1Char(',') + columna + QLatin1Char(','), Qt::CaseInsensitive);
}

} // namespace

QString ValorSQLPorTipo(int tipo, const QString& texto, bool VacioComoNull)
{
    const QString t = texto.trimmed();
    // Tested before the type, so with VacioComoNull a blank is NULL for every column. Without it a
    // blank number is still NULL, while a blank of type 11 becomes 0.
    if (t.isEmpty() && VacioComoNull)
        return QStringLiteral("NULL");
    if (esNumero(tipo)) {
        // The program's own reading of a typed number, so that "12.5" stays 12.5.
        if (t.isEmpty())
            return QStringLiteral("NULL");
        // A text such as "1.234,5" is written as 1234.5, without quotes. One that cannot be read
        // as a number raises nothing: it becomes NULL or the quoted text, depending on
        // VacioComoNull.
        const auto numero = ado::decimal::parseFlexible(t);
        if (!numero)
            return VacioComoNull ? QStringLiteral("NULL") : comillas(t);
        return textoDecimal(*numero);
    }
    if (esFecha(tipo)) {
        const QDateTime fecha = leerFecha(t);
        if (!fecha.isValid())
            return VacioComoNull ? QStringLiteral("NULL") : comillas(t);
        // Style 126 is SQL Server's ISO 8601 form, which does not depend on the session's date
        // order: 5 March 2024 at 08:30 is written as '2024-03-05T08:30:00'.
        return QStringLiteral("CONVERT(datetime,'") + fecha.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
               QStringLiteral("',126)");
    }
    if (tipo == 11) {
        const QString l = t.toLower();
        // Any text other than these five, in whatever letter case, counts as false.
        const bool verdadero = l == QLatin1String("1") || l == QLatin1String("true") ||
                               l == QLatin1String("verdadero") || l == QLatin1String("si") ||
                               l == QStringLiteral("sí");
        return verdadero ? QStringLiteral("1") : QStringLiteral("0");
    }
    return comillas(t);
}

ResultadoUpdate ArmarUpdateCambios(ado::Connection& cnn, const QString& Tabla, const QString& CampoClave,
                                   const QString& ValorClave, const QList<ControlEnlazado>& Controles,
                                   const QString& CamposExcluidos, bool VacioComoNull, int AnchoClave)
{
    // A list given by the caller replaces the default, so it must name the key column itself if
    // the key is to stay out of the SET part.
    const QString exclusiones = CamposExcluidos.trimmed().isEmpty() ? CampoClave : CamposExcluidos;
    const QString columnaClave = QLatin1Char('[') + CampoClave + QLatin1Char(']');
    ado::Recordset fila;
    // Without this, the error taken below could belong to an earlier operation on the same
    // connection.
    cnn.errors().clear();
    const bool esCodigo = AnchoClave > 0;
    // Only the first row returned is used, so for a code the ordering decides which stored layout
    // is compared and updated.
    const bool abierta =
        esCodigo ? fila.open(QStringLiteral("SELECT * FROM ") + Tabla + QStringLiteral(" WHERE ") +
                                 CondicionCodigo(columnaClave) +
                                 OrdenCodigoPreferido(columnaClave, ValorClave, AnchoClave),
                             cnn, ValoresCodigo(ValorClave, AnchoClave))
                 : fila.open(QStringLiteral("SELECT * FROM ") + Tabla + QStringLiteral(" WHERE ") +
                                 columnaClave + QStringLiteral(" = ?"),
                             cnn, {ado::Value(ValorClave)});
    if (!abierta) {
        const ado::ErrorList& errores = cnn.errors();
        throw NumberedError(errores.count() ? errores.item(0).nativeError : 0, explainedErrors(errores),
                            QStringLiteral("modUpdateGenerico"));
    }
    ResultadoUpdate r;
    if (fila.eof()) {
        r.estado = EstadoUpdate::SinRegistro;
        r.aviso = QStringLiteral("No existe registro en ") + Tabla + QStringLiteral(" para ") + CampoClave +
                  QStringLiteral("='") + ValorClave + QLatin1Char('\'');
        return r;
    }
    QStringList asignaciones;
    for (const ControlEnlazado& c : Controles) {
        const QString columna = c.DataField.trimmed();
        // Asking the row for the column here keeps TipoColumna from raising its error for a box
        // that belongs to another table.
        if (columna.isEmpty() || excluida(columna, exclusiones) || fila.fieldIndex(columna) < 0)
            continue;
        // Both sides are trimmed, so a stored "ABC  " equals a typed "ABC". The comparison is
        // between texts: two spellings of the same number count as a change.
        const QString actual = TextoCampo(fila.value(columna)).trimmed();
        if (actual == c.Text.trimmed())
            continue;
        const int tipo = TipoColumna(cnn, Tabla, columna);
        asignaciones << QLatin1Char('[') + columna + QStringLiteral("]=") +
                            ValorSQLPorTipo(tipo, c.Text, VacioComoNull);
    }
    // The estado is still SinCambios, its initial value, and sentencia is empty.
    if (asignaciones.isEmpty())
        return r;
    // A code is written back under the key exactly as the row holds it.
    const QString clave = esCodigo ? CodigoLeido(TextoCampo(fila.value(CampoClave))) : ValorClave;
    r.estado = EstadoUpdate::Sentencia;
    r.sentencia = QStringLiteral("UPDATE ") + Tabla + QStringLiteral(" SET ") +
                  asignaciones.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + columnaClave +
                  QStringLiteral(" = ") + comillas(clave);
    return r;
}

// Needed when a column changes type while the program runs, because a remembered type is not read
// again otherwise.
void OlvidarTiposColumna()
{
    tiposColumna().clear();
}

} // namespace corvina
