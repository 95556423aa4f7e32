/*
 * Takes a host's SQL statement apart by text search, without a parser, and builds the probe, page,
 * count, filter and sort statements from the pieces. Equias turns "x as y" into pairs that
 * EquiCampo and ArmarSelectCampos look up in either direction. ArmarSentenciaPagina joins select
 * list, table, host condition, filter and order into one text, with OrdenPaginacion and ArmarWhere
 * writing their clauses. The functions share no changing state. A filter's bound values travel
 * beside its text, so conditions and parameters must be added in the same order.
 */
#include "grid/SentenciasGrilla.h"

#include "platform/koranet/Regional.h"

#include <QRegularExpression>

namespace corvina {

namespace {

constexpr Qt::CaseSensitivity CI = Qt::CaseInsensitive;

// A bracket anywhere in the text counts as already bracketed, so "t.[A]" comes back as it is and
// untrimmed. An empty text becomes "[]", not an empty string.
QString corchetes(const QString& s)
{
    if (s.contains(QLatin1Char('[')))
        return s;
    return QLatin1Char('[') + s.trimmed() + QLatin1Char(']');
}

// Inner blanks go too, so "[Fecha Alta]" and "[FechaAlta]" compare equal; the trim then takes tabs
// and line breaks at the ends.
QString sinBlancos(QString s)
{
    s.remove(QLatin1Char(' '));
    return s.trimmed();
}

// Position of a keyword as a whole word (case ignored), from `desde`; -1 when absent.
qsizetype palabra(const QString& texto, const QString& clave, qsizetype desde = 0)
{
    // `clave` goes into the pattern unescaped, so it must be a plain word. The \b on both sides
    // keeps "where" from matching inside "somewhere".
    const QRegularExpression re(QStringLiteral("\\b%1\\b").arg(clave),
                                QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(texto, desde);
    return m.hasMatch() ? m.capturedStart() : -1;
}

qsizetype posicionOrderBy(const QString& sql)
{
    // \s+ accepts several blanks, a tab or a line break between the two words; the position is
    // that of the "o" of the first match.
    const QRegularExpression re(QStringLiteral("\\border\\s+by\\b"),
                                QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(sql);
    return m.hasMatch() ? m.capturedStart() : -1;
}

// The bare column name of an ORDER BY item's expression, when it is one: "[A]", "A", "t.[A]".
std::optional<QString> nombreSimple(const QString& expresion)
{
    // Anchored at both ends with at most one qualifier, so "IsNull(A,0)" and "dbo.t.A" give
    // nothing. Capture 1 is the column alone: "t.[A]" captures "[A]", which is stripped to "A"
    // below.
    static const QRegularExpression re(QStringLiteral(
        "^(?:(?:\\[[^\\]]+\\]|[A-Za-z_][A-Za-z0-9_]*)\\.)?(\\[[^\\]]+\\]|[A-Za-z_][A-Za-z0-9_]*)$"));
    const auto m = re.match(expresion.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    QString n = m.captured(1);
    if (n.startsWith(QLatin1Char('[')))
        n = n.mid(1, n.size() - 2);
    return n;
}

} // namespace

// ---- Alias table ----------------------------------------------------------------------------

TablaEquivalencias Equias(const QString& sql)
{
    // The table starts with one empty pair. Each pass fills the last pair and appends another
    // empty one, so n aliases leave n + 1 elements. For "SELECT [A] as [B], C as D" the result is
    // {[A],[B]}, {[C],[D]} and the empty pair.
    TablaEquivalencias tabla(1);
    QString trabajo = sql;
    const QString as = QStringLiteral(" as ");
    // Every pass consumes at least one " as "; the bound only guards against text that a
    // replacement could fold into a new " as ".
    qsizetype vueltas = sql.size();
    for (qsizetype idx = trabajo.indexOf(as, 0, CI); idx >= 0 && vueltas-- > 0;
         idx = trabajo.indexOf(as, 0, CI)) {
        // The untrimmed text is kept because the cut at the end of the pass counts positions in
        // it.
        const QString despuesCrudo = trabajo.mid(idx + as.size());
        const QString despues = despuesCrudo.trimmed();
        QString alias;
        // A bracketed alias may hold blanks and commas, so it ends at "]"; without a closing
        // bracket it takes the rest of the text.
        if (despues.startsWith(QLatin1Char('['))) {
            const qsizetype cierre = despues.indexOf(QLatin1Char(']'));
            alias = cierre >= 0 ? despues.left(cierre + 1) : despues;
        } else {
            const qsizetype coma = despues.indexOf(QLatin1Char(','));
            const qsizetype blanco = despues.indexOf(QLatin1Char(' '));
            // Whichever comes first ends the alias: in "Total, B" the comma at 5 comes before the
            // blank at 6, giving "Total".
            if (coma >= 0 && (blanco < 0 || coma < blanco))
                alias = despues.left(coma);
            else
                alias = blanco >= 0 ? despues.left(blanco) : despues;
        }
        // Kept as written, since the removal below must find exactly this text; the cleaned alias
        // might not occur in it.
        const QString aliasEscrito = alias;
        alias.remove(QLatin1Char(','));

        const QString antes = trabajo.left(idx).trimmed();
        QString expresion;
        // A bracketed name is read back to its last "[", so the blanks inside it stay and a
        // qualifier before it is left out: "t.[A]" gives "[A]".
        if (antes.endsWith(QLatin1Char(']'))) {
            expresion = antes.mid(antes.lastIndexOf(QLatin1Char('[')));
        } else {
            const qsizetype coma = antes.lastIndexOf(QLatin1Char(','));
            const qsizetype blanco = antes.lastIndexOf(QLatin1Char(' '));
            expresion = (coma >= 0 && coma > blanco) ? antes.mid(coma + 1) : antes.mid(blanco + 1);
        }
        const QString expresionEscrita = expresion;
        expresion.remove(QLatin1Char(',')).remove(QLatin1Char('(')).remove(QLatin1Char(')'));

        tabla.back() = {corchetes(expresion), corchetes(alias)};
        tabla.emplace_back();

        const QString escrito = expresionEscrita + as + aliasEscrito;
        // Removing the handled pair is what lets the next indexOf find the following one. The
        // blank put in its place keeps the neighbours from running together.
        if (!expresionEscrita.isEmpty() && trabajo.contains(escrito, CI)) {
            trabajo.replace(escrito, QStringLiteral(" "), CI);
        } else {
            // When the pair is spaced differently, as in "[A]  as [B]", the rebuilt text is not
            // found. Everything up to the end of the alias is cut instead, which still consumes
            // this " as ".
            const qsizetype inicioAlias = despuesCrudo.indexOf(aliasEscrito);
            trabajo =
                trabajo.mid(idx + as.size() + std::max<qsizetype>(0, inicioAlias) + aliasEscrito.size());
        }
    }
    return tabla;
}

QString EquiCampo(const TablaEquivalencias& tabla, const QString& Campo, bool Equivalencia)
{
    // The first match wins. The isEmpty() tests keep the closing empty pair from answering for an
    // empty Campo. Table entries carry brackets, so Campo must carry them as well.
    for (const auto& e : tabla) {
        if (Equivalencia) {
            if (!e.Expresion.isEmpty() && Campo.compare(e.Expresion, CI) == 0)
                return e.Alias;
        } else if (!e.Alias.isEmpty() && sinBlancos(Campo).compare(sinBlancos(e.Alias), CI) == 0) {
            return e.Expresion;
        }
    }
    return Campo;
}

QString ArmarSelectCampos(const QString& lista, const TablaEquivalencias& tabla)
{
    QString resultado = lista;
    QString trabajo = lista;
    trabajo.replace(QStringLiteral(", "), QStringLiteral("|"));
    // The closing "|" makes indexOf succeed for the last item too; with no separator left, p would
    // be -1 and the loop could not advance.
    trabajo += QLatin1Char('|');
    while (!trabajo.trimmed().isEmpty()) {
        const qsizetype p = trabajo.indexOf(QLatin1Char('|'));
        const QString item = trabajo.left(p);
        trabajo = trabajo.mid(p + 1);
        if (item.trimmed().isEmpty())
            continue;
        const QString respuesta = EquiCampo(tabla, item, false);
        // An item that comes back unchanged has no alias and stays as it is. With the pair
        // {[X],[B]}, the list "[A], [B]" becomes "[A], [X] as [B]".
        if (respuesta.compare(item, CI) != 0)
            resultado.replace(item, respuesta + QStringLiteral(" as ") + item, CI);
    }
    return resultado;
}

// ---- Host statement --------------------------------------------------------------------------

QString SentenciaSonda(const QString& sql)
{
    const qsizetype orden = posicionOrderBy(sql);
    if (orden < 0 || sql.contains(QStringLiteral("SELECT TOP"), CI))
        return sql;
    QString sonda = sql.left(orden);
    static const QRegularExpression select(QStringLiteral("\\bselect\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    sonda.replace(select, QStringLiteral("SELECT TOP 1"));
    return sonda;
}

QString TablaFrom(const QString& sql)
{
    const QString from = QStringLiteral(" FROM ");
    const qsizetype p = sql.indexOf(from, 0, CI);
    if (p < 0)
        return QString();
    const qsizetype inicio = p + from.size();
    // With a WHERE the whole source is taken, aliases and joins included; without one, just its
    // first word: "FROM Art a" gives "Art".
    const qsizetype where = sql.indexOf(QStringLiteral(" where"), inicio, CI);
    if (where >= 0)
        return sql.mid(inicio, where - inicio).trimmed();
    const QString resto = sql.mid(inicio).trimmed();
    const qsizetype blanco = resto.indexOf(QLatin1Char(' '));
    return blanco >= 0 ? resto.left(blanco) : resto;
}

QString TablaPagina(const QString& sql)
{
    // Unlike TablaFrom, this needs no blank before FROM, so a FROM at the start of a line is
    // found. A WHERE makes no difference: "FROM Art a where x=1" gives "Art".
    const qsizetype p = sql.indexOf(QStringLiteral("FROM "), 0, CI);
    if (p < 0)
        return QString();
    const QString resto = sql.mid(p + 5).trimmed();
    const qsizetype blanco = resto.indexOf(QLatin1Char(' '));
    return (blanco >= 0 ? resto.left(blanco) : resto).trimmed();
}

bool SinPaginado(const QString& sql)
{
    return sql.contains(QStringLiteral(" join "), CI) || sql.contains(QStringLiteral(" group by "), CI);
}

bool EsEjecucion(const QString& sql)
{
    return sql.contains(QStringLiteral("exec "), CI);
}

QString CondicionHost(const QString& sql)
{
    const qsizetype w = palabra(sql, QStringLiteral("where"));
    if (w < 0)
        return QString();
    // 5 is the length of "where". ORDER BY is searched in the remainder, so its position counts
    // from there.
    QString resto = sql.mid(w + 5);
    const qsizetype orden = posicionOrderBy(resto);
    if (orden >= 0)
        resto = resto.left(orden);
    return resto.trimmed();
}

QString SinOrden(const QString& sql)
{
    const qsizetype orden = posicionOrderBy(sql);
    return (orden >= 0 ? sql.left(orden) : sql).trimmed();
}

QString SentenciaFiltradaEntera(const QString& sql, const FiltroGrilla& filtro)
{
    // SQL Server refuses an ORDER BY inside a derived table without TOP or OFFSET, hence SinOrden.
    // Both texts go into one arg() call, so a "%2" in a host's LIKE pattern is not taken for a
    // marker. ArmarWhere brings its own leading blank.
    return QStringLiteral("SELECT * FROM (%1) AS Consulta%2")
        .arg(SinOrden(sql), ArmarWhere(QString(), filtro));
}

QString OrdenNatural(const QString& sql)
{
    const qsizetype orden = posicionOrderBy(sql);
    if (orden < 0)
        return QString();
    // From the blank before "Order by", as the host wrote it.
    return sql.mid(orden > 0 && sql.at(orden - 1) == QLatin1Char(' ') ? orden - 1 : orden);
}

// ---- Search conditions -----------------------------------------------------------------------

QString FiltroGrilla::texto() const
{
    QStringList partes;
    for (const auto& c : condiciones)
        partes << QLatin1Char('(') + c + QLatin1Char(')');
    return partes.join(QStringLiteral(" AND "));
}

void FiltroGrilla::agregar(const FiltroGrilla& otro)
{
    // Both lists grow at their ends, which keeps the nth "?" with the nth value. Their lengths may
    // differ, since a day condition binds two values.
    condiciones << otro.condiciones;
    parametros.insert(parametros.end(), otro.parametros.begin(), otro.parametros.end());
}

QString PatronBusquedaGrilla(const QString& texto)
{
    QString escapado;
    escapado.reserve(texto.size() + 4);
    // "50%" becomes "%50\%%". An empty text gives "%%", which matches any value that is not null.
    // The escape sign must stay the one named in CondicionTexto's ESCAPE clause.
    for (const QChar c : texto) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('['))
            escapado += QLatin1Char('\\');
        escapado += c;
    }
    return QLatin1Char('%') + escapado + QLatin1Char('%');
}

FiltroGrilla CondicionTexto(const QString& x, const QString& texto)
{
    FiltroGrilla f;
    // The conversion lets LIKE search numbers and dates as text. `x` is written into the SQL,
    // while the searched text goes in as a bound value.
    f.condiciones << QStringLiteral("CONVERT(NVARCHAR(4000),%1) LIKE ? ESCAPE '\\'").arg(x);
    f.parametros.emplace_back(PatronBusquedaGrilla(texto));
    return f;
}

std::optional<FiltroGrilla> CondicionFecha(const QString& x, const QString& texto)
{
    const auto fecha = Regional::parseDateTime(texto.trimmed());
    // 30 December 1899 is day zero of OLE Automation dates, so a result on that day is treated as
    // no date.
    if (!fecha || fecha->date() == QDate(1899, 12, 30))
        return std::nullopt;
    FiltroGrilla f;
    const bool conHora = texto.contains(QLatin1Char(':'));
    if (conHora) {
        f.condiciones << QStringLiteral("%1 = ?").arg(x);
        f.parametros.emplace_back(*fecha);
    } else {
        // A half-open range covers every time of the day: 5 March 2024 becomes >= 2024-03-05 00:00
        // and < 2024-03-06 00:00. arg() fills both %1 marks with the same column.
        const QDateTime dia(fecha->date(), QTime(0, 0));
        f.condiciones << QStringLiteral("%1 >= ? AND %1 < ?").arg(x);
        f.parametros.emplace_back(dia);
        f.parametros.emplace_back(dia.addDays(1));
    }
    return f;
}

QString ArmarWhere(const QString& condicionHost, const FiltroGrilla& filtro)
{
    // The parentheses keep an OR in the host's condition from escaping the filter: "a=1 OR b=2"
    // with one condition gives " WHERE (a=1 OR b=2) AND (x = ?)".
    QStringList partes;
    if (!condicionHost.trimmed().isEmpty())
        partes << QLatin1Char('(') + condicionHost.trimmed() + QLatin1Char(')');
    if (!filtro.vacio())
        partes << filtro.texto();
    return partes.isEmpty() ? QString() : QStringLiteral(" WHERE ") + partes.join(QStringLiteral(" AND "));
}

// ---- Page and count --------------------------------------------------------------------------

QString OrdenPaginacion(const QString& orderBy, const QStringList& desempate)
{
    QString lista = orderBy.trimmed();
    static const QRegularExpression cabeza(QStringLiteral("^order\\s+by\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    lista.remove(cabeza);

    QStringList items;
    QStringList nombres; // the columns already sorted on, without brackets
    // Split at the commas outside parentheses and brackets.
    int profundidad = 0;
    bool enCorchete = false;
    QString actual;
    // Closes the item collected so far. Empty items are dropped, so a trailing comma or an empty
    // sort text adds nothing. An item without Asc or Desc gets no direction and sorts ascending by
    // SQL's default.
    auto cerrar = [&] {
        QString item = actual.trimmed();
        actual.clear();
        if (item.isEmpty())
            return;
        QString direccion;
        static const QRegularExpression dir(QStringLiteral("\\s+(asc|desc)$"),
                                            QRegularExpression::CaseInsensitiveOption);
        const auto m = dir.match(item);
        if (m.hasMatch()) {
            direccion = m.captured(1).toUpper() == QLatin1String("ASC") ? QStringLiteral(" ASC")
                                                                        : QStringLiteral(" DESC");
            item = item.left(m.capturedStart()).trimmed();
        }
        // The source tables' own names are out of scope outside the derived table, so "t.[A] desc"
        // becomes "Paginacion.[A] DESC". Other expressions pass unchanged and are not noted in
        // `nombres`.
        if (const auto n = nombreSimple(item)) {
            nombres << n->toUpper();
            item = QStringLiteral("Paginacion.[%1]").arg(*n);
        }
        items << item + direccion;
    };
    for (const QChar c : lista) {
        if (c == QLatin1Char('['))
            enCorchete = true;
        else if (c == QLatin1Char(']'))
            enCorchete = false;
        else if (!enCorchete && c == QLatin1Char('('))
            ++profundidad;
        else if (!enCorchete && c == QLatin1Char(')'))
            --profundidad;
        if (c == QLatin1Char(',') && profundidad == 0 && !enCorchete) {
            cerrar();
            continue;
        }
        actual += c;
    }
    cerrar();

    // SQL Server rejects a column named twice in ORDER BY, so names already present are skipped,
    // whatever their case. " Order by [Precio] Desc" with [Id] and [Precio] gives
    // "Paginacion.[Precio] DESC, Paginacion.[Id]". With no sort and no tie-breaker the result is
    // empty, so a page request needs at least one of them.
    for (const auto& d : desempate) {
        const auto n = nombreSimple(d);
        if (!n || nombres.contains(n->toUpper()))
            continue;
        nombres << n->toUpper();
        items << QStringLiteral("Paginacion.[%1]").arg(*n);
    }
    return items.join(QStringLiteral(", "));
}

SentenciaPagina ArmarSentenciaPagina(const PedidoPagina& p, DialectoPagina dialecto)
{
    SentenciaPagina s;
    // A size below 1 counts as 1, and a page below 1 skips nothing. Page 3 with 50 rows each skips
    // 100.
    const qint64 tam = std::max<qint64>(1, p.tamPagina);
    const qint64 salto = std::max<qint64>(0, (p.pagina - 1) * tam);
    s.cuerpo = QStringLiteral("SELECT %1 FROM (SELECT * FROM %2%3) AS Paginacion ORDER BY %4")
                   .arg(p.listaSelect.trimmed(), p.tabla, ArmarWhere(p.condicionHost, p.filtro),
                        OrdenPaginacion(p.orderBy, p.desempate));
    // The two forms take the numbers in opposite order: LIMIT names the size first, OFFSET/FETCH
    // the skipped rows. Oracle shares the second form.
    if (dialecto == DialectoPagina::Sqlite)
        s.cola = QStringLiteral(" LIMIT %1 OFFSET %2").arg(tam).arg(salto);
    else
        s.cola = QStringLiteral(" OFFSET %1 ROWS FETCH NEXT %2 ROWS ONLY").arg(salto).arg(tam);
    s.parametros = p.filtro.parametros;
    return s;
}

QString SentenciaConteo(const QString& tabla, const QString& condicionHost, const FiltroGrilla& filtro)
{
    return QStringLiteral("SELECT COUNT(*) FROM %1%2").arg(tabla, ArmarWhere(condicionHost, filtro));
}

qint64 CantidadPaginas(qint64 filas, qint64 tamPagina)
{
    if (filas <= 0)
        return 0;
    const qint64 tam = std::max<qint64>(1, tamPagina);
    // Adding tam - 1 before the division rounds up: 101 rows at 50 give 150 / 50 = 3 pages.
    return (filas + tam - 1) / tam;
}

// ---- Sort ------------------------------------------------------------------------------------

QString ArmarOrderBy(int ordenSent, int order, const QString& orderByActual, const QString& sql,
                     const QString& x)
{
    if (ordenSent == 3)
        return orderByActual;
    if (ordenSent == 0) {
        const qsizetype p = sql.indexOf(QStringLiteral(" Order by"), 0, CI);
        return p >= 0 ? sql.mid(p) : QString();
    }
    const QString d = ordenSent == 1 ? QStringLiteral(" Asc ") : QStringLiteral(" Desc ");
    if (order == 1 || orderByActual.trimmed().isEmpty())
        return QStringLiteral(" Order by ") + x + d;
    QString ob = orderByActual;
    // The forms in which the column may already stand in the sort, removed so that it is not named
    // twice. Those that take a comma or blank along come first, so no separator is left behind.
    // With " Order by [A] Asc " and a descending click on [A], " Order by" remains and the result
    // is " Order by [A] Desc ".
    const QStringList quitar = {
        x + QStringLiteral(" Asc ,"),
        QStringLiteral(", ") + x + QStringLiteral(" Asc "),
        QStringLiteral(", ") + x + QStringLiteral(" Asc"),
        QStringLiteral(" ") + x + QStringLiteral(" Asc "),
        QStringLiteral(" ") + x + QStringLiteral(" Asc"),
        x + QStringLiteral(" Desc ,"),
        QStringLiteral(", ") + x + QStringLiteral(" Desc "),
        QStringLiteral(", ") + x + QStringLiteral(" Desc"),
        QStringLiteral(" ") + x + QStringLiteral(" Desc "),
        QStringLiteral(" ") + x + QStringLiteral(" Desc"),
    };
    for (const auto& q : quitar)
        ob.replace(q, QString(), CI);
    ob += (ob.trimmed().compare(QLatin1String("Order by"), CI) == 0 ? QStringLiteral(" ")
                                                                    : QStringLiteral(", ")) +
          x + d;
    return ob;
}

// ---- Sheet columns ---------------------------------------------------------------------------

QString LetraColumna(int indice)
{
    // 26 gives "AA" and 51 gives "AZ"; positions outside the range give an empty text.
    if (indice < 0 || indice > 51)
        return QString();
    return LetrasColumnaHoja(indice);
}

QString LetrasColumnaHoja(int indice)
{
    QString letras;
    // Column letters have no zero digit, hence the n - 1 in both steps. Position 27 starts at n =
    // 28: 27 % 26 gives "B", then n = 1 gives "A", so "AB". A negative position skips the loop and
    // gives an empty text.
    for (int n = indice + 1; n > 0; n = (n - 1) / 26)
        letras.prepend(QChar(u'A' + (n - 1) % 26));
    return letras;
}

} // namespace corvina
