/*
 * The statements here go through the one shared connection behind gDB(), whose errors list
 * outlives each call. A query that stays closed leaves abrir as an exception, so the code after it
 * can read bof and eof directly, whereas ejecutarConAviso answers with its result and a dialog.
 * The other functions turn values into text or literals, or wrap one step with its error handling.
 */
#include "masterdata/AccesoMaestros.h"

#include "common/PasosConAviso.h"
#include "data/DB_Dll.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/NumberedError.h"
#include "platform/koranet/SqlLiteral.h"
#include "platform/system/AppInfo.h"
#include "platform/system/Dialogs.h"

#include <QRegularExpression>

namespace corvina::maestros {

namespace {
constexpr long kObjetoCerrado = 3704;
}

void abrir(const QString& sql, ado::Recordset& rs, bool soloLectura)
{
    gDB().AbrirRecordset(sql, rs, nullptr, soloLectura ? 0 : 2, soloLectura ? 1 : 3, -1, true);
    if (!rs.isOpen())
        throw NumberedError(kObjetoCerrado,
                            QStringLiteral("No se permite esta operación si el objeto está cerrado."));
}

bool hayFila(const ado::Recordset& rs)
{
    return rs.isOpen() && !rs.bof() && !rs.eof();
}

bool ejecutarConAviso(const QString& sql)
{
    DB_Dll& db = gDB();
    db.gCnn.errors().clear();
    db.EjecutaConsultaSQL(sql);
    if (db.gCnn.errors().empty())
        return true;
    dialogs().message(explainedError(db.gCnn.errors().first()), MsgStyle::OKOnly, AppInfo::exeName());
    return false;
}

QString literal(const QString& texto)
{
    return SQLValue(ado::Value(texto), QStringLiteral("'"));
}

bool pasoProtegido(const std::function<void()>& paso, const std::function<int(const ErrorInfo&)>& aviso)
{
    // The lambda holds aviso by reference, which works because pasos does not outlive this call.
    // Exceptions other than RutinaAbandonada that leave pasos go on to the caller.
    PasosConAviso pasos([&aviso](const NumberedError& e) { return aviso(e.info()); });
    try {
        pasos(paso);
        return true;
    } catch (const RutinaAbandonada&) {
        return false;
    }
}

bool esNumero(const QString& texto)
{
    // "12.", ".5" and " -3e2 " match; "." and "1,5" do not, so only a point counts as the decimal
    // sign.
    static const QRegularExpression numero(
        QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    return numero.match(texto).hasMatch();
}

QString campo(const ado::Recordset& rs, const QString& nombre)
{
    return TextoCampo(rs, nombre);
}

} // namespace corvina::maestros
