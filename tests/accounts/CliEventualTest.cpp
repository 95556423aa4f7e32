/*
 * Drives CliEventual, the form that finds, creates and modifies customer and supplier accounts,
 * without a window and against the tables of the CuentasTest fixture. A typical test calls Cargar,
 * puts text into boxes found by field name, runs confirmarCampo or a button method, and then reads
 * the form's members or the stored rows. Confirming CUENTA leaves gCodigo and mCuentaNueva behind,
 * and the button methods called later work from that state. Expected messages are queued before
 * the call that shows them, and list lookups are answered by a scripted presenter.
 */
#include "accounts/CuentasFixture.h"

#include "accounts/CliEventual.h"
#include "masterdata/ConsultaLista.h"
#include "platform/system/DesktopOpener.h"

namespace corvina::test {
namespace {

// Chooses, in every list lookup, the row whose cells hold `elegir` (or cancels when empty).
class PresentadorElige : public PresentadorConsulta {
public:
    // Compared with the trimmed cell text, so it must be given without surrounding blanks,
    // whatever padding the column has.
    QString elegir;
    // Recorded before any choice is made, so it is also available after a cancelled lookup.
    QString ultimaSentencia;
    // Rows are scanned from the top and the first cell that matches in any column decides. A value
    // that also occurs in another column of an earlier row would choose that row, so tests need a
    // value that is unique in the list.
    void mostrarLista(ConsultaLista& l) override
    {
        ultimaSentencia = l.sql;
        for (int f = 0; f < l.rowCount(); ++f)
            for (int c = 0; c < l.columnCount(); ++c)
                if (!elegir.isEmpty() && l.celda(f, c).trimmed() == elegir) {
                    // The row has to be made current first, because Aceptar takes no argument that
                    // says which one was chosen.
                    l.setFilaActual(f);
                    l.Aceptar();
                    // Leaves both loops at once, so that Cancelar does not follow an accepted
                    // choice.
                    return;
                }
        l.Cancelar();
    }
    void mostrarArbol(ConsultaArbol&) override {}
};

// Installs the scripted presenter for the length of one test. The presenter is set outside the
// form, so the earlier one is kept and put back; otherwise tests that run later would still be
// answered by this one.
class CliEventualTest : public CuentasTest {
protected:
    void SetUp() override
    {
        CuentasTest::SetUp();
        previo = setPresentadorConsulta(presentador);
    }
    void TearDown() override
    {
        setPresentadorConsulta(previo);
        CuentasTest::TearDown();
    }
    // Looks up the box number by field name, so the tests do not depend on the order of the boxes.
    static int i(const char* campo) { return CliEventual::IndiceCampo(QLatin1String(campo)); }
    // Only sets the text, as typing would. The checks and the filling of other boxes wait for
    // confirmarCampo.
    void poner(CliEventual& m, const char* campo, const QString& t) { m.setTexto(i(campo), t); }
    // The code is compared exactly as given, with no second, padded form, so this finds rows
    // stored trimmed.
    QString leerAdic(const QString& columna, const QString& codigo)
    {
        return leer(QStringLiteral("SELECT %1 FROM MA_CUENTASADIC WHERE CODIGO = '%2'").arg(columna, codigo));
    }

    std::shared_ptr<PresentadorElige> presentador = std::make_shared<PresentadorElige>();
    std::shared_ptr<PresentadorConsulta> previo;
};

TEST_F(CliEventualTest, ModeSetsCaptionsButtonsAndNotice)
{
    // The first three members are the setup and the others are what the form must show for it.
    struct Caso {
        bool maestro, cliente, soloEventuales;
        const char* caption;
        const char* aceptar;
        const char* eventual;
        bool eventualVisible, servicios, aceptarHabilitado;
    };
    // The second and fourth rows differ only in the setting: it disables the accept button and
    // adds the notice but leaves captions and visibility alone. The fourth row must stay last,
    // because the check after the loop relies on the setting it leaves in the table.
    const Caso casos[] = {
        {false, false, false, "Carga de Datos de Proveedores", "Nuevo Proveedor ", "Proveedor Eventual", true,
         true, true},
        {false, true, false, "Cliente | Cliente Eventual", "[F2] Cliente Habitual", "[F3] Cliente Eventual",
         true, false, true},
        {true, false, false, "Cliente | Cliente Eventual", "[F2] Aceptar", "[F3] Cliente Eventual", false,
         false, true},
        {false, true, true, "Cliente | Cliente Eventual", "[F2] Cliente Habitual", "[F3] Cliente Eventual",
         true, false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caption);
        SCOPED_TRACE(c.aceptar);
        // All rows share one database, so a setting written by an earlier row is removed before
        // the next form reads it.
        base.exec(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'AltaClientesSoloEventuales'"));
        if (c.soloEventuales)
            fila(QStringLiteral("AltaClientesSoloEventuales"), QStringLiteral("si"));
        CliEventual m;
        // The mode flags must be set before Cargar, which chooses captions and buttons from them.
        m.EsDesdeMaestro = c.maestro;
        m.esCliente = c.cliente;
        m.Cargar();
        EXPECT_EQ(m.caption, QLatin1String(c.caption));
        EXPECT_EQ(m.captionAceptar, QLatin1String(c.aceptar));
        EXPECT_EQ(m.captionEventual, QLatin1String(c.eventual));
        EXPECT_EQ(m.eventualVisible, c.eventualVisible);
        EXPECT_EQ(m.serviciosVisible, c.servicios);
        EXPECT_EQ(m.aceptarHabilitado, c.aceptarHabilitado);
        // Compares two booleans, so the notice must be absent whenever the setting is absent, as
        // well as present when it is on.
        EXPECT_EQ(m.proceso.contains(QStringLiteral("NO PERMITIDO")), c.soloEventuales);
        // Load leaves VAT condition 1 with its description and the CUIT document type.
        EXPECT_EQ(m.texto(i("IVA")), QStringLiteral("1"));
        EXPECT_EQ(m.detalle[2], QStringLiteral("RESPONSABLE INSCRIPTO"));
        EXPECT_EQ(m.texto(i("DOCUMENTOTIPO")), QStringLiteral("1"));
    }
    // Activation applies the setting in every mode.
    CliEventual proveedor;
    proveedor.Cargar();
    // The setting is still "si" from the last row of the table. This form is in supplier mode,
    // with neither flag set.
    proveedor.Activar();
    EXPECT_FALSE(proveedor.aceptarHabilitado);
}

// The allowed lengths are 4, 6 and 9, where a level of the account code ends. A length in between,
// such as 5 or 8, would stop in the middle of a level.
TEST_F(CliEventualTest, LevelWidthsAllowOnlyCodesEndingAtLevelsThreeToSix)
{
    CliEventual m;
    for (int largo = 1; largo <= 11; ++largo) {
        const bool permitido = largo == 4 || largo == 6 || largo == 9;
        EXPECT_EQ(m.LongitudCtaCli_Pro_Valida(QString(largo, QLatin1Char('7'))), permitido) << largo;
    }
    // The message names the digits that follow a title as long as the end of level 3.
    dialogos->expectMessage(AnswerOK, QStringLiteral(" y los 2 (00) restantes"));
    // The title 2110 has 4 digits and the next level ends at 6, so 2 digits remain: the message
    // shows them as 00 and ends with the example 211000.
    m.DisplayErrorLongitud(QStringLiteral("2110"));
    EXPECT_TRUE(dialogos->prompts().back().text.endsWith(QStringLiteral("211000")));
    // A setting that holds a name rather than a code prefix gives no shape: no garbled message.
    const std::size_t mostrados = dialogos->prompts().size();
    m.DisplayErrorLongitud(QStringLiteral("Proveedores"));
    EXPECT_EQ(dialogos->prompts().size(), mostrados);
    EXPECT_EQ(m.proceso,
              QStringLiteral("El codigo de cuenta no tiene la longitud de una cuenta de proveedor"));
}

TEST_F(CliEventualTest, FieldChecksOfCodesAndAccounts)
{
    CliEventual m;
    m.Cargar();
    // A province that is not in the table fails and keeps the focus.
    poner(m, "PROVINCIA", QStringLiteral("77"));
    // The message is queued before the call because confirmarCampo shows it while it runs.
    dialogos->expectMessage(AnswerOK, QStringLiteral("La Provincia ingresada no existe"));
    EXPECT_FALSE(m.confirmarCampo(i("PROVINCIA")));
    EXPECT_EQ(m.proceso, QStringLiteral("La Provincia ingresada no existe"));
    poner(m, "PROVINCIA", QStringLiteral("21"));
    EXPECT_TRUE(m.confirmarCampo(i("PROVINCIA")));
    EXPECT_EQ(m.detalle[1], QStringLiteral("SANTA FE"));
    // VAT 3 sets document type 3; an unknown VAT leaves it.
    poner(m, "IVA", QStringLiteral("3"));
    EXPECT_TRUE(m.confirmarCampo(i("IVA")));
    EXPECT_EQ(m.texto(i("DOCUMENTOTIPO")), QStringLiteral("3"));
    poner(m, "IVA", QStringLiteral("9"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("La condicion de Iva ingresada no existe"));
    EXPECT_FALSE(m.confirmarCampo(i("IVA")));
    // The failed check leaves the document type that VAT 3 had set, but the description of the
    // unknown code is reset to dots.
    EXPECT_EQ(m.texto(i("DOCUMENTOTIPO")), QStringLiteral("3"));
    EXPECT_EQ(m.detalle[2], QStringLiteral("..."));
    // Free text passes.
    poner(m, "MAIL", QStringLiteral("x"));
    EXPECT_TRUE(m.confirmarCampo(i("MAIL")));

    // Accounts: an empty code, a title, a chart account, a removed supplier, a new code of a bad length.
    poner(m, "CUENTA", QString());
    dialogos->expectMessage(AnswerOK, QStringLiteral("Debe informar un codigo de cuenta"));
    EXPECT_FALSE(m.confirmarCampo(i("CUENTA")));
    poner(m, "CUENTA", QStringLiteral("2110"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("cuenta titulo"));
    EXPECT_FALSE(m.confirmarCampo(i("CUENTA")));
    // This code is in the chart of accounts but is not a supplier, so it can neither be taken nor
    // created again.
    poner(m, "CUENTA", QStringLiteral("311000001"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("ya fue utilizado en el plan de cuentas"));
    EXPECT_FALSE(m.confirmarCampo(i("CUENTA")));
    // A removed supplier brings a warning and is still accepted: the call returns true, gCodigo is
    // filled and the account does not count as new.
    poner(m, "CUENTA", QStringLiteral("211000002"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("dada de Baja"));
    EXPECT_TRUE(m.confirmarCampo(i("CUENTA")));
    EXPECT_EQ(m.gCodigo, QStringLiteral("211000002"));
    EXPECT_FALSE(m.mCuentaNueva);
    // Five digits end at no level. mCuentaNueva is true although the check fails, so the flag says
    // only that the code is not on file, not that it can be used.
    poner(m, "CUENTA", QStringLiteral("21100"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("El formato de la Cuenta"));
    EXPECT_FALSE(m.confirmarCampo(i("CUENTA")));
    EXPECT_TRUE(m.mCuentaNueva);

    // An existing supplier fills the fields and shows the descriptions.
    poner(m, "CUENTA", QStringLiteral(" 211000001 "));
    EXPECT_TRUE(m.confirmarCampo(i("CUENTA")));
    EXPECT_EQ(m.texto(i("CUENTA")), QStringLiteral("211000001"));
    EXPECT_EQ(m.texto(i("RAZON_SOCIAL")), QStringLiteral("Ferreteria Norte"));
    EXPECT_EQ(m.texto(i("NUMERO_DOCUMENTO")), QStringLiteral("30-71111111-1"));
    // Filling from an account shows the description as the table holds it, while confirming the
    // province box shows it in capitals.
    EXPECT_EQ(m.detalle[1], QStringLiteral("Santa Fe"));

    // The same CUIT for another account is refused; for its own account it is accepted.
    poner(m, "CUENTA", QStringLiteral("211000099"));
    // Typed without dashes, while the row on file holds 30-71111111-1. The comparison has to
    // ignore the punctuation to find it.
    poner(m, "NUMERO_DOCUMENTO", QStringLiteral("30711111111"));
    dialogos->expectMessage(
        AnswerOK, QStringLiteral("EL CUIT 30711111111 INFORMADO YA EXISTE PARA LA CUENTA 211000001"));
    EXPECT_FALSE(m.confirmarCampo(i("NUMERO_DOCUMENTO")));
    poner(m, "CUENTA", QStringLiteral("211000001"));
    EXPECT_TRUE(m.confirmarCampo(i("NUMERO_DOCUMENTO")));
}

// MostrarDescripcionCodigo works from the box text alone, so no Cargar is needed. An unknown code
// reports in three ways: a message naming the table, the text in the output argument, and
// mHayError. An empty box is no error and just shows dots.
TEST_F(CliEventualTest, DescriptionOfAnUnknownCodeIsCodigoIncorrecto)
{
    CliEventual m;
    QString mensaje;
    m.setTexto(i("IVA"), QStringLiteral("1"));
    m.MostrarDescripcionCodigo(QStringLiteral("IVA"), mensaje);
    EXPECT_EQ(m.detalle[2], QStringLiteral("Responsable Inscripto"));
    m.setTexto(i("IVA"), QStringLiteral("8"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("CODIGO INCORRECTO Tabla:TA_CONDIVA"));
    m.MostrarDescripcionCodigo(QStringLiteral("IVA"), mensaje);
    EXPECT_EQ(mensaje, QStringLiteral("CODIGO INCORRECTO"));
    EXPECT_TRUE(m.mHayError);
    m.setTexto(i("IVA"), QString());
    m.MostrarDescripcionCodigo(QStringLiteral("IVA"), mensaje);
    EXPECT_EQ(m.detalle[2], QStringLiteral("..."));
}

TEST_F(CliEventualTest, PostalCodeLookupFillsProvinceAndLocality)
{
    CliEventual m;
    m.Cargar();
    // Stands for no signal received; it is set back before the second lookup.
    int avanzo = -1;
    QObject::connect(&m, &CliEventual::pasarSiguiente, [&](int caja) { avanzo = caja; });
    // Consultar takes no argument: the box that last received the focus decides which list it
    // opens.
    m.focoRecibido(i("CPOSTAL"));
    presentador->elegir = QStringLiteral("2000");
    m.Consultar();
    EXPECT_EQ(m.texto(i("CPOSTAL")), QStringLiteral("2000"));
    EXPECT_EQ(m.texto(i("PROVINCIA")), QStringLiteral("21"));
    EXPECT_EQ(m.detalle[1], QStringLiteral("SANTA FE"));
    EXPECT_EQ(m.texto(i("LOCALIDAD")), QStringLiteral("ROSARIO"));
    // The signal carries the box that was just filled, not the one to go to next.
    EXPECT_EQ(avanzo, i("CPOSTAL"));

    // Nothing chosen leaves the field; the CUIT lookup lists the other kind and does not move on.
    avanzo = -1;
    m.focoRecibido(i("NUMERO_DOCUMENTO"));
    EXPECT_TRUE(m.consultarHabilitado);
    // This form is in supplier mode, yet the CUIT chosen here is a customer's, taken from the
    // customer list.
    presentador->elegir = QStringLiteral("20222222223");
    m.Consultar();
    EXPECT_EQ(m.texto(i("NUMERO_DOCUMENTO")), QStringLiteral("20222222223"));
    EXPECT_TRUE(presentador->ultimaSentencia.contains(QStringLiteral("VT_CLIENTES"), Qt::CaseInsensitive));
    EXPECT_EQ(avanzo, -1);
    // An empty choice makes the presenter cancel, and the earlier CUIT has to survive that.
    presentador->elegir.clear();
    m.Consultar();
    EXPECT_EQ(m.texto(i("NUMERO_DOCUMENTO")), QStringLiteral("20222222223"));
    m.focoRecibido(i("MAIL"));
    EXPECT_FALSE(m.consultarHabilitado);
}

// New codes are nine digits, a four-digit title and a five-digit number. Suppliers 211000001 and
// 211000002 give 211000003, so the code of the removed supplier is not handed out again. A title
// with no accounts starts at 1, as in 212000001.
TEST_F(CliEventualTest, NextCodeIsTheNumericMaximumPlusOneAndOverflowIsRefused)
{
    CliEventual m;
    EXPECT_EQ(m.UltimoClienteProveedor(QStringLiteral("2110"), true), QStringLiteral("211000003"));
    EXPECT_EQ(m.UltimoClienteProveedor(QStringLiteral("1120"), false), QStringLiteral("112000002"));
    EXPECT_EQ(m.UltimoClienteProveedor(QStringLiteral("2120"), true), QStringLiteral("212000001"));
    // A code that outgrew the width does not hide the real maximum; codes of other lengths are ignored.
    cuenta(QStringLiteral("2110000010"), QStringLiteral("Largo"), QStringLiteral("PR"), 0, 0);
    cuenta(QStringLiteral("211000040"), QStringLiteral("Cuarenta"), QStringLiteral("PR"), 0, 0);
    EXPECT_EQ(m.UltimoClienteProveedor(QStringLiteral("2110"), true), QStringLiteral("211000041"));
    // One more than 211099999 is 211100000, which no longer begins with the title 2110. The result
    // is then an empty string with a message, and callers have to expect it.
    cuenta(QStringLiteral("211099999"), QStringLiteral("Ultimo"), QStringLiteral("PR"), 0, 0);
    dialogos->expectMessage(AnswerOK, QStringLiteral("No quedan codigos libres"));
    EXPECT_EQ(m.UltimoClienteProveedor(QStringLiteral("2110"), true), QString());
}

// The values are chosen so that storing them changes or endangers each one: a quote in the name, a
// street longer than its column, blanks around the fax, and codes that are stored right-aligned.
TEST_F(CliEventualTest, AcceptCreatesBothRowsInOneTransactionWithTextStoredIntact)
{
    CliEventual m;
    m.Cargar();
    poner(m, "CUENTA", QStringLiteral("211000010"));
    poner(m, "RAZON_SOCIAL", QStringLiteral("D'Angelo Hnos"));
    poner(m, "CALLE", QString(60, QLatin1Char('c')));
    poner(m, "NUMERO_DOCUMENTO", QStringLiteral("30700000008"));
    poner(m, "PROVINCIA", QStringLiteral("4"));
    poner(m, "FAX", QStringLiteral(" 341-555 "));
    // A default of 0 is stored as purchase condition 1, while the default reason 7 is stored as it
    // is, right-aligned to four characters.
    fila(QStringLiteral("CondicionCompraDefault"), QStringLiteral("0"));
    fila(QStringLiteral("MotivoComprasDefault"), QStringLiteral("7"));
    ASSERT_TRUE(m.CmdSoloAceptar_Click());
    EXPECT_TRUE(m.Aceptar);
    EXPECT_EQ(m.gCodigo, QStringLiteral("211000010"));
    EXPECT_EQ(leer(QStringLiteral("SELECT DESCRIPCION FROM MA_CUENTAS WHERE CODIGO = '211000010'")),
              QStringLiteral("D'Angelo Hnos"));
    EXPECT_EQ(leer(QStringLiteral("SELECT TIPOVISTA FROM MA_CUENTAS WHERE CODIGO = '211000010'")),
              QStringLiteral("PR"));
    // The 60 characters typed are cut to the 50 that are stored, and the row is still created.
    EXPECT_EQ(leerAdic(QStringLiteral("CALLE"), QStringLiteral("211000010")), QString(50, QLatin1Char('c')));
    EXPECT_EQ(leerAdic(QStringLiteral("IDCOND_CPRA_VTA"), QStringLiteral("211000010")),
              QStringLiteral("   1"));
    EXPECT_EQ(leerAdic(QStringLiteral("IdMotivoCpra"), QStringLiteral("211000010")), QStringLiteral("   7"));
    EXPECT_EQ(leerAdic(QStringLiteral("PROVINCIA"), QStringLiteral("211000010")), QStringLiteral("   4"));
    // CONTACTO was left empty in the form and is stored as a single dot.
    EXPECT_EQ(leerAdic(QStringLiteral("CONTACTO"), QStringLiteral("211000010")), QStringLiteral("."));
    EXPECT_EQ(leerAdic(QStringLiteral("fax"), QStringLiteral("211000010")), QStringLiteral("341-555"));
    EXPECT_EQ(base.count(QStringLiteral("MA_CUENTASADIC"),
                         QStringLiteral("CODIGO = '211000010' AND FCC_Sin_OC = 1")),
              1);

    // A failure on the details row leaves neither row, no code for the caller and the dialog open.
    base.execNative(QStringLiteral("CREATE TRIGGER falla BEFORE INSERT ON MA_CUENTASADIC BEGIN "
                                   "SELECT RAISE(ABORT, 'detalle rechazado'); END"));
    CliEventual otro;
    otro.Cargar();
    otro.setTexto(i("CUENTA"), QStringLiteral("211000011"));
    otro.setTexto(i("RAZON_SOCIAL"), QStringLiteral("Otro"));
    // The text raised by the trigger reaches the user, so the database's own reason is not
    // replaced by a general message.
    dialogos->expectMessage(AnswerOK, QStringLiteral("detalle rechazado"));
    EXPECT_FALSE(otro.CmdSoloAceptar_Click());
    EXPECT_FALSE(otro.Aceptar);
    EXPECT_EQ(base.count(QStringLiteral("MA_CUENTAS"), QStringLiteral("CODIGO = '211000011'")), 0);
    EXPECT_EQ(otro.gCodigo, QStringLiteral("211000011")) << "the typed code, never a created one";
}

TEST_F(CliEventualTest, SupplierWithTheSameDocumentInTheOtherFormIsTakenNotCreated)
{
    struct Caso {
        const char* tecleado;
        const char* codigo;
    };
    // Stored dashed: typed plain or dashed. Below, stored plain and typed dashed.
    for (const Caso& c : {Caso{"30711111111", "211000001"}, Caso{"30-71111111-1", "211000001"}}) {
        CliEventual m;
        // Set by hand because confirmarCampo, which normally sets it, is not called. The form thus
        // holds a new code, 211000020, and the document on file must win over it.
        m.mCuentaNueva = true;
        m.setTexto(i("CUENTA"), QStringLiteral("211000020"));
        m.setTexto(i("NUMERO_DOCUMENTO"), QLatin1String(c.tecleado));
        // The result tells the caller that nothing was created, and gCodigo now holds the existing
        // account in place of the typed one.
        EXPECT_EQ(m.AgregarProveedor(false), ResultadoAlta::Existente) << c.tecleado;
        EXPECT_EQ(m.gCodigo, QLatin1String(c.codigo));
    }
    CliEventual cliente;
    cliente.esCliente = true;
    cliente.setTexto(i("NUMERO_DOCUMENTO"), QStringLiteral("20-22222222-3"));
    EXPECT_EQ(cliente.AgregarCliente(false), ResultadoAlta::Existente);
    EXPECT_EQ(cliente.gCodigo, QStringLiteral("112000001"));
    // Checked after both supplier passes, since neither may have created the typed code.
    EXPECT_EQ(base.count(QStringLiteral("MA_CUENTAS"), QStringLiteral("CODIGO = '211000020'")), 0);
}

TEST_F(CliEventualTest, EventualAccountIsStoredOnlyWhenCreatedAsSuch)
{
    CliEventual m;
    m.Cargar();
    // The typed code belongs to an existing supplier: nothing is created and nothing stored.
    m.setTexto(i("CUENTA"), QStringLiteral("211000001"));
    // Finding the supplier leaves mCuentaNueva false, and that is what keeps the next click from
    // creating anything.
    ASSERT_TRUE(m.confirmarCampo(i("CUENTA")));
    m.CmdEventual_Click();
    // No row for the setting reads as an empty string.
    EXPECT_EQ(
        leer(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'CUENTAPROVEEDORESVARIOS'")),
        QString());
    // A new code: "Proveedores Varios" is created under the next code and stored.
    CliEventual nuevo;
    nuevo.Cargar();
    // Only the flag is set; CUENTA stays empty, because the code of the general supplier is worked
    // out and not typed.
    nuevo.mCuentaNueva = true;
    nuevo.CmdEventual_Click();
    EXPECT_EQ(
        leer(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'CUENTAPROVEEDORESVARIOS'")),
        QStringLiteral("211000003"));
    EXPECT_EQ(leerAdic(QStringLiteral("NUMERO_DOCUMENTO"), QStringLiteral("211000003")),
              QStringLiteral("11111"));
    // The click that creates the account leaves CUENTA empty. Only a later click, which finds the
    // stored setting, fills the box.
    EXPECT_EQ(nuevo.texto(i("CUENTA")), QString());
    // Later uses put the stored account into CUENTA.
    CliEventual despues;
    despues.Cargar();
    despues.CmdEventual_Click();
    EXPECT_EQ(despues.texto(i("CUENTA")), QStringLiteral("211000003"));
}

TEST_F(CliEventualTest, ModifyWritesOnlyChangedColumnsAndEmptiedOnesAsNull)
{
    CliEventual m;
    m.Cargar();
    m.setTexto(i("CUENTA"), QStringLiteral("211000001"));
    ASSERT_TRUE(m.confirmarCampo(i("CUENTA")));
    base.execNative(QStringLiteral("CREATE TABLE cambios (columna TEXT)"));
    // Logs one row for each watched column whose value really differs. IS NOT also treats NULL
    // against text as a difference, where <> would give NULL and log nothing, and the binary
    // collation makes a change of case count.
    base.execNative(
        QStringLiteral("CREATE TRIGGER vigila AFTER UPDATE ON MA_CUENTASADIC BEGIN "
                       "INSERT INTO cambios SELECT 'MAIL' WHERE NEW.MAIL IS NOT OLD.MAIL COLLATE BINARY; "
                       "INSERT INTO cambios SELECT 'CALLE' WHERE NEW.CALLE IS NOT OLD.CALLE COLLATE BINARY; "
                       "INSERT INTO cambios SELECT 'LOCALIDAD' WHERE NEW.LOCALIDAD IS NOT OLD.LOCALIDAD "
                       "COLLATE BINARY; END"));
    m.CmdModificar_Click();
    EXPECT_EQ(base.count(QStringLiteral("cambios")), 0) << "nothing changed, nothing written";
    m.setTexto(i("MAIL"), QString());
    // Differs from the stored locality only in case, and must still count as a change.
    m.setTexto(i("LOCALIDAD"), QStringLiteral("rosario"));
    m.CmdModificar_Click();
    // One row for MAIL and one for LOCALIDAD; CALLE was not touched.
    EXPECT_EQ(base.count(QStringLiteral("cambios")), 2);
    EXPECT_EQ(
        base.count(QStringLiteral("MA_CUENTASADIC"), QStringLiteral("CODIGO = '211000001' AND MAIL IS NULL")),
        1);
    EXPECT_EQ(base.count(QStringLiteral("cambios"), QStringLiteral("columna = 'CALLE'")), 0);
}

TEST_F(CliEventualTest, ModifyKeepsWhatTheBoxCannotHoldAndWritesNameAndDocumentTypeWhereTheyBelong)
{
    // Stored before the form loads the account, so that the box receives a code of eight
    // characters.
    base.exec(QStringLiteral("UPDATE MA_CUENTASADIC SET CPOSTAL = 'S2000ABC' WHERE CODIGO = '211000001'"));
    CliEventual m;
    m.Cargar();
    m.setTexto(i("CUENTA"), QStringLiteral("211000001"));
    ASSERT_TRUE(m.confirmarCampo(i("CUENTA")));
    EXPECT_EQ(m.texto(i("CPOSTAL")), QStringLiteral("S2000ABC"));
    // The box must admit all eight characters of the stored code; a shorter limit could cut it,
    // and the next save would write the cut code back.
    EXPECT_EQ(m.largoMaximo(i("CPOSTAL")), 8);
    m.setTexto(i("MAIL"), QStringLiteral("otro@b.example"));
    // The boxes of one form feed two tables: the name goes to DESCRIPCION in MA_CUENTAS, the
    // document type to DOCUMENTO_TIPO in MA_CUENTASADIC, whose name differs from that of its box.
    m.setTexto(i("RAZON_SOCIAL"), QStringLiteral("Ferreteria Sur"));
    m.setTexto(i("DOCUMENTOTIPO"), QStringLiteral("3"));
    m.CmdModificar_Click();
    EXPECT_EQ(leerAdic(QStringLiteral("CPOSTAL"), QStringLiteral("211000001")), QStringLiteral("S2000ABC"));
    EXPECT_EQ(leerAdic(QStringLiteral("MAIL"), QStringLiteral("211000001")),
              QStringLiteral("otro@b.example"));
    EXPECT_EQ(leerAdic(QStringLiteral("DOCUMENTO_TIPO"), QStringLiteral("211000001")).trimmed(),
              QStringLiteral("3"));
    EXPECT_EQ(leer(QStringLiteral("SELECT DESCRIPCION FROM MA_CUENTAS WHERE CODIGO = '211000001'")),
              QStringLiteral("Ferreteria Sur"));
}

// The document type is never confirmed on its own here, so the accept button has to run the check
// itself. The wrong value stays in the box for correction.
TEST_F(CliEventualTest, AcceptRefusesATypedDocumentTypeThatDoesNotExist)
{
    CliEventual m;
    m.Cargar();
    m.setTexto(i("CUENTA"), QStringLiteral("211000003"));
    m.setTexto(i("RAZON_SOCIAL"), QStringLiteral("Nuevo S.A."));
    m.setTexto(i("DOCUMENTOTIPO"), QStringLiteral("77"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("El tipo de documento ingresado no existe"));
    EXPECT_FALSE(m.CmdSoloAceptar_Click());
    EXPECT_FALSE(m.Aceptar);
    EXPECT_EQ(m.texto(i("DOCUMENTOTIPO")), QStringLiteral("77"));
    // Five is the number of accounts the fixture starts with.
    EXPECT_EQ(base.count(QStringLiteral("MA_CUENTAS")), 5) << "nothing created";
}

// The fixture's accounts stored trimmed or right-aligned in their 15 characters.
class CliEventualDisposicionTest : public CliEventualTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        // Must come before the fixture's own SetUp, which writes the accounts in the layout this
        // flag chooses.
        cuentasAlineadas = GetParam();
        CliEventualTest::SetUp();
    }
};

TEST_P(CliEventualDisposicionTest, AnAccountIsFoundInEitherLayoutAndCarriedByItsStoredCode)
{
    cuenta(QStringLiteral("211000050"), QStringLiteral("Cincuenta"), QStringLiteral("PR"), 0, 0);
    adicional(QStringLiteral("211000050"), QStringLiteral("20-33333333-3"), QStringLiteral("  21"));
    CliEventual m;
    m.Cargar();
    m.setTexto(i("CUENTA"), QStringLiteral("211000050"));
    ASSERT_TRUE(m.confirmarCampo(i("CUENTA")));
    EXPECT_FALSE(m.mCuentaNueva);
    EXPECT_EQ(m.texto(i("RAZON_SOCIAL")), QStringLiteral("Cincuenta"));
    EXPECT_EQ(m.texto(i("CUENTA")), QStringLiteral("211000050"));
    // The box shows the trimmed code while gCodigo keeps the stored one, with its blanks in the
    // aligned layout. Later writes have to use gCodigo, or they would miss the row.
    EXPECT_EQ(m.gCodigo, guardada(QStringLiteral("211000050")));
    // "Nuevo Proveedor" proposes past the accounts of either layout.
    EXPECT_EQ(m.UltimoClienteProveedor(QStringLiteral("2110"), true), QStringLiteral("211000051"));

    // A change is written under the code as stored, never as a second row.
    m.setTexto(i("MAIL"), QStringLiteral("nuevo@b.example"));
    m.CmdModificar_Click();
    EXPECT_EQ(leer(QStringLiteral("SELECT CODIGO FROM MA_CUENTASADIC WHERE MAIL = 'nuevo@b.example'")),
              guardada(QStringLiteral("211000050")));
    // Three detail rows from the fixture and the one added above; a fifth would mean that the
    // change was inserted under the other layout.
    EXPECT_EQ(base.count(QStringLiteral("MA_CUENTASADIC")), 4);

    // ACEPTAR takes the account on file and hands back its stored code.
    EXPECT_TRUE(m.CmdSoloAceptar_Click());
    EXPECT_EQ(m.gCodigo, guardada(QStringLiteral("211000050")));
    EXPECT_EQ(base.count(QStringLiteral("MA_CUENTAS")), 6) << "nothing created";
}

// Runs the test once for each layout and names the runs, so that a failure shows which layout
// broke.
INSTANTIATE_TEST_SUITE_P(Disposiciones, CliEventualDisposicionTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return i.param ? std::string("Alineadas") : std::string("Recortadas");
                         });

TEST_F(CliEventualTest, ProvinceFromTheRegistryMapsToACode)
{
    CliEventual m;
    struct Caso {
        const char* recibido;
        const char* codigo;
    };
    // A province can arrive as a name, matched without regard to case or accents, or as a number
    // from the registry's own list. That number is not a local code: registry 3 gives local 4, and
    // registry 4 gives 05. What has no counterpart gives an empty string.
    const Caso casos[] = {{"santa fe", "21"}, {"cÓrDoBa", "4"}, {"3", "4"},
                          {"15", ""},         {"4", "05"},      {"Tucumán", ""}};
    // The names hold accented letters in UTF-8, so they are decoded explicitly.
    for (const Caso& c : casos)
        EXPECT_EQ(m.CodProvincia(QString::fromUtf8(c.recibido)), QLatin1String(c.codigo)) << c.recibido;
    EXPECT_EQ(CliEventual::SoloDigitos(QStringLiteral("30-7111/1111.1 a")), QStringLiteral("30711111111"));
}

TEST_F(CliEventualTest, CertificatePageGetsTheDigitsOnly)
{
    // Keeps the address it is asked to open and reports success, so that no browser starts during
    // the test.
    struct Abridor : DesktopOpener {
        QString abierto;
        bool open(const QString& que) override
        {
            abierto = que;
            return true;
        }
    };
    auto abridor = std::make_shared<Abridor>();
    const auto anterior = setDesktopOpener(abridor);
    CliEventual m;
    // The text after the CUIT holds characters with a meaning in an address; none of them may
    // reach the page request.
    m.setTexto(i("NUMERO_DOCUMENTO"), QStringLiteral("30-71111111-1&x=<y>"));
    m.CmdConstancia_Click();
    // Put back before the check, so the earlier opener returns whatever the outcome.
    setDesktopOpener(anterior);
    EXPECT_TRUE(abridor->abierto.endsWith(QStringLiteral("ConsultaConstanciaAction.do?30711111111")))
        << abridor->abierto.toStdString();
}

TEST_F(CliEventualTest, ObtainDataFromSupplierOnFileOrRegistry)
{
    // A supplier on file, typed in other punctuation: filled from its row, no registry call.
    CliEventual m;
    m.Cargar();
    m.setTexto(i("NUMERO_DOCUMENTO"), QStringLiteral("30.71111111.1"));
    m.CmdValidaCuit_Click();
    EXPECT_EQ(m.gCodigo, QStringLiteral("211000001"));
    EXPECT_EQ(m.texto(i("CONTACTO")), QStringLiteral("Ferreteria Norte"));
    EXPECT_EQ(m.texto(i("CALLE")), QStringLiteral("Mitre 100"));
    // The box now holds plain digits, although dots were typed and the row on file has dashes.
    EXPECT_EQ(m.texto(i("NUMERO_DOCUMENTO")), QStringLiteral("30711111111"));
    EXPECT_EQ(m.texto(i("PROVINCIA")), QStringLiteral("21"));
    EXPECT_EQ(m.proceso, QStringLiteral("..."));

    // An invalid CUIT changes nothing but the status line.
    CliEventual invalido;
    // Only the check digit is wrong. For 3071111111 the weighted sum is 65, which leaves 10 when
    // divided by 11, and 11 less 10 gives 1, not 2.
    invalido.setTexto(i("NUMERO_DOCUMENTO"), QStringLiteral("30711111112"));
    invalido.setTexto(i("CONTACTO"), QStringLiteral("tecleado"));
    invalido.CmdValidaCuit_Click();
    EXPECT_EQ(invalido.proceso, QStringLiteral("El Cuit Informado no es válido!"));
    EXPECT_EQ(invalido.texto(i("CONTACTO")), QStringLiteral("tecleado"));
}

TEST_F(CliEventualTest, ObtainDataFromTheRegistryFillsTheFieldsAndAFailingQueryLeavesThem)
{
    TaxRegistryStandIn peer;
    // The registry exchange needs openssl for its preparation; without it the test is skipped, not
    // failed.
    if (!prepararPadron(peer))
        GTEST_SKIP() << "no openssl";
    peer.people = {personaPadron(QStringLiteral("30700000008"), QStringLiteral("Pinturas O'Brien SA"),
                                 QStringLiteral("Córdoba"),
                                 QStringLiteral("<datosRegimenGeneral><impuesto><idImpuesto>30</idImpuesto>"
                                                "</impuesto></datosRegimenGeneral>"))};
    CliEventual m;
    m.Cargar();
    m.setTexto(i("NUMERO_DOCUMENTO"), QStringLiteral("30-70000000-8"));
    m.CmdValidaCuit_Click();
    // The registry is asked with digits only, whatever punctuation was typed.
    EXPECT_EQ(peer.lastQueried, QStringLiteral("30700000008"));
    EXPECT_EQ(peer.lastRepresented, QStringLiteral("20123456786"));
    EXPECT_EQ(m.texto(i("CONTACTO")), QStringLiteral("Pinturas O'Brien SA"));
    EXPECT_EQ(m.texto(i("CALLE")), QStringLiteral("BELGRANO 55"));
    EXPECT_EQ(m.texto(i("LOCALIDAD")), QStringLiteral("CORDOBA"));
    EXPECT_EQ(m.texto(i("CPOSTAL")), QStringLiteral("5000"));
    // The registry answered with the name Córdoba, which was turned into the local code before it
    // reached the box.
    EXPECT_EQ(m.texto(i("PROVINCIA")), QStringLiteral("4"));
    EXPECT_EQ(m.texto(i("IVA")), QStringLiteral("1"));
    EXPECT_EQ(m.texto(i("DOCUMENTOTIPO")), QStringLiteral("1"));
    EXPECT_EQ(m.detalle[1], QStringLiteral("CORDOBA"));

    // Not in the registry: the message, and what was typed stays.
    CliEventual otro;
    otro.Cargar();
    otro.setTexto(i("NUMERO_DOCUMENTO"), QStringLiteral("30500000003"));
    otro.setTexto(i("CONTACTO"), QStringLiteral("tecleado"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("ARCA no pudo consultar el CUIT: No existe persona"));
    otro.CmdValidaCuit_Click();
    EXPECT_EQ(otro.texto(i("CONTACTO")), QStringLiteral("tecleado"));
    // The 1 that Cargar put there is still in place, so the failed query did not empty the other
    // boxes either.
    EXPECT_EQ(otro.texto(i("IVA")), QStringLiteral("1"));
    // The login is kept outside the form: the second query comes from another CliEventual object
    // and still needs no new one.
    EXPECT_EQ(peer.logins, 1) << "the ticket of the first query served the second";
}

} // namespace
} // namespace corvina::test
