// The run's banner "Cancelar", pressed through the window system while the run writes: the run
// stops between two rows, the list it stopped keeps what it applied and shows as still to
// synchronize (not with the mark of a list that ended), and the window says which list stopped.

#include "common/Dll_Display.h"
#include "common/ui/Lbf_CtrlDisplay.h"
#include "common/ui/TemaCaptura.h"
#include "data/DB_Dll.h"
#include "pricing/RecepcionesPrecios.h"
#include "support/RecordingDesktopOpener.h"
#include "sync/run/PreProcesoLista.h"
#include "sync/run/Sincronizacion.h"
#include "sync/window/ListasVentana.h"
#include "sync/window/ui/FrmSincronizar.h"
#include "sync/window/ui/VentanaAbierta.h"
#include "unattended/PreProcesoCorrida.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace corvina::test {
namespace {

class CancelarCorridaTest : public VentanaAbiertaTest {
protected:
    static constexpr int kFilasAlfa = 120;
    static constexpr int kFilasBeta = 3000;

    void SetUp() override
    {
        VentanaAbiertaTest::SetUp();
        instalarCartelQt();
        listaCsv(QStringLiteral("Alfa"), QStringLiteral("A"), kFilasAlfa);
        listaCsv(QStringLiteral("Beta"), QStringLiteral("B"), kFilasBeta);
        abrir();
        for (const char* nombre : {"Alfa", "Beta"}) {
            QTreeWidgetItem* item = fila(QString::fromLatin1(nombre));
            ASSERT_NE(item, nullptr) << nombre;
            item->setCheckState(0, Qt::Checked);
        }
    }
    void TearDown() override
    {
        ventana.reset();
        setFabricaVistaCartel(nullptr);
        VentanaAbiertaTest::TearDown();
    }

    // A csv list of `filas` new articles "<prefijo>-1".. written long ago, so that a list that
    // ends is shown up to date.
    void listaCsv(const QString& nombre, const QString& prefijo, int filas)
    {
        const QString archivo = carpetaDatos.filePath(nombre + QStringLiteral(".csv"));
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("CODIGO;DESCRIPCION;PRECIO\r\n");
        for (int i = 1; i <= filas; ++i)
            f.write(
                QStringLiteral("%1-%2;Articulo %1 %2;%3\r\n").arg(prefijo).arg(i).arg(10 + i % 90).toUtf8());
        ASSERT_TRUE(f.flush());
        ASSERT_TRUE(
            f.setFileTime(QDateTime(QDate(2024, 1, 2), QTime(10, 0)), QFileDevice::FileModificationTime));
        f.close();
        base.exec(
            QStringLiteral(
                "INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, CuentaProveedor, Lista, Tabla, "
                "Hoja, SoloAlta, SoloModificacion, GeneraListaC, GeneraListaV, NombreCampoF1, "
                "CamposClave, PreProcesoGeneraArchivo) VALUES ('%1', 'Provider=Microsoft.Jet.OLEDB.4.0;Data "
                "Source=\"%2\";Extended Properties=\"text;HDR=Yes;FMT=Delimited\"', 'Select [CODIGO] as "
                "ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, [PRECIO] as ART_PRECIOPROV from "
                "[%1.csv]', NULL, '  10', '%3', '%1.csv', 0, 0, 1, 0, 0, '', 0)")
                .arg(nombre, carpetaDatos.path(), archivo));
    }

    // The articles of a list's rows, as the run's own connection sees them (its stretch included).
    static long articulos(const QString& prefijo)
    {
        ado::Recordset rs;
        gDB().gCnn.errors().clear();
        rs.open(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE DESCRIPCION LIKE 'Articulo %1 %'")
                    .arg(prefijo),
                gDB().gCnn);
        return rs.isOpen() && !rs.eof() ? static_cast<long>(rs.value(0).toInt64()) : -1;
    }

    // A click that goes through the window system, as the mouse's does.
    static void clic(QWidget* control)
    {
        QWidget* superior = control->window();
        QTest::mouseClick(superior->windowHandle(), Qt::LeftButton, Qt::KeyboardModifiers(),
                          control->mapTo(superior, control->rect().center()));
    }

    RecordingDesktopOpener abridor; // opens no report
};

TEST_F(CancelarCorridaTest, OnePressStopsTheRunBetweenTwoRowsAndTheStoppedListShowsAsStillToSynchronize)
{
    // Once the second list has written some of its rows, the banner's "Cancelar" is pressed from
    // within the events the run lets in, and what the second list had written by then is noted.
    long escritosAlPulsar = -1;
    QTimer prueba;
    prueba.setInterval(5);
    QObject::connect(&prueba, &QTimer::timeout, [&] {
        auto* cartel = dynamic_cast<Lbf_CtrlDisplay*>(gCartel().vista());
        if (escritosAlPulsar >= 0 || !cartel || cartel->LblCtrol[0]->text() != QLatin1String("Beta"))
            return;
        const long escritos = articulos(QStringLiteral("B"));
        if (escritos < 500)
            return;
        escritosAlPulsar = escritos;
        clic(cartel->CmdDisplayCancelar);
    });
    prueba.start();
    clic(ventana->CmdIniciar);
    prueba.stop();

    ASSERT_GE(escritosAlPulsar, 500) << "the press never came";
    // The first list ended whole before the press; of the second, the rows written when it came,
    // and at most the one under way then, which ends as a whole row.
    EXPECT_EQ(articulos(QStringLiteral("A")), kFilasAlfa);
    const long escritos = articulos(QStringLiteral("B"));
    EXPECT_GE(escritos, escritosAlPulsar);
    EXPECT_LE(escritos, escritosAlPulsar + 1) << "rows were written after the press";
    EXPECT_EQ(gCartel().vista(), nullptr) << "the banner stayed up";

    // The first list is stamped and shown up to date; the second keeps no stamp of this run and
    // shows as still to synchronize.
    EXPECT_EQ(base.count(QStringLiteral("V_TA_TREVALO"),
                         QStringLiteral("Proveedor = 'Alfa' AND FHACTUALIZACION IS NOT NULL AND Altas = %1")
                             .arg(kFilasAlfa)),
              1);
    EXPECT_EQ(base.count(QStringLiteral("V_TA_TREVALO"),
                         QStringLiteral("Proveedor = 'Beta' AND FHACTUALIZACION IS NULL")),
              1);
    ASSERT_NE(fila(QStringLiteral("Alfa")), nullptr);
    ASSERT_NE(fila(QStringLiteral("Beta")), nullptr);
    EXPECT_EQ(fila(QStringLiteral("Alfa"))->data(0, Qt::UserRole).toInt(), sync::IconoAlDia);
    EXPECT_EQ(fila(QStringLiteral("Beta"))->data(0, Qt::UserRole).toInt(), sync::IconoPendiente);
    EXPECT_TRUE(fila(QStringLiteral("Beta"))->text(2).isEmpty())
        << fila(QStringLiteral("Beta"))->text(2).toStdString();
    // The window says that the run was cancelled, what it applied, and which list stopped.
    const QString contadores = ventana->lblContadores->text();
    EXPECT_TRUE(contadores.startsWith(QStringLiteral("Leidos: %1   Altas: %1 ").arg(kFilasAlfa + escritos)))
        << contadores.toStdString();
    EXPECT_TRUE(
        contadores.contains(QStringLiteral("(cancelada)\n'Beta' se detuvo tras %1 filas y no queda como "
                                           "sincronizada: vuelva a sincronizarla para aplicar el resto.")
                                .arg(escritos)))
        << contadores.toStdString();
    GuardarCaptura(*ventana, QStringLiteral("corrida_cancelada"));
}

// A large source's load shows in the banner, painted with its list, how far the load got and its
// "Cancelar"; a press stops the load: nothing of the list is written, no reception is numbered, no
// message says the source could not be read, and the window says where the list stopped.
TEST_F(CancelarCorridaTest, CancelWhileALargeSourceIsLoadedStopsItWithNothingWritten)
{
    listaCsv(QStringLiteral("Grande"), QStringLiteral("G"), 100000);
    ventana->InicializarFormulario();
    ASSERT_NE(fila(QStringLiteral("Grande")), nullptr);
    fila(QStringLiteral("Grande"))->setCheckState(0, Qt::Checked);

    QStringList lineasAlPulsar;
    bool cancelarVisible = false;
    QTimer prueba;
    prueba.setInterval(0);
    QObject::connect(&prueba, &QTimer::timeout, [&] {
        auto* cartel = dynamic_cast<Lbf_CtrlDisplay*>(gCartel().vista());
        if (!lineasAlPulsar.isEmpty() || !cartel ||
            !cartel->LblCtrol[1]->text().startsWith(QLatin1String("Leyendo el origen")))
            return;
        for (QLabel* linea : cartel->LblCtrol)
            lineasAlPulsar << linea->text();
        cancelarVisible = cartel->CmdDisplayCancelar->isVisible();
        GuardarCaptura(*cartel, QStringLiteral("cartel_leyendo_origen"));
        clic(cartel->CmdDisplayCancelar);
    });
    prueba.start();
    clic(ventana->CmdIniciar);
    prueba.stop();

    ASSERT_FALSE(lineasAlPulsar.isEmpty()) << "the load showed nothing";
    EXPECT_EQ(lineasAlPulsar[0], QStringLiteral("Grande"));
    EXPECT_TRUE(
        lineasAlPulsar[1].contains(QRegularExpression(QStringLiteral("^Leyendo el origen: \\d+ filas$"))))
        << lineasAlPulsar[1].toStdString();
    EXPECT_TRUE(cancelarVisible);
    EXPECT_EQ(articulos(QStringLiteral("G")), 0);
    EXPECT_EQ(base.count(QStringLiteral("MV_TRANSMISIONES"), QStringLiteral("Tipo = 'P'")), 0);
    EXPECT_EQ(base.count(QStringLiteral("V_TA_TREVALO"),
                         QStringLiteral("Proveedor = 'Grande' AND FHACTUALIZACION IS NULL")),
              1);
    EXPECT_EQ(ventana->lblContadores->text(),
              QStringLiteral(
                  "Sincronizacion cancelada: no se sincronizo ninguna lista.\n'Grande' se detuvo mientras "
                  "se leia su origen: no se grabo nada de ella."));
}

// A list's pre-process script shows in the banner while it runs, and "Cancelar" stops it there: the
// script (which would sleep for two minutes) is ended, the run stops before the list's first row, and
// no message says the script failed.
TEST_F(CancelarCorridaTest, CancelWhileAListsPreProcessRunsEndsTheScriptAndTheRun)
{
    const auto antes = sync::setPreProcesoLista(std::make_shared<PreProcesoCorrida>());
    const auto devolver = qScopeGuard([antes] { sync::setPreProcesoLista(antes); });
    const QString empezo = carpetaDatos.filePath(QStringLiteral("empezo"));
    const QString guion = carpetaDatos.filePath(QStringLiteral("scripts_preproceso/lento.py"));
    QFile f(guion);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("import time\nopen(r'" + empezo.toUtf8() + "', 'w').write('si')\ntime.sleep(120)\n");
    f.close();
    base.exec(
        QStringLiteral("UPDATE V_TA_TREVALO SET PreProceso = '%1' WHERE Proveedor = 'Alfa'").arg(guion));

    QString linea;
    QTimer prueba;
    prueba.setInterval(0);
    QObject::connect(&prueba, &QTimer::timeout, [&] {
        auto* cartel = dynamic_cast<Lbf_CtrlDisplay*>(gCartel().vista());
        if (!linea.isEmpty() || !cartel || !QFile::exists(empezo))
            return;
        linea = cartel->LblCtrol[1]->text();
        clic(cartel->CmdDisplayCancelar);
    });
    prueba.start();
    clic(ventana->CmdIniciar);
    prueba.stop();
    EXPECT_EQ(linea, QStringLiteral("Ejecutando pre-proceso de Alfa..."));
    EXPECT_EQ(articulos(QStringLiteral("A")), 0);
    EXPECT_EQ(articulos(QStringLiteral("B")), 0);
    EXPECT_EQ(
        ventana->lblContadores->text(),
        QStringLiteral(
            "Leidos: 0   Altas: 0   Actualizados: 0   Sin Cambios: 0   Errores: 0   (cancelada)\n'Alfa' "
            "se detuvo antes de su primera fila: no se grabo nada de ella."));
}

// A run that comes to number its reception while an undo works (another computer's) waits for it in
// its banner, with the wait's whole text and its seconds counting; a press of "Cancelar" stops the
// wait: nothing of the list is written, no row counts as rejected, and the window and the list's
// report say what it waited for.
TEST_F(CancelarCorridaTest, CancelWhileTheRunWaitsForAnUndoStopsItAndSaysWhatItWaitedFor)
{
    const QString marca = QDateTime::currentDateTimeUtc().toString(Qt::ISODate) +
                          QStringLiteral("|otro-equipo|4242|") + QLatin1String(pricing::kMarcaAnulacion) +
                          QStringLiteral("|deposito-central");
    ASSERT_EQ(pricing::ObtenerNroTransmision(QStringLiteral("P"), QStringLiteral("otra.csv"),
                                             QStringLiteral("Otra"), marca),
              1);
    QStringList lineasAlPulsar;
    int altoEspera = 0;
    QTimer prueba;
    prueba.setInterval(0);
    QObject::connect(&prueba, &QTimer::timeout, [&] {
        auto* cartel = dynamic_cast<Lbf_CtrlDisplay*>(gCartel().vista());
        // Once the wait has counted a second.
        if (!lineasAlPulsar.isEmpty() || !cartel ||
            !cartel->LblCtrol[2]->text().startsWith(QLatin1String("Esperando hace 1 s")))
            return;
        for (QLabel* linea : cartel->LblCtrol)
            lineasAlPulsar << linea->text();
        altoEspera = cartel->LblCtrol[1]->height();
        GuardarCaptura(*cartel, QStringLiteral("cartel_espera_anulacion"));
        clic(cartel->CmdDisplayCancelar);
    });
    prueba.start();
    clic(ventana->CmdIniciar);
    prueba.stop();

    ASSERT_EQ(lineasAlPulsar.size(), 3) << "the wait never counted a second";
    EXPECT_EQ(lineasAlPulsar[0], QStringLiteral("Alfa"));
    const QString anulacion =
        QStringLiteral("la anulacion de la sincronizacion 1 esta en curso en el equipo deposito-central");
    EXPECT_EQ(lineasAlPulsar[1],
              QStringLiteral("Se espera a que termine una anulacion para sincronizar 'Alfa': ") + anulacion +
                  QLatin1Char('.'));
    EXPECT_GE(altoEspera, 2 * QFontMetrics(ventana->font()).lineSpacing()) << "the wait's text is wrapped";
    EXPECT_EQ(lineasAlPulsar[2],
              QStringLiteral("Esperando hace 1 s. Cancelar deja de esperar y la lista no se sincroniza."));

    EXPECT_EQ(articulos(QStringLiteral("A")), 0);
    EXPECT_EQ(articulos(QStringLiteral("B")), 0);
    EXPECT_EQ(base.count(QStringLiteral("MV_TRANSMISIONES"), QStringLiteral("Tipo = 'P'")), 1);
    EXPECT_EQ(base.count(QStringLiteral("V_TA_TREVALO"), QStringLiteral("FHACTUALIZACION IS NOT NULL")), 0);
    EXPECT_EQ(ventana->lblContadores->text(),
              QStringLiteral("Leidos: 0   Altas: 0   Actualizados: 0   Sin Cambios: 0   Errores: 0   "
                             "(cancelada)\n'Alfa' se detuvo antes de su primera fila mientras esperaba a que "
                             "termine una anulacion (") +
                  anulacion + QStringLiteral("): no se grabo nada de ella."));
    EXPECT_TRUE(abridor.opened().isEmpty()) << "no row was rejected: no report opens";
    sync::Sincronizacion corrida(ventana->registro());
    QFile reporte(corrida.rutaReporte(QStringLiteral("Alfa")));
    ASSERT_TRUE(reporte.open(QIODevice::ReadOnly)) << reporte.fileName().toStdString();
    EXPECT_TRUE(
        QString::fromUtf8(reporte.readAll())
            .contains(QStringLiteral("Lista cancelada mientras esperaba a que termine una anulacion (") +
                      anulacion + QStringLiteral(").")));
    GuardarCaptura(*ventana, QStringLiteral("corrida_cancelada_en_espera"));
}

// A wait for an undo that ends lets the run go on as it would alone, and the banner says no more of it.
TEST_F(CancelarCorridaTest, AWaitForAnUndoThatEndsLetsTheRunGoOnAndTheBannerSaysNoMoreOfIt)
{
    const QString marca = QDateTime::currentDateTimeUtc().toString(Qt::ISODate) +
                          QStringLiteral("|otro-equipo|4242|") + QLatin1String(pricing::kMarcaAnulacion) +
                          QStringLiteral("|deposito-central");
    ASSERT_EQ(pricing::ObtenerNroTransmision(QStringLiteral("P"), QStringLiteral("otra.csv"),
                                             QStringLiteral("Otra"), marca),
              1);
    bool termino = false;
    QStringList lineasLuego;
    QTimer prueba;
    prueba.setInterval(0);
    QObject::connect(&prueba, &QTimer::timeout, [&] {
        auto* cartel = dynamic_cast<Lbf_CtrlDisplay*>(gCartel().vista());
        if (!cartel || !lineasLuego.isEmpty())
            return;
        // The other computer's undo ends while the run waits for it.
        if (!termino && cartel->LblCtrol[2]->text().startsWith(QLatin1String("Esperando hace"))) {
            base.exec(
                QStringLiteral("UPDATE MV_TRANSMISIONES SET MarcaEnCurso = NULL WHERE Transmision = 1"));
            termino = true;
        } else if (termino && cartel->LblCtrol[1]->text().startsWith(QLatin1String("Leidos: "))) {
            for (QLabel* linea : cartel->LblCtrol)
                lineasLuego << linea->text();
        }
    });
    prueba.start();
    clic(ventana->CmdIniciar);
    prueba.stop();
    ASSERT_TRUE(termino) << "the run never waited";
    ASSERT_EQ(lineasLuego.size(), 3);
    EXPECT_EQ(lineasLuego[0], QStringLiteral("Alfa"));
    EXPECT_TRUE(lineasLuego[2].isEmpty()) << lineasLuego[2].toStdString();
    EXPECT_EQ(articulos(QStringLiteral("A")), kFilasAlfa);
    EXPECT_EQ(articulos(QStringLiteral("B")), kFilasBeta);
    EXPECT_TRUE(ventana->lblContadores->text().startsWith(
        QStringLiteral("Leidos: %1   Altas: %1 ").arg(kFilasAlfa + kFilasBeta)))
        << ventana->lblContadores->text().toStdString();
    // The line under them is the last list's, named, with its own rows read: nothing there
    // contradicts the run's counters.
    const QString detalle = ventana->lblDetalle->text();
    EXPECT_TRUE(detalle.contains(QStringLiteral("Lista 'Beta': Altas:%1 ").arg(kFilasBeta)))
        << detalle.toStdString();
    EXPECT_TRUE(detalle.contains(QStringLiteral(" Leidos: %1").arg(kFilasBeta))) << detalle.toStdString();
    EXPECT_FALSE(detalle.contains(QStringLiteral(" Leidos: %1").arg(kFilasAlfa + kFilasBeta)))
        << detalle.toStdString();
    // Whole at the window's width: wrapped, every line of it in sight.
    ventana->lblDetalle->parentWidget()->layout()->activate();
    const QRect lineasDetalle = ventana->lblDetalle->fontMetrics().boundingRect(
        QRect(0, 0, ventana->lblDetalle->contentsRect().width(), 100000), Qt::AlignLeft | Qt::TextWordWrap,
        detalle);
    EXPECT_GE(ventana->lblDetalle->contentsRect().height(), lineasDetalle.height());
    GuardarCaptura(*ventana, QStringLiteral("linea_de_la_ultima_lista"));
}

// What the run noticed about the lists' files shows under the counters, a line a note named by its
// list, wrapped to the window's width; past eight lines the rest are counted, for the reports.
TEST_F(CancelarCorridaTest, WhatTheRunNoticedShowsUnderTheCountersWithinTheWindow)
{
    const int ancho = ventana->width();
    sync::ResultadoSincronizacion r;
    r.iniciada = true;
    r.completa = true;
    r.Leidos = 3120;
    sync::ResultadoLista alfa;
    alfa.lista = QStringLiteral("Alfa");
    alfa.iniciada = alfa.completa = alfa.leida = true;
    alfa.filas = 120;
    alfa.contadores.Altas = 120;
    alfa.avisos = {
        QStringLiteral("Los textos de ALFA.DBF se leen en IBM 850: el archivo no dice su pagina de "
                       "codigos y esa lectura da las letras del idioma (CAÑO, ÑANDÚ)."),
        QStringLiteral("La columna PRECIO se lee con \",\" como separador decimal, como la escriben "
                       "118 de sus 120 celdas con decimales.")};
    alfa.notasLectura = 2;
    sync::ResultadoLista beta = alfa;
    beta.lista = QStringLiteral("Beta");
    beta.avisos = {
        QStringLiteral("2 celdas de DESCRIPCION tienen el error #REF! de la planilla: sus filas se "
                       "rechazaron.")};
    beta.notasLectura = 0;
    r.listas = {alfa, beta};
    ventana->mostrarResultado(r);
    QApplication::processEvents();
    EXPECT_TRUE(ventana->lblAvisos->isVisible());
    EXPECT_EQ(ventana->lblAvisos->text(), QStringLiteral("'Alfa': ") + alfa.avisos[0] +
                                              QStringLiteral("\n'Alfa': ") + alfa.avisos[1] +
                                              QStringLiteral("\n'Beta': ") + beta.avisos[0]);
    EXPECT_EQ(ventana->width(), ancho) << "the notes widened the window";
    EXPECT_LE(ventana->lblAvisos->geometry().right(), ventana->lblAvisos->parentWidget()->width());
    GuardarCaptura(*ventana, QStringLiteral("avisos_de_la_corrida"));

    // One list: its notes alone; many: eight lines and how many more its report keeps.
    for (int i = 0; i < 10; ++i)
        alfa.avisos << QStringLiteral("%1 filas rechazadas: Precio no numerico").arg(i + 1);
    r.listas = {alfa};
    ventana->mostrarResultado(r);
    const QStringList lineas = ventana->lblAvisos->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lineas.size(), 9);
    EXPECT_EQ(lineas[0], alfa.avisos[0]);
    EXPECT_EQ(lineas[8], QStringLiteral("... y 4 avisos mas en el reporte de 'Alfa'."));

    // Six lists, the first ones with many rejections and the last ones with notes on how their
    // files were read (in no report): every note is shown, before any rejection, and the line
    // that cuts names the lists whose reports keep the rest.
    r.listas.clear();
    for (const char* nombre : {"Uno", "Dos", "Tres", "Cuatro"}) {
        sync::ResultadoLista l = beta;
        l.lista = QString::fromLatin1(nombre);
        l.avisos = {QStringLiteral("3 filas rechazadas: Precio no numerico (a, b, c)"),
                    QStringLiteral("1 fila rechazada: Codigo vacio")};
        r.listas.push_back(l);
    }
    r.listas[0].avisos.prepend(QStringLiteral("Los textos de UNO.CSV se leen en Windows-1252."));
    r.listas[0].notasLectura = 1;
    for (const char* nombre : {"Cinco", "Seis"}) {
        sync::ResultadoLista l = beta;
        l.lista = QString::fromLatin1(nombre);
        l.avisos = {QStringLiteral("Los textos de %1.DBF se leen en IBM 850.").arg(l.lista.toUpper()),
                    QStringLiteral("La columna PRECIO se lee con \",\" como separador decimal.")};
        l.notasLectura = 2;
        r.listas.push_back(l);
    }
    ventana->mostrarResultado(r);
    const QStringList seis = ventana->lblAvisos->text().split(QLatin1Char('\n'));
    ASSERT_EQ(seis.size(), 9) << ventana->lblAvisos->text().toStdString();
    EXPECT_EQ(seis[0], QStringLiteral("'Uno': Los textos de UNO.CSV se leen en Windows-1252."));
    EXPECT_EQ(seis[1], QStringLiteral("'Cinco': Los textos de CINCO.DBF se leen en IBM 850."));
    EXPECT_EQ(seis[4], QStringLiteral("'Seis': La columna PRECIO se lee con \",\" como separador decimal."));
    EXPECT_EQ(seis[5], QStringLiteral("'Uno': 3 filas rechazadas: Precio no numerico (a, b, c)"));
    EXPECT_EQ(seis[7], QStringLiteral("'Dos': 3 filas rechazadas: Precio no numerico (a, b, c)"));
    EXPECT_EQ(seis[8], QStringLiteral("... y 5 avisos mas en los reportes de 'Dos', 'Tres' y 'Cuatro'."));
    QApplication::processEvents();
    ventana->lblAvisos->parentWidget()->layout()->activate();
    EXPECT_GE(ventana->lblAvisos->height(), 9 * ventana->lblAvisos->fontMetrics().lineSpacing())
        << "the notes' label is lower than its lines";
    EXPECT_LE(ventana->lblAvisos->geometry().bottom(), ventana->lblAvisos->parentWidget()->height())
        << "the notes go below the window";
    GuardarCaptura(*ventana, QStringLiteral("avisos_de_seis_listas"));

    // A run that noticed nothing shows no notes.
    for (sync::ResultadoLista& l : r.listas)
        l.avisos.clear();
    ventana->mostrarResultado(r);
    EXPECT_FALSE(ventana->lblAvisos->isVisible());
}

} // namespace
} // namespace corvina::test
