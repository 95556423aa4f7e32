/*
 * Runs a parsed script by walking its tree and joining the texts of its values. Eval parses and
 * hands objects to ExecCommand, which passes each dictionary entry to ejecutarClave; that in turn
 * calls ExecCommand for the parameters it reads, so the two recurse into each other. They share
 * the variables, the depth counter and the count of produced characters, which starts again with
 * each outermost run. Entries run in dictionary order, so a set has to stand before the get that
 * reads it.
 */
#include "json/cJSONScript.h"

#include "platform/koranet/Regional.h"
#include "platform/system/Dialogs.h"
#include "json/ErroresJson.h"
#include "json/JSON.h"
#include "json/cStringBuilder.h"

namespace corvina::json {

namespace {

QString conSeparadorRegional(QString numero)
{
    return numero.replace(QLatin1Char('.'), Regional::decimalSeparator());
}

// Keeps the count of running calls right on every way out of a call.
class LlamadaActiva {
public:
    explicit LlamadaActiva(int& contador) : m_contador(contador) { ++m_contador; }
    ~LlamadaActiva() { --m_contador; }
    LlamadaActiva(const LlamadaActiva&) = delete;
    LlamadaActiva& operator=(const LlamadaActiva&) = delete;

private:
    int& m_contador;
};

// The parameters of one command: a dictionary, a list, or none at all.
class Parametros {
public:
    // Borrows the pointer: null for a command given as plain text, otherwise a dictionary or a
    // list, since operator[] asks for the dictionary without a further check.
    explicit Parametros(const ValorJson* v) : m_v(v) {}
    ValorJson operator[](const QString& nombre) const
    {
        if (!m_v)
            lanzarError(Error::ObjectNotSet);
        if (m_v->tipo() == ValorJson::Tipo::Lista)
            lanzarError(Error::InvalidArgument); // a list has no named items
        return m_v->diccionario()->item(nombre);
    }

private:
    const ValorJson* m_v;
};

} // namespace

QString textoPlataforma(const ValorJson& v)
{
    using T = ValorJson::Tipo;
    switch (v.tipo()) {
    case T::Vacio:
        return QString();
    case T::Nulo:
        lanzarError(Error::InvalidUseOfNull);
    case T::Booleano:
        return v.booleano() ? QStringLiteral("True") : QStringLiteral("False");
    case T::Entero:
        return QString::number(v.entero());
    case T::Doble:
        // Fifteen significant digits hide binary noise: the sum of 0.1 and 0.2 comes out as 0.3.
        return conSeparadorRegional(QString::number(v.doble(), 'g', 15));
    case T::Decimal:
        return conSeparadorRegional(v.decimal().texto());
    case T::Texto:
        return v.cadena();
    case T::Fecha:
        return Regional::formatDateTime(v.fecha());
    case T::Nada:
        lanzarError(Error::ObjectNotSet);
    case T::Diccionario:
    case T::Lista:
        break;
    }
    lanzarError(Error::TypeMismatch);
}

QHash<QString, QString>& cJSONScript::variables()
{
    if (!m_variables)
        m_variables.emplace();
    return *m_variables;
}

void cJSONScript::anadir(cStringBuilder& salida, const QString& parte)
{
    // The same text counts again at each level it passes through: 1000 characters from a get
    // inside an if add 1000 in the get and 1000 in the if.
    m_trabajo += parte.size();
    if (qint64(salida.Length()) + parte.size() > kTextoMaximo || m_trabajo > kTrabajoMaximo)
        lanzarError(Error::OutOfStringSpace);
    salida.Append(parte);
}

QString cJSONScript::Eval(const QString& sJSON)
{
    m_trabajo = 0;
    // Tells ExecCommand that the run belongs to Eval; without it each list item would start at
    // depth 0 and set the work count back to zero. FinEval clears it on exceptions as well.
    m_enEval = true;
    const struct FinEval {
        bool& enEval;
        ~FinEval() { enEval = false; }
    } finEval{m_enEval};
    const ValorJson arbol = JSON::ParseJson(sJSON);
    if (!JSON::ParserErrors().isEmpty() || !arbol.esObjeto()) {
        dialogs().message(JSON::ParserErrors(), MsgStyle::Exclamation, QStringLiteral("Parser Error"));
        return QString();
    }
    if (arbol.tipo() == ValorJson::Tipo::Diccionario)
        return ExecCommand(arbol);
    cStringBuilder salida;
    const ListaJson& lista = *arbol.lista();
    for (int i = 1; i <= lista.count(); ++i) {
        const ValorJson& item = lista.item(i);
        switch (item.tipo()) {
        case ValorJson::Tipo::Nulo:
            salida.Append(QStringLiteral("null"));
            break;
        case ValorJson::Tipo::Texto:
        case ValorJson::Tipo::Fecha:
            salida.Append(textoPlataforma(item));
            break;
        // Numbers, booleans and Empty raise 424 at this level, though ExecCommand accepts them
        // deeper in a script.
        default:
            if (!item.esObjeto())
                lanzarError(Error::ObjectRequired);
            anadir(salida, ExecCommand(item));
        }
    }
    return salida.toString();
}

QString cJSONScript::ExecCommand(const ValorJson& obj)
{
    // The outermost call and 40 nested ones may run; the next returns this text instead of
    // raising, so the script goes on with it as an ordinary value.
    if (m_llamadasActivas > kNivelMaximo)
        return QStringLiteral("ERROR: Nesting level exceeded.");
    if (m_llamadasActivas == 0 && !m_enEval)
        m_trabajo = 0; // a run of its own
    LlamadaActiva activa(m_llamadasActivas);
    using T = ValorJson::Tipo;
    switch (obj.tipo()) {
    case T::Nulo:
        return QStringLiteral("null");
    case T::Booleano:
        return obj.booleano() ? QStringLiteral("true") : QStringLiteral("false");
    case T::Texto:
    case T::Fecha:
        return textoPlataforma(obj);
    case T::Nada:
        return QString();
    case T::Vacio:
    case T::Entero:
    case T::Doble:
    case T::Decimal:
        // Undoes a regional comma: 1.5 that textoPlataforma wrote as "1,5" comes out as "1.5".
        return textoPlataforma(obj).replace(QLatin1Char(','), QLatin1Char('.'));
    case T::Diccionario: {
        cStringBuilder salida;
        const DiccionarioJson& dict = *obj.diccionario();
        for (int i = 0; i < dict.count(); ++i)
            ejecutarClave(dict.keyAt(i), dict.valueAt(i), salida);
        return salida.toString();
    }
    case T::Lista: {
        cStringBuilder salida;
        const ListaJson& lista = *obj.lista();
        for (int i = 1; i <= lista.count(); ++i)
            anadir(salida, ExecCommand(lista.item(i)));
        return salida.toString();
    }
    }
    return QString();
}

// Runs one command, its name matched in any case, and appends the result to salida. A plain text
// value leaves p without parameters, so {"alert": "hi"} raises 91 at the first lookup; a missing
// name reads as Empty, which ExecCommand turns into an empty text.
void cJSONScript::ejecutarClave(const QString& k, const ValorJson& v, cStringBuilder& salida)
{
    QString argumentos;
    const ValorJson* conParametros = nullptr;
    if (v.tipo() == ValorJson::Tipo::Texto)
        argumentos = v.cadena();
    else if (v.esObjeto())
        conParametros = &v;
    else
        lanzarError(Error::ObjectRequired);
    const Parametros p(conParametros);

    const QString comando = k.toLower();
    if (comando == u"alert") {
        const QString mensaje = ExecCommand(p[QStringLiteral("message")]);
        const QString titulo = ExecCommand(p[QStringLiteral("title")]);
        dialogs().message(mensaje, MsgStyle::Information, titulo);
    } else if (comando == u"input") {
        const QString prompt = ExecCommand(p[QStringLiteral("prompt")]);
        const QString titulo = ExecCommand(p[QStringLiteral("title")]);
        const QString preset = ExecCommand(p[QStringLiteral("default")]);
        salida.Append(dialogs().input(prompt, titulo, preset).value_or(QString()));
    } else if (comando == u"switch") {
        // Runs before the cases are compared, so commands inside the default take effect even when
        // a case matches.
        QString resultado = ExecCommand(p[QStringLiteral("default")]);
        const QString caso = ExecCommand(p[QStringLiteral("case")]).toLower();
        const ValorJson items = p[QStringLiteral("items")];
        if (items.tipo() != ValorJson::Tipo::Lista)
            lanzarError(Error::ObjectRequired);
        const ListaJson& lista = *items.lista();
        for (int j = 1; j <= lista.count(); ++j) {
            const ValorJson& item = lista.item(j);
            if (!item.esObjeto())
                lanzarError(Error::ObjectRequired);
            const Parametros opcion(&item);
            const ValorJson casoItem = opcion[QStringLiteral("case")];
            if (casoItem.tipo() == ValorJson::Tipo::Nulo)
                continue; // Null equals nothing
            // The item's case is converted, not run, so a command object here raises 13. The first
            // match wins; lower-casing makes a Boolean's "True" equal to the "true" from
            // ExecCommand.
            if (textoPlataforma(casoItem).toLower() == caso) {
                resultado = ExecCommand(opcion[QStringLiteral("return")]);
                break;
            }
        }
        anadir(salida, resultado);
    } else if (comando == u"set") {
        const QString nombre = ExecCommand(p[QStringLiteral("name")]);
        // Worked out before the insert, so the value may read the variable's old content and
        // extend it.
        const QString valor = ExecCommand(p[QStringLiteral("value")]);
        variables().insert(nombre, valor);
    } else if (comando == u"get") {
        const QString nombre = ExecCommand(p[QStringLiteral("name")]);
        QString x = variables().value(nombre);
        // A variable set to an empty text counts as not set, and the default applies.
        if (x.isEmpty())
            x = ExecCommand(p[QStringLiteral("default")]);
        anadir(salida, x);
    } else if (comando == u"if") {
        const QString a = ExecCommand(p[QStringLiteral("value1")]);
        const QString b = ExecCommand(p[QStringLiteral("value2")]);
        const QString tipo = ExecCommand(p[QStringLiteral("type")]).toLower();
        // Compared as text by character code, so "10" sorts before "9"; eq alone ignores case. An
        // unknown type leaves cumple false and picks the false branch.
        const int orden = QString::compare(a, b, Qt::CaseSensitive);
        bool cumple = false;
        if (tipo == u"eq")
            cumple = a.toLower() == b.toLower();
        else if (tipo == u"gt")
            cumple = orden > 0;
        else if (tipo == u"lt")
            cumple = orden < 0;
        else if (tipo == u"gte")
            cumple = orden >= 0;
        else if (tipo == u"lte")
            cumple = orden <= 0;
        // The branch not chosen is not run, so its messages and assignments do not happen.
        anadir(salida, ExecCommand(p[cumple ? QStringLiteral("true") : QStringLiteral("false")]));
    } else if (comando == u"return") {
        if (conParametros)
            lanzarError(Error::TypeMismatch);
        salida.Append(argumentos);
    } else {
        // Values are converted, not run: {"foo": {"a": 1, "b": "x"}} gives <%FOO(1,x)%>. A list
        // gives empty parentheses, a text goes in unchanged.
        if (conParametros && conParametros->tipo() == ValorJson::Tipo::Diccionario) {
            const DiccionarioJson& dict = *conParametros->diccionario();
            QStringList valores;
            for (int i = 0; i < dict.count(); ++i)
                valores << textoPlataforma(dict.valueAt(i));
            argumentos = valores.join(QLatin1Char(','));
        }
        salida.Append(QStringLiteral("<%") + k.toUpper() + QLatin1Char('(') + argumentos +
                      QStringLiteral(")%>"));
    }
}

} // namespace corvina::json
