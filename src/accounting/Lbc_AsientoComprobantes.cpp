// Voucher rules (books, letters, duplicates) and subdiary checks of the journal-entry class.
#include "accounting/ApoyoAsiento.h"
#include "accounting/Lbc_Asiento.h"
#include "accounting/SentenciasAsiento.h"
#include "common/Configuracion.h"
#include "common/PasosConAviso.h"
#include "data/DB_Dll.h"
#include "masterdata/NivelesCuentas.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/system/Dialogs.h"

#include <QCoreApplication>
#include <cmath>

namespace corvina {

using namespace asiento;
namespace sql = asiento::sentencias;

namespace {

// The letters a voucher book can carry. DatosComprobante also uses the accepted letter as a prefix
// of column names, so a new letter here needs its own set of columns in the book table.
const QString kLetras = QStringLiteral("ABCXEMR");

// Brings a voucher type to the width of 4 used by the searches on books, types and duplicates. The
// two ExisteEnMVAsientos searches pass the trimmed type instead, so the forms are not
// interchangeable.
QString codigoTC(const QString& tc)
{
    return FmtCodigo(tc.trimmed(), 4);
}

// The number a field's text begins with; a Null numbering column is an error, as it was for
// the family's programs.
double numeroDeCampo(const ado::Value& v)
{
    // Raising here keeps a missing number apart from a stored 0: ComprobanteEntrada reads 0 as
    // "not numbered", while a Null leaves the letter without a verdict.
    if (v.isNull())
        throw NumberedError(94, QStringLiteral("Uso no válido de Null"));
    return numeroInicial(TextoCampo(v));
}

} // namespace

// Looks up the next-voucher defaults of a type in its book. L is input and output: it names the
// columns to read, so "A" reads A_SUC_DEFAULT and A_ULTIMO_NRO, and it is cleared when no book
// exists.
void Lbc_Asiento::DatosComprobante(QString TC, QString& Suc, QString& Nro, QString& L, const QString& Uneg)
{
    // The empty letter needs its own test because every string contains the empty string. This
    // return comes before any query and leaves Suc, Nro, L and gTalonario as they were.
    if (!kLetras.contains(L, Qt::CaseInsensitive) || L.isEmpty())
        return;
    conAvisoError(QStringLiteral("DatosComprobante"), [&](PasosConAviso& paso) {
        const QString codigo = codigoTC(TC);
        ado::Recordset rs;
        // A book list that could not be read is not an empty one: nothing is cleared.
        if (!paso([&] {
                abrir(sql::librosComprobante(
                          codigo, Uneg.isEmpty() ? std::nullopt : std::optional<QString>(FmtCodigo(Uneg, 4))),
                      rs);
            }))
            return;
        // A business unit without a book of its own falls back to the search without a unit.
        // Without Uneg the first search already was that one, so it is not repeated.
        if (rs.eof() && !Uneg.isEmpty() &&
            !paso([&] { abrir(sql::librosComprobante(codigo, std::nullopt), rs); }))
            return;
        if (rs.eof()) {
            Suc.clear();
            Nro.clear();
            L.clear();
            gTalonario = 0;
            return;
        }
        const QString x = L.trimmed();
        // nearbyint rounds halves to the even neighbour in the default rounding mode: 12.5 gives
        // 12 and 13.5 gives 14.
        const auto entero = [](double v) { return static_cast<std::int64_t>(std::nearbyint(v)); };
        // The branch, the last number and the book number are separate steps, so ignoring a
        // failure in one still lets the others be filled; the failed one keeps its former value.
        paso([&] {
            Suc =
                conCeros(entero(numeroInicial(TextoCampo(campo(rs, x + QStringLiteral("_SUC_DEFAULT"))))), 4);
        });
        paso([&] {
            Nro =
                conCeros(entero(numeroInicial(TextoCampo(campo(rs, x + QStringLiteral("_ULTIMO_NRO"))))), 8);
        });
        L = x;
        paso([&] {
            gTalonario =
                entero16(textoNumero(numeroInicial(TextoCampo(campo(rs, QStringLiteral("Talonario"))))));
        });
    });
}

// The company's own tax condition decides first. Unless CONDIVA is 1 the client does not matter: a
// blank setting gives "Z" and any other gives "C". With CONDIVA at 1, a client condition of 2
// gives "A" and one of 3 gives "B".
QString Lbc_Asiento::DeterminaLetra(const QString& COND_IVA_CLIEN)
{
    if (numeroInicial(Cfg(QStringLiteral("CONDIVA"))) != 1)
        return Cfg(QStringLiteral("CONDIVA")).trimmed().isEmpty() ? QStringLiteral("Z") : QStringLiteral("C");
    return numeroInicial(COND_IVA_CLIEN) > 2 ? QStringLiteral("B") : QStringLiteral("A");
}

// Returns true when the voucher is free to use. For one already registered it either reports the
// entry that holds it or offers the next number, depending on the type's ModificaNumeracion value.
// Numero can therefore come back changed together with a true result, and callers must use the
// returned value.
bool Lbc_Asiento::ValidaComprobante(QString TC, QString Sucursal, QString& Numero, QString Letra,
                                    QString& mensaje, QString* MesOP, QString* NroAsiento, QString* FechaAsto,
                                    const QString& Cuenta, QString* PeriodoModif)
{
    // Kept so that refusing the proposed number gives the caller back the one it passed in.
    const QString numeroRecibido = Numero;
    try {
        DB_Dll& db = gDB();
        const QString subdiario =
            db.DatosTabla(QStringLiteral("MA_SUBDIARIOSCOMPROBANTES"), TC, QStringLiteral("SUBDIARIO"),
                          QStringLiteral("TC"), 8, QString(), true, false);
        // The date tried first: a date text becomes a literal of the day; anything else
        // (an empty text included) matches no line.
        const QString fechaTexto = FechaAsto ? *FechaAsto : QString();
        const auto fecha = leerFecha(fechaTexto);
        const QString literalFecha = fecha ? fechaSQL(*fecha) : QStringLiteral("''");
        const QString codigo = codigoTC(TC);
        ado::Recordset rs;
        // Up to three searches run in order and the first that finds a line wins, so the data
        // reported below come from the earliest match. The voucher counts as free only when all
        // three find nothing.
        for (int busqueda = 1; busqueda <= 3; ++busqueda) {
            abrir(sql::buscaComprobante(busqueda, subdiario, codigo, Sucursal, Numero, Letra.trimmed(),
                                        literalFecha, Cuenta),
                  rs);
            if (!rs.eof())
                break;
        }
        if (rs.eof())
            return true;

        const QString regla =
            db.DatosTabla(QStringLiteral("TA_COMPROBANTES"), TC, QStringLiteral("ModificaNumeracion"),
                          QStringLiteral("Codigo"), 8, QString(), true, false)
                .toUpper();
        // Only an explicit false, in one of these three spellings, leads to a new number being
        // offered. Any other value, an empty one included, takes the branch that reports the
        // existing entry.
        if (regla != u"FALSO" && regla != u"FALSE" && regla != u"0") {
            const QString mes = TextoCampo(campo(rs, QStringLiteral("Mes_Operativo")));
            const QString numeroAsiento = TextoCampo(campo(rs, QStringLiteral("NUMERO ASIENTO")));
            // The optional outputs are written only in this branch, so callers should read them
            // only after a false result that came from here. FechaAsto serves both ways: its text
            // was the search date above, and it now receives the date of the entry found.
            if (MesOP)
                *MesOP = mes;
            if (NroAsiento)
                *NroAsiento = numeroAsiento;
            if (PeriodoModif)
                *PeriodoModif = TextoCampo(campo(rs, QStringLiteral("PERIODO")));
            if (FechaAsto)
                *FechaAsto = TextoCampo(campo(rs, QStringLiteral("Fecha")));
            mensaje = QStringLiteral("Comprobante registrado en el Asiento ") + mes + QLatin1Char('-') +
                      numeroAsiento;
            const QString tipoReg = TextoCampo(campo(rs, QStringLiteral("Tipo_Reg")));
            if (!tipoReg.trimmed().isEmpty())
                mensaje += QStringLiteral("\r\n Para el subdiario: ") + tipoReg;
            return false;
        }
        // The recordset is released before the dialog waits for the operator and before the call
        // below opens its own.
        rs.close();
        // Works on the numeric value, so leading zeros are not kept: "00000123" becomes 124. The
        // dialog text gets its layout from FormatoNroComprobante.
        Numero = textoNumero(numeroInicial(Numero) + 1);
        const int respuesta =
            dialogs().message(QStringLiteral("El Comprobante Duplicado, el nuevo numero es: ") +
                                  FormatoNroComprobante(Sucursal, Numero, Letra),
                              MsgStyle::YesNo | MsgStyle::Exclamation, QStringLiteral("Atencion"));
        // The proposed number is checked again from the start, since it may be taken too; each
        // further duplicate asks again. This inner call gets no date, account or output pointers.
        // Each level restores the number it was itself called with, so accepting 11 and then
        // refusing 12 leaves 11.
        if (respuesta == AnswerYes)
            return ValidaComprobante(TC, Sucursal, Numero, Letra, mensaje);
        Numero = numeroRecibido;
        mensaje = QStringLiteral("Comprobante duplicado");
        return false;
    } catch (const NumberedError& e) {
        // A failed reading answers false: the voucher has not been shown to be free. There is no
        // Retry here, only the message.
        dialogs().message(explainedError(e.info()), MsgStyle::OKOnly, QCoreApplication::applicationName());
        return false;
    }
}

// Tells incoming vouchers from outgoing ones. The two fixed lists settle the known types without
// touching the database; any other type is judged by its numbering, and one without numbers of our
// own counts as incoming. An unknown type, or one that could not be read, gives false.
bool Lbc_Asiento::ComprobanteEntrada(const QString& TC)
{
    static const QStringList entrada = {QStringLiteral("FCC"), QStringLiteral("NDC"), QStringLiteral("NCC"),
                                        QStringLiteral("FPC"), QStringLiteral("NCCP")};
    static const QStringList salida = {QStringLiteral("FC"),  QStringLiteral("ND"),   QStringLiteral("NC"),
                                       QStringLiteral("FP"),  QStringLiteral("NCFP"), QStringLiteral("CBFP"),
                                       QStringLiteral("PGFP")};
    if (entrada.contains(TC, Qt::CaseInsensitive))
        return true;
    if (salida.contains(TC, Qt::CaseInsensitive))
        return false;
    bool resultado = false;
    conAvisoError(QStringLiteral("ComprobanteEntrada"), [&](PasosConAviso& paso) {
        ado::Recordset rs;
        if (!paso([&] { abrir(sql::tipoComprobante(codigoTC(TC)), rs); }) || rs.eof())
            return;
        QString letras;
        if (!paso([&] { letras = TextoCampo(campo(rs, QStringLiteral("Letras"))).trimmed(); }))
            return;
        // Each letter's verdict replaces the one before: the last letter decides. A letter whose
        // numbering could not be read gives no verdict.
        for (const QChar x : letras) {
            const QString l(x);
            paso([&] {
                // For letters "AB", with A all zeros and B's last number at 57, A sets true and B
                // then sets false, so the answer is false. The tests stop at the first positive
                // number, so a Null in a later column matters only when the earlier ones are not
                // positive.
                const bool numerada = numeroDeCampo(campo(rs, l + QStringLiteral("_ULTIMO_NRO"))) > 0 ||
                                      numeroDeCampo(campo(rs, l + QStringLiteral("_NRO_DESDE"))) > 0 ||
                                      numeroDeCampo(campo(rs, l + QStringLiteral("_NRO_HASTA"))) > 0;
                resultado = !numerada;
            });
        }
    });
    return resultado;
}

// Looks for the voucher's lines with an entry number and operating month as part of the search,
// and with the period and supplier when a supplier is given. A false result stands both for "no
// lines" and for a search that could not be made.
bool Lbc_Asiento::ExisteEnMVAsientos2(const QString& TC, const QString& Suc, const QString& Nro,
                                      const QString& L, const ado::Value& /*TipoReg: not part of the search*/,
                                      const QString& NroAsiento, const QString& MesOP, const QString& Periodo,
                                      const std::optional<ado::Value>& Proveedor, ado::Recordset* lrcsaux)
{
    bool resultado = false;
    ado::Recordset propio;
    // The search opens straight into the caller's recordset when there is one, and it stays open
    // so the caller can read the lines. The local one ends with this call.
    ado::Recordset& rs = lrcsaux ? *lrcsaux : propio;
    conAvisoError(QStringLiteral("ExisteEnMVAsientos2"), [&](PasosConAviso& paso) {
        // Empty optionals mark values that failed the whole-number check, which keeps them apart
        // from a real 0.
        std::optional<std::int64_t> numero, mes, periodo;
        std::optional<QString> proveedor;
        // Number and month are checked in separate steps and tested together further down, so
        // ignoring the first error still lets the second be reported.
        paso([&] { numero = enteroSQL(NroAsiento, QStringLiteral("El número de asiento")); });
        paso([&] { mes = enteroSQL(MesOP, QStringLiteral("El mes operativo")); });
        if (Proveedor) {
            // The period takes part only together with a supplier. Without one, Periodo is not
            // even checked, so its text may be empty.
            if (!paso([&] { periodo = enteroSQL(Periodo, QStringLiteral("El período")); }))
                return;
            proveedor = TextoCampo(*Proveedor).trimmed();
        }
        if (!numero || !mes)
            return;
        if (paso([&] {
                abrir(sql::lineasComprobante2(TC.trimmed(), Suc, Nro, L.trimmed(), *numero, periodo, *mes,
                                              proveedor),
                      rs);
            }))
            resultado = !rs.eof();
    });
    return resultado;
}

// The same search without an entry, month or period: it finds the voucher wherever it is
// registered. As above, false also covers a failed search, and lrcsaux is left open with the
// lines.
bool Lbc_Asiento::ExisteEnMVAsientos(const QString& TC, const QString& Suc, const QString& Nro,
                                     const QString& L, const std::optional<ado::Value>& Proveedor,
                                     ado::Recordset* lrcsaux)
{
    bool resultado = false;
    ado::Recordset propio;
    ado::Recordset& rs = lrcsaux ? *lrcsaux : propio;
    conAvisoError(QStringLiteral("ExisteEnMVAsientos"), [&](PasosConAviso& paso) {
        std::optional<QString> proveedor;
        if (Proveedor)
            proveedor = TextoCampo(*Proveedor).trimmed();
        if (paso([&] { abrir(sql::lineasComprobante(TC.trimmed(), Suc, Nro, L.trimmed(), proveedor), rs); }))
            resultado = !rs.eof();
    });
    return resultado;
}

// ---- Subdiaries -----------------------------------------------------------------------------

bool Lbc_Asiento::ValidaFechaSubdiario(const QString& Fecha, const QString& Subdiario)
{
    // True means the date is open for the subdiary. The date is refused when a control row of the
    // current period that is not annulled covers it. There is no error dialog here: a failure is
    // raised to the caller.
    ado::Recordset rs;
    abrir(sql::controlesSubdiario(Subdiario.trimmed(), mPeriodo), rs);
    // With no control rows the answer is given before Fecha is parsed, so its text is not checked
    // in that case.
    if (rs.eof())
        return true;
    const QDate fecha = fechaDeTexto(Fecha);
    for (; !rs.eof(); rs.moveNext()) {
        const auto desde = fechaDeValor(campo(rs, QStringLiteral("Fecha_Desde")));
        const auto hasta = fechaDeValor(campo(rs, QStringLiteral("Fecha_Hasta")));
        const ado::Value anulado = campo(rs, QStringLiteral("Anulado"));
        // Both ends belong to the range: a live row from 01/03 to 31/03 refuses 31/03 and lets
        // 01/04 through. A row with a missing date or a Null mark does not refuse anything.
        if (desde && hasta && !anulado.isNull() && *desde <= fecha && *hasta >= fecha && !anulado.toBool())
            return false;
    }
    return true;
}

bool Lbc_Asiento::ValidaSubdiarioTC(const QString& Subdiario, const QString& TC)
{
    bool resultado = false;
    conAvisoError(QStringLiteral("ValidaSubdiarioTC"), [&](PasosConAviso& paso) {
        ado::Recordset rs;
        if (!paso([&] { abrir(sql::comprobantesSubdiario(Subdiario.trimmed()), rs); }))
            return;
        for (; !rs.eof(); rs.moveNext()) {
            // A row whose type could not be read does not match.
            paso([&] {
                resultado = TextoCampo(campo(rs, QStringLiteral("TC")))
                                .trimmed()
                                .compare(TC.trimmed(), Qt::CaseInsensitive) == 0;
            });
            // The search must stop at the match, because the next row's comparison would overwrite
            // the result.
            if (resultado)
                return;
        }
    });
    return resultado;
}

// Takes the written form month-number and splits it at the first hyphen: "3-125" asks for entry
// 125 of month 3 in the current period.
bool Lbc_Asiento::AsientoResumenAnulado(const QString& Subdiario, const QString& NroAsiento_ConFomato)
{
    bool resultado = false;
    conAvisoError(QStringLiteral("AsientoResumenAnulado"), [&](PasosConAviso& paso) {
        const int guion = NroAsiento_ConFomato.indexOf(QLatin1Char('-'));
        std::optional<std::int64_t> mes, id;
        paso([&] {
            // In Qt, left(-1) returns the whole text, so without this test "125" would serve as
            // both the month and the number.
            if (guion < 0)
                throw NumberedError(
                    ErrorNumber::InvalidArgument,
                    QStringLiteral("El número de asiento no tiene la forma mes-número: \"%1\"")
                        .arg(NroAsiento_ConFomato));
            mes = enteroSQL(NroAsiento_ConFomato.left(guion), QStringLiteral("El mes del asiento"));
        });
        paso([&] {
            id = enteroSQL(NroAsiento_ConFomato.mid(guion + 1), QStringLiteral("El número de asiento"));
        });
        // Without its month the entry cannot be asked for.
        if (!mes || !id)
            return;
        ado::Recordset rs;
        if (!paso([&] { abrir(sql::asientoResumen(Subdiario.trimmed(), *id, *mes, mPeriodo), rs); }) ||
            rs.eof())
            return;
        bool anulado = false;
        paso([&] { anulado = verdadero(campo(rs, QStringLiteral("Anulado"))); });
        if (anulado) {
            // A true result always comes with this message already shown, so the caller need not
            // tell the operator again.
            dialogs().message(QStringLiteral("Este Asiento Resumen ya fue Contrasentado!!!"),
                              MsgStyle::OKOnly | MsgStyle::Critical, QCoreApplication::applicationName());
            resultado = true;
        }
    });
    return resultado;
}

// True as soon as one subdiary row exists for the type; a failed reading leaves it false.
bool Lbc_Asiento::ValidaTCRegistraciones(const QString& Tipo)
{
    bool resultado = false;
    conAvisoError(QStringLiteral("ValidaTCRegistraciones"), [&](PasosConAviso& paso) {
        ado::Recordset rs;
        if (paso([&] { abrir(sql::subdiariosDeTipo(Tipo.trimmed()), rs); }))
            resultado = !rs.eof();
    });
    return resultado;
}

} // namespace corvina
