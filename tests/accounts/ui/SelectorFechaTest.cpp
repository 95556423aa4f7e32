#include "controls/ui/BusquedaCodigoControl.h"

#include "support/FixedClock.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace corvina::test {
namespace {

// A window with one "FECHA" box under the lookup, taking the chosen date as the account dialog
// takes a code.
class SelectorFechaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ventana.resize(600, 400);
        caja = new QLineEdit(&ventana);
        caja->setGeometry(40, 40, 300, 22); // wider than a lookup
        caja->setProperty("Tag", QStringLiteral("FECHA"));
        control = new BusquedaCodigoControl(&ventana);
        QObject::connect(control, &BusquedaCodigoControl::CodigoSeleccionado, &ventana, [this] {
            ++elegidos;
            caja->setText(control->modelo().codigo);
            control->hide();
        });
        ventana.show();
        QApplication::setActiveWindow(&ventana);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&ventana));
    }
    void abrir(const QString& texto)
    {
        caja->setText(texto);
        caja->setFocus();
        MostrarBusquedaCodigo(*control, *caja, 48, QStringLiteral("0"));
        ASSERT_TRUE(control->isVisible());
    }
    SelectorFecha& panel() const { return *control->Calendar(); }
    QToolButton* dia(const char* caption) const
    {
        return panel().OptDia(IndCaption(panel().modelo().dias(), QLatin1String(caption)));
    }
    int elegido() const
    {
        for (int i = 0; i < kCeldasAlmanaque; ++i)
            if (panel().OptDia(i)->isChecked())
                return i;
        return -1;
    }

    ScopedFixedClock reloj{QDateTime(QDate(2024, 3, 15), QTime(9, 0))};
    QWidget ventana;
    QLineEdit* caja = nullptr;
    BusquedaCodigoControl* control = nullptr;
    int elegidos = 0;
};

TEST_F(SelectorFechaTest, AMouseChoosesADayOfTheShownMonth)
{
    abrir(QString());
    EXPECT_TRUE(panel().isVisible());
    EXPECT_FALSE(control->LstBusqueda()->isVisible());
    EXPECT_EQ(control->size(), QSize(185, 236));
    // Today's month, today chosen; weekends red, weekdays blue, empty cells black.
    EXPECT_EQ(panel().CmbMes()->currentText(), QStringLiteral("Marzo"));
    EXPECT_EQ(panel().CmbAno()->currentText(), QStringLiteral("2024"));
    EXPECT_EQ(elegido(), 19);
    EXPECT_EQ(panel().OptDia(5)->text(), QStringLiteral("1"));
    EXPECT_EQ(panel().OptDia(4)->text(), QStringLiteral("."));
    EXPECT_FALSE(panel().OptDia(4)->isEnabled());
    EXPECT_EQ(panel().OptDia(6)->palette().color(QPalette::ButtonText), QColor(255, 0, 0));
    EXPECT_EQ(panel().OptDia(8)->palette().color(QPalette::ButtonText), QColor(0, 0, 255));
    EXPECT_EQ(panel().OptDia(4)->palette().color(QPalette::Disabled, QPalette::ButtonText), QColor(0, 0, 0));

    QTest::mouseClick(dia("20"), Qt::LeftButton);
    EXPECT_EQ(control->TxtBusqueda()->text(), QStringLiteral("20/3/2024"));
    EXPECT_EQ(elegido(), 24);
    EXPECT_EQ(elegidos, 0);
    if (const QByteArray carpeta = qgetenv("CORVINA_SCREENSHOTS"); !carpeta.isEmpty())
        ventana.grab().save(QString::fromLocal8Bit(carpeta) + QStringLiteral("/SelectorFecha.png"));

    // Another month from its box: no day chosen, the typed text stays.
    panel().CmbMes()->setCurrentIndex(9);
    emit panel().CmbMes()->activated(9);
    EXPECT_EQ(panel().OptDia(2)->text(), QStringLiteral("1")); // 1 October 2024, a Tuesday
    EXPECT_EQ(elegido(), -1);
    EXPECT_EQ(control->TxtBusqueda()->text(), QStringLiteral("20/3/2024"));

    QTest::mouseDClick(dia("5"), Qt::LeftButton);
    EXPECT_EQ(elegidos, 1);
    EXPECT_EQ(caja->text(), QStringLiteral("05/10/2024"));
    EXPECT_FALSE(control->isVisible());
}

TEST_F(SelectorFechaTest, TheKeyboardTypesUnderTheMaskAndMovesOverTheDays)
{
    abrir(QStringLiteral("05/03/2024"));
    EXPECT_EQ(elegido(), 9);
    QLineEdit* txt = control->TxtBusqueda();
    ASSERT_EQ(QApplication::focusWidget(), txt);
    txt->setCursorPosition(0);
    QTest::keyClicks(txt, QStringLiteral("17x042026"));
    EXPECT_EQ(txt->text(), QStringLiteral("17/04/2026"));
    QTest::keyClick(txt, Qt::Key_Backspace);
    EXPECT_EQ(txt->text(), QStringLiteral("17/04/202 "));
    EXPECT_EQ(txt->cursorPosition(), 9);
    txt->setCursorPosition(10);
    QTest::keyClicks(txt, QStringLiteral("5"));
    EXPECT_EQ(txt->text(), QStringLiteral("17/04/2025"));
    // A complete date lays its month: 1 April 2025 is a Tuesday.
    EXPECT_EQ(panel().CmbMes()->currentText(), QStringLiteral("Abril"));
    EXPECT_EQ(panel().CmbAno()->currentText(), QStringLiteral("2025"));
    EXPECT_EQ(elegido(), 18);

    // Arrows move from day to day as clicks; Enter ends the lookup with the date.
    dia("17")->setFocus();
    QTest::keyClick(dia("17"), Qt::Key_Right);
    EXPECT_EQ(txt->text(), QStringLiteral("18/4/2025"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(txt->text(), QStringLiteral("25/4/2025"));
    EXPECT_EQ(QApplication::focusWidget(), dia("25"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); // 2 May is not on the grid
    EXPECT_EQ(txt->text(), QStringLiteral("25/4/2025"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(elegidos, 1);
    EXPECT_EQ(caja->text(), QStringLiteral("25/4/2025"));

    // Esc on a day gives the host an empty date; Enter on a typed date that is no day empties it.
    abrir(QStringLiteral("05/03/2024"));
    dia("5")->setFocus();
    QTest::keyClick(dia("5"), Qt::Key_Escape);
    EXPECT_EQ(elegidos, 2);
    EXPECT_EQ(caja->text(), QString());
    abrir(QString());
    txt->setCursorPosition(0);
    QTest::keyClicks(txt, QStringLiteral("31022024"));
    EXPECT_EQ(txt->text(), QStringLiteral("31/02/2024"));
    QTest::keyClick(txt, Qt::Key_Return);
    EXPECT_EQ(elegidos, 3);
    EXPECT_EQ(caja->text(), QString());
}

} // namespace
} // namespace corvina::test
