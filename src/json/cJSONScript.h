#pragma once
// Turns a script written in JSON into a text. The script is a list; each item is a text,
// which passes into the output, or a command object whose keys name commands ("alert",
// "input", "switch", "set", "get", "if", "return") and whose values hold their parameters; a key
// that names no command leaves a placeholder "<%NAME(arguments)%>". Parameters are script values
// themselves, interpreted before use, so commands nest (up to 40 levels). Variables belong to
// the instance and survive from one script to the next. Messages and input boxes go through
// the message service.
//
// Errors are not trapped here: a command value that is neither text nor object (424), a
// parameter read where there are none (91), and the like pass to the caller as NumberedError.
// A variable can hold two copies of itself, so a short script could double a text per command:
// a value longer than kTextoMaximo characters, or a run of Eval or ExecCommand that produces
// more than kTrabajoMaximo characters in all, raises 14 (out of string space).

#include "json/ValorJson.h"

#include <QHash>
#include <QString>
#include <optional>

namespace corvina::json {

class cStringBuilder;

class cJSONScript {
public:
    static constexpr int kNivelMaximo = 40;
    static constexpr qsizetype kTextoMaximo = 4 * 1024 * 1024;
    static constexpr qint64 kTrabajoMaximo = qint64(16) * 1024 * 1024;

    // The output of the whole script; a script the reader finds faults in shows them in a
    // "Parser Error" box and gives an empty text. A top-level object runs as one command object.
    QString Eval(const QString& sJSON);
    // The output of one value.
    QString ExecCommand(const ValorJson& obj);

private:
    void ejecutarClave(const QString& k, const ValorJson& v, cStringBuilder& salida);
    QHash<QString, QString>& variables();
    // Appends a command's text, counting it against the limits of a value and of one run.
    void anadir(cStringBuilder& salida, const QString& parte);

    std::optional<QHash<QString, QString>> m_variables;
    int m_llamadasActivas = 0;
    qint64 m_trabajo = 0; // characters produced by the current run
    bool m_enEval = false;
};

// A value as text the way the platform converts it under the regional settings (numbers with
// the regional decimal separator). Raises 94 for Null and 13 for an object.
QString textoPlataforma(const ValorJson& v);

} // namespace corvina::json
