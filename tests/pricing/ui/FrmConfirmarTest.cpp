/*
 * Drives the confirmation window from show to authorise or cancel and checks what it lists, how
 * its progress bar moves and which costs end up in the database. The tests store their articles
 * first, then set the main article and the mode on modelo() before show(), because the list is
 * checked straight after it. Authorising goes through progreso(), which clicks the button and
 * hands back the progress values.
 */
#include "pricing/ui/FrmConfirmar.h"

#include "common/ui/TemaCaptura.h"
#include "pricing/PreciosFixture.h"

#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

namespace corvina::test {
namespace {

using namespace corvina::pricing;

class FrmConfirmarTest : public PreciosFixture {
protected:
    // The connection and the expected message must be in place before click(), as the update runs
    // inside that call. valueChanged fires only when the value changes, so a repeated percentage
    // would not appear in the result.
    std::vector<int> progreso(FrmConfirmar& f)
    {
        std::vector<int> valores;
        QObject::connect(f.PBActualizando, &QProgressBar::valueChanged,
                         [&valores](int v) { valores.push_back(v); });
        dialogos->expectMessage(AnswerOK, QStringLiteral("Actualizanción Finalizada!!!"));
        f.cmdAutorizar->click();
        return valores;
    }
    static QStringList codigos(const QTreeWidget& lista)
    {
        QStringList r;
        for (int i = 0; i < lista.topLevelItemCount(); ++i)
            r << lista.topLevelItem(i)->text(1);
        return r;
    }
};

TEST_F(FrmConfirmarTest, CompositeModeListsTheCompositesAndShowsTheRollUpProgress)
{
    articulo(QStringLiteral("A"), QStringLiteral("2"));
    // Each composite takes 3 units of A at cost 2, so its rolled-up cost is 3 x 2 = 6.
    for (const char* c : {"K1", "K2", "K3", "K4"}) {
        compuesto(QString::fromLatin1(c));
        insumo(QString::fromLatin1(c), QStringLiteral("A"), QStringLiteral("3"));
    }
    FrmConfirmar f;
    f.modelo().ArticuloPrincipal = QStringLiteral("A");
    f.modelo().Insumos = true;
    f.show();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Confirmar Actualización"));
    EXPECT_TRUE(f.modelo().HayDatos);
    EXPECT_EQ(codigos(*f.LvwActualizar), (QStringList{"K1", "K2", "K3", "K4"}));
    EXPECT_EQ(f.LvwActualizar->headerItem()->text(1), QStringLiteral("Código"));
    EXPECT_EQ(f.LvwActualizar->topLevelItem(0)->text(2), QStringLiteral("Articulo K1"));
    EXPECT_TRUE(f.LvwActualizar->isColumnHidden(0));
    EXPECT_FALSE(GuardarCaptura(f, QStringLiteral("frm_confirmar_compuestos")).isEmpty());

    EXPECT_EQ(progreso(f), (std::vector<int>{25, 50, 75, 100}));
    EXPECT_FALSE(f.isVisible()) << "authorising unloads the window";
    EXPECT_EQ(costo(QStringLiteral("K4")), QStringLiteral("6"));
}

TEST_F(FrmConfirmarTest, QuoteModeUpdatesEachQuotesArticleWithProgress)
{
    articulo(QStringLiteral("M"), QStringLiteral("5"));
    // Each quote belongs to its own article, which starts at cost 0, and names M as its material.
    for (const char* q : {"Q1", "Q2", "Q3"}) {
        articulo(QString::fromLatin1(q), QStringLiteral("0"));
        base.exec(QStringLiteral(
                      "INSERT INTO V_MV_COTIZAR (IdArticulo, Cot_Material, Cot_fecha, cot_caras, Cot_Ancho, "
                      "Cot_Largo, Cot_micrones, Cot_Pesoesp, Cot_Bolsas, cot_colorpor, Cot_ColorValorKg, "
                      "Cot_Cant5, Cot_Cant6, Cot_Cant7, Cot_PorRecargo, Cot_porutilidad) VALUES (%1, %2, "
                      "'20260105', 1, 10, 20, 50, 1, 100, 0, 0, 0, 0, 0, 0, 20)")
                      .arg(texto(id(QString::fromLatin1(q))), texto(id(QStringLiteral("M")))));
    }
    FrmConfirmar f;
    f.modelo().ArticuloPrincipal = QStringLiteral("M");
    f.show();
    EXPECT_EQ(codigos(*f.LvwActualizar), (QStringList{"Q1", "Q2", "Q3"}));
    EXPECT_FALSE(GuardarCaptura(f, QStringLiteral("frm_confirmar_cotizaciones")).isEmpty());
    // Whole percentages, cut rather than rounded: 2 of 3 gives 66, and the last step still reaches
    // 100.
    EXPECT_EQ(progreso(f), (std::vector<int>{33, 66, 100}));
    // W = 1, material 5; margin 20 %.
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("COSTO = 5 AND PRECIO1 = 6")), 3);
}

TEST_F(FrmConfirmarTest, NothingAffectedHidesTheWindowAndCancelUnloadsIt)
{
    // No composite uses A, so show() finds nothing to confirm and the window does not stay open.
    articulo(QStringLiteral("A"), QStringLiteral("2"));
    FrmConfirmar f;
    f.modelo().ArticuloPrincipal = QStringLiteral("A");
    f.modelo().Insumos = true;
    f.show();
    EXPECT_FALSE(f.modelo().HayDatos);
    EXPECT_FALSE(f.isVisible());
    // Insumos is left unset here, so this window looks for quotes instead of composites.
    FrmConfirmar g;
    g.modelo().ArticuloPrincipal = QStringLiteral("A");
    g.show();
    g.cmdCancelar->click();
    EXPECT_FALSE(g.isVisible());
}

} // namespace
} // namespace corvina::test
