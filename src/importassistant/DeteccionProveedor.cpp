/*
 * Works out which supplier a price sheet belongs to, then which stored list configuration suits
 * that supplier and file. DetectarProveedorPorArticulos samples codes and barcodes, falls back to
 * the sample's descriptions and finally to descriptions of the whole sheet. Each attempt goes
 * through contar, where the supplier with most matching articles wins and equal counts are a tie
 * that ends the search. BuscarConfiguracionProveedor then ranks the supplier's lists, and the
 * remaining functions read one list's settings or word the outcome for the user.
 */
#include "importassistant/DeteccionProveedor.h"

#include "importassistant/ContextoProveedor.h"

#include "data/DB_Dll.h"
#include "platform/ado/Recordset.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/SqlLiteral.h"
#include "platform/koranet/ValueFormats.h"
#include "platform/sources/SourceText.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace corvina::importassistant {

namespace {

// Limits the rows with a code or barcode that are sampled, which bounds the length of the IN
// lists.
constexpr int kMuestra = 200;
// Descriptions gathered before DetectarProveedorPorDescripciones sends a statement.
constexpr int kLoteDescripciones = 150;

// Two rows are enough: the leader, and the runner-up that shows whether the lead is real. Articles
// without a supplier are left out, or the blank account could win. Callers add their condition
// with AND between this text and kPieConteo.
const QString kCabeceraConteo = QStringLiteral("SELECT TOP 2 LTRIM(RTRIM(CUENTAPROVEEDOR)) AS "
                                               "CUENTA,COUNT(*) AS CANTIDAD FROM V_MA_ARTICULOS WITH(NOLOCK) "
                                               "WHERE LTRIM(RTRIM(ISNULL(CUENTAPROVEEDOR,'')))<>'' ");
const QString kPieConteo = QStringLiteral(" GROUP BY LTRIM(RTRIM(CUENTAPROVEEDOR)) ORDER BY COUNT(*) DESC");

// Runs a counting statement: false when it returned no row (or failed).
bool contar(const QString& sql, ResultadoDeteccion& r, QString* error = nullptr)
{
    DB_Dll& db = gDB();
    ado::Recordset rs;
    if (!rs.open(sql, db.gCnn)) {
        // The reason must be taken before the errors are cleared.
        if (error)
            *error = explainedFirstError(db.gCnn.errors());
        db.gCnn.errors().clear();
        return false;
    }
    if (rs.eof())
        return false;
    r.cuenta = TextoCampo(rs.value(0)).trimmed();
    r.cantidad = static_cast<long>(Val(TextoCampo(rs.value(1))));
    rs.moveNext();
    const long segunda = rs.eof() ? 0 : static_cast<long>(Val(TextoCampo(rs.value(1))));
    // Counts of 7 and 5 detect the first supplier; 5 and 5 are a tie, which clears the account.
    // Both cases return true, so callers stop at a tie instead of trying a weaker test.
    if (r.cantidad >= 1 && r.cantidad > segunda) {
        r.encontrado = true;
    } else {
        r.empate = true;
        r.cuenta.clear();
    }
    return true;
}

// How a list's source (its Tabla) stands to the file given: 0 the same file, 1 a file of the same
// name in another folder (the supplier's file saved again elsewhere), 2 another, or none given.
int ComparaOrigenArchivo(const QString& tabla, const QString& archivo)
{
    QString origen = tabla.trimmed();
    // Quotes around a stored path would keep it from matching the plain path.
    origen.remove(QLatin1Char('"'));
    const QString dado = archivo.trimmed();
    if (origen.isEmpty() || dado.isEmpty())
        return 2;
    const QFileInfo a(origen), b(dado);
    const QString canonicoA = a.canonicalFilePath();
    // The canonical path resolves links but is empty for a file that does not exist, and two empty
    // paths must not count as equal. The cleaned absolute paths still recognise the same location
    // in that case.
    if ((!canonicoA.isEmpty() && canonicoA == b.canonicalFilePath()) ||
        QDir::cleanPath(a.absoluteFilePath()) == QDir::cleanPath(b.absoluteFilePath()))
        return 0;
    return a.fileName().compare(b.fileName(), Qt::CaseInsensitive) == 0 ? 1 : 2;
}

} // namespace

void ListaSQL(QString& lista, const QString& valor)
{
    const QString literal = SQLValue(ado::Value(valor.trimmed()), QStringLiteral("'"));
    // The commas added at both ends let the first and last entries match like those in the middle,
    // and a literal is found only as a whole entry. With 'A1','B2' in the list, "a1" adds nothing.
    if ((QLatin1Char(',') + lista + QLatin1Char(','))
            .contains(QLatin1Char(',') + literal + QLatin1Char(','), Qt::CaseInsensitive))
        return;
    if (!lista.isEmpty())
        lista += QLatin1Char(',');
    lista += literal;
}

ResultadoDeteccion DetectarProveedorPorDescripciones(const HojaValores& hoja, int filaTitulos,
                                                     int columnaDescripcion)
{
    ResultadoDeteccion r;
    if (columnaDescripcion < 1)
        return r;
    QString lista;
    int cuenta = 0;
    // With 400 described rows, statements go out after 150, 300 and 400 descriptions. The first
    // batch that matches any article with a supplier decides, even by a tie, and later batches are
    // not read.
    for (int fila = filaTitulos + 1; fila <= hoja.filas; ++fila) {
        const QString d = TextoCelda(hoja, fila, columnaDescripcion);
        if (!d.isEmpty()) {
            ListaSQL(lista, d.toUpper());
            ++cuenta;
        }
        // Kept outside the test for an empty cell, so that a blank last row still sends the
        // descriptions waiting in the list.
        if ((cuenta >= kLoteDescripciones || fila == hoja.filas) && !lista.isEmpty()) {
            if (contar(kCabeceraConteo + QStringLiteral("AND UPPER(LTRIM(RTRIM(DESCRIPCION))) IN (") + lista +
                           QLatin1Char(')') + kPieConteo,
                       r))
                return r;
            lista.clear();
            cuenta = 0;
        }
    }
    return ResultadoDeteccion{};
}

ResultadoDeteccion DetectarProveedorPorArticulos(const HojaValores& hoja, const ColumnasHoja& c)
{
    QString codigos, barras, descripciones;
    int contadas = 0;
    // Rows with only a description do not count towards the sample, yet their descriptions are
    // collected, so the loop may read well past 200 rows.
    for (int fila = c.filaTitulos + 1; fila <= hoja.filas && contadas < kMuestra; ++fila) {
        // A number that does not hold the code its author typed names no article (the review leaves
        // its row out: MotivoCeldasError).
        const auto codigoCelda = [&](int columna) {
            return sources::codeNumberLosesDigits(hoja.celda(fila, columna))
                       ? QString()
                       : TextoCelda(hoja, fila, columna);
        };
        const QString codigo = codigoCelda(c.codigo);
        const QString barra = codigoCelda(c.barra);
        const QString desc = TextoCelda(hoja, fila, c.descripcion);
        // A lone "*" is not looked up as a code, though its row still counts towards the sample.
        if (!codigo.isEmpty() && codigo != QLatin1String("*"))
            ListaSQL(codigos, NormalizarCodigoProv(codigo));
        if (!barra.isEmpty())
            ListaSQL(barras, barra);
        if (!desc.isEmpty())
            ListaSQL(descripciones, desc);
        if (!codigo.isEmpty() || !barra.isEmpty())
            ++contadas;
    }

    // The given reason is set only when the whole-sheet search found neither a supplier nor a tie,
    // since TextoDeteccion words those two without it.
    const auto porDescripciones = [&](const QString& motivo) {
        ResultadoDeteccion r = DetectarProveedorPorDescripciones(hoja, c.filaTitulos, c.descripcion);
        if (!r.encontrado && !r.empate)
            r.motivo = motivo;
        return r;
    };
    if (codigos.isEmpty() && barras.isEmpty())
        return porDescripciones(QStringLiteral("El archivo no contiene codigos utilizables."));

    ResultadoDeteccion r;
    QString condicion;
    if (!codigos.isEmpty())
        condicion = ExprCodigoProvSQL() + QStringLiteral(" IN (") + codigos + QLatin1Char(')');
    if (!codigos.isEmpty() && !barras.isEmpty())
        condicion += QStringLiteral(" OR ");
    if (!barras.isEmpty())
        condicion += QStringLiteral("LTRIM(RTRIM(CODIGOBARRA)) IN (") + barras + QLatin1Char(')');
    QString error;
    // The parentheses keep the OR between codes and barcodes inside the AND; without them a
    // barcode match would bypass the test that leaves out articles without supplier.
    if (contar(kCabeceraConteo + QStringLiteral("AND (") + condicion + QLatin1Char(')') + kPieConteo, r,
               &error))
        return r;
    // A failed statement ends the detection with the database's reason, whereas a statement that
    // merely matched nothing goes on to the descriptions.
    if (!error.isEmpty()) {
        r.motivo = error;
        return r;
    }
    if (descripciones.isEmpty()) {
        r.motivo = QStringLiteral(
            "Los codigos y descripciones de la muestra no coinciden con articulos existentes.");
        return r;
    }
    // Both sides are put in upper case, so the match does not depend on the letter case of the
    // sheet.
    if (contar(kCabeceraConteo + QStringLiteral("AND UPPER(LTRIM(RTRIM(DESCRIPCION))) IN (") +
                   descripciones.toUpper() + QLatin1Char(')') + kPieConteo,
               r))
        return r;
    // Last attempt: the same test on descriptions, but over every row of the sheet and in batches.
    return porDescripciones(
        QStringLiteral("Los codigos y descripciones no coinciden con articulos existentes."));
}

QString TextoDeteccion(const ResultadoDeteccion& r, const QString& nombre)
{
    if (r.encontrado)
        return QStringLiteral("Proveedor detectado: ") + nombre + QStringLiteral(" (") +
               QString::number(r.cantidad) + QStringLiteral(" coincidencias)");
    if (r.empate)
        return QStringLiteral("Hay mas de un proveedor posible. Seleccione uno con F5.");
    return QStringLiteral("No se pudo detectar el proveedor: ") + r.motivo;
}

ConfiguracionElegida BuscarConfiguracionProveedor(const QString& cuenta, const QString& listaActual,
                                                  const QString& archivo)
{
    ConfiguracionElegida r;
    DB_Dll& db = gDB();
    ado::Recordset rs;
    // Lists with a pre-process come first, then the most recently updated, then by name. This
    // order settles the choice when neither file nor current list does.
    if (!rs.open(
            QStringLiteral("SELECT Proveedor,SoloModificacion,Tabla FROM V_TA_TREVALO WITH(NOLOCK) WHERE "
                           "LTRIM(RTRIM(ISNULL(CuentaProveedor,'')))=? ORDER BY CASE WHEN "
                           "LTRIM(RTRIM(ISNULL(PreProceso,'')))<>'' THEN 0 ELSE 1 END, FhActualizacion DESC, "
                           "Proveedor"),
            db.gCnn, {ado::Value(cuenta.trimmed())})) {
        db.gCnn.errors().clear();
        return r;
    }
    struct Fila {
        QString lista, soloModificacion;
        int origen; // 0: its source is the file, 1: a file of the same name, 2: another
    };
    std::vector<Fila> filas;
    for (; !rs.eof(); rs.moveNext())
        filas.push_back({TextoCampo(rs.value(0)).trimmed(), TextoCampo(rs.value(1)),
                         ComparaOrigenArchivo(TextoCampo(rs.value(2)), archivo)});
    if (filas.empty())
        return r;
    r.hay = true;
    r.lista = filas.front().lista;
    // The list whose source is the file given first: that configuration was made for it. Then the
    // current list, then the order of the statement.
    int mejor = 3;
    // Ranks: 0 the same file, 1 the same file name, 2 the current list, 3 the rest. Starting at 3
    // with a strict comparison keeps the first list of the statement unless a better one appears,
    // and the earlier of two equals. A current list of another file thus loses to a list with the
    // same file name.
    for (const Fila& f : filas) {
        const int rango = f.origen < 2                                                       ? f.origen
                          : f.lista.compare(listaActual.trimmed(), Qt::CaseInsensitive) == 0 ? 2
                                                                                             : 3;
        if (rango < mejor) {
            mejor = rango;
            r.lista = f.lista;
        }
    }
    // Runs after the choice is final, because it splits the rows into the chosen list, whose
    // SoloModificacion is taken, and the others, which are only named.
    QStringList otras;
    for (const Fila& f : filas) {
        if (f.lista.compare(r.lista, Qt::CaseInsensitive) != 0)
            otras << f.lista;
        else
            r.soloModificacion = TextoABooleano(f.soloModificacion, true);
    }
    r.otras = otras.join(QStringLiteral(", "));
    return r;
}

bool ExisteConfiguracion(const QString& lista)
{
    if (lista.trimmed().isEmpty())
        return false;
    DB_Dll& db = gDB();
    ado::Recordset rs;
    if (!rs.open(QStringLiteral("SELECT Proveedor FROM V_TA_TREVALO WHERE LTRIM(RTRIM(Proveedor))=?"),
                 db.gCnn, {ado::Value(lista.trimmed())})) {
        db.gCnn.errors().clear();
        return false;
    }
    return !rs.eof();
}

QString PreProcesoDeLista(const QString& lista)
{
    // An empty result has several causes: a blank name, no such list, a failed query or a list
    // without pre-process.
    if (lista.trimmed().isEmpty())
        return QString();
    DB_Dll& db = gDB();
    ado::Recordset rs;
    if (!rs.open(QStringLiteral("SELECT PreProceso FROM V_TA_TREVALO WHERE LTRIM(RTRIM(Proveedor))=?"),
                 db.gCnn, {ado::Value(lista.trimmed())})) {
        db.gCnn.errors().clear();
        return QString();
    }
    return rs.eof() ? QString() : TextoCampo(rs.value(0)).trimmed();
}

QString ResumenConfiguracion(const QString& lista, const QString& otras)
{
    QString r = QStringLiteral("Configuracion: ") + lista;
    // Asked first because PreProcesoDeLista alone cannot tell a missing list from one without a
    // script.
    if (ExisteConfiguracion(lista)) {
        const QString script = PreProcesoDeLista(lista);
        if (script.isEmpty())
            r += QStringLiteral("   |   Pre-proceso: no tiene");
        else if (QFileInfo(script).isFile())
            r += QStringLiteral("   |   Pre-proceso: ") + QFileInfo(script).fileName();
        else
            r += QStringLiteral("   |   Pre-proceso: NO SE ENCUENTRA ") + script;
    } else {
        r += QStringLiteral("   (no hay configuracion para este proveedor)");
    }
    if (!otras.isEmpty())
        r += QStringLiteral("\r\nOtras configuraciones de este proveedor: ") + otras;
    return r;
}

} // namespace corvina::importassistant
