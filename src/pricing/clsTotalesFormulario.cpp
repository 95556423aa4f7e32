/*
 * Supplies the totals form in its windowless version and the choice of which form callers get.
 * NuevoFormularioTotales runs the installed maker if there is one, otherwise builds
 * FormularioTotalesContrato. A maker must therefore be set before the form is requested; forms
 * already created are unaffected.
 */
#include "pricing/clsTotalesFormulario.h"

namespace corvina::pricing {

// Empty rather than pure, so the windowless form inherits them and the caller's totals stay
// untouched.
void FormularioTotales::CalcularTotales(bool, bool) {}
void FormularioTotales::InicializaGrids() {}
void FormularioTotales::MediosPagoDefault() {}
void FormularioTotales::ObtieneTotales(QVariant&) {}
void FormularioTotales::ActualizarPagoEnDestino() {}

FormularioTotalesContrato::FormularioTotalesContrato()
{
    txtFields.push_back({QStringLiteral("Parcial"), QStringLiteral("0.00"), true});
}

QString FormularioTotalesContrato::TextoCaja(CajaTotales caja) const
{
    // The enumerator value is the index, Debitos 0 to Anticipo 4; a new enumerator needs a larger
    // m_cajas, as nothing checks the range.
    return m_cajas[static_cast<int>(caja)];
}

void FormularioTotalesContrato::setTextoCaja(CajaTotales caja, const QString& texto)
{
    m_cajas[static_cast<int>(caja)] = texto;
}

int FormularioTotalesContrato::IndiceCampo(const QString& campo) const
{
    for (std::size_t i = 0; i < txtFields.size(); ++i)
        if (txtFields[i].DataField.compare(campo, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    // Both setters ignore -1, so a failed lookup can be passed straight on.
    return -1;
}

void FormularioTotalesContrato::setCampoHabilitado(int indice, bool habilitado)
{
    if (indice >= 0 && indice < static_cast<int>(txtFields.size()))
        txtFields[static_cast<std::size_t>(indice)].Enabled = habilitado;
}

void FormularioTotalesContrato::setTextoCampo(int indice, const QString& texto)
{
    if (indice >= 0 && indice < static_cast<int>(txtFields.size()))
        txtFields[static_cast<std::size_t>(indice)].Text = texto;
}

namespace {

FabricaFormularioTotales& fabrica()
{
    // Built on first use, so a maker can be installed even during static initialization.
    static FabricaFormularioTotales f;
    return f;
}

} // namespace

FabricaFormularioTotales setFabricaFormularioTotales(FabricaFormularioTotales nueva)
{
    FabricaFormularioTotales anterior = std::move(fabrica());
    fabrica() = std::move(nueva);
    return anterior;
}

std::unique_ptr<FormularioTotales> NuevoFormularioTotales()
{
    if (fabrica())
        return fabrica()();
    return std::make_unique<FormularioTotalesContrato>();
}

} // namespace corvina::pricing
