/*
 * Checks that the totals code can read and complete lines held in a Qt item model. GrillaModeloQt
 * presents the model as a grid whose row 0 is the header, so grid row n is model row n - 1.
 * ModeloTabla is the small model behind it, and what clsTotales writes through the grid is read
 * back from the model.
 */
#include "sales/GrillaModeloQt.h"
#include "common/ConfiguracionFixture.h"
#include "platform/koranet/ValueFormats.h"
#include "pricing/clsTotales.h"

#include <QAbstractTableModel>
#include <vector>

namespace corvina::test {
namespace {

using corvina::sales::GrillaModeloQt;

// A host's editable table of texts with a header row.
class ModeloTabla : public QAbstractTableModel {
public:
    ModeloTabla(int filas, int columnas)
        : m_celdas(filas, std::vector<QString>(columnas)), m_titulos(columnas)
    {
    }
    int rowCount(const QModelIndex& = {}) const override { return static_cast<int>(m_celdas.size()); }
    int columnCount(const QModelIndex& = {}) const override { return static_cast<int>(m_titulos.size()); }
    // Needs a valid index inside the table. Display and edit roles give the same text, other roles
    // an empty QVariant.
    QVariant data(const QModelIndex& i, int rol = Qt::DisplayRole) const override
    {
        return rol == Qt::EditRole || rol == Qt::DisplayRole ? QVariant(m_celdas[i.row()][i.column()])
                                                             : QVariant();
    }
    // Stores the value as text whatever the role, and signals the change so that anything attached
    // to the model sees writes made through the grid.
    bool setData(const QModelIndex& i, const QVariant& v, int = Qt::EditRole) override
    {
        m_celdas[i.row()][i.column()] = v.toString();
        emit dataChanged(i, i);
        return true;
    }
    QVariant headerData(int c, Qt::Orientation o, int rol = Qt::DisplayRole) const override
    {
        return o == Qt::Horizontal && rol == Qt::DisplayRole ? QVariant(m_titulos[c]) : QVariant();
    }
    bool setHeaderData(int c, Qt::Orientation, const QVariant& v, int = Qt::EditRole) override
    {
        m_titulos[c] = v.toString();
        return true;
    }

private:
    std::vector<std::vector<QString>> m_celdas;
    std::vector<QString> m_titulos;
};

class GrillaModeloQtTest : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        // Two decimals give texts such as "121,00", and PIVA supplies the 21 % behind them.
        FijarCantidadDecimales(QStringLiteral("2"));
        fila(QStringLiteral("PIVA"), QStringLiteral("21"));
    }
};

TEST_F(GrillaModeloQtTest, TotalsReadAndCompleteTheLinesOfAnItemModel)
{
    ModeloTabla modelo(2, 40);
    modelo.setHeaderData(1, Qt::Horizontal, QStringLiteral("Importe"));
    for (int fila = 0; fila < 2; ++fila) {
        modelo.setData(modelo.index(fila, 0), QStringLiteral("C%1").arg(fila));
        modelo.setData(modelo.index(fila, 1), QStringLiteral("100"));
    }
    GrillaModeloQt grilla(&modelo);
    EXPECT_EQ(grilla.Rows(), 3) << "the header counts as row 0";
    EXPECT_EQ(grilla.TextMatrix(0, 1), QStringLiteral("Importe"));
    // A row past the end reads as empty text instead of failing.
    EXPECT_TRUE(grilla.TextMatrix(5, 1).isEmpty());

    pricing::clsTotales t;
    // Grid row 2 is the second line, model row 1: 100 + 21 % = 121,00.
    t.TotalizaLineaOtrosConceptos(grilla, 2);
    EXPECT_EQ(modelo.data(modelo.index(1, 2)).toString(), QStringLiteral("121,00"));
    // Column 2 of the first line was never filled, yet the total is 2 x 121 = 242, so it is built
    // from the amounts in column 1.
    EXPECT_EQ(t.ObtieneImporte(nullptr, nullptr, &grilla), *Money::parse(QStringLiteral("242")));
}

} // namespace
} // namespace corvina::test
