/*
 * Reads JSON text into a tree of ValorJson values in one forward pass and gathers messages about
 * what it could not read. ParseJson empties the error text and starts a Lector, whose readers call
 * one another down the nesting and share a single position; ReadValue picks the reader from the
 * first character that is not blank. Many faults only add a message and leave a partial result, so
 * a returned value does not prove that the text was sound. The messages stay in one shared string,
 * which ParserErrors returns until the next ParseJson clears it.
 */
#include "json/JSON.h"

#include "json/ErroresJson.h"
#include "json/cStringBuilder.h"

namespace corvina::json::JSON {

namespace {

// The error text of the last parse; one parse at a time, on the window thread.
QString& textoErrores()
{
    static QString texto;
    return texto;
}

const QString kCrLf = QStringLiteral("\r\n");

// Messages quote the rest of the text, cut only where a message box could no longer show it.
// A text with many bad words would make the error text grow with the square of its length: once
// a parse has quoted kEcoTotal characters, later quotes are cut to kEcoCorto.
constexpr int kEcoMaximo = 2000;
constexpr int kEcoCorto = 100;
constexpr qsizetype kEcoTotal = 64 * 1024;

// Ends the whole parse (nesting beyond the limit).
struct ParseAbandonado {};

class Lector {
public:
    explicit Lector(const QString& text) : m_t(text), m_n(int(text.size())) {}

    // Only an object or an array may stand at the top; a bare number or string gives "Invalid
    // JSON". What follows the closing bracket is not looked at.
    ValorJson leer()
    {
        SkipBlanks();
        if (m_pos < m_n && m_t[m_pos] == QLatin1Char('{'))
            return ReadObject();
        if (m_pos < m_n && m_t[m_pos] == QLatin1Char('['))
            return ReadArray();
        textoErrores() = QStringLiteral("Invalid JSON");
        return ValorJson::nada();
    }

private:
    QChar at() const { return m_t[m_pos]; }
    bool dentro() const { return m_pos < m_n; }
    void anotar(const QString& linea) { textoErrores() += linea + kCrLf; }
    // m_pos counts from zero, the positions in messages from one.
    QString posicion() const { return QString::number(m_pos + 1); }
    QString eco(int desde, int largo) { return recortar(m_t.mid(desde, std::min(largo, kEcoMaximo))); }
    // Cuts a quote and counts it towards kEcoTotal. With quotes of 2000 characters, 32 of them use
    // 64000; the next would make 66000, above 65536, so it is cut to 100. Cut quotes are counted
    // too, and one already shorter than kEcoCorto passes whole.
    QString recortar(const QString& texto)
    {
        QString cita = texto.left(kEcoMaximo);
        if (m_ecoUsado + cita.size() > kEcoTotal)
            cita.truncate(kEcoCorto);
        m_ecoUsado += cita.size();
        return cita;
    }
    QString restoDelTexto() { return eco(m_pos, m_n - m_pos); }
    QString ultimos20() const { return m_t.right(20); }

    void SkipBlanks()
    {
        bool block = false, comment = false, mark = false;
        for (; m_pos < m_n; ++m_pos) {
            const QChar c = at();
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                // A line break ends a "//" comment but not a block.
                if (!block) {
                    mark = false;
                    comment = false;
                }
            } else if (c == QLatin1Char('\t') || c == QLatin1Char(' ') || c == QLatin1Char('(') ||
                       c == QLatin1Char(')')) {
            } else if (c == QLatin1Char('/')) {
                if (!block && !mark) {
                    mark = true;
                    comment = false;
                } else if (!block && mark) {
                    mark = false;
                    comment = true;
                } else if (block && mark) {
                    block = false;
                    mark = false;
                    comment = false;
                }
            } else if (c == QLatin1Char('*')) {
                if (mark) {
                    mark = false;
                    comment = true;
                    block = true;
                } else {
                    mark = true;
                }
            } else if (!comment) {
                return;
            }
        }
    }

    // Counts one level of containers for the lifetime of a reading operation.
    class Nivel {
    public:
        explicit Nivel(Lector& l) : m_l(l)
        {
            // Throwing from the constructor means this level's destructor does not run and the
            // count stays one too high. That does not matter, because the exception ends the parse
            // and the Lector with it: the traps in ReadObject and ReadArray take NumberedError and
            // let this one through.
            if (++m_l.m_profundidad > kProfundidadMaxima) {
                m_l.anotar(QStringLiteral("Nesting too deep at position ") + m_l.posicion());
                throw ParseAbandonado{};
            }
        }
        ~Nivel() { --m_l.m_profundidad; }

    private:
        Lector& m_l;
    };

    // At the end of the text ReadNumber answers with Empty, and the container that asked then
    // reports its missing bracket.
    ValorJson ReadValue()
    {
        SkipBlanks();
        if (!dentro())
            return ReadNumber();
        const QChar c = at();
        if (c == QLatin1Char('{'))
            return ReadObject();
        if (c == QLatin1Char('['))
            return ReadArray();
        if (c == QLatin1Char('"') || c == QLatin1Char('\''))
            return ReadString();
        if (c == QLatin1Char('t') || c == QLatin1Char('f'))
            return ReadBoolean();
        if (c == QLatin1Char('n'))
            return ReadNull();
        return ReadNumber();
    }

    ValorJson ReadObject()
    {
        Nivel nivel(*this);
        auto dict = std::make_shared<DiccionarioJson>();
        ValorJson resultado(dict);
        SkipBlanks();
        ++m_pos; // the "{"
        for (;;) {
            SkipBlanks();
            if (dentro() && at() == QLatin1Char('}')) {
                ++m_pos;
                return resultado;
            }
            // A comma is stepped over where there is one but is not demanded: {"a":1 "b":2} gives
            // both pairs.
            if (dentro() && at() == QLatin1Char(',')) {
                ++m_pos;
                SkipBlanks();
            } else if (!dentro()) {
                anotar(QStringLiteral("Missing '}': ") + ultimos20());
                return resultado;
            }
            const QString key = ReadKey();
            // The value is read before add runs, so when add itself fails the position is already
            // past the value. Either way the object is returned with the pairs it had so far, and
            // the enclosing container goes on from the current position.
            try {
                dict->add(key, ReadValue());
            } catch (const NumberedError& e) {
                anotar(e.description() + QStringLiteral(": ") + key);
                return resultado;
            }
        }
    }

    // True when the value just read was a word that began like true, false or null but was
    // none of them: the position has not moved.
    bool literalFallido(int antes) const
    {
        if (m_pos != antes || !dentro())
            return false;
        const QChar c = at();
        return c == QLatin1Char('t') || c == QLatin1Char('f') || c == QLatin1Char('n');
    }

    // Steps over a word that is no value, up to the next blank, separator or bracket.
    void saltarPalabra()
    {
        // The first step is unconditional, so the position moves at least one character and the
        // array's loop cannot stall here.
        ++m_pos;
        static const QString kFin = QStringLiteral(" \t\r\n,:[]{}()/\"'");
        while (dentro() && !kFin.contains(at()))
            ++m_pos;
    }

    ValorJson ReadArray()
    {
        Nivel nivel(*this);
        auto list = std::make_shared<ListaJson>();
        ValorJson resultado(list);
        SkipBlanks();
        ++m_pos; // the "["
        for (;;) {
            SkipBlanks();
            if (dentro() && at() == QLatin1Char(']')) {
                ++m_pos;
                return resultado;
            }
            if (dentro() && at() == QLatin1Char(',')) {
                ++m_pos;
                SkipBlanks();
            } else if (!dentro()) {
                anotar(QStringLiteral("Missing ']': ") + ultimos20());
                return resultado;
            }
            try {
                SkipBlanks();
                // Taken after the blanks: ReadValue skips them itself, and that move would make a
                // failed word look as if it had been read.
                const int antes = m_pos;
                ValorJson valor = ReadValue();
                // In [1, nope, 2] ReadNull writes its message and stays on the "n"; the word is
                // then stepped over up to the comma and nothing is added for it, so the list holds
                // 1 and 2.
                if (literalFallido(antes)) {
                    // Its message is written; reading it again would only repeat it forever.
                    saltarPalabra();
                    continue;
                }
                list->add(valor);
            } catch (const NumberedError& e) {
                anotar(e.description() + QStringLiteral(": ") + eco(m_pos, 20));
                return resultado;
            }
        }
    }

    // Reads up to the colon that ends the key and steps over it. Quotes are optional, so {a:1} is
    // accepted; a colon inside quotes belongs to the key, so "a:b" stays whole. At the end of the
    // text it returns what it has gathered.
    QString ReadKey()
    {
        SkipBlanks();
        QString key;
        bool dq = false, sq = false;
        while (dentro()) {
            const QChar c = at();
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                ++m_pos;
                bool& flag = c == QLatin1Char('"') ? dq : sq;
                flag = !flag;
                // A closing quote has to be followed by a colon, blanks aside. Otherwise the key
                // is returned with a message, and the value is read from this point.
                if (!flag) {
                    SkipBlanks();
                    if (!dentro() || at() != QLatin1Char(':')) {
                        anotar(QStringLiteral("Invalid Key at position ") + posicion() +
                               QStringLiteral(" : ") + recortar(key));
                        return key;
                    }
                }
            } else if (c == QLatin1Char(':')) {
                ++m_pos;
                if (!dq && !sq)
                    return key;
                key += c;
            } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t') ||
                       c == QLatin1Char(' ')) {
                ++m_pos;
            } else {
                key += c;
                ++m_pos;
            }
        }
        return key;
    }

    // Returns -1 for anything but an ASCII hexadecimal digit; "b" gives 98 - 97 + 10 = 11.
    static int valorHex(QChar c)
    {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return u - u'0';
        if (u >= u'a' && u <= u'f')
            return u - u'a' + 10;
        if (u >= u'A' && u <= u'F')
            return u - u'A' + 10;
        return -1;
    }

    // Must be called on a quote, as ReadValue does, since the opening character is read without a
    // bounds check. Only the same character closes the string, so the other kind of quote may
    // stand inside unescaped. If the text ends first, what was gathered is returned without a
    // message.
    ValorJson ReadString()
    {
        SkipBlanks();
        const QChar quote = at();
        ++m_pos;
        cStringBuilder sb;
        while (dentro()) {
            const QChar c = at();
            if (c == quote) {
                ++m_pos;
                return ValorJson(sb.toString());
            }
            if (c != QLatin1Char('\\')) {
                sb.Append(QString(c));
                ++m_pos;
                continue;
            }
            ++m_pos;
            if (!dentro())
                break;
            const QChar e = at();
            switch (e.unicode()) {
            case u'"':
            case u'\\':
            case u'/':
            case u'\'':
                sb.Append(QString(e));
                ++m_pos;
                break;
            case u'b':
                sb.Append(QString(QChar(8)));
                ++m_pos;
                break;
            case u'f':
                sb.Append(QString(QChar(12)));
                ++m_pos;
                break;
            case u'n':
                sb.Append(QString(QChar(10)));
                ++m_pos;
                break;
            case u'r':
                sb.Append(QString(QChar(13)));
                ++m_pos;
                break;
            case u't':
                sb.Append(QString(QChar(9)));
                ++m_pos;
                break;
            case u'u': {
                ++m_pos;
                // The code is the hexadecimal number the next four characters begin with.
                int code = 0;
                // "0041" gives 65, the letter A. "41zz" stops at the "z" with the same 65. Four
                // digits give at most 65535, which fits one UTF-16 unit; a character outside the
                // basic plane takes two escapes in a row.
                for (int i = 0; i < 4 && m_pos + i < m_n; ++i) {
                    const int h = valorHex(m_t[m_pos + i]);
                    if (h < 0)
                        break;
                    code = code * 16 + h;
                }
                sb.Append(QString(QChar(char16_t(code))));
                // All four characters are stepped over even when fewer were digits, but not beyond
                // the end of the text.
                m_pos = std::min(m_pos + 4, m_n);
                break;
            }
            default:
                break; // the backslash is dropped; e is read next as an ordinary character
            }
        }
        return ValorJson(sb.toString());
    }

    // Takes the longest run of characters that can occur in a number and leaves its interpretation
    // to DecimalJson. In "[12.5]" the run starts at 1 and stops at the bracket at 5, so four
    // characters, "12.5", are converted.
    ValorJson ReadNumber()
    {
        SkipBlanks();
        static const QString kNumero = QStringLiteral("+-0123456789.eE");
        const int inicio = m_pos;
        while (dentro()) {
            if (!kNumero.contains(at()))
                return ValorJson(DecimalJson::desdeTexto(m_t.mid(inicio, m_pos - inicio)));
            ++m_pos;
        }
        return ValorJson(); // a number that reaches the end of the text is Empty
    }

    // The comparison is case-sensitive, and near the end of the text the slice is simply shorter
    // and does not match. On failure the position must stay where it is: literalFallido recognises
    // the bad word by that.
    ValorJson ReadBoolean()
    {
        SkipBlanks();
        if (QStringView(m_t).mid(m_pos, 4) == u"true") {
            m_pos += 4;
            return ValorJson(true);
        }
        if (QStringView(m_t).mid(m_pos, 5) == u"false") {
            m_pos += 5;
            return ValorJson(false);
        }
        anotar(QStringLiteral("Invalid Boolean at position ") + posicion() + QStringLiteral(" : ") +
               restoDelTexto());
        return ValorJson(false);
    }

    // JSON's null becomes nulo(), while a misspelt word gives the Empty value. As in ReadBoolean,
    // the position stays put on failure.
    ValorJson ReadNull()
    {
        SkipBlanks();
        if (QStringView(m_t).mid(m_pos, 4) == u"null") {
            m_pos += 4;
            return ValorJson::nulo();
        }
        anotar(QStringLiteral("Invalid null value at position ") + posicion() + QStringLiteral(" : ") +
               restoDelTexto());
        return ValorJson();
    }

    // A reference, not a copy: the text has to outlive the Lector, as it does in ParseJson.
    const QString& m_t;
    const int m_n;
    int m_pos = 0;
    // Containers open at this moment, kept by Nivel; it bounds the recursion between ReadValue,
    // ReadObject and ReadArray.
    int m_profundidad = 0;
    qsizetype m_ecoUsado = 0; // characters of the text quoted in messages so far
};

} // namespace

ValorJson ParseJson(const QString& text)
{
    textoErrores().clear();
    Lector lector(text);
    try {
        return lector.leer();
    } catch (const ParseAbandonado&) {
        // Too deep a nesting discards everything read so far, unlike a missing bracket, which
        // keeps the partial container. The message written by Nivel remains for ParserErrors.
        return ValorJson::nada();
    } catch (const NumberedError& e) {
        // Errors raised below the readers' own traps still end the parse quietly.
        textoErrores() += e.description() + kCrLf;
        return ValorJson::nada();
    }
}

QString ParserErrors()
{
    return textoErrores();
}

} // namespace corvina::json::JSON
