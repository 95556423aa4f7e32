/*
 * Takes the banner through start, show, pin and close without a view.
 */
#include "common/Dll_Display.h"

#include <gtest/gtest.h>

namespace corvina {
namespace {

TEST(CartelSinVentana, WithNoWindowInstalledNothingShowsAndNothingIsCancelled)
{
    Dll_Display cartel;
    cartel.CartelInicio(QStringLiteral("Proceso"), true);
    // Starts true, so the check proves that CartelMostrar itself writes false.
    bool cancelado = true;
    cartel.CartelMostrar(cancelado, QStringLiteral("Paso 1"));
    EXPECT_FALSE(cancelado);
    EXPECT_EQ(cartel.vista(), nullptr);
    cartel.Siempre_Visible(true);
    cartel.CartelCerrar();
}

} // namespace
} // namespace corvina
