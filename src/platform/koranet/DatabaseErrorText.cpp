/*
 * Turns a database error into the Spanish text a person reads, while the error objects themselves
 * stay unchanged. The public explained... functions take an error, a list or an exception. Where a
 * class sentence is due, explain asks errorClassSentence for the first matching row of a fixed
 * table and adds the engine's own words as detail. isSpanishErrorText decides beforehand whether
 * the description can stand without that sentence. The table and the two word sets are the only
 * shared data and are constant, so calls need no particular order.
 */
#include "platform/koranet/DatabaseErrorText.h"

#include "platform/ado/ErrorNumbers.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <cstdint>

namespace corvina {

namespace {

// The sentence of each class of error. A row matches by native error when it names one, else by
// the start of the SQL state, else by the ADO number; the first row that matches wins, so the
// narrower rows come first.
struct ErrorClass {
    // A row that names a native error is decided by it alone; its state and number are then not
    // looked at. Each row therefore fills exactly one of the three keys.
    long nativeError;  // 0: any
    const char* state; // start of the SQL state; nullptr: any
    long number;       // 0: any
    const char* sentence;
};

// Each sentence ends with a period, because in the one-line layout the detail follows it after a
// single blank.
constexpr char kUnknownTable[] = "La instrucción nombra una tabla o vista que no existe en la base de datos.";
constexpr char kUnknownColumn[] = "La instrucción nombra un campo que no existe.";
// It names both causes because the wide "42" row catches states such as "42000", which do not tell
// a syntax error from an unknown name.
constexpr char kSyntax[] =
    "La instrucción SQL tiene un error de sintaxis o nombra una tabla o un campo que no existe.";
constexpr char kDate[] = "Un valor no es una fecha válida o está fuera del rango de fechas admitido.";
constexpr char kNumberConversion[] = "Un valor no se pudo convertir al tipo de su campo (número o fecha).";
constexpr char kOverflow[] = "Un número es demasiado grande para su campo.";
constexpr char kTruncation[] = "Un texto es más largo de lo que admite su campo.";
constexpr char kDivision[] = "Una operación dividió por cero.";
constexpr char kDuplicate[] = "Ya existe un registro con el mismo valor, que no puede repetirse.";
constexpr char kMissing[] = "Falta un valor obligatorio.";
constexpr char kConstraint[] = "Un valor no cumple una regla de la tabla o falta el registro relacionado.";
// The wide "23" state covers repeated, missing and forbidden values alike, so this sentence
// mentions all three. The native numbers above it in the table, such as 2627 or 515, lead to the
// more exact ones.
constexpr char kIntegrity[] = "Un valor repetido, faltante o no permitido impidió grabar los datos.";
constexpr char kTimeout[] = "La base de datos no respondió a tiempo o está bloqueada por otra conexión.";
constexpr char kDeadlock[] =
    "La operación chocó con la de otra conexión y se canceló; puede intentarse de nuevo.";
constexpr char kConnection[] = "Se perdió la conexión con la base de datos, o no se pudo establecer.";
constexpr char kLogin[] = "El servidor de base de datos rechazó el usuario o la contraseña.";
constexpr char kTransaction[] = "La operación no es válida en el estado de la transacción.";
constexpr char kDriver[] = "No se pudo usar el controlador de la base de datos.";
constexpr char kNoSpace[] = "La base de datos no tiene más espacio.";
constexpr char kInvalidValue[] = "Un valor no es válido para su campo.";
// The fallback when no row of the table matches.
constexpr char kGeneral[] = "La base de datos informó un error.";

// Order matters here. State "42S02" also starts with "42", so its row must stand before the "42"
// one, or an unknown table would be reported as a syntax error. The same holds for "22007" and its
// neighbours before "22". A new row goes above any wider row that would also match it.
constexpr ErrorClass kErrorClasses[] = {
    // SQL Server's numbers (the embedded database reports the same ones).
    {2627, nullptr, 0, kDuplicate},
    {2601, nullptr, 0, kDuplicate},
    {515, nullptr, 0, kMissing},
    {547, nullptr, 0, kConstraint},
    {8152, nullptr, 0, kTruncation},
    {208, nullptr, 0, kUnknownTable},
    {207, nullptr, 0, kUnknownColumn},
    {241, nullptr, 0, kDate},
    {242, nullptr, 0, kDate},
    {517, nullptr, 0, kDate},
    {245, nullptr, 0, kNumberConversion},
    {8114, nullptr, 0, kNumberConversion},
    {235, nullptr, 0, kNumberConversion},
    {8115, nullptr, 0, kOverflow},
    {248, nullptr, 0, kOverflow},
    {220, nullptr, 0, kOverflow},
    {8134, nullptr, 0, kDivision},
    {1205, nullptr, 0, kTimeout},
    {1105, nullptr, 0, kNoSpace},
    {9002, nullptr, 0, kNoSpace},
    // SQL states, narrow before wide.
    {0, "42S02", 0, kUnknownTable},
    {0, "42S22", 0, kUnknownColumn},
    {0, "42", 0, kSyntax},
    {0, "22007", 0, kDate},
    {0, "22008", 0, kDate},
    {0, "22018", 0, kNumberConversion},
    {0, "22003", 0, kOverflow},
    {0, "22001", 0, kTruncation},
    {0, "22012", 0, kDivision},
    {0, "22", 0, kInvalidValue},
    {0, "23", 0, kIntegrity},
    {0, "40001", 0, kDeadlock},
    {0, "HYT", 0, kTimeout},
    {0, "08", 0, kConnection},
    {0, "28", 0, kLogin},
    {0, "25", 0, kTransaction},
    {0, "IM", 0, kDriver},
    // ADO's numbers, for an error that kept only its number.
    {0, nullptr, ado::kAdoUnknownObject, kUnknownTable},
    {0, nullptr, ado::kAdoSyntax, kSyntax},
    {0, nullptr, ado::kAdoIntegrity, kIntegrity},
    {0, nullptr, ado::kAdoConversion, kNumberConversion},
    {0, nullptr, ado::kAdoTruncation, kTruncation},
    {0, nullptr, ado::kAdoTimeout, kTimeout},
};

// Words that tell the two languages apart in an error's lead. "no" is both.
const QSet<QString>& spanishWords()
{
    // Entries must be in lower case, since words are lowered before the lookup. Accented words
    // need no entry: isSpanishLetter already counts their accented letter.
    static const QSet<QString> words{
        QStringLiteral("de"),       QStringLiteral("la"),        QStringLiteral("el"),
        QStringLiteral("los"),      QStringLiteral("las"),       QStringLiteral("del"),
        QStringLiteral("se"),       QStringLiteral("que"),       QStringLiteral("en"),
        QStringLiteral("un"),       QStringLiteral("una"),       QStringLiteral("es"),
        QStringLiteral("para"),     QStringLiteral("con"),       QStringLiteral("por"),
        QStringLiteral("al"),       QStringLiteral("hay"),       QStringLiteral("pudo"),
        QStringLiteral("puede"),    QStringLiteral("base"),      QStringLiteral("datos"),
        QStringLiteral("campo"),    QStringLiteral("tabla"),     QStringLiteral("valor"),
        QStringLiteral("fecha"),    QStringLiteral("sentencia"), QStringLiteral("conexion"),
        QStringLiteral("nombre"),   QStringLiteral("consulta"),  QStringLiteral("falta"),
        QStringLiteral("ya"),       QStringLiteral("existe"),    QStringLiteral("archivo"),
        QStringLiteral("registro"), QStringLiteral("ocurrido"),  QStringLiteral("falla"),
        QStringLiteral("fallo"),
    };
    return words;
}

const QSet<QString>& englishWords()
{
    static const QSet<QString> words{
        QStringLiteral("the"),        QStringLiteral("of"),         QStringLiteral("to"),
        QStringLiteral("is"),         QStringLiteral("in"),         QStringLiteral("on"),
        QStringLiteral("at"),         QStringLiteral("and"),        QStringLiteral("or"),
        QStringLiteral("from"),       QStringLiteral("with"),       QStringLiteral("when"),
        QStringLiteral("would"),      QStringLiteral("be"),         QStringLiteral("cannot"),
        QStringLiteral("could"),      QStringLiteral("not"),        QStringLiteral("failed"),
        QStringLiteral("invalid"),    QStringLiteral("incorrect"),  QStringLiteral("syntax"),
        QStringLiteral("near"),       QStringLiteral("such"),       QStringLiteral("name"),
        QStringLiteral("column"),     QStringLiteral("table"),      QStringLiteral("object"),
        QStringLiteral("value"),      QStringLiteral("conversion"), QStringLiteral("converting"),
        QStringLiteral("constraint"), QStringLiteral("violation"),  QStringLiteral("duplicate"),
        QStringLiteral("key"),        QStringLiteral("insert"),     QStringLiteral("statement"),
        QStringLiteral("overflow"),   QStringLiteral("arithmetic"), QStringLiteral("divide"),
        QStringLiteral("by"),         QStringLiteral("zero"),       QStringLiteral("string"),
        QStringLiteral("data"),       QStringLiteral("truncated"),  QStringLiteral("conflicted"),
        QStringLiteral("unable"),     QStringLiteral("database"),   QStringLiteral("file"),
        QStringLiteral("unique"),     QStringLiteral("login"),      QStringLiteral("error"),
        QStringLiteral("user"),       QStringLiteral("timeout"),    QStringLiteral("expired"),
        QStringLiteral("connection"), QStringLiteral("server"),     QStringLiteral("locked"),
        QStringLiteral("busy"),       QStringLiteral("no"),
    };
    return words;
}

// Signs that count for Spanish by themselves. The opening question and exclamation marks are not
// letters, so they also end the word before them.
bool isSpanishLetter(QChar c)
{
    static const QString letters = QStringLiteral("áéíóúñüÁÉÍÓÚÑÜ¿¡");
    return letters.contains(c);
}

QString lowerFirst(const QString& text)
{
    // The sentences start with a capital that is an ordinary word ("La", "Un", "Se"), never a
    // name; the SQL abbreviations do not open any.
    return text.isEmpty() ? text : text.left(1).toLower() + text.mid(1);
}

// `action` as the head of a sentence: without its closing blanks, colon or period.
QString actionHead(const QString& action)
{
    QString head = action.trimmed();
    // Repeated marks go one by one, and the second trim removes a blank that stood before them:
    // "No se pudo guardar :" becomes "No se pudo guardar".
    while (head.endsWith(QLatin1Char(':')) || head.endsWith(QLatin1Char('.')))
        head.chop(1);
    return head.trimmed();
}

// With no detail the lead stands alone, so an error without a description never ends in an empty
// "Detalle: ".
QString withDetail(const QString& lead, const QString& detail, ErrorLayout layout)
{
    if (detail.isEmpty())
        return lead;
    const QString separator = layout == ErrorLayout::Lines ? QStringLiteral("\n") : QStringLiteral(" ");
    return lead + separator + QStringLiteral("Detalle: ") + detail;
}

// `spanish`: the description is read as it is, with no sentence of its class before it.
QString explain(long number, const QString& sqlState, long nativeError, const QString& description,
                const QString& action, ErrorLayout layout, bool spanish)
{
    const QString detail = description.trimmed();
    const QString head = actionHead(action);
    // A Spanish description replaces the class sentence, which would only say the same thing
    // twice. The table is not consulted on this path.
    if (!detail.isEmpty() && spanish)
        return head.isEmpty() ? detail : head + QStringLiteral(": ") + detail;
    const QString sentence = errorClassSentence(number, sqlState, nativeError);
    // After an action the sentence continues the same phrase, hence the lowered capital. With "No
    // se pudo guardar la lista:" and native error 2627 the lead is "No se pudo guardar la lista:
    // ya existe un registro con el mismo valor, que no puede repetirse."
    const QString lead = head.isEmpty() ? sentence : head + QStringLiteral(": ") + lowerFirst(sentence);
    QString text = withDetail(lead, detail, layout);
    // The engine's text may hold line breaks of its own. The pair "\r\n" is replaced first so that
    // it gives one blank; the other order would leave the "\r" behind.
    if (layout == ErrorLayout::OneLine)
        text.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

bool isDatabaseErrorNumber(long number)
{
    // The cast keeps the low 32 bits, so the family is recognised whether the HRESULT arrives as a
    // negative value or as a positive one in a wider long. The mask leaves the last byte free:
    // 0x80040E14 belongs, 0x80040F14 does not.
    const auto n = static_cast<std::uint32_t>(number);
    return number == ado::kAdoFail || (n & 0xFFFFFF00u) == 0x80040E00u;
}

QString errorClassSentence(long number, const QString& sqlState, long nativeError)
{
    // Native error 102 with state "42000" has no native row, so the walk goes on to the states,
    // passes "42S02" and "42S22" and stops at "42" with kSyntax. An unknown native error thus does
    // not hide what the state or the number can still tell.
    for (const ErrorClass& c : kErrorClasses) {
        if (c.nativeError != 0) {
            if (c.nativeError == nativeError)
                return QString::fromUtf8(c.sentence);
        } else if (c.state != nullptr) {
            // An error without a state skips all these rows and can still match by its ADO number.
            if (!sqlState.isEmpty() && sqlState.startsWith(QLatin1String(c.state), Qt::CaseInsensitive))
                return QString::fromUtf8(c.sentence);
        } else if (c.number == number) {
            return QString::fromUtf8(c.sentence);
        }
    }
    return QString::fromUtf8(kGeneral);
}

bool isSpanishErrorText(const QString& text)
{
    // The lead says in which language the sentence is written; what follows a ":" or "(" is
    // often a name or the engine's own words.
    QString lead = text.trimmed();
    const qsizetype cut = lead.indexOf(QRegularExpression(QStringLiteral("[:(]")));
    // A mark at the very start would leave an empty lead, so in that case the whole text is
    // judged.
    if (cut > 0)
        lead = lead.left(cut);
    int spanish = 0;
    int english = 0;
    QString word;
    // Closes the current word and scores it. An empty word, as between two blanks, is ignored, and
    // the word is cleared so that the next one starts afresh.
    const auto count = [&] {
        if (word.isEmpty())
            return;
        const QString w = word.toLower();
        if (spanishWords().contains(w))
            ++spanish;
        if (englishWords().contains(w))
            ++english;
        word.clear();
    };
    for (const QChar c : lead) {
        // The letter scores at once and also joins its word, which may score again if it is
        // listed.
        if (isSpanishLetter(c))
            ++spanish;
        if (c.isLetter()) {
            word += c;
        } else {
            count();
        }
    }
    // A lead that ends in a letter has no separator after it, so its last word is counted here.
    count();
    // At least one Spanish sign is required, so empty text is not Spanish; a tie goes to Spanish.
    // "Invalid column name" scores 0 to 3 and is refused, while "La base de datos está bloqueada
    // por otra conexión" scores 7 to 0: five listed words and two accented letters.
    return spanish > 0 && spanish >= english;
}

QString explainedError(const ado::Error& error, const QString& action, ErrorLayout layout)
{
    return explain(error.number, error.sqlState, error.nativeError, error.description, action, layout,
                   isSpanishErrorText(error.description.trimmed()));
}

QString explainedError(const ErrorInfo& error, const QString& action, ErrorLayout layout)
{
    if (!isDatabaseErrorNumber(error.number)) {
        const QString head = actionHead(action);
        const QString detail = error.description.trimmed();
        return head.isEmpty() ? error.description : head + QStringLiteral(": ") + detail;
    }
    // With an empty state and native error 0, only the rows keyed by ADO number can match.
    return explain(error.number, QString(), 0, error.description, action, layout,
                   isSpanishErrorText(error.description.trimmed()));
}

QString explainedException(const std::exception& exception, const QString& action, ErrorLayout layout)
{
    // The dynamic type decides, so a NumberedError caught as a plain std::exception still gets its
    // class sentence.
    if (const auto* numbered = dynamic_cast<const NumberedError*>(&exception))
        return explainedError(numbered->info(), action, layout);
    const QString text = QString::fromUtf8(exception.what());
    const QString head = actionHead(action);
    return head.isEmpty() ? text : head + QStringLiteral(": ") + text;
}

QString explainedErrors(const ado::ErrorList& errors, const QString& action, ErrorLayout layout)
{
    if (errors.empty())
        return actionHead(action);
    if (errors.count() == 1)
        return explainedError(errors.first(), action, layout);
    // The list reads as Spanish only when each entry does.
    bool allSpanish = true;
    // One entry in another language is enough to put the class sentence in front of the joined
    // descriptions.
    for (const ado::Error& e : errors)
        allSpanish = allSpanish && isSpanishErrorText(e.description);
    // The class comes from the first entry alone, even though the detail carries the descriptions
    // of the whole list.
    const ado::Error& first = errors.first();
    return explain(first.number, first.sqlState, first.nativeError, errors.descriptions(), action, layout,
                   allSpanish);
}

QString explainedFirstError(const ado::ErrorList& errors, const QString& action, const QString& otherwise,
                            ErrorLayout layout)
{
    // `otherwise` is returned as given, without `action` before it.
    if (errors.empty())
        return otherwise;
    return explainedError(errors.first(), action, layout);
}

} // namespace corvina
