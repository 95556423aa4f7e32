/*
 * Drives a progress banner through a replaceable view, so this code needs no window class of its
 * own. The view is built by the registered factory at first use, receives titles and lines,
 * reports an abort and is dropped by CartelCerrar; without a factory the calls show nothing.
 */
#include "common/Dll_Display.h"

#include "platform/koranet/KoraUtil.h"

#include <QCoreApplication>
#include <cmath>

namespace corvina {

namespace {

FabricaVistaCartel& fabricaVista()
{
    static FabricaVistaCartel fabrica;
    return fabrica;
}

} // namespace

// A view that already exists stays in use until CartelCerrar.
void setFabricaVistaCartel(FabricaVistaCartel fabrica)
{
    fabricaVista() = std::move(fabrica);
}

Dll_Display::Dll_Display() = default;

Dll_Display::~Dll_Display()
{
    // The program-wide banner may outlive the application object; a window cannot be
    // destroyed then.
    if (!QCoreApplication::instance())
        (void)m_vista.release();
}

// The pointer is borrowed from m_vista and may be null.
VistaCartel* Dll_Display::Vista()
{
    if (!m_vista && fabricaVista())
        m_vista = fabricaVista()();
    return m_vista.get();
}

void Dll_Display::CartelInicio(const QString& Titulo, bool PermiteCancelar)
{
    if (VistaCartel* v = Vista())
        v->mostrar(Titulo, PermiteCancelar);
}

void Dll_Display::CartelMostrar(bool& Cancelado, const std::optional<ado::Value>& L1,
                                const std::optional<ado::Value>& l2, const std::optional<ado::Value>& l3)
{
    Cancelado = false;
    if (VistaCartel* v = Vista()) {
        const std::optional<ado::Value>* lineas[3] = {&L1, &l2, &l3};
        // An absent line keeps its present text, while a Null value blanks it.
        for (int i = 0; i < 3; ++i)
            if (lineas[i]->has_value())
                v->ponerLinea(i, (*lineas[i])->isNull() ? QString() : TextoCampo(**lineas[i]));
        Cancelado = v->abortado();
    }
    // Runs after Cancelado is read, so an abort raised by these events shows at the next call.
    QCoreApplication::processEvents();
}

bool Dll_Display::Cancelado() const
{
    return m_vista && m_vista->abortado();
}

void Dll_Display::CartelCerrar()
{
    if (!m_vista)
        return;
    m_vista->cerrar();
    m_vista.reset();
}

void Dll_Display::Siempre_Visible(bool vNewValue)
{
    if (VistaCartel* v = Vista())
        v->siempreVisible(vNewValue);
}

Dll_Display& gCartel()
{
    static Dll_Display cartel;
    return cartel;
}

QString TextoProgreso(const QString& texto, double porcentaje)
{
    // 49.6 gives "50%"; 0.4 rounds to 0 and leaves the bare "%".
    const double redondeado = std::round(porcentaje);
    const QString numero = redondeado == 0 ? QString() : QString::number(static_cast<long long>(redondeado));
    return texto + QLatin1Char(' ') + numero + QLatin1Char('%');
}

} // namespace corvina
