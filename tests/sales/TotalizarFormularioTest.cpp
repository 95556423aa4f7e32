/*
 * Runs clsTotales::Totalizar on sales and purchase documents and checks both what reaches the
 * totals form and what comes back to the object. A recording form stands in for the real one: a
 * factory installed by the test builds it, and MostrarModal calls a lambda that plays the user in
 * the middle of Totalizar. The fixture follows that form through two slots, ultimo while it lives
 * and restos once it has been released, and forma() picks whichever applies. Tests that install no
 * factory get the windowless form the class falls back on. The user name and the factory are
 * process-wide, so the fixture resets them around the tests.
 */
#include "data/Sesion.h"
#include "platform/koranet/ValueFormats.h"
#include "pricing/clsTotales.h"
#include "sales/TotalesFixture.h"

#include <optional>

namespace corvina::test {
namespace {

using namespace corvina::pricing;

// A totals form that records what it is asked and lets the test play the user.
class FormularioPrueba : public FormularioTotalesContrato {
public:
    // vivo and restos are slots of the fixture, not of the form. The destructor writes through
    // them, so both must outlive the form.
    FormularioPrueba(std::function<void(FormularioPrueba&)> usuario, FormularioPrueba** vivo,
                     std::optional<FormularioPrueba>* restos)
        : m_usuario(std::move(usuario)), m_vivo(vivo), m_restos(restos)
    {
        // habilitado finds a field by its name in this list, so a field whose Enabled flag a test
        // wants to read has to be added here.
        for (const char* campo : {"PorcentDescuento", "ImpDescuento", "AlicIva", "AlicIvaRec", "AlicIva2"})
            txtFields.push_back({QString::fromLatin1(campo), QString(), true});
    }
    void MostrarModal() override
    {
        // Counted before the lambda runs, so the lambda can tell a first showing (mostrado == 1)
        // from a later one of the same form.
        ++mostrado;
        m_visible = true;
        // Calling an empty std::function throws, so a form without a user simply returns, as if
        // closed with nothing entered.
        if (m_usuario)
            m_usuario(*this);
    }
    void Descargar() override
    {
        // The count goes into the copy kept in restos, which is how a test can still read it once
        // the form is gone.
        ++descargado;
        FormularioTotalesContrato::Descargar();
    }
    void ObtieneTotales(QVariant& lerror) override
    {
        // lerror must arrive as false and is left untouched, so the caller goes on as after a
        // calculation without errors.
        ++totalesPedidos;
        EXPECT_EQ(lerror, QVariant(false));
    }
    // The destructor needs this to copy the dying form into restos.
    FormularioPrueba(const FormularioPrueba&) = default;
    // What the class released stays readable for the test.
    ~FormularioPrueba() override
    {
        // The form that ultimo names is the one that leaves a copy; a form already replaced by a
        // newer one dies without overwriting restos. A copy held in restos has a null m_vivo and
        // so skips this block when it is destroyed.
        if (m_vivo && *m_vivo == this) {
            *m_vivo = nullptr;
            // Copying works here because members and base are still whole while the destructor's
            // body runs. The copy would inherit the pointer to the slot of the live form, hence
            // the reset that follows.
            m_restos->emplace(*this);
            (*m_restos)->m_vivo = nullptr;
        }
    }
    // campo must be one of the names added in the constructor, since the index found is used
    // without a check.
    bool habilitado(const char* campo) const
    {
        return txtFields[static_cast<std::size_t>(IndiceCampo(QString::fromLatin1(campo)))].Enabled;
    }
    int mostrado = 0, descargado = 0, totalesPedidos = 0;

private:
    std::function<void(FormularioPrueba&)> m_usuario;
    // Points at the fixture's pointer rather than at a form, so the destructor can both compare
    // itself with the current form and null the slot.
    FormularioPrueba** m_vivo = nullptr;
    std::optional<FormularioPrueba>* m_restos = nullptr;
};

// Tests hold their clsTotales as a local, so a form it still keeps is destroyed at the end of the
// test body, while the slots its destructor writes to still exist.
class TotalizarFormularioTest : public BaseTotalesTest {
protected:
    void SetUp() override
    {
        BaseTotalesTest::SetUp();
        // The user decides which fields a sale enables, so a name left by another test would
        // change the results here.
        gUsuarioSistema.clear();
    }
    void TearDown() override
    {
        // The installed factory captured this fixture. Left in place, it would write into a
        // destroyed object when a later test made a form.
        setFabricaFormularioTotales({});
        gUsuarioSistema.clear();
        BaseTotalesTest::TearDown();
    }
    // Installs a test form that plays `usuario` when shown.
    void instalar(std::function<void(FormularioPrueba&)> usuario = {})
    {
        // usuario is captured by value because the factory runs later, inside Totalizar, when the
        // argument of instalar no longer exists.
        setFabricaFormularioTotales([this, usuario] {
            auto f = std::make_unique<FormularioPrueba>(usuario, &ultimo, &restos);
            // Set before the form is handed over, so forma() already works while the form is being
            // filled and shown.
            ultimo = f.get();
            return f;
        });
    }
    // The last form made, alive or as it was released.
    FormularioPrueba& forma() { return ultimo ? *ultimo : *restos; }
    // An other-concepts line of `importe`, taxed at the company rate.
    static TablaLineas conceptos(const char* importe)
    {
        // Column 1 carries the amount. Taxed at the 21 of the base fixture, a line of 200 gives 42
        // of VAT and a total of 242.
        TablaLineas o;
        o.agregar({{0, QStringLiteral("C")}, {1, QString::fromLatin1(importe)}, {3, QStringLiteral("4100")}});
        return o;
    }
    // Null before the first form and again after a release. forma() may be called once the
    // installed factory has made a form; before that restos is empty too.
    FormularioPrueba* ultimo = nullptr;
    std::optional<FormularioPrueba> restos;
};

// With SoloTotalizar the form is created and told which document and VAT condition it belongs to,
// but it gets neither amounts nor the YaPaso and TcCtrol marks, and it stays in FrmMvVTotales for
// the host.
TEST_F(TotalizarFormularioTest, TotallingOnlyKeepsTheFormWithTheContextOnly)
{
    clsTotales t;
    t.apTC = QStringLiteral("FC");
    t.apCpte = QStringLiteral("0001-00000001");
    TablaLineas s, a, o;
    OpcionesTotalizar op;
    op.SoloTotalizar = true;
    op.MuestraFormTotales = false;
    op.CondIVACliente = QStringLiteral("1");
    t.Totalizar(&s, &a, &o, op);
    EXPECT_TRUE(t.mTotal.isZero());
    EXPECT_EQ(t.mAlicIVA, QStringLiteral("0,00"));
    ASSERT_TRUE(t.FrmMvVTotales);
    const FormularioTotales& f = *t.FrmMvVTotales;
    EXPECT_EQ(f.apTC, QStringLiteral("FC"));
    EXPECT_EQ(f.apCpte, QStringLiteral("0001-00000001"));
    EXPECT_EQ(f.pCondicionIVA, QStringLiteral("1"));
    EXPECT_FALSE(f.YaPaso);
    EXPECT_TRUE(f.pTotal.isZero());
    EXPECT_TRUE(f.TcCtrol.isEmpty());
    EXPECT_FALSE(t.Aceptar) << "totalling only never sets Aceptar";
}

// The two null tables count as having no lines, so the amounts come from the single other-concepts
// line: 200 net, 42 of VAT, 242 in total. No one has to accept, as a form that is not displayed
// counts as accepted.
TEST_F(TotalizarFormularioTest, WithoutDisplayTheWindowlessFormGivesBackTheComputedDocument)
{
    clsTotales t;
    TablaLineas o = conceptos("200");
    OpcionesTotalizar op;
    op.MuestraFormTotales = false;
    op.Letra = QStringLiteral("A");
    t.Totalizar(nullptr, nullptr, &o, op);
    EXPECT_TRUE(t.Aceptar);
    EXPECT_EQ(t.mNetoGravado, m("200"));
    EXPECT_EQ(t.mImporteIVA, m("42"));
    EXPECT_EQ(t.mImporteNetoDelIVA1, m("200"));
    EXPECT_EQ(t.mAlicIVA, QStringLiteral("21,00"));
    EXPECT_EQ(t.mTotal, m("242")) << "the document's total, not an amount the form never set";
    EXPECT_EQ(t.mOtrosSinIVA, m("200"));
    EXPECT_TRUE(t.mSubtotal.isZero()) << "outputs of a form that computes nothing";
    EXPECT_TRUE(t.mTotalDebitos.isZero()) << "the empty box";
    EXPECT_TRUE(t.mTotalDescuentos.isZero());
    EXPECT_FALSE(t.mNoTrasladarDtoACosto);
    EXPECT_FALSE(t.FrmMvVTotales) << "released without being shown";
}

// 10.1234 at 21 per cent gives 2.125914 of VAT. Letter B, in either case, keeps 10.1234 and
// 2.1259; letter A rounds them to 10.12 and 2.13. The sum, 12.249314, becomes 12.25 for both
// letters.
TEST_F(TotalizarFormularioTest, LetterBHandsOverFourDecimalsOtherLettersTheProgramsDecimals)
{
    struct Caso {
        const char* letra;
        const char* neto;
        const char* iva;
    } casos[] = {{"b", "10.1234", "2.1259"}, {"B", "10.1234", "2.1259"}, {"A", "10.12", "2.13"}};
    for (const auto& c : casos) {
        clsTotales t;
        TablaLineas o = conceptos("10.1234");
        OpcionesTotalizar op;
        op.MuestraFormTotales = false;
        op.Letra = QString::fromLatin1(c.letra);
        t.Totalizar(nullptr, nullptr, &o, op);
        EXPECT_EQ(t.mNetoGravado, m(c.neto)) << c.letra;
        EXPECT_EQ(t.mImporteIVA, m(c.iva)) << c.letra;
        EXPECT_EQ(t.mTotal, m("12.25")) << c.letra << ": the total always with the program's decimals";
    }
}

TEST_F(TotalizarFormularioTest, ShownFormGetsTheDocumentAndACancelReadsNothingBack)
{
    // These checks run inside MostrarModal, so they see the form exactly as Totalizar filled it
    // and before anything is read back.
    instalar([](FormularioPrueba& f) {
        EXPECT_TRUE(f.YaPaso);
        EXPECT_EQ(f.TcCtrol, QStringLiteral("FC"));
        EXPECT_EQ(f.pTipoCpte, QStringLiteral("FC"));
        EXPECT_EQ(f.pModoPedido, 2);
        EXPECT_TRUE(f.PEnControladorFiscal);
        EXPECT_EQ(f.pParcial, m("200"));
        EXPECT_EQ(f.pNetoGravado1, m("200"));
        EXPECT_EQ(f.pImporteIVA, m("42"));
        EXPECT_EQ(f.pAlicIVA, QStringLiteral("21,00"));
        EXPECT_EQ(f.pAlicIVA2, QStringLiteral("0,00"));
        EXPECT_EQ(f.pDescuento, 12.34) << "12.345 with the program's two decimals, half to even";
        EXPECT_EQ(f.pCotizacion, m("1.5"));
        EXPECT_FALSE(f.pTieneTasaIVADiferencial);
        EXPECT_EQ(f.pTotalCobrarComanda, m("-5")) << "handed unchanged just before the display";
        EXPECT_EQ(f.pTotal, m("242")) << "a negative amount to collect does not replace the total";
        EXPECT_TRUE(f.m_totalesOcultos);
        f.pAcepto = false;
    });
    clsTotales t;
    t.mModoPedido = 2;
    t.PEnControladorFiscal = true;
    t.mDescuento = 12.345;
    t.mCotizacion = m("1.5");
    t.mTotalCobrarComanda = m("-5");
    t.mOcultarTotales = true;
    // A marker: the document's net is 200, so finding 99 after the cancelled call shows that the
    // form's amounts were not copied into the object.
    t.mNetoGravado = m("99");
    t.mTienePagos = true;
    TablaLineas o = conceptos("200");
    OpcionesTotalizar op;
    op.TcCtrol = QStringLiteral("FC");
    op.Letra = QStringLiteral("A");
    t.Totalizar(nullptr, nullptr, &o, op);
    // Proves that the lambda ran, without which none of its checks would have been made. The form
    // is already released here, so the values come from the copy in restos.
    EXPECT_EQ(forma().mostrado, 1);
    EXPECT_EQ(forma().descargado, 1);
    EXPECT_FALSE(t.Aceptar);
    EXPECT_EQ(t.mNetoGravado, m("99")) << "nothing read back";
    EXPECT_FALSE(t.mTienePagos) << "cleared at the start of a displayed call";
    EXPECT_FALSE(t.FrmMvVTotales);
}

TEST_F(TotalizarFormularioTest, AcceptedFormWithPaymentsStaysForTheHost)
{
    instalar([](FormularioPrueba& f) {
        EXPECT_EQ(f.pTotal, m("50")) << "a positive amount to collect is the total to pay";
        f.pAcepto = true;
        // True on the first showing and false on the second, so one lambda serves both calls: the
        // first leaves a form with payments, the second a form without them.
        f.pCargoMediosDePago = f.mostrado == 1;
        f.pImprimirRecibo = true;
        // Typed with a decimal comma; it must come back as the amount 150.5.
        f.setTextoCaja(CajaTotales::Cobrado, QStringLiteral("150,5"));
        f.setTextoCaja(CajaTotales::Debitos, QStringLiteral("242"));
        f.m_noPasarACosto = 2;
        f.scCuotas = 3;
        f.pPercepcionIBrutos = m("1.005");
        f.pSubtotal = m("1.2345");
        f.MpNombreTarjeta = QStringLiteral("VISA");
        // Exactly halfway between 241.99 and 242.00, so rounding half to even gives 242.00.
        f.pTotal = m("241.995");
    });
    clsTotales t;
    t.mTotalCobrarComanda = m("50");
    TablaLineas o = conceptos("200");
    OpcionesTotalizar op;
    op.Letra = QStringLiteral("A");
    t.Totalizar(nullptr, nullptr, &o, op);
    EXPECT_TRUE(t.Aceptar);
    EXPECT_TRUE(t.mTienePagos);
    EXPECT_TRUE(t.mImprimirRecibo);
    EXPECT_EQ(t.mTotalCobrado, m("150.5"));
    EXPECT_EQ(t.mTotalDebitos, m("242"));
    EXPECT_TRUE(t.mNoTrasladarDtoACosto) << "a grayed box counts as ticked";
    EXPECT_EQ(t.scCuotas, 3);
    EXPECT_EQ(t.mPercepcionIBrutos, m("1")) << "1.005 to two decimals, half to even";
    EXPECT_EQ(t.mSubtotal, m("1.23"));
    EXPECT_EQ(t.mTotal, m("242"));
    EXPECT_EQ(t.MpNombreTarjeta, QStringLiteral("VISA"));
    EXPECT_EQ(forma().TextoCaja(CajaTotales::Descuentos), QStringLiteral("0")) << "an empty box is set to 0";
    ASSERT_TRUE(t.FrmMvVTotales) << "the form holding the payments stays";
    // The destructor nulls ultimo, so this equality shows that the form is alive as well as being
    // the one the factory made.
    EXPECT_EQ(t.FrmMvVTotales.get(), ultimo);
    EXPECT_FALSE(forma().m_visible) << "hidden";
    EXPECT_EQ(forma().descargado, 0);

    // The next call reuses the kept form and starts without payments.
    t.Totalizar(nullptr, nullptr, &o, op);
    // The counter belongs to the form, so a value of 2 proves that the same object was shown
    // again; a new form would stand at 1. With no payments reported this time, it is released.
    EXPECT_EQ(forma().mostrado, 2);
    EXPECT_FALSE(t.mTienePagos);
    EXPECT_FALSE(t.FrmMvVTotales);
}

// The display is left on in the options, yet TotalizaTarjeta bypasses it: the total of 242 (200
// plus 42 of VAT) also becomes the amount to collect, and the document is accepted.
TEST_F(TotalizarFormularioTest, CardTotalIsAcceptedWithoutShowingTheForm)
{
    instalar();
    clsTotales t;
    TablaLineas o = conceptos("200");
    OpcionesTotalizar op;
    op.TotalizaTarjeta = true;
    t.Totalizar(nullptr, nullptr, &o, op);
    EXPECT_EQ(forma().mostrado, 0);
    EXPECT_TRUE(t.Aceptar);
    EXPECT_EQ(t.mTotalCobrarComanda, m("242"));
    EXPECT_EQ(t.mTotal, m("242"));
    EXPECT_EQ(t.mNetoGravado, m("200"));
}

TEST_F(TotalizarFormularioTest, SalesUserChangesDiscountsAndRatesOnlyWithTheRight)
{
    // Covers the right granted, denied and null; the cases below add a user with no row and an
    // empty user name. Just the value 1 enables the fields.
    base.exec(QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, V_Descuentos) VALUES ('ana', 1), ('beto', 0), "
                             "('ciro', NULL)"));
    struct Caso {
        const char* usuario;
        bool habilitado;
    } casos[] = {{"ana", true}, {"beto", false}, {"ciro", false}, {"nadie", false}, {"", false}};
    for (const auto& c : casos) {
        bool visto = false;
        // Capturing by reference works because the lambda is called within Totalizar, while visto
        // and c still exist. The factory outlives the round, but the next instalar or TearDown
        // replaces it.
        instalar([&](FormularioPrueba& f) {
            visto = true;
            for (const char* campo :
                 {"PorcentDescuento", "ImpDescuento", "AlicIva", "AlicIvaRec", "AlicIva2"})
                EXPECT_EQ(f.habilitado(campo), c.habilitado) << c.usuario << " " << campo;
        });
        gUsuarioSistema = QString::fromLatin1(c.usuario);
        clsTotales t;
        TablaLineas o = conceptos("100");
        OpcionesTotalizar op;
        t.Totalizar(nullptr, nullptr, &o, op);
        EXPECT_TRUE(visto) << c.usuario;
    }
}

TEST_F(TotalizarFormularioTest, ModifiedPurchaseWithEmptyLinesTakesTheVatBook)
{
    // The apostrophe in the supplier's code is doubled for SQL here and plain in mProveedor below,
    // so the lookup has to quote the code itself to find the row.
    base.exec(QStringLiteral(
        "INSERT INTO libroivacompras (cuenta, tc, sucursal, numero, letra, LIVA_TOTAL, liva_impnetograv, "
        "LIVA_ImpNetoNGrav, Liva_AlicIva, Liva_AlicIva2, Liva_AlicIva3, Liva_AlicIvaRec, Liva_ImpIva, "
        "Liva_ImpIva2, Liva_ImpIva3, Liva_ImpIvaRec, Liva_Exento, Liva_Ret_IBtos, Liva_Ret_Perc) VALUES "
        "('P''1', 'FC', '0001', '00000007', 'A', 1, 1000, 50, 21, 10.5, 0, 0, 210, 0, 0, 0, 12.5, 30, 0)"));
    bool visto = false;
    instalar([&](FormularioPrueba& f) {
        visto = true;
        EXPECT_EQ(f.pNetoGravado, m("1000"));
        EXPECT_EQ(f.pNetoNoGravado, m("50"));
        EXPECT_EQ(f.pImporteIVA, m("210"));
        EXPECT_EQ(f.pImpuestoInterno, m("12.5")) << "the book's exempt amount";
        // The rates of a purchase taken from the book keep their plain text, "10.5" and "21",
        // unlike the "21,00" that a sale shows.
        EXPECT_EQ(f.pAlicIVA2, QStringLiteral("10.5")) << "the book's rate text";
        EXPECT_EQ(f.pAlicIVA, QStringLiteral("21")) << "the purchase's rate, as a number's text";
        // Asked for as "AlicIVA" while the field was added as "AlicIva", so this also depends on a
        // lookup that ignores case.
        EXPECT_EQ(f.txtFields[static_cast<std::size_t>(f.IndiceCampo(QStringLiteral("AlicIVA")))].Text,
                  QStringLiteral("21"));
        EXPECT_TRUE(f.pTotalManual);
        // The book's row holds 30 in Liva_Ret_IBtos; the form gets the 7 set in mPercepcionIBrutos
        // instead.
        EXPECT_EQ(f.pPercepcionIBrutos, m("7")) << "a purchase hands over the perceptions its host states";
        // The user name is empty here, which on a sale would leave this field disabled.
        EXPECT_TRUE(f.habilitado("PorcentDescuento")) << "rights are not looked at for purchases";
        f.pAcepto = true;
    });
    clsTotales t;
    t.mEsProveedores = true;
    t.mEsModificacion = true;
    // Supplier, type, branch, number and letter together identify the row, so changing the number
    // alone is enough for the second half of the test to miss it.
    t.mProveedor = QStringLiteral("P'1");
    t.mTc = QStringLiteral("FC");
    t.mSucursal = QStringLiteral("0001");
    t.mNumero = QStringLiteral("00000007");
    t.mLetra = QStringLiteral("A");
    t.mPercepcionIBrutos = m("7");
    OpcionesTotalizar op;
    op.Letra = QStringLiteral("A");
    t.Totalizar(nullptr, nullptr, nullptr, op);
    EXPECT_TRUE(visto);
    EXPECT_TRUE(op.Totalmanual) << "the caller's flag takes the book's";
    EXPECT_EQ(t.mTotal, m("1069.5")) << "1000 + 50 + 7 + 12.5: the book's VAT stays out of the grand total";

    // No row for the document: the lines' amounts and the caller's flag stay.
    t.mNumero = QStringLiteral("00000008");
    visto = false;
    instalar([&](FormularioPrueba& f) {
        visto = true;
        // The same object is used again, so zero also shows that the 1000 read from the book in
        // the first call did not linger.
        EXPECT_TRUE(f.pNetoGravado.isZero());
        EXPECT_FALSE(f.pTotalManual);
    });
    OpcionesTotalizar sinFila;
    t.Totalizar(nullptr, nullptr, nullptr, sinFila);
    EXPECT_TRUE(visto);
    EXPECT_FALSE(sinFila.Totalmanual);
}

TEST_F(TotalizarFormularioTest, NullInTheVatBookGoesToTheOperatorDialogAndAbortLeavesTheFormAlone)
{
    base.exec(
        QStringLiteral("INSERT INTO libroivacompras (cuenta, tc, sucursal, numero, letra, Liva_AlicIva) "
                       "VALUES ('P1', 'FC', '1', '1', 'A', NULL)"));
    instalar();
    // Queued before the call because the dialog comes up inside Totalizar and needs its answer
    // there.
    dialogos->expectMessage(3, QStringLiteral("Null"));
    clsTotales t;
    t.mEsProveedores = t.mEsModificacion = true;
    t.mProveedor = QStringLiteral("P1");
    t.mTc = QStringLiteral("FC");
    t.mSucursal = t.mNumero = QStringLiteral("1");
    t.mLetra = QStringLiteral("A");
    OpcionesTotalizar op;
    t.Totalizar(nullptr, nullptr, nullptr, op);
    EXPECT_EQ(forma().mostrado, 0);
    EXPECT_TRUE(t.FrmMvVTotales) << "leaving through the dialog neither hides nor releases the form";
}

// A final total other than zero makes the typed amounts win, rounded to two decimals: 82.6446 to
// 82.64 and 17.3554 to 17.36. With a final total of 0 the other typed amounts are ignored and the
// line of 200 gives its 42 of VAT.
TEST_F(TotalizarFormularioTest, ManualPurchaseTotalsReplaceTheLines)
{
    struct Caso {
        double final;
        const char* neto;
        const char* iva;
        const char* iva2;
    } casos[] = {{100, "82.64", "17.36", "5.25"}, {0, "200", "42", "0"}};
    for (const auto& c : casos) {
        clsTotales t;
        t.mEsProveedores = true;
        t.ia_TotFinal = c.final;
        t.ia_TotNetoGravado = 82.6446;
        t.ia_TotIVA21 = 17.3554;
        t.ia_TotIVA105 = 5.25;
        TablaLineas o = conceptos("200");
        OpcionesTotalizar op;
        op.MuestraFormTotales = false;
        op.Totalmanual = true;
        op.Letra = QStringLiteral("A");
        t.Totalizar(nullptr, nullptr, &o, op);
        EXPECT_TRUE(op.Totalmanual);
        EXPECT_EQ(t.mNetoGravado, m(c.neto)) << c.final;
        EXPECT_EQ(t.mImporteIVA, m(c.iva)) << c.final;
        EXPECT_EQ(t.mImporteIVA2, m(c.iva2)) << c.final;
    }
}

TEST_F(TotalizarFormularioTest, PurchaseConditionDiscountsReachTheForm)
{
    fila(QStringLiteral("UsaMultiplesDescuentosCompras"), QStringLiteral("SI"));
    // The condition is stored as FmtCodigo makes it from "3" with width 4, while the call passes a
    // bare "3", so the code has to be brought to the stored form before the search.
    base.exec(
        QStringLiteral("INSERT INTO C_PROVEEDORES_CCOMPRA (IDPROVEEDOR, IDCOND_CPRA_VTA, PorDto1, PorDto2, "
                       "PorDto3, PorDto4, PorDto5) VALUES ('P''1', %1, 10, 5.5, 0, 0, 1.23456)")
            .arg(texto(FmtCodigo(QStringLiteral("3"), 4))));
    struct Caso {
        const char* proveedor;
        const char* condicion;
        double dto1, dto5;
    } casos[] = {{"P'1", "3", 10, 1.2346}, {"NOENVIADO", "3", 0, 0}, {"P'1", " ", 0, 0}, {"P'1", "9", 0, 0}};
    // The match yields 10 and 1.23456 rounded to four decimals, 1.2346. The supplier NOENVIADO, a
    // blank condition and a condition without a row leave the discounts at zero.
    for (const auto& c : casos) {
        instalar();
        clsTotales t;
        t.mEsProveedores = true;
        OpcionesTotalizar op;
        op.MuestraFormTotales = false;
        op.Proveedor = QString::fromLatin1(c.proveedor);
        op.CondicionCpra = QString::fromLatin1(c.condicion);
        t.Totalizar(nullptr, nullptr, nullptr, op);
        // The form is asked for its totals once in all four cases, with or without discounts, even
        // though it is not shown.
        EXPECT_EQ(forma().totalesPedidos, 1);
        EXPECT_DOUBLE_EQ(forma().PorcMDescuento1, c.dto1) << c.proveedor << c.condicion;
        EXPECT_DOUBLE_EQ(forma().PorcMDescuento5, c.dto5) << c.proveedor << c.condicion;
        EXPECT_DOUBLE_EQ(t.MPorcMDescuento1, c.dto1) << "read back";
    }
}

TEST_F(TotalizarFormularioTest, WindowlessFormShownEndsWithoutAcceptingAndIsReleased)
{
    // What an unattended run gets: nothing waits for a person, nothing counts as accepted.
    clsTotales t;
    // As in the cancelled case, 99 is a marker that would be overwritten by 200 if the form were
    // read back. The display stays on and no factory is installed, so the windowless form itself
    // is told to show.
    t.mNetoGravado = m("99");
    TablaLineas o = conceptos("200");
    OpcionesTotalizar op;
    t.Totalizar(nullptr, nullptr, &o, op);
    EXPECT_FALSE(t.Aceptar);
    EXPECT_EQ(t.mNetoGravado, m("99"));
    EXPECT_FALSE(t.FrmMvVTotales);
}

// A matching row with a discount of 10 exists, but UsaMultiplesDescuentosCompras is not set, so
// the discount stays at 0 while the totals are still asked for.
TEST_F(TotalizarFormularioTest, PurchaseDiscountsNeedTheMultipleDiscountsSetting)
{
    base.exec(QStringLiteral("INSERT INTO C_PROVEEDORES_CCOMPRA (IDPROVEEDOR, IDCOND_CPRA_VTA, PorDto1) "
                             "VALUES ('P1', %1, 10)")
                  .arg(texto(FmtCodigo(QStringLiteral("3"), 4))));
    instalar();
    clsTotales t;
    t.mEsProveedores = true;
    OpcionesTotalizar op;
    op.MuestraFormTotales = false;
    op.Proveedor = QStringLiteral("P1");
    op.CondicionCpra = QStringLiteral("3");
    t.Totalizar(nullptr, nullptr, nullptr, op);
    EXPECT_EQ(forma().totalesPedidos, 1);
    EXPECT_EQ(forma().PorcMDescuento1, 0);
}

} // namespace
} // namespace corvina::test
