/*
 * Drives the login form frmAcceso, and ModeloAcceso directly in one test, as a user would, then
 * checks the widgets, the login globals, the registered connection keys and the files left behind.
 * Entries for the list are added with AgregarLineaBases before the form is built, since the form
 * is expected to be filled once constructed. Message boxes are answered by a script: each expected
 * message is queued before the call that shows it, and pending() at zero proves that they all
 * appeared.
 */
#include "startup/EntornoInicio.h"

#include "common/ui/TemaCaptura.h"
#include "startup/RegistroBases.h"
#include "startup/ui/frmAcceso.h"
#include "support/ScriptedDialogs.h"
#include "support/Waiting.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace corvina;
using namespace corvina::test;

namespace {

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class FormularioAcceso : public EntornoInicio {};

} // namespace

TEST_F(FormularioAcceso, ChosenEntryShowsServerAndPortAndEmptiesUserAndPassword)
{
    AgregarLineaBases(QStringLiteral("DB / SRV"), QStringLiteral("db"), QStringLiteral("db"),
                      QStringLiteral("db"), QStringLiteral("srv:1500"));
    AgregarLineaBases(QStringLiteral("OTRA / HOST"), QStringLiteral("otra"), QStringLiteral("otra"),
                      QString(), QStringLiteral("host"));
    frmAcceso form;
    ASSERT_EQ(form.lstBases->count(), 2);
    // No row has been chosen yet, so the form itself must select the first entry. Its port 1500 is
    // the part of "srv:1500" after the colon.
    EXPECT_EQ(form.TxtServidor->text(), QStringLiteral("SRV"));
    EXPECT_EQ(form.TxtPuerto->text(), QStringLiteral("1500"));
    EXPECT_EQ(form.TxtDbName->text(), QStringLiteral("db"));

    // Both boxes are filled first, otherwise finding them empty after the row change would prove
    // nothing.
    form.TxtUserId->setText(QStringLiteral("ANA"));
    form.TxtUserPassword->setText(QStringLiteral("x"));
    form.lstBases->setCurrentRow(1);
    EXPECT_EQ(form.TxtServidor->text(), QStringLiteral("host"));
    EXPECT_EQ(form.TxtPuerto->text(), QStringLiteral("1500"))
        << "an entry without a port keeps the one shown";
    EXPECT_TRUE(form.TxtUserId->text().isEmpty());
    EXPECT_TRUE(form.TxtUserPassword->text().isEmpty());
}

TEST_F(FormularioAcceso, EnterWalksTheBoxesToConectarAndEscCancels)
{
    frmAcceso form;
    form.show();
    // Qt reports a focus widget only while one of the application's windows is active; without
    // this wait focusWidget() could be null in the key presses below.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form, kGenerousWaitMs));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Control de Acceso"));
    const QRect pantalla = form.screen()->availableGeometry();
    // The two pixels of tolerance absorb the integer rounding of QRect::center().
    EXPECT_NEAR(form.geometry().center().x(), pantalla.center().x(), 2) << "centred on the screen";
    EXPECT_NEAR(form.geometry().center().y(), pantalla.center().y(), 2);
    EXPECT_EQ(form.TxtUserPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form.CboPlataformaDB->itemText(1), QStringLiteral("ORACLE"));
    form.TxtUserId->setFocus();
    // Each Enter goes to whichever box has the focus at that moment, so one wrong step also
    // derails the next ones. The last Enter only moves to bcAceptar; it must not press it, as
    // Aceptar is still false at the end.
    QWidget* const orden[] = {form.TxtUserPassword, form.TxtDbName, form.TxtServidor, form.bcAceptar};
    for (QWidget* siguiente : orden) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), siguiente) << siguiente->objectName().toStdString();
    }
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.Aceptar);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(FormularioAcceso, ConectarHandsBackWhatWasTypedAndRegistersTheFirstConnection)
{
    frmAcceso form;
    EXPECT_EQ(form.TxtUserId->placeholderText(), QStringLiteral("Ingrese el usuario"));
    form.TxtUserPassword->setText(QStringLiteral("clave"));
    form.TxtDbName->setText(QStringLiteral("demo"));
    form.TxtServidor->setText(servidor());
    form.bcAceptar_Click();
    EXPECT_TRUE(form.Aceptar);
    EXPECT_EQ(gUsuarioSistema, QString()) << "a hint is not a value";
    EXPECT_EQ(gPasswordSistema, QStringLiteral("clave"));
    // Stops the test here if the list is empty, because front() on an empty container is
    // undefined.
    ASSERT_EQ(ClavesBases().size(), 1u) << "without BASES.TXT the connection is registered first";
    EXPECT_EQ(ClavesBases().front(), ClaveRegistroBase(QStringLiteral("demo"), servidor()));

    ScopedScriptedDialogs mensajes;
    // The first attempt repeats the demo and servidor() pair registered above, so its key is a
    // duplicate; the second names a path whose folders don't exist. Neither may add a key.
    mensajes->expectMessage(AnswerOK, QStringLiteral("La conexion que intenta registrar ya existe"));
    mensajes->expectMessage(AnswerOK, QStringLiteral("NO SE PUDO CONECTAR AL SERVIDOR"));
    form.CmdRegistrar_Click();
    form.TxtServidor->setText(QStringLiteral("sqlite:/no/existe/base.db"));
    form.CmdRegistrar_Click();
    EXPECT_EQ(mensajes->pending(), 0u);
    EXPECT_EQ(ClavesBases().size(), 1u);

    // A file that is not there in a folder that is: the test does not create it.
    const QString falta = m_home.filePath(QStringLiteral("falta.db"));
    mensajes->expectMessage(AnswerOK, QStringLiteral("NO SE PUDO CONECTAR AL SERVIDOR"));
    form.TxtServidor->setText(QStringLiteral("sqlite:") + falta);
    form.CmdRegistrar_Click();
    EXPECT_EQ(mensajes->pending(), 0u);
    // SQLite's default open creates a missing file, and here the folder exists, so a failed
    // attempt could leave an empty database behind.
    EXPECT_FALSE(QFile::exists(falta));
    EXPECT_EQ(ClavesBases().size(), 1u);
}

TEST_F(FormularioAcceso, Screenshot)
{
    AgregarLineaBases(QStringLiteral("EMPRESA / SRV-CENTRAL"), QStringLiteral("EMPRESA"),
                      QStringLiteral("EMPRESA"), QString(), QStringLiteral("srv-central:1433"));
    AgregarLineaBases(QStringLiteral("DEMO / SQLITE:/srv/corvina/demo.db"), QStringLiteral("demo"),
                      QStringLiteral("demo"), QString(), QStringLiteral("sqlite:/srv/corvina/demo.db"));
    frmAcceso form;
    form.show();
    // Being exposed is enough for a picture; no keys are sent, so the window need not be active.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, kGenerousWaitMs));
    form.TxtUserId->setText(QStringLiteral("SUPERVISOR"));
    form.TxtUserPassword->setText(QStringLiteral("secreta"));
    EXPECT_FALSE(GuardarCaptura(form, QStringLiteral("corvina-frmAcceso")).isEmpty());
}

TEST_F(FormularioAcceso, DesktopShortcutStartsTheProgramWithTheEnteredConnectionAndNoPassword)
{
    QTemporaryDir escritorio;
    ModeloAcceso modelo;
    CamposAcceso campos;
    // The backslash, quotes and $( are characters a shell treats specially, so they show whether
    // the values are escaped.
    campos.servidor = QStringLiteral("srv\\inst");
    campos.baseDatos = QStringLiteral("EMPRESA");
    campos.usuario = QStringLiteral("ANA \"$(x)\"");
    campos.password = QStringLiteral("secreta");
    ScopedScriptedDialogs mensajes;
    mensajes->expectMessage(AnswerOK,
                            QStringLiteral("Acceso directo creado correctamente en el escritorio."));
    mensajes->expectMessage(AnswerOK, QStringLiteral("El acceso directo ya existe."));
    modelo.CrearAccesoDirecto(campos, escritorio.path());
    // The same call again must find the first shortcut and report it, leaving one file in the
    // folder.
    modelo.CrearAccesoDirecto(campos, escritorio.path());
    EXPECT_EQ(mensajes->pending(), 0u);
    const QStringList archivos = QDir(escritorio.path()).entryList(QDir::Files);
    ASSERT_EQ(archivos.size(), 1);
    QFile f(escritorio.filePath(archivos.first()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(f.readAll());
    // In the file srv\inst becomes srv\\inst, and ANA "$(x)" becomes ANA \"\$(x)\"; the literal
    // doubles those backslashes once more for C++. @Password= stays empty although a password was
    // given.
    EXPECT_TRUE(texto.contains(
        QStringLiteral("\" ; @server=srv\\\\inst; @dbname=EMPRESA; @usuario=ANA \\\"\\$(x)\\\"; "
                       "@Password=; @ParametroAdicional=; kora@ ; @UsuarioLogeado = ; @Caja=;\"")))
        << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("secreta")));
}

TEST_F(FormularioAcceso, EmbeddedDatabaseFileShowsNoPlatformNorPort)
{
    frmAcceso form;
    auto* sqlite = form.findChild<QLabel*>(QStringLiteral("lblPlataformaSqlite"));
    ASSERT_NE(sqlite, nullptr);
    form.TxtServidor->setText(QStringLiteral("sqlite:/srv/corvina/empresa.db"));
    // The form is never shown, so isVisible() would be false for every widget; isHidden() tells
    // which ones were hidden explicitly.
    EXPECT_TRUE(form.CboPlataformaDB->isHidden());
    EXPECT_TRUE(form.TxtPuerto->isHidden());
    EXPECT_FALSE(sqlite->isHidden());
    // Going back to a server name must undo the switch, not just leave the embedded layout in
    // place.
    form.TxtServidor->setText(QStringLiteral("srvsql\\inst"));
    EXPECT_FALSE(form.CboPlataformaDB->isHidden());
    EXPECT_FALSE(form.TxtPuerto->isHidden());
    EXPECT_TRUE(sqlite->isHidden());
}
