/*
 * Puts a modal tree dialog over a ConsultaArbol and keeps the two in step. Widget signals carry
 * the user's search text, current node, check marks and button presses to the consulta, and its
 * own signals come back to rebuild the tree, refresh marks, move the selection or close. Both
 * sides name a node by its index in nodos(), which each item keeps under UserRole and which is
 * also its place in m_items. m_sincronizando is raised while the code itself changes the widgets,
 * so that their handlers do not send those changes back.
 */
#include "masterdata/ui/Lib_FrmCons3Tree.h"

#include "masterdata/ConsultaArbol.h"

#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/ui/KoraCtrlUtil.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace corvina {

Lib_FrmCons3Tree::Lib_FrmCons3Tree(ConsultaArbol& consulta, QWidget* parent)
    : QDialog(parent), m_consulta(consulta)
{
    setObjectName(QStringLiteral("Lib_FrmCons3Tree"));
    setWindowTitle(QStringLiteral("Consulta..."));
    setModal(true);

    auto* etiqueta = new QLabel(QStringLiteral("&Buscar:"), this);
    m_busqueda = new QComboBox(this);
    m_busqueda->setObjectName(QStringLiteral("CmbSearch"));
    m_busqueda->setEditable(true);
    m_busqueda->setInsertPolicy(QComboBox::NoInsert);
    m_busqueda->setToolTip(QStringLiteral("F5 realiza nueva busqueda"));
    // An editable combo box gets its key presses in its line edit, so the filter sits there.
    // lineEdit() is null until setEditable(true) has run, which fixes the order of these calls.
    m_busqueda->lineEdit()->installEventFilter(this);
    etiqueta->setBuddy(m_busqueda);

    m_arbol = new QTreeWidget(this);
    m_arbol->setObjectName(QStringLiteral("TreeV"));
    m_arbol->setHeaderHidden(true);
    m_arbol->setColumnCount(1);
    m_arbol->setUniformRowHeights(true);
    m_arbol->setRootIsDecorated(true);
    m_arbol->header()->setStretchLastSection(true);

    m_aceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    m_aceptar->setObjectName(QStringLiteral("CmdAceptar"));
    m_aceptar->setDefault(true);
    m_cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    m_cancelar->setObjectName(QStringLiteral("CmdCancelar"));
    m_cancelar->setAutoDefault(false);
    m_nueva = new QPushButton(QStringLiteral("&Nueva Busqueda"), this);
    m_nueva->setObjectName(QStringLiteral("CmdNueva"));
    m_nueva->setAutoDefault(false);
    for (QPushButton* b : {m_aceptar, m_cancelar, m_nueva})
        b->setMinimumWidth(110);

    auto* arriba = new QHBoxLayout;
    arriba->addWidget(etiqueta);
    arriba->addWidget(m_busqueda, 1);
    auto* abajo = new QHBoxLayout;
    abajo->addWidget(m_aceptar);
    abajo->addStretch(1);
    abajo->addWidget(m_cancelar);
    abajo->addStretch(1);
    abajo->addWidget(m_nueva);
    auto* principal = new QVBoxLayout(this);
    principal->setContentsMargins(10, 10, 10, 10);
    principal->addLayout(arriba);
    principal->addWidget(m_arbol, 1);
    principal->addLayout(abajo);

    connect(m_aceptar, &QPushButton::clicked, this, [this] { m_consulta.Aceptar(); });
    connect(m_cancelar, &QPushButton::clicked, this, [this] { m_consulta.Cancelar(); });
    connect(m_nueva, &QPushButton::clicked, this, [this] { m_consulta.NuevaBusqueda(); });
    connect(m_arbol, &QTreeWidget::itemDoubleClicked, this, [this] { m_consulta.Aceptar(); });
    connect(m_busqueda, &QComboBox::editTextChanged, this, [this](const QString& texto) {
        if (!m_sincronizando)
            m_consulta.setTextoBusqueda(texto);
    });
    // The current item may be null, as when the tree is emptied, and then there is no index to
    // pass on.
    connect(m_arbol, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* actual) {
        if (m_sincronizando || !actual)
            return;
        m_consulta.setSeleccionado(actual->data(0, Qt::UserRole).toInt());
    });
    connect(m_arbol, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        if (m_sincronizando)
            return;
        // itemChanged fires for a change to an item's data of whatever kind, not just its check
        // mark. Comparing with the consulta's own mark keeps MarcarNodo for a real change by the
        // user.
        const int nodo = item->data(0, Qt::UserRole).toInt();
        const bool marca = item->checkState(0) == Qt::Checked;
        if (marca != m_consulta.marcado(nodo))
            m_consulta.MarcarNodo(nodo, marca);
    });
    connect(&m_consulta, &ConsultaArbol::recargado, this, [this] { reconstruir(); });
    connect(&m_consulta, &ConsultaArbol::marcasCambiadas, this, [this] { refrescarMarcas(); });
    connect(&m_consulta, &ConsultaArbol::seleccionCambiada, this, [this](int nodo) {
        if (QTreeWidgetItem* i = item(nodo)) {
            m_sincronizando = true;
            m_arbol->setCurrentItem(i);
            m_arbol->scrollToItem(i);
            m_sincronizando = false;
        }
    });
    // The signal carries no outcome and the result code is Accepted each time, so exec()'s return
    // value does not tell how the lookup ended.
    connect(&m_consulta, &ConsultaArbol::cerrar, this, [this] { QDialog::done(QDialog::Accepted); });

    // The signals connected above report later changes only, so the first fill is made by hand.
    reconstruir();
    resize(460, 520);
    PrepararFormulario(this, false);
    m_busqueda->setFocus();
}

// An index outside m_items gives null, so callers can pass -1 or an index from an older load and
// just test the pointer. With three items, 0 to 2 are found and 3 is not.
QTreeWidgetItem* Lib_FrmCons3Tree::item(int nodo) const
{
    return nodo >= 0 && nodo < static_cast<int>(m_items.size()) ? m_items[static_cast<size_t>(nodo)]
                                                                : nullptr;
}

// Rebuilds the items from nodos() in one pass. A parent must come before its children there,
// because padre indexes the items made so far: padre values -1, 0, 0 give one root with two
// children.
void Lib_FrmCons3Tree::reconstruir()
{
    m_sincronizando = true;
    m_arbol->clear();
    m_items.clear();
    const auto& nodos = m_consulta.nodos();
    for (size_t i = 0; i < nodos.size(); ++i) {
        const auto& n = nodos[i];
        QTreeWidgetItem* padre = n.padre >= 0 ? m_items[static_cast<size_t>(n.padre)] : nullptr;
        auto* it = padre ? new QTreeWidgetItem(padre) : new QTreeWidgetItem(m_arbol);
        it->setText(0, n.texto);
        it->setData(0, Qt::UserRole, static_cast<int>(i));
        // Setting a check state is what makes an item show a box, so without CheckBoxes it is left
        // unset.
        if (m_consulta.CheckBoxes)
            it->setCheckState(0, n.marcado ? Qt::Checked : Qt::Unchecked);
        m_items.push_back(it);
    }
    if (!m_items.empty())
        m_items.front()->setExpanded(true);
    if (QTreeWidgetItem* i = item(m_consulta.seleccionado()))
        m_arbol->setCurrentItem(i);
    m_sincronizando = false;
    m_sincronizando = true;
    // Writing the same text again would still move the cursor to the end, which would disturb
    // someone typing in the middle of it.
    if (m_busqueda->currentText() != m_consulta.textoBusqueda())
        m_busqueda->setEditText(m_consulta.textoBusqueda());
    m_sincronizando = false;
}

// Updates the marks in place, which keeps the branches the user has opened and the scroll
// position; a rebuild would lose both. It relies on m_items still matching the consulta's nodes.
void Lib_FrmCons3Tree::refrescarMarcas()
{
    if (!m_consulta.CheckBoxes)
        return;
    m_sincronizando = true;
    for (size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->setCheckState(0, m_consulta.marcado(static_cast<int>(i)) ? Qt::Checked : Qt::Unchecked);
    m_sincronizando = false;
}

// Esc only asks the consulta to cancel, and the dialog stays until cerrar arrives. The window's
// close box, flagged by closeEvent, ends the dialog at once and does not call Cancelar.
void Lib_FrmCons3Tree::reject()
{
    if (m_porCajaDeCierre)
        QDialog::reject();
    else
        m_consulta.Cancelar();
}

void Lib_FrmCons3Tree::closeEvent(QCloseEvent* evento)
{
    // QDialog::closeEvent calls reject() before it returns, so the flag needs to hold for this one
    // call.
    m_porCajaDeCierre = true;
    QDialog::closeEvent(evento);
    m_porCajaDeCierre = false;
}

bool Lib_FrmCons3Tree::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == m_busqueda->lineEdit() && evento->type() == QEvent::KeyPress) {
        auto* tecla = static_cast<QKeyEvent*>(evento);
        switch (tecla->key()) {
        case Qt::Key_F5:
            m_consulta.setTextoBusqueda(m_busqueda->currentText());
            m_consulta.BuscarF5();
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // The key only moves the focus: it is consumed here, so the tree's selection stays put
            // until the next press and the combo box does not step through its entries.
            m_arbol->setFocus();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

} // namespace corvina
