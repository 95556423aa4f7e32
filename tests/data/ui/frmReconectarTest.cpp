/*
 * Checks the Qt reconnection window through the view interface and its own widgets: it stays up on
 * Esc or close, its buttons only set flags that the caller polls, and cerrar() hides it.
 */
#include "data/ui/frmReconectar.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace corvina;

TEST(frmReconectar, ShowsTheSeriesAndOnlyCerrarSistemaOrTheProgramCloseIt)
{
    instalarVistaReconexionQt();
    std::unique_ptr<VistaReconexion> vista = crearVistaReconexion();
    // The factory returns the interface; the widgets are reachable only through the concrete
    // class.
    auto* ventana = dynamic_cast<frmReconectar*>(vista.get());
    ASSERT_NE(ventana, nullptr);

    ventana->iniciarSerie(QStringLiteral("Intentando reconectar con el servidor...\r\nAbrirRecordset"));
    EXPECT_TRUE(ventana->isVisible());
    EXPECT_EQ(ventana->lblMensaje->text(),
              QStringLiteral("Intentando reconectar con el servidor...\r\nAbrirRecordset"));
    EXPECT_FALSE(ventana->CmdReintentar->isEnabled());
    // The last attempt of a series is what enables the retry button.
    ventana->mostrarIntento(100, true);
    EXPECT_EQ(ventana->prgIntentos->value(), 100);
    EXPECT_TRUE(ventana->CmdReintentar->isEnabled());

    // Esc and the close box leave the window up.
    QTest::keyClick(ventana, Qt::Key_Escape);
    ventana->close();
    EXPECT_TRUE(ventana->isVisible());

    ventana->CmdReintentar->click();
    EXPECT_TRUE(vista->reintentar());
    ventana->cmdCancelar->click();
    EXPECT_TRUE(vista->cancelar());
    vista->cerrar();
    EXPECT_FALSE(ventana->isVisible());
    // Leaves no window factory installed for later tests.
    setFabricaVistaReconexion(nullptr);
}
