#include "common/Auditoria.h"

#include "common/ArmadoSQL.h"
#include "common/CfgMasUsadas.h"
#include "common/ErroresConexion.h"
#include "common/FechaServidor.h"
#include "platform/system/Clock.h"

#include "data/DB_Dll.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/KoraSistema.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/SqlLiteral.h"
#include "platform/koranet/ValueFormats.h"
#include "platform/system/AppInfo.h"
#include "platform/system/Dialogs.h"

#include <optional>

namespace corvina {

namespace {

QString comillas(const QString& texto)
{
    // A safe literal: list names and event texts come from outside and may hold apostrophes.
    return SQLValue(ado::Value(texto), QStringLiteral("'"));
}

// The database's reason when the row was not written.
std::optional<ado::Error> insertarAccion(const QString& TC, const QString& idComprobante,
                                         const QString& complemento, bool nuevo, bool modificado,
                                         const QString& evento, const QString& cuenta, bool error)
{
    QString tipoAccion = QStringLiteral("'B'");
    if (error)
        tipoAccion = QStringLiteral("'ER'");
    else if (nuevo)
        tipoAccion = QStringLiteral("'A'");
    else if (modificado)
        tipoAccion = QStringLiteral("'M'");

    const QString proceso =
        CortarTexto(AppInfo::exeName().trimmed() + QLatin1Char(' ') + gParametroAdicional, 255);

    gCamposSQL = ListaCamposSQL{
        {QStringLiteral("TC"), comillas(FmtCodigo(TC.trimmed(), 4))},
        {QStringLiteral("IdComprobante"), comillas(idComprobante)},
        // A number: written by the program from the value it reads, never pasted.
        {QStringLiteral("IdComplemento"), SQLValue(ado::Value(complemento), QStringLiteral("@"))},
        {QStringLiteral("Tipo_accion"), tipoAccion},
        // The server's date as an unambiguous literal, not regional text.
        {QStringLiteral("FECHAHORA"), SQLValue(ado::Value(FechaServidor()), QStringLiteral("'"))},
        {QStringLiteral("Usuario"), comillas(gUsuarioSistema)},
        {QStringLiteral("PC"), comillas(NombrePC())},
        {QStringLiteral("SYSTEMUSER"), comillas(CortarTexto(evento, 255).trimmed())},
        {QStringLiteral("Proceso"), comillas(proceso)},
        {QStringLiteral("ProcesoLote"), QStringLiteral("''")},
        {QStringLiteral("Cuenta"), comillas(CortarTexto(cuenta.trimmed(), 15).trimmed())},
    };
    QString sentencia = QStringLiteral(" INSERT INTO V_MV_CPTEACCIONES ");
    ArmarValoresInsert(sentencia, gCamposSQL, true);

    DB_Dll& db = gDB();
    DescartarErroresNuevos descartar(db.gCnn.errors());
    const ado::ErrorMark antes = db.gCnn.errors().mark();
    db.EjecutaConsultaSQL(sentencia);
    if (db.gCnn.errors().addedSince(antes))
        return db.gCnn.errors().firstSince(antes);
    return std::nullopt;
}

} // namespace

void RegistrarAccionComprobante(const QString& TC, const QString& idComprobante, QString& complemento,
                                bool nuevo, bool modificado, bool borrado, const QString& evento,
                                const QString& cuenta, bool error)
{
    (void)borrado; // a row that is neither new, changed nor an error is of kind B anyway
    if (complemento.isEmpty())
        complemento = QStringLiteral("0");
    // The audit row is a courtesy to whoever reads the log later: a value that cannot be written
    // (a complement out of range) costs the row, never the caller's work.
    std::optional<ado::Error> fallo;
    try {
        fallo = insertarAccion(TC, idComprobante, complemento, nuevo, modificado, evento, cuenta, error);
    } catch (const NumberedError&) {
    }
    gCamposSQL.clear();
    if (fallo && dialogs().unattended())
        dialogs().message(QStringLiteral("No se pudo escribir la fila de auditoria \"") +
                              CortarTexto(evento, 255).trimmed() + QStringLiteral("\" de '") + idComprobante +
                              QStringLiteral("' (V_MV_CPTEACCIONES): ") +
                              explainedError(*fallo, QString(), ErrorLayout::OneLine),
                          MsgStyle::OKOnly | MsgStyle::Exclamation, QStringLiteral("Auditoria"));
}

void RegistrarErrorAux(const QString& sql, QString& proceso, long error, const QString& descripcion)
{
    if (proceso.isEmpty())
        proceso = AppInfo::exeName();

    DB_Dll& db = gDB();
    // Every failure is ignored: no dialog, and nothing left in the errors list for the caller.
    SilenciarDialogos silencio(db);
    DescartarErroresNuevos descartar(db.gCnn.errors());

    ado::Recordset rs;
    db.AbrirRecordset(QStringLiteral("select  top 1 * from AUX_ERR  with(nolock) "), rs, nullptr, 2, 3);
    if (!rs.isOpen())
        return;
    if (rs.addNew()) {
        const auto asignar = [&rs](const QString& campo, const ado::Value& valor) {
            AsignarCampo(rs, campo, valor);
        };
        asignar(QStringLiteral("Proceso"), proceso);
        asignar(QStringLiteral("Fecha"), FormatearFecha(currentDateTime(), FormatoFechaHora()));
        asignar(QStringLiteral("Error"),
                ado::Value(static_cast<std::int64_t>(static_cast<std::int32_t>(error))));
        asignar(QStringLiteral("Descripcion"), CortarTexto(descripcion, 250));
        asignar(QStringLiteral("sql"), sql);
        asignar(QStringLiteral("PC"), NombrePC());
        asignar(QStringLiteral("Usuario"), gUsuarioSistema);
        rs.update();
    }
    db.CierraRecordset(rs);
}

} // namespace corvina
