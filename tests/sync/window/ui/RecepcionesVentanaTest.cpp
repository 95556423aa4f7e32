/*
 * Drives the reception history and family margin pages of the main window against a seeded
 * database, clicking the real buttons and checking both the messages and the rows left behind. The
 * fixture stores two receptions, with a price snapshot for the second, then opens the window on
 * the receptions page. Dialog answers are queued on dialogos before the click that raises them.
 * The data-sheet hook is replaced, so a detail request ends up as text in planillas instead of
 * opening a window. The tests cover undoing a reception, the refusals that stop an undo, and
 * margins going in from and out to a workbook.
 */
#include "sync/window/ui/FrmSincronizar.h"

#include "common/ui/TemaCaptura.h"
#include "data/Sesion.h"
#include "grid/ui/BxDbGrid.h"
#include "grid/ui/frmPlanillaDatos.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/sources/SourceDatabase.h"
#include "platform/system/DesktopOpener.h"
#include "platform/system/ui/QtDialogs.h"
#include "pricing/AnulacionRecepcion.h"
#include "pricing/SnapshotPrecios.h"
#include "support/NextModal.h"
#include "support/RecordingDesktopOpener.h"
#include "sync/run/PlanillaPrueba.h"
#include "sync/window/BaseVentana.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

namespace corvina::test {
namespace {

using sync::FrmSincronizar;

// The seeded state has an undo worth checking: reception 2 raised article 701 from 15 to 20 and
// created 702 at 5, so undoing it must restore one price and delete the other article.
class RecepcionesVentanaTest : public BaseVentanaTest {
protected:
    void SetUp() override
    {
        BaseVentanaTest::SetUp();
        gUsuarioSistema = QStringLiteral("ana");
        // This menu entry and the task row after it give 'ana' the right to undo. The refusal
        // shown to a user without it quotes the same code and name, D0101 "Precios".
        base.exec(QStringLiteral("INSERT INTO TA_MENU (Menu, Clave, Proceso, Nombre) VALUES ('M', 'D0101', "
                                 "'Corvina', 'Precios')"));
        base.exec(QStringLiteral("INSERT INTO TA_TAREAS (USUARIO, TAREA) VALUES ('ana', 'D0101')"));
        // Reception 1 of an older run; reception 2 changed article 701 and created article 702.
        for (int n : {1, 2})
            base.exec(
                QStringLiteral("INSERT INTO MV_TRANSMISIONES (Tipo, Transmision, Fecha, Hora, observaciones, "
                               "Responsable_Recepcion, Ubicacion_Archivo) VALUES ('P', %1, '2026-03-1%1', "
                               "'10:00', 'Ferreteria', 'ana', '/datos/ferreteria.xlsx')")
                    .arg(n));
        base.exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, COSTO) VALUES ('%1', "
                                 "'Martillo', 15)")
                      .arg(id(701)));
        // The snapshot table has to exist before GuardarSnapshotArticulo writes to it below.
        pricing::CrearTablaSnapshot();
        // A database of the version before the rows' versions: the undo makes them when it opens it.
        base.execNative(QStringLiteral("DROP TABLE CORVINA_VERSION"));
        base.execNative(QStringLiteral("DROP TABLE CORVINA_VERSIONES"));
        // Three tables by two kinds of change make six triggers, from
        // TR_CAMBIOS_VERSION_ARTICULO_ALTA to TR_CAMBIOS_VERSION_BORRADOR_CAMBIO.
        for (const char* tabla : {"ARTICULO", "PRECIO", "BORRADOR"})
            for (const char* cambio : {"ALTA", "CAMBIO"})
                base.execNative(QStringLiteral("DROP TRIGGER TR_CAMBIOS_VERSION_%1_%2").arg(tabla, cambio));
        // Taken while 701 still costs 15, before the update to 20: that 15 is what the undo brings
        // back.
        ASSERT_EQ(pricing::GuardarSnapshotArticulo(2, id(701)), QString());
        // There is no WHERE, so this must run before 702 is inserted; afterwards it would raise
        // 702 from 5 to 20 as well.
        base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 20"));
        base.exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, COSTO) VALUES ('%1', "
                                 "'Nuevo', 5)")
                      .arg(id(702)));
        // Each tuple holds the old price before the new one, but the statement wants the new one
        // first: the chained arg calls fill the lowest marker left, so nuevo lands in PrecioProv
        // and ant in PrecioProvAnt.
        for (const auto& [tipo, art, ant, nuevo] : {std::tuple{'M', 701, 15, 20}, std::tuple{'A', 702, 0, 5}})
            base.exec(
                QStringLiteral("INSERT INTO V_AV_AzeciosProvHis (Tipo, FechaHora, IdArticulo, PrecioProv, "
                               "PrecioProvAnt, Transmision) VALUES ('%1', '2026-03-12 10:00:01', '%2', %3, "
                               "%4, 2)")
                    .arg(QLatin1Char(tipo))
                    .arg(id(art))
                    .arg(nuevo)
                    .arg(ant));

        ventana = std::make_unique<FrmSincronizar>();
        // Set before Form_Load and the first click; each request is kept as key, bar, statement.
        ventana->abrirPlanilla = [this](const QString& sql, const QString& clave) {
            planillas << clave + QLatin1Char('|') + sql;
        };
        ventana->Form_Load();
        ventana->show();
        ventana->SSTab1->setCurrentIndex(3);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The window goes first, while the database it was opened on is still up.
        ventana.reset();
        BaseVentanaTest::TearDown();
    }
    // Codes are stored in the form FmtCodigo gives them, so inserts and lookups both go through
    // here to match.
    static QString id(int n) { return FmtCodigo(QString::number(n), 25); }
    // Reads the cost straight from the database, not from the window. A null string means the
    // article has no row, which is how a deleted article is recognised.
    QString costo(int n)
    {
        ado::Recordset rs;
        rs.open(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'").arg(id(n)),
                base.connection());
        return rs.eof() ? QString() : TextoCampo(rs.value(0));
    }
    // Makes the row both current and selected. The row must exist, because item() returns null
    // past the end of the list.
    void elegir(int fila)
    {
        ventana->LstImportacion->setCurrentRow(fila);
        ventana->LstImportacion->item(fila)->setSelected(true);
    }

    QStringList planillas;
    std::unique_ptr<FrmSincronizar> ventana;
};

TEST_F(RecepcionesVentanaTest, TabListsReceptionsShowsTheDetailAndUndoesOnlyWithTheTypedWord)
{
    ASSERT_EQ(ventana->LstImportacion->count(), 2);
    // Row 0 is reception 2, the later one. Its date comes from '2026-03-1%1' with 2 put in, hence
    // 12/03/2026.
    EXPECT_EQ(ventana->LstImportacion->item(0)->text(),
              QStringLiteral("2        12/03/2026 Ferreteria / /datos/ferreteria.xlsx / ana"));

    // Nothing is selected yet, and each button answers with its own message.
    dialogos->expectMessage(AnswerOK, QStringLiteral("Debe seleccionar una importacion."));
    ventana->CmdDetalle->click();
    dialogos->expectMessage(AnswerOK, QStringLiteral("Seleccione la sincronizacion a anular."));
    ventana->CmdAnular->click();

    elegir(0);
    ventana->CmdDetalle->click();
    ASSERT_EQ(planillas.size(), 1);
    EXPECT_EQ(planillas.at(0),
              QStringLiteral("IDArticulo|SELECT * FROM Vt_CambiosPreciosProv WHERE Transmision = 2 ORDER BY "
                             "FechaHora DESC"));
    // The detail's statement in the real data-sheet window: the change and the new article.
    frmPlanillaDatos planilla(ventana.get());
    planilla.sql = pricing::SentenciaDetalle(2);
    planilla.PrimaryKey = QStringLiteral("IDArticulo");
    planilla.Form_Load();
    EXPECT_EQ(planilla.BxDbGrid1()->MsFlexGrid()->model()->rowCount(), 2);

    // A word with a blank, or a cancel, undoes nothing.
    for (const std::optional<QString>& respuesta :
         {std::optional<QString>(QStringLiteral(" ANULAR")), std::optional<QString>()}) {
        dialogos->expectInput(respuesta, QStringLiteral("para continuar escriba la palabra ANULAR"))
            .expectMessage(AnswerOK, QStringLiteral("no se anula"));
        ventana->CmdAnular->click();
        EXPECT_EQ(costo(701), QStringLiteral("20"));
    }

    // Lower case is accepted, although the leading blank above was not.
    dialogos->expectInput(QStringLiteral("anular"), QStringLiteral("numero 2"))
        .expectMessage(AnswerOK, QStringLiteral("Articulos dados de alta que se borraron: 1"));
    ventana->CmdAnular->click();
    // 701 returns to its snapshot cost, while 702, created by this reception, is gone.
    EXPECT_EQ(costo(701), QStringLiteral("15"));
    EXPECT_EQ(costo(702), QString());

    // Undone already: the question, and No leaves it be.
    dialogos->expectMessage(AnswerNo, QStringLiteral("Desea anularla de nuevo?"));
    ventana->CmdAnular->click();

    // Leaves the page and comes back before the row is read again; it now shows the undo and who
    // did it.
    ventana->SSTab1->setCurrentIndex(0);
    ventana->SSTab1->setCurrentIndex(3);
    EXPECT_TRUE(ventana->LstImportacion->item(0)->text().startsWith(
        QStringLiteral("2        12/03/2026 ANULA ana ")));
    elegir(0);
    QApplication::processEvents();
    GuardarCaptura(*ventana, QStringLiteral("corvina_operaciones_especiales"));

    // A user without the task right is refused before any question.
    gUsuarioSistema = QStringLiteral("luis");
    // The user changed while the window was open, so the refusal shows that the right is judged at
    // the click, not when the window loaded.
    elegir(1);
    dialogos->expectMessage(AnswerOK, QStringLiteral("no tiene permiso"));
    ventana->CmdAnular->click();
    // The refusal names the task that would give the right.
    EXPECT_TRUE(dialogos->prompts().back().text.contains(QStringLiteral("D0101 \"Precios\"")))
        << dialogos->prompts().back().text.toStdString();
}

// A database that asks for a later program: ANULAR says so, naming the version, before the word is
// asked for, and undoes nothing; the receptions and their detail still read.
TEST_F(RecepcionesVentanaTest, ADatabaseThatAsksForALaterProgramRefusesTheUndoBeforeTheWord)
{
    base.exec(QStringLiteral("UPDATE CORVINA_PROGRAMA SET VersionMinima = '0.10.0'"));
    elegir(0);
    // No input is queued, only this message: the refusal has to come before the word is requested.
    dialogos->expectMessage(AnswerOK, QStringLiteral("pide la version 0.10.0 de Corvina"));
    ventana->CmdAnular->click();
    EXPECT_EQ(costo(701), QStringLiteral("20"));
    EXPECT_EQ(costo(702), QStringLiteral("5"));
    ventana->CmdDetalle->click();
    EXPECT_EQ(planillas.size(), 1);
    EXPECT_EQ(ventana->LstImportacion->count(), 2);

    // The box as a user sees it.
    const std::shared_ptr<Dialogs> guionados = setDialogs(makeQtDialogs());
    QString texto;
    // Registered before the click, because the modal box holds the click until it is closed. The
    // handler copies the text while the box exists, then accepts it so that the click can return.
    onNextModal([&](QWidget& caja) {
        if (auto* mensaje = qobject_cast<QMessageBox*>(&caja))
            texto = mensaje->text();
        GuardarCaptura(caja, QStringLiteral("corvina_anular_version_posterior"));
        qobject_cast<QDialog*>(&caja)->accept();
    });
    ventana->CmdAnular->click();
    // Puts the scripted dialogs back in place of the Qt ones.
    setDialogs(guionados);
    EXPECT_TRUE(texto.contains(QStringLiteral("este programa es la version 0.2.0"))) << texto.toStdString();
    EXPECT_EQ(costo(701), QStringLiteral("20"));
}

TEST_F(RecepcionesVentanaTest, FamilyMarginsImportFromAWorkbookAndExportAsNumbers)
{
    base.exec(
        QStringLiteral("INSERT INTO v_ta_familias (idfamilia, descripcion) VALUES ('HER', 'Herrajes')"));
    QTemporaryDir carpeta;
    const QString ruta = carpeta.filePath(QStringLiteral("margenes.xlsx"));
    escribirXlsx(ruta, {{QStringLiteral("FAMILIA"), QStringLiteral("DESCRIPCION"), QStringLiteral("C1"),
                         QStringLiteral("C2")},
                        {QStringLiteral("HER"), QStringLiteral("Herrajes"), QStringLiteral("12.5"),
                         QStringLiteral("-5")}});
    // Queued in the order the import asks: the file, the confirmation naming it, then the count of
    // families saved.
    dialogos->expectOpenFile(ruta)
        .expectMessage(AnswerYes, QStringLiteral("Se importaran los datos del archivo ") + ruta)
        .expectMessage(AnswerOK, QStringLiteral("Politicas grabadas: 1"));
    ventana->CmdBuscarExcel->click();
    EXPECT_EQ(ventana->TxtFamilia->text(), ruta);
    EXPECT_EQ(ventana->LBLMENSAJECFG->text(), QStringLiteral("Proceso Finalizado"));

    const RecordingDesktopOpener abridor;
    // The workbook is opened, and the user is told where it is as well.
    dialogos->expectMessage(AnswerOK, QStringLiteral("Se genero el excel con las familias en:"));
    ventana->CmdGeneraFlia->click();
    ASSERT_EQ(abridor.opened().size(), 1);
    EXPECT_TRUE(dialogos->prompts().back().text.endsWith(abridor.opened().front()))
        << dialogos->prompts().back().text.toStdString();
    sources::SourceDatabase libro;
    // The exported workbook is read back through the sources layer, so the check is on what the
    // file really holds.
    ASSERT_TRUE(libro.openFile(abridor.opened().front(), false));
    sources::SourceResult hoja;
    ASSERT_TRUE(libro.query(QStringLiteral("SELECT * FROM [Hoja1$]"), &hoja))
        << libro.lastError().toStdString();
    QStringList margenes;
    // Columns 0 and 1 are the code and description; the margins start at 2.
    for (const auto& fila : hoja.rows)
        if (!fila.empty() && fila.at(0).toString() == QStringLiteral("HER"))
            for (std::size_t c = 2; c < fila.size(); ++c)
                margenes << fila.at(c).toString();
    // The imported sheet gave only C1 and C2, and the export writes eight margins, the other six
    // as 0.
    EXPECT_EQ(margenes.join(QLatin1Char('|')), QStringLiteral("12.5|-5|0|0|0|0|0|0"));

    ventana->resize(1100, 900);
    QApplication::processEvents();
    GuardarCaptura(*ventana, QStringLiteral("corvina_familias"));
}

} // namespace
} // namespace corvina::test
