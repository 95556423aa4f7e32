// The undo of a price reception as the main window's "ANULAR - volver al precio anterior" drives it,
// after real runs of csv lists: it takes back only what its own reception did, never another
// reception's articles or prices, and its message counts only what it did.

#include "sync/window/ui/FrmSincronizar.h"

#include "common/Dll_Display.h"
#include "common/ui/EsperaBloqueoQt.h"
#include "common/ui/Lbf_CtrlDisplay.h"
#include "common/ui/TemaCaptura.h"
#include "data/Sesion.h"
#include "platform/ado/Connection.h"
#include "platform/ado/LockWait.h"
#include "platform/ado/Recordset.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/SqlLiteral.h"
#include "platform/system/ui/QtDialogs.h"
#include "pricing/AnulacionRecepcion.h"
#include "support/DiscoLleno.h"
#include "support/FixedClock.h"
#include "support/NextModal.h"
#include "sync/run/CorridaPrueba.h"
#include "sync/run/PlanillaPrueba.h"
#include "sync/window/BaseVentana.h"
#include "sync/window/RegistroLista.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace corvina::test {
namespace {

using sync::FrmSincronizar;

class AnulacionVentanaTest : public BaseVentanaTest {
protected:
    void SetUp() override
    {
        BaseVentanaTest::SetUp();
        usuarioAnterior = gUsuarioSistema;
        gUsuarioSistema = QStringLiteral("ana");
        base.exec(QStringLiteral("INSERT INTO TA_MENU (Menu, Clave, Proceso, Nombre) VALUES ('M', 'D0188', "
                                 "'Corvina', 'Precios')"));
        base.exec(QStringLiteral("INSERT INTO TA_TAREAS (USUARIO, TAREA) VALUES ('ana', 'D0188')"));
        origenes = carpetaDatos.filePath(QStringLiteral("origenes"));
        ASSERT_TRUE(QDir().mkpath(origenes));
        ventana = std::make_unique<FrmSincronizar>();
        ventana->Form_Load();
        ventana->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        ventana.reset();
        gUsuarioSistema = usuarioAnterior;
        BaseVentanaTest::TearDown();
    }

    // A list of the supplier `cuenta` over the csv `archivo` of `origenes`: each row a code, a
    // description and a price. With `codigoPropio` the code is the article's own (ART_CODIGO), else
    // the supplier's (new articles get the next number).
    void listaCsv(const QString& nombre, const QString& cuenta, const QString& archivo,
                  bool codigoPropio = false)
    {
        const QString sentencia =
            QStringLiteral("Select [CODIGO] as %1, [DESCRIPCION] as ART_DESCRIPCION, [PRECIO] as "
                           "ART_PRECIOPROV from [%2]")
                .arg(codigoPropio ? QStringLiteral("ART_CODIGO, [CODIGO] as ART_CODIGOPROV")
                                  : QStringLiteral("ART_CODIGOPROV"),
                     archivo);
        base.exec(
            QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TIPOVISTA) VALUES (%1, %2, 'PR')")
                .arg(texto(cuenta), texto(QStringLiteral("Proveedor ") + nombre)));
        base.exec(QStringLiteral("INSERT INTO MA_CUENTASADIC (CODIGO) VALUES (%1)").arg(texto(cuenta)));
        base.exec(
            QStringLiteral("INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, CuentaProveedor, Lista, "
                           "Tabla, Hoja, SoloAlta, SoloModificacion, GeneraListaC, GeneraListaV, "
                           "NombreCampoF1, CamposClave, PreProcesoGeneraArchivo) VALUES (%1, %2, %3, %4, "
                           "'  77', %5, %6, 0, 0, 1, 0, 0, '', 0)")
                .arg(texto(nombre), texto(conexionCsv(origenes)), texto(sentencia), texto(cuenta),
                     texto(origenes + QLatin1Char('/') + archivo), texto(archivo)));
    }
    // The csv's rows: code, description, price.
    void filas(const QString& archivo, const std::vector<std::tuple<QString, QString, QString>>& filas)
    {
        std::vector<QStringList> lineas{
            {QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"), QStringLiteral("PRECIO")}};
        for (const auto& [codigo, descripcion, precio] : filas)
            lineas.push_back({codigo, descripcion, precio});
        escribirCsv(origenes + QLatin1Char('/') + archivo, lineas);
    }
    // `n` rows "<prefijo>-1".."<prefijo>-n" at one price.
    void filas(const QString& archivo, const QString& prefijo, int n, const QString& precio)
    {
        std::vector<std::tuple<QString, QString, QString>> f;
        for (int i = 1; i <= n; ++i)
            f.emplace_back(prefijo + QLatin1Char('-') + QString::number(i),
                           QStringLiteral("Articulo ") + prefijo + QLatin1Char(' ') + QString::number(i),
                           precio);
        filas(archivo, f);
    }
    // A real run of the list; the reception's number.
    int correr(const QString& nombre, bool todo = false)
    {
        const sync::ResultadoSincronizacion r =
            correrLista(nombre, carpetaDatos.filePath(QStringLiteral("reportes")), true,
                        [todo](sync::RegistroLista& l) { l.ChkTodo = todo; });
        EXPECT_TRUE(r.completa) << nombre.toStdString();
        EXPECT_GT(r.NroTransmision, 0);
        return r.NroTransmision;
    }

    // The undo of reception `n` from the tab "Operaciones especiales", answering its questions; the
    // text of its last message. `yaAnulada`: the reception reads as undone, and the user answers
    // Yes to undoing it again.
    QString anular(int n, const QString& esperado, bool yaAnulada = false)
    {
        ventana->SSTab1->setCurrentIndex(0);
        ventana->SSTab1->setCurrentIndex(3);
        QApplication::processEvents();
        int fila = -1;
        for (int i = 0; i < ventana->LstImportacion->count(); ++i)
            if (pricing::NumeroDeLinea(ventana->LstImportacion->item(i)->text()) == n)
                fila = i;
        EXPECT_GE(fila, 0) << "reception " << n << " is listed";
        if (fila < 0)
            return QString();
        ventana->LstImportacion->setCurrentRow(fila);
        ventana->LstImportacion->item(fila)->setSelected(true);
        if (yaAnulada)
            dialogos->expectMessage(AnswerYes, QStringLiteral("Desea anularla de nuevo?"));
        dialogos->expectInput(QStringLiteral("ANULAR"), QStringLiteral("numero ") + QString::number(n))
            .expectMessage(AnswerOK, esperado);
        ventana->CmdAnular->click();
        return dialogos->prompts().empty() ? QString() : dialogos->prompts().back().text;
    }

    // The undo of reception `n` as a user runs it, with Qt's own dialogs: the word typed, and the
    // text of the box it ends with, pictured as `captura`.
    QString anularEnCaja(int n, const QString& captura)
    {
        ventana->SSTab1->setCurrentIndex(0);
        ventana->SSTab1->setCurrentIndex(3);
        QApplication::processEvents();
        for (int i = 0; i < ventana->LstImportacion->count(); ++i)
            if (pricing::NumeroDeLinea(ventana->LstImportacion->item(i)->text()) == n) {
                ventana->LstImportacion->setCurrentRow(i);
                ventana->LstImportacion->item(i)->setSelected(true);
            }
        EXPECT_FALSE(ventana->LstImportacion->selectedItems().isEmpty());
        const std::shared_ptr<Dialogs> guionados = setDialogs(makeQtDialogs());
        const auto restaurar = qScopeGuard([&] { setDialogs(guionados); });
        QString texto;
        QString ruta;
        onNextModal<QInputDialog>([](QInputDialog& palabra) {
            palabra.setTextValue(QStringLiteral("ANULAR"));
            palabra.accept();
        });
        onNextModal<QMessageBox>([&](QMessageBox& caja) {
            texto = caja.text();
            ruta = GuardarCaptura(caja, captura);
            caja.accept();
        });
        ventana->CmdAnular->click();
        EXPECT_FALSE(ruta.isEmpty());
        return texto;
    }

    // The program's own banner for the undo, until the guard goes.
    [[nodiscard]] static auto cartelQt()
    {
        instalarCartelQt();
        return qScopeGuard([] {
            setFabricaVistaCartel(nullptr);
            ado::setLockWaitObserver(nullptr);
        });
    }

    // The articles (code, description, supplier, prices) and their price-list rows, as text.
    QStringList estado()
    {
        return lineas(QStringLiteral(
                   "SELECT IDARTICULO, DESCRIPCION, CUENTAPROVEEDOR, COSTO, PRECIO1, FHULTIMOCOSTO, "
                   "OBSERVACIONES FROM V_MA_ARTICULOS ORDER BY IDARTICULO")) +
               lineas(
                   QStringLiteral("SELECT IDARTICULO, IDLISTA, TIPOLISTA, COSTO, PRECIO1 FROM V_MA_PRECIOS "
                                  "ORDER BY IDARTICULO, IDLISTA, TIPOLISTA"));
    }
    QStringList lineas(const QString& sql)
    {
        QStringList r;
        ado::Recordset rs;
        EXPECT_TRUE(rs.open(sql, base.connection())) << sql.toStdString();
        for (; rs.isOpen() && !rs.eof(); rs.moveNext()) {
            QStringList v;
            for (int i = 0; i < rs.fieldCount(); ++i)
                v << TextoCampo(rs.value(i));
            r << v.join(QLatin1Char('|'));
        }
        return r;
    }
    QString valor(const QString& sql)
    {
        const QStringList r = lineas(sql);
        return r.isEmpty() ? QString() : r.front();
    }
    // The article codes of a supplier, in code order.
    QStringList codigos(const QString& cuenta)
    {
        return lineas(
            QStringLiteral("SELECT IDARTICULO FROM V_MA_ARTICULOS WHERE CUENTAPROVEEDOR = '%1' ORDER BY "
                           "IDARTICULO")
                .arg(cuenta));
    }
    QString observacion(int n)
    {
        return valor(QStringLiteral("SELECT observaciones FROM MV_TRANSMISIONES WHERE Tipo = 'P' AND "
                                    "Transmision = %1")
                         .arg(n));
    }
    QString precio(const QString& codigoProv)
    {
        return valor(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE CODIGOARTPROVEEDOR = '%1'")
                         .arg(FmtCodigo(codigoProv, 25)));
    }

    static QString texto(const QString& t) { return SQLValue(ado::Value(t), QStringLiteral("'")); }

    QString usuarioAnterior;
    QString origenes;
    std::unique_ptr<FrmSincronizar> ventana;
};

// List A creates ten articles, three of them are deleted by hand, list B creates five: B's numbers
// never repeat A's (the history still names the deleted ones), the history of A's reception never
// names B's articles, and A's undo deletes its own seven only, leaving B's with their price rows.
TEST_F(AnulacionVentanaTest, ANumberFreedByADeletedArticleIsNeverGivenAgainAndTheUndoDeletesOnlyItsOwn)
{
    filas(QStringLiteral("a.csv"), QStringLiteral("A"), 10, QStringLiteral("100"));
    listaCsv(QStringLiteral("Lista A"), QStringLiteral("211000901"), QStringLiteral("a.csv"));
    const int recepcionA = correr(QStringLiteral("Lista A"));
    const QStringList deA = codigos(QStringLiteral("211000901"));
    ASSERT_EQ(deA.size(), 10);
    for (const QString& codigo : deA.mid(7)) {
        base.exec(QStringLiteral("DELETE FROM V_MA_PRECIOS WHERE IDARTICULO = %1").arg(texto(codigo)));
        base.exec(QStringLiteral("DELETE FROM V_MA_ARTICULOS WHERE IDARTICULO = %1").arg(texto(codigo)));
    }

    filas(QStringLiteral("b.csv"), QStringLiteral("B"), 5, QStringLiteral("50"));
    listaCsv(QStringLiteral("Lista B"), QStringLiteral("211000902"), QStringLiteral("b.csv"));
    correr(QStringLiteral("Lista B"));
    const QStringList deB = codigos(QStringLiteral("211000902"));
    ASSERT_EQ(deB.size(), 5);
    for (const QString& codigo : deB)
        EXPECT_GT(codigo.trimmed().toLongLong(), deA.back().trimmed().toLongLong())
            << codigo.trimmed().toStdString() << " follows the highest number list A was given";
    // "Ver Detalle de los cambios de precio" of A's reception names none of B's articles.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM Vt_CambiosPreciosProv WHERE Transmision = %1 AND "
                                   "(cuentaproveedor = '211000902' OR DESCRIPCION LIKE 'Articulo B%')")
                        .arg(recepcionA)),
              QStringLiteral("0"));

    const QStringList antesDeB = lineas(QStringLiteral(
        "SELECT A.IDARTICULO, A.DESCRIPCION, A.COSTO, P.IDLISTA, P.COSTO FROM V_MA_ARTICULOS A "
        "JOIN V_MA_PRECIOS P ON P.IDARTICULO = A.IDARTICULO WHERE A.CUENTAPROVEEDOR = "
        "'211000902' ORDER BY 1"));
    ASSERT_EQ(antesDeB.size(), 5);
    const QString mensaje = anular(recepcionA, QStringLiteral("Articulos dados de alta que se borraron: 7"));
    EXPECT_TRUE(
        mensaje.endsWith(QStringLiteral("Se volvio exactamente a los valores previos a la sincronizacion.")))
        << mensaje.toStdString();
    EXPECT_TRUE(codigos(QStringLiteral("211000901")).isEmpty());
    EXPECT_EQ(
        lineas(QStringLiteral("SELECT A.IDARTICULO, A.DESCRIPCION, A.COSTO, P.IDLISTA, P.COSTO FROM "
                              "V_MA_ARTICULOS A JOIN V_MA_PRECIOS P ON P.IDARTICULO = A.IDARTICULO WHERE "
                              "A.CUENTAPROVEEDOR = '211000902' ORDER BY 1")),
        antesDeB);
    EXPECT_EQ(
        valor(QStringLiteral("SELECT COUNT(*) FROM V_MA_PRECIOS WHERE IDARTICULO NOT IN (SELECT IDARTICULO "
                             "FROM V_MA_ARTICULOS)")),
        QStringLiteral("0"));
}

// Reception 1 changes five prices (100 to 102.25) and creates five articles; it is undone; the same
// list runs again as reception 2. Undoing reception 1 again changes nothing, its mark included; so
// does a second undo right after reception 2's own, complete one.
TEST_F(AnulacionVentanaTest, AReceptionUndoneAlreadyIsLeftAsItIsWhateverRanSince)
{
    filas(QStringLiteral("k.csv"), QStringLiteral("K"), 5, QStringLiteral("100"));
    listaCsv(QStringLiteral("Lista K"), QStringLiteral("211000903"), QStringLiteral("k.csv"));
    correr(QStringLiteral("Lista K"));
    const QStringList alPrincipio = estado();

    std::vector<std::tuple<QString, QString, QString>> cambiadas;
    for (int i = 1; i <= 5; ++i)
        cambiadas.emplace_back(QStringLiteral("K-%1").arg(i), QStringLiteral("Articulo K %1").arg(i),
                               QStringLiteral("102.25"));
    for (int i = 1; i <= 5; ++i)
        cambiadas.emplace_back(QStringLiteral("N-%1").arg(i), QStringLiteral("Nuevo %1").arg(i),
                               QStringLiteral("7"));
    filas(QStringLiteral("k.csv"), cambiadas);
    const int primera = correr(QStringLiteral("Lista K"));
    EXPECT_EQ(precio(QStringLiteral("K-1")), QStringLiteral("102.25"));
    anular(primera, QStringLiteral("Articulos devueltos a su precio anterior: 5"));
    EXPECT_EQ(estado(), alPrincipio);
    const QString marca = observacion(primera);
    ASSERT_TRUE(marca.startsWith(QStringLiteral("ANULA ana "))) << marca.toStdString();

    const int segunda = correr(QStringLiteral("Lista K"));
    const QStringList trasLaSegunda = estado();
    EXPECT_EQ(precio(QStringLiteral("K-1")), QStringLiteral("102.25"));
    EXPECT_EQ(
        valor(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE CUENTAPROVEEDOR = '211000903'")),
        QStringLiteral("10"));
    const QString nada = anular(primera, QStringLiteral("no le queda nada por anular"), true);
    EXPECT_EQ(nada,
              QStringLiteral("La sincronizacion %1 ya fue anulada (%2): no le queda nada por anular. No se "
                             "cambio nada.")
                  .arg(primera)
                  .arg(marca.trimmed()));
    EXPECT_EQ(estado(), trasLaSegunda) << "reception 2's articles and prices stay";
    EXPECT_EQ(observacion(primera), marca);

    // Reception 2's own undo, complete; then once more right after it.
    anular(segunda, QStringLiteral("Se volvio exactamente a los valores previos a la sincronizacion."));
    EXPECT_EQ(estado(), alPrincipio);
    const QString marcaSegunda = observacion(segunda);
    anular(segunda, QStringLiteral("no le queda nada por anular"), true);
    EXPECT_EQ(estado(), alPrincipio);
    EXPECT_EQ(observacion(segunda), marcaSegunda);
}

// A list of the articles' own codes creates P-1 and P-2; P-1 is deleted by hand and the next run
// creates it again, and finds P-2 with its price ("sin cambios": it neither writes nor copies it).
// The first reception's undo leaves P-1 to the reception that created it again, saying so, and
// deletes P-2, which nothing after it changed; that reception's undo deletes P-1.
TEST_F(AnulacionVentanaTest, AnArticleALaterReceptionCreatedAgainIsLeftToIt)
{
    filas(QStringLiteral("p.csv"), QStringLiteral("P"), 2, QStringLiteral("30"));
    listaCsv(QStringLiteral("Lista P"), QStringLiteral("211000904"), QStringLiteral("p.csv"), true);
    const int primera = correr(QStringLiteral("Lista P"));
    const QStringList creados = codigos(QStringLiteral("211000904"));
    ASSERT_EQ(creados.size(), 2);
    ASSERT_EQ(creados.at(0).trimmed(), QStringLiteral("P-1"));
    const QString p1 = creados.at(0);
    base.exec(QStringLiteral("DELETE FROM V_MA_PRECIOS WHERE IDARTICULO = %1").arg(texto(p1)));
    base.exec(QStringLiteral("DELETE FROM V_MA_ARTICULOS WHERE IDARTICULO = %1").arg(texto(p1)));
    const int segunda = correr(QStringLiteral("Lista P"));
    const QStringList deLaSegunda =
        lineas(QStringLiteral("SELECT IDARTICULO, IDLISTA, COSTO FROM V_MA_PRECIOS WHERE IDARTICULO = %1")
                   .arg(texto(p1)));
    ASSERT_EQ(deLaSegunda.size(), 1);

    const QString mensaje = anular(primera, QStringLiteral("Articulos dados de alta que se borraron: 1"));
    EXPECT_TRUE(mensaje.endsWith(QStringLiteral(
        "No se pudo volver a todos los valores previos a la sincronizacion:\r\n- 1 articulo que "
        "dio de alta y una sincronizacion posterior volvio a dar de alta, que queda para esa")))
        << mensaje.toStdString();
    EXPECT_EQ(codigos(QStringLiteral("211000904")), QStringList{p1});
    EXPECT_EQ(
        lineas(QStringLiteral("SELECT IDARTICULO, IDLISTA, COSTO FROM V_MA_PRECIOS WHERE IDARTICULO = %1")
                   .arg(texto(p1))),
        deLaSegunda);

    anular(segunda, QStringLiteral("Articulos dados de alta que se borraron: 1"));
    EXPECT_TRUE(codigos(QStringLiteral("211000904")).isEmpty());
}

// A reception whose rows were all "sin cambios", undone after a later reception changed the prices:
// by the price-only update it wrote nothing, has nothing to undo, the later prices stay, and it is not
// marked. The full update stamps the cost date on every row, and so does the later one: its undo
// leaves (and names) every article, which the later reception wrote. The later reception's undo
// counts the prices it really put back (three of its four rows changed), and ends with what stood
// before both.
TEST_F(AnulacionVentanaTest, AReceptionThatChangedNothingHasNothingToUndoAfterALaterOne)
{
    // Each run at its own moment: the full update's stamps tell them apart.
    ScopedFixedClock reloj(QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
    for (const bool todo : {false, true}) {
        SCOPED_TRACE(todo ? "actualizacion completa" : "solo precios");
        const QString cuenta = todo ? QStringLiteral("211000906") : QStringLiteral("211000905");
        const QString archivo = todo ? QStringLiteral("t.csv") : QStringLiteral("s.csv");
        const QString nombre = todo ? QStringLiteral("Lista T") : QStringLiteral("Lista S");
        const QString prefijo = todo ? QStringLiteral("T") : QStringLiteral("S");
        filas(archivo, prefijo, 4, QStringLiteral("101.25"));
        listaCsv(nombre, cuenta, archivo);
        correr(nombre);
        const QStringList alPrincipio = estado();
        reloj->set(reloj->now().addSecs(3600));
        const int sinCambios = correr(nombre, todo);
        reloj->set(reloj->now().addSecs(3600));
        std::vector<std::tuple<QString, QString, QString>> nuevas;
        for (int i = 1; i <= 4; ++i)
            nuevas.emplace_back(QStringLiteral("%1-%2").arg(prefijo).arg(i),
                                QStringLiteral("Articulo %1 %2").arg(prefijo).arg(i),
                                i < 4 ? QStringLiteral("102.25") : QStringLiteral("101.25"));
        filas(archivo, nuevas);
        const int cambios = correr(nombre, todo);
        const QStringList trasLosCambios = estado();
        EXPECT_EQ(precio(prefijo + QStringLiteral("-1")), QStringLiteral("102.25"));

        if (todo) {
            anular(
                sinCambios,
                QStringLiteral("- 4 articulos cambiaron despues de esta sincronizacion y quedan como estan"));
            EXPECT_EQ(estado(), trasLosCambios);
            EXPECT_TRUE(pricing::RecepcionAnulada(sinCambios));
        } else {
            const QString nada = anular(sinCambios, QStringLiteral("no habia nada que anular"));
            EXPECT_EQ(nada, QStringLiteral(
                                "La sincronizacion %1 no dejo precios que volver atras ni articulos dados de "
                                "alta que borrar: no habia nada que anular. No se cambio nada.")
                                .arg(sinCambios));
            EXPECT_EQ(estado(), trasLosCambios);
            EXPECT_FALSE(pricing::RecepcionAnulada(sinCambios));
        }

        const QString mensaje =
            anular(cambios, QStringLiteral("Articulos devueltos a su precio anterior: 3\r\n"));
        EXPECT_TRUE(mensaje.endsWith(QStringLiteral("Se volvio exactamente a los valores previos a la "
                                                    "sincronizacion.")))
            << mensaje.toStdString();
        EXPECT_EQ(estado(), alPrincipio);
    }
}

// The disk fills while the undo writes: the message is Spanish, the database is as the reception
// left it and the reception is not marked; with room again the next undo completes it exactly.
TEST_F(AnulacionVentanaTest, AFullDiskStopsTheUndoInSpanishAndTheNextUndoCompletesIt)
{
    filas(QStringLiteral("d.csv"), QStringLiteral("D"), 60, QStringLiteral("10"));
    listaCsv(QStringLiteral("Lista D"), QStringLiteral("211000907"), QStringLiteral("d.csv"));
    correr(QStringLiteral("Lista D"));
    const QStringList alPrincipio = estado();
    filas(QStringLiteral("d.csv"), QStringLiteral("D"), 60, QStringLiteral("12.5"));
    const int recepcion = correr(QStringLiteral("Lista D"));
    const QStringList trasLaRecepcion = estado();
    const QString antes = observacion(recepcion);

    DiscoLleno disco(base.folder());
    ASSERT_TRUE(disco.instalado());
    // The statements keep their pages in memory until the commit, which meets the full disk; with
    // a cache of a few pages a statement itself writes them out, and meets it.
    for (const bool cacheChica : {false, true}) {
        SCOPED_TRACE(cacheChica ? "una sentencia" : "la confirmacion");
        if (cacheChica)
            gDB().gCnn.executeNative(QStringLiteral("PRAGMA cache_size = 2"));
        disco.llenar(true);
        const QString fallo = anular(recepcion, QStringLiteral("No se pudo completar la anulacion."));
        disco.llenar(false);
        EXPECT_GT(disco.rechazadas(), 0);
        EXPECT_TRUE(fallo.contains(QStringLiteral("a base de datos no tiene más espacio.")))
            << fallo.toStdString();
        EXPECT_FALSE(fallo.section(QStringLiteral("\r\n"), 1).startsWith(QStringLiteral("database")))
            << fallo.toStdString();
        EXPECT_EQ(fallo.contains(QStringLiteral("No se pudo confirmar la anulacion")), !cacheChica)
            << fallo.toStdString();
        EXPECT_EQ(estado(), trasLaRecepcion);
        EXPECT_EQ(observacion(recepcion), antes);
    }
    gDB().gCnn.executeNative(QStringLiteral("PRAGMA cache_size = -2000"));

    anular(recepcion, QStringLiteral("Se volvio exactamente a los valores previos a la sincronizacion."));
    EXPECT_EQ(estado(), alPrincipio);
}

// The row the keyboard leaves current is the selected one, whatever the key: in a list of one
// reception, Home or Down (which move nothing) leave it selected, and ANULAR asks for that one. In
// the list of lists, Home on its first row selects it and its panel follows.
TEST_F(AnulacionVentanaTest, TheRowTheKeyboardLeavesCurrentIsTheSelectedOneForEveryKey)
{
    filas(QStringLiteral("f.csv"), QStringLiteral("F"), 2, QStringLiteral("10"));
    listaCsv(QStringLiteral("Lista F"), QStringLiteral("211000909"), QStringLiteral("f.csv"));
    const int n = correr(QStringLiteral("Lista F"));
    ventana->SSTab1->setCurrentIndex(3);
    QApplication::processEvents();
    QListWidget* lista = ventana->LstImportacion;
    ASSERT_EQ(lista->count(), 1);
    for (const Qt::Key tecla : {Qt::Key_Home, Qt::Key_Down, Qt::Key_End}) {
        SCOPED_TRACE(QTest::toString(tecla));
        lista->clearSelection();
        lista->setCurrentRow(0, QItemSelectionModel::NoUpdate);
        ASSERT_FALSE(lista->item(0)->isSelected());
        lista->setFocus();
        QTest::keyClick(lista, tecla);
        EXPECT_TRUE(lista->item(0)->isSelected());
        dialogos->expectInput(std::nullopt, QStringLiteral("numero ") + QString::number(n))
            .expectMessage(AnswerOK, QStringLiteral("no se anula"));
        ventana->CmdAnular->click();
        EXPECT_EQ(dialogos->pending(), 0u);
    }

    ventana->SSTab1->setCurrentIndex(0);
    QApplication::processEvents();
    QTreeWidget* listas = ventana->LvwDiario;
    listas->clearSelection();
    listas->setCurrentItem(listas->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
    listas->setFocus();
    QTest::keyClick(listas, Qt::Key_Home);
    ASSERT_TRUE(listas->topLevelItem(0)->isSelected());
    EXPECT_EQ(ventana->lblTitulo->text(), listas->topLevelItem(0)->text(0));
}

// An undo that a fault stops after some of its steps were committed says how much stays given back:
// the articles whose prices are back, counted as the database holds them (the step it was in is
// undone), and the next undo completes it.
TEST_F(AnulacionVentanaTest, AnUndoStoppedPartWaySaysHowMuchItHadGivenBack)
{
    filas(QStringLiteral("e.csv"), QStringLiteral("E"), 6, QStringLiteral("10"));
    listaCsv(QStringLiteral("Lista E"), QStringLiteral("211000908"), QStringLiteral("e.csv"));
    correr(QStringLiteral("Lista E"));
    const QStringList alPrincipio = estado();
    filas(QStringLiteral("e.csv"), QStringLiteral("E"), 6, QStringLiteral("12.5"));
    const int recepcion = correr(QStringLiteral("Lista E"));
    pricing::FijarFilasPorPasoAnulacion(1);
    const auto pasos = qScopeGuard([] { pricing::FijarFilasPorPasoAnulacion(0); });
    // The fourth article's price cannot be written back.
    base.connection().executeNative(QStringLiteral(
        "CREATE TRIGGER no_devuelve BEFORE UPDATE OF COSTO ON V_MA_ARTICULOS WHEN OLD.DESCRIPCION = "
        "'Articulo E 4' AND NEW.COSTO = 10 BEGIN SELECT RAISE(ABORT, 'precio bloqueado'); END"));
    const QString fallo = anular(recepcion, QStringLiteral("No se pudo completar la anulacion."));
    const long devueltos = base.count(QStringLiteral("V_MA_ARTICULOS"),
                                      QStringLiteral("DESCRIPCION LIKE 'Articulo E %' AND COSTO = 10"));
    EXPECT_LT(devueltos, 6);
    EXPECT_TRUE(fallo.contains(
        QStringLiteral("Quedo grabado: articulos devueltos a su precio anterior: %1;").arg(devueltos)))
        << fallo.toStdString();
    base.connection().executeNative(QStringLiteral("DROP TRIGGER no_devuelve"));
    anular(recepcion, QStringLiteral("anulada"));
    EXPECT_EQ(estado(), alPrincipio);
}

// A reception's undo gives back only the rows that still hold what it wrote. List A changes R-1 and
// R-2 and leaves R-3 as it was; another program then changes R-2's and R-3's cost: the undo puts R-1
// back, leaves R-2 (named: it changed since) and R-3 (A never changed it), and is not exact. A
// reception whose rows were all "sin cambios" has nothing to undo, whatever another program changed.
TEST_F(AnulacionVentanaTest, AnotherProgramsChangeSinceTheReceptionIsLeftAndNamed)
{
    ScopedFixedClock reloj(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    filas(QStringLiteral("r.csv"), QStringLiteral("R"), 3, QStringLiteral("100"));
    listaCsv(QStringLiteral("Lista R"), QStringLiteral("211000910"), QStringLiteral("r.csv"), true);
    correr(QStringLiteral("Lista R"));
    const int sinCambios = correr(QStringLiteral("Lista R"));
    const QStringList alPrincipio = estado();
    reloj->set(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    filas(QStringLiteral("r.csv"),
          {{QStringLiteral("R-1"), QStringLiteral("Articulo R 1"), QStringLiteral("110")},
           {QStringLiteral("R-2"), QStringLiteral("Articulo R 2"), QStringLiteral("120")},
           {QStringLiteral("R-3"), QStringLiteral("Articulo R 3"), QStringLiteral("100")}});
    const int a = correr(QStringLiteral("Lista R"));
    base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 125 WHERE IDARTICULO = 'R-2'"));
    base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 105 WHERE IDARTICULO = 'R-3'"));
    const QStringList otroPrograma = estado();

    EXPECT_EQ(
        anular(sinCambios, QStringLiteral("no habia nada que anular")),
        QStringLiteral("La sincronizacion %1 no dejo precios que volver atras ni articulos dados de alta "
                       "que borrar: no habia nada que anular. No se cambio nada.")
            .arg(sinCambios));
    EXPECT_EQ(estado(), otroPrograma);

    const QString mensaje = anular(a, QStringLiteral("Articulos devueltos a su precio anterior: 1\r\n"));
    EXPECT_TRUE(mensaje.endsWith(
        QStringLiteral("No se pudo volver a todos los valores previos a la sincronizacion:\r\n- 1 "
                       "articulo cambio despues de esta sincronizacion y queda como "
                       "esta: articulo R-2")))
        << mensaje.toStdString();
    // R-1 and its purchase row are back; R-2 (with its purchase row, as A left it) and R-3 are as the
    // other program left them.
    QStringList esperado = alPrincipio;
    ASSERT_EQ(esperado.size(), otroPrograma.size());
    for (int i = 0; i < esperado.size(); ++i) {
        const QString codigo = otroPrograma[i].section(QLatin1Char('|'), 0, 0).trimmed();
        if (codigo == QLatin1String("R-2") ||
            (codigo == QLatin1String("R-3") && otroPrograma[i].count(QLatin1Char('|')) == 6))
            esperado[i] = otroPrograma[i];
    }
    EXPECT_EQ(estado(), esperado);
}

// A: Y from 100 to 110, creates X at 50; B: Y to 120, X from 50 to 60. Undone in either order, Y
// ends at 100 and X is gone: the later undo completes what the earlier one left because it had
// changed since. A change made after an undo (list C) stands.
TEST_F(AnulacionVentanaTest, TwoReceptionsUndoneInEitherOrderGiveBackWhatWasBeforeTheFirst)
{
    ScopedFixedClock reloj(QDateTime(QDate(2026, 3, 3), QTime(9, 0)));
    listaCsv(QStringLiteral("Lista Y"), QStringLiteral("211000911"), QStringLiteral("y.csv"), true);
    const auto lista = [&](const QString& y, const QString& x) {
        std::vector<std::tuple<QString, QString, QString>> f{
            {QStringLiteral("Y"), QStringLiteral("Articulo Y"), y}};
        if (!x.isEmpty())
            f.emplace_back(QStringLiteral("X"), QStringLiteral("Articulo X"), x);
        filas(QStringLiteral("y.csv"), f);
        reloj->set(reloj->now().addSecs(60));
        return correr(QStringLiteral("Lista Y"));
    };
    const QString x = FmtCodigo(QStringLiteral("X"), 25);
    lista(QStringLiteral("100"), QString());
    const QStringList antesDeA = estado();

    for (const bool primeroA : {true, false}) {
        SCOPED_TRACE(primeroA ? "A, then B" : "B, then A");
        const int a = lista(QStringLiteral("110"), QStringLiteral("50"));
        const int b = lista(QStringLiteral("120"), QStringLiteral("60"));
        const QStringList trasB = estado();
        if (primeroA) {
            const QString mensaje = anular(a, QStringLiteral("Articulos dados de alta que se borraron: 0"));
            EXPECT_TRUE(mensaje.endsWith(QStringLiteral(
                "No se pudo volver a todos los valores previos a la sincronizacion:\r\n- 1 articulo "
                "cambio despues de esta sincronizacion y queda como esta: articulo Y\r\n- 1 "
                "articulo que dio de alta cambio despues de esta sincronizacion y queda como "
                "esta: articulo X")))
                << mensaje.toStdString();
            EXPECT_EQ(estado(), trasB) << "B's prices and X stay";
            // B's own rows (Y's and X's), then A's that A's undo left: Y's two rows, and X deleted.
            const QString completa =
                anular(b, QStringLiteral("Articulos devueltos a su precio anterior: 2\r\nFilas "
                                         "de listas de precios devueltas: 2\r\n"));
            // X, which A created, is counted as deleted.
            EXPECT_TRUE(completa.contains(QStringLiteral("Articulos dados de alta que se borraron: 1\r\n")))
                << completa.toStdString();
            EXPECT_TRUE(completa.contains(QStringLiteral("Valores que una anulacion anterior dejo y ahora se "
                                                         "devolvieron: 2\r\n")))
                << completa.toStdString();
            EXPECT_TRUE(completa.endsWith(
                QStringLiteral("Se volvio exactamente a los valores previos a la sincronizacion.")))
                << completa.toStdString();
        } else {
            anular(b, QStringLiteral("Se volvio exactamente a los valores previos a la sincronizacion."));
            anular(a, QStringLiteral("Articulos dados de alta que se borraron: 1"));
        }
        EXPECT_EQ(estado(), antesDeA);
        EXPECT_EQ(
            valor(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE IDARTICULO = %1").arg(texto(x))),
            QStringLiteral("0"));
    }

    // A, undone; C sets Y at 125; B's undo leaves C's price.
    const int a = lista(QStringLiteral("110"), QString());
    const int b = lista(QStringLiteral("120"), QString());
    // Y is named once, its row with it.
    anular(a, QStringLiteral("cambio despues de esta sincronizacion y queda como esta: articulo Y"));
    lista(QStringLiteral("125"), QString());
    const QStringList trasC = estado();
    anular(b, QStringLiteral("cambio despues de esta sincronizacion y queda como esta: articulo Y"));
    EXPECT_EQ(estado(), trasC);
}

// The undo's box names each article by the supplier's code a buyer knows beside the article's own
// code. List P creates P-1..P-4 (the program numbers the articles) and is run again at new prices;
// another program then changes P-1's cost, clears P-2's supplier's code and changes its cost, and
// deletes P-3's purchase row. The box names P-1 by both codes, P-2 by its own code, and P-3's row,
// gone, by what its copy holds: the article's code and the list. The box as a user sees it is kept
// as a picture.
TEST_F(AnulacionVentanaTest, TheBoxNamesArticlesByTheSuppliersCodeBesideTheirOwn)
{
    filas(QStringLiteral("p.csv"), QStringLiteral("P"), 4, QStringLiteral("100"));
    listaCsv(QStringLiteral("Lista P"), QStringLiteral("211000920"), QStringLiteral("p.csv"));
    correr(QStringLiteral("Lista P"));
    filas(QStringLiteral("p.csv"), QStringLiteral("P"), 4, QStringLiteral("110"));
    const int n = correr(QStringLiteral("Lista P"));
    const QStringList articulos = codigos(QStringLiteral("211000920"));
    ASSERT_EQ(articulos.size(), 4);
    base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 130 WHERE IDARTICULO = %1")
                  .arg(texto(articulos[0])));
    base.exec(QStringLiteral(
                  "UPDATE V_MA_ARTICULOS SET CODIGOARTPROVEEDOR = NULL, COSTO = 140 WHERE IDARTICULO = %1")
                  .arg(texto(articulos[1])));
    base.exec(QStringLiteral("DELETE FROM V_MA_PRECIOS WHERE IDARTICULO = %1 AND IDLISTA = '  77'")
                  .arg(texto(articulos[2])));

    const QString texto = anularEnCaja(n, QStringLiteral("corvina_anulacion_nombres"));
    const auto numero = [&](int i) { return articulos[i].trimmed(); };
    EXPECT_EQ(texto,
              QStringLiteral("Sincronizacion %1 anulada.\r\n\r\nArticulos devueltos a su precio anterior: "
                             "2\r\nFilas de listas de precios devueltas: 1\r\nArticulos dados de alta que "
                             "se borraron: 0\r\n\r\nNo se pudo volver a todos los valores previos a la "
                             "sincronizacion:\r\n- 1 fila de lista de precios que ya no existe: "
                             "articulo %4 (lista 77)\r\n- 2 articulos cambiaron despues de esta "
                             "sincronizacion y quedan como estan: P-1 (articulo %2), articulo %3")
                  .arg(n)
                  .arg(numero(0), numero(1), numero(2)));
}

// The articles a reception created go only while they hold what it wrote and nothing else names
// them: one another program deleted and added again under the same code, one with a stock movement
// and a voucher line, one with a price-list row another program added, are left and named; the
// untouched one goes. No row is left naming an article that is gone.
TEST_F(AnulacionVentanaTest, ACreatedArticleGoesOnlyWhileItIsTheReceptionsAndNothingNamesIt)
{
    ScopedFixedClock reloj(QDateTime(QDate(2026, 3, 4), QTime(9, 0)));
    filas(QStringLiteral("n.csv"), QStringLiteral("N"), 4, QStringLiteral("50"));
    listaCsv(QStringLiteral("Lista N"), QStringLiteral("211000912"), QStringLiteral("n.csv"));
    const int a = correr(QStringLiteral("Lista N"));
    const QStringList creados = codigos(QStringLiteral("211000912"));
    ASSERT_EQ(creados.size(), 4);
    // The first is deleted and another program adds its own under the same code.
    base.exec(QStringLiteral("DELETE FROM V_MA_PRECIOS WHERE IDARTICULO = %1").arg(texto(creados[0])));
    base.exec(QStringLiteral("DELETE FROM V_MA_ARTICULOS WHERE IDARTICULO = %1").arg(texto(creados[0])));
    base.exec(
        QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CUENTAPROVEEDOR, COSTO) VALUES "
                       "(%1, 'Articulo N 1', '211000912', 50)")
            .arg(texto(creados[0])));
    base.exec(QStringLiteral("INSERT INTO V_MV_STOCK (IDARTICULO, CANTIDAD) VALUES (%1, 3)")
                  .arg(texto(creados[1])));
    base.exec(
        QStringLiteral("INSERT INTO V_MV_CPTEINSUMOS (TC, IDCOMPROBANTE, SECUENCIA, IDARTICULO, CANTIDAD) "
                       "VALUES ('FC', 'A-0001', 1, %1, 3)")
            .arg(texto(creados[1])));
    base.exec(
        QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO, PRECIO1) VALUES "
                       "(%1, '  90', 'V', 1, 70)")
            .arg(texto(creados[2])));
    const QStringList antes = estado();

    const QString mensaje = anular(a, QStringLiteral("Articulos dados de alta que se borraron: 1\r\n"));
    const auto numero = [](const QString& c) { return c.trimmed(); };
    EXPECT_TRUE(mensaje.endsWith(
        QStringLiteral(
            "No se pudo volver a todos los valores previos a la sincronizacion:\r\n- 2 articulos que dio de "
            "alta cambiaron despues de esta sincronizacion y quedan como estan: articulo %1, N-3 (articulo "
            "%2)\r\n- 1 articulo que "
            "dio de alta y que otros datos nombran (movimientos de stock, comprobantes u otra "
            "sincronizacion), que queda: N-2 (articulo %3)")
            .arg(numero(creados[0]), numero(creados[2]), numero(creados[1]))))
        << mensaje.toStdString();
    QStringList esperado;
    for (const QString& linea : antes)
        if (!linea.startsWith(creados[3] + QLatin1Char('|')))
            esperado << linea;
    EXPECT_EQ(estado(), esperado);
    for (const char* tabla : {"V_MV_STOCK", "V_MV_CPTEINSUMOS", "V_MA_PRECIOS"})
        EXPECT_EQ(
            valor(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE IDARTICULO NOT IN (SELECT IDARTICULO FROM "
                                 "V_MA_ARTICULOS)")
                      .arg(QLatin1String(tabla))),
            QStringLiteral("0"))
            << tabla;
}

// The undo's mark is recognised only as the undo writes it: a list whose name begins "Anula" is
// undone as any other (its reception's remark is its name), and a reception an earlier version
// marked, with no record of the undo's own, still reads as undone.
TEST_F(AnulacionVentanaTest, OnlyTheUndosOwnMarkReadsAsUndone)
{
    filas(QStringLiteral("s.csv"), QStringLiteral("S"), 2, QStringLiteral("30"));
    listaCsv(QStringLiteral("Anulaciones del Sur"), QStringLiteral("211000913"), QStringLiteral("s.csv"));
    const int recepcion = correr(QStringLiteral("Anulaciones del Sur"));
    EXPECT_FALSE(pricing::RecepcionAnulada(recepcion));
    anular(recepcion, QStringLiteral("Articulos dados de alta que se borraron: 2"));
    EXPECT_TRUE(codigos(QStringLiteral("211000913")).isEmpty());
    EXPECT_TRUE(pricing::RecepcionAnulada(recepcion));

    for (const char* marca : {"ANULA juan 01/02/2024 10:15:00", "ANULA  02/03/2024",
                              "ANULA ana maria 2024/02/01 "
                              "10:15:00"})
        EXPECT_TRUE(pricing::MarcaDeAnulacion(QString::fromLatin1(marca))) << marca;
    for (const char* nombre : {"Anulaciones del Sur", "ANULADOS", "ANULA 2024", "Proveedor ANULA 01/02/2024"})
        EXPECT_FALSE(pricing::MarcaDeAnulacion(QString::fromLatin1(nombre))) << nombre;
    // A reception an earlier version undid: its remark alone tells.
    filas(QStringLiteral("s.csv"), QStringLiteral("S"), 2, QStringLiteral("40"));
    const int antigua = correr(QStringLiteral("Anulaciones del Sur"));
    base.exec(
        QStringLiteral("UPDATE MV_TRANSMISIONES SET OBSERVACIONES = 'ANULA juan 01/02/2024 10:15:00' WHERE "
                       "Tipo = 'P' AND Transmision = %1")
            .arg(antigua));
    const QStringList antes = estado();
    EXPECT_EQ(anular(antigua, QStringLiteral("no le queda nada por anular"), true),
              QStringLiteral(
                  "La sincronizacion %1 ya fue anulada (ANULA juan 01/02/2024 10:15:00): no le queda nada "
                  "por anular. No se cambio nada.")
                  .arg(antigua));
    EXPECT_EQ(estado(), antes);
}

// The undo works under the busy banner, which shows how far it got; "Cancelar" stops it between two
// steps: nothing is undone after the press, the message says so, the reception is not marked, and
// the next undo completes it.
TEST_F(AnulacionVentanaTest, TheUndoShowsItsProgressInTheBannerAndCancelStopsItBetweenTwoSteps)
{
    const auto sinCartel = cartelQt();
    filas(QStringLiteral("c.csv"), QStringLiteral("C"), 6, QStringLiteral("100"));
    listaCsv(QStringLiteral("Lista C"), QStringLiteral("211000904"), QStringLiteral("c.csv"));
    const QStringList antes = estado();
    const int n = correr(QStringLiteral("Lista C"));
    const QStringList corrida = estado();
    pricing::FijarFilasPorPasoAnulacion(1);
    const auto pasos = qScopeGuard([] { pricing::FijarFilasPorPasoAnulacion(0); });

    // At its first step's end the banner is pressed, and what the undo left by then is noted.
    QString titulo;
    QStringList lineasAlPulsar;
    QStringList alPulsar;
    QTimer prueba;
    prueba.setInterval(0);
    QObject::connect(&prueba, &QTimer::timeout, [&] {
        auto* cartel = dynamic_cast<Lbf_CtrlDisplay*>(gCartel().vista());
        if (!lineasAlPulsar.isEmpty() || !cartel ||
            !cartel->LblCtrol[1]->text().startsWith(QLatin1String("1 de ")))
            return;
        titulo = cartel->windowTitle();
        for (QLabel* linea : cartel->LblCtrol)
            lineasAlPulsar << linea->text();
        alPulsar = estado();
        GuardarCaptura(*cartel, QStringLiteral("cartel_anulacion"));
        QTest::mouseClick(cartel->windowHandle(), Qt::LeftButton, Qt::KeyboardModifiers(),
                          cartel->CmdDisplayCancelar->geometry().center());
    });
    prueba.start();
    const QString mensaje =
        anular(n, QStringLiteral("Se detuvo la anulacion de la sincronizacion %1 a pedido del "
                                 "usuario. Hasta ahi se devolvieron ")
                      .arg(n));
    prueba.stop();
    // It says how much it had given back.
    EXPECT_TRUE(mensaje.contains(QRegularExpression(QStringLiteral(
        "Hasta ahi se devolvieron \\d+ articulos a su precio anterior y \\d+ filas de listas "
        "de precios, y se borraron \\d+ articulos dados de alta\\. Lo anulado hasta aqui quedo "
        "grabado"))))
        << mensaje.toStdString();
    ASSERT_EQ(lineasAlPulsar.size(), 3) << "the banner showed no step";
    EXPECT_EQ(titulo, QStringLiteral("Anular"));
    EXPECT_EQ(lineasAlPulsar[0], QStringLiteral("Anulando la sincronizacion %1").arg(n));
    EXPECT_TRUE(lineasAlPulsar[1].contains(QRegularExpression(QStringLiteral("^1 de \\d+ articulos$"))))
        << lineasAlPulsar[1].toStdString();
    EXPECT_EQ(lineasAlPulsar[2],
              QStringLiteral("Cancelar la detiene entre dos pasos: lo anulado queda grabado y "
                             "la proxima anulacion lo completa."));
    EXPECT_TRUE(mensaje.endsWith(QStringLiteral("anulela de nuevo para completarla.")))
        << mensaje.toStdString();
    EXPECT_EQ(gCartel().vista(), nullptr) << "the banner stayed up";
    EXPECT_EQ(estado(), alPulsar) << "the undo went on after the press";
    EXPECT_NE(estado(), corrida);
    EXPECT_FALSE(pricing::RecepcionAnulada(n));

    anular(n, QStringLiteral("Se volvio exactamente a los valores previos a la sincronizacion."));
    EXPECT_TRUE(pricing::RecepcionAnulada(n));
    EXPECT_EQ(estado(), antes);
}

// Closing the window while an undo works (the operator's close box, or the session ending) stops it
// between two steps as Cancelar does: what it did stays, no box is shown, the window closes once
// it has stopped, and the next undo completes it.
TEST_F(AnulacionVentanaTest, ClosingTheWindowDuringAnUndoStopsItAsCancelarDoesAndThenCloses)
{
    const auto sinCartel = cartelQt();
    filas(QStringLiteral("g.csv"), QStringLiteral("G"), 6, QStringLiteral("100"));
    listaCsv(QStringLiteral("Lista G"), QStringLiteral("211000910"), QStringLiteral("g.csv"));
    const QStringList antes = estado();
    const int n = correr(QStringLiteral("Lista G"));
    const QStringList corrida = estado();
    pricing::FijarFilasPorPasoAnulacion(1);
    const auto pasos = qScopeGuard([] { pricing::FijarFilasPorPasoAnulacion(0); });
    ventana->SSTab1->setCurrentIndex(3);
    QApplication::processEvents();
    ventana->LstImportacion->setCurrentRow(0);
    ASSERT_EQ(pricing::NumeroDeLinea(ventana->LstImportacion->item(0)->text()), n);
    QTimer prueba;
    prueba.setInterval(0);
    bool cerrada = false;
    QObject::connect(&prueba, &QTimer::timeout, [&] {
        auto* cartel = dynamic_cast<Lbf_CtrlDisplay*>(gCartel().vista());
        if (cerrada || !cartel || !cartel->LblCtrol[1]->text().startsWith(QLatin1String("1 de ")))
            return;
        cerrada = true;
        ventana->close();
    });
    prueba.start();
    dialogos->expectInput(QStringLiteral("ANULAR"), QStringLiteral("numero ") + QString::number(n));
    ventana->CmdAnular->click();
    prueba.stop();
    ASSERT_TRUE(cerrada);
    QApplication::processEvents();
    EXPECT_FALSE(ventana->isVisible()) << "the window did not close once the undo stopped";
    EXPECT_EQ(dialogos->prompts().size(), 1u) << "a box was shown after the close";
    EXPECT_NE(estado(), corrida) << "the undo did nothing before the close";
    EXPECT_FALSE(pricing::RecepcionAnulada(n));
    // The next undo completes it.
    // (The close left every later message to the error log.)
    setDialogs(std::shared_ptr<Dialogs>(&*dialogos, [](Dialogs*) {}));
    ventana->show();
    anular(n, QStringLiteral("Se volvio exactamente a los valores previos a la sincronizacion."));
    EXPECT_EQ(estado(), antes);
}

// An undo that waits for another program's lock shows the wait in its banner; "Cancelar" gives the
// wait up, and the message says that the undo stopped while it waited, with nothing changed.
TEST_F(AnulacionVentanaTest, AnUndoWaitingForAnotherProgramsLockStopsAtCancelAndSaysWhy)
{
    const auto sinCartel = cartelQt();
    filas(QStringLiteral("d.csv"), QStringLiteral("D"), 3, QStringLiteral("100"));
    listaCsv(QStringLiteral("Lista D"), QStringLiteral("211000905"), QStringLiteral("d.csv"));
    const int n = correr(QStringLiteral("Lista D"));
    const QStringList corrida = estado();
    ado::Connection otro;
    ASSERT_TRUE(otro.open(base.connectionString()));
    ASSERT_EQ(otro.executeNative(QStringLiteral("BEGIN IMMEDIATE")).failedStatements, 0);
    const auto soltar = qScopeGuard([&otro] { otro.executeNative(QStringLiteral("ROLLBACK")); });

    QString linea;
    QTimer prueba;
    prueba.setInterval(0);
    QObject::connect(&prueba, &QTimer::timeout, [&] {
        auto* cartel = dynamic_cast<Lbf_CtrlDisplay*>(esperaBloqueoQt()->cartel());
        if (!linea.isEmpty() || !cartel)
            return;
        linea = cartel->LblCtrol[2]->text();
        QTest::mouseClick(cartel->windowHandle(), Qt::LeftButton, Qt::KeyboardModifiers(),
                          cartel->CmdDisplayCancelar->geometry().center());
    });
    prueba.start();
    const QString mensaje = anular(n, QStringLiteral("mientras esperaba a la base de datos"));
    prueba.stop();
    EXPECT_TRUE(linea.startsWith(QStringLiteral("Base de datos bloqueada por otra conexión: esperando")))
        << linea.toStdString();
    EXPECT_EQ(mensaje,
              QStringLiteral("Se detuvo la anulacion de la sincronizacion %1 mientras esperaba a la base "
                             "de datos, bloqueada por otra conexion.\r\nNo se cambio nada.")
                  .arg(n));
    EXPECT_EQ(estado(), corrida);
    EXPECT_FALSE(pricing::RecepcionAnulada(n));
}

// A database the version before this one made, with its receptions (the run tests' fixture: A, the
// second, updated six articles and created four; another program then changed article 102's cost
// and article 110's description; the third wrote article 103 and the created 111). Undone from the
// window, A says it predates the record of versions, leaves and names what the others wrote (102 with
// its rows, named once), and names what it gave back or deleted without being able to check it.
TEST_F(AnulacionVentanaTest, AReceptionMadeBeforeTheVersionsSaysSoAndNamesWhatItLeftAndWhatItCouldNotCheck)
{
    DB_Dll& principal = gDB();
    principal.gCnn.close();
    base.connection().close();
    for (const QString& sufijo : {QStringLiteral("-wal"), QStringLiteral("-shm"), QString()})
        QFile::remove(base.path() + sufijo);
    QProcess gzip;
    gzip.setStandardOutputFile(base.path());
    gzip.start(QStringLiteral("gzip"),
               {QStringLiteral("-dc"), QStringLiteral(CORVINA_RECEPCIONES_ANTERIORES)});
    ASSERT_TRUE(gzip.waitForFinished(30000));
    ASSERT_EQ(gzip.exitCode(), 0);
    principal.OpenServerADODB(false, 3, base.connectionString());
    ASSERT_TRUE(principal.gOpenFlag) << principal.gCnn.errors().descriptions().toStdString();
    base.exec(QStringLiteral("INSERT INTO TA_MENU (Menu, Clave, Proceso, Nombre) VALUES ('M', 'D0188', "
                             "'Corvina', 'Precios')"));
    base.exec(QStringLiteral("INSERT INTO TA_TAREAS (USUARIO, TAREA) VALUES ('ana', 'D0188')"));

    const QString mensaje = anular(2, QStringLiteral("Articulos devueltos a su precio anterior: 4\r\n"));
    EXPECT_TRUE(mensaje.contains(QStringLiteral(
        "- 2 articulos cambiaron despues de esta sincronizacion y quedan como estan: DL-1002 (articulo 102), "
        "DL-1003 (articulo 103)\r\n- 2 articulos que dio de alta cambiaron despues de esta sincronizacion y "
        "quedan como estan: DL-1008 (articulo 110), DL-1009 (articulo 111)\r\n")))
        << mensaje.toStdString();
    EXPECT_TRUE(
        mensaje.contains(QStringLiteral("Esta sincronizacion es anterior al registro de versiones (que "
                                        "empezo el ")))
        << mensaje.toStdString();
    EXPECT_TRUE(mensaje.endsWith(QStringLiteral(
        "no se pudo comprobar que otro programa no haya cambiado antes de esa fecha lo que se devolvio o se "
        "borro (11): DL-1001 (articulo 101), DL-1004 (articulo 106), DL-1005 (articulo 107), DL-1006 "
        "(articulo 108), DL-1001 (articulo 101, lista 1), DL-1001 (articulo 101, lista 10), DL-1004 "
        "(articulo "
        "106, lista 10), DL-1005 (articulo 107, lista 10), DL-1006 (articulo 108, lista 10), DL-1007 "
        "(articulo 109) y 1 mas")))
        << mensaje.toStdString();
    EXPECT_FALSE(mensaje.contains(QStringLiteral("exactamente")));
    EXPECT_EQ(lineas(QStringLiteral("SELECT IDARTICULO, COSTO FROM V_MA_ARTICULOS WHERE ID > 5 ORDER BY ID")),
              (QStringList{QStringLiteral("                      106|4520"),
                           QStringLiteral("                      107|7890.5"),
                           QStringLiteral("                      108|3200"),
                           QStringLiteral("                      110|5400"),
                           QStringLiteral("                      111|4000")}));
}

// The versions' table lost between two receptions over the same articles; the earlier one is undone
// after the later one wrote them (it leaves them all, changed since), then the later one: the box
// gives them back to the later copies and says in its own line that it could not check them against
// what the earlier one left, with the gap's moment, and never "exactamente".
TEST_F(AnulacionVentanaTest, TheBoxSaysWhatAGapOfTheVersionsBeforeTheReceptionLeftUnchecked)
{
    filas(QStringLiteral("h.csv"), QStringLiteral("H"), 3, QStringLiteral("100"));
    listaCsv(QStringLiteral("Lista H"), QStringLiteral("211000930"), QStringLiteral("h.csv"));
    correr(QStringLiteral("Lista H"));
    filas(QStringLiteral("h.csv"), QStringLiteral("H"), 3, QStringLiteral("110"));
    const int anterior = correr(QStringLiteral("Lista H"));
    base.execNative(QStringLiteral("DROP TABLE CORVINA_VERSIONES"));
    filas(QStringLiteral("h.csv"), QStringLiteral("H"), 3, QStringLiteral("120"));
    const int n = correr(QStringLiteral("Lista H"));
    EXPECT_TRUE(anular(anterior, QStringLiteral("Sincronizacion %1 anulada.").arg(anterior))
                    .contains(QStringLiteral("3 articulos cambiaron despues de esta sincronizacion")));

    const QString texto = anularEnCaja(n, QStringLiteral("corvina_anulacion_hueco_antes"));
    const QStringList articulos = codigos(QStringLiteral("211000930"));
    ASSERT_EQ(articulos.size(), 3);
    EXPECT_TRUE(texto.startsWith(QStringLiteral("Sincronizacion %1 anulada.\r\n\r\nArticulos devueltos a su "
                                                "precio anterior: 3\r\n")
                                     .arg(n)))
        << texto.toStdString();
    const QRegularExpression linea(QStringLiteral(
        "\r\nEl registro de versiones falto entre una sincronizacion anterior ya anulada y esta \\(hasta el "
        "\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d\\): lo que se devolvio \\(3\\) queda como lo copio esta "
        "sincronizacion, y no se pudo comprobar si es lo que dejo aquella, cuya anulacion no se completo "
        "ahi: H-1 \\(articulo %1\\), H-2 \\(articulo %2\\), H-3 \\(articulo %3\\)$"));
    EXPECT_TRUE(QRegularExpression(linea.pattern().arg(articulos[0].trimmed(), articulos[1].trimmed(),
                                                       articulos[2].trimmed()))
                    .match(texto)
                    .hasMatch())
        << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("exactamente")));
    EXPECT_FALSE(texto.contains(QStringLiteral("cambiaron despues")));
    EXPECT_EQ(lineas(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE CUENTAPROVEEDOR = '211000930'")),
              (QStringList{QStringLiteral("110"), QStringLiteral("110"), QStringLiteral("110")}));
}

// "Volver a Grabar todos los datos": the run rewrote the descriptions of the articles it found; the
// undo from the window gives every article back whole, but for the one another program described
// since, which stays as that program left it and is named.
TEST_F(AnulacionVentanaTest, AFullRewriteGoesBackWholeButForWhatAnotherProgramWroteSince)
{
    filas(QStringLiteral("t.csv"), QStringLiteral("T"), 3, QStringLiteral("100"));
    listaCsv(QStringLiteral("Lista T"), QStringLiteral("211000931"), QStringLiteral("t.csv"), true);
    correr(QStringLiteral("Lista T"));
    const QString articulos = QStringLiteral(
        "SELECT IDARTICULO, DESCRIPCION, COSTO, PRESENTACION, FHULTIMOCOSTO FROM V_MA_ARTICULOS "
        "WHERE CUENTAPROVEEDOR = '211000931' ORDER BY IDARTICULO");
    QStringList esperado = lineas(articulos);
    ASSERT_EQ(esperado.size(), 3);
    filas(QStringLiteral("t.csv"),
          {{QStringLiteral("T-1"), QStringLiteral("Otra descripcion 1"), QStringLiteral("110")},
           {QStringLiteral("T-2"), QStringLiteral("Otra descripcion 2"), QStringLiteral("120")},
           {QStringLiteral("T-3"), QStringLiteral("Otra descripcion 3"), QStringLiteral("130")}});
    const int n = correr(QStringLiteral("Lista T"), true);
    ASSERT_EQ(valor(QStringLiteral("SELECT DESCRIPCION FROM V_MA_ARTICULOS WHERE IDARTICULO = 'T-1'")),
              QStringLiteral("Otra descripcion 1"));
    base.exec(QStringLiteral(
        "UPDATE V_MA_ARTICULOS SET DESCRIPCION = 'Escrita por otro' WHERE IDARTICULO = 'T-2'"));
    esperado[1] = lineas(articulos)[1];

    const QString texto = anularEnCaja(n, QStringLiteral("corvina_anulacion_todos_los_datos"));
    EXPECT_TRUE(texto.endsWith(QStringLiteral("No se pudo volver a todos los valores previos a la "
                                              "sincronizacion:\r\n- 1 articulo cambio despues de esta "
                                              "sincronizacion y queda como esta: articulo T-2")))
        << texto.toStdString();
    EXPECT_EQ(lineas(articulos), esperado);
    EXPECT_EQ(esperado[1].section(QLatin1Char('|'), 1, 3), QStringLiteral("Escrita por otro|120|Lista T"));
}

// A full rewrite that changed descriptions and no price: the undo, cancelled from the banner at its
// last step, had given every article back before its mark; ANULAR again ends it: the box says the
// reception was undone exactly (not that it left nothing to undo) and the list reads it as undone.
TEST_F(AnulacionVentanaTest, AnUndoCancelledAtItsLastStepEndsAtTheNextAnular)
{
    const auto sinCartel = cartelQt();
    filas(QStringLiteral("u.csv"), QStringLiteral("U"), 3, QStringLiteral("100"));
    listaCsv(QStringLiteral("Lista U"), QStringLiteral("211000932"), QStringLiteral("u.csv"), true);
    correr(QStringLiteral("Lista U"));
    const QStringList antes = estado();
    filas(QStringLiteral("u.csv"),
          {{QStringLiteral("U-1"), QStringLiteral("Nueva descripcion 1"), QStringLiteral("100")},
           {QStringLiteral("U-2"), QStringLiteral("Nueva descripcion 2"), QStringLiteral("100")},
           {QStringLiteral("U-3"), QStringLiteral("Nueva descripcion 3"), QStringLiteral("100")}});
    const int n = correr(QStringLiteral("Lista U"), true);
    ASSERT_NE(estado(), antes);
    pricing::FijarFilasPorPasoAnulacion(1);
    const auto pasos = qScopeGuard([] { pricing::FijarFilasPorPasoAnulacion(0); });

    bool pulsado = false;
    QTimer prueba;
    prueba.setInterval(0);
    QObject::connect(&prueba, &QTimer::timeout, [&] {
        auto* cartel = dynamic_cast<Lbf_CtrlDisplay*>(gCartel().vista());
        if (pulsado || !cartel || !cartel->LblCtrol[1]->text().startsWith(QLatin1String("3 de 3")))
            return;
        pulsado = true;
        QTest::mouseClick(cartel->windowHandle(), Qt::LeftButton, Qt::KeyboardModifiers(),
                          cartel->CmdDisplayCancelar->geometry().center());
    });
    prueba.start();
    anular(n, QStringLiteral("Se detuvo la anulacion de la sincronizacion %1 a pedido del usuario.").arg(n));
    prueba.stop();
    ASSERT_TRUE(pulsado) << "the banner never showed the last step";
    EXPECT_EQ(estado(), antes) << "every article went back before the press";
    EXPECT_FALSE(pricing::RecepcionAnulada(n));

    const QString texto = anularEnCaja(n, QStringLiteral("corvina_anulacion_completada"));
    EXPECT_TRUE(texto.startsWith(QStringLiteral("Sincronizacion %1 anulada.").arg(n))) << texto.toStdString();
    EXPECT_TRUE(
        texto.contains(QStringLiteral("Articulos dados de alta que se borraron: 0\r\nLo que devolvio o "
                                      "borro la parte de esta anulacion que se detuvo antes no se "
                                      "cuenta arriba.\r\n\r\n")))
        << texto.toStdString();
    EXPECT_TRUE(
        texto.endsWith(QStringLiteral("Se volvio exactamente a los valores previos a la sincronizacion.")))
        << texto.toStdString();
    EXPECT_TRUE(pricing::RecepcionAnulada(n));
    EXPECT_EQ(estado(), antes);
}

} // namespace
} // namespace corvina::test
