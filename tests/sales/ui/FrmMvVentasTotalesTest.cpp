/*
 * Works the totals form as an operator would, with key and mouse events sent to its widgets, and
 * checks what comes back to the clsTotales that opened it, or to the form's own fields where a
 * test opens it directly. A test arms its action with alAparecer and only then makes the modal
 * call. The action runs while the form is up and ends by closing it, so the call can return and
 * its results be compared. The flag vista tells a form that came up from one that was skipped.
 */
#include "sales/ui/FrmMvVentasTotales.h"
#include "common/ui/TemaCaptura.h"
#include "data/Sesion.h"
#include "platform/koranet/ValueFormats.h"
#include "pricing/clsTotales.h"
#include "sales/TotalesFixture.h"
#include "support/NextModal.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>

namespace corvina::test {
namespace {

using namespace corvina::pricing;
using corvina::sales::FrmMvVentasTotales;

// Both halves are needed: a Qt check box toggles when the space bar is released, not when it is
// pressed. sendEvent delivers before it returns, so the events can live on the stack.
void tecla(QWidget* w, Qt::Key k)
{
    QKeyEvent abajo(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &abajo);
    QKeyEvent arriba(QEvent::KeyRelease, k, Qt::NoModifier);
    QApplication::sendEvent(w, &arriba);
}

// A Qt button counts a click when the left button is released inside it, so press and release
// share the centre point. The release lists no button as still held.
void clic(QWidget* w)
{
    const QPointF centro = QRectF(w->rect()).center();
    QMouseEvent abajo(QEvent::MouseButtonPress, centro, w->mapToGlobal(centro), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &abajo);
    QMouseEvent arriba(QEvent::MouseButtonRelease, centro, w->mapToGlobal(centro), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &arriba);
}

// Keys go to the focused widget so that they travel to the form as real ones do. With no focus, or
// with the focus in another window, the form itself gets them.
QWidget* foco(QWidget& ventana)
{
    QWidget* f = QApplication::focusWidget();
    return f && ventana.isAncestorOf(f) ? f : &ventana;
}

class FrmMvVentasTotalesTest : public BaseTotalesTest {
protected:
    void SetUp() override
    {
        BaseTotalesTest::SetUp();
        // Two users who differ only in V_Descuentos: ana may change discounts, beto may not. A
        // test picks one through gUsuarioSistema before the form comes up.
        base.exec(
            QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, V_Descuentos) VALUES ('ana', 1), ('beto', 0)"));
        gUsuarioSistema = QStringLiteral("ana");
        sales::InstalarFrmMvVentasTotales();
    }
    void TearDown() override
    {
        // The form factory and the signed-in user are program-wide, so both are emptied before the
        // next test.
        setFabricaFormularioTotales({});
        gUsuarioSistema.clear();
        BaseTotalesTest::TearDown();
    }
    // When the totals form comes up modally, plays the user on it.
    void alAparecer(std::function<void(FrmMvVentasTotales&)> accion)
    {
        // Reset at each arming, so that in a loop an earlier form cannot stand in for one that
        // failed to appear.
        vista = false;
        onNextModal<FrmMvVentasTotales>([this, accion = std::move(accion)](FrmMvVentasTotales& form) {
            vista = true;
            accion(form);
        });
    }
    static TablaLineas conceptos(const char* importe)
    {
        TablaLineas o;
        o.agregar({{0, QStringLiteral("C")}, {1, QString::fromLatin1(importe)}, {3, QStringLiteral("4100")}});
        return o;
    }
    // Totals a document whose only content is one concept line. With the default 200, the tests
    // expect a net of 200,00, VAT at 21 % of 42,00 and a total of 242,00.
    void totalizar(clsTotales& t, const char* importe = "200")
    {
        TablaLineas o = conceptos(importe);
        OpcionesTotalizar op;
        op.Letra = QStringLiteral("A");
        op.CondIVACliente = QStringLiteral("1");
        t.Totalizar(nullptr, nullptr, &o, op);
    }
    bool vista = false;
};

TEST_F(FrmMvVentasTotalesTest, ShowsTheDocumentAndF2AcceptsWithTheReceiptTicked)
{
    alAparecer([](FrmMvVentasTotales& f) {
        EXPECT_EQ(f.importe(QStringLiteral("Total"))->text(), QStringLiteral("242,00"));
        EXPECT_EQ(f.importe(QStringLiteral("NetoGravado"))->text(), QStringLiteral("200,00"));
        EXPECT_EQ(f.importe(QStringLiteral("IVA1"))->text(), QStringLiteral("42,00"));
        EXPECT_FALSE(f.importe(QStringLiteral("IVA2"))->isVisible()) << "a rate the document does not use";
        EXPECT_EQ(f.TxtTot_Debitos->text(), QStringLiteral("242,00"));
        EXPECT_TRUE(f.SSTab1->isTabVisible(0));
        // The index is checked before it is used, as a negative one would reach outside txtFields.
        const int i = f.IndiceCampo(QStringLiteral("PorcentDescuento"));
        ASSERT_GE(i, 0);
        EXPECT_TRUE(f.txtFields[i]->isEnabled()) << "ana may change discounts";
        EXPECT_EQ(f.CmdAceptar->text(), QStringLiteral("[F2]  Aceptar"));
        GuardarCaptura(f, QStringLiteral("FrmMvVentasTotales"));
        // The check box keeps the focus, so F2 is sent to it and has to work from there, not only
        // from the form.
        f.ChkImprimeCobranza->setFocus();
        tecla(f.ChkImprimeCobranza, Qt::Key_Space);
        EXPECT_TRUE(f.ChkImprimeCobranza->isChecked());
        tecla(foco(f), Qt::Key_F2);
    });
    clsTotales t;
    totalizar(t);
    EXPECT_TRUE(vista);
    EXPECT_TRUE(t.Aceptar);
    EXPECT_TRUE(t.mImprimirRecibo);
    EXPECT_EQ(t.mTotal, m("242"));
    EXPECT_EQ(t.mTotalDebitos, m("242"));
    EXPECT_EQ(t.mImporteIVA, m("42"));
    EXPECT_EQ(t.mAlicIVA, QStringLiteral("21,00"));
    EXPECT_TRUE(t.mTotalDescuentos.isZero());
    EXPECT_FALSE(t.FrmMvVTotales) << "no payments: the form is unloaded and released";
}

TEST_F(FrmMvVentasTotalesTest, ClickOnAcceptWithHiddenTotalsAndLockedFields)
{
    gUsuarioSistema = QStringLiteral("beto");
    alAparecer([](FrmMvVentasTotales& f) {
        EXPECT_FALSE(f.SSTab1->isTabVisible(0)) << "totals kept out of sight";
        for (const char* campo : {"PorcentDescuento", "ImpDescuento", "AlicIva", "AlicIvaRec", "AlicIva2"})
            EXPECT_FALSE(f.txtFields[f.IndiceCampo(QString::fromLatin1(campo))]->isEnabled()) << campo;
        clic(f.ChkNoPasarACosto);
        GuardarCaptura(f, QStringLiteral("FrmMvVentasTotales-oculto"));
        clic(f.CmdAceptar);
    });
    clsTotales t;
    // Set before the call because the form reads it while it is being shown: the totals tab must
    // already be hidden when the action runs.
    t.mOcultarTotales = true;
    totalizar(t);
    EXPECT_TRUE(vista);
    EXPECT_TRUE(t.Aceptar);
    EXPECT_TRUE(t.mNoTrasladarDtoACosto);
    EXPECT_FALSE(t.mImprimirRecibo);
}

TEST_F(FrmMvVentasTotalesTest, EscapeTheCancelButtonAndClosingTheWindowReadNothingBack)
{
    const std::function<void(FrmMvVentasTotales&)> maneras[] = {
        [](FrmMvVentasTotales& f) { tecla(foco(f), Qt::Key_Escape); },
        [](FrmMvVentasTotales& f) { clic(f.CmdCancelar); },
        [](FrmMvVentasTotales& f) { f.close(); },
    };
    for (const auto& manera : maneras) {
        alAparecer(manera);
        clsTotales t;
        // Values that a wrong read-back would change: the document's net is 200, so 99 survives
        // only if nothing is copied from the form. Aceptar starts true to prove that the call
        // itself clears it.
        t.mNetoGravado = m("99");
        t.Aceptar = true;
        totalizar(t);
        EXPECT_TRUE(vista);
        EXPECT_FALSE(t.Aceptar);
        EXPECT_EQ(t.mNetoGravado, m("99"));
        EXPECT_FALSE(t.FrmMvVTotales);
    }
}

TEST_F(FrmMvVentasTotalesTest, AFormOnScreenIsShownAgainModallyAndAnOldAcceptanceDoesNotCount)
{
    FrmMvVentasTotales f;
    // Left over from an earlier acceptance: MostrarModal has to clear it, or leaving with Escape
    // would still count as accepted.
    f.pAcepto = true;
    f.pTotal = m("10");
    f.show();
    alAparecer([](FrmMvVentasTotales& f) {
        EXPECT_TRUE(f.isModal());
        EXPECT_EQ(f.TxtTot_Debitos->text(), QStringLiteral("10,00"));
        tecla(foco(f), Qt::Key_Escape);
    });
    f.MostrarModal();
    EXPECT_TRUE(vista);
    EXPECT_FALSE(f.pAcepto);
    EXPECT_FALSE(f.isVisible());
}

TEST_F(FrmMvVentasTotalesTest, PurchaseShowsItsRateInTheRateBox)
{
    alAparecer([](FrmMvVentasTotales& f) {
        EXPECT_EQ(f.txtFields[f.IndiceCampo(QStringLiteral("AlicIVA"))]->text(), QStringLiteral("21"));
        tecla(foco(f), Qt::Key_F2);
    });
    clsTotales t;
    // The same 21 % comes back as "21" for a purchase, where the sales test gets "21,00".
    t.mEsProveedores = true;
    totalizar(t);
    EXPECT_TRUE(vista);
    EXPECT_EQ(t.mAlicIVA, QStringLiteral("21"));
}

} // namespace
} // namespace corvina::test
