// The main window as a new user first works it: commands that fail keep the window open, a row
// click stays quiet, a list without a source is not saved.

#include "common/EstadoFormulario.h"
#include "sync/window/ui/VentanaAbierta.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

namespace corvina::test {
namespace {

using sync::RegistroLista;

class PrimerosMinutosTest : public VentanaAbiertaTest {
protected:
    // A click of the mouse on a row of the list of lists.
    void clicEnFila(QTreeWidgetItem* item)
    {
        QTreeWidget* lista = ventana->LvwDiario;
        // On the part of the row that shows: a narrow window shows only its first columns.
        const QRect visible = lista->visualItemRect(item).intersected(lista->viewport()->rect());
        QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, visible.center());
        QApplication::processEvents();
    }
};

TEST_F(PrimerosMinutosTest, OpeningASourceWithNoDesktopOpenerShowsTheErrorAndTheWindowStaysOpen)
{
    const QString ruta = carpetaDatos.filePath(QStringLiteral("precios.csv"));
    QFile archivo(ruta);
    ASSERT_TRUE(archivo.open(QIODevice::WriteOnly));
    archivo.write("CODIGO;PRECIO\r\nA;1\r\n");
    archivo.close();
    lista(QStringLiteral("Con Archivo"), ruta);
    abrir();
    QTreeWidgetItem* item = fila(QStringLiteral("Con Archivo"));
    ASSERT_TRUE(item);
    clicEnFila(item);
    ASSERT_EQ(ventana->LvwDiario->currentItem(), item);

    // A desktop without xdg-open (the system's programs are not on the path).
    QTemporaryDir sinProgramas;
    const QByteArray camino = qgetenv("PATH");
    qputenv("PATH", sinProgramas.path().toLocal8Bit());
    dialogos->expectMessage(AnswerOK, QStringLiteral("no se pudo abrir"))
        .expectMessage(AnswerOK, QStringLiteral("no se pudo abrir"));
    QAction* abrirLista = ventana->TBarTareas->findChild<QAction*>(QStringLiteral("AbrirLista"));
    ASSERT_TRUE(abrirLista);
    QTest::mouseClick(ventana->TBarTareas->widgetForAction(abrirLista), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(ventana->isVisible());
    // The panel's "Abrir" link.
    QTest::mouseClick(ventana->lblAbrir, Qt::LeftButton, {}, QPoint(4, ventana->lblAbrir->height() / 2));
    QApplication::processEvents();
    qputenv("PATH", camino);
    EXPECT_TRUE(ventana->isVisible());
    ASSERT_EQ(dialogos->prompts().size(), 2u);
    EXPECT_TRUE(dialogos->prompts()[0].text.contains(ruta)) << dialogos->prompts()[0].text.toStdString();
}

TEST_F(PrimerosMinutosTest, AClickOnTheBuiltInListSaysNothingAboutItsSource)
{
    abrir();
    QTreeWidgetItem* porDefecto = fila(QStringLiteral("Lista Default"));
    ASSERT_TRUE(porDefecto);
    // Its source is still "Seleccione un Archivo": a click, as the keyboard, loads it quietly. On
    // a real display the button's release arrives while the press is still loading the list
    // (the database reads let pending events through): it is queued here the same way.
    QWidget* filas = ventana->LvwDiario->viewport();
    const QPoint punto = ventana->LvwDiario->visualItemRect(porDefecto).center();
    QCoreApplication::postEvent(filas,
                                new QMouseEvent(QEvent::MouseButtonRelease, punto, filas->mapToGlobal(punto),
                                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    QTest::mousePress(filas, Qt::LeftButton, {}, punto);
    QApplication::processEvents();
    EXPECT_TRUE(dialogos->prompts().empty());
    clicEnFila(porDefecto);
    QTest::mouseDClick(ventana->LvwDiario->viewport(), Qt::LeftButton, {},
                       ventana->LvwDiario->visualItemRect(porDefecto).center());
    QApplication::processEvents();
    EXPECT_TRUE(dialogos->prompts().empty());
    EXPECT_EQ(ventana->lblTitulo->text(), QStringLiteral("Lista Default"));
}

TEST_F(PrimerosMinutosTest, ListWithoutASourceIsNotSaved)
{
    abrir();
    QTest::keyClick(ventana.get(), Qt::Key_F3);
    QWidget* nombre = ventana->campo(RegistroLista::Proveedor);
    nombre->setFocus();
    ventana->fijarCampo(RegistroLista::Proveedor, QStringLiteral("Sin Origen"));
    QTest::keyClick(nombre, Qt::Key_Return);
    ventana->fijarCampo(RegistroLista::Odbc,
                        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/tmp/vieja.xls;"));
    // "Buscar >" cancelled: the source box is emptied.
    dialogos->expectOpenFile(QString(), QStringLiteral("Seleccion del Archivo"));
    ventana->CmdBuscar->click();
    ASSERT_TRUE(ventana->textoCampo(RegistroLista::Tabla).isEmpty());
    dialogos->expectMessage(AnswerOK, QStringLiteral("Debe indicar el Archivo de Origen"));
    QTest::keyClick(ventana.get(), Qt::Key_F2);
    EXPECT_TRUE(ventana->registro().mConfigInvalida);
    EXPECT_EQ(base.count(QStringLiteral("V_TA_TREVALO"), QStringLiteral("Proveedor = 'Sin Origen'")), 0);
}

} // namespace
} // namespace corvina::test

namespace corvina::test {
namespace {

TEST_F(PrimerosMinutosTest, WindowReopensWhereAndAsLargeAsItWasClosedWithItsTitleBarOnTheScreen)
{
    QRect cerrada;
    for (int vez = 0; vez < 3; ++vez) {
        abrir();
        if (vez == 0) {
            ventana->resize(ventana->minimumSizeHint() + QSize(60, 20));
            ventana->move(50, 30);
            QApplication::processEvents();
        } else {
            EXPECT_EQ(ventana->frameGeometry(), cerrada) << "opening " << vez + 1;
        }
        cerrada = ventana->frameGeometry();
        ventana->close();
        ventana.reset();
    }
    // A frame kept above the top of the screen (as the creep of earlier versions left it) comes
    // back with its title bar on the screen, as large as it was.
    base.exec(QStringLiteral("UPDATE TA_CONFIG_FORM SET VALOR = '-600' WHERE FORMULARIO = 'FrmSincronizar' "
                             "AND PROPIEDAD = 'Top'"));
    abrir();
    EXPECT_GE(ventana->frameGeometry().top(), ventana->screen()->availableGeometry().top());
    EXPECT_EQ(ventana->frameGeometry().size(), cerrada.size());
    ventana->close();
    ventana.reset();

    // A size and place kept on a larger screen (the user's other computer: they are kept per user
    // in the database) are fitted to this one: the whole frame on it, counters and status bar in
    // sight.
    const QRect pantalla = QGuiApplication::primaryScreen()->availableGeometry();
    const auto guardar = [this](const char* propiedad, int pixeles) {
        base.exec(QStringLiteral("UPDATE TA_CONFIG_FORM SET VALOR = '%1' WHERE FORMULARIO = 'FrmSincronizar' "
                                 "AND PROPIEDAD = '%2'")
                      .arg(pixeles * kTwipsPorPixel)
                      .arg(QLatin1String(propiedad)));
    };
    guardar("Width", pantalla.width() + 300);
    guardar("Height", pantalla.height() + 200);
    guardar("Left", pantalla.left() + pantalla.width() / 4);
    guardar("Top", pantalla.top() + pantalla.height() / 5);
    abrir();
    EXPECT_TRUE(pantalla.contains(ventana->frameGeometry()))
        << ventana->frameGeometry().x() << "," << ventana->frameGeometry().y() << " "
        << ventana->frameGeometry().width() << "x" << ventana->frameGeometry().height();
    EXPECT_GE(ventana->frameGeometry().width(), pantalla.width() - 50)
        << "it was made smaller than the screen";
    // On a real display (CORVINA_CAPTURA), the whole screen as the user sees it.
    if (QGuiApplication::platformName() == QLatin1String("xcb") &&
        !qEnvironmentVariableIsEmpty("CORVINA_CAPTURA")) {
        QTest::qWait(500);
        QProcess::execute(QStringLiteral("import"),
                          {QStringLiteral("-window"), QStringLiteral("root"),
                           qEnvironmentVariable("CORVINA_CAPTURA") +
                               QStringLiteral("/ventana_ajustada_a_la_pantalla.png")});
    }
}

TEST_F(PrimerosMinutosTest, ListColumnsShowTheirWholeTitles)
{
    abrir();
    QHeaderView* encabezado = ventana->LvwDiario->header();
    const QFontMetrics medida(encabezado->font());
    for (int c = 0; c < ventana->LvwDiario->columnCount(); ++c)
        if (!ventana->LvwDiario->isColumnHidden(c)) {
            const QString titulo = ventana->LvwDiario->headerItem()->text(c);
            EXPECT_GE(encabezado->sectionSize(c), medida.horizontalAdvance(titulo) + 12)
                << titulo.toStdString();
        }
}

} // namespace
} // namespace corvina::test
namespace corvina::test {
namespace {

// Tab through the panel's links: one stop each, the link itself marked, and Enter follows it.
TEST_F(PrimerosMinutosTest, EachLinkOfThePanelIsOneVisibleStopOfTheTabKey)
{
    abrir();
    clicEnFila(fila(QStringLiteral("Lista Default")));
    ventana->cmdAsistenteImportar->setFocus(Qt::TabFocusReason);
    const auto tab = [](Qt::Key tecla) {
        QTest::keyClick(QApplication::focusWidget(), tecla);
        QApplication::processEvents();
        return QApplication::focusWidget();
    };
    const struct {
        Qt::Key tecla;
        QWidget* foco;
        QString marcado;
    } pasos[] = {
        {Qt::Key_Tab, ventana->lblCambiarDirectorio, QStringLiteral("Cambiar")},
        {Qt::Key_Tab, ventana->lblAbrir, QStringLiteral("Abrir")},
        {Qt::Key_Tab, ventana->cmbHojas, QString()},
        {Qt::Key_Backtab, ventana->lblAbrir, QStringLiteral("Abrir")},
        {Qt::Key_Backtab, ventana->lblCambiarDirectorio, QStringLiteral("Cambiar")},
        {Qt::Key_Backtab, ventana->cmdAsistenteImportar, QString()},
        {Qt::Key_Tab, ventana->lblCambiarDirectorio, QStringLiteral("Cambiar")},
        {Qt::Key_Tab, ventana->lblAbrir, QStringLiteral("Abrir")},
    };
    for (const auto& paso : pasos) {
        QWidget* foco = tab(paso.tecla);
        ASSERT_EQ(foco, paso.foco) << (&paso - pasos) << " "
                                   << (foco ? foco->objectName().toStdString() : "sin foco");
        if (auto* etiqueta = qobject_cast<QLabel*>(foco)) {
            EXPECT_EQ(etiqueta->selectedText(), paso.marcado) << etiqueta->objectName().toStdString();
        }
    }
    // Enter on the marked "Abrir" follows it: this list's source is not there, and it says so.
    dialogos->expectMessage(AnswerOK, QStringLiteral("No se ha encontrado el archivo"));
    QTest::keyClick(ventana->lblAbrir, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(dialogos->prompts().size(), 1u);
    EXPECT_TRUE(ventana->isVisible());
}

} // namespace
} // namespace corvina::test
