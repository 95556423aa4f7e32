// The subdiary report work table: the only member of the journal-entry class that writes.
#include "accounting/ApoyoAsiento.h"
#include "accounting/CartelAsiento.h"
#include "accounting/Lbc_Asiento.h"
#include "accounting/SentenciasAsiento.h"
#include "common/PasosConAviso.h"
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/system/Dialogs.h"

#include <QCoreApplication>
#include <cmath>
#include <vector>

namespace corvina {

using namespace asiento;
namespace sql = asiento::sentencias;

namespace {

// Runs a statement on the connection; its first error is raised.
void ejecutar(ado::Connection& cnn, const QString& sentencia, const std::vector<ado::Value>& parametros = {})
{
    // Errors left over from an earlier statement are cleared first; otherwise the check below
    // would blame this one for them.
    cnn.errors().clear();
    cnn.execute(sentencia, nullptr, parametros);
    if (!cnn.errors().empty()) {
        const auto& e = cnn.errors().first();
        throw NumberedError(e.number, e.description);
    }
}

// Takes the number the text begins with and then passes it through the whole-number check, so the
// values are fit to be written unquoted in the line searches.
std::int64_t enteroDeTexto(const QString& texto, const QString& que)
{
    return enteroSQL(textoNumero(numeroInicial(texto)), que);
}

} // namespace

// Rebuilds the signed-in user's report rows: it deletes the old ones, walks the entries of the
// subdiary between the two dates and, for each, sets debit and credit lines side by side in shared
// rows. An empty Fecha_Desde is replaced in the caller's variable too.
void Lbc_Asiento::GeneraAuxiliarSubdiarios(QString& Fecha_Desde, const QString& Fecha_Hasta,
                                           const QString& TipoSub,
                                           const std::optional<ado::Value>& EsArchivoLegal)
{
    DB_Dll& db = gDB();
    ado::Connection& cnn = db.gCnn;
    CartelAsiento& cartel = cartelAsiento();
    // Abort on any step rolls the whole run back.
    PasosConAviso paso(QStringLiteral("GeneraAuxiliarSubdiarios"));
    bool cartelAbierto = false;
    bool cursorPuesto = false;
    // The banner and the wait cursor end with the run, whichever way it ends.
    const auto cerrarCartel = [&] {
        // Each flag says whether its part was really turned on, so this can run at any point and a
        // second call does nothing.
        if (cursorPuesto)
            cartel.cursorEspera(false);
        if (cartelAbierto)
            cartel.cerrar();
        cursorPuesto = cartelAbierto = false;
    };

    // A transaction that does not start is raised to the caller before the try block: there is
    // nothing to roll back and no banner to close. The fixed number and text serve when the
    // connection reports no error of its own.
    if (!cnn.beginTrans()) {
        const auto& errores = cnn.errors();
        throw NumberedError(errores.empty() ? 3704 : errores.first().number,
                            errores.empty() ? QStringLiteral("No se pudo iniciar la transacción")
                                            : errores.first().description);
    }
    try {
        // The delete is inside the transaction, so a rollback brings the user's previous report
        // back.
        paso([&] { ejecutar(cnn, sql::borraAuxiliar(gUsuarioSistema.trimmed())); });
        if (Fecha_Desde.trimmed().isEmpty())
            Fecha_Desde = QStringLiteral("01/01/1990");

        ado::Recordset asientos;
        paso([&] {
            abrir(sql::asientosSubdiario(TipoSub.trimmed(), fechaDeTexto(Fecha_Desde),
                                         fechaDeTexto(Fecha_Hasta)),
                  asientos);
        });
        // isOpen comes first because an ignored failure leaves the recordset closed. With no
        // entries, only the delete is committed and the user's table part stays empty.
        if (asientos.isOpen() && !asientos.eof()) {
            // Only a Boolean true selects the legal title; a numeric 1 does not. The flag changes
            // the banner title and nothing else.
            const bool legal = EsArchivoLegal && EsArchivoLegal->toBool() &&
                               std::holds_alternative<bool>(EsArchivoLegal->storage());
            const QString titulo = legal ? QStringLiteral("Archivo Legal de Información")
                                         : QStringLiteral("Generando Reporte de Subdiarios");
            cartel.inicio(titulo, true);
            cartelAbierto = true;
            cartel.cursorEspera(true);
            cursorPuesto = true;

            for (; !asientos.eof(); asientos.moveNext()) {
                const QString periodoTexto = TextoCampo(asientos.value(QStringLiteral("Periodo")));
                const QString mesTexto = TextoCampo(asientos.value(QStringLiteral("Mes_Operativo")));
                const QString numeroTexto = TextoCampo(asientos.value(QStringLiteral("numero asiento")));
                const auto entero = [](const QString& t) {
                    return static_cast<std::int64_t>(std::nearbyint(numeroInicial(t)));
                };
                // The progress text has the form month-number, 4 and 7 digits wide: month 3 and
                // entry 125 show as 0003-0000125.
                const QString linea2 =
                    conCeros(entero(mesTexto), 4) + QLatin1Char('-') + conCeros(entero(numeroTexto), 7);
                // A true answer from the banner leads to the abort question. The banner gives up
                // its place on top first, so it does not cover the dialog.
                if (cartel.mostrar(QStringLiteral("Generando el Reporte"), linea2)) {
                    cartel.siempreVisible(false);
                    const int r = dialogs().message(QStringLiteral("¿Realmente desea abortar el proceso?"),
                                                    MsgStyle::YesNo | MsgStyle::Question,
                                                    QCoreApplication::applicationName());
                    // Yes only leaves the loop over the entries: the rows added so far are still
                    // committed below. This differs from abandoning a failed step, which rolls
                    // everything back.
                    if (r == AnswerYes)
                        break;
                    cartel.cerrar();
                    cartel.inicio(titulo, true);
                    cartel.mostrar(QStringLiteral("Generando el Reporte "), linea2);
                    cartel.siempreVisible(true);
                }

                ado::Recordset debe, haber;
                // Both sides are opened in one step, so Retry repeats the two together and an
                // ignored failure skips the whole entry rather than writing half of it.
                const bool abiertas = paso([&] {
                    const std::int64_t numero =
                        enteroDeTexto(numeroTexto, QStringLiteral("El número de asiento"));
                    const std::int64_t mes = enteroDeTexto(mesTexto, QStringLiteral("El mes operativo"));
                    const std::int64_t periodo = enteroDeTexto(periodoTexto, QStringLiteral("El período"));
                    abrir(sql::lineasAsiento(TipoSub.trimmed(), numero, mes, periodo, QLatin1Char('D')),
                          debe);
                    abrir(sql::lineasAsiento(TipoSub.trimmed(), numero, mes, periodo, QLatin1Char('H')),
                          haber);
                });
                if (!abiertas)
                    continue;
                // The side with more lines leads, so each of its lines gets a row and none of the
                // other side is lost. With 1 debit and 3 credits, the credits lead: the first row
                // holds both sides and the next two have no debit. On a tie the debit leads. This
                // depends on recordCount giving real counts.
                const bool debeGuia = debe.recordCount() >= haber.recordCount();
                ado::Recordset& guia = debeGuia ? debe : haber;
                ado::Recordset& otra = debeGuia ? haber : debe;
                if (!otra.eof())
                    otra.moveFirst();
                for (guia.moveFirst(); !guia.eof(); guia.moveNext()) {
                    // Each row is a step of its own. Ignoring a failed one loses that row only,
                    // and since both sides move forward outside the step, the later pairs stay
                    // aligned.
                    paso([&] {
                        const auto lado = [&](const ado::Recordset& rs) {
                            const QString cuenta = TextoCampo(rs.value(QStringLiteral("Cuenta")));
                            // The account's description is looked up for each line and stored in
                            // the row as text.
                            const QString descripcion = db.DatosTabla(
                                QStringLiteral("MA_CUENTAS"), cuenta, QStringLiteral("DESCRIPCION"),
                                QStringLiteral("CODIGO"), 8, QString(), true, false);
                            return std::vector<ado::Value>{ado::Value(cuenta), ado::Value(descripcion),
                                                           rs.value(QStringLiteral("Importe"))};
                        };
                        std::vector<ado::Value> propio = lado(guia);
                        // Three Nulls stand for account, description and amount once the shorter
                        // side has run out.
                        std::vector<ado::Value> pareja(3, ado::Value());
                        if (!otra.eof())
                            pareja = lado(otra);
                        const auto fecha = fechaDeValor(guia.value(QStringLiteral("Fecha")));
                        // The date is stored as text. A leading debit line gives the field's own
                        // text; a leading credit line gives dd/MM/yy, such as 05/03/24, or an
                        // empty text when there is no date.
                        const QString fechaTexto =
                            debeGuia ? TextoCampo(guia.value(QStringLiteral("Fecha")))
                                     : (fecha ? fecha->toString(QStringLiteral("dd/MM/yy")) : QString());
                        // Undoes the choice of leader, so debit values go to the debit columns
                        // whichever side led.
                        const std::vector<ado::Value>& d = debeGuia ? propio : pareja;
                        const std::vector<ado::Value>& h = debeGuia ? pareja : propio;
                        // The values are matched to the statement by position, so their order must
                        // follow agregaAuxiliar. Voucher type, branch, number, letter and detail
                        // come from the leading line; the paired line gives only its account,
                        // description and amount.
                        ejecutar(cnn, sql::agregaAuxiliar(),
                                 {ado::Value(gUsuarioSistema),
                                  ado::Value(static_cast<std::int64_t>(numeroInicial(periodoTexto))),
                                  ado::Value(static_cast<std::int64_t>(numeroInicial(mesTexto))),
                                  guia.value(QStringLiteral("numero asiento")), ado::Value(fechaTexto),
                                  ado::Value(TextoCampo(guia.value(QStringLiteral("TC")))),
                                  ado::Value(TextoCampo(guia.value(QStringLiteral("Sucursal")))),
                                  ado::Value(TextoCampo(guia.value(QStringLiteral("Numero")))),
                                  ado::Value(TextoCampo(guia.value(QStringLiteral("Letra")))),
                                  guia.value(QStringLiteral("CabImporte")), d[0], d[1], d[2], h[0], h[1],
                                  h[2], ado::Value(TextoCampo(guia.value(QStringLiteral("Detalle"))))});
                    });
                    // The shorter side may already be at its end, and moving past it must be
                    // avoided.
                    if (!otra.eof())
                        otra.moveNext();
                }
            }
        }
        // The banner and wait cursor go before the commit, so an error dialog from it is not shown
        // behind them.
        cerrarCartel();
        paso([&] {
            // commitTrans reports failure through its result; raising it here turns it into a
            // failed step, which gives the operator the chance to retry.
            if (!cnn.commitTrans())
                throw NumberedError(cnn.errors().empty() ? 3704 : cnn.errors().first().number,
                                    cnn.errors().empty()
                                        ? QStringLiteral("No se pudo confirmar la transacción")
                                        : cnn.errors().first().description);
        });
    } catch (const RutinaAbandonada&) {
        // Reached when the operator abandons a step: the user's rows go back to what they were
        // before the call, and no error is passed on to the caller.
        cnn.rollbackTrans();
        cerrarCartel();
    }
}

} // namespace corvina
