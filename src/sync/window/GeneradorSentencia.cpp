/*
 * Builds the SELECT that reads a list's source under the target aliases, and runs it for a trial.
 * GenerarSentencia turns the assignment rows into a column list for one table, or for several
 * sheets joined by UNION; CampoDesconocido can check the names in an assignment beforehand.
 * probarSentencia executes a finished statement and passes up to 150 rows to textoPruebaSentencia
 * for display. Generating rewrites the origen of rows that combine fields with commas, so the
 * caller's rows may differ afterwards.
 */
#include "sync/window/GeneradorSentencia.h"

#include "platform/ado/Value.h"
#include "platform/koranet/KoraUtil.h"
#include "sync/window/CatalogoCampos.h"

#include <QDateTime>
#include <QRegularExpression>

namespace corvina::sync {

namespace {

bool igual(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// An automatic number or a blank origin adds no column; the other pseudo-sources become quoted
// constants, and the rest are fields of the source.
QString listaColumnas(std::vector<FilaAsignacion>& filas, const QString& hoja, const DatosSentencia& datos,
                      const QString& abre, const QString& cierra)
{
    QString lista;
    for (size_t i = 0; i < filas.size(); ++i) {
        FilaAsignacion& fila = filas[i];
        const QString& alias = fila.alias;
        QString item;
        bool hayItem = true;
        if (igual(fila.origen, PseudoOrigen::NumeroAutomatico)) {
            hayItem = false;
        } else if (igual(fila.origen, PseudoOrigen::NombreHoja)) {
            item = u'\'' + QuitarCaracteres(hoja, QStringLiteral("$"), QStringLiteral("'")) + datos.rango +
                   QStringLiteral("' as ") + alias;
        } else if (igual(fila.origen, PseudoOrigen::NombreProveedor)) {
            item = u'\'' + datos.nombreLista + QStringLiteral("' as ") + alias;
        } else if (igual(fila.origen, PseudoOrigen::MonedaPesos)) {
            item = QStringLiteral("'PESOS' as ") + alias;
        } else if (igual(fila.origen, PseudoOrigen::MonedaDolares)) {
            item = QStringLiteral("'DOLARES' as ") + alias;
        } else if (fila.origen.trimmed().isEmpty()) {
            hayItem = false;
        } else {
            // The joined form is written back into the row. On the next sheet it holds no comma
            // any more, so the same text comes out again.
            fila.origen.replace(u',', QStringLiteral(" & ' ' & "));
            if (fila.origen.contains(u'&')) {
                QString unido = fila.origen;
                // Marca,Modelo is by now Marca & ' ' & Modelo. Closing and opening brackets at
                // each joint gives [Marca] & [' '] & [Modelo], and the replacement below frees the
                // literal space again.
                unido.replace(QStringLiteral(" & "), cierra + QStringLiteral(" & ") + abre);
                item = abre + unido + cierra;
                item.replace(QStringLiteral("[' ']"), QStringLiteral("' '"));
            } else {
                item = abre + fila.origen + cierra;
            }
            item += QStringLiteral(" as ") + alias;
        }
        if (hayItem && i + 1 < filas.size())
            item += u',';
        lista += item;
    }
    lista = lista.trimmed();
    // When the last rows add no column, the comma of the last one that did is still there.
    if (lista.endsWith(u','))
        lista.chop(1);
    lista.replace(u',', QStringLiteral(",\r\n"));
    return lista + QStringLiteral("\r\n");
}

} // namespace

QString CampoDesconocido(const QString& origen, const QStringList& camposOrigen)
{
    static const QRegularExpression separador(QStringLiteral("[,&]"));
    // Tests the pieces in turn and stops at the first unknown: in [Precio] & ' ' & Marca, the
    // names Precio and Marca are looked up and the quoted space is passed over.
    for (QString parte : origen.split(separador)) {
        parte = parte.trimmed();
        if (parte.startsWith(u'[') && parte.endsWith(u']'))
            parte = parte.mid(1, parte.size() - 2).trimmed();
        if (parte.isEmpty() || parte.startsWith(u'*') || parte == QStringLiteral("' '"))
            continue;
        if (!camposOrigen.contains(parte, Qt::CaseInsensitive))
            return parte;
    }
    return QString();
}

QString GenerarSentencia(std::vector<FilaAsignacion>& filas, const DatosSentencia& datos)
{
    const QString condicionTexto = datos.condicion.trimmed();
    const QString condicion =
        condicionTexto.isEmpty() ? QString() : QStringLiteral("  WHERE ") + condicionTexto.toUpper();
    // The FoxPro provider gets names without brackets and text joined with +, so the connection
    // string has to be the one the statement will run on.
    const bool foxPro = datos.cadenaConexion.contains(QLatin1String("vfpoledb"), Qt::CaseInsensitive);
    const QString abre = foxPro ? QString() : QStringLiteral("[");
    const QString cierra = foxPro ? QString() : QStringLiteral("]");
    auto select = [&](const QString& hoja) {
        return QStringLiteral("Select ") + listaColumnas(filas, hoja, datos, abre, cierra) +
               QStringLiteral(" from ") + abre + QuitarCaracteres(hoja, QStringLiteral("'")) + datos.rango +
               cierra + condicion;
    };
    QString sql;
    if (datos.unaPorHoja) {
        // The sheets share the same rows, so their SELECTs have matching columns, as UNION
        // requires; UNION also merges identical rows. Without sheets the statement stays empty.
        for (const QString& hoja : datos.tablas) {
            if (sql.trimmed().isEmpty())
                sql = select(hoja);
            else
                sql += QStringLiteral("\r\nUNION \r\n") + select(hoja);
        }
    } else {
        sql = select(datos.tabla);
    }
    // Done on the finished text, where Marca & ' ' & Modelo becomes Marca + " " + Modelo.
    if (foxPro)
        sql.replace(QStringLiteral(" & ' ' & "), QStringLiteral(" + \" \" + "));
    return sql;
}

QString textoPruebaSentencia(const sources::SourceResult& resultado)
{
    // No rows gives an empty text without the headings, so probarSentencia can succeed with
    // nothing to show.
    if (resultado.rows.empty())
        return QString();
    QString texto;
    for (const QString& columna : resultado.columns)
        texto += u' ' + columna + u',';
    texto += QStringLiteral("\r\n");
    size_t escritas = 0;
    for (const auto& fila : resultado.rows) {
        if (escritas++ >= 150)
            break;
        QString linea;
        for (const QVariant& v : fila) {
            ado::Value valor;
            // Whole and floating numbers keep their type for TextoCampo, an invalid variant leaves
            // valor as default-constructed, and anything else goes through its string form.
            switch (v.typeId()) {
            case QMetaType::LongLong:
                valor = ado::Value(static_cast<std::int64_t>(v.toLongLong()));
                break;
            case QMetaType::Double:
                valor = ado::Value(v.toDouble());
                break;
            case QMetaType::UnknownType:
                break;
            default:
                valor = ado::Value(v.toString());
            }
            linea += u' ' + TextoCampo(valor) + u',';
        }
        texto += linea + QStringLiteral("\r\n");
    }
    return texto;
}

// Writes texto on success or error on failure, never both, and leaves the other untouched.
bool probarSentencia(const QString& cadenaConexion, const QString& sentencia, QString* texto, QString* error)
{
    sources::SourceDatabase origen;
    if (!origen.openConnectionString(cadenaConexion)) {
        *error = origen.lastError();
        return false;
    }
    sources::SourceResult resultado;
    int filas = 0;
    const bool ok = origen.forEachRow(
        sentencia, [&](const QStringList& columnas) { resultado.columns = columnas; },
        [&](const std::vector<QVariant>& fila) {
            resultado.rows.push_back(fila);
            return ++filas < 150;
        });
    if (!ok) {
        *error = origen.lastError();
        return false;
    }
    *texto = textoPruebaSentencia(resultado);
    return true;
}

} // namespace corvina::sync
