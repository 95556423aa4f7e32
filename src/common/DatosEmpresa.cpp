/*
 * Works out the fiscal data a business unit presents and whether it withholds taxes, from the
 * unit's row and the settings read through Cfg. DatosEmpresaUnidad fills its outputs from the unit
 * first and from company-wide settings where they are still empty, then publishes the VAT
 * condition in two globals, the number coming from TextoAEntero16. The two agent questions share
 * agentePorUnidad, which looks up the switch of the user's unit, and differ in how the
 * company-wide switch counts.
 */
#include "common/DatosEmpresa.h"

#include "common/CfgMasUsadas.h"
#include "common/Configuracion.h"

#include "data/DB_Dll.h"
#include "platform/koranet/KoraUtil.h"

#include <cmath>
#include <limits>

namespace corvina {

// Rounding comes before the range test: "2.5" gives 2 and "3.5" gives 4, while "32767.5" rounds to
// 32768 and raises Overflow.
std::int16_t TextoAEntero16(const QString& texto)
{
    bool ok = false;
    const double numero = texto.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(numero))
        throw NumberedError(ErrorNumber::TypeMismatch, errorDescription(ErrorNumber::TypeMismatch));
    const double redondeado = std::nearbyint(numero); // halves to even under the default rounding mode
    // Compared as a double, because casting an out-of-range value to int16 is undefined.
    if (redondeado < std::numeric_limits<std::int16_t>::min() ||
        redondeado > std::numeric_limits<std::int16_t>::max())
        throw NumberedError(ErrorNumber::Overflow, errorDescription(ErrorNumber::Overflow));
    return static_cast<std::int16_t>(redondeado);
}

void DatosEmpresaUnidad(const QString& unidad, QString& razonSocial, QString& cuit, QString& inicio,
                        QString& iibb, QString& condIva, QString& pdv, QString& domicilio)
{
    if (!unidad.isEmpty()) {
        DB_Dll& db = gDB();
        ado::Recordset rs;
        if (db.ExisteCodigoEnTabla(QStringLiteral("v_ta_unidadNegocio"), unidad, QStringLiteral("codigo"), 4,
                                   &rs)) {
            razonSocial = TextoCampo(rs, QStringLiteral("razon_social"));
            cuit = TextoCampo(rs, QStringLiteral("Cuit"));
            const QString sufijo = unidad.trimmed();
            if (!cuit.isEmpty()) {
                // Trimming turns the " " that Cfg gives for a missing row into "", so the
                // company-wide fall-back below takes over. Code "   1" reads
                // "INICIO_ACTIVIDADES_UN_1".
                inicio = Cfg(QStringLiteral("INICIO_ACTIVIDADES_UN_") + sufijo).trimmed();
                iibb = Cfg(QStringLiteral("INGRESOS_BRUTOS_UN_") + sufijo).trimmed();
                condIva = Cfg(QStringLiteral("CONDICIONIVA_UN_") + sufijo).trimmed();
                domicilio = Cfg(QStringLiteral("DOMICILIO_UN_") + sufijo).trimmed();
            } else {
                // A unit without its own CUIT presents itself as the company.
                razonSocial.clear();
                inicio.clear();
                iibb.clear();
                condIva.clear();
                domicilio.clear();
            }
            // Outside the CUIT branch: a unit that presents itself as the company still keeps its
            // own point of sale.
            pdv = TextoCampo(rs, QStringLiteral("PDV")).trimmed();
        }
        db.CierraRecordset(rs);
    }

    // From here on an empty output means "not known for the unit". When no unit row was found, a
    // text the caller passed in is still there and is kept.
    if (razonSocial.isEmpty())
        razonSocial = Cfg(QStringLiteral("NOMBRE"));
    if (cuit.isEmpty())
        cuit = Cfg(QStringLiteral("cuit"));
    if (condIva.isEmpty())
        condIva = Cfg(QStringLiteral("CONDIVAEMPRESA"));
    if (inicio.isEmpty())
        inicio = Cfg(QStringLiteral("INICIOACTIVIDADES")).trimmed();
    if (iibb.isEmpty())
        iibb = Cfg(QStringLiteral("NROINGRESOSBRUTOS")).trimmed();
    if (domicilio.isEmpty()) {
        // "Belgrano", "120", "2" and "B" give "Belgrano 120  2 B". A part without a row adds its
        // own blank, which widens the gap.
        domicilio = Cfg(QStringLiteral("CALLE")) + QLatin1Char(' ') + Cfg(QStringLiteral("NUMERO")) +
                    QStringLiteral("  ") + Cfg(QStringLiteral("PISO")) + QLatin1Char(' ') +
                    Cfg(QStringLiteral("Departamento"));
    }

    gCondicionIvaEmpresa = condIva;
    // Last, because it throws when condIva is no number, as with a missing setting that reads " ";
    // the outputs are filled by then.
    gCondIvaEmpresa = TextoAEntero16(condIva);
}

namespace {

// Walks the per-unit switches: true at the row of the user's unit. `sinFilas` is the answer
// when no unit has its own switch.
bool agentePorUnidad(const QString& prefijo, bool sinFilas)
{
    DB_Dll& db = gDB();
    ado::Recordset rs;
    // In LIKE an underscore matches any character, so the loop compares the full key again.
    db.AbrirRecordset(QStringLiteral("SELECT * FROM TA_CONFIGURACION WHERE CLAVE LIKE '") + prefijo +
                          QStringLiteral("%' AND VALOR='SI'"),
                      rs, nullptr, 0, 1);
    if (!rs.isOpen())
        throw NumberedError(3704, QStringLiteral("No se pudieron leer los agentes de retención por unidad."));
    bool resultado = sinFilas;
    if (!rs.eof()) {
        // One switched-on row is enough to drop the default: with rows for units 1 and 3, unit 3
        // gets true and unit 2 gets false.
        resultado = false;
        const QString buscada = prefijo + gUNegocio.trimmed();
        for (; !rs.eof(); rs.moveNext()) {
            if (TextoCampo(rs, QStringLiteral("Clave")).trimmed().compare(buscada, Qt::CaseInsensitive) ==
                    0 &&
                TextoCampo(rs, QStringLiteral("Valor")).compare(QLatin1String("SI"), Qt::CaseInsensitive) ==
                    0) {
                resultado = true;
                break;
            }
        }
    }
    db.CierraRecordset(rs);
    return resultado;
}

// Compared untrimmed; a missing setting reads " " and counts as no.
bool esSi(const QString& valor)
{
    return valor.compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0;
}

} // namespace

bool EsAgenteRetPerc()
{
    if (!esSi(Cfg(QStringLiteral("AGENTEDERETENCION"))))
        return false;
    return agentePorUnidad(QStringLiteral("AGENTE_RETPERC_UN_"), true);
}

bool EsAgenteRetGan()
{
    // The company-wide switch is only the answer for when no unit has its own, so at "NO" a unit
    // whose switch is "SI" is still an agent.
    return agentePorUnidad(QStringLiteral("AGENTE_RETGAN_UN_"),
                           esSi(Cfg(QStringLiteral("AGENTEDERETENCIONGAN"))));
}

} // namespace corvina
