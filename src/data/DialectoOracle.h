#pragma once
// The program writes SQL Server text; on an Oracle connection each statement is rewritten by a
// fixed list of textual rules, and a script (several statements, GO lines, transaction verbs)
// runs as a sequence of single Oracle statements. No Oracle driver is available on this
// platform, so these are text functions and a runner over an executor.

#include <QString>

namespace corvina {

// One statement in the Oracle dialect (the rules applied unconditionally; the caller decides
// whether the connection is an Oracle one). The rewriting is textual: a pattern is found
// wherever it stands, inside other words and literals as well.
QString TraducirOracle(const QString& valor);

// Empties (and returns empty) a statement that has no Oracle counterpart: "SET NOCOUNT" and
// "IF NOT EXIST" tests.
QString FiltrarSentenciaOracle(QString& sentencia);

// Where the script runner sends its statements.
class EjecutorOracle {
public:
    virtual ~EjecutorOracle() = default;
    virtual bool iniciarTransaccion() = 0;
    virtual bool confirmar() = 0;
    virtual bool deshacer() = 0;
    // Runs one statement; false when it failed. `filas` receives the rows it touched.
    virtual bool ejecutar(const QString& sentencia, long& filas) = 0;
};

// Runs a SQL Server script statement by statement. `script` is consumed: empty after a normal
// end; after a failing statement it holds that statement and everything after it, and the
// result is false. `filas` receives the sum of the rows touched by the executed statements.
bool EjecutarScriptOracle(QString& script, long& filas, EjecutorOracle& ejecutor);

} // namespace corvina
