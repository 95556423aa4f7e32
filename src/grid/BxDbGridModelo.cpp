/*
 * Keeps the state behind a data grid: it turns a host's SQL statement into pages of cells, with
 * search, sorting, column choice and totals. LoadBxDBGrid probes the columns, then CargarPaginas
 * counts the rows and hands over to CargarGrid, which opens one page into m_pagina and finishes it
 * with sort tint, row numbers and total rows. A search or refresh sets m_totalRegistros to 0 to
 * ask for a new count; page turns and sorting go straight to CargarGrid. Statements that cannot be
 * paged are opened whole. Grid rows count from 1 in the interface and from 0 in m_pagina.filas.
 */
#include "grid/BxDbGridModelo.h"

#include "common/AvisoError.h"
#include "data/DB_Dll.h"
#include "platform/ado/SqlTranslator.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/ValueFormats.h"
#include "platform/system/AppInfo.h"
#include "platform/system/Dialogs.h"

#include <QRegularExpression>
#include <QSet>
#include <cmath>

namespace corvina {

namespace {

constexpr Qt::CaseSensitivity CI = Qt::CaseInsensitive;
// AplicarBusqueda treats a search box that holds exactly this text as empty.
const QString kHint = QStringLiteral("Ingrese el texto a buscar...");
const QString kAvisoUsuario = QStringLiteral("Aviso al Usuario");
constexpr quint32 kColorBusqueda = 0xC0E8E8;    // RGB 192, 232, 232
constexpr quint32 kColorIntercalado = 0xF0F0F0; // button face
constexpr quint32 kColorTotales = 0xFFFF00;     // yellow
constexpr quint32 kColorOrdenAsc = 0xD9F6D2;    // RGB 217, 246, 210
constexpr quint32 kColorOrdenDesc = 0xEED6EE;   // RGB 238, 214, 238
constexpr quint32 kColorTotalFinal = 0x00FFFF;  // cyan

// Columns of this type get a CONVERT with the FormatDate style in the select list, and a search on
// them goes through CondicionFecha instead of CondicionTexto.
bool esFecha(int tipo)
{
    return tipo == ado::adDBTimeStamp;
}
bool esImporte(int tipo)
{
    return tipo == ado::adNumeric || tipo == ado::adCurrency;
}
// Long text and binary columns are left out of the select list, the search list and the tie-break
// columns.
bool seOmite(int tipo)
{
    return tipo == ado::adLongVarWChar || tipo == ado::adLongVarBinary;
}

// Takes the first error of the list, or siNoHay when there is none. An error number of 0 is
// replaced as well, so the notice gets a nonzero one in either case.
ErrorInfo errorDe(const ado::ErrorList& errores, const QString& siNoHay)
{
    if (errores.empty())
        return ErrorInfo{-2147467259, siNoHay, QStringLiteral("BxDbGrid")};
    const auto& e = errores.first();
    return ErrorInfo{e.number != 0 ? e.number : -2147467259, explainedError(e), e.source};
}

// Blanks outside square brackets removed: a column name with a blank keeps its name.
QString sinBlancosFuera(const QString& s)
{
    QString r;
    bool dentro = false;
    for (const QChar c : s) {
        if (c == QLatin1Char('['))
            dentro = true;
        else if (c == QLatin1Char(']'))
            dentro = false;
        // Example: "[Fecha Alta] | [ID]" becomes "[Fecha Alta]|[ID]"; the blank inside the
        // brackets belongs to the name.
        if (c == QLatin1Char(' ') && !dentro)
            continue;
        r += c;
    }
    return r;
}

// "key=value" items of the command line that may name the saved choice: none of them carries a
// login or a password.
QString lineaSinSecretos(const QString& linea)
{
    static const QStringList permitidas = {QStringLiteral("@Menu"), QStringLiteral("@ParametroAdicional"),
                                           QStringLiteral("@Caja")};
    QStringList partes;
    for (const QString& item : linea.split(QLatin1Char(';'))) {
        const qsizetype igual = item.indexOf(QLatin1Char('='));
        // An item without "=" has no key to compare with the permitted ones, so it is dropped.
        if (igual < 0)
            continue;
        const QString clave = item.left(igual).trimmed();
        // The item is rebuilt with the spelling of the permitted list and trimmed parts, so case
        // and blanks around the key or the value do not change the result: "@menu = 5" gives
        // "@Menu=5;".
        for (const auto& p : permitidas) {
            if (clave.compare(p, CI) == 0)
                partes << p + QLatin1Char('=') + item.mid(igual + 1).trimmed();
        }
    }
    return partes.isEmpty() ? QString() : partes.join(QLatin1Char(';')) + QLatin1Char(';');
}

} // namespace

BxDbGridModelo::BxDbGridModelo(QObject* parent) : QObject(parent) {}

// ---- Stored properties -------------------------------------------------------------------------

void BxDbGridModelo::leerPropiedades(const QVariantMap& bolsa)
{
    auto texto = [&](const char* clave, const QString& porDefecto) {
        return bolsa.value(QString::fromLatin1(clave), porDefecto).toString();
    };
    // A stored value that is no number leaves the member as it was.
    auto numero = [&](const char* clave, qint64 porDefecto, qint64 actual) {
        // A missing key takes the default, while a key with an unreadable value keeps the current
        // one.
        if (!bolsa.contains(QString::fromLatin1(clave)))
            return porDefecto;
        bool ok = false;
        const qint64 v = bolsa.value(QString::fromLatin1(clave)).toLongLong(&ok);
        return ok ? v : actual;
    };
    auto logico = [&](const char* clave, bool porDefecto) {
        return bolsa.value(QString::fromLatin1(clave), porDefecto).toBool();
    };
    m_sql = texto("SQL", QString());
    PrimaryKey = texto("PrimaryKey", QStringLiteral("ID"));
    Find = static_cast<int>(numero("Find", 2, Find));
    Order = static_cast<int>(numero("Order", 1, Order));
    AlignCommandBar = static_cast<int>(numero("AlignCommandBar", 2, AlignCommandBar));
    AlignFilterBar = static_cast<int>(numero("AlignFilterBar", 1, AlignFilterBar));
    PageSize = numero("PageSize", 5, PageSize);
    AnchoColFijo = logico("AnchoColFijo", true);
    CamposSel = texto("CamposSel", QString());
    Campos = texto("Campos", QString());
    OrdinalSel = texto("OrdinalSel", QString());
    Columnas = logico("Columnas", false);
    OcultarOrdenar = logico("OcultarOrdenar", false);
    OrderBy = texto("OrderBy", QString());
    OrdenSent = static_cast<int>(numero("OrdenSent", 0, OrdenSent));
    FormatDate = static_cast<int>(numero("FormatDate", 103, FormatDate));
}

QVariantMap BxDbGridModelo::propiedadesGuardadas() const
{
    QVariantMap b;
    b.insert(QStringLiteral("SQL"), m_sql);
    b.insert(QStringLiteral("PrimaryKey"), PrimaryKey);
    // These four are stored only when they differ from the default. leerPropiedades restores a
    // missing key with the same numbers (2, 1, 2, 1), so a default changed in one method must be
    // changed in the other.
    if (Find != 2)
        b.insert(QStringLiteral("Find"), Find);
    if (Order != 1)
        b.insert(QStringLiteral("Order"), Order);
    if (AlignCommandBar != 2)
        b.insert(QStringLiteral("AlignCommandBar"), AlignCommandBar);
    if (AlignFilterBar != 1)
        b.insert(QStringLiteral("AlignFilterBar"), AlignFilterBar);
    b.insert(QStringLiteral("PageSize"), PageSize);
    b.insert(QStringLiteral("AnchoColFijo"), AnchoColFijo);
    b.insert(QStringLiteral("CamposSel"), CamposSel);
    b.insert(QStringLiteral("Campos"), Campos);
    b.insert(QStringLiteral("OrdinalSel"), OrdinalSel);
    b.insert(QStringLiteral("Columnas"), Columnas);
    b.insert(QStringLiteral("OcultarOrdenar"), OcultarOrdenar);
    b.insert(QStringLiteral("OrderBy"), OrderBy);
    b.insert(QStringLiteral("OrdenSent"), OrdenSent);
    b.insert(QStringLiteral("FormatDate"), FormatDate);
    return b;
}

// The text is used only while the shared connection is closed; an open one is kept and valor has
// no effect.
void BxDbGridModelo::setConString(const QString& valor)
{
    auto& db = gDB();
    if (!db.gCnn.isOpen())
        db.OpenServerADODB(false, 3, valor, true, true);
}

// ---- Set-up ------------------------------------------------------------------------------------

void BxDbGridModelo::LoadBxDBGrid()
{
    // A statement shown whole has no page query to hold a column choice or a sort, so both
    // features are switched off before the columns are read.
    if (SinPaginado(m_sql)) {
        Columnas = false;
        OcultarOrdenar = true;
    }
    m_equivalencias = Equias(m_sql);
    m_sql += QLatin1Char(' ');
    m_tablaFrom = TablaFrom(m_sql);
    // 0 makes CargarPaginas count again instead of keeping the figure of an earlier load.
    m_totalRegistros = 0;
    PaginaActual = 1;
    UltimaPagina = 0;
    m_filtro.limpiar();
    m_colOrden = 0;
    m_aviso.clear();
    // Must come before LeerCampos, which checks the saved columns against the m_nombresCampos
    // filled here.
    CargarCampos();
    // CargarPaginas returns at once while this flag is set.
    m_cancelarCarga = false;
    if (Columnas)
        LeerCampos();
    CargarPaginas();
}

// Opens the probe statement to learn the names and types of the columns and builds three parallel
// texts from them: Campos, the select list with its conversions; m_listaCampos, the bracketed
// names for the chooser; and m_camposFiltro, the entries of the search list. All are rebuilt from
// nothing, so it can run again after a choice changes.
void BxDbGridModelo::CargarCampos()
{
    m_listaCampos.clear();
    // Entry 0 stands for a search in all the columns; AplicarBusqueda relies on that position.
    m_camposFiltro = {QStringLiteral("Todos")};
    m_nombresCampos.clear();
    m_nombresFecha.clear();
    const bool eleccion = !CamposSel.trimmed().isEmpty();
    Campos.clear();
    const QString sonda = SentenciaSonda(m_sql);

    ado::Recordset rs;
    gDB().AbrirRecordset(sonda, rs);
    if (rs.isOpen()) {
        const QString estilo = QString::number(FormatDate);
        const auto& columnas = rs.columns();
        for (int i = 0; i < static_cast<int>(columnas.size()); ++i) {
            const int tipo = columnas[i].type;
            const QString n = columnas[i].name;
            if (seOmite(tipo))
                continue;
            m_nombresCampos << n;
            // Kept in upper case because AplicarBusqueda looks names up in upper case.
            if (esFecha(tipo))
                m_nombresFecha << n.toUpper();
            const QString b = QLatin1Char('[') + n + QLatin1Char(']');
            if (!eleccion) {
                m_camposFiltro << n;
                if (esFecha(tipo)) {
                    // Both arguments go in one arg call, so a "%2" inside a column name is not
                    // replaced. With style 103, Fecha gives "CONVERT(NVARCHAR,[Fecha],103) AS
                    // [Fecha]".
                    const QString item = QStringLiteral("CONVERT(NVARCHAR,%1,%2) AS %1").arg(b, estilo);
                    Campos += (Campos.isEmpty() ? QStringLiteral(" ") : QStringLiteral(", ")) + item;
                    m_listaCampos += (m_listaCampos.isEmpty() ? QString() : QStringLiteral(",")) + b;
                } else if (esImporte(tipo)) {
                    // An amount that the probe statement already names with AS goes in plain,
                    // without the conversion to two decimals.
                    const bool conAlias = sonda.contains(QStringLiteral(" AS ") + n, CI) ||
                                          sonda.contains(QStringLiteral(" AS ") + b, CI);
                    if (conAlias) {
                        Campos += (Campos.isEmpty() ? QString() : QStringLiteral(", ")) + b;
                    } else {
                        Campos += Campos.isEmpty()
                                      ? QStringLiteral(" CONVERT(decimal(14\u00e22),%1) AS %1").arg(b)
                                      : QStringLiteral(", CONVERT(Decimal(14\u00e22),%1) AS %1").arg(b);
                    }
                    m_listaCampos += (m_listaCampos.isEmpty() ? QString() : QStringLiteral(",")) + b;
                } else {
                    Campos += (Campos.isEmpty() ? QString() : QStringLiteral(", ")) + b;
                    m_listaCampos += (m_listaCampos.isEmpty() ? QString() : QStringLiteral(", ")) + b;
                }
            } else if (esFecha(tipo)) {
                const QString item = QStringLiteral("convert(nvarchar,%1,%2) as %1").arg(b, estilo);
                Campos += (Campos.isEmpty() ? QString() : QStringLiteral(",")) + item;
                m_listaCampos += (m_listaCampos.isEmpty() ? QString() : QStringLiteral(",")) + b;
            } else {
                Campos += (Campos.isEmpty() ? QString() : QStringLiteral(", ")) + b;
                m_listaCampos += (m_listaCampos.isEmpty() ? QString() : QStringLiteral(", ")) + b;
            }
        }
        const QString clave = PrimaryKey.isEmpty() ? QStringLiteral("ID") : PrimaryKey;
        const QString sep = QStringLiteral(", ");
        if (!eleccion) {
            // The bare key closes the list unless an [ID] column already stands next to a
            // separator. With columns Codigo and Nombre and the key Codigo, m_listaCampos ends as
            // "[Codigo], [Nombre], Codigo", while Campos already holds [Codigo] and gets nothing
            // more.
            if (!m_listaCampos.contains(QStringLiteral("[ID],"), CI) &&
                !m_listaCampos.contains(QStringLiteral(", [ID]"), CI)) {
                m_listaCampos += (m_listaCampos.isEmpty() ? QString() : sep) + clave;
                if (!Campos.contains(QLatin1Char('[') + PrimaryKey + QLatin1Char(']'), CI))
                    Campos += (Campos.isEmpty() ? QString() : sep) + clave;
            }
        } else if (!m_listaCampos.contains(QStringLiteral("[ID],"), CI)) {
            Campos += (Campos.isEmpty() ? QString() : sep) + clave;
            m_listaCampos += (m_listaCampos.isEmpty() ? QString() : sep) + clave;
        }
        gDB().CierraRecordset(rs);
    }
    if (eleccion) {
        QStringList piezas;
        if (!m_listaCamposSel.isEmpty()) {
            QString t = m_listaCamposSel;
            t.replace(QStringLiteral(", "), QStringLiteral("|"));
            piezas = t.split(QLatin1Char('|'));
        } else {
            // A choice read back from the saved row: offer the source's columns.
            piezas = m_nombresCampos;
            piezas << PrimaryKey;
        }
        for (QString p : piezas)
            m_camposFiltro << p.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        if (m_camposFiltro.size() > 1)
            m_camposFiltro.removeLast();
    }
    // Sent even when the probe did not open, since the lists were emptied and the search box must
    // follow them.
    emit camposCambiados();
}

// ---- Statements on the database --------------------------------------------------------------

DialectoPagina BxDbGridModelo::dialecto() const
{
    if (gDB().gCnn.dialect() == ado::Dialect::SqlServerOnSqlite)
        return DialectoPagina::Sqlite;
    if (gDB().gProveedor.contains(QStringLiteral("ORACLE"), CI))
        return DialectoPagina::Oracle;
    return DialectoPagina::SqlServer;
}

bool BxDbGridModelo::paginado() const
{
    return !SinPaginado(m_sql) && !EsEjecucion(m_sql);
}

// True when the search has to wrap the whole statement. A stored procedure call cannot stand
// inside a SELECT, so those statements are opened as they are even with a filter set; with Find 1
// the search stays on the loaded page and needs no statement.
bool BxDbGridModelo::filtraEntera() const
{
    return !paginado() && Find != 1 && !m_filtro.vacio() && !EsEjecucion(m_sql);
}

// Opens a statement given as a body and two paging tails, and uses the tail that fits the
// connection. Synonyms are applied to the body alone. On failure it returns false, and the callers
// read the connection's errors for the message, so they clear that list beforehand.
bool BxDbGridModelo::abrir(const QString& cuerpo, const QString& colaSqlite, const QString& colaServidor,
                           const std::vector<ado::Value>& parametros, ado::Recordset& rs)
{
    auto& db = gDB();
    rs.close();
    if (!db.AsegurarConexion())
        return false;
    const QString texto = db.SS_TSinonimos(cuerpo);
    if (db.gCnn.dialect() != ado::Dialect::SqlServerOnSqlite)
        return rs.open(texto + colaServidor, db.gCnn, parametros);
    // The paging clause is SQLite's own: the body is translated, the clause appended after it.
    const auto traduccion = ado::translateSqlServerToSqlite(texto);
    // The tail is appended to the translated text, so that text must be a single plain statement.
    // Anything else is recorded as an error of the connection, where the callers look for it.
    if (!traduccion.ok || traduccion.steps.size() != 1 || traduccion.steps.front().isIf()) {
        db.gCnn.errors().add(
            ado::Error{-2147217900, QStringLiteral("42000"), 0,
                       traduccion.ok ? QStringLiteral("Sentencia de página no admitida") : traduccion.error,
                       QStringLiteral("SQLite")});
        return false;
    }
    auto resultado = db.gCnn.executeNative(traduccion.steps.front().sql + colaSqlite, parametros);
    // A statement that ran but gave no row set counts as a failure too, because there is nothing
    // to show.
    if (resultado.failedStatements > 0 || !resultado.rows)
        return false;
    rs.openFromResult(std::move(*resultado.rows), &db.gCnn);
    return true;
}

QString BxDbGridModelo::columnaExpresion(const QString& nombre) const
{
    // A statement shown whole is filtered over its result, where columns go by their names.
    if (!paginado())
        return QLatin1Char('[') + nombre + QLatin1Char(']');
    // A paged statement is filtered at its source, so the shown name is looked up among the
    // equivalences taken from the statement.
    return EquiCampo(m_equivalencias, QLatin1Char('[') + nombre + QLatin1Char(']'), false);
}

// The key and then the probed columns, handed to the page statement to settle ties. Without a
// complete order, rows with equal values in the sort column could appear on two pages or on none.
QStringList BxDbGridModelo::desempate() const
{
    QStringList columnas;
    columnas << QLatin1Char('[') + (PrimaryKey.isEmpty() ? QStringLiteral("ID") : PrimaryKey) +
                    QLatin1Char(']');
    for (const auto& n : m_nombresCampos)
        columnas << QLatin1Char('[') + n + QLatin1Char(']');
    return columnas;
}

QString BxDbGridModelo::listaSelectPagina()
{
    QString lista;
    if (!CamposSel.trimmed().isEmpty()) {
        lista = CamposSel;
        lista.replace(QLatin1Char(','), QLatin1Char('|'));
    } else {
        lista = Campos;
        // Must run before the commas are replaced, or the text "(10,2)" would no longer be found.
        lista.replace(QStringLiteral("Decimal(10,2)"), QStringLiteral("Decimal(14\u00e22)"), CI);
        lista.replace(QLatin1Char(','), QLatin1Char('|'));
        lista.replace(QChar(0x00e2), QLatin1Char(','));
    }
    lista = ArmarSelectCampos(lista, m_equivalencias);
    lista.replace(QLatin1Char('|'), QLatin1Char(','));
    return lista;
}

// ---- Count and pages -------------------------------------------------------------------------

void BxDbGridModelo::CargarPaginas()
{
    if (m_cancelarCarga)
        return;
    // The count is kept between calls, so a new page size only divides it again. An empty result
    // is counted at each call, since 0 also means not counted yet.
    if (m_totalRegistros == 0) {
        ado::Recordset rs;
        for (;;) {
            // Cleared at each turn so that a failure reports its own error and not one left from
            // before.
            gDB().gCnn.errors().clear();
            bool ok = false;
            if (filtraEntera()) {
                // Each branch also leaves the statement and parameters for an export, without
                // paging, so the export covers the same rows as the count. The two members must
                // change together, because the placeholders in the text take their values from the
                // list.
                m_sqlExportar = SentenciaFiltradaEntera(m_sql, m_filtro);
                m_parametrosExportar = m_filtro.parametros;
                ok = abrir(QStringLiteral("SELECT COUNT(*) FROM (%1) AS Conteo").arg(m_sqlExportar),
                           QString(), QString(), m_parametrosExportar, rs);
                if (ok)
                    m_totalRegistros = rs.eof() ? 0 : rs.value(0).toInt64();
            } else if (!paginado()) {
                // Here the statement is opened in full and its rows counted from the recordset, as
                // there is no separate count statement.
                m_sqlExportar = m_sql;
                m_parametrosExportar.clear();
                gDB().AbrirRecordset(m_sqlExportar, rs);
                ok = rs.isOpen();
                if (ok)
                    m_totalRegistros = rs.recordCount();
            } else {
                // With Find 1 the search only paints cells of the loaded page, so the filter must
                // not reduce the count.
                const FiltroGrilla filtro = Find == 1 ? FiltroGrilla{} : m_filtro;
                const QString conteo = SentenciaConteo(TablaPagina(m_sql), CondicionHost(m_sql), filtro);
                ok = abrir(conteo, QString(), QString(), filtro.parametros, rs);
                if (ok)
                    m_totalRegistros = rs.eof() ? 0 : rs.value(0).toInt64();
                if (filtro.vacio()) {
                    m_sqlExportar = m_sql;
                    m_parametrosExportar.clear();
                } else {
                    // With a filter the export is rebuilt from the source, the host's condition
                    // joined with the search and the statement's natural order; the column list
                    // becomes "*".
                    m_sqlExportar = QStringLiteral("SELECT * FROM ") + TablaPagina(m_sql) +
                                    ArmarWhere(CondicionHost(m_sql), filtro) + OrdenNatural(m_sql);
                    m_parametrosExportar = filtro.parametros;
                }
            }
            rs.close();
            if (ok)
                break;
            const int r = AvisoError(
                errorDe(gDB().gCnn.errors(), QStringLiteral("No se pudieron contar los registros.")), 18,
                QStringLiteral("CargarPaginas"));
            // An answer of 4 repeats the count. Any other leaves here, before the page numbers are
            // touched and before a page is loaded.
            if (r != 4)
                return;
        }
        // The notice is for a search without matches; a source that is empty without a filter gets
        // none.
        if (m_totalRegistros == 0 && !m_filtro.vacio())
            m_aviso = QStringLiteral(
                "Ningún registro cumple la búsqueda. Use \"Actualizar\" para quitar el filtro.");
        else
            m_aviso.clear();
    }
    UltimaPagina = CantidadPaginas(m_totalRegistros, PageSize);
    // Fewer pages pull the current one back: on page 9, a larger page size that leaves 4 pages
    // moves it to 4. With no pages at all it stays at 1.
    if (PaginaActual > UltimaPagina)
        PaginaActual = std::max<qint64>(1, UltimaPagina);
    if (PaginaActual < 1)
        PaginaActual = 1;
    emit paginasCambiadas();
    CargarGrid();
}

// A page past the end is ignored rather than clamped. Page 1 is accepted even when there are no
// pages, and values below 1 are raised to 1 by irAPagina.
void BxDbGridModelo::CargarPagina(qint64 Cual)
{
    if (Cual > std::max<qint64>(1, UltimaPagina))
        return;
    irAPagina(Cual);
}

// Changes the page without a new count, so UltimaPagina stays as CargarPaginas left it.
void BxDbGridModelo::irAPagina(qint64 pagina)
{
    PaginaActual = std::max<qint64>(1, pagina);
    emit paginasCambiadas();
    CargarGrid();
}

// At the first page neither this nor cmdAnterior does anything, and at the last one neither
// cmdSiguiente nor cmdUltimo, so a key held at the edge does not reload the same page.
void BxDbGridModelo::cmdPrimero()
{
    if (PaginaActual >= 2)
        irAPagina(1);
}
void BxDbGridModelo::cmdAnterior()
{
    if (PaginaActual >= 2)
        irAPagina(PaginaActual - 1);
}
void BxDbGridModelo::cmdSiguiente()
{
    if (PaginaActual < UltimaPagina)
        irAPagina(PaginaActual + 1);
}
void BxDbGridModelo::cmdUltimo()
{
    if (PaginaActual < UltimaPagina)
        irAPagina(UltimaPagina);
}

void BxDbGridModelo::CargarGrid()
{
    // The sort column is the one the sort images were used on, not whatever cell is current when
    // the user turns a page: every page of one walk follows the same order.
    const int columnas = m_pagina.columnas();
    // m_pagina still holds the previous page here, and its headings turn the sort position into a
    // column name. Position 0 is the row number and means that no sort column is set.
    const QString x = m_colOrden >= 1 && m_colOrden < columnas
                          ? columnaExpresion(m_pagina.encabezados.at(m_colOrden))
                          : QString();
    // With sense 1 or 2 and no sort column, OrderBy is left alone, so an order read from the
    // stored properties survives the load.
    if (OrdenSent == 0 || OrdenSent == 3 || !x.isEmpty())
        OrderBy = ArmarOrderBy(OrdenSent, Order, OrderBy, m_sql, x);

    ado::Recordset rs;
    bool ok = false;
    if (paginado()) {
        PedidoPagina p;
        p.listaSelect = listaSelectPagina();
        p.tabla = TablaPagina(m_sql);
        p.condicionHost = CondicionHost(m_sql);
        // With Find 1 the filter is left out, as in the count; both must agree or the page numbers
        // would not fit the rows.
        if (Find != 1)
            p.filtro = m_filtro;
        p.orderBy = OrderBy;
        p.desempate = desempate();
        p.tamPagina = PageSize;
        p.pagina = PaginaActual;
        const auto d = dialecto();
        const SentenciaPagina s = ArmarSentenciaPagina(p, d);
        // abrir takes the tail for SQLite and the one for the server and chooses by the
        // connection, so the statement is built in both forms.
        const SentenciaPagina sl = ArmarSentenciaPagina(p, DialectoPagina::Sqlite);
        m_ultimaSentencia = s.texto();
        gDB().gCnn.errors().clear();
        ok = abrir(s.cuerpo, sl.cola, s.cola, s.parametros, rs);
        // 207 is SQL Server's number for an invalid column name. Other failures are not retried
        // and reach the notice below.
        if (!ok && !gDB().gCnn.errors().empty() && gDB().gCnn.errors().first().nativeError == 207) {
            // A column of the select list that the source no longer has: the whole statement.
            gDB().gCnn.errors().clear();
            gDB().AbrirRecordset(m_sql, rs);
            ok = rs.isOpen();
        }
    } else if (filtraEntera()) {
        // The same text that CargarPaginas counted, this time opened for its rows.
        m_ultimaSentencia = SentenciaFiltradaEntera(m_sql, m_filtro);
        gDB().gCnn.errors().clear();
        ok = abrir(m_ultimaSentencia, QString(), QString(), m_filtro.parametros, rs);
    } else {
        m_ultimaSentencia = m_sql;
        gDB().AbrirRecordset(m_sql, rs);
        ok = rs.isOpen();
    }
    if (!ok) {
        if (!gDB().gCnn.errors().empty())
            AvisoError(errorDe(gDB().gCnn.errors(), QString()), 18, QStringLiteral("CargarGrid"));
        // A failed load returns with m_pagina untouched, so the previous cells stay, and
        // PaginaCargada is not sent.
        return;
    }
    llenarPagina(rs);
    rs.close();
    // Sent while m_pagina holds just the rows read, before row numbers and totals are added.
    if (!AnchoColFijo)
        emit ajustarColumnas();
    RestaurarEstado();
    AsignarOrdinal();
    m_cancelarCarga = false;
    // Sent last, when sort tint, numbers and total rows are in place and the page is ready to be
    // shown.
    emit PaginaCargada(PaginaActual);
}

// Copies the recordset into a new page. Grid column 0 is reserved for the row number, so field i
// lands in column i + 1, and headings, classes and cells all carry that extra first entry.
void BxDbGridModelo::llenarPagina(ado::Recordset& rs)
{
    m_pagina = PaginaGrilla{};
    m_pagina.encabezados << QString();
    m_pagina.clases = QByteArray(1, ' ');
    for (const auto& c : rs.columns()) {
        m_pagina.encabezados << c.name;
        // One letter per column, in step with the headings: 'I' for types with decimals, 'N' for
        // whole numbers and a blank for the rest.
        switch (c.type) {
        case ado::adSingle:
        case ado::adDouble:
        case ado::adCurrency:
        case ado::adDecimal:
        case ado::adNumeric:
            m_pagina.clases += 'I';
            break;
        case ado::adSmallInt:
        case ado::adInteger:
        case ado::adTinyInt:
        case ado::adUnsignedTinyInt:
        case ado::adBigInt:
            m_pagina.clases += 'N';
            break;
        default:
            m_pagina.clases += ' ';
        }
    }
    const int n = rs.fieldCount();
    // bof and eof are both true when there are no rows, and then there is no first row to move to.
    if (!rs.bof() || !rs.eof())
        rs.moveFirst();
    while (!rs.eof()) {
        std::vector<CeldaGrilla> fila(static_cast<std::size_t>(n + 1));
        for (int i = 0; i < n; ++i)
            fila[static_cast<std::size_t>(i + 1)].texto = TextoCampo(rs.value(i));
        m_pagina.filas.push_back(std::move(fila));
        rs.moveNext();
    }
}

// llenarPagina starts from an empty page, so the tint of the sorted heading has to be set again
// after each load. Sense 1 and sense 2 have a colour; the others leave the heading plain.
void BxDbGridModelo::RestaurarEstado()
{
    if (m_colOrden >= 1 && m_colOrden < m_pagina.columnas()) {
        if (OrdenSent == 1)
            m_pagina.fondoEncabezado[m_colOrden] = kColorOrdenAsc;
        else if (OrdenSent == 2)
            m_pagina.fondoEncabezado[m_colOrden] = kColorOrdenDesc;
        columnaActual = m_colOrden;
    }
}

// Both figures are at least 1, so an empty result reads "Página 1 de 1".
QString BxDbGridModelo::textoPaginas() const
{
    return QStringLiteral(" Página %1 de %2")
        .arg(std::max<qint64>(1, PaginaActual))
        .arg(std::max<qint64>(1, UltimaPagina));
}

// The figure is the number of rows held in m_pagina, not the count in m_totalRegistros.
QString BxDbGridModelo::textoTotal() const
{
    return QStringLiteral("Total Reg: %1").arg(m_pagina.cantidadFilas());
}

// ---- Page size, refresh, search, sort --------------------------------------------------------

void BxDbGridModelo::fijarTamPaginaTexto(const QString& texto)
{
    const double v = Val(texto);
    if (v < 1) {
        dialogs().message(
            QStringLiteral("El tamaño de la página en registos no puede ser menor a 1 por página."),
            MsgStyle::Information, kAvisoUsuario);
        PageSize = 1;
    } else if (v > 2000) {
        dialogs().message(
            QStringLiteral("El tamaño de la página en registros no puede superar los 2000 por página."),
            MsgStyle::Information, kAvisoUsuario);
        PageSize = 2000;
    } else {
        // nearbyint follows the rounding mode, which by default takes halves to the even number:
        // 2.5 gives 2 and 3.5 gives 4. The tests above already keep the value between 1 and 2000.
        PageSize = static_cast<qint64>(std::nearbyint(v));
    }
    m_cancelarCarga = false;
    // m_totalRegistros is left as it is, so a count above 0 is reused and only the number of pages
    // changes.
    CargarPaginas();
}

// Applies the same limits as the typed size, but without a message.
void BxDbGridModelo::fijarTamPagina(qint64 tam)
{
    PageSize = std::clamp<qint64>(tam, 1, 2000);
    m_cancelarCarga = false;
    CargarPaginas();
}

// Drops the search along with the old count. The sort column and sense are kept, and so is the
// current page if it still exists after counting.
void BxDbGridModelo::Actualizar()
{
    m_filtro.limpiar();
    m_totalRegistros = 0;
    m_cancelarCarga = false;
    m_aviso.clear();
    CargarPaginas();
}

// Returns false only when the text for a chosen date column is no date; in that case filter and
// page stay as they were. Empty text, a cancelled input box and a search without matches all
// return true.
bool BxDbGridModelo::AplicarBusqueda(const QString& textoCaja, int indiceCampo)
{
    // An index outside the list falls back to 0, the search in all columns.
    const int indice = indiceCampo >= 0 && indiceCampo < m_camposFiltro.size() ? indiceCampo : 0;
    QString texto = textoCaja.trimmed();
    if (texto.isEmpty() || texto == kHint) {
        const auto respuesta = dialogs().input(
            QStringLiteral("Campo seleccionado: ") + m_camposFiltro.value(indice) +
                QStringLiteral("\nIngrese el texto que desea buscar para el campo seleccionado: "),
            QString());
        texto = respuesta.value_or(QString());
    }
    // By name: positions in the probe count columns that the grid leaves out.
    auto esColumnaFecha = [&](const QString& nombre) { return m_nombresFecha.contains(nombre.toUpper()); };

    if (Find == 1) {
        if (texto.isEmpty())
            return true;
        int desde = 1;
        int hasta = m_pagina.columnas() - 1;
        if (indice > 0) {
            // An empty range until the column is found: with 5 grid columns hasta is 4 and desde
            // becomes 5, so a heading missing from the page means that no cell is searched.
            desde = hasta + 1;
            for (int c = 1; c < m_pagina.columnas(); ++c) {
                if (m_pagina.encabezados.at(c).compare(m_camposFiltro.at(indice), CI) == 0) {
                    desde = hasta = c;
                    break;
                }
            }
        }
        for (int r = 0; r < m_pagina.cantidadFilas(); ++r) {
            for (int c = desde; c <= hasta; ++c) {
                auto& celda = m_pagina.filas[r][c];
                if (celda.texto.contains(texto, CI)) {
                    celda.fondo = kColorBusqueda;
                    // The loops run to the end, so every match is painted and the current cell
                    // ends on the last one.
                    filaActual = r + 1;
                    columnaActual = c;
                }
            }
        }
        return true;
    }

    // Empty text adds no condition, yet the rows are still counted again below with the filter
    // already in place.
    if (!texto.trimmed().isEmpty()) {
        FiltroGrilla c;
        if (indice > 0) {
            const QString campo = m_camposFiltro.at(indice);
            const QString x = columnaExpresion(campo);
            if (esColumnaFecha(campo)) {
                const auto f = CondicionFecha(x, texto);
                if (!f) {
                    dialogs().message(QStringLiteral("Debe Ingresar un Formato de Fecha Válido."),
                                      MsgStyle::Information, kAvisoUsuario);
                    return false;
                }
                c = *f;
            } else {
                c = CondicionTexto(x, texto);
            }
        } else {
            QStringList partes;
            for (int col = 1; col < m_pagina.columnas(); ++col) {
                const QString campo = m_pagina.encabezados.at(col);
                const QString x = columnaExpresion(campo);
                FiltroGrilla una;
                if (esColumnaFecha(campo)) {
                    const auto f = CondicionFecha(x, texto);
                    // When all columns are searched, a text that is no date just leaves the date
                    // columns out, where a chosen date column refuses it with a message.
                    if (!f)
                        continue;
                    una = *f;
                } else {
                    una = CondicionTexto(x, texto);
                }
                partes << QLatin1Char('(') + una.condiciones.join(QStringLiteral(" AND ")) + QLatin1Char(')');
                // Placeholders are matched by position, so the values must be appended in the same
                // order as the conditions. A column that was skipped adds neither.
                c.parametros.insert(c.parametros.end(), una.parametros.begin(), una.parametros.end());
            }
            if (!partes.isEmpty())
                c.condiciones << partes.join(QStringLiteral(" OR "));
        }
        // Added to what the filter already holds, so one search follows another until Actualizar
        // clears them.
        m_filtro.agregar(c);
    }
    m_totalRegistros = 0;
    m_cancelarCarga = false;
    CargarPaginas();
    return true;
}

// A column below 1 changes just the sense and keeps the earlier sort column. Sorting does not
// alter the number of rows, so the page is reloaded without a new count.
void BxDbGridModelo::Ordenar(int sentido, int columna)
{
    OrdenSent = sentido;
    if (columna >= 1) {
        columnaActual = columna;
        m_colOrden = columna;
    }
    CargarGrid();
}

// ---- Cells and keys ----------------------------------------------------------------------------

void BxDbGridModelo::teclaGrilla(int& KeyCode, int& Shift, int fila)
{
    // Sent before the switch, so listeners hear of the key before a page turn replaces the cells.
    emit GrillaKeyDown(KeyCode, Shift);
    const int ultima = m_pagina.cantidadFilas();
    switch (KeyCode) {
    case 34:
        cmdSiguiente();
        break;
    case 33:
        cmdAnterior();
        break;
    case 40:
        m_arribaEnPrimera = 0;
        if (fila == ultima) {
            // The page turns on the second press at the last row: the first raises the counter
            // from 0 to 1, the next finds 1, resets it and moves on. A press in the other
            // direction also resets it, so the two presses do not add up across a change of
            // direction.
            if (m_abajoEnUltima == 1) {
                m_abajoEnUltima = 0;
                // Set before the load, which keeps a valid current row, so the new page starts at
                // its top.
                filaActual = 1;
                cmdSiguiente();
            } else {
                ++m_abajoEnUltima;
            }
        }
        break;
    case 38:
        m_abajoEnUltima = 0;
        if (fila == 1) {
            // Same counting at the first row, towards the previous page.
            if (m_arribaEnPrimera == 1) {
                m_arribaEnPrimera = 0;
                cmdAnterior();
            } else {
                ++m_arribaEnPrimera;
            }
        }
        break;
    default:
        break;
    }
}

void BxDbGridModelo::entrarCelda(int fila, int columna)
{
    pintarCelda(fila, columna, 0x00FFFF, true);
}

void BxDbGridModelo::salirCelda(int fila, int columna)
{
    pintarCelda(fila, columna, 0xFFFFFF, false);
}

// Does nothing while pPintaFilaSel is off. fila counts from 1 and is checked before it indexes
// filas, which counts from 0; column 0, the row number, may be painted here, while pintarFila
// leaves it out.
void BxDbGridModelo::pintarCelda(int fila, int columna, quint32 fondo, bool negrita)
{
    if (!pPintaFilaSel || fila < 1 || fila > m_pagina.cantidadFilas() || columna < 0 ||
        columna >= m_pagina.columnas())
        return;
    auto& c = m_pagina.filas[fila - 1][columna];
    c.fondo = fondo;
    c.negrita = negrita;
    emit celdasPintadas();
}

void BxDbGridModelo::MarcarFila(int fila)
{
    pintarFila(fila, 0xC0C0C0);
}

void BxDbGridModelo::DesmarcarFila(int fila)
{
    pintarFila(fila, 0xFFFFFF);
}

// A row outside the page is ignored. Painting starts at column 1, so the row number keeps its
// background.
void BxDbGridModelo::pintarFila(int fila, quint32 fondo)
{
    if (fila < 1 || fila > m_pagina.cantidadFilas())
        return;
    for (int c = 1; c < m_pagina.columnas(); ++c)
        m_pagina.filas[fila - 1][c].fondo = fondo;
    emit celdasPintadas();
}

// ---- Column choice ---------------------------------------------------------------------------

QString BxDbGridModelo::camposOfrecidos() const
{
    QString g = m_listaCampos;
    // The separator with a blank is replaced first, so no name starts with a blank. With the key
    // ID, "[ID], [Nombre],[Fecha]" ends as "[ID]|[Nombre]|[Fecha]|ID|".
    g.replace(QStringLiteral(", "), QStringLiteral("|"));
    g.replace(QLatin1Char(','), QLatin1Char('|'));
    // The chooser takes the last entry for the key: a source with a column "ID" gets no bare key
    // from the probe, and its last real column would vanish from the offer.
    const QString clave = PrimaryKey.isEmpty() ? QStringLiteral("ID") : PrimaryKey;
    if (g.section(QLatin1Char('|'), -1).trimmed().compare(clave, CI) != 0)
        g += QLatin1Char('|') + clave;
    return g + QLatin1Char('|');
}

// Turns the user's choice into CamposSel by opening one row of the chosen columns to learn their
// types. Nombre, Fecha and the key ID with style 103 give "[Nombre], CONVERT(NVARCHAR,[Fecha],103)
// AS [Fecha], ID". The order of the steps matters: the lists are built, CargarCampos reads them,
// then the choice is saved and the page loaded.
void BxDbGridModelo::AplicarEleccion(const QString& camposElegidos, const QString& ordinal,
                                     const QString& orden)
{
    CamposSel.clear();
    m_listaCamposSel.clear();
    const QString elegidos = camposElegidos.isEmpty() ? QStringLiteral("*") : camposElegidos;
    const QString expandidos = ArmarSelectCampos(elegidos, m_equivalencias);
    ado::Recordset rs;
    gDB().AbrirRecordset(
        QStringLiteral("SELECT TOP 1 ") + expandidos + QStringLiteral(" FROM ") + m_tablaFrom, rs);
    if (rs.isOpen()) {
        const auto& columnas = rs.columns();
        // The last column is taken to be the key and is skipped; the key is added by name after
        // the loop, also when the statement did not open.
        for (int i = 0; i + 1 < static_cast<int>(columnas.size()); ++i) {
            const QString b = QLatin1Char('[') + columnas[i].name + QLatin1Char(']');
            if (esFecha(columnas[i].type)) {
                m_listaCamposSel += (m_listaCamposSel.isEmpty() ? QString() : QStringLiteral(",")) + b;
                CamposSel += (CamposSel.isEmpty() ? QStringLiteral(" ") : QStringLiteral(", ")) +
                             QStringLiteral("CONVERT(NVARCHAR,%1,%2) AS %1").arg(b).arg(FormatDate);
            } else {
                m_listaCamposSel += (m_listaCamposSel.isEmpty() ? QString() : QStringLiteral(", ")) + b;
                CamposSel += (CamposSel.isEmpty() ? QString() : QStringLiteral(", ")) + b;
            }
        }
        gDB().CierraRecordset(rs);
    }
    const QString clave = PrimaryKey.isEmpty() ? QStringLiteral("ID") : PrimaryKey;
    m_listaCamposSel += (m_listaCamposSel.isEmpty() ? QString() : QStringLiteral(", ")) + clave;
    CamposSel += (CamposSel.isEmpty() ? QString() : QStringLiteral(", ")) + clave;
    OrdinalSel = ordinal;
    Campos = orden;
    // Reads the CamposSel and m_listaCamposSel just built to refill the search list, so it cannot
    // run earlier.
    CargarCampos();
    // The choice is written to the database only when the column chooser is in use; otherwise it
    // lasts as long as this object.
    if (Columnas)
        GrabaCampos();
    // Sense 0 makes CargarGrid rebuild OrderBy. The rows are the same, so no count is needed.
    OrdenSent = 0;
    CargarGrid();
}

// First part of the key of a saved choice. With a program named Ventas.exe and "@Menu=3" on the
// command line it is "Ventas@Menu=3;". LeerCampos and GrabaCampos both use it, and a change in its
// form would leave the rows already saved out of reach.
QString BxDbGridModelo::claveFormulario() const
{
    return CortarTexto(
        AppInfo::exeName().section(QLatin1Char('.'), 0, 0) + lineaSinSecretos(AppInfo::commandLine()), 100);
}

QString BxDbGridModelo::claveUsuario() const
{
    return CortarTexto(gDB().gUsuario, 50);
}

// Grids without a name share one saved choice per form and user, so two of them on the same form
// need pOnlyObjectName to be told apart.
QString BxDbGridModelo::claveNombre() const
{
    return CortarTexto(pOnlyObjectName.isEmpty() ? QStringLiteral("@BXDBGRID") : pOnlyObjectName, 50);
}

void BxDbGridModelo::LeerCampos()
{
    auto& db = gDB();
    if (!db.AsegurarConexion())
        return;
    ado::Recordset rs;
    const bool ok =
        rs.open(QStringLiteral("SELECT VALOR FROM TA_CONFIG_FORM WHERE FORMULARIO = ? AND USUARIO = ? "
                               "AND NOMBRE = ?"),
                db.gCnn, {claveFormulario(), claveUsuario(), claveNombre()});
    // A failed read drops the choice, while a read without a saved row keeps the one that came
    // with the stored properties.
    if (!ok) {
        CamposSel.clear();
        return;
    }
    if (rs.eof())
        return;
    QString valor = TextoCampo(rs.value(0));
    // GrabaCampos stores "|" in place of the commas; this brings them back.
    valor.replace(QLatin1Char('|'), QLatin1Char(','));
    // A saved column that the source no longer has: the full list is shown instead.
    static const QRegularExpression nombres(QStringLiteral("\\[([^\\]]+)\\]"));
    QSet<QString> existentes;
    for (const auto& n : m_nombresCampos)
        existentes << n.toUpper();
    for (auto it = nombres.globalMatch(valor); it.hasNext();) {
        if (!existentes.contains(it.next().captured(1).toUpper())) {
            CamposSel.clear();
            m_aviso =
                QStringLiteral("Las columnas guardadas ya no existen en la consulta: se muestran todas.");
            return;
        }
    }
    CamposSel = valor;
    // Runs the probe again, now with a choice present, so that the search list follows it.
    CargarCampos();
}

// Replaces the saved row inside a transaction and returns true only after the commit. Success is
// judged by the connection's error list, which is why it is cleared before the transaction begins.
bool BxDbGridModelo::GrabaCampos()
{
    auto& db = gDB();
    if (!db.AsegurarConexion())
        return false;
    QString valor = CamposSel;
    valor.replace(QLatin1Char(','), QLatin1Char('|'));
    // The stored text loses its blanks outside brackets: a date becomes
    // "CONVERT(NVARCHAR|[Fecha]|103)AS[Fecha]", which is still valid once the commas return, as
    // the brackets separate the words.
    valor = sinBlancosFuera(valor);
    const std::vector<ado::Value> clave = {claveFormulario(), claveUsuario(), claveNombre()};
    // The old row goes only when the new one is written.
    db.gCnn.errors().clear();
    if (!db.gCnn.beginTrans())
        return false;
    db.gCnn.execute(
        QStringLiteral("DELETE FROM TA_CONFIG_FORM WHERE FORMULARIO = ? AND USUARIO = ? AND NOMBRE = ?"),
        nullptr, clave);
    // The order must match the column list of the INSERT below, because the values are bound by
    // position.
    std::vector<ado::Value> fila = {clave[0],
                                    clave[1],
                                    QStringLiteral("@BxDbGrid"),
                                    clave[2],
                                    QStringLiteral("CamposSel"),
                                    QStringLiteral("@BxDbGrid"),
                                    valor};
    // A failed delete leaves an error in the list, so the insert is skipped and the block below
    // rolls back.
    if (db.gCnn.errors().empty())
        db.gCnn.execute(
            QStringLiteral("INSERT INTO TA_CONFIG_FORM (FORMULARIO,USUARIO,TIPOOBJETO,NOMBRE,PROPIEDAD,"
                           "DATAFIELD,VALOR) VALUES (?,?,?,?,?,?,?)"),
            nullptr, fila);
    if (!db.gCnn.errors().empty()) {
        db.gCnn.rollbackTrans();
        return false;
    }
    return db.gCnn.commitTrans();
}

// ---- Page finishing --------------------------------------------------------------------------

void BxDbGridModelo::AsignarOrdinal()
{
    const QStringList piezas = pCamposTotalizar.split(QLatin1Char(','));
    // Splitting an empty text still gives one empty piece, so the number of pieces alone does not
    // show that totals are wanted.
    const bool totales = !pCamposTotalizar.trimmed().isEmpty() || piezas.size() > 1;
    std::vector<int> columnasTotal;
    std::vector<Money> sumas;
    if (totales) {
        for (const auto& pieza : piezas) {
            int col = 0;
            // There is no early exit, so with repeated headings the last one is totalled.
            for (int c = 1; c < m_pagina.columnas(); ++c) {
                if (m_pagina.encabezados.at(c).compare(pieza, CI) == 0)
                    col = c;
            }
            columnasTotal.push_back(col);
            sumas.emplace_back();
        }
    }
    // Rows are numbered through the pages: with 5 per page, the first row of page 3 gets (3 - 1) *
    // 5 + 1 = 11.
    const qint64 base = (std::max<qint64>(1, PaginaActual) - 1) * PageSize;
    for (int r = 0; r < m_pagina.cantidadFilas(); ++r) {
        auto& fila = m_pagina.filas[r];
        for (std::size_t j = 0; j < columnasTotal.size(); ++j) {
            auto& celda = fila[columnasTotal[j]];
            // The total adds the amounts as shown, kept as amounts: display text is not read back.
            const Money importe = TextoAMoneda(celda.texto).rounded(2);
            celda.texto = AjustarAncho(FmtMoneda(importe, 2, true), 15);
            sumas[j] = sumas[j] + importe;
        }
        // Written after the amounts, because a total name that matches no heading points at column
        // 0 and would leave its amount in place of the number.
        fila[0].texto = QString::number(base + r + 1);
        if (pColorIntercalado && (r + 1) % 2 == 0) {
            for (std::size_t c = 1; c < fila.size(); ++c)
                fila[c].fondo = kColorIntercalado;
        }
    }
    if (totales) {
        // Added after the loop, so this row gets no number or banding and does not enter its own
        // sums.
        std::vector<CeldaGrilla> fila(static_cast<std::size_t>(m_pagina.columnas()));
        for (std::size_t j = 0; j < columnasTotal.size(); ++j) {
            auto& celda = fila[columnasTotal[j]];
            celda.texto = AjustarAncho(FmtMoneda(sumas[j], 2, true), 15);
            celda.fondo = kColorTotales;
        }
        m_pagina.filas.push_back(std::move(fila));
    }
    // Must follow the totals row, because TotalizadorFinal reads its amounts from the last row of
    // the page.
    if (gTotalFinal)
        TotalizadorFinal();
    if (filaActual < 1)
        filaActual = 1;
}

// Returns the column count when no heading matches, which is one past the last index, so the
// caller must compare before using it.
int BxDbGridModelo::IndexColGrid(const QString& titulo) const
{
    for (int c = 0; c < m_pagina.columnas(); ++c) {
        if (m_pagina.encabezados.at(c).trimmed().compare(titulo.trimmed(), CI) == 0)
            return c;
    }
    return m_pagina.columnas();
}

// Combines several amounts of the page's last row into one figure and adds it as a further row.
// The column names come from gCamposSum, else from pCamposTotalizar, else "Importe".
void BxDbGridModelo::TotalizadorFinal()
{
    QStringList nombres;
    if (!gCamposSum.isEmpty())
        nombres = gCamposSum.split(QLatin1Char(','));
    else if (!pCamposTotalizar.isEmpty())
        nombres = pCamposTotalizar.split(QLatin1Char(','));
    else
        nombres << QStringLiteral("Importe");
    if (m_pagina.cantidadFilas() == 0 || m_pagina.columnas() == 0)
        return;
    const int ultima = m_pagina.cantidadFilas() - 1;
    std::vector<Money> importes;
    // The amounts are gathered in grid order, not in the order of the names, which matters for "-"
    // and "/": with columns Debe and Haber, the names "Haber,Debe" still give Debe minus Haber.
    for (int c = 0; c < m_pagina.columnas(); ++c) {
        for (const auto& n : nombres) {
            if (n.compare(m_pagina.encabezados.at(c), CI) == 0)
                importes.push_back(TextoAMoneda(m_pagina.filas[ultima][c].texto));
        }
    }
    // Defaults are written into the members, so the ones chosen for the first page also serve the
    // next. A colour of 0 counts as not set and cannot be used for black.
    if (gColorTot == 0)
        gColorTot = kColorTotalFinal;
    if (gOperacion.isEmpty())
        gOperacion = QStringLiteral("+");
    // Index 2 is the second data column, since column 0 holds the row number.
    if (gColumnaTotalF.isEmpty() && m_pagina.columnas() > 2)
        gColumnaTotalF = m_pagina.encabezados.at(2);
    if (gLeyendaTot.isEmpty())
        gLeyendaTot = QStringLiteral("Saldo");
    const int t = IndexColGrid(gColumnaTotalF);
    if (t >= m_pagina.columnas()) {
        AvisoError(ErrorInfo{9,
                             QStringLiteral("No hay una columna \"%1\" para el total.").arg(gColumnaTotalF),
                             QStringLiteral("BxDbGrid")});
        return;
    }
    if (importes.empty()) {
        // Nothing to combine: no row is added.
        return;
    }
    std::vector<CeldaGrilla> fila(static_cast<std::size_t>(m_pagina.columnas()));
    fila[t].fondo = gColorTot;
    QString resultado;
    for (const Money& a : importes) {
        // The first amount starts the result and the others are applied to it from left to right:
        // 100, 30 and 20 with "-" give 70 and then 50.
        if (resultado.isEmpty()) {
            resultado = TextoCampo(a);
            continue;
        }
        const Money x = TextoAMoneda(resultado);
        if (gOperacion == QLatin1String("+")) {
            resultado = TextoCampo(x + a);
        } else if (gOperacion == QLatin1String("-")) {
            resultado = TextoCampo(x - a);
        } else if (gOperacion == QLatin1String("*")) {
            resultado = TextoCampo(Money::fromDouble(x.toDouble() * a.toDouble()));
        } else if (gOperacion == QLatin1String("/")) {
            // Dividing by zero gives a notice and stops the chain; the row is still added with the
            // result reached so far.
            if (a.isZero()) {
                AvisoError(ErrorInfo{11, QStringLiteral("División por cero"), QStringLiteral("BxDbGrid")});
                break;
            }
            resultado = QString::number(x.toDouble() / a.toDouble(), 'g', 15);
        }
    }
    fila[t].texto = resultado;
    // The caption goes to the left of the total, or to its right when the total is in column 0 or
    // 1, so it stays off the row number. With two columns and the total in column 1, position 2
    // does not exist and the caption is left out.
    const int leyenda = t <= 1 ? t + 1 : t - 1;
    if (leyenda < m_pagina.columnas()) {
        fila[leyenda].texto = gLeyendaTot;
        fila[leyenda].fondo = gColorTot;
    }
    if (gPintarFila) {
        for (auto& c : fila)
            c.fondo = gColorTot;
    }
    m_pagina.filas.push_back(std::move(fila));
}

} // namespace corvina
