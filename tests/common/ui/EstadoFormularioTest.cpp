/*
 * These tests check how the state of a window's controls becomes rows, how the rows become SQL,
 * and what a save leaves in TA_CONFIG_FORM. The first groups need no database: they build widgets,
 * pass them to FilasConfigFormulario and compare the rows, then give such rows to
 * SentenciasConfigFormulario and compare the text. The last group calls GuardarConfigFormulario,
 * which saves through the process-wide connection gDB().gCnn, and reads the table back through the
 * fixture's own connection. That fixture also changes the current user and the error log path, so
 * its SetUp and TearDown must stay paired.
 */
#include "common/AvisoError.h"
#include "common/ui/EstadoFormularioVentana.h"
#include "common/ui/TemaControles.h"

#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "platform/ado/Recordset.h"
#include "platform/koranet/KoraUtil.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace corvina {
namespace {

using Filas = std::vector<FilaConfigForm>;

// Rows as "TIPOOBJETO|NOMBRE|PROPIEDAD|DATAFIELD|VALOR", easy to compare and to read.
QStringList Resumen(const Filas& filas)
{
    // FORMULARIO and USUARIO are left out of the summary, so a test that cares about them has to
    // look at the row itself. An empty field still keeps its place, which shows as two bars
    // together: "CheckBox|chkPrecios|Value||2".
    QStringList r;
    for (const FilaConfigForm& f : filas)
        r << QStringList{f.TIPOOBJETO, f.NOMBRE, f.PROPIEDAD, f.DATAFIELD, f.VALOR}.join(QLatin1Char('|'));
    return r;
}

// The window owns the box through Qt's parent link, so callers must not delete the returned
// pointer or use it after the window is gone. With no `dataField` the property is not set at all,
// rather than set to an empty text.
QLineEdit* Caja(QWidget& ventana, const QString& nombre, const QString& texto,
                const QString& dataField = QString())
{
    auto* caja = new QLineEdit(texto, &ventana);
    caja->setObjectName(nombre);
    if (!dataField.isEmpty())
        caja->setProperty("DataField", dataField);
    return caja;
}

// A window whose controls give `filas` rows with an empty suffix (the window's own four included).
std::unique_ptr<QWidget> VentanaGrande(int filas, const QString& valor = QStringLiteral("v1"))
{
    auto ventana = std::make_unique<QWidget>();
    ventana->setObjectName(QStringLiteral("FrmGrande"));
    // The four rows taken off are the window's Top, Left, Width and Height. Asking for 1201 rows
    // makes 1197 boxes, txt0 to txt1196; 4 or fewer makes none.
    for (int i = 0; i < filas - 4; ++i)
        Caja(*ventana, QStringLiteral("txt%1").arg(i), valor);
    return ventana;
}

// The rows are expected in the order the controls were created, with the window's own four at the
// end, so moving a control in this test means moving its expected row too.
TEST(EstadoFormularioFilas, EachKindOfControlGivesItsRows)
{
    QWidget v;
    v.setObjectName(QStringLiteral("FrmSincronizar"));
    v.move(10, 20);
    v.resize(300, 200);
    Caja(v, QStringLiteral("txtLista"), QStringLiteral("Norte"), QStringLiteral("Lista"));
    auto* casilla = new QCheckBox(&v);
    casilla->setObjectName(QStringLiteral("chkPrecios"));
    casilla->setTristate(true);
    // The expected value is 2 for a half-checked box and 1 for a checked one, the reverse of Qt's
    // own enum (PartiallyChecked is 1, Checked is 2). Saving the Qt number directly would swap the
    // two states.
    casilla->setCheckState(Qt::PartiallyChecked);
    auto* casillaArreglo = new QCheckBox(&v);
    casillaArreglo->setObjectName(QStringLiteral("chkCampo"));
    casillaArreglo->setProperty("DataField", QStringLiteral("Activo"));
    // With an index set, the DATAFIELD column carries the index and not the data field: the row
    // expected is "CheckBox|chkCampo|Value|3|1", with no trace of "Activo".
    casillaArreglo->setProperty(kPropiedadIndex, 3);
    casillaArreglo->setChecked(true);
    auto* opcion = new QRadioButton(&v);
    opcion->setObjectName(QStringLiteral("optExcel"));
    opcion->setChecked(true);
    auto* combo = new QComboBox(&v);
    combo->setObjectName(QStringLiteral("cmbTabla"));
    combo->setProperty("DataField", QStringLiteral("Tabla"));
    combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
    combo->setCurrentIndex(1);
    // A combo with no items has no current index, and the row keeps Qt's -1; `cmbTabla` above
    // gives 1 for its second item, as the index counts from 0.
    auto* vacio = new QComboBox(&v);
    vacio->setObjectName(QStringLiteral("cmbVacio"));
    auto* grilla = new QWidget(&v);
    grilla->setObjectName(QStringLiteral("BxDbGrid1"));
    grilla->setProperty(kPropiedadTipoControl, QStringLiteral("BxDbGrid"));
    grilla->setProperty("PageSize", 100);
    grilla->setProperty("CamposSel", QStringLiteral("Codigo,Descripcion"));
    // The column widths live in this inner table, but their rows are expected under the name and
    // type of the outer grid. Nothing is expected under "MsFlexGrid".
    auto* interna = new QTableWidget(1, 2, grilla);
    interna->setObjectName(QStringLiteral("MsFlexGrid"));
    interna->setColumnWidth(0, 80);
    interna->setColumnWidth(1, 30);

    // Sizes and positions are saved as pixels times 15: column widths 80 and 30 give 1200 and 450,
    // the position (10, 20) gives Left 150 and Top 300, and the size 300 x 200 gives 4500 x 3000.
    EXPECT_EQ(Resumen(FilasConfigFormulario(v, QString(), QString(), false, QStringLiteral("ana"))),
              (QStringList{
                  "TextBox|txtLista|Text|Lista|Norte",
                  "CheckBox|chkPrecios|Value||2",
                  "CheckBox|chkCampo|Value|3|1",
                  "OptionButton|optExcel|Value|optExcel|True",
                  "ComboBox|cmbTabla|ListIndex|Tabla|1",
                  "ComboBox|cmbVacio|ListIndex||-1",
                  "BxDbGrid|BxDbGrid1|PageSize||100",
                  "BxDbGrid|BxDbGrid1|CamposSel||Codigo,Descripcion",
                  "BxDbGrid|BxDbGrid1|ColWidth||1200",
                  "BxDbGrid|BxDbGrid1|ColWidth||450",
                  "FrmSincronizar|FrmSincronizar|Top||300",
                  "FrmSincronizar|FrmSincronizar|Left||150",
                  "FrmSincronizar|FrmSincronizar|Width||4500",
                  "FrmSincronizar|FrmSincronizar|Height||3000",
              }));
}

TEST(EstadoFormularioFilas, ListBoxesOnlyWithTheListFlagAndListViewsByHeader)
{
    QWidget v;
    v.setObjectName(QStringLiteral("FrmListas"));
    auto* lista = new QListWidget(&v);
    lista->setObjectName(QStringLiteral("lstCampos"));
    lista->setSelectionMode(QAbstractItemView::MultiSelection);
    lista->addItems({QStringLiteral("Uno"), QStringLiteral("Dos"), QStringLiteral("Tres")});
    lista->item(1)->setSelected(true);
    auto* vista = new QTreeWidget(&v);
    vista->setObjectName(QStringLiteral("LvwDiario"));
    vista->setHeaderLabels(
        {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
    // A stretched last section would take whatever width is left over, and the 43 pixels set for D
    // below would not hold.
    vista->header()->setStretchLastSection(false);
    for (int c = 0; c < 4; ++c)
        vista->header()->resizeSection(c, 40 + c);
    // Rows stay in the order A to D whatever the user sees; ColPosition holds the place on screen,
    // counted from 1. After the move the screen shows D, A, B, C, hence 2, 3, 4 and 1.
    vista->header()->moveSection(3, 0); // D is shown first

    // A suffix that is not empty keeps the window's own four rows out, so the expected lists hold
    // nothing but the controls' rows.
    const QString sufijo = QStringLiteral("_x");
    EXPECT_EQ(Resumen(FilasConfigFormulario(v, sufijo, QString(), false, QStringLiteral("ana"))),
              (QStringList{"ListView|LvwDiario|ColWidth|A|600", "ListView|LvwDiario|ColWidth|B|615",
                           "ListView|LvwDiario|ColWidth|C|630", "ListView|LvwDiario|ColWidth|D|645",
                           "ListView|LvwDiario|ColPosition|A|2", "ListView|LvwDiario|ColPosition|B|3",
                           "ListView|LvwDiario|ColPosition|C|4", "ListView|LvwDiario|ColPosition|D|1"}));
    // The filter is in capitals on purpose: it must find `lstCampos` whatever the case, and it
    // drops the list view. Each item gives a List row followed by its Selected row, and their
    // order is the one thing that ties them together.
    EXPECT_EQ(
        Resumen(FilasConfigFormulario(v, sufijo, QStringLiteral("LSTCAMPOS"), true, QStringLiteral("ana"))),
        (QStringList{"ListBox|lstCampos|List||Uno", "ListBox|lstCampos|Selected||False",
                     "ListBox|lstCampos|List||Dos", "ListBox|lstCampos|Selected||True",
                     "ListBox|lstCampos|List||Tres", "ListBox|lstCampos|Selected||False"}));
}

TEST(EstadoFormularioFilas, KeyElementOfTxtfieldsIsNotSaved)
{
    struct Caso {
        int indice;
        const char* dataField;
        bool guardada;
    };
    // The same "Cuenta" is dropped at index 0 and kept at index 1, so it takes both the index and
    // the data field to leave a box out. "Descripcion" at index 0 shows that the index alone is
    // not enough.
    const Caso casos[] = {{0, "Cuenta", false},
                          {0, "codigo", false},
                          {0, "IdArticulo", false},
                          {0, "Descripcion", true},
                          {1, "Cuenta", true}};
    for (const Caso& c : casos) {
        QWidget v;
        v.setObjectName(QStringLiteral("FrmCuenta"));
        QLineEdit* caja =
            Caja(v, QStringLiteral("txtFields"), QStringLiteral("x"), QString::fromLatin1(c.dataField));
        caja->setProperty(kPropiedadIndex, c.indice);
        // The suffix removes the window's rows, so the count is that of the box alone: 1 or 0.
        EXPECT_EQ(FilasConfigFormulario(v, QStringLiteral("_s"), QString(), false, QString()).size(),
                  c.guardada ? 1u : 0u)
            << c.indice << " " << c.dataField;
    }
}

TEST(EstadoFormularioFilas, PasswordBoxesAreNeverSaved)
{
    for (const QLineEdit::EchoMode modo :
         {QLineEdit::Password, QLineEdit::PasswordEchoOnEdit, QLineEdit::NoEcho}) {
        QWidget v;
        v.setObjectName(QStringLiteral("FrmClave"));
        Caja(v, QStringLiteral("txtFields"), QStringLiteral("secreto"), QStringLiteral("Pasword"))
            ->setEchoMode(modo);
        // An ordinary box beside the password one proves that rows were still produced; without
        // it, an empty result would pass the check for "secreto" too.
        Caja(v, QStringLiteral("txtUsuario"), QStringLiteral("ana"));
        const QStringList filas =
            Resumen(FilasConfigFormulario(v, QStringLiteral("_s"), QString(), false, QString()));
        EXPECT_FALSE(filas.join(u'\n').contains(QStringLiteral("secreto")))
            << filas.join(u'\n').toStdString();
        EXPECT_TRUE(filas.join(u'\n').contains(QStringLiteral("ana")));
    }
}

TEST(EstadoFormularioFilas, SuffixWithAtSignIsSharedAndLeavesOutTheWindow)
{
    QWidget v;
    v.setObjectName(QStringLiteral("FrmLista"));
    Caja(v, QStringLiteral("txtA"), QStringLiteral("a"));
    const Filas filas =
        FilasConfigFormulario(v, QStringLiteral("@comun"), QString(), false, QStringLiteral("ana"));
    ASSERT_EQ(filas.size(), 1u);
    EXPECT_EQ(filas[0].FORMULARIO, QStringLiteral("FrmLista@comun"));
    // The user "ana" was passed in, yet the row carries no user: that is what makes the saved
    // state common to everyone.
    EXPECT_EQ(filas[0].USUARIO, QString());
}

TEST(EstadoFormularioFilas, LongNamesAreCutToTheirColumnsButValuesAreNot)
{
    QWidget v;
    v.setObjectName(QString(90, QLatin1Char('F')));
    Caja(v, QString(60, QLatin1Char('n')), QString(300, QLatin1Char('v')), QString(70, QLatin1Char('d')));
    const Filas filas = FilasConfigFormulario(v, QString(20, QLatin1Char('s')), QString(), false,
                                              QString(80, QLatin1Char('u')));
    ASSERT_EQ(filas.size(), 1u);
    // The cut applies to the window name and suffix joined: 90 + 20 = 110 characters become 100,
    // so the suffix loses its last 10. The user (80), the control name (60) and the data field
    // (70) are each cut to 50.
    EXPECT_EQ(filas[0].FORMULARIO.size(), 100);
    EXPECT_EQ(filas[0].USUARIO.size(), 50);
    EXPECT_EQ(filas[0].NOMBRE.size(), 50);
    EXPECT_EQ(filas[0].DATAFIELD.size(), 50);
    EXPECT_EQ(filas[0].VALOR.size(), 300);
}

TEST(EstadoFormularioSentencias, RowsGoInGroupsOfAtMost500)
{
    const auto ventana = VentanaGrande(1201);
    const Filas filas = FilasConfigFormulario(*ventana, QString(), QString(), false, QStringLiteral("ana"));
    ASSERT_EQ(filas.size(), 1201u);
    const QStringList sentencias =
        SentenciasConfigFormulario(QStringLiteral("FrmGrande"), QStringLiteral("ana"), QString(), filas);
    // One DELETE comes first, then the INSERTs: 1201 rows make groups of 500, 500 and 201, so 4
    // statements in all.
    ASSERT_EQ(sentencias.size(), 4);
    EXPECT_EQ(sentencias[0],
              QStringLiteral("DELETE TA_CONFIG_FORM WHERE FORMULARIO = 'FrmGrande' AND USUARIO= 'ana'"));
    const int grupos[] = {500, 500, 201};
    for (int i = 0; i < 3; ++i) {
        const QString& s = sentencias[i + 1];
        EXPECT_TRUE(s.startsWith(QStringLiteral(
            "INSERT INTO TA_CONFIG_FORM (FORMULARIO,USUARIO,TIPOOBJETO,NOMBRE,PROPIEDAD,DATAFIELD,VALOR) "
            "VALUES ('FrmGrande','ana',")));
        // Each "),(" separates two rows, so a group has one more row than separators. This holds
        // because no value in this window contains that text.
        EXPECT_EQ(s.count(QStringLiteral("),(")) + 1, grupos[i]);
    }
    // With no rows the DELETE still comes out, and a control name narrows it to that control.
    // Apostrophes are doubled in the three texts that reach the statement.
    EXPECT_EQ(
        SentenciasConfigFormulario(QStringLiteral("F'1"), QStringLiteral("o'neil"), QStringLiteral("txt'A"),
                                   {})[0],
        QStringLiteral(
            "DELETE TA_CONFIG_FORM WHERE FORMULARIO = 'F''1' AND USUARIO= 'o''neil' and Nombre = 'txt''A'"));
}

// ---- On the database -------------------------------------------------------------------------

class EstadoFormularioBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_log.isValid());
        FijarRutaLogAvisoErrorParaPruebas(m_log.filePath(QStringLiteral("BXERR.LOG")));
        // GuardarConfigFormulario is called without a user in these tests, and the rows are looked
        // up under 'ana', so this global has to be set before any save.
        m_usuarioAnterior = gUsuarioSistema;
        gUsuarioSistema = QStringLiteral("ana");
        gDB().gCnn.errors().clear();
        gDB().OpenServerADODB(false, 3, base.connectionString());
        ASSERT_TRUE(gDB().gOpenFlag) << gDB().gCnn.errors().descriptions().toStdString();
    }
    void TearDown() override
    {
        // Members are destroyed after TearDown, so the shared connection is closed here while
        // `base` and its database still exist.
        gDB().gCnn.close();
        gDB().gOpenFlag = false;
        gDB().gCnn.errors().clear();
        gUsuarioSistema = m_usuarioAnterior;
        FijarRutaLogAvisoErrorParaPruebas(QString());
        EXPECT_EQ(dialogos->pending(), 0u);
    }

    // VALOR of the rows that match, in insertion order.
    QStringList valores(const QString& condicion)
    {
        // `condicion` goes into the SQL as it is, so callers must double the apostrophes inside
        // their literals.
        ado::Recordset rs;
        QStringList r;
        if (!rs.open(QStringLiteral("SELECT VALOR FROM TA_CONFIG_FORM WHERE ") + condicion +
                         QStringLiteral(" ORDER BY rowid"),
                     base.connection())) {
            // The ASSERT macros return without a value and cannot be used in a function that
            // returns a list; the failure is recorded and an empty list goes back.
            ADD_FAILURE() << base.connection().errors().descriptions().toStdString();
            return r;
        }
        for (; !rs.eof(); rs.moveNext())
            r << TextoCampo(rs.value(0));
        return r;
    }

    test::TestDatabase base;
    ScopedScriptedDialogs dialogos;
    QTemporaryDir m_log;
    QString m_usuarioAnterior;
};

TEST_F(EstadoFormularioBase, AWindowOf1201RowsIsSavedAndReplacedWhole)
{
    // Rows of another user and another window stay as they are.
    base.exec(QStringLiteral(
        "INSERT INTO TA_CONFIG_FORM (FORMULARIO,USUARIO,TIPOOBJETO,NOMBRE,PROPIEDAD,DATAFIELD,VALOR) "
        "VALUES ('FrmGrande','juan','TextBox','txt0','Text','','de juan'),"
        "('FrmOtra','ana','TextBox','txt0','Text','','otra')"));
    auto ventana = VentanaGrande(1201);
    ASSERT_TRUE(GuardarConfigFormulario(*ventana));
    EXPECT_EQ(base.count(QStringLiteral("TA_CONFIG_FORM"),
                         QStringLiteral("FORMULARIO = 'FrmGrande' AND USUARIO = 'ana'")),
              1201);

    // The second save must replace the first: if it merely added rows, the count would be 2402. Of
    // the 1201 rows, 1197 hold "v2", and the other four are the window's position and size.
    ventana = VentanaGrande(1201, QStringLiteral("v2"));
    ASSERT_TRUE(GuardarConfigFormulario(*ventana));
    EXPECT_EQ(base.count(QStringLiteral("TA_CONFIG_FORM"),
                         QStringLiteral("FORMULARIO = 'FrmGrande' AND USUARIO = 'ana'")),
              1201);
    EXPECT_EQ(
        base.count(QStringLiteral("TA_CONFIG_FORM"), QStringLiteral("USUARIO = 'ana' AND VALOR = 'v2'")),
        1197);
    EXPECT_EQ(valores(QStringLiteral("USUARIO = 'juan'")), QStringList{QStringLiteral("de juan")});
    EXPECT_EQ(valores(QStringLiteral("FORMULARIO = 'FrmOtra'")), QStringList{QStringLiteral("otra")});
}

TEST_F(EstadoFormularioBase, ApostrophesAreStoredAsTyped)
{
    QWidget v;
    v.setObjectName(QStringLiteral("FrmComillas"));
    Caja(v, QStringLiteral("txt'Nombre"), QStringLiteral("D'Angelo's 'lista'"), QStringLiteral("Raz'on"));
    ASSERT_TRUE(GuardarConfigFormulario(v, QStringLiteral("_o'x")));
    // The doubled apostrophes here belong to the query's literals; the stored name, data field and
    // window name have single ones.
    EXPECT_EQ(valores(QStringLiteral(
                  "NOMBRE = 'txt''Nombre' AND DATAFIELD = 'Raz''on' AND FORMULARIO = 'FrmComillas_o''x'")),
              QStringList{QStringLiteral("D'Angelo's 'lista'")});
}

TEST_F(EstadoFormularioBase, ARefusedInsertKeepsTheSavedState)
{
    auto ventana = VentanaGrande(1201);
    ASSERT_TRUE(GuardarConfigFormulario(*ventana));

    // The database refuses one row of the second INSERT.
    const ado::BatchResult r = base.connection().executeNative(
        QStringLiteral("CREATE TRIGGER rechazo BEFORE INSERT ON TA_CONFIG_FORM WHEN NEW.VALOR = 'falla' "
                       "BEGIN SELECT RAISE(ABORT, 'fila rechazada'); END"));
    ASSERT_TRUE(base.connection().errors().empty())
        << base.connection().errors().descriptions().toStdString();
    (void)r;
    ventana = VentanaGrande(1201, QStringLiteral("v2"));
    // txt700 is row 701, inside the second group (501 to 1000). By the time it is refused, the
    // DELETE and the first INSERT of 500 have already run, so they have to be undone as well.
    ventana->findChild<QLineEdit*>(QStringLiteral("txt700"))->setText(QStringLiteral("falla"));

    EXPECT_FALSE(GuardarConfigFormulario(*ventana));
    EXPECT_FALSE(gDB().gCnn.errors().empty());
    EXPECT_EQ(base.count(QStringLiteral("TA_CONFIG_FORM"), QStringLiteral("FORMULARIO = 'FrmGrande'")), 1201);
    EXPECT_EQ(base.count(QStringLiteral("TA_CONFIG_FORM"), QStringLiteral("VALOR = 'v1'")), 1197);
    // The failed save must not leave its transaction open on the shared connection, or later
    // statements would run inside it.
    EXPECT_EQ(gDB().gCnn.transactionLevel(), 0);
}

TEST_F(EstadoFormularioBase, NameFilterReplacesOnlyThatControlsRows)
{
    QWidget v;
    v.setObjectName(QStringLiteral("FrmFiltro"));
    QLineEdit* a = Caja(v, QStringLiteral("txtA"), QStringLiteral("a1"));
    QLineEdit* b = Caja(v, QStringLiteral("txtB"), QStringLiteral("b1"));
    ASSERT_TRUE(GuardarConfigFormulario(v, QStringLiteral("_f")));
    a->setText(QStringLiteral("a2"));
    b->setText(QStringLiteral("b2"));
    // Both boxes have changed, but the filter lets just `txtA` through, again in another case. A
    // single "a2" shows that the old row was deleted, and "b1" that the new text of `txtB` was not
    // saved.
    ASSERT_TRUE(GuardarConfigFormulario(v, QStringLiteral("_f"), QStringLiteral("TXTA")));
    EXPECT_EQ(valores(QStringLiteral("FORMULARIO = 'FrmFiltro_f' AND NOMBRE = 'txtA'")),
              QStringList{QStringLiteral("a2")});
    EXPECT_EQ(valores(QStringLiteral("FORMULARIO = 'FrmFiltro_f' AND NOMBRE = 'txtB'")),
              QStringList{QStringLiteral("b1")});
}

} // namespace
} // namespace corvina
