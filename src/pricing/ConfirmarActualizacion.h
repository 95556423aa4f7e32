#pragma once
// The confirmation of a cost change (the model of the window FrmConfirmar): it lists what the
// change of an article's cost will update and carries the update out when authorised. Composite
// mode (Insumos): the composites that use the article and follow their inputs' costs; authorising
// runs the roll-up. Quote mode: the quotes that use the article as a component; authorising
// recomputes each quote and puts its cost and sale price into the quote's article. The run drives
// it in composite mode with no window: ArticuloPrincipal, Insumos, Form_Activate, EnSilencio,
// cmdAutorizar_Click.

#include "platform/ado/Recordset.h"
#include "platform/koranet/Money.h"
#include "pricing/CostosCompuestos.h"

#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace corvina::pricing {

class clsTotales;

// One row of the list of what will be updated.
struct FilaConfirmar {
    QString Codigo;
    QString Descripcion;
};

class ConfirmarActualizacion {
public:
    ConfirmarActualizacion();
    ~ConfirmarActualizacion();
    ConfirmarActualizacion(const ConfirmarActualizacion&) = delete;
    ConfirmarActualizacion& operator=(const ConfirmarActualizacion&) = delete;

    QString pMonedaOriginal;   // currency of the quote lookups; blank becomes "1"
    bool HayDatos = false;     // set by Form_Activate
    bool Insumos = false;      // composite mode, else quote mode
    QString ArticuloPrincipal; // the article whose cost changed, in any layout
    QString MonedaPrincipal;   // currency handed to the roll-up
    bool EnSilencio = false;   // no closing message

    // Fills the list from scratch; hides the window when nothing is affected.
    void Form_Activate();
    // Carries the update out, then unloads the window.
    void cmdAutorizar_Click();
    void CmdCancelar_Click();
    // Recomputes the quote at the current row: its cost columns, mCostoCotizacion and
    // mPrecioCotizacion.
    void Totaliza_Cotizar();

    const std::vector<FilaConfirmar>& filas() const { return m_filas; }
    Money mCostoCotizacion() const { return m_costo; }
    Money mPrecioCotizacion() const { return m_precio; }

    // The view's parts: the progress bar, and what hiding and unloading the window do.
    BarraProgreso* PBActualizando = nullptr;
    std::function<void()> ocultar;
    std::function<void()> descargar;

private:
    void cotizacionesAutorizadas();

    ado::Recordset mRsAfectados;
    QString mCodigoPrincipal;
    std::unique_ptr<clsTotales> mTotales;
    std::vector<FilaConfirmar> m_filas;
    // The quote columns Totaliza_Cotizar computed for the current row, written back by the update.
    std::vector<std::pair<QString, ado::Value>> m_columnas;
    Money m_costo;
    Money m_precio;
};

} // namespace corvina::pricing
