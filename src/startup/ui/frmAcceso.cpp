/*
 * Builds the modal sign-in dialog and hands what was entered back to the data-access layer.
 * PromptAcceso creates the form, lays the caller's values over the first registered connection,
 * runs it modally and turns the boxes into DatosAcceso, or into nothing when the operator cancels.
 * The boxes hold the state: campos() reads them into a CamposAcceso, m_modelo works on that, and
 * mostrar() writes it back. Each way of closing goes through bcAceptar_Click or bcCancelar_Click,
 * which set Aceptar before the modal loop ends.
 */
#include "startup/ui/frmAcceso.h"

#include "common/ui/Tema.h"
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/NumberedError.h"
#include "platform/system/DesktopOpener.h"
#include "startup/ConfiguracionLocal.h"
#include "startup/RegistroBases.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace corvina {

namespace {

QLabel* etiqueta(const QString& texto, QWidget* padre)
{
    auto* l = new QLabel(texto, padre);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
}

} // namespace

// Creates the widgets, arranges them, connects the signals and calls Form_Load last. That order
// matters: loading the list writes to the boxes, and the server box's handler must already be
// connected to show the right platform row. m_modelo exists by then through its member
// initializer, so a model given later with setModelo takes no part in this first fill.
frmAcceso::frmAcceso(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAcceso"));
    setWindowTitle(QStringLiteral("Control de Acceso"));
    setModal(true);

    auto* marca = new QLabel(QStringLiteral("KORA GESTION"), this);
    marca->setObjectName(QStringLiteral("LblMarca"));
    QFont fMarca = marca->font();
    fMarca.setBold(true);
    fMarca.setPointSizeF(fMarca.pointSizeF() * 0.9);
    fMarca.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    marca->setFont(fMarca);
    auto* titulo = new QLabel(QStringLiteral("Control de Acceso"), this);
    QFont fTitulo = titulo->font();
    fTitulo.setBold(true);
    fTitulo.setPointSizeF(fTitulo.pointSizeF() * 1.6);
    titulo->setFont(fTitulo);
    auto* autenticacion = new QLabel(QStringLiteral("AUTENTICACION"), this);
    QFont fAut = autenticacion->font();
    fAut.setPointSizeF(fAut.pointSizeF() * 0.85);
    fAut.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    autenticacion->setFont(fAut);
    autenticacion->setForegroundRole(QPalette::PlaceholderText);

    framAcceso = new QFrame(this);
    framAcceso->setObjectName(QStringLiteral("framAcceso"));
    framAcceso->setFrameShape(QFrame::StyledPanel);
    TxtUserId = new QLineEdit(framAcceso);
    TxtUserId->setObjectName(QStringLiteral("TxtUserId"));
    TxtUserId->setToolTip(QStringLiteral("Ingrese el nombre de usuario"));
    TxtUserId->setPlaceholderText(QStringLiteral("Ingrese el usuario"));
    TxtUserPassword = new QLineEdit(framAcceso);
    TxtUserPassword->setObjectName(QStringLiteral("TxtUserPassword"));
    TxtUserPassword->setToolTip(QStringLiteral("Ingrese la contrasena"));
    TxtUserPassword->setEchoMode(QLineEdit::Password);
    TxtDbName = new QLineEdit(framAcceso);
    TxtDbName->setObjectName(QStringLiteral("TxtDbName"));
    TxtDbName->setToolTip(QStringLiteral("ingrese el nombre de la base de datos"));
    TxtDbName->setPlaceholderText(QStringLiteral("ingrese el nombre de la base de datos"));
    TxtServidor = new QLineEdit(framAcceso);
    TxtServidor->setObjectName(QStringLiteral("TxtServidor"));
    TxtServidor->setToolTip(QStringLiteral("ingrese el nombre del servidor e instancia"));
    TxtServidor->setPlaceholderText(QStringLiteral("ingrese el nombre del servidor e instancia"));
    CboPlataformaDB = new QComboBox(framAcceso);
    CboPlataformaDB->setObjectName(QStringLiteral("CboPlataformaDB"));
    // The position in this list is the value that campos() and pedirDatos return as the platform:
    // 0 for SQL Server, 1 for ORACLE. Reordering the items changes the meaning of that number.
    CboPlataformaDB->addItems({QStringLiteral("SQL Server"), QStringLiteral("ORACLE")});
    // 1433 is SQL Server's usual port, matching the platform selected first.
    TxtPuerto = new QLineEdit(QStringLiteral("1433"), framAcceso);
    TxtPuerto->setObjectName(QStringLiteral("TxtPuerto"));
    TxtPuerto->setToolTip(QStringLiteral("Ingrese el Puerto "));
    // Room for six digits, one more than the longest port number (65535), plus 16 pixels for frame
    // and margins.
    TxtPuerto->setFixedWidth(TxtPuerto->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);
    TxtPuerto->setAlignment(Qt::AlignRight);

    auto* grilla = new QGridLayout(framAcceso);
    grilla->setContentsMargins(14, 14, 14, 14);
    grilla->setHorizontalSpacing(12);
    grilla->setVerticalSpacing(8);
    grilla->addWidget(etiqueta(QStringLiteral("Usuario"), framAcceso), 0, 0);
    grilla->addWidget(TxtUserId, 0, 1, 1, 2);
    grilla->addWidget(etiqueta(QStringLiteral("Contrasena"), framAcceso), 1, 0);
    grilla->addWidget(TxtUserPassword, 1, 1, 1, 2);
    grilla->addWidget(etiqueta(QStringLiteral("Base de datos"), framAcceso), 2, 0);
    grilla->addWidget(TxtDbName, 2, 1, 1, 2);
    grilla->addWidget(etiqueta(QStringLiteral("Servidor"), framAcceso), 3, 0);
    grilla->addWidget(TxtServidor, 3, 1, 1, 2);
    grilla->addWidget(etiqueta(QStringLiteral("Plataforma"), framAcceso), 4, 0);
    grilla->addWidget(CboPlataformaDB, 4, 1);
    grilla->addWidget(TxtPuerto, 4, 2);
    // An embedded database file ("sqlite:<file>") has neither platform nor port.
    auto* archivoSqlite = new QLabel(QStringLiteral("SQLite (archivo de base de datos)"), framAcceso);
    archivoSqlite->setObjectName(QStringLiteral("lblPlataformaSqlite"));
    archivoSqlite->hide();
    // Shares row 4 with the platform list and the port and spans both their columns; the handler
    // below shows either those two or this label.
    grilla->addWidget(archivoSqlite, 4, 1, 1, 2);
    // textChanged fires for setText as well as for typing, so choosing a registered connection
    // switches the row just as editing the server by hand does.
    connect(TxtServidor, &QLineEdit::textChanged, this, [this, archivoSqlite](const QString& servidor) {
        const bool sqlite = EsServidorSqlite(servidor);
        CboPlataformaDB->setVisible(!sqlite);
        TxtPuerto->setVisible(!sqlite);
        archivoSqlite->setVisible(sqlite);
    });
    grilla->setColumnStretch(1, 1);
    grilla->setColumnMinimumWidth(1, 220);

    auto* registradas = new QLabel(QStringLiteral("Conexiones registradas"), this);
    lstBases = new QListWidget(this);
    lstBases->setObjectName(QStringLiteral("lstBases"));
    QFont fLista(QStringLiteral("Segoe UI"));
    fLista.setPointSizeF(font().pointSizeF());
    lstBases->setFont(fLista);
    lstBases->setMinimumWidth(220);
    CmdRegistrar = new QPushButton(QStringLiteral("Registrar"), this);
    CmdRegistrar->setObjectName(QStringLiteral("CmdRegistrar"));
    CmdLineaComando = new QPushButton(QStringLiteral("Crear Acceso Directo"), this);
    CmdLineaComando->setObjectName(QStringLiteral("CmdLineaComando"));
    bcAceptar = new QPushButton(QStringLiteral("Conectar"), this);
    bcAceptar->setObjectName(QStringLiteral("bcAceptar"));
    bcCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    bcCancelar->setObjectName(QStringLiteral("bcCancelar"));
    for (QPushButton* b : {CmdRegistrar, CmdLineaComando, bcAceptar, bcCancelar}) {
        // With autoDefault off, a button does not take Enter for itself: the key reaches
        // keyPressEvent, which decides what it does from the focused widget.
        b->setAutoDefault(false);
        b->setMinimumWidth(std::max(100, b->sizeHint().width()));
    }

    // The site's address comes from the local configuration; when there is none, the link below
    // stays hidden.
    const QString sitio = LeerConfiguracionLocal(QStringLiteral("Fabricante"), QStringLiteral("SitioWeb"));
    Label8 = new QLabel(this);
    Label8->setObjectName(QStringLiteral("Label8"));
    // Both %1 marks receive the same address. It is escaped because it stands inside an attribute
    // and as visible text, where a quote or an ampersand would break the markup.
    Label8->setText(
        QStringLiteral("<a href=\"%1\" style=\"color:#1a5fb4\">%1</a>").arg(sitio.toHtmlEscaped()));
    Label8->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    Label8->setVisible(!sitio.isEmpty());
    connect(Label8, &QLabel::linkActivated, this,
            [](const QString& enlace) { desktopOpener().open(enlace); });

    auto* cabecera = new QVBoxLayout;
    cabecera->setSpacing(2);
    cabecera->addWidget(marca);
    cabecera->addWidget(titulo);
    cabecera->addWidget(autenticacion);

    auto* derecha = new QVBoxLayout;
    derecha->addWidget(registradas);
    derecha->addWidget(lstBases, 1);
    auto* botonesLista = new QHBoxLayout;
    botonesLista->addWidget(CmdRegistrar);
    botonesLista->addWidget(CmdLineaComando);
    derecha->addLayout(botonesLista);

    auto* centro = new QHBoxLayout;
    centro->setSpacing(16);
    centro->addWidget(framAcceso, 3);
    centro->addLayout(derecha, 2);

    auto* pie = new QHBoxLayout;
    pie->addWidget(Label8);
    pie->addStretch(1);
    pie->addWidget(bcAceptar);
    pie->addWidget(bcCancelar);

    auto* principal = new QVBoxLayout(this);
    principal->setContentsMargins(18, 14, 18, 14);
    principal->setSpacing(12);
    principal->addLayout(cabecera);
    principal->addLayout(centro, 1);
    principal->addLayout(pie);

    // Each call places its second widget right after its first, so the calls must follow the chain
    // from start to end. Tab visits platform and port, which the Enter route in keyPressEvent
    // skips.
    setTabOrder(TxtUserId, TxtUserPassword);
    setTabOrder(TxtUserPassword, TxtDbName);
    setTabOrder(TxtDbName, TxtServidor);
    setTabOrder(TxtServidor, CboPlataformaDB);
    setTabOrder(CboPlataformaDB, TxtPuerto);
    setTabOrder(TxtPuerto, bcAceptar);
    setTabOrder(bcAceptar, bcCancelar);
    setTabOrder(bcCancelar, lstBases);
    setTabOrder(lstBases, CmdRegistrar);
    setTabOrder(CmdRegistrar, CmdLineaComando);

    connect(bcAceptar, &QPushButton::clicked, this, &frmAcceso::bcAceptar_Click);
    connect(bcCancelar, &QPushButton::clicked, this, &frmAcceso::bcCancelar_Click);
    connect(CmdRegistrar, &QPushButton::clicked, this, &frmAcceso::CmdRegistrar_Click);
    connect(CmdLineaComando, &QPushButton::clicked, this, &frmAcceso::CmdLineaComando_Click);
    // A click on the row that is already current does not change the row, so this connection
    // brings the entry's values back over edited boxes. The next one covers moving through the
    // list with the keyboard.
    connect(lstBases, &QListWidget::itemClicked, this, [this] { AsignarDatosBase(); });
    connect(lstBases, &QListWidget::currentRowChanged, this, [this] { AsignarDatosBase(); });
    connect(lstBases, &QListWidget::itemDoubleClicked, this, [this] {
        AsignarDatosBase();
        bcAceptar_Click();
    });

    Form_Load();
}

void frmAcceso::Form_Load()
{
    llenarlist();
    AplicarEstilo(*this, true, -1);
    adjustSize();
}

// Centres the dialog on the part of the screen that panels leave free: with an area 1920 wide
// starting at 0 and a dialog 800 wide, the left edge lands at 560. It must follow adjustSize,
// since it uses the final size. Without a screen the position is left alone.
void frmAcceso::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The theme may have changed the fonts since the layout was first measured.
    adjustSize();
    if (const QScreen* pantalla = screen()) {
        const QRect area = pantalla->availableGeometry();
        move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
    }
    TxtUserId->setFocus();
}

// Texts are taken as typed, blanks included; pedirDatos trims the ones it needs trimmed.
CamposAcceso frmAcceso::campos() const
{
    CamposAcceso c;
    c.usuario = TxtUserId->text();
    c.password = TxtUserPassword->text();
    c.baseDatos = TxtDbName->text();
    c.servidor = TxtServidor->text();
    c.puerto = TxtPuerto->text();
    c.plataforma = CboPlataformaDB->currentIndex();
    return c;
}

// Writes the five texts only. The platform list keeps its selection, so a caller that wants
// another one sets it itself, as pedirDatos does.
void frmAcceso::mostrar(const CamposAcceso& c)
{
    TxtUserId->setText(c.usuario);
    TxtUserPassword->setText(c.password);
    TxtDbName->setText(c.baseDatos);
    TxtServidor->setText(c.servidor);
    TxtPuerto->setText(c.puerto);
}

void frmAcceso::llenarlist()
{
    // Clearing and selecting would emit currentRowChanged and refill the boxes midway; with the
    // list's signals blocked, AsignarDatosBase runs once, explicitly, at the end.
    const QSignalBlocker bloqueo(lstBases);
    lstBases->clear();
    try {
        // The keys are read before the first one is added, so a failure there leaves the list
        // empty and the boxes as they were.
        for (const QString& clave : ClavesBases())
            lstBases->addItem(clave);
    } catch (const NumberedError& e) {
        MostrarError(e, 18, QStringLiteral("FormLoad"));
    }
    if (lstBases->count() > 0) {
        lstBases->setCurrentRow(0);
        AsignarDatosBase();
    }
}

// Starts from the present contents of the boxes, so a field the model leaves alone keeps what it
// had. With no current row nothing changes.
void frmAcceso::AsignarDatosBase()
{
    const QListWidgetItem* item = lstBases->currentItem();
    if (!item)
        return;
    CamposAcceso c = campos();
    m_modelo->AsignarDatosBase(item->text(), c);
    mostrar(c);
}

void frmAcceso::RegistrarBases()
{
    if (!QFileInfo::exists(RutaBases()))
        CmdRegistrar_Click();
}

// The globals take the user and password before RegistrarBases, which may reload the list and
// rewrite the boxes. The outcome of registering does not hold the sign-in back.
void frmAcceso::bcAceptar_Click()
{
    gUsuarioSistema = TxtUserId->text();
    gPasswordSistema = TxtUserPassword->text();
    Aceptar = true;
    RegistrarBases();
    hide();
    done(QDialog::Accepted);
}

void frmAcceso::bcCancelar_Click()
{
    Aceptar = false;
    hide();
    done(QDialog::Rejected);
}

// QDialog calls this for Esc and for the window's close button, so both count as Cancelar.
// bcCancelar_Click ends with done(), not reject(), which keeps the two from calling each other
// endlessly.
void frmAcceso::reject()
{
    bcCancelar_Click();
}

// On success the list is reloaded, which selects its first row and overwrites the boxes with that
// entry; user and password are therefore copied first and put back. Otherwise the boxes are filled
// from c and the list stays as it is.
void frmAcceso::CmdRegistrar_Click()
{
    CamposAcceso c = campos();
    if (m_modelo->Registrar(c)) {
        const QString usuario = c.usuario;
        const QString clave = c.password;
        llenarlist();
        // The typed user and password stay for the sign-in that follows.
        TxtUserId->setText(usuario);
        TxtUserPassword->setText(clave);
    } else {
        mostrar(c);
    }
}

void frmAcceso::CmdLineaComando_Click()
{
    m_modelo->CrearAccesoDirecto(campos());
}

// Enter walks user, password, database, server and then Conectar, where one more Enter presses the
// button. With the focus elsewhere, as in the port box, it is swallowed here and never closes the
// dialog. Other keys, Esc among them, go on to QDialog.
void frmAcceso::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QWidget* foco = focusWidget();
        if (foco == TxtUserId) {
            TxtUserPassword->setFocus();
        } else if (foco == TxtUserPassword) {
            TxtDbName->setFocus();
        } else if (foco == TxtDbName) {
            TxtServidor->setFocus();
        } else if (foco == TxtServidor) {
            bcAceptar->setFocus();
        } else if (auto* boton = qobject_cast<QPushButton*>(foco)) {
            boton->click();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

std::optional<DatosAcceso> PromptAcceso::pedirDatos(DB_Dll&, const DatosAcceso& inicial)
{
    frmAcceso form;
    CamposAcceso c = form.campos();
    // Database and server are replaced as a pair when either is given, so that one connection's
    // database is not mixed with another's server: given "Ventas" and no server, the server box is
    // emptied. With neither given, the first registered entry stays.
    if (!inicial.baseDatos.isEmpty() || !inicial.servidor.isEmpty()) {
        c.baseDatos = inicial.baseDatos;
        c.servidor = inicial.servidor;
    }
    // Replaced even when empty, so a user or password filled in from a registered entry does not
    // remain.
    c.usuario = inicial.usuarioSistema;
    c.password = inicial.passwordSistema;
    form.mostrar(c);
    form.CboPlataformaDB->setCurrentIndex(0);
    form.exec();
    // The form outlives exec(), so its flag and boxes can still be read; the boxes include
    // whatever a registration during Conectar put in them.
    if (!form.Aceptar)
        return std::nullopt;
    DatosAcceso datos;
    // Blanks around the database and server names are dropped, " Ventas " becoming "Ventas"; user
    // and password are returned exactly as typed, since a blank can be part of a password.
    datos.baseDatos = form.TxtDbName->text().trimmed();
    datos.servidor = form.TxtServidor->text().trimmed();
    datos.usuarioSistema = form.TxtUserId->text();
    datos.passwordSistema = form.TxtUserPassword->text();
    datos.plataforma = form.CboPlataformaDB->currentIndex();
    return datos;
}

} // namespace corvina
