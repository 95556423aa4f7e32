/*
 * Runs a lookup statement and holds its result as a table model that a view shows and the operator
 * searches, filters, sorts and marks. Cargar is the centre: it reads the public variables,
 * rebuilds columns and rows inside a model reset, and then applies the saved widths. The F5
 * filter, the new search and the date ordering work by changing sql and calling Cargar again,
 * while marks, quantities and other header clicks work on the rows in memory. Aceptar or Cancelar
 * ends the lookup by setting the returned values and emitting cerrar. The public variables must
 * therefore be set before the load that uses them.
 */
#include "masterdata/ConsultaLista.h"

#include "common/Archivos.h"
#include "common/AvisoError.h"
#include "common/Configuracion.h"
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "masterdata/CodigoArticulo.h"
#include "masterdata/ConsultaStock.h"
#include "masterdata/MascaraConsulta.h"
#include "platform/ado/Recordset.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/NumberedError.h"
#include "platform/koranet/Regional.h"
#include "platform/koranet/SqlLiteral.h"
#include "platform/system/Dialogs.h"

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>

namespace corvina {

namespace {

// Built on first use and returned by reference, so setLanzadorMantenimiento assigns the same
// object that Nuevo calls. It is shared by all the lists of the process; an empty function means
// no launcher is installed.
LanzadorMantenimiento& lanzador()
{
    static LanzadorMantenimiento instancia;
    return instancia;
}

bool contiene(const QString& texto, const QString& buscado)
{
    return texto.contains(buscado, Qt::CaseInsensitive);
}

// The leading number of a quantity cell, read with the regional decimal mark that wrote it.
double numeroInicial(const QString& texto)
{
    QString t = texto.trimmed();
    const QChar dec = Regional::decimalSeparator();
    // With a decimal comma the points can only be thousands marks, so they go before the comma
    // becomes a point: "1.250,5" turns into "1250,5" and then "1250.5". In the reverse order the
    // new decimal point would be removed too.
    if (dec != QLatin1Char('.')) {
        t.remove(QLatin1Char('.'));
        t.replace(dec, QLatin1Char('.'));
    }
    return Val(t);
}

// The colour of an article row by its stock and reorder point.
QVariant colorStock(const ado::Recordset& rs, const ConsultaLista& l)
{
    // A statement without both fields gives no colour at all, which Cargar treats as a row with no
    // stock colour.
    if (rs.fieldIndex(QStringLiteral("PUNTOPEDIDO")) < 0 || rs.fieldIndex(QStringLiteral("Stock")) < 0)
        return QVariant();
    const Money r = TextoAMoneda(TextoCampo(rs, QStringLiteral("PUNTOPEDIDO")));
    const Money s = TextoAMoneda(TextoCampo(rs, QStringLiteral("Stock")));
    const Money cero;
    if (r == cero && s > cero)
        return l.StkNivel1;
    if (r > cero && s > r)
        return l.StkNivel2;
    if (r > cero && s < r)
        return l.StkNivel3;
    // What is left: stock equal to the reorder point, or no reorder point and no stock above zero.
    // With a reorder point of 10, a stock of 15 gives StkNivel2, 4 gives StkNivel3 and exactly 10
    // lands here.
    return l.StkNivel4;
}

// Whole values of a pre-mark list: "A1;B2" holds A1 and B2.
bool enValoresDefault(const QString& valor, const QString& lista)
{
    static const QRegularExpression separadores(QStringLiteral("[;,|]"));
    const QString v = valor.trimmed();
    // Items are compared whole, so "A1" does not mark "A10". Empty items are skipped, so an empty
    // cell is not marked by a list such as "A1;;B2".
    for (const QString& item : lista.split(separadores))
        if (item.trimmed().compare(v, Qt::CaseInsensitive) == 0 && !item.trimmed().isEmpty())
            return true;
    return false;
}

} // namespace

ConsultaLista::ConsultaLista(QObject* parent) : QAbstractTableModel(parent) {}

// ---- Loading --------------------------------------------------------------------------------

void ConsultaLista::Cargar()
{
    beginResetModel();
    // Taken from the whole statement, so any mention of "articulos" counts, not just the table
    // after FROM. It switches on the stock colours and InformarFaltante.
    mConsultaArticulos = contiene(sql, QStringLiteral("articulos"));
    Valores = QStringList();
    Cantidades.clear();
    m_filas.clear();
    m_filaActual = -1;
    if (sql.trimmed().isEmpty()) {
        m_columnas.clear();
        endResetModel();
        return;
    }
    // The added blank ends the table name when the statement stops right after it; the search
    // below looks for that blank.
    sql += QLatin1Char(' ');
    mTablaConsulta.clear();
    const qsizetype f = sql.indexOf(QStringLiteral("from"), 0, Qt::CaseInsensitive);
    if (f >= 0) {
        // The search starts at f + 5 to step over the blank after "from", so a single blank is
        // expected there. In "select * from VT_CLIENTES " f is 9, the closing blank is at 25, and
        // the 12 characters from 13 give the name once trimmed.
        const qsizetype blanco = sql.indexOf(QLatin1Char(' '), f + 5);
        mTablaConsulta = sql.mid(f + 4, blanco < 0 ? -1 : blanco - (f + 4)).trimmed();
    }
    // Only the first load with a statement sets this, so later filters do not alter what
    // NuevaBusqueda goes back to.
    if (mSqlInicial.isEmpty())
        mSqlInicial = sql;
    mSqlBase = sql;

    ado::Recordset rs;
    gDB().AbrirRecordset(sql, rs, nullptr, 0, 1, -1, true);

    // Columns: one per field; the search boxes are reused from an earlier load.
    m_columnas.clear();
    const bool articulos =
        contiene(sql, QStringLiteral("V_MA_ARTICULOS")) || contiene(sql, QStringLiteral("STK_MA_ARTICULOS"));
    if (rs.isOpen()) {
        for (const ado::ColumnInfo& c : rs.columns()) {
            Columna col;
            col.campo = c.name;
            const int tipo = static_cast<int>(c.type);
            col.numerico = ADOCurrency(tipo) || ADONumeric(tipo);
            // The declared size is capped at 60 letters, so that long text fields do not take over
            // the window; types 6 and 131 get a fixed 12, and a negative size becomes 0.
            int x = static_cast<int>(std::min<long>(c.definedSize, 60));
            if (tipo == 6 || tipo == 131)
                x = 12;
            x = std::max(x, 0);
            col.titulo = c.name;
            static const QRegularExpression precio(QStringLiteral("^PRECIO([1-8])$"),
                                                   QRegularExpression::CaseInsensitiveOption);
            const auto m = precio.match(c.name);
            if (articulos) {
                // The caption of PRECIO1 to PRECIO8 comes from the configuration: PRECIO3 reads
                // NOM_PCLASE3. Only titulo changes. IndiceColumna must then be given the new
                // caption, while BuscarF5 keeps using the real field name in campo.
                if (m.hasMatch())
                    col.titulo =
                        Cfg(QStringLiteral("NOM_PCLASE") + m.captured(1), nullptr, QStringLiteral("DATOS"));
            } else if (ValoresDefault.compare(QStringLiteral("@10"), Qt::CaseInsensitive) == 0) {
                x += 10;
            }
            col.letras = x;
            m_columnas.push_back(col);
        }
        // The list of boxes grows but does not shrink here, so there is at least one text per
        // column and BuscarF5 can index it by column number.
        while (m_textosBusqueda.size() < static_cast<qsizetype>(m_columnas.size()))
            m_textosBusqueda << QString();

        // Rows.
        const int campoMarca = rs.fieldIndex(CampoDevuelto);
        for (; !rs.eof(); rs.moveNext()) {
            Fila fila;
            if (mConsultaArticulos)
                fila.color = colorStock(rs, *this);
            fila.celdas << TextoCampo(rs.field(0)).trimmed();
            // A CampoDevuelto that is not a field of the statement gives a negative index, and a
            // null value is not compared; in both cases the row stays unmarked.
            if (CheckBoxes && campoMarca >= 0 && !rs.value(campoMarca).isNull())
                fila.marcada = enValoresDefault(TextoCampo(rs.field(campoMarca)), ValoresDefault);
            for (int i = 1; i < rs.fieldCount(); ++i)
                fila.celdas << FmtCodigo(TextoCampo(rs.field(i)));
            // The colour is kept only when MuestraStock is "SI", in any case, and the level holds
            // a non-blank value. Otherwise it is made invalid, which is how RolColorStock tells
            // the view there is none.
            if (!(MuestraStock.compare(QStringLiteral("SI"), Qt::CaseInsensitive) == 0 &&
                  mConsultaArticulos && fila.color.isValid() && !fila.color.toString().trimmed().isEmpty()))
                fila.color = QVariant();
            m_filas.push_back(std::move(fila));
        }
        gDB().CierraRecordset(rs);
    }
    // Sorting in memory depends on OrdenarPorLwv at each load, but the column and direction come
    // from the last header click and survive the reload.
    m_ordenActivo = OrdenarPorLwv;
    if (m_ordenActivo)
        ordenar();
    // As the report list does, the first row starts selected; the initial filter goes into the
    // first search box and selects the first row that starts with it.
    if (!m_filas.empty())
        m_filaActual = 0;
    // Applied at each load, not just the first. When no row starts with the filter, the first row
    // stays selected. The selection is assigned directly, without filaActualCambiada, because the
    // model is still being reset.
    if (!FiltroInicial.trimmed().isEmpty() && !m_textosBusqueda.isEmpty()) {
        m_textosBusqueda[0] = FiltroInicial;
        if (const int r = Busqueda(0, FiltroInicial))
            m_filaActual = r - 1;
    }
    endResetModel();
    // Must come after the reset has ended: it emits headerDataChanged, which is only valid for
    // columns the view already knows.
    LeeAnchosColumnas();
}

// Fills the list without a statement. A row beyond the end of `marcas` starts unmarked, and no row
// is selected, so the view or the caller has to choose one.
void ConsultaLista::CargarTextos(const QString& titulo, const QStringList& textos,
                                 const std::vector<bool>& marcas)
{
    beginResetModel();
    Titulo = titulo;
    Valores = QStringList();
    Cantidades.clear();
    m_columnas.clear();
    m_filas.clear();
    m_filaActual = -1;
    int largo = static_cast<int>(titulo.size());
    Columna col;
    col.titulo = titulo;
    col.campo = titulo;
    m_columnas.push_back(col);
    for (qsizetype i = 0; i < textos.size(); ++i) {
        Fila f;
        f.celdas << textos[i];
        f.marcada = CheckBoxes && static_cast<size_t>(i) < marcas.size() && marcas[static_cast<size_t>(i)];
        m_filas.push_back(f);
        // The check box counts as one more letter. A longest text of 20 letters in a marked list
        // gives 21, hence a requested width of 2520 twips.
        largo = std::max(largo, static_cast<int>(textos[i].size()) + (CheckBoxes ? 1 : 0));
    }
    m_columnas[0].letras = largo;
    AnchoPedidoTwips = largo * 120;
    m_textosBusqueda = QStringList{QString()};
    // The rows keep the caller's order: the list's own sorting is switched only by a load.
    m_ordenActivo = false;
    endResetModel();
}

// Matches captions, not field names, and the first of two equal captions wins. Callers subtract 1
// before they index cells, so they must test for 0 first.
int ConsultaLista::IndiceColumna(const QString& Columna) const
{
    const QString buscada = Columna.trimmed();
    for (size_t i = 0; i < m_columnas.size(); ++i)
        if (m_columnas[i].titulo.trimmed().compare(buscada, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i) + 1;
    return 0;
}

// Out-of-range rows and columns give an empty string, so callers can pass -1 for "no row" without
// a test of their own.
QString ConsultaLista::celda(int fila, int columna) const
{
    if (fila < 0 || fila >= static_cast<int>(m_filas.size()))
        return QString();
    return m_filas[static_cast<size_t>(fila)].celdas.value(columna);
}

bool ConsultaLista::marcada(int fila) const
{
    return fila >= 0 && fila < static_cast<int>(m_filas.size()) && m_filas[static_cast<size_t>(fila)].marcada;
}

void ConsultaLista::setMarcada(int fila, bool marca)
{
    if (fila < 0 || fila >= static_cast<int>(m_filas.size()))
        return;
    m_filas[static_cast<size_t>(fila)].marcada = marca;
    emit dataChanged(index(fila, 0), index(fila, 0), {Qt::CheckStateRole});
}

// ---- Selection and search -------------------------------------------------------------------

void ConsultaLista::setFilaActual(int fila)
{
    // -1 is accepted and clears the selection. Setting the same row again emits nothing, so a view
    // that answers the signal by setting the row back does not loop.
    if (fila < -1 || fila >= static_cast<int>(m_filas.size()) || fila == m_filaActual)
        return;
    m_filaActual = fila;
    emit filaActualCambiada(fila);
}

int ConsultaLista::Busqueda(int Clave, const QString& QueValor) const
{
    const QString valor = QueValor.trimmed();
    const int columna = Clave < 1 ? 0 : Clave;
    for (size_t i = 0; i < m_filas.size(); ++i)
        if (m_filas[i].celdas.value(columna).trimmed().startsWith(valor, Qt::CaseInsensitive))
            return static_cast<int>(i) + 1;
    return 0;
}

QString ConsultaLista::textoBusqueda(int k) const
{
    return m_textosBusqueda.value(k);
}

void ConsultaLista::setTextoBusqueda(int k, const QString& texto)
{
    if (k < 0)
        return;
    while (m_textosBusqueda.size() <= k)
        m_textosBusqueda << QString();
    m_textosBusqueda[k] = texto;
    const int r = Busqueda(k, texto);
    // Text that matches no row leaves the selection where it was; the typed text is kept all the
    // same.
    if (r != 0)
        setFilaActual(r - 1);
}

// Backspace arrives as the character "\b" and removes the last letter; anything else is appended.
// Both go through setTextoBusqueda, so the selection follows each key.
void ConsultaLista::Teclear(const QString& texto)
{
    if (texto == QStringLiteral("\b")) {
        QString t = textoBusqueda(mIndiceBusqueda);
        t.chop(1);
        setTextoBusqueda(mIndiceBusqueda, t);
        return;
    }
    setTextoBusqueda(mIndiceBusqueda, textoBusqueda(mIndiceBusqueda) + texto);
}

void ConsultaLista::BuscarF5(int k)
{
    if (k < 0 || k >= static_cast<int>(m_columnas.size()))
        return;
    // The head and tail are cut from the statement as it stands now, so that a filter after a
    // date ordering still lands before its ORDER BY.
    mSqlBase = sql;
    mSqlOrden.clear();
    if (contiene(sql, QStringLiteral("order"))) {
        const qsizetype p = sql.indexOf(QStringLiteral("order by"), 0, Qt::CaseInsensitive);
        if (p >= 0) {
            mSqlOrden = sql.mid(p);
            mSqlBase = sql.left(p);
        }
    }
    // The grouping is looked for after the ordering because its tail already contains any ORDER BY
    // that follows. "... where x=1 group by a order by a" leaves "... where x=1 " as the head and
    // moves "group by a order by a" to the tail, so the new condition falls before both.
    const qsizetype g = sql.indexOf(QStringLiteral("group by"), 0, Qt::CaseInsensitive);
    if (g >= 0) {
        const QString cola = sql.mid(g);
        if (!cola.trimmed().isEmpty())
            mSqlOrden = cola;
        mSqlBase = sql.left(g);
    }
    // Qualifies the column when the head already uses one of these table prefixes. If both appear,
    // the second test wins and "v_ma_articulos." is used.
    QString prefijo;
    if (contiene(mSqlBase, QStringLiteral("stk_ma_articulos.")))
        prefijo = QStringLiteral("stk_ma_articulos.");
    if (contiene(mSqlBase, QStringLiteral("v_ma_articulos.")))
        prefijo = QStringLiteral("v_ma_articulos.");
    // A statement that already has a WHERE takes the condition with AND, which is how repeated F5
    // searches narrow the result further.
    const QString union_ =
        contiene(sql, QStringLiteral("where")) ? QStringLiteral(" and ") : QStringLiteral(" where ");
    const QString texto = textoBusqueda(k);
    QString patron;
    // The percent signs are added after TextoLiteralLike has handled the typed text, so it does
    // not process them. "azul 20" becomes "%azul%20%" here, while in the other mode "AB*9" becomes
    // "AB%9%", which must match from the start of the value.
    if (CfgUsaConsultaLIKE) {
        // Blanks are the operator's wildcard: words in this order, anywhere in the value.
        patron = QLatin1Char('%') + TextoLiteralLike(texto).replace(QLatin1Char(' '), QLatin1Char('%')) +
                 QLatin1Char('%');
    } else {
        // "*" is the operator's wildcard; the box shows it as "%".
        m_textosBusqueda[k] = Reemplazar(texto, QStringLiteral("*"), QStringLiteral("%"));
        patron =
            Reemplazar(TextoLiteralLike(texto), QStringLiteral("*"), QStringLiteral("%")) + QLatin1Char('%');
    }
    const QString nueva = mSqlBase + union_ + prefijo + m_columnas[static_cast<size_t>(k)].campo +
                          QStringLiteral(" like ") + PatronLike(patron) + QLatin1Char(' ') + mSqlOrden;
    setTextoBusqueda(k, QString());
    // The filtered statement replaces sql, so the next F5 builds on it. mSqlInicial is left alone,
    // which lets NuevaBusqueda drop all the filters at once.
    sql = nueva;
    mSqlBase = nueva;
    Cargar();
}

// Typing in the list goes back to the first search box after the reload.
void ConsultaLista::NuevaBusqueda()
{
    sql = mSqlInicial;
    Cargar();
    mIndiceBusqueda = 0;
}

// ---- Sorting --------------------------------------------------------------------------------

void ConsultaLista::ordenar()
{
    const int c = m_columnaOrden;
    const bool desc = m_descendente;
    std::stable_sort(m_filas.begin(), m_filas.end(), [c, desc](const Fila& a, const Fila& b) {
        const int r = a.celdas.value(c).compare(b.celdas.value(c), Qt::CaseInsensitive);
        return desc ? r > 0 : r < 0;
    });
}

void ConsultaLista::ClickEncabezado(int columna)
{
    if (columna < 0 || columna >= static_cast<int>(m_columnas.size()))
        return;
    beginResetModel();
    m_ordenActivo = true;
    m_columnaOrden = columna;
    // The direction flips on each click, whichever column is clicked. As it starts as false, the
    // first click sorts descending.
    m_descendente = !m_descendente;
    m_filaActual = -1;
    ordenar();
    endResetModel();
    // A copy is needed: OrdenarPorFecha reloads the list and destroys the column that holds this
    // caption while still working with the text.
    const QString titulo = m_columnas[static_cast<size_t>(columna)].titulo;
    if (contiene(titulo, QStringLiteral("fecha")) || contiene(titulo, QStringLiteral("VENCIMIENTO")))
        OrdenarPorFecha(titulo);
}

// Lets the database order the rows, since the text of a date does not sort by time in general. The
// caption is placed in the statement as it stands, so it must be a name the statement accepts in
// ORDER BY.
void ConsultaLista::OrdenarPorFecha(const QString& Cual)
{
    const QString guardada = sql;
    if (!contiene(sql, QStringLiteral("order"))) {
        m_ordenActivo = false;
        m_columnaOrden = 0;
        // Turned off so that Cargar does not sort the rows as text over the order the database
        // returned.
        OrdenarPorLwv = false;
        sql += QStringLiteral(" order by ") + Cual;
        if (Cual.compare(QStringLiteral("fechahorafinromaneo"), Qt::CaseInsensitive) == 0)
            sql += QStringLiteral(" desc ");
    }
    Cargar();
    // The ordering is valid for this load only. If it stayed in sql, the test above would find
    // "order" and a click on another date column could not change it.
    sql = guardada;
}

// ---- Choice and actions ---------------------------------------------------------------------

bool ConsultaLista::Aceptar()
{
    // After a cancel there is no list to append to, so an accept that follows creates a new one.
    if (!Valores)
        Valores = QStringList();
    if (CheckBoxes) {
        if (CampoDevuelto.isEmpty() && !m_columnas.empty())
            CampoDevuelto = m_columnas.front().titulo;
        const int c = IndiceColumna(CampoDevuelto);
        bool marcadas = false;
        for (size_t i = 0; i < m_filas.size(); ++i)
            if (m_filas[i].marcada) {
                // One entry is added per marked row, empty when the caption is not found, so the
                // count still equals the number of marked rows. This road leaves ValorDevuelto as
                // it was.
                Valores->append(c > 0 ? m_filas[i].celdas.value(c - 1) : QString());
                marcadas = true;
            }
        // Nothing ticked: the highlighted row is the choice.
        if (!marcadas && m_filaActual >= 0)
            Valores->append(c > 0 ? celda(m_filaActual, c - 1) : QString());
        emit cerrar();
        return true;
    }
    // Accepting with no row selected still closes the dialog, but adds nothing to Valores and
    // leaves ValorDevuelto unchanged.
    if (m_filaActual < 0) {
        emit cerrar();
        return true;
    }
    QString leido;
    // Adds one value per requested caption, so positions in Valores follow CmpsDevueltos.
    for (const QString& titulo : CmpsDevueltos) {
        const int c = IndiceColumna(titulo);
        if (c > 0)
            leido = celda(m_filaActual, c - 1);
        Valores->append(leido);
    }
    // CampoDevuelto decides the single returned value. When it is blank or not among the captions,
    // the last value read for CmpsDevueltos is returned instead.
    if (!CampoDevuelto.trimmed().isEmpty()) {
        const int c = IndiceColumna(CampoDevuelto);
        if (c > 0)
            leido = celda(m_filaActual, c - 1);
    }
    ValorDevuelto = leido;
    emit cerrar();
    return true;
}

void ConsultaLista::Cancelar()
{
    ValorDevuelto = QString();
    CmpsDevueltos.clear();
    // No list at all means cancelled; an empty list means accepted with nothing chosen. Callers
    // can tell the two apart only by this.
    Valores.reset();
    emit cerrar();
}

void ConsultaLista::MarcarTodos()
{
    for (Fila& f : m_filas)
        f.marcada = !f.marcada;
    // The marks are changed directly, not through setMarcada, so one signal covers the whole
    // column. The test for rows avoids building an index for row -1.
    if (!m_filas.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
}

// Gives a 0-based column, or -1 when the statement has no quantity column; the quantity methods
// check for that before touching a cell.
int ConsultaLista::columnaCantidad() const
{
    return IndiceColumna(TituloCantidad()) - 1;
}

// The quantity exists only as the text of the cell, in regional format, and numeroInicial reads it
// back for the next step. Nothing is written to the database here.
void ConsultaLista::cambiarCantidad(double nueva, int decimales, bool marcar)
{
    const int q = columnaCantidad();
    if (q < 0 || m_filaActual < 0)
        return;
    Fila& f = m_filas[static_cast<size_t>(m_filaActual)];
    if (nueva == 0 && decimales == 2)
        f.celdas[q] = Regional::formatNumber(0, 2, false);
    else
        f.celdas[q] = Regional::formatNumber(nueva, decimales, false);
    f.marcada = marcar;
    // The whole row is announced because two places change: the mark in the first column and the
    // quantity in its own.
    emit dataChanged(index(m_filaActual, 0), index(m_filaActual, columnCount() - 1));
}

void ConsultaLista::PedirCantidad()
{
    const int q = columnaCantidad();
    if (!UsaCantidades || q < 0 || m_filaActual < 0)
        return;
    const auto respuesta = dialogs().input(QStringLiteral("Ingrese la Cantidad del Articulo..."),
                                           QStringLiteral("Carga de Datos"), celda(m_filaActual, q));
    // The answer is read with the regional marks: where the comma is the decimal mark, "1.250,5"
    // is 1250.5. The row is marked as well, so Aceptar includes it.
    const double cantidad = respuesta ? numeroInicial(*respuesta) : 0.0;
    cambiarCantidad(cantidad, 2, true);
}

void ConsultaLista::SumarCantidad()
{
    const int q = columnaCantidad();
    if (!UsaCantidades || q < 0 || m_filaActual < 0)
        return;
    cambiarCantidad(numeroInicial(celda(m_filaActual, q)) + 1, 1, true);
}

void ConsultaLista::RestarCantidad()
{
    const int q = columnaCantidad();
    if (!UsaCantidades || q < 0 || m_filaActual < 0)
        return;
    const double nueva = numeroInicial(celda(m_filaActual, q)) - 1;
    // The quantity does not go below zero, and reaching zero also removes the mark: from 1, or
    // from 0.5, the row ends at zero and unmarked. Above zero the mark stays as it was.
    if (nueva <= 0)
        cambiarCantidad(0, 2, false);
    else
        cambiarCantidad(nueva, 1, marcada(m_filaActual));
}

// The result tells whether the key was used, not whether a record was written: in an article
// lookup it is true even with no row selected, after a "No" or after a failed insert.
bool ConsultaLista::InformarFaltante()
{
    if (!mConsultaArticulos)
        return false;
    if (m_filaActual < 0)
        return true;
    const int ci = IndiceColumna(QStringLiteral("idarticulo"));
    const int cd = IndiceColumna(QStringLiteral("Descripcion"));
    const QString codigo = ci > 0 ? celda(m_filaActual, ci - 1).trimmed() : QString();
    const QString descripcion = cd > 0 ? celda(m_filaActual, cd - 1).trimmed() : QString();
    const int r =
        dialogs().message(QStringLiteral("Desea informar el articulo ") + codigo + QLatin1Char(' ') +
                              descripcion + QStringLiteral("\r\ncomo un faltante de stock?"),
                          MsgStyle::YesNo | MsgStyle::Question, QStringLiteral("Atencion!"));
    if (r != AnswerYes)
        return true;
    DB_Dll& db = gDB();
    const QString usuario = gUsuarioSistema.isEmpty() ? db.gUsuario : gUsuarioSistema;
    // Cleared first so that the count tested below reflects this insert and not an earlier
    // operation on the shared connection.
    db.gCnn.errors().clear();
    db.gCnn.execute(QStringLiteral("INSERT INTO V_MV_FALTANTES (FechaHora,IdArticulo,Descripcion,Usuario) "
                                   "values(?,?,?,?)"),
                    nullptr,
                    {ado::Value(QDateTime::currentDateTime()), ado::Value(CodigoParaGrabar(codigo)),
                     ado::Value(descripcion), ado::Value(usuario)});
    if (db.gCnn.errors().count() > 0) {
        dialogs().message(
            explainedErrors(db.gCnn.errors(), QStringLiteral("No se pudo informar el faltante de stock")),
            MsgStyle::OKOnly | MsgStyle::Exclamation, QStringLiteral("Aviso al Operador"));
        // Already shown to the operator, so they are removed before other code that uses this
        // connection can take them for its own.
        db.gCnn.errors().clear();
    }
    return true;
}

// Compares the trimmed name in any case. Customers and suppliers share one program and differ only
// in the parameter, "1" or "0". A table not listed goes to the general program with its own name
// as the parameter, so a new table needs an entry only if it has a program of its own.
ProgramaMantenimiento ProgramaMantenimientoDe(const QString& tabla)
{
    const QString t = tabla.trimmed();
    auto es = [&t](const char* nombre) { return t.compare(QLatin1String(nombre), Qt::CaseInsensitive) == 0; };
    if (es("VT_CLIENTES"))
        return {QStringLiteral("SHELL:MaestroClientesProveedores"), QStringLiteral("1")};
    if (es("VT_PROVEEDORES"))
        return {QStringLiteral("SHELL:MaestroClientesProveedores"), QStringLiteral("0")};
    if (es("V_TA_Tecnicos"))
        return {QStringLiteral("SHELL:MaestroTecnicos"), QString()};
    if (es("V_TA_VENDEDORES"))
        return {QStringLiteral("SHELL:MaestroVendedores"), QString()};
    if (es("V_MA_ARTICULOS") || es("VT_MA_ARTICULOS"))
        return {QStringLiteral("SHELL:MaestroArticulos"), QString()};
    return {QStringLiteral("SHELL:MaestroTablas"), t};
}

// Replaces the launcher for all lists; passing an empty function makes Nuevo show its message
// again.
void setLanzadorMantenimiento(LanzadorMantenimiento l)
{
    lanzador() = std::move(l);
}

// The table is the one Cargar found after FROM, possibly renamed by LeeAnchosColumnas, so a change
// to either can change the program that starts.
void ConsultaLista::Nuevo()
{
    const ProgramaMantenimiento p = ProgramaMantenimientoDe(mTablaConsulta);
    if (lanzador()) {
        lanzador()(p.destino, p.parametro);
        return;
    }
    dialogs().message(QStringLiteral("El programa de mantenimiento de la tabla ") + mTablaConsulta +
                          QStringLiteral(" no está disponible en este equipo."),
                      MsgStyle::OKOnly | MsgStyle::Information, QStringLiteral("Aviso al Operador"));
}

// ---- Column widths --------------------------------------------------------------------------

void ConsultaLista::LeeAnchosColumnas()
{
    if (!ExisteArchivo(RutaAnchosConsulta()))
        return;
    // The renamed table is kept in the member, so GrabaAnchosColumnas saves under the same name
    // that is read here.
    if (mTablaConsulta.compare(QStringLiteral("Stk_ma_articulos"), Qt::CaseInsensitive) == 0)
        mTablaConsulta = QStringLiteral("VT_MA_ARTICULOS");
    // Each line is taken by value because it is consumed from the left, one number per column.
    // "1200|900|" gives 1200 to the first column and 900 to the second, and a third keeps its
    // width. A later line for the same table overwrites an earlier one.
    for (QString anchos : LeerAnchosConsulta(mTablaConsulta)) {
        for (Columna& c : m_columnas) {
            const qsizetype barra = anchos.indexOf(QLatin1Char('|'));
            if (barra < 0)
                break;
            try {
                c.anchoTwips = TextoAMoneda(anchos.left(barra)).toDouble();
            } catch (const NumberedError&) {
                // A number that cannot be read ends this line; the widths already taken from it
                // stay.
                break;
            }
            anchos.remove(0, barra + 1);
        }
    }
    if (!m_columnas.empty())
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void ConsultaLista::GrabaAnchosColumnas(const std::vector<double>& anchosTwips)
{
    if (!GrabarCfg)
        return;
    QString texto;
    // The bar after the last width is needed: the reader accepts a number only when a bar follows
    // it.
    for (double w : anchosTwips)
        texto += TextoAncho(w) + QLatin1Char('|');
    GrabaAnchosConsulta(mTablaConsulta, texto);
}

// ---- QAbstractTableModel --------------------------------------------------------------------

int ConsultaLista::rowCount(const QModelIndex& parent) const
{
    // Zero under a valid parent, as Qt expects of a table: cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_filas.size());
}

int ConsultaLista::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columnas.size());
}

QVariant ConsultaLista::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    const Fila& f = m_filas[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return f.celdas.value(index.column());
    case Qt::CheckStateRole:
        if (CheckBoxes && index.column() == 0)
            return f.marcada ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case RolColorStock:
        return f.color;
    case RolNumerico:
        return m_columnas[static_cast<size_t>(index.column())].numerico;
    default:
        return QVariant();
    }
}

bool ConsultaLista::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Marks are the only thing a view can edit, and only through the first column. Quantities
    // change through their own methods.
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0)
        return false;
    setMarcada(index.row(), value.toInt() == Qt::Checked);
    return true;
}

QVariant ConsultaLista::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers and sections out of range are left to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_columnas[static_cast<size_t>(section)].titulo;
    if (role == RolNumerico)
        return m_columnas[static_cast<size_t>(section)].numerico;
    return QVariant();
}

Qt::ItemFlags ConsultaLista::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Without this flag the standard Qt views would draw the box but not let the operator toggle
    // it.
    if (CheckBoxes && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

} // namespace corvina
