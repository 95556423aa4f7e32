/*
 * Drives the editor of one supplier list without its window: tests fill its boxes, save with
 * ActualizarDatos, and load back with PosicionarLista followed by AsignarDatos. A stored list
 * spans three tables: its row in V_TA_TREVALO, its field mapping under '@' plus the list's name,
 * and settings in TA_CONFIGURACION, most of them keyed by that name. The flags mAgregando,
 * mBorrando and mEnEjecucion are set beforehand to choose what the next call does, and
 * mConfigInvalida tells afterwards whether it was refused. Because the one editor object keeps its
 * state between calls, the helpers reset it before reusing it.
 */
#include "sync/window/RegistroLista.h"

#include "common/ConfiguracionFixture.h"
#include "platform/system/Dialogs.h"

namespace corvina::test {
namespace {

using sync::RegistroLista;

class RegistroListaTest : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        // Replaces the connection to the supplier's source with one that succeeds, so loading a
        // list does not depend on a real file or driver.
        lista.conectarProveedor = [](RegistroLista&) { return true; };
    }

    // Leaves a new list in the editor, still unsaved. The reset must come first, or boxes filled
    // for an earlier list would be saved with this one.
    void nueva(const QString& nombre)
    {
        lista.InicializarFormulario();
        lista.txtFields[RegistroLista::Proveedor] = nombre;
        lista.txtFields[RegistroLista::Odbc] = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;HDR=Yes;");
        lista.mAgregando = true;
    }

    // Finding the row and filling the boxes are separate steps: PosicionarLista must succeed
    // before AsignarDatos reads from it. With an unknown name the editor is left freshly reset.
    bool cargar(const QString& nombre)
    {
        lista.InicializarFormulario();
        if (!lista.PosicionarLista(nombre))
            return false;
        lista.AsignarDatos();
        return true;
    }

    // What is stored of a list: its row's notes and statement, its mapping rows and its settings.
    QStringList guardado(const QString& nombre)
    {
        QStringList r;
        ado::Recordset rs;
        // Turns each row into one string with its fields joined by '|', so that two snapshots can
        // be compared whole, and a difference in any table shows up.
        const auto leerTodo = [&](const QString& sql) {
            EXPECT_TRUE(rs.open(sql, base.connection())) << sql.toStdString();
            for (; rs.isOpen() && !rs.eof(); rs.moveNext()) {
                QStringList fila;
                for (int c = 0; c < rs.fieldCount(); ++c)
                    fila << TextoCampo(rs.value(c));
                r << fila.join(QLatin1Char('|'));
            }
            rs.close();
        };
        // The name goes into the SQL without escaping, so this helper is for names without an
        // apostrophe.
        leerTodo(QStringLiteral("SELECT Notas, Sentencia, odbc FROM V_TA_TREVALO WHERE Proveedor = '%1'")
                     .arg(nombre));
        leerTodo(QStringLiteral(
                     "SELECT SECUENCIA, CAMPO_TABLA, CAMPO_ORIGEN FROM V_TA_INTERFACES_ASIGNACIONCAMPOS "
                     "WHERE INTERFACE = '@%1' ORDER BY SECUENCIA")
                     .arg(nombre));
        // ClaveCodigoBarra carries no list name: that setting is shared by the lists, yet a save
        // writes it too.
        leerTodo(
            QStringLiteral("SELECT CLAVE, VALOR FROM TA_CONFIGURACION WHERE CLAVE IN ('TxtDescuento_%1', "
                           "'PreciosSinUnidad_%1', 'ClaveCodigoBarra') ORDER BY CLAVE")
                .arg(nombre));
        return r;
    }

    RegistroLista lista;
};

TEST_F(RegistroListaTest, SavedListLoadsBackWithItsBoxesOptionsMappingAndSettings)
{
    nueva(QStringLiteral("Proveedor Uno"));
    lista.txtFields[RegistroLista::Sentencia] =
        QStringLiteral("SELECT [Cod] AS ART_CODIGO FROM [Hoja1$] WHERE [Cod] <> ''");
    lista.txtFields[RegistroLista::Tabla] = QStringLiteral("/tmp/uno.xls");
    lista.txtFields[RegistroLista::Condicion] = QStringLiteral("[Cod] <> ''");
    lista.cmbTabla = QStringLiteral("Hoja1$");
    lista.setChkListaCompras(true);
    // This box works the other way round from the word it controls: ticked, it turns the HDR=Yes
    // put there by nueva() into HDR=No.
    lista.setChkHDR(true);
    lista.setChkClave(0, true);
    lista.setChkClave(2, true);
    lista.setChkSinUnidad(true);
    lista.TxtDescuento = QStringLiteral("5,00");
    // The gap in the middle is deliberate. The empty box is skipped when the codes are joined,
    // which gives "001,007" and not "001,,007".
    lista.txtFieldsProv = {QStringLiteral("001"), QString(), QStringLiteral("007")};
    // A target field with no source is still a mapping row: it is stored, and it must load back
    // with an empty source instead of vanishing.
    lista.MSFlexGrid1 = {{QStringLiteral("ART_CODIGO"), QStringLiteral("Cod")},
                         {QStringLiteral("ART_DESCRIPCION"), QString()}};
    lista.ActualizarDatos(false);
    ASSERT_FALSE(lista.mConfigInvalida);
    // The header word followed the box.
    EXPECT_EQ(leer("SELECT odbc FROM V_TA_TREVALO"),
              QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;HDR=No;"));
    EXPECT_EQ(base.count(QStringLiteral("V_TA_INTERFACES_ASIGNACIONCAMPOS"),
                         QStringLiteral("INTERFACE = '@Proveedor Uno'")),
              2);

    // Lower case on purpose: the list is found whatever the case of the name.
    ASSERT_TRUE(cargar(QStringLiteral("proveedor uno")));
    EXPECT_TRUE(lista.mEditando);
    // Apostrophes typed in the statement and the condition are kept as typed.
    EXPECT_EQ(lista.txtFields[RegistroLista::Sentencia],
              QStringLiteral("SELECT [Cod] AS ART_CODIGO FROM [Hoja1$] WHERE [Cod] <> ''"));
    EXPECT_EQ(lista.txtFields[RegistroLista::Condicion], QStringLiteral("[Cod] <> ''"));
    EXPECT_EQ(lista.cmbTabla, QStringLiteral("Hoja1$"));
    EXPECT_TRUE(lista.ChkListaCompras());
    EXPECT_FALSE(lista.ChkListaVentas());
    EXPECT_TRUE(lista.ChkHDR());
    EXPECT_TRUE(lista.ChkClave(0));
    EXPECT_TRUE(lista.ChkClave(2));
    EXPECT_TRUE(lista.ChkSinUnidad());
    EXPECT_EQ(lista.TxtDescuento, QStringLiteral("5,00"));
    EXPECT_EQ(lista.ObtenerProveedoresAsociados(), QStringLiteral("001,007"));
    // Each code appears twice, as typed and right-aligned to 15 characters (12 blanks before 001),
    // to match accounts stored in either layout.
    EXPECT_EQ(lista.ListaSqlProveedoresAsociados(),
              QStringLiteral("'001','            001','007','            007'"));
    ASSERT_EQ(lista.MSFlexGrid1.size(), 2u);
    EXPECT_EQ(lista.MSFlexGrid1[1].campo, QStringLiteral("ART_DESCRIPCION"));
    EXPECT_EQ(lista.MSFlexGrid1[1].origen, QString());

    // A second save rewrites the mapping rows, never adds to them.
    lista.MSFlexGrid1.pop_back();
    lista.ActualizarDatos(false);
    // One row was taken off the grid, so one remains stored; adding to the earlier rows would give
    // 3.
    EXPECT_EQ(base.count(QStringLiteral("V_TA_INTERFACES_ASIGNACIONCAMPOS")), 1);
}

// A save the database refuses at any of its steps (the mapping rows, the mapping table itself, the
// last of the settings) tells why, in Spanish, and leaves the stored list exactly as it was: no
// list row with another mapping, no mapping lost, no setting of a save that did not happen.
TEST_F(RegistroListaTest, ASaveRefusedAtAnyStepLeavesTheStoredListAsItWas)
{
    nueva(QStringLiteral("Proveedor Uno"));
    lista.txtFields[RegistroLista::Notas] = QStringLiteral("antes");
    lista.TxtDescuento = QStringLiteral("5,00");
    lista.MSFlexGrid1 = {{QStringLiteral("ART_CODIGO"), QStringLiteral("Cod")},
                         {QStringLiteral("ART_DESCRIPCION"), QStringLiteral("Desc")}};
    lista.ActualizarDatos(false);
    ASSERT_FALSE(lista.mConfigInvalida);
    const QStringList antes = guardado(QStringLiteral("Proveedor Uno"));
    // One list row, two mapping rows and three settings. The check has to stop the test, since
    // comparing against an incomplete snapshot would prove little.
    ASSERT_EQ(antes.size(), 1 + 2 + 3) << antes.join(QLatin1Char('\n')).toStdString();

    // romper is run just before the save and reparar just after it; mensaje is text that the error
    // dialog has to contain.
    struct Caso {
        const char* nombre;
        const char* romper;
        const char* reparar;
        const char* mensaje;
    };
    // The third case depends on the first save: the discount setting already exists, so saving it
    // again is an UPDATE and fires the trigger. The capitals in the pattern still match
    // TxtDescuento_, because LIKE in SQLite ignores the case of ASCII letters.
    const Caso casos[] = {
        {"la tabla de campos rechaza las filas",
         "CREATE TRIGGER rechaza BEFORE INSERT ON V_TA_INTERFACES_ASIGNACIONCAMPOS BEGIN "
         "SELECT RAISE(ABORT, 'fila rechazada'); END",
         "DROP TRIGGER rechaza", "No se pudo guardar la lista: "},
        {"falta la tabla de campos", "ALTER TABLE V_TA_INTERFACES_ASIGNACIONCAMPOS RENAME TO OTRO_NOMBRE",
         "ALTER TABLE OTRO_NOMBRE RENAME TO V_TA_INTERFACES_ASIGNACIONCAMPOS",
         "No se pudo guardar la lista: la instrucción nombra una tabla o vista que no existe"},
        {"la configuracion rechaza el descuento",
         "CREATE TRIGGER rechaza BEFORE UPDATE ON TA_CONFIGURACION WHEN NEW.CLAVE LIKE 'TXTDESCUENTO%' BEGIN "
         "SELECT RAISE(ABORT, 'valor rechazado'); END",
         "DROP TRIGGER rechaza",
         "No se pudo guardar la lista: no se pudo grabar su configuracion \"TxtDescuento_Proveedor Uno\"."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Loads the stored list again, since the refused save of the previous case left its typed
        // values in the editor.
        ASSERT_TRUE(cargar(QStringLiteral("Proveedor Uno")));
        // Something changes in each of the three tables (notes, discount and unit settings, two
        // mapping rows turned into three), so a part of the save left behind would differ from the
        // snapshot.
        lista.txtFields[RegistroLista::Notas] = QStringLiteral("despues");
        lista.TxtDescuento = QStringLiteral("7,00");
        lista.setChkSinUnidad(true);
        lista.MSFlexGrid1 = {{QStringLiteral("ART_CODIGO"), QStringLiteral("Otro")},
                             {QStringLiteral("ART_DESCRIPCION"), QString()},
                             {QStringLiteral("ART_PRECIOPROV"), QStringLiteral("Precio")}};
        base.execNative(QLatin1String(c.romper));
        dialogos->expectMessage(AnswerOK, QString::fromUtf8(c.mensaje));
        lista.ActualizarDatos(true);
        // Nothing left in the queue proves that the error was shown to the user and not just
        // recorded in the flag.
        EXPECT_EQ(dialogos->pending(), 0u);
        EXPECT_TRUE(lista.mConfigInvalida);
        // The editor keeps what was typed, to save again.
        EXPECT_EQ(lista.txtFields[RegistroLista::Notas], QStringLiteral("despues"));
        // The repair comes before the snapshot: while the mapping table is renamed, guardado()
        // could not read it.
        base.execNative(QLatin1String(c.reparar));
        EXPECT_EQ(guardado(QStringLiteral("Proveedor Uno")), antes);
    }

    // With the database whole again the same save goes through.
    ASSERT_TRUE(cargar(QStringLiteral("Proveedor Uno")));
    lista.txtFields[RegistroLista::Notas] = QStringLiteral("despues");
    lista.MSFlexGrid1.push_back({QStringLiteral("ART_PRECIOPROV"), QStringLiteral("Precio")});
    lista.ActualizarDatos(true);
    EXPECT_FALSE(lista.mConfigInvalida);
    EXPECT_EQ(leer("SELECT Notas FROM V_TA_TREVALO"), QStringLiteral("despues"));
    EXPECT_EQ(base.count(QStringLiteral("V_TA_INTERFACES_ASIGNACIONCAMPOS")), 3);
}

TEST_F(RegistroListaTest, RowInTheOriginalStoredFormatLoads)
{
    // Flags as numbers or null, both key words, the generating flag null.
    base.exec(QStringLiteral(
        "INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, CuentaProveedor, Tabla, Hoja, SoloAlta, "
        "SoloModificacion, GeneraListaC, GeneraListaV, NombreCampoF1, CamposClave, PreProcesoGeneraArchivo) "
        "VALUES ('Vieja', 'Driver={Microsoft Text Driver (*.txt; *.csv)};DBQ=/tmp', 'SELECT 1', '   1', "
        "'/tmp/vieja.csv', 'vieja#csv', 0, NULL, 1, 1, 0, 'Rubro,Marca,', NULL)"));
    lista.setChkSoloUpdate(true);
    ASSERT_TRUE(cargar(QStringLiteral("Vieja")));
    // The keys are applied in stored order, Rubro and then Marca, and these two boxes exclude each
    // other, so the last one wins. Keys 0 and 2, by contrast, can be ticked together.
    EXPECT_FALSE(lista.ChkClave(0)) << "ticking the brand key unticks the rubro key";
    EXPECT_TRUE(lista.ChkClave(1));
    EXPECT_TRUE(lista.ChkListaCompras());
    EXPECT_TRUE(lista.ChkListaVentas());
    EXPECT_FALSE(lista.ChkSoloAltas());
    EXPECT_FALSE(lista.ChkNombreAutomatico());
    // The Jet text driver writes the dot of a file name as '#', so vieja.csv is the table
    // vieja#csv and must be kept in that form.
    EXPECT_EQ(lista.cmbTabla, QStringLiteral("vieja#csv"));
    // The blanks before the account are part of the stored value and are not trimmed on loading.
    EXPECT_EQ(lista.txtFields[RegistroLista::CuentaProveedor], QStringLiteral("   1"));
}

TEST_F(RegistroListaTest, InvalidBoxesStopTheValidationWithTheirMessage)
{
    // Each case fills the boxes checked before its own with values that pass, so the message can
    // come only from the box it names. An empty account or policy is accepted; just a code that
    // does not exist is refused.
    const struct {
        const char* nombre;
        QString proveedor, odbc, cuenta, politica, mensaje;
    } casos[] = {
        {"no name", QString(), QStringLiteral("x"), QString(), QString(), sync::MensajesLista::FaltaNombre},
        {"no connection", QStringLiteral("L"), QString(), QString(), QString(),
         sync::MensajesLista::FaltaOdbc},
        {"unknown account", QStringLiteral("L"), QStringLiteral("x"), QStringLiteral("999"), QString(),
         sync::MensajesLista::CuentaInexistente},
        {"unknown policy", QStringLiteral("L"), QStringLiteral("x"), QString(), QStringLiteral("ZZ"),
         sync::MensajesLista::PoliticaInexistente},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        lista.InicializarFormulario();
        lista.txtFields[RegistroLista::Proveedor] = c.proveedor;
        lista.txtFields[RegistroLista::Odbc] = c.odbc;
        lista.txtFields[RegistroLista::CuentaProveedor] = c.cuenta;
        lista.txtFields[RegistroLista::PoliticaPrecios] = c.politica;
        dialogos->expectMessage(AnswerOK, c.mensaje);
        EXPECT_FALSE(lista.ValidarCampos());
        EXPECT_TRUE(lista.mConfigInvalida);
    }
    // Every box valid, but no source file, ODBC source or generating script: not saved.
    lista.InicializarFormulario();
    lista.txtFields[RegistroLista::Proveedor] = QStringLiteral("Nueva");
    lista.txtFields[RegistroLista::Odbc] = QStringLiteral("x");
    dialogos->expectMessage(AnswerOK, sync::MensajesLista::FaltaOrigen);
    EXPECT_FALSE(lista.ValidarCampos());
    lista.txtFields[RegistroLista::Tabla] = QStringLiteral("/tmp/nueva.xls");
    EXPECT_TRUE(lista.ValidarCampos());
    // The test does not set this flag itself: for a name that is not stored yet, the editor ends
    // up adding.
    EXPECT_TRUE(lista.mAgregando);
    lista.txtFields[RegistroLista::Tabla].clear();
    // With the file box empty again, the DSN in the connection string is enough to count as a
    // source.
    lista.txtFields[RegistroLista::Odbc] = QStringLiteral("DSN=precios_proveedor");
    EXPECT_TRUE(lista.ValidarCampos()) << "an ODBC data source has no file";
}

TEST_F(RegistroListaTest, GlobalBlockKeepsTheBlockBoxesTickedAndIsStoredAtOnce)
{
    lista.setChkBloquerTodasLasAltas(true);
    // Read back with no save in between: this box writes its setting as soon as it is ticked,
    // unlike the boxes that wait for ActualizarDatos.
    EXPECT_EQ(Cfg(QStringLiteral("Corvina_BloquearTodasAltas")), QStringLiteral("SI"));
    // Even a freshly reset form shows the block box ticked, because the reset takes the global
    // setting into account.
    lista.InicializarFormulario();
    EXPECT_TRUE(lista.ChkSoloUpdate());
    // While the global block is on, unticking is refused: the message appears and the box stays
    // ticked. Once the block is lifted below, the same call works without a dialog.
    dialogos->expectMessage(AnswerOK, sync::MensajesLista::BloqueoGeneral);
    lista.setChkSoloUpdate(false);
    EXPECT_TRUE(lista.ChkSoloUpdate());
    lista.setChkBloquerTodasLasAltas(false);
    lista.setChkSoloUpdate(false);
    EXPECT_FALSE(lista.ChkSoloUpdate());
}

TEST_F(RegistroListaTest, RunOfAListWithAMissingSourceMarksItInvalid)
{
    nueva(QStringLiteral("Falta"));
    lista.txtFields[RegistroLista::Tabla] = QStringLiteral("/no/existe.xls");
    lista.ActualizarDatos(false);
    ASSERT_TRUE(lista.PosicionarLista(QStringLiteral("Falta")));
    // The flag marks a run, in which loading a list also requires its source file to exist.
    lista.mEnEjecucion = true;
    lista.mSilencioso = true; // unattended: answered No without a box
    lista.AsignarDatos();
    EXPECT_TRUE(lista.mConfigInvalida);

    lista.mSilencioso = false;
    // Cleared by hand, so that the last check reflects this second load and not the first.
    lista.mConfigInvalida = false;
    ASSERT_TRUE(lista.PosicionarLista(QStringLiteral("Falta")));
    // Here the user is asked: Yes opens the file box, the empty name stands for cancelling it, and
    // the retry notice follows. The list ends up as invalid as in the unattended run.
    dialogos->expectMessage(AnswerYes, QStringLiteral("-Desea buscarla"));
    dialogos->expectOpenFile(QString());
    dialogos->expectMessage(AnswerOK, QStringLiteral("Vuelva a intentarlo"));
    lista.AsignarDatos();
    EXPECT_TRUE(lista.mConfigInvalida);
}

TEST_F(RegistroListaTest, DeleteAsksAndLeavesTheMappingRows)
{
    nueva(QStringLiteral("Borrable"));
    lista.MSFlexGrid1 = {{QStringLiteral("ART_CODIGO"), QStringLiteral("Cod")}};
    lista.ActualizarDatos(false);
    lista.InicializarFormulario();
    // The name and mBorrando are all a deletion needs; the list does not have to be loaded first.
    lista.txtFields[RegistroLista::Proveedor] = QStringLiteral("Borrable");
    lista.mBorrando = true;
    dialogos->expectMessage(AnswerNo, sync::MensajesLista::ConfirmaBaja);
    lista.ActualizarDatos(true);
    EXPECT_EQ(base.count(QStringLiteral("V_TA_TREVALO")), 1);
    // Both are set again for the second attempt, so it does not depend on what the declined one
    // left in the editor.
    lista.txtFields[RegistroLista::Proveedor] = QStringLiteral("Borrable");
    lista.mBorrando = true;
    dialogos->expectMessage(AnswerYes, sync::MensajesLista::ConfirmaBaja);
    lista.ActualizarDatos(true);
    EXPECT_EQ(base.count(QStringLiteral("V_TA_TREVALO")), 0);
    // Just the list's own row is deleted; its mapping row stays stored under '@Borrable'.
    EXPECT_EQ(base.count(QStringLiteral("V_TA_INTERFACES_ASIGNACIONCAMPOS")), 1);
}

TEST_F(RegistroListaTest, PreviewStatementNamesTheSheetAndItsRange)
{
    lista.cmbTabla = QStringLiteral("'Lista 1$'");
    lista.txtFields[RegistroLista::RangoDesde] = QStringLiteral("A1");
    lista.txtFields[RegistroLista::RangoHasta] = QStringLiteral("G100");
    lista.cmbTabla_Click();
    // The apostrophes around the sheet name are dropped, and the brackets take over for the blank
    // in it. The range follows the '$' directly, with a colon between its two corners.
    EXPECT_EQ(lista.txtFields[RegistroLista::SqlPrevio], QStringLiteral("SELECT * FROM [Lista 1$A1:G100]"));
}

} // namespace
} // namespace corvina::test
