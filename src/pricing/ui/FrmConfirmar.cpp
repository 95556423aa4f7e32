/*
 * Builds the dialog's widgets in code and wires them to m_modelo, which supplies the rows and
 * carries out the command. Showing the window runs Form_Activate, which activates the model and,
 * when it has data, rebuilds the list from filas(). The model reaches back through what the
 * constructor hands it: a BarraQt for progress and two callbacks that hide or close the window.
 * The destructor withdraws all three.
 */
#include "pricing/ui/FrmConfirmar.h"

#include "common/ui/Tema.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace corvina::pricing {

namespace {

// Window units of the list's column widths: 15 to a pixel.
int pixeles(int unidades)
{
    // Integer division drops the remainder: 1650 units give 110 pixels, 1510 give 100.
    return unidades / 15;
}

// Lets the model drive a QProgressBar through BarraProgreso. The bar is not owned here; it is a
// child of the dialog.
class BarraQt : public BarraProgreso {
public:
    explicit BarraQt(QProgressBar* barra) : m_barra(barra) {}
    void setMin(int v) override { m_barra->setMinimum(v); }
    void setMax(int v) override { m_barra->setMaximum(v); }
    void setValue(int v) override
    {
        // The first of more than 100 quotes computes 0 against a minimum of 1.
        m_barra->setValue(std::max(v, m_barra->minimum()));
        // Lets the bar repaint in the middle of the model's work. Pending clicks are delivered
        // too, so cmdAutorizar_Click disables both buttons before the work starts.
        QCoreApplication::processEvents();
    }

private:
    QProgressBar* m_barra;
};

} // namespace

FrmConfirmar::FrmConfirmar(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmConfirmar"));
    setWindowTitle(QStringLiteral("Confirmar Actualización"));
    auto* raiz = new QVBoxLayout(this);
    LblTitulo = new QLabel(QStringLiteral("Los siguientes artículos se actualizarán:"), this);
    LblTitulo->setObjectName(QStringLiteral("LblTitulo"));
    raiz->addWidget(LblTitulo);
    LvwActualizar = new QTreeWidget(this);
    LvwActualizar->setObjectName(QStringLiteral("LvwActualizar"));
    LvwActualizar->setRootIsDecorated(false);
    LvwActualizar->setMinimumSize(480, 220);
    raiz->addWidget(LvwActualizar);
    PBActualizando = new QProgressBar(this);
    PBActualizando->setObjectName(QStringLiteral("PBActualizando"));
    PBActualizando->setValue(0);
    raiz->addWidget(PBActualizando);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    cmdAutorizar = new QPushButton(QStringLiteral("&Autorizar"), this);
    cmdAutorizar->setObjectName(QStringLiteral("cmdAutorizar"));
    cmdCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    botones->addWidget(cmdAutorizar);
    botones->addWidget(cmdCancelar);
    raiz->addLayout(botones);

    m_barra = std::make_unique<BarraQt>(PBActualizando);
    m_modelo.PBActualizando = m_barra.get();
    m_modelo.ocultar = [this] { hide(); };
    m_modelo.descargar = [this] { close(); };
    connect(cmdAutorizar, &QPushButton::clicked, this, &FrmConfirmar::cmdAutorizar_Click);
    connect(cmdCancelar, &QPushButton::clicked, this, &FrmConfirmar::CmdCancelar_Click);
    AplicarEstilo(*this, true, -1);
}

FrmConfirmar::~FrmConfirmar()
{
    // m_barra is declared after m_modelo and so is destroyed before it. Clearing the pointer and
    // the callbacks keeps the model from holding a dead bar or window in between.
    m_modelo.PBActualizando = nullptr;
    m_modelo.ocultar = nullptr;
    m_modelo.descargar = nullptr;
}

void FrmConfirmar::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimised window is restored, and
    // does not reload. m_activando stops a show raised during loading from starting a second load.
    if (!event->spontaneous() && !m_activando)
        Form_Activate();
}

void FrmConfirmar::Form_Activate()
{
    m_activando = true;
    m_modelo.Form_Activate();
    if (m_modelo.HayDatos) {
        CargarColumnasLista();
        CargarArticulosLista();
    }
    m_activando = false;
}

void FrmConfirmar::CargarColumnasLista()
{
    // CargarArticulosLista only appends, so without this clear a second show would list the rows
    // twice.
    LvwActualizar->clear();
    LvwActualizar->setColumnCount(3);
    LvwActualizar->setHeaderLabels({QString(), QStringLiteral("Código"), QStringLiteral("Descripción")});
    LvwActualizar->setColumnHidden(0, true);
    LvwActualizar->setColumnWidth(1, pixeles(1650));
    LvwActualizar->setColumnWidth(2, std::max(0, LvwActualizar->width() - pixeles(1510)));
}

void FrmConfirmar::CargarArticulosLista()
{
    for (const FilaConfirmar& f : m_modelo.filas()) {
        // Constructing the item with the tree as parent appends it and gives the tree ownership.
        auto* item = new QTreeWidgetItem(LvwActualizar);
        item->setText(1, f.Codigo.trimmed());
        item->setText(2, f.Descripcion);
    }
}

void FrmConfirmar::cmdAutorizar_Click()
{
    cmdAutorizar->setEnabled(false);
    cmdCancelar->setEnabled(false);
    m_modelo.cmdAutorizar_Click();
    cmdAutorizar->setEnabled(true);
    cmdCancelar->setEnabled(true);
}

void FrmConfirmar::CmdCancelar_Click()
{
    m_modelo.CmdCancelar_Click();
}

} // namespace corvina::pricing
