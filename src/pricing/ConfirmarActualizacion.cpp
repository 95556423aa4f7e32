/*
 * Recalculates what depends on an article whose cost changed: the composites that use it as an
 * input, or the quotes that name it as a component. Form_Activate must run first, as it opens
 * mRsAfectados and builds m_filas in the same row order. On authorization, composites go to
 * ActualizarCostoCompuestos, while quotes are walked one by one. For each quote, Totaliza_Cotizar
 * leaves column values in m_columnas and totals in m_costo and m_precio, which are then saved to
 * the quote and to its article.
 */
#include "pricing/ConfirmarActualizacion.h"

#include "common/Configuracion.h"
#include "data/CodigoDisposiciones.h"
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "masterdata/CodigoArticulo.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/ValueFormats.h"
#include "platform/system/Dialogs.h"
#include "pricing/ConsultaParametrizada.h"
#include "pricing/CostosCompuestos.h"
#include "pricing/clsTotales.h"

namespace corvina::pricing {

namespace {

// Number of the error raised when a quote lacks a required value; cotizacionesAutorizadas catches
// it for that quote alone.
constexpr long kErrorNulo = 94;

// The order is significant: Totaliza_Cotizar prices these by position, so P[0] is material, P[1]
// printing, P[2] extrusion and P[3] to P[9] the items Otros1 to Otros7. Form_Activate searches the
// same columns.
const char* const kComponentes[] = {"Cot_Material", "Cot_CodImpresion", "Cot_Extrusion", "Cot_Otros1",
                                    "Cot_Otros2",   "Cot_Otros3",       "Cot_Otros4",    "Cot_Otros5",
                                    "Cot_Otros6",   "Cot_Otros7"};

// Rounds to the configured number of decimals by formatting the amount as text and reading it
// back.
Money redondeado(Money m)
{
    return TextoAMoneda(FmtMoneda(m, ModoDecimales::Configurado));
}

} // namespace

ConfirmarActualizacion::ConfirmarActualizacion() = default;
ConfirmarActualizacion::~ConfirmarActualizacion() = default;

// Loads the affected rows and the list shown for them. Clearing m_filas first keeps a second
// activation from doubling the list, whose positions must match those of the recordset.
void ConfirmarActualizacion::Form_Activate()
{
    mCodigoPrincipal = FmtCodigo(ArticuloPrincipal, kAnchoArticulo);
    m_filas.clear();
    if (Insumos) {
        AbrirConValores(SentenciaCompuestosDeInsumo(), ValoresCodigo(ArticuloPrincipal, kAnchoArticulo),
                        mRsAfectados);
    } else {
        QString sql = QStringLiteral("Select * from v_mv_cotizar where ");
        Valores valores;
        // A quote is affected when any of the ten component columns holds the article. The code's
        // values are added again for each column, in the order of the conditions, because they
        // bind by position.
        for (const char* c : kComponentes) {
            if (!valores.empty())
                sql += QStringLiteral(" or ");
            sql += CondicionCodigo(QString::fromLatin1(c));
            for (ado::Value& v : ValoresCodigo(ArticuloPrincipal, kAnchoArticulo))
                valores.push_back(std::move(v));
        }
        AbrirConValores(sql, valores, mRsAfectados);
    }
    // With nothing affected the form hides itself through its callback, and HayDatos tells the
    // caller so.
    if (!mRsAfectados.isOpen() || mRsAfectados.eof()) {
        if (ocultar)
            ocultar();
        HayDatos = false;
        return;
    }
    HayDatos = true;
    for (mRsAfectados.moveFirst(); !mRsAfectados.eof(); mRsAfectados.moveNext()) {
        FilaConfirmar fila;
        // A composite by the code its article row holds.
        fila.Codigo = TextoCampo(
            mRsAfectados.value(Insumos ? QStringLiteral("IdCompuesto") : QStringLiteral("IdArticulo")));
        // The composites come with their own description; a quote's article is looked up.
        fila.Descripcion = Insumos
                               ? TextoCampo(mRsAfectados.value(QStringLiteral("Descripcion")))
                               : gDB().DatosTabla(QStringLiteral("V_Ma_Articulos"), fila.Codigo,
                                                  QStringLiteral("Descripcion"), QStringLiteral("IdArticulo"),
                                                  8, QString(), true, false);
        m_filas.push_back(fila);
    }
}

// Composites are recalculated from the main article; quotes are recalculated from the rows loaded
// by Form_Activate. The closing message is left out in silent mode, and the unload callback runs
// last in either case.
void ConfirmarActualizacion::cmdAutorizar_Click()
{
    if (Insumos)
        ActualizarCostoCompuestos(PBActualizando, ArticuloPrincipal, MonedaPrincipal, true);
    else
        cotizacionesAutorizadas();
    if (!EnSilencio)
        dialogs().message(QStringLiteral("Actualizanción Finalizada!!!"),
                          MsgStyle::OKOnly | MsgStyle::Information, QStringLiteral("Aviso al Usuario"));
    if (descargar)
        descargar();
}

void ConfirmarActualizacion::CmdCancelar_Click()
{
    if (descargar)
        descargar();
}

// Saves each quote and then its article. The try block covers one row, so a failure skips the rest
// of that quote's work and the loop goes on with the next.
void ConfirmarActualizacion::cotizacionesAutorizadas()
{
    if (PBActualizando) {
        PBActualizando->setMin(1);
        PBActualizando->setMax(100);
    }
    if (!mRsAfectados.isOpen())
        return;
    DB_Dll& db = gDB();
    // Form_Activate left the recordset at its end. From here on, row i of the recordset goes with
    // m_filas[i - 1].
    mRsAfectados.moveFirst();
    const auto n = static_cast<long>(m_filas.size());
    for (long i = 1; i <= n && !mRsAfectados.eof(); ++i) {
        try {
            Totaliza_Cotizar();
            for (const auto& [columna, valor] : m_columnas)
                mRsAfectados.setValue(columna, valor);
            // Cleared so that a description read after a failed update belongs to this update.
            db.gCnn.errors().clear();
            if (!mRsAfectados.update()) {
                const QString d = explainedFirstError(db.gCnn.errors());
                db.gCnn.errors().clear();
                // Drops the row's pending values before the loop moves on. The throw also skips
                // the article's update, so an article is not repriced from a quote that could not
                // be saved.
                mRsAfectados.cancelUpdate();
                throw NumberedError(ErrorNumber::InvalidArgument,
                                    QStringLiteral("No se pudo grabar la cotizacion: ") + d);
            }
            // The quote's article, written under the code its row holds (no row: nothing to write).
            if (const std::optional<QString> codigo =
                    CodigoGuardado(m_filas[static_cast<std::size_t>(i - 1)].Codigo)) {
                EjecutarConValores(
                    QStringLiteral("UPDATE v_ma_articulos SET v_ma_articulos.costo = ? , "
                                   "v_ma_articulos.precio1= ?,DESDETRIGGER = 0, usuario = ?WHERE "
                                   "idarticulo= ?"),
                    {monto(redondeado(m_costo)), monto(redondeado(m_precio)), gUsuarioSistema,
                     CodigoLeido(*codigo)});
            }
        } catch (const NumberedError& e) {
            // A quote that cannot be computed is reported and the others still are.
            MostrarError(e, MsgStyle::OKOnly | MsgStyle::Critical, QStringLiteral("cmdAutorizar_Click"));
        }
        // Progress as a whole percentage: the first of three quotes gives 33, the last 100.
        if (PBActualizando)
            PBActualizando->setValue(static_cast<int>(i * 100 / n));
        // Outside the try block, so a quote that failed is also left behind and cannot stall the
        // loop.
        mRsAfectados.moveNext();
    }
}

// Prices the current quote without writing anything. If it throws midway, the partial m_columnas
// is not used, since the caller skips the save and the next call clears it.
void ConfirmarActualizacion::Totaliza_Cotizar()
{
    m_columnas.clear();
    const ado::Recordset& rs = mRsAfectados;
    // Stops the quote when a needed column is null, naming the quote's ID and the column. The
    // three readers below go through it and differ in the type they give.
    const auto requerido = [&](const char* nombre) {
        const ado::Value v = rs.value(QString::fromLatin1(nombre));
        if (v.isNull())
            throw NumberedError(kErrorNulo, QStringLiteral("La cotizacion %1 no tiene %2")
                                                .arg(TextoCampo(rs.value(QStringLiteral("ID"))),
                                                     QString::fromLatin1(nombre)));
        return v;
    };
    const auto numero = [&](const char* nombre) { return Val(TextoCampo(requerido(nombre))); };
    const auto doble = [&](const char* nombre) { return requerido(nombre).toDouble(); };
    const auto importe = [&](const char* nombre) { return TextoAMoneda(TextoCampo(requerido(nombre))); };

    if (pMonedaOriginal.trimmed().isEmpty())
        pMonedaOriginal = QStringLiteral("1");
    // Quantity that the per-weight prices multiply: 30 by 40 at 50 microns and a specific weight
    // of 0.92 gives 55200 / 10000 = 5.52.
    const Money W =
        Cy(doble("Cot_Ancho") * doble("Cot_Largo") * doble("Cot_micrones") * doble("Cot_Pesoesp") / 10000.0);
    const QString lista = TextoCampo(rs.value(QStringLiteral("cot_lista")));
    std::int16_t clase = 0;
    Money D = Cy(Val(Cfg(QStringLiteral("CotizarCostoImpresionMts"))));
    // D divides the printing prices below, so a zero setting is replaced by 1.
    if (D.isZero())
        D = Money::fromInt(1);
    // Length by bags over 100: a length of 40 and 1000 bags give 400.
    const Money L = redondeado(Cy(doble("Cot_Largo") * doble("Cot_Bolsas") / 100.0));
    const double colorPor = numero("cot_colorpor");
    const double caras = numero("cot_caras");
    const double recargo = numero("Cot_PorRecargo");
    const Money utilidad = importe("Cot_porutilidad");
    const Money Q5 = importe("Cot_Cant5"), Q6 = importe("Cot_Cant6"), Q7 = importe("Cot_Cant7");

    if (!mTotales)
        mTotales = std::make_unique<clsTotales>();
    Money P[10];
    // Each price request starts with the class the previous one left, so the order of the
    // components can change the prices.
    for (int i = 0; i < 10; ++i) {
        PedidoPrecio p;
        p.idLista = lista;
        p.ClasePR = clase;
        p.CodArticulo = TextoCampo(rs.value(QString::fromLatin1(kComponentes[i])));
        p.FechaCPte = TextoCampo(rs.value(QStringLiteral("Cot_fecha")));
        p.MonedaCpte = pMonedaOriginal;
        P[i] = mTotales->ImporteLista(p);
        // An offer switches the class for the components that follow.
        clase = p.ClasePR;
    }
    const Money Pmat = P[0], Pimp = P[1], Pext = P[2];

    Money matCost = redondeado(Pmat * W);
    Money colorCost;
    // The colour's share comes off the material and is charged at its own price instead. With 10%
    // colour, a material cost of 100 falls to 90; at 5 per kilo and W of 5.52 the colour adds
    // 2.76.
    if (colorPor > 0) {
        matCost = matCost - Cy(matCost.toDouble() * colorPor / 100.0);
        const Money k = importe("Cot_ColorValorKg") * W;
        colorCost = Cy((importe("cot_colorpor") * k).toDouble() / 100.0);
    }
    const Money extCost = redondeado(Pext * W);
    const Money o1Cost = P[3] * W;
    const Money o2Cost = P[4] * W;
    // The columns keep the price as the list gave it, not the amount multiplied by W.
    m_columnas.emplace_back(QStringLiteral("Cot_CostoExtrusion"), monto(Pext));
    m_columnas.emplace_back(QStringLiteral("cot_costootros1"), monto(P[3]));
    m_columnas.emplace_back(QStringLiteral("cot_costootros2"), monto(P[4]));
    const Money matTotal = redondeado(matCost + extCost + colorCost + o1Cost + o2Cost);

    // List price over D gives a price per unit of length, which L then multiplies: 12 with D of
    // 100 is 0.12, and over 400 that is 48.
    const Money impU = Cy(Pimp.toDouble() / D.toDouble());
    const Money o3U = Cy(P[5].toDouble() / D.toDouble());
    const Money o4U = Cy(P[6].toDouble() / D.toDouble());
    const Money impCost = impU * L, o3Cost = o3U * L, o4Cost = o4U * L;
    m_columnas.emplace_back(QStringLiteral("cot_costoimp"), monto(impU));
    Money impExtra;
    // The second face costs the same as the first plus the configured percentage: 48 with 50% adds
    // 72, so the column shows 120 before Otros3 and Otros4.
    if (caras == 2) {
        const Money pct = Cy(Val(Cfg(QStringLiteral("cotizarporcentajeimpresion"))));
        impExtra = impCost + Cy((impCost * pct).toDouble() / 100.0);
    }
    m_columnas.emplace_back(QStringLiteral("cot_costoimpresion"),
                            FmtMoneda(impCost + impExtra + o3Cost + o4Cost, ModoDecimales::Configurado));

    // These three items are priced by their own quantities, regardless of weight or length.
    const Money o5Cost = P[7] * Q5, o6Cost = P[8] * Q6, o7Cost = P[9] * Q7;
    m_columnas.emplace_back(QStringLiteral("cot_CostoOtros5"), monto(P[7]));
    m_columnas.emplace_back(QStringLiteral("cot_CostoOtros6"), monto(P[8]));
    m_columnas.emplace_back(QStringLiteral("cot_CostoOtros7"), monto(P[9]));

    // The printing enters the total with its cost alone; the second face and the items priced
    // per length show in cot_costoimpresion only.
    const Money total = matTotal + impCost + o5Cost + o6Cost + o7Cost;
    // The surcharge is part of the cost, so the margin is taken on it too: a total of 200 with 10%
    // gives 220, and a margin of 25 gives 275. Both stay unrounded here and are rounded when the
    // article is written.
    m_costo = total + Cy(total.toDouble() * recargo / 100.0);
    m_precio = utilidad > Money() ? m_costo + Cy((m_costo * utilidad).toDouble() / 100.0) : m_costo;
}

} // namespace corvina::pricing
