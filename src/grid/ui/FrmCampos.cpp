/*
 * Shows a frameless modal dialog where columns are ticked and reordered. m_modelo holds the
 * entries and the selected position; the list widget is a copy, rebuilt from it by mostrarLista.
 * Ticks made on screen reach the model only through leerMarcas, so commands that depend on them
 * call it first. The constructor leaves the list empty, so cargar has to run before the dialog is
 * of use.
 */
#include "grid/ui/FrmCampos.h"

#include "common/ui/Tema.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvina {

FrmCampos::FrmCampos(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FrmCampos"));
    setModal(true);
    // 3645 x 6420 twips.
    setFixedSize(243, 428);
    auto* marco = new QFrame(this);
    marco->setObjectName(QStringLiteral("MarcoCampos"));
    // The selector ties the border to this one frame by its object name; a bare rule would also
    // draw it around the child widgets.
    marco->setStyleSheet(
        QStringLiteral("#MarcoCampos { background: white; border: 1px solid rgb(160,160,160); }"));
    auto* externo = new QVBoxLayout(this);
    externo->setContentsMargins(0, 0, 0, 0);
    externo->addWidget(marco);

    auto* raiz = new QVBoxLayout(marco);
    raiz->setContentsMargins(8, 6, 8, 8);
    auto* cabecera = new QHBoxLayout;
    auto* titulo = new QLabel(QStringLiteral("Seleccionar Columnas"), marco);
    titulo->setObjectName(QStringLiteral("Label1"));
    QFont f = titulo->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    titulo->setFont(f);
    m_cerrar = new QToolButton(marco);
    m_cerrar->setObjectName(QStringLiteral("ImgCancelar"));
    m_cerrar->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_cerrar->setToolTip(QStringLiteral("Cerrar"));
    m_cerrar->setAutoRaise(true);
    cabecera->addWidget(titulo, 1);
    cabecera->addWidget(m_cerrar);
    raiz->addLayout(cabecera);

    m_lista = new QListWidget(marco);
    m_lista->setObjectName(QStringLiteral("LstLista"));
    raiz->addWidget(m_lista, 1);

    auto* pie = new QHBoxLayout;
    m_subir = new QToolButton(marco);
    m_subir->setObjectName(QStringLiteral("ImgSube"));
    m_subir->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    m_subir->setToolTip(QStringLiteral("Subir"));
    m_subir->setAutoRaise(true);
    m_bajar = new QToolButton(marco);
    m_bajar->setObjectName(QStringLiteral("ImgBaja"));
    m_bajar->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    m_bajar->setToolTip(QStringLiteral("Bajar"));
    m_bajar->setAutoRaise(true);
    // The access keys belong to the visible buttons: Alt+T ticks everything, Alt+A applies.
    m_todos = new QPushButton(QStringLiteral("&Todos"), marco);
    m_todos->setObjectName(QStringLiteral("CmdAll"));
    m_aplicar = new QPushButton(QStringLiteral("&Aplicar"), marco);
    m_aplicar->setObjectName(QStringLiteral("CmdAplica"));
    // Enter presses this button unless another push button has the focus.
    m_aplicar->setDefault(true);
    pie->addWidget(m_subir);
    pie->addWidget(m_bajar);
    pie->addStretch(1);
    pie->addWidget(m_todos);
    pie->addWidget(m_aplicar);
    raiz->addLayout(pie);

    // Closing skips leerMarcas, so ticks changed since the last read stay in the widget and never
    // reach the model.
    connect(m_cerrar, &QToolButton::clicked, this, [this] {
        m_modelo.Cancelar_();
        hide();
    });
    // Ticks must be read before Aplicar, which sees only the model. hide() does not set an
    // accepted result, so a caller cannot tell applying from closing by the dialog's result code.
    connect(m_aplicar, &QPushButton::clicked, this, [this] {
        leerMarcas();
        m_modelo.Aplicar();
        hide();
    });
    connect(m_todos, &QPushButton::clicked, this, [this] {
        leerMarcas();
        m_modelo.Todos();
        mostrarLista();
        hide();
    });
    connect(m_subir, &QToolButton::clicked, this, [this] { mover(true); });
    connect(m_bajar, &QToolButton::clicked, this, [this] { mover(false); });
}

void FrmCampos::cargar()
{
    m_modelo.Cargar();
    mostrarLista();
    AplicarEstilo(*this, true, -1);
}

void FrmCampos::mostrarLista()
{
    // Clearing deletes the items along with any ticks not yet copied by leerMarcas.
    m_lista->clear();
    for (const auto& e : m_modelo.lista) {
        auto* item = new QListWidgetItem(e.texto, m_lista);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(e.marcada ? Qt::Checked : Qt::Unchecked);
    }
    // With 5 entries only 0 to 4 are accepted; -1 or 5 leaves the current row unset.
    if (m_modelo.seleccion >= 0 && m_modelo.seleccion < m_lista->count())
        m_lista->setCurrentRow(m_modelo.seleccion);
}

void FrmCampos::leerMarcas()
{
    // Row i and entry i are the same column, because mostrarLista adds items in model order. The
    // double bound keeps both lookups in range if the sizes differ.
    for (int i = 0; i < m_lista->count() && i < static_cast<int>(m_modelo.lista.size()); ++i)
        m_modelo.lista[i].marcada = m_lista->item(i)->checkState() == Qt::Checked;
}

void FrmCampos::mover(bool arriba)
{
    leerMarcas();
    // currentRow() is -1 when nothing is selected, and the model receives that value as it is.
    m_modelo.seleccion = m_lista->currentRow();
    if (arriba)
        m_modelo.Subir();
    else
        m_modelo.Bajar();
    mostrarLista();
}

} // namespace corvina
