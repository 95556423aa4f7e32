/*
 * Answers what journal entries need to know about fiscal years and entry numbers: whether a period
 * is open, whether dates fit, which number comes next and how numbers are written. Queries come
 * from the sql:: builders and are opened by abrir. mPeriodo, read from the settings at
 * construction, is the default period, and ValidaEstadoPeriodoActual can replace it for later
 * calls. Some methods let numbered errors reach the caller; those wrapped in conAvisoError run
 * their work as steps, where paso tells whether a step succeeded, and fall back on a result set
 * beforehand.
 */
#include "accounting/Lbc_Asiento.h"

#include "accounting/ApoyoAsiento.h"
#include "accounting/SentenciasAsiento.h"
#include "common/Configuracion.h"
#include "common/PasosConAviso.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/system/Dialogs.h"

#include <QCoreApplication>
#include <cmath>
#include <limits>

namespace corvina {

using namespace asiento;
namespace sql = asiento::sentencias;

namespace {

// EjercicioRango shows this text in a dialog, while ValidaEstadoPeriodoActual hands it back in
// `mensaje`.
const QString kSinEjercicios =
    QStringLiteral("No se han creado Ejercicios!!!") + QChar(13) +
    QStringLiteral("Para crear un Ejercicio debe hacerlo desde la configuración del sistema");

// The number a text begins with, which a statement writes as a whole number.
std::int64_t enteroInicial(const QString& texto, const QString& que)
{
    // "2024 x" gives 2024 and a text without a number gives 0, but "12.5" is refused with error
    // 13, because enteroSQL accepts whole numbers only.
    return enteroSQL(textoNumero(numeroInicial(texto)), que);
}

std::int32_t entero32(double v)
{
    // The checks come before the cast, which is undefined for values out of range. isfinite is
    // needed for NaN, which would pass both comparisons.
    const double r = std::nearbyint(v);
    if (!std::isfinite(r) || r < std::numeric_limits<std::int32_t>::min() ||
        r > std::numeric_limits<std::int32_t>::max())
        raiseError(ErrorNumber::Overflow);
    return static_cast<std::int32_t>(r);
}

} // namespace

// A blank or non-numeric PERIODO setting makes entero16 throw, so no object is created without a
// period.
Lbc_Asiento::Lbc_Asiento() : mPeriodo(entero16(Cfg(QStringLiteral("PERIODO")))) {}

// ---- Periods and fiscal years ---------------------------------------------------------------

void Lbc_Asiento::UltimoAjuste(QString& Fecha, QString& Periodo, ado::Value& NroAsiento)
{
    // The outputs are reset before the query, so "no adjustment yet" reads as two empty texts and
    // number 0, and values from an earlier call cannot survive an error.
    Fecha.clear();
    Periodo.clear();
    NroAsiento = ado::Value(0);
    ado::Recordset rs;
    abrir(sql::ultimoAjuste(mPeriodo), rs);
    if (rs.eof())
        return;
    const auto f = fechaDeValor(campo(rs, QStringLiteral("Fecha")));
    Fecha = f ? f->toString(QStringLiteral("dd/MM/yyyy")) : QString();
    Periodo = TextoCampo(campo(rs, QStringLiteral("Ajuste_Hasta")));
    NroAsiento = campo(rs, QStringLiteral("numero asiento"));
}

void Lbc_Asiento::EjercicioRango(QString& FhDesde, QString& FhHasta, const std::optional<QString>& Periodo)
{
    // A period that is not a whole number throws here, before the output texts are cleared.
    const std::int64_t periodo = Periodo ? enteroSQL(*Periodo, QStringLiteral("El período")) : mPeriodo;
    FhDesde.clear();
    FhHasta.clear();
    ado::Recordset rs;
    abrir(sql::ejercicio(periodo), rs);
    // Without a row for the period the user gets a message and the caller gets two empty texts.
    if (rs.eof()) {
        dialogs().message(kSinEjercicios, MsgStyle::OKOnly, QCoreApplication::applicationName());
        return;
    }
    const auto desde = fechaDeValor(campo(rs, QStringLiteral("Fecha DESDE")));
    const auto hasta = fechaDeValor(campo(rs, QStringLiteral("Fecha Hasta")));
    FhDesde = desde ? desde->toString(QStringLiteral("dd/MM/yyyy")) : QString();
    FhHasta = hasta ? hasta->toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// The outcome travels in `lHayError` and `mensaje`; the returned value carries nothing.
// `lHayError` is set but not cleared here, so the caller must pass it as false: if it comes in
// true, the operating range is not checked.
ado::Value Lbc_Asiento::FechaValidada(const QString& Campo, QString& mensaje, bool& lHayError)
{
    const std::optional<QDate> fecha = leerFecha(Campo);
    // An empty text also fails leerFecha, so it is tested first to get its own message.
    if (Campo.trimmed().isEmpty()) {
        lHayError = true;
        mensaje = QStringLiteral("Debe ingresar una fecha");
    } else if (!fecha) {
        lHayError = true;
        mensaje = QStringLiteral("La fecha ingresada no es correcta!!");
    }
    if (!lHayError) {
        // With `lHayError` still false neither branch above ran, so `fecha` holds a value. Both
        // limits count as inside the range, and a setting that forms no date raises error 13.
        const QDate desde = fechaDeTexto(Cfg(QStringLiteral("FECHAOPERDESDE")));
        const QDate hasta = fechaDeTexto(Cfg(QStringLiteral("FECHAOPERHASTA")));
        if (desde > *fecha || hasta < *fecha) {
            mensaje = QStringLiteral("La fecha ingresada No es una Fecha Operativa posible!");
            lHayError = true;
        }
    }
    return ado::Value();
}

// Walks the fiscal years to the row of mPeriodo and returns true when that year is neither closed
// nor cancelled and the row before it is not marked open. A refusal by these rules explains itself
// in `mensaje`; a failed read returns false and leaves `mensaje` as it was. The "previous year" is
// the preceding row, so the check depends on the order in which sql::ejercicios() returns them.
bool Lbc_Asiento::ValidaEstadoPeriodoActual(QString& mensaje, ado::Value* lCierre, ado::Value* lCancelacion,
                                            bool* lNoCreado, const QString& Periodo)
{
    bool resultado = false;
    conAvisoError(QStringLiteral("ValidaEstadoPeriodoActual"), [&](PasosConAviso& paso) {
        // The period given here stays in the object and becomes the default of later calls.
        if (!Periodo.isEmpty())
            paso([&] { mPeriodo = entero16(Periodo); });
        ado::Recordset rs;
        if (!paso([&] { abrir(sql::ejercicios(), rs); }))
            return;
        if (rs.eof()) {
            mensaje = kSinEjercicios;
            if (lNoCreado)
                *lNoCreado = true;
            return;
        }
        // A row whose period could not be read may be the current one: the walk then proves
        // nothing.
        bool filaIlegible = false;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            bool coincide = false;
            if (!paso([&] {
                    coincide = numeroInicial(TextoCampo(campo(rs, QStringLiteral("Periodo")))) == mPeriodo;
                })) {
                filaIlegible = true;
                continue;
            }
            if (!coincide)
                continue;
            ado::Value cerrado, cancelacion;
            // The two flags are read in separate steps, so one that fails does not keep the other
            // from reaching the caller. They are copied out before the checks, so the caller has
            // them even when the answer is false.
            const bool cerradoLeido = paso([&] {
                cerrado = campo(rs, QStringLiteral("Cerrado"));
                if (lCierre)
                    *lCierre = cerrado;
            });
            const bool cancelacionLeida = paso([&] {
                cancelacion = campo(rs, QStringLiteral("Cancelacion"));
                if (lCancelacion)
                    *lCancelacion = cancelacion;
            });
            // An unread flag must not pass for an open year, so the answer stays false.
            if (!cerradoLeido || !cancelacionLeida)
                return;
            // The case with both flags comes first; after the single checks it could not be
            // reached.
            if (verdadero(cerrado) && verdadero(cancelacion)) {
                mensaje = QStringLiteral("El Periodo tiene realizado el Cierre y la Cancelacion de saldos de "
                                         "cuentas de resultados");
                return;
            }
            if (verdadero(cerrado)) {
                mensaje = QStringLiteral("El Periodo tiene realizado el Cierre de libros contables ");
                return;
            }
            if (verdadero(cancelacion)) {
                mensaje = QStringLiteral(
                    "El Periodo tiene realizada la Cancelacion de saldos de cuentas de resultados");
                return;
            }
            // Moving the cursor back does not disturb the loop, because each path from here on
            // returns. On the first row this leads to bof, and there is no earlier year to check.
            rs.movePrevious();
            if (!rs.bof() && !rs.eof()) {
                bool anteriorAbierto = false;
                if (!paso([&] {
                        const ado::Value anterior = campo(rs, QStringLiteral("Cerrado"));
                        // Only an explicit false blocks the period; a Null in the previous year's
                        // flag lets it pass.
                        anteriorAbierto = !anterior.isNull() && !anterior.toBool();
                        if (anteriorAbierto)
                            mensaje = QStringLiteral("El Periodo anterior (") +
                                      TextoCampo(campo(rs, QStringLiteral("Periodo"))) +
                                      QStringLiteral(") no tiene realizado el cierre");
                    }))
                    return;
                if (anteriorAbierto)
                    return;
            }
            resultado = true;
            return;
        }
        resultado = !filaIlegible; // a period without a row may take entries
    });
    return resultado;
}

QDate Lbc_Asiento::FechaHastaUltimoPeriodo()
{
    // Day zero of OLE Automation dates, returned when there are no fiscal years or the last one's
    // end cannot be read.
    QDate resultado(1899, 12, 30);
    conAvisoError(QStringLiteral("FechaHastaUltimoPeriodo"), [&](PasosConAviso& paso) {
        ado::Recordset rs;
        if (!paso([&] { abrir(sql::ejercicios(), rs); }) || rs.eof())
            return;
        rs.moveLast();
        paso([&] {
            const auto hasta = fechaDeValor(campo(rs, QStringLiteral("Fecha Hasta")));
            // Throwing inside the step makes a Null end date fail like any other read, and the
            // default date stays.
            if (!hasta)
                throw NumberedError(94, QStringLiteral("Uso no válido de Null"));
            resultado = *hasta;
        });
    });
    return resultado;
}

// Returns false when either date lies within a recorded fiscal year, both ends included. With
// `lPeriodo` that period's own row is exempt, so a year can be checked without clashing with
// itself. For a year from 1/1/2024 to 31/12/2024, the date 31/12/2024 clashes and 1/1/2025 does
// not.
bool Lbc_Asiento::ValidaRangoFechaEjercicio(const QString& Fecha_Desde, const QString& Fecha_Hasta,
                                            const std::optional<QString>& lPeriodo)
{
    ado::Recordset rs;
    abrir(sql::ejercicios(), rs);
    const QDate fechas[] = {fechaDeTexto(Fecha_Desde), fechaDeTexto(Fecha_Hasta)};
    for (; !rs.eof(); rs.moveNext()) {
        const auto desde = fechaDeValor(campo(rs, QStringLiteral("Fecha DESDE")));
        const auto hasta = fechaDeValor(campo(rs, QStringLiteral("Fecha Hasta")));
        for (const QDate& f : fechas) {
            // A row with a missing start or end has no range to compare with and is passed over.
            if (!desde || !hasta || f < *desde || f > *hasta)
                continue;
            if (!lPeriodo)
                return false;
            if (numeroInicial(TextoCampo(campo(rs, QStringLiteral("Periodo")))) != numeroInicial(*lPeriodo))
                return false;
        }
    }
    return true;
}

bool Lbc_Asiento::EjercicioAnteriorCerrado(QString* QueEjercicio)
{
    QString porDefecto = QStringLiteral("-1");
    QString& ejercicio = QueEjercicio ? *QueEjercicio : porDefecto;
    // -1 stands for the current period. `ejercicio` refers to the caller's text when there is one,
    // so the period put in its place is also seen by the caller.
    if (numeroInicial(ejercicio) == -1)
        ejercicio = QString::number(mPeriodo);
    ado::Recordset rs;
    abrir(sql::ejerciciosAnteriores(enteroInicial(ejercicio, QStringLiteral("El ejercicio"))), rs);
    // The first fiscal year has no earlier one to wait for.
    if (rs.eof())
        return true;
    rs.moveLast();
    const ado::Value cierre = campo(rs, QStringLiteral("Cierre"));
    const ado::Value cerrado = campo(rs, QStringLiteral("Cerrado"));
    if (verdadero(cierre) || verdadero(cerrado))
        return true;
    // One true flag was enough above. With none true, a Null leaves the question open and raises
    // error 94, so false is returned only when both flags hold false.
    if (cierre.isNull() || cerrado.isNull())
        throw NumberedError(94, QStringLiteral("Uso no válido de Null"));
    return false;
}

bool Lbc_Asiento::ExistenMovFueraPeriodo(const QString& Periodo, const QString& NFecha_Desde,
                                         const QString& NFecha_Hasta)
{
    bool resultado = false;
    conAvisoError(QStringLiteral("ExistenMovFueraPeriodo"), [&](PasosConAviso& paso) {
        std::optional<QDate> desde, hasta;
        std::optional<std::int64_t> periodo;
        // Each argument is converted in its own step, so a wrong start date does not hide a wrong
        // end date or period. The query runs once all three are known.
        paso([&] { desde = fechaDeTexto(NFecha_Desde); });
        paso([&] { hasta = fechaDeTexto(NFecha_Hasta); });
        paso([&] { periodo = enteroInicial(Periodo, QStringLiteral("El período")); });
        if (!desde || !hasta || !periodo)
            return;
        ado::Recordset rs;
        // A false result also stands for a check that could not be made, since `resultado` changes
        // only after the query has opened.
        if (paso([&] { abrir(sql::movimientosFueraPeriodo(*periodo, *desde, *hasta), rs); }))
            resultado = !rs.eof();
    });
    return resultado;
}

std::int16_t Lbc_Asiento::UltimoDiaMes(const QString& Mes, const QString& Anio)
{
    // Tried from 31 down to 1: a month or year that forms no date ends the search with 0.
    for (int dia = 31; dia >= 1; --dia) {
        // For month 2 of 2023 the days 31, 30 and 29 form no date and 28 is returned. A two-digit
        // year follows the rule of leerFecha, so "24" means 2024.
        if (leerFecha(QString::number(dia) + QLatin1Char('/') + Mes.trimmed() + QLatin1Char('/') +
                      Anio.trimmed()))
            return static_cast<std::int16_t>(dia);
    }
    return 0;
}

// ---- Entry numbers --------------------------------------------------------------------------

std::int32_t Lbc_Asiento::UltimoNumeroAsiento(const QString& Mes, const std::optional<QString>& Tipo_Reg,
                                              const std::optional<QString>& Periodo)
{
    // A number that could not be read stays 0: never 1, which would number a second entry
    // like one already recorded.
    std::int32_t resultado = 0;
    // The result is the number for the next entry, not the last one used: a highest number of 41
    // gives 42.
    conAvisoError(QStringLiteral("UltimoNumeroAsiento"), [&](PasosConAviso& paso) {
        std::optional<std::int64_t> mes, periodo;
        // The month must be a whole number throughout, while for the period the number its text
        // begins with is enough.
        paso([&] { mes = enteroSQL(Mes, QStringLiteral("El mes operativo")); });
        paso([&] {
            periodo =
                Periodo ? enteroInicial(*Periodo, QStringLiteral("El período")) : std::int64_t(mPeriodo);
        });
        if (!mes || !periodo)
            return;
        ado::Recordset rs;
        if (!paso([&] {
                abrir(sql::ultimoNumeroAsiento(*mes, *periodo, Tipo_Reg.value_or(QString()).trimmed()), rs);
            }))
            return;
        paso([&] {
            // No row and a Null maximum mean the same: nothing is recorded yet, and numbering
            // starts at 1.
            const ado::Value maximo = rs.eof() ? ado::Value() : campo(rs, QStringLiteral("NRO_ASIENTO"));
            if (maximo.isNull()) {
                resultado = 1;
            } else if (maximo.isNumber()) {
                // Past 2147483647 entero32 raises overflow, the step fails and the result stays 0.
                resultado = entero32(maximo.toDouble() + 1);
            } else {
                // A stored number that is no number cannot be counted on: the addition fails.
                bool ok = false;
                const double v = maximo.toString().trimmed().toDouble(&ok);
                if (!ok)
                    raiseError(ErrorNumber::TypeMismatch, maximo.toString());
                resultado = entero32(v + 1);
            }
        });
    });
    return resultado;
}

QString Lbc_Asiento::FormatDisplayNroAsiento(const ado::Value& NroAsiento, const QDate& Fecha)
{
    double numero = 0;
    if (NroAsiento.isNumber()) {
        numero = NroAsiento.toDouble();
    } else {
        bool ok = false;
        numero = NroAsiento.toString().trimmed().toDouble(&ok);
        if (!ok)
            raiseError(ErrorNumber::TypeMismatch, NroAsiento.toString());
    }
    // The month comes from the date, not from the number: entry 123 dated in March gives
    // "03-0000123". Numbers over seven digits are kept whole.
    return conCeros(Fecha.month(), 2) + QLatin1Char('-') + conCeros(entero32(numero), 7);
}

QString Lbc_Asiento::FormatNroAsiento(const QString& Nro_Con_Formato)
{
    // Undoes the display form: "03-0000123" gives "123". The month is dropped, and a text without
    // a dash is read from its start.
    const int guion = Nro_Con_Formato.indexOf(QLatin1Char('-'));
    const QString resto = guion < 0 ? Nro_Con_Formato : Nro_Con_Formato.mid(guion + 1);
    return textoNumero(numeroInicial(resto));
}

QString Lbc_Asiento::FMTNroAsiento(const QString& NroAsiento)
{
    const QString sinGuiones = QuitarCaracteres(NroAsiento, QStringLiteral("-")).trimmed();
    // Two characters or fewer cannot hold both a two-digit month and a number, so the text goes
    // back unchanged, dashes included: "3-1" stays "3-1".
    if (sinGuiones.size() < 3)
        return NroAsiento;
    const auto numero = [](const QString& t) {
        return conCeros(static_cast<std::int64_t>(std::nearbyint(numeroInicial(t.trimmed()))), 7);
    };
    const int guion = NroAsiento.indexOf(QLatin1Char('-'));
    if (guion >= 0) {
        // Month and number are told apart by the dash: a one-digit month is padded, so that
        // "3-123" is month 03 and not month 31.
        const QString mes = NroAsiento.left(guion).trimmed().rightJustified(2, QLatin1Char('0'));
        // Dashes after the first are dropped from the number, so "3-1-23" gives "03-0000123".
        return mes + QLatin1Char('-') +
               numero(QuitarCaracteres(NroAsiento.mid(guion + 1), QStringLiteral("-")));
    }
    // Without a dash the first two characters are the month: "03123" gives "03-0000123".
    return sinGuiones.left(2).trimmed() + QLatin1Char('-') + numero(sinGuiones.mid(2));
}

ado::Value Lbc_Asiento::EliminaCarNroAsiento(const QString& QueAsiento, const std::optional<int>& Tipo,
                                             const std::optional<QString>& Char)
{
    const QString separador = Char.value_or(QStringLiteral("-"));
    QString resultado;
    if (!QueAsiento.isEmpty()) {
        // An empty separator would be found at position 0, so it is treated as not found and the
        // text stays whole.
        const int en = separador.isEmpty() ? -1 : int(QueAsiento.indexOf(separador, 0, Qt::CaseInsensitive));
        // Both sides lose their leading zeros before they are joined: "03-0000123" gives "3123".
        // Only the first separator splits the text.
        if (en >= 0)
            resultado = textoNumero(numeroInicial(QueAsiento.left(en))) +
                        textoNumero(numeroInicial(QueAsiento.mid(en + separador.size())));
        else
            resultado = QueAsiento;
    }
    // Types 2 and 3 ask for a number, so an empty text raises error 13 here and a value beyond 32
    // bits raises overflow. Without a type, or with another one, the text itself is returned.
    if (Tipo && (*Tipo == 2 || *Tipo == 3)) {
        bool ok = false;
        const double v = resultado.trimmed().toDouble(&ok);
        if (!ok)
            raiseError(ErrorNumber::TypeMismatch, resultado);
        return ado::Value(static_cast<std::int64_t>(entero32(v)));
    }
    return ado::Value(resultado);
}

} // namespace corvina
