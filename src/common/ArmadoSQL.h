#pragma once
// Statements that write rows are built as text in three steps: (field, literal) pairs go into
// the program-wide list gCamposSQL, a builder turns the list into one INSERT or UPDATE appended
// to a batch, and GActualizarDatoScript runs the whole batch in one transaction, rolling it back
// and recording the failure when the database rejects any statement of it.

#include "platform/ado/Recordset.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace corvina {

// One pair: the field name and its value already written as an SQL literal.
struct CampoSQL {
    QString campo;
    QString valor;
};
using ListaCamposSQL = std::vector<CampoSQL>;

// The pairs of the statement being built. Shared by the whole program: nobody may build another
// statement (an audit row, for one) between adding pairs and building their own statement.
extern ListaCamposSQL gCamposSQL;

// Adds one pair to gCamposSQL; with `reiniciar` the list first becomes empty, so the pair is the
// only one. Every apostrophe is removed from `valor` (the caller's text changes too: stored data
// relies on it). "NULL" in any case gives the literal Null; otherwise SQLValue(valor, tipo)
// with tipo "'" (quoted) or "@" (number).
void AgregarCampoSQL(const QString& campo, QString& valor, const QString& tipo, bool reiniciar);

// Adds one pair whose form follows the type of the field `campo` of `campos` (an open recordset
// over the target table); "[" and "]" are removed from `campo` (the caller's text too):
//  text: blank -> Null; defined size 30 or more -> the trimmed value; shorter -> the value laid
//        out as codes are stored (FmtCodigo to the defined size);
//  number and currency: the number read from the text (never pasted);
//  Boolean: "1" or "0" (TextoABooleano with true as the default);
//  date: Null when the text is no valid date, else an unambiguous date literal;
//  anything else: quoted.
// Raises NumberedError 3265 when the recordset has no such field.
void AgregarCampoTipado(const ado::Recordset& campos, QString& campo, const QString& valor, bool reiniciar);

// Builds "UPDATE <tabla> SET a = x,b = y <condicion>" (the condition gets " WHERE " in front when
// it holds no WHERE; the caller's text too) or "INSERT INTO <tabla> (a,b) VALUES (x,y)" and
// appends it to `lote`. Without `conservarCampos` the pair list becomes one empty pair, so the
// first pair of the next statement must be added with `reiniciar`.
void ArmarSentencia(ListaCamposSQL& pares, QStringList& lote, const QString& tabla, bool actualizar,
                    QString& condicion, bool conservarCampos = false);

// Appends "(a,b) VALUES (x,y)" to `prefijo`; with `reiniciar` the pair list is emptied afterwards.
void ArmarValoresInsert(QString& prefijo, ListaCamposSQL& pares, bool reiniciar);

// Runs the non-blank entries of `lote` as "BEGIN TRANSACTION " CR CR + (CR + entry)... + CR on
// gDB(), then COMMIT; on any database error rolls everything back, writes an AUX_ERR row and,
// with `mostrarMensaje`, shows the collected errors. Out: `hayError`, `nroError` (the first
// error's native number, 0 when none; untouched when nothing ran), `script` (the transaction
// text), `textoError` ("<native> : <description>" CR LF per error; the description alone for an
// error without a native number, the data layer's own). With `ignorarDuplicado` (2627, 2601) or
// `ignorarClaveForanea` (547) the batch is still rolled back and recorded, but no message is
// shown and `textoError` is the first error's description alone. A batch whose wait for another
// program's lock the operator gave up was refused by no one: it writes no AUX_ERR row.
void GActualizarDatoScript(const QStringList& lote, bool& hayError, long& nroError, bool ignorarDuplicado,
                           bool ignorarClaveForanea, QString& script, QString& textoError,
                           bool mostrarMensaje);

// The statement rewritten for an Oracle connection (gDB().gConnString names Oracle): a lone
// "LEN" becomes "LENGTH"; "TOP n *" becomes "*" with " WHERE ROWNUM <= n" at the end. Unchanged
// on any other connection. Raises NumberedError 5 for a TOP without a "*" after its number.
QString AdaptarSQLOracle(const QString& sentencia);

} // namespace corvina
