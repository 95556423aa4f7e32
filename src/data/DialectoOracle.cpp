/*
 * Turns SQL Server text into Oracle text by plain text substitution, with no parser, and runs
 * whole scripts one statement at a time. The translator passes the statement through the helpers
 * in a fixed order, and some steps need what an earlier one wrote. The script runner normalises
 * the text, cuts it at known verbs, translates each ordinary piece and hands it to the executor,
 * while transaction words go to the executor's own transaction calls. Nothing is kept between
 * calls, but the script and the filtered statement are changed in the caller's variable.
 */
#include "data/DialectoOracle.h"

#include "platform/koranet/KoraUtil.h"

#include <QDate>
#include <QStringList>
#include <array>
#include <limits>

namespace corvina {

namespace {

constexpr Qt::CaseSensitivity CI = Qt::CaseInsensitive;

// Which texts read as a date: day-first regional forms and ISO.
QDate leerFecha(const QString& texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return {};
    static const char* formatos[] = {"d/M/yyyy", "d/M/yy",   "d-M-yyyy", "d-M-yy",
                                     "d.M.yyyy", "yyyy-M-d", "yyyy/M/d"};
    for (const char* f : formatos) {
        QDate d = QDate::fromString(t, QString::fromLatin1(f));
        if (d.isValid()) {
            // Qt reads a two-digit year as 19yy, so years before 1930 move up a century: "5/3/24"
            // gives 2024 and "5/3/45" stays 1945. The second test is needed because "yyyy" also
            // ends in "yy"; a year written in full, such as 1925, is kept.
            if (QString::fromLatin1(f).endsWith(QStringLiteral("yy")) &&
                !QString::fromLatin1(f).endsWith(QStringLiteral("yyyy")) && d.year() < 1930)
                d = d.addYears(100);
            return d;
        }
    }
    return {};
}

// Rule 1: a TOP clause becomes a ROWNUM condition after the body, with GROUP BY / ORDER BY
// moved to the end. It reads the original statement.
QString limiteFilas(const QString& valor, const QString& actual)
{
    if (!valor.contains(QStringLiteral("top "), CI))
        return actual;
    const int posTop = valor.indexOf(QStringLiteral("top"), 0, CI);
    const QString cabeza = valor.left(posTop);
    const QString resto = valor.mid(posTop + 3).trimmed();
    const int blanco = resto.indexOf(QLatin1Char(' '));
    const QString n = blanco < 0 ? resto : resto.left(blanco);
    QString cuerpo = blanco < 0 ? QString() : resto.mid(blanco + 1);

    QString grupo;
    QString orden;
    // The tail from GROUP BY on already carries any ORDER BY behind it, so ORDER BY is looked for
    // on its own only when there is no GROUP BY. Otherwise it would be appended twice.
    const int posGrupo = valor.indexOf(QStringLiteral(" GROUP BY "), 0, CI);
    if (posGrupo >= 0) {
        grupo = valor.mid(posGrupo);
    } else {
        const int posOrden = valor.indexOf(QStringLiteral("ORDER BY "), 0, CI);
        if (posOrden >= 0)
            orden = valor.mid(posOrden);
    }
    // An existing WHERE is extended with AND, otherwise the condition opens its own. "SELECT TOP 5
    // A FROM T WHERE B=1" ends, blanks aside, as "SELECT A FROM T WHERE B=1 AND ROWNUM <= 5".
    const QString filtro = valor.contains(QStringLiteral(" WHERE "), CI)
                               ? QStringLiteral(" AND ROWNUM <= ") + n
                               : QStringLiteral(" WHERE ROWNUM <= ") + n;
    // The tail is cut from the body because it is written again after the row condition. The empty
    // test matters: replacing an empty text in a QString inserts the blank around every character.
    if (!grupo.trimmed().isEmpty())
        cuerpo.replace(grupo.trimmed(), QStringLiteral(" "), CI);
    if (!orden.trimmed().isEmpty())
        cuerpo.replace(orden.trimmed(), QStringLiteral(" "), CI);
    return cabeza + QStringLiteral(" ") + cuerpo + QStringLiteral(" ") + filtro + QStringLiteral(" ") +
           grupo + QStringLiteral(" ") + orden;
}

// Rule 4: quoted literals that read as dates become TO_DATE calls.
QString literalesFecha(const QString& actual)
{
    // The scan walks this untouched copy while the replacements go into t, so the quote positions
    // stay valid as t grows.
    const QString s = actual;
    QString t = actual;
    int i = 0;
    for (;;) {
        const int p = s.indexOf(QLatin1Char('\''), i);
        if (p < 0)
            break;
        const int q = s.indexOf(QLatin1Char('\''), p + 1);
        // A quote without its partner: the rest is left as written (the server reports it).
        if (q < 0)
            break;
        const QString lit = s.mid(p + 1, q - p - 1);
        const QDate fecha = leerFecha(lit);
        if (fecha.isValid()) {
            // The date is rewritten with two-digit day and month and a full year, to fit the mask:
            // '5/3/24' becomes TO_DATE('05/03/2024','DD/MM/YYYY').
            t.replace(QStringLiteral("'") + lit + QStringLiteral("'"),
                      QStringLiteral("TO_DATE('") + fecha.toString(QStringLiteral("dd/MM/yyyy")) +
                          QStringLiteral("','DD/MM/YYYY')"),
                      CI);
        }
        i = q + 1;
    }
    // Each replacement touches all equal literals, so a date written twice as '05/03/2024', or
    // already inside a TO_DATE, gets wrapped again. Every pass removes one level of nesting until
    // none is left.
    while (t.contains(QStringLiteral("TO_DATE(TO_DATE("), CI)) {
        t.replace(QStringLiteral("TO_DATE(TO_DATE("), QStringLiteral("TO_DATE("), CI);
        t.replace(QStringLiteral("'DD/MM/YYYY'),'DD/MM/YYYY')"), QStringLiteral("'DD/MM/YYYY')"), CI);
    }
    return t;
}

// Rule 7: from the first "WHERE " on, comparisons with an empty text become IS NULL (Oracle
// stores the empty text as Null).
QString textoVacio(const QString& actual)
{
    const int pos = actual.indexOf(QStringLiteral("WHERE "), 0, CI);
    if (pos < 0)
        return actual;
    // Only the text from WHERE on is changed, so an assignment keeps its empty text: in "UPDATE T
    // SET A = '' WHERE B = ''" only the comparison of B becomes IS NULL.
    QString cola = actual.mid(pos);
    cola.replace(QStringLiteral("= ''"), QStringLiteral(" IS NULL "), CI);
    cola.replace(QStringLiteral("=''"), QStringLiteral(" IS NULL "), CI);
    return actual.left(pos) + cola;
}

// Rule 8: the style 103 inside a TO_CHAR call becomes the pattern 'DD/MM/YYYY'.
QString estilo103(QString w)
{
    int i = 0;
    for (;;) {
        i = w.indexOf(QStringLiteral("103"), i);
        if (i < 0)
            break;
        // The nearest opening parenthesis before the number tells which call it belongs to.
        // "TO_CHAR(" has eight characters, so seven must precede the parenthesis. A 103 elsewhere,
        // as in "Codigo = 103", is left alone.
        const int parentesis = w.lastIndexOf(QLatin1Char('('), i);
        if (parentesis >= 7 && w.mid(parentesis - 7, 8).compare(QStringLiteral("TO_CHAR("), CI) == 0)
            w.replace(i, 3, QStringLiteral("'DD/MM/YYYY'"));
        i += 3;
    }
    return w;
}

} // namespace

QString TraducirOracle(const QString& valor)
{
    // A lone word is taken as a function name, not a statement: LEN gives LENGTH, and other words
    // return unchanged.
    if (ContarPalabras(valor) <= 1)
        return valor.toUpper() == QStringLiteral("LEN") ? QStringLiteral("LENGTH") : valor;

    QString w = limiteFilas(valor, valor);
    // The leading blank keeps names that merely end in LEN from being changed; up to four blanks
    // before the parenthesis are accepted.
    for (const char* forma : {" LEN(", " LEN (", " LEN  (", " LEN   (", " LEN    ("})
        w.replace(QString::fromLatin1(forma), QStringLiteral(" LENGTH("), CI);
    w.replace(QLatin1Char('['), QLatin1Char('"'));
    w.replace(QLatin1Char(']'), QLatin1Char('"'));
    w = literalesFecha(w);
    w.replace(QStringLiteral("Charindex"), QStringLiteral("InStr"), CI);
    // Must come before estilo103, which recognises only TO_CHAR: "CONVERT(NVARCHAR,F,103)" first
    // becomes "TO_CHAR(F,103)" and then gets its date pattern.
    w.replace(QStringLiteral("CONVERT(NVARCHAR,"), QStringLiteral("TO_CHAR("), CI);
    w.replace(QStringLiteral("CONVERT(INT,"), QStringLiteral("TO_NUMBER("), CI);
    w = textoVacio(w);
    w = estilo103(w);
    w.replace(QStringLiteral("SUBSTRING("), QStringLiteral("SUBSTR("), CI);
    w.replace(QStringLiteral("ISNULL("), QStringLiteral("NVL("), CI);
    return w;
}

// Empties the caller's statement in place when it holds either text, and returns the result; an
// empty result means there is nothing to send.
QString FiltrarSentenciaOracle(QString& sentencia)
{
    if (sentencia.contains(QStringLiteral("SET NOCOUNT"), CI) ||
        sentencia.contains(QStringLiteral("IF NOT EXIST"), CI))
        sentencia.clear();
    return sentencia;
}

// Consumes the script as it goes. True means it ran to the end and the script is now empty; False
// means a statement failed, and the script then starts at that statement, in its normalised form.
// filas counts the rows of the statements that succeeded, and nothing is rolled back here on
// failure.
bool EjecutarScriptOracle(QString& script, long& filas, EjecutorOracle& ejecutor)
{
    static const std::array<const char*, 12> verbos{"INSERT ",  "DELETE ",      "UPDATE ",         "CREATE ",
                                                    "DROP ",    "ALTER ",       "SET TRANSACTION", "COMMIT",
                                                    "ROLLBACK", "IF NOT EXIST", "IF EXIST",        "GRANT "};
    const QString crlf = QStringLiteral("\r\n");
    script.replace(QStringLiteral("SET NOCOUNT ON"), QString(), CI);
    script.replace(QStringLiteral("SET NOCOUNT OFF"), QString(), CI);
    script.replace(QStringLiteral(" GO "), QStringLiteral(" "), CI);
    script.replace(crlf + QStringLiteral("GO "), QStringLiteral(" "), CI);
    script.replace(crlf + QStringLiteral("GO") + crlf, QStringLiteral(" "), CI);
    // Comes after the GO replacements, which need the carriage return to recognise a separator
    // line.
    script.replace(QLatin1Char('\r'), QLatin1Char(' '));
    // The long form goes first in each pair; the short one would match inside it and turn "COMMIT
    // TRANSACTION" into "COMMITACTION".
    script.replace(QStringLiteral("BEGIN TRANSACTION"), QStringLiteral("SET TRANSACTION"), CI);
    script.replace(QStringLiteral("BEGIN TRANS"), QStringLiteral("SET TRANSACTION"), CI);
    script.replace(QStringLiteral("COMMIT TRANSACTION"), QStringLiteral("COMMIT"), CI);
    script.replace(QStringLiteral("COMMIT TRANS"), QStringLiteral("COMMIT"), CI);
    script.replace(QStringLiteral("ROLLBACK TRANSACTION"), QStringLiteral("ROLLBACK"), CI);
    script.replace(QStringLiteral("ROLLBACK TRANS"), QStringLiteral("ROLLBACK"), CI);

    // Gives the lowest position at or after desde where one of the verbs starts, or -1 when none
    // is left.
    auto primerVerbo = [&](int desde) {
        int mejor = -1;
        for (const char* v : verbos) {
            const int p = script.indexOf(QString::fromLatin1(v), desde, CI);
            if (p >= 0 && (mejor < 0 || p < mejor))
                mejor = p;
        }
        return mejor;
    };

    filas = 0;
    for (;;) {
        const int inicio = primerVerbo(0);
        if (inicio < 0) {
            script.clear();
            return true;
        }
        // Searching from one character further on skips the statement's own verb, so the next hit
        // is where this statement ends.
        const int siguiente = primerVerbo(inicio + 1);
        QString sentencia =
            (siguiente < 0 ? script.mid(inicio) : script.mid(inicio, siguiente - inicio)).trimmed();
        bool ok = true;
        if (sentencia.compare(QStringLiteral("SET TRANSACTION"), CI) == 0) {
            ok = ejecutor.iniciarTransaccion();
        } else if (sentencia.compare(QStringLiteral("COMMIT"), CI) == 0) {
            ok = ejecutor.confirmar();
        } else if (sentencia.compare(QStringLiteral("ROLLBACK"), CI) == 0) {
            ok = ejecutor.deshacer();
        } else {
            sentencia = TraducirOracle(sentencia);
            // An emptied statement is skipped and counts as successful, so the script goes on.
            FiltrarSentenciaOracle(sentencia);
            if (!sentencia.trimmed().isEmpty()) {
                long n = 0;
                ok = ejecutor.ejecutar(sentencia, n);
                if (ok && n > 0)
                    filas += n;
            }
        }
        if (!ok) {
            script = script.mid(inicio);
            return false;
        }
        script = siguiente < 0 ? QString() : script.mid(siguiente);
    }
}

} // namespace corvina
