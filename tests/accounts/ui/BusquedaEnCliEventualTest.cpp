#include "accounts/CuentasFixture.h"

#include "accounts/ui/FrmCliEventual.h"
#include "controls/ui/BusquedaCodigoControl.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

namespace corvina::test {
namespace {

class BusquedaEnCliEventualTest : public CuentasTest {
protected:
    void SetUp() override
    {
        CuentasTest::SetUp();
        ventana = std::make_unique<FrmCliEventual>();
        ventana->show();
        QApplication::setActiveWindow(ventana.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(ventana.get()));
    }
    void TearDown() override
    {
        ventana.reset();
        CuentasTest::TearDown();
    }
    QLineEdit* caja(const char* campo) const { return ventana->campo(QLatin1String(campo)); }
    BusquedaCodigoControl& popup() const { return *ventana->BusquedaCodigo1(); }

    std::unique_ptr<FrmCliEventual> ventana;
};

TEST_F(BusquedaEnCliEventualTest, TypingInACodedBoxOpensTheLookupAndTheChosenCodeIsChecked)
{
    QLineEdit* provincia = caja("PROVINCIA");
    provincia->setFocus();
    QTest::keyClick(provincia, Qt::Key_S);
    ASSERT_TRUE(popup().isVisible());
    // Over the box, with the box's text as its search.
    EXPECT_EQ(popup().mapTo(ventana.get(), QPoint(0, 0)).x(),
              provincia->mapTo(ventana.get(), QPoint(0, 0)).x());
    EXPECT_EQ(popup().TxtBusqueda()->text(), QStringLiteral("s"));
    EXPECT_EQ(QApplication::focusWidget(), popup().TxtBusqueda());
    QTest::keyClicks(popup().TxtBusqueda(), QStringLiteral("anta"));
    ASSERT_EQ(popup().LstBusqueda()->count(), 1);
    EXPECT_EQ(popup().LstBusqueda()->item(0)->text(), QStringLiteral("SANTA FE"));
    QTest::keyClick(popup().TxtBusqueda(), Qt::Key_Down);
    QTest::keyClick(popup().LstBusqueda(), Qt::Key_Return);
    EXPECT_FALSE(popup().isVisible());
    EXPECT_EQ(provincia->text(), QStringLiteral("21"));
    EXPECT_EQ(ventana->lblDetalle(1)->text(), QStringLiteral("SANTA FE"));
    EXPECT_EQ(QApplication::focusWidget(), caja("IVA"));
}

TEST_F(BusquedaEnCliEventualTest, EscapeClosesTheLookupAndGivesTheBoxBackItsText)
{
    QLineEdit* iva = caja("IVA");
    iva->setFocus();
    iva->clear();
    QTest::keyClick(iva, Qt::Key_R);
    ASSERT_TRUE(popup().isVisible());
    EXPECT_EQ(popup().LstBusqueda()->count(), 4);
    QTest::keyClicks(popup().TxtBusqueda(), QStringLiteral("xyz"));
    QTest::keyClick(popup().TxtBusqueda(), Qt::Key_Escape);
    EXPECT_FALSE(popup().isVisible());
    EXPECT_TRUE(ventana->isVisible()) << "Esc in the lookup does not cancel the dialog";
    EXPECT_EQ(iva->text(), QStringLiteral("r"));
    EXPECT_EQ(QApplication::focusWidget(), iva);

    // The postal code and free-text boxes never get the lookup; arrows and Enter do not open it.
    QTest::keyClick(caja("CPOSTAL"), Qt::Key_2);
    EXPECT_FALSE(popup().isVisible());
    QTest::keyClick(caja("RAZON_SOCIAL"), Qt::Key_A);
    EXPECT_FALSE(popup().isVisible());
    caja("DOCUMENTOTIPO")->setFocus();
    QTest::keyClick(caja("DOCUMENTOTIPO"), Qt::Key_Left);
    EXPECT_FALSE(popup().isVisible());

    if (const QByteArray carpeta = qgetenv("CORVINA_SCREENSHOTS"); !carpeta.isEmpty()) {
        caja("PROVINCIA")->setFocus();
        QTest::keyClick(caja("PROVINCIA"), Qt::Key_A);
        ventana->grab().save(QString::fromLocal8Bit(carpeta) + QStringLiteral("/BusquedaCodigo.png"));
    }
}

} // namespace
} // namespace corvina::test
