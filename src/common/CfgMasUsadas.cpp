/*
 * Loads the shared settings into program-wide variables in one pass at start-up. CfgMasUsadas
 * first preloads the configuration cache, then reads the settings by key through small converters
 * for yes/no texts, 16-bit numbers and colours. Reads run inside separate steps, so a
 * NumberedError in one costs that step and the variable keeps the value it had. Order matters in
 * places: the user's row refines a setting read before it, and the business unit it yields is
 * needed later for the company data.
 */
#include "common/CfgMasUsadas.h"

#include "common/Configuracion.h"
#include "common/DatosEmpresa.h"

#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/SqlLiteral.h"
#include "platform/koranet/ValueFormats.h"

#include <cmath>
#include <functional>
#include <limits>

namespace corvina {

namespace {

// Keys are plain Latin-1 literals, converted here so that the steps below can stay one line each.
QString leer(const char* clave)
{
    return Cfg(QString::fromLatin1(clave));
}

// True for "SI", "si" or "Si" and for nothing else, so an empty setting counts as no. The text is
// compared untrimmed; callers that want to accept surrounding blanks trim it first.
bool igualSi(const QString& valor)
{
    return valor.compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0;
}

// "not empty, not NO"
bool noVacioNiNo(const QString& valor)
{
    return !(valor.trimmed().isEmpty() || valor.compare(QLatin1String("NO"), Qt::CaseInsensitive) == 0);
}

// The leading number of the text, rounded halves to even to 16 bits; out of range leaves the
// variable as it was.
void leerNumero16(const QString& valor, std::int16_t& destino)
{
    // Halves go to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives
    // 4. The range is tested on the double, before the cast, because casting an out-of-range
    // double to an integer is undefined; 40000 therefore leaves `destino` alone.
    const double redondeado = std::nearbyint(Val(valor));
    if (redondeado >= std::numeric_limits<std::int16_t>::min() &&
        redondeado <= std::numeric_limits<std::int16_t>::max())
        destino = static_cast<std::int16_t>(redondeado);
}

// Reads a colour through the money conversion and rounds it to a whole number. Unlike
// leerNumero16, a value outside 32 bits raises Overflow, which ends the whole colour step.
std::int32_t comoColor(const QString& valor)
{
    const double redondeado = std::nearbyint(TextoAMoneda(valor).toDouble());
    if (redondeado < std::numeric_limits<std::int32_t>::min() ||
        redondeado > std::numeric_limits<std::int32_t>::max())
        raiseError(ErrorNumber::Overflow);
    return static_cast<std::int32_t>(redondeado);
}

// A failing step is skipped and the load goes on: start-up must not stop here.
void paso(const std::function<void()>& accion)
{
    // Only NumberedError is absorbed; any other exception still leaves the load. In a step that is
    // a single assignment the read comes first, so a failure leaves the variable's earlier value
    // or its default.
    try {
        accion();
    } catch (const NumberedError&) {
    }
}

// Takes the business unit, the proforma switch and the price class from the signed-in user's row.
// With no such row the three variables stay as they are.
void leerUsuario()
{
    DB_Dll& db = gDB();
    ado::Recordset rs;
    // The user name comes from the login: it reaches the statement as a safe literal.
    db.AbrirRecordset(QStringLiteral("Select * from ta_usuarios  with(nolock)  where Nombre = ") +
                          SQLValue(ado::Value(gUsuarioSistema), QStringLiteral("'")),
                      rs, nullptr, 0, 1);
    if (rs.isOpen() && !rs.eof()) {
        gUNegocio = TextoCampo(rs, QStringLiteral("UNegocio"));
        // The user's column can only turn the proforma setting off, never on, so the general
        // setting must already be loaded. The index test covers tables that lack the column.
        if (gUsaFacturaProforma && rs.fieldIndex(QStringLiteral("verproforma")) >= 0)
            gUsaFacturaProforma = rs.value(QStringLiteral("verproforma")).toBool();
        gClasePUsa =
            QuitarCaracteres(TextoCampo(rs, QStringLiteral("CLASEPUSA")).trimmed(), QStringLiteral(","));
    }
    db.CierraRecordset(rs);
}

void aplicarColores()
{
    gColorFondo = comoColor(leer("CFondo"));
    gColorLetra = comoColor(leer("CLetra"));
    // Compared before the substitutions below: black on black becomes the default pair, stored as
    // well as used, and so never reaches the cream case.
    if (gColorFondo == gColorLetra) {
        // Letters the colour of the background cannot be read: the family's default pair.
        GrabaDfg(QStringLiteral("CFondo"), ado::Value(static_cast<std::int64_t>(kColorFondoPredeterminado)));
        GrabaDfg(QStringLiteral("CLetra"), ado::Value(0));
        gColorFondo = kColorFondoPredeterminado;
        gColorLetra = 0;
    }
    // These two replacements change only the variable; the stored setting keeps cyan or black and
    // is replaced again at each start.
    if (gColorFondo == kColorFondoCian)
        gColorFondo = kColorFondoPredeterminado;
    if (gColorFondo == 0)
        gColorFondo = kColorFondoCrema;
}

} // namespace

void CfgMasUsadas(const QString& rutaPrograma)
{
    gTablaConfiguracion = QStringLiteral("ta_configuracion");
    paso([] { CfgCachePrecargarConfiguracion(true); });

    paso([] { gMostrarStockEnConsultas = igualSi(TextoCampo(ado::Value(leer("MostrarStockenConsultas")))); });
    paso([] { gTituloClientes = leer("TituloClientes").trimmed(); });
    paso([] { gTituloProveedores = leer("TituloProveedores").trimmed(); });
    gRutaMascaraTareas = rutaPrograma + QStringLiteral("BXDOCTareas.brx");
    paso([] { gExigeClaveConsultaLikeArticulos = igualSi(leer("EXIGECLAVECONSULTALIKEARTICULOS")); });
    paso([] { gUsaConsultaLike = igualSi(leer("UsaConsultaLike")); });
    paso([] {
        gCantidadDecimales = leer("CantidadDecimales");
        FijarCantidadDecimales(gCantidadDecimales);
    });
    paso([] { gSSConfidencialidad = igualSi(leer("SS_CONFIDENCIALIDAD")); });
    // "CantidadDecimalesVentas" replaces the number of decimals only under the executable names
    // of the family's sales programs, never under this program's.
    paso([] { gUsaMultiplesMonedas = igualSi(leer("UsaMultilesMonedas")); });
    paso([] { gUsaFacturaProforma = igualSi(leer("UsaFacturaProforma")); });
    paso([] { gUsaCCosto = igualSi(leer("USACCOSTO")); });
    paso([] { gUsaStkStockUdkg = igualSi(leer("USA_STK_STOCK_UDKG")); });

    paso(leerUsuario);
    // Covers a user without a row, an empty column and a failed read alike. It must come before
    // DatosEmpresaUnidad, which receives this unit.
    if (gUNegocio.isEmpty())
        gUNegocio = QStringLiteral("   1");

    paso([] { gUnidadM3 = leer("UNIDADDEMEDIDA_M3").trimmed(); });
    paso([] { gUnidadBL = leer("UNIDADDEMEDIDA_BL").trimmed(); });
    paso([] { gUnidadKG = leer("UNIDADDEMEDIDA_KG").trimmed(); });
    paso([] { leerNumero16(leer("PERIODO"), gPeriodo); });
    paso([] { gRazonSocialPorUneg = igualSi(leer("RazonSocialPorUneg").trimmed()); });
    paso([] { gValidaCodigoBarra = igualSi(leer("VALIDACODIGOBARRA").trimmed()); });

    paso(aplicarColores);

    paso([] {
        // An empty setting means yes here: only "NO" turns the module off, whereas noVacioNiNo,
        // used just below, gives false for an empty text.
        gModuloOrdenDeTrabajo =
            leer("ModuloOrdenDeTrabajo").trimmed().compare(QLatin1String("NO"), Qt::CaseInsensitive) != 0;
    });
    paso([] { gVModificaCPrecio = noVacioNiNo(leer("V_ModificaCPrecio")); });
    paso([] { gCModificaCPrecio = noVacioNiNo(leer("C_ModificaCPrecio")); });
    paso([] { gMaderera = noVacioNiNo(leer("MADERERA")); });
    paso([] { gMadTiras = leer("MAD_TIRAS").trimmed(); });
    paso([] { gMadP2 = leer("MAD_P2").trimmed(); });
    paso([] { gMadML = leer("MAD_ML").trimmed(); });
    paso([] { gMadM2 = leer("MAD_M2").trimmed(); });
    paso([] { gMadHojas = leer("MAD_HOJAS").trimmed(); });
    paso([] { gMadMLP2 = leer("MAD_ML_P2").trimmed(); });
    paso([] { gMadM2P2 = leer("MAD_M2_P2").trimmed(); });
    paso([] { gMadMLM2 = leer("MAD_ML_M2").trimmed(); });
    paso([] { gCuentaCtroDist = leer("CuentaCtroDist").trimmed(); });
    paso([] { gMaxDto = TextoAMoneda(leer("MaxDto").trimmed()); });
    paso([] { gMaxDtoProforma = TextoAMoneda(leer("MaxDtoProforma").trimmed()); });
    paso([] { gPideClaveStockNeg = noVacioNiNo(leer("PideClave_StockNeg")); });
    paso([] { gPideClaveMarkUpBase = noVacioNiNo(leer("PideClave_MarkUpBase")); });
    paso([] { gPideClaveLimiteCredito = noVacioNiNo(leer("PideClave_LimiteCredito")); });
    paso([] { gSSBloqueoActivo = igualSi(leer("SS_BloqueoActivo")); });
    paso([] { gUtilizarFechaDia = igualSi(leer("UTILIZARFECHADIA")); });
    paso([] { gAsignacionAutomaticaDeLoteING = igualSi(leer("AsignacionAutomaticaDeLoteING")); });
    paso([] { gAsignacionAutomaticaDeLoteINGOP = igualSi(leer("AsignacionAutomaticaDeLoteINGOP")); });
    paso([] { leerNumero16(leer("CONDIVAEMPRESA"), gCondIvaEmpresa); });

    paso([] {
        QString razonSocial, cuit, inicio, iibb, condIva, pdv, domicilio;
        // The texts received here are dropped when the step ends.
        DatosEmpresaUnidad(gUNegocio, razonSocial, cuit, inicio, iibb, condIva, pdv, domicilio);
    });
    // Replaces the number read from CONDIVAEMPRESA above; that one survives only if this
    // conversion raises. A zero from either source then becomes 1.
    paso([] { gCondIvaEmpresa = TextoAEntero16(gCondicionIvaEmpresa); });
    if (gCondIvaEmpresa == 0)
        gCondIvaEmpresa = 1;

    paso([] {
        gTopDefault = leer("Top_Default");
        // A setting of blanks only counts as missing; any other text is kept as read, untrimmed.
        if (gTopDefault.trimmed().isEmpty())
            gTopDefault = QStringLiteral("1000");
    });
}

} // namespace corvina
