/*
 * Builds a dialog round one grid and loads it once, at the first showing. The constructor gives
 * the grid its starting settings; Form_Load then replaces some of them, hands over the caller's
 * statement and key, and asks for page 1. Showing passes through setVisible and showEvent, which
 * both call the load, and m_cargado turns the second call into nothing. Closing through done
 * stores the window's geometry before the dialog ends.
 */
#include "grid/ui/frmPlanillaDatos.h"

#include "common/ui/EstadoFormularioVentana.h"
#include "common/ui/Tema.h"
#include "data/DB_Dll.h"
#include "grid/ui/BxDbGrid.h"

#include <QTableView>
#include <QVBoxLayout>

namespace corvina {

frmPlanillaDatos::frmPlanillaDatos(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPlanillaDatos"));
    setWindowTitle(QStringLiteral("Planilla de Datos"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(1000, 640);
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(3, 3, 3, 3);
    m_grilla = new BxDbGrid(this);
    raiz->addWidget(m_grilla);
    // The grid's own stored settings in this window.
    auto& g = m_grilla->modelo();
    g.PrimaryKey = QStringLiteral("ID");
    g.PageSize = 4000;
    g.AnchoColFijo = false;
    g.Columnas = false;
    g.OrdenSent = 0;
    g.FormatDate = 103;
    connect(m_grilla, &BxDbGrid::MSFlexGridRowColChange, this, &frmPlanillaDatos::MostrarGrilla);
}

void frmPlanillaDatos::Form_Load()
{
    // sql and PrimaryKey are read on the first pass only, so the caller has to set them before
    // showing the window; a later change does not reach the grid.
    if (m_cargado)
        return;
    m_cargado = true;
    auto& g = m_grilla->modelo();
    g.pColorIntercalado = true;
    g.Columnas = true;
    g.PrimaryKey = PrimaryKey;
    g.PageSize = 2000;
    g.setSql(sql);
    g.pConnString = gDB().gConnString;
    m_grilla->LoadBxDBGrid();
    m_grilla->CargarPagina(1);
    MostrarGrilla();
    AplicarEstilo(*this, true, -1);
    RestaurarGeometriaFormulario(*this);
}

void frmPlanillaDatos::done(int resultado)
{
    // Only the window's own position and size: the grid keeps its column choice itself.
    GuardarConfigFormulario(*this, QString(), objectName());
    QDialog::done(resultado);
}

void frmPlanillaDatos::setVisible(bool visible)
{
    if (visible && !isVisible())
        Form_Load();
    QDialog::setVisible(visible);
}

void frmPlanillaDatos::showEvent(QShowEvent* evento)
{
    Form_Load();
    QDialog::showEvent(evento);
}

void frmPlanillaDatos::MostrarGrilla()
{
    m_grilla->raise();
    m_grilla->MsFlexGrid()->setEnabled(true);
}

} // namespace corvina
