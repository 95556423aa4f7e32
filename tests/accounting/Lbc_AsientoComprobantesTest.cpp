// Voucher books, letters and duplicates; subdiary checks.
#include "accounting/AsientoFixture.h"
#include "common/DisposicionCodigo.h"
#include "masterdata/NivelesCuentas.h"

namespace corvina::test {
namespace {

// Starts each test with two voucher types of subdiary VT and one registered FC voucher, which the
// duplicate and line searches below are expected to find.
class ComprobantesTest : public AsientoTest {
protected:
    void SetUp() override
    {
        AsientoTest::SetUp();
        base.exec(
            QStringLiteral("INSERT INTO MA_SUBDIARIOSCOMPROBANTES (SUBDIARIO, TC) VALUES ('VT', 'FC')"));
        base.exec(
            QStringLiteral("INSERT INTO MA_SUBDIARIOSCOMPROBANTES (SUBDIARIO, TC) VALUES ('VT', 'FA')"));
        // The two types differ in ModificaNumeracion: a duplicate FC is refused outright, while a
        // duplicate FA, with 'falso', is offered the next number.
        base.exec(QStringLiteral(
            "INSERT INTO TA_COMPROBANTES (CODIGO, Letras, ModificaNumeracion) VALUES ('FC', 'A', '')"));
        base.exec(QStringLiteral(
            "INSERT INTO TA_COMPROBANTES (CODIGO, Letras, ModificaNumeracion) VALUES ('FA', 'A', 'falso')"));
        // FC 0001-00000100A in entry 3-57 of subdiary VT, account 1101, on 10/03/2024.
        linea(2024, 3, 57, QStringLiteral("2024-03-10"), QStringLiteral("VT"), QStringLiteral("D"),
              QStringLiteral("1101"), QStringLiteral("10"), QStringLiteral("FC"), 1, 100);
    }
};

// The books' voucher type and business unit stored in each of the family's layouts.
class ComprobantesDisposiciones : public ComprobantesTest,
                                  public ::testing::WithParamInterface<Disposicion> {};

// The voucher number comes back as the book holds it, padded but not advanced: branch 3 and last
// number 1520 give "0003" and "00001520". An unknown type clears all outputs and sets the book to
// 0, whereas a letter that is refused leaves everything as it came.
TEST_P(ComprobantesDisposiciones, BookDataByTypeLetterAndBusinessUnit)
{
    // Inserts one book with its type and unit written as the layout under test stores them. The
    // type takes marker %5 because it is filled last, although its column comes first.
    const auto libro = [&](const QString& unidad, int talonario, const QString& aSuc, const QString& aNro) {
        base.exec(
            QStringLiteral("INSERT INTO V_TA_CPTE (CODIGO, UNEGOCIO, TALONARIO, A_SUC_DEFAULT, A_ULTIMO_NRO) "
                           "VALUES (%5, %1, %2, %3, %4)")
                .arg(q(guardado(unidad, 4, GetParam())))
                .arg(talonario)
                .arg(aSuc, aNro, q(guardado(QStringLiteral("FC"), 4, GetParam()))));
    };
    // Book 2 goes in before book 1, so a search that took the first row inserted instead of the
    // lowest book would fail the first case.
    libro(QStringLiteral("   1"), 2, QStringLiteral("5"), QStringLiteral("99"));
    libro(QStringLiteral("   1"), 1, QStringLiteral("3"), QStringLiteral("1520"));
    libro(QStringLiteral("   2"), 7, QStringLiteral("9"), QStringLiteral("12"));
    // `letra` is what the call receives and `l` what it must leave there. The B case finds book 1,
    // whose B columns were not filled, and so expects zeros in full width rather than empty text.
    const struct {
        const char* name;
        QString tc, letra, unidad;
        QString suc, nro, l;
        int talonario;
    } cases[] = {
        {"lowest book of any unit", "FC", "A", "", "0003", "00001520", "A", 1},
        {"lower-case letter", "FC", "a", "", "0003", "00001520", "a", 1},
        {"book of the unit", "FC", "A", "2", "0009", "00000012", "A", 7},
        {"unit without a book falls back", "FC", "A", "5", "0003", "00001520", "A", 1},
        {"empty columns", "FC", "B", "", "0000", "00000000", "B", 1},
        {"type without a book", "ND", "A", "", "", "", "", 0},
        {"letter outside the list", "FC", "Z", "", "s", "n", "Z", 42},
        {"letter with a leading blank", "FC", " A", "", "s", "n", " A", 42},
        {"no letter", "FC", "", "", "s", "n", "", 42},
    };
    Lbc_Asiento a;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 42 matches none of the books and is not 0, so a call that leaves the global alone can be
        // told from one that sets or clears it.
        gTalonario = 42;
        QString suc = QStringLiteral("s"), nro = QStringLiteral("n"), l = c.letra;
        a.DatosComprobante(c.tc, suc, nro, l, c.unidad);
        EXPECT_EQ(suc, c.suc);
        EXPECT_EQ(nro, c.nro);
        EXPECT_EQ(l, c.l);
        EXPECT_EQ(gTalonario, c.talonario);
    }
    // A run of letters passes the letter test but names no column: the error dialog says so.
    dialogos->expectMessage(AnswerAbort, QStringLiteral("BC_SUC_DEFAULT"));
    // After Abort the branch must still hold its marker, so the failed read may not leave a
    // half-written result.
    QString suc = QStringLiteral("s"), nro = QStringLiteral("n"), l = QStringLiteral("BC");
    a.DatosComprobante(QStringLiteral("FC"), suc, nro, l);
    EXPECT_EQ(suc, QStringLiteral("s"));
}

INSTANTIATE_TEST_SUITE_P(Layouts, ComprobantesDisposiciones, todasLasDisposiciones(), nombreDisposicion);

// The letter depends on two conditions. With the company at 1, customers 3 and 4 get B and the
// others tried, even an empty one, get A; with the company at 6, customer 3 gets C instead of B.
TEST_F(ComprobantesTest, InvoiceLetterByTheCompanyAndCustomerConditions)
{
    Lbc_Asiento a;
    EXPECT_EQ(a.DeterminaLetra(QStringLiteral("1")), QStringLiteral("Z")); // no CONDIVA row
    fila(QStringLiteral("CONDIVA"), QStringLiteral("1"));
    const struct {
        QString cliente, letra;
    } cases[] = {{"3", "B"}, {"4", "B"}, {"2", "A"}, {"1", "A"}, {"", "A"}, {"0", "A"}};
    for (const auto& c : cases)
        EXPECT_EQ(a.DeterminaLetra(c.cliente), c.letra) << c.cliente.toStdString();
    // The same object is asked again after the row changes, so the company's condition must not be
    // kept from an earlier call.
    base.exec(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = '6' WHERE CLAVE = 'CONDIVA'"));
    EXPECT_EQ(a.DeterminaLetra(QStringLiteral("3")), QStringLiteral("C"));
}

// Follows one voucher through ValidaComprobante: a free number leaves the caller's values alone,
// while a held one fills in the month, entry, date and period of the line that holds it.
TEST_F(ComprobantesTest, HeldVoucherIsReportedWithItsEntry)
{
    Lbc_Asiento a;
    struct Salida {
        bool result;
        QString numero, mensaje, mes, asiento, fecha, periodo;
    };
    // Outputs start as "-" so that an untouched one shows. Number and date go both ways: they
    // start with the caller's value and may be overwritten, which is why the lambda works on a
    // copy.
    const auto validar = [&](const QString& tc, const QString& numero, const QString& fecha,
                             const QString& cuenta) {
        Salida s{false,
                 numero,
                 QStringLiteral("-"),
                 QStringLiteral("-"),
                 QStringLiteral("-"),
                 fecha,
                 QStringLiteral("-")};
        s.result = a.ValidaComprobante(tc, QStringLiteral("0001"), s.numero, QStringLiteral("A"), s.mensaje,
                                       &s.mes, &s.asiento, &s.fecha, cuenta, &s.periodo);
        return s;
    };
    // The subdiary on the second line is the TIPO_REG of the line found, here VT.
    const QString registrado =
        QStringLiteral("Comprobante registrado en el Asiento 3-57\r\n Para el subdiario: VT");

    // Number 101 differs from the registered 100 only in its last digit, so this also shows that
    // the number itself is compared.
    Salida libre =
        validar(QStringLiteral("FC"), QStringLiteral("00000101"), QStringLiteral("10/03/2024"), QString());
    EXPECT_TRUE(libre.result);
    EXPECT_EQ(libre.numero, QStringLiteral("00000101"));
    EXPECT_EQ(libre.mensaje, QStringLiteral("-"));
    EXPECT_EQ(libre.fecha, QStringLiteral("10/03/2024"));

    // A matching date, one a day later and no date at all must lead to the same entry. The date
    // cannot be used to get round a duplicate, and on return it is the registered 10/03/2024, not
    // the 11/03/2024 passed in.
    for (const QString& fecha : {QStringLiteral("10/03/2024"), QStringLiteral("11/03/2024"), QString()}) {
        SCOPED_TRACE(fecha.toStdString());
        Salida s = validar(QStringLiteral("FC"), QStringLiteral("00000100"), fecha, QString());
        EXPECT_FALSE(s.result);
        EXPECT_EQ(s.mensaje, registrado);
        EXPECT_EQ(s.mes, QStringLiteral("3"));
        EXPECT_EQ(s.asiento, QStringLiteral("57"));
        EXPECT_EQ(s.periodo, QStringLiteral("2024"));
        EXPECT_EQ(s.fecha, QStringLiteral("10/03/2024"));
        EXPECT_EQ(s.numero, QStringLiteral("00000100"));
    }
    // Another account's lines do not count, in any search.
    EXPECT_TRUE(validar(QStringLiteral("FC"), QStringLiteral("100"), QStringLiteral("10/03/2024"),
                        QStringLiteral("2101"))
                    .result);
    // Held only in another subdiary: the third search finds it; no register type, no second line.
    linea(2024, 4, 8, QStringLiteral("2024-04-02"), QString(), QStringLiteral("D"), QStringLiteral("1101"),
          QStringLiteral("1"), QStringLiteral("FC"), 1, 300);
    // The number is passed without leading zeros and still meets the stored 300.
    Salida otro = validar(QStringLiteral("FC"), QStringLiteral("300"), QString(), QString());
    EXPECT_FALSE(otro.result);
    EXPECT_EQ(otro.mensaje, QStringLiteral("Comprobante registrado en el Asiento 4-8"));
    // A quote in a caller's value is a value, not SQL. (In the number, as on the server, such a
    // value fails its conversion to the int column; a text column shows it finds no line.)
    EXPECT_TRUE(
        validar(QStringLiteral("FC"), QStringLiteral("100"), QString(), QStringLiteral("1101' OR '1'='1"))
            .result);
}

// Each Yes makes the check start again with the offered number, so the dialogs continue until a
// number is free or the user says No. On No, the number stays at the level where it was refused.
TEST_F(ComprobantesTest, DuplicateOfARenumberingTypeOffersTheNextNumbers)
{
    // Puts FA 100 and 101 into entries 160 and 161, which makes 102 the first free number.
    for (int nro : {100, 101})
        linea(2024, 3, 60 + nro, QStringLiteral("2024-03-10"), QStringLiteral("VT"), QStringLiteral("D"),
              QStringLiteral("1101"), QStringLiteral("10"), QStringLiteral("FA"), 1, nro);
    Lbc_Asiento a;
    const QString oferta = QStringLiteral("El Comprobante Duplicado, el nuevo numero es: 0001-00000");
    // From 100, Yes moves to 101, which is taken too; a second Yes moves to 102, which is free, so
    // the call succeeds and the message keeps its "-". A number taken from an offer comes back
    // without padding ("102"), while a No at the first dialog returns "00000100" as it was passed.
    const struct {
        const char* name;
        std::vector<int> respuestas;
        bool result;
        QString numero, mensaje;
    } cases[] = {
        {"yes, yes: the third number is free", {AnswerYes, AnswerYes}, true, "102", "-"},
        {"yes, no: the number the second level received",
         {AnswerYes, AnswerNo},
         false,
         "101",
         "Comprobante duplicado"},
        {"no: the number as it came", {AnswerNo}, false, "00000100", "Comprobante duplicado"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One dialog is expected per answer, each offering the next number: first 0001-00000101A,
        // then 0001-00000102A.
        int siguiente = 101;
        for (int r : c.respuestas)
            dialogos->expectMessage(r, oferta + QString::number(siguiente++) + QLatin1Char('A'));
        QString numero = QStringLiteral("00000100"), mensaje = QStringLiteral("-");
        EXPECT_EQ(a.ValidaComprobante(QStringLiteral("FA"), QStringLiteral("0001"), numero,
                                      QStringLiteral("A"), mensaje),
                  c.result);
        EXPECT_EQ(numero, c.numero);
        EXPECT_EQ(mensaje, c.mensaje);
        EXPECT_EQ(dialogos->prompts().back().title, QStringLiteral("Atencion"));
        EXPECT_EQ(dialogos->prompts().back().style, MsgStyle::YesNo | MsgStyle::Exclamation);
    }
}

// Some types are decided by their code alone; the rest are decided by the numbering columns of
// their letters in TA_COMPROBANTES.
TEST_F(ComprobantesTest, EntryVoucherByListOrByItsLettersNumbering)
{
    // One row per rule: REC has only zeros and counts as an entry voucher; NUM starts at 5 and
    // does not; AB does although its A counter is 7, since its B columns are zero; VAC has only
    // blank letters and does not.
    base.exec(QStringLiteral(
        "INSERT INTO TA_COMPROBANTES (CODIGO, Letras, A_ULTIMO_NRO, A_NRO_DESDE, A_NRO_HASTA, "
        "B_ULTIMO_NRO, B_NRO_DESDE, B_NRO_HASTA) VALUES ('REC', 'A', 0, 0, 0, 0, 0, 0), "
        "('NUM', 'A', 0, 5, 0, 0, 0, 0), ('AB', 'AB', 7, 0, 0, 0, 0, 0), ('VAC', '  ', 0, 0, 0, 0, "
        "0, 0), ('NUL', 'A', NULL, 0, 0, 0, 0, 0)"));
    // With zeros FC looks just like REC, so the false expected for "FC" must come from its code. "
    // FC" with a leading blank misses that code test, is judged by this row and gives true.
    base.exec(QStringLiteral(
        "UPDATE TA_COMPROBANTES SET A_ULTIMO_NRO = 0, A_NRO_DESDE = 0, A_NRO_HASTA = 0 WHERE CODIGO = 'FC'"));
    Lbc_Asiento a;
    const struct {
        QString tc;
        bool expected;
    } cases[] = {{"fcc", true},  {"NCCP", true}, {"FC", false},  {"pgfp", false}, {"REC", true},
                 {"NUM", false}, {"AB", true},   {"VAC", false}, {"XYZ", false},  {" FC", true}};
    for (const auto& c : cases)
        EXPECT_EQ(a.ComprobanteEntrada(c.tc), c.expected) << c.tc.toStdString();
    // A NULL counter is not read as zero: it raises the error dialog, and after Ignore the answer
    // is false.
    dialogos->expectMessage(AnswerIgnore, QStringLiteral("Null"));
    EXPECT_FALSE(a.ComprobanteEntrada(QStringLiteral("NUL")));
}

// Compares the search by voucher and entry with the one by voucher alone, and checks which filters
// apply in each.
TEST_F(ComprobantesTest, VoucherLinesAreHandedToTheCaller)
{
    // Second line of the same voucher and entry, on the credit side.
    linea(2024, 3, 57, QStringLiteral("2024-03-10"), QStringLiteral("VT"), QStringLiteral("H"),
          QStringLiteral("2101"), QStringLiteral("10"), QStringLiteral("FC"), 1, 100);
    // Same voucher and entry number a year earlier, but marked as a summary line; the last
    // argument sets ESRESUMEN.
    linea(2023, 3, 57, QStringLiteral("2023-03-10"), QStringLiteral("VT"), QStringLiteral("D"),
          QStringLiteral("1101"), QStringLiteral("10"), QStringLiteral("FC"), 1, 100, QStringLiteral("A"), 1);
    Lbc_Asiento a;
    ado::Recordset lineas;
    EXPECT_TRUE(a.ExisteEnMVAsientos2(QStringLiteral(" FC "), QStringLiteral("1"), QStringLiteral("100"),
                                      QStringLiteral("A"), ado::Value(), QStringLiteral(" 57 "),
                                      QStringLiteral("3"), QStringLiteral("1999"), std::nullopt, &lineas));
    EXPECT_EQ(lineas.recordCount(), 2); // the summary line is left out; the period is not compared
    // Once a header account is given, the period does count: P01 is found in 2024 but not in 2023,
    // although the call above matched with 1999. Blanks around the account are dropped.
    EXPECT_TRUE(a.ExisteEnMVAsientos2(QStringLiteral("FC"), QStringLiteral("1"), QStringLiteral("100"),
                                      QStringLiteral("A"), ado::Value(), QStringLiteral("57"),
                                      QStringLiteral("3"), QStringLiteral("2024"),
                                      ado::Value(QStringLiteral(" P01 "))));
    EXPECT_FALSE(a.ExisteEnMVAsientos2(QStringLiteral("FC"), QStringLiteral("1"), QStringLiteral("100"),
                                       QStringLiteral("A"), ado::Value(), QStringLiteral("57"),
                                       QStringLiteral("3"), QStringLiteral("2023"),
                                       ado::Value(QStringLiteral("P01"))));
    // The search by voucher alone keeps the summary line, hence three lines instead of two.
    EXPECT_TRUE(a.ExisteEnMVAsientos(QStringLiteral("FC"), QStringLiteral("1"), QStringLiteral("100"),
                                     QStringLiteral("A"), std::nullopt, &lineas));
    EXPECT_EQ(lineas.recordCount(), 3);
    EXPECT_FALSE(a.ExisteEnMVAsientos(QStringLiteral("FC"), QStringLiteral("1"), QStringLiteral("100"),
                                      QStringLiteral("A"), ado::Value(QStringLiteral("P02"))));

    // An entry that is not a plain number raises the error dialog, and after Abort the answer is
    // false.
    dialogos->expectMessage(AnswerAbort, QStringLiteral("número de asiento"));
    EXPECT_FALSE(a.ExisteEnMVAsientos2(QStringLiteral("FC"), QStringLiteral("1"), QStringLiteral("100"),
                                       QStringLiteral("A"), ado::Value(), QStringLiteral("57 OR 1=1"),
                                       QStringLiteral("3"), QString()));
}

// Covers the date ranges already summarised for a subdiary, its permitted voucher types, and the
// question whether a summary entry was reversed.
TEST_F(ComprobantesTest, SubdiaryDatesTypesAndSummaryEntries)
{
    // Only row 125 closes any dates: 126 is annulled, 127 belongs to period 2023 although its
    // dates lie in April 2024, and 128 has no end date. Each of these three would wrongly close a
    // date below if its condition were dropped.
    base.exec(QStringLiteral(
        "INSERT INTO MV_CONTROL_AS_RES (SUBDIARIO, PERIODO, ID, Fecha_Desde, Fecha_Hasta, Anulado) VALUES "
        "('VT', 2024, 125, '2024-03-01T00:00:00', '2024-03-31T00:00:00', 0), "
        "('VT', 2024, 126, '2024-05-01T00:00:00', '2024-05-31T00:00:00', 1), "
        "('VT', 2023, 127, '2024-04-01T00:00:00', '2024-04-30T00:00:00', 0), "
        "('VT', 2024, 128, '2024-06-01T00:00:00', NULL, 0)"));
    Lbc_Asiento a;
    // Both ends of the range are closed, so 01/03 and 31/03 are refused while 28/02 and 01/04 are
    // open. The last case uses a date inside the range with another subdiary.
    const struct {
        QString fecha, subdiario;
        bool abierta;
    } fechas[] = {
        {"01/03/2024", "VT", false}, {"15/03/2024", " VT ", false}, {"31/03/2024", "VT", false},
        {"28/02/2024", "VT", true},  {"01/04/2024", "VT", true},    {"15/05/2024", "VT", true},
        {"15/06/2024", "VT", true},  {"15/03/2024", "CP", true},
    };
    for (const auto& f : fechas)
        EXPECT_EQ(a.ValidaFechaSubdiario(f.fecha, f.subdiario), f.abierta) << f.fecha.toStdString();
    // Text that is no date raises an error to the caller instead of opening a dialog.
    EXPECT_THROW(a.ValidaFechaSubdiario(QStringLiteral("no"), QStringLiteral("VT")), NumberedError);

    // Blanks and letter case do not matter, but the pair must exist: VT does not list NC, and ZZ
    // lists nothing.
    EXPECT_TRUE(a.ValidaSubdiarioTC(QStringLiteral(" vt "), QStringLiteral(" fc ")));
    EXPECT_FALSE(a.ValidaSubdiarioTC(QStringLiteral("VT"), QStringLiteral("NC")));
    EXPECT_FALSE(a.ValidaSubdiarioTC(QStringLiteral("ZZ"), QStringLiteral("FC")));
    EXPECT_TRUE(a.ValidaTCRegistraciones(QStringLiteral(" FC ")));
    EXPECT_FALSE(a.ValidaTCRegistraciones(QString()));

    // The entry is written as month-number: "05-0000126" leads to row 126, which starts in May and
    // is annulled, so the user is told and the result is true.
    dialogos->expectMessage(AnswerOK, QStringLiteral("Este Asiento Resumen ya fue Contrasentado!!!"));
    EXPECT_TRUE(a.AsientoResumenAnulado(QStringLiteral("VT"), QStringLiteral("05-0000126")));
    EXPECT_EQ(dialogos->prompts().back().style, MsgStyle::Critical);
    // Row 125 is not annulled, so the answer is false without a dialog, also when the month does
    // not fit.
    EXPECT_FALSE(a.AsientoResumenAnulado(QStringLiteral("VT"), QStringLiteral("03-0000125")));
    EXPECT_FALSE(a.AsientoResumenAnulado(QStringLiteral("VT"), QStringLiteral("04-0000125")));
    // Without the hyphen the text cannot be split into month and number; that error and the one
    // for a bad number after the hyphen both end in false.
    dialogos->expectMessage(AnswerAbort, QStringLiteral("mes-número"));
    EXPECT_FALSE(a.AsientoResumenAnulado(QStringLiteral("VT"), QStringLiteral("0000125")));
    dialogos->expectMessage(AnswerAbort, QStringLiteral("número de asiento"));
    EXPECT_FALSE(a.AsientoResumenAnulado(QStringLiteral("VT"), QStringLiteral("05-126 OR 1=1")));
}

// The accounts stored in each of the family's layouts.
class CuentasDisposiciones : public AsientoTest, public ::testing::WithParamInterface<Disposicion> {};

// An account can exist and still not take postings, and the two checks read the same flags
// differently; the rest covers the extra account data and the next free fixed-asset numbers.
TEST_P(CuentasDisposiciones, AccountAndFixedAssetChecks)
{
    const auto g = [](const char* codigo) {
        return q(guardado(QString::fromLatin1(codigo), 15, GetParam()));
    };
    // Each row after 1101 changes one flag, so a failing case points at a single rule.
    base.exec(
        QStringLiteral(
            "INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TITULO, DADA_DE_BAJA, BLOQUEO, BIENES, AJUSTE) "
            "VALUES (%1, 'Caja', 0, 0, 0, 2, 1), (%2, 'Activo', 1, 0, 0, 0, 0), "
            "(%3, 'Baja', 0, 1, 0, 0, 0), (%4, 'Bloqueada', 0, 0, 1, 0, 0), "
            "(%5, 'Sin titulo', NULL, 0, 0, 0, 0)")
            .arg(g("1101"), g("1000"), g("1102"), g("1103"), g("1104")));
    base.exec(QStringLiteral("INSERT INTO MA_CUENTASADIC (CODIGO) VALUES (%1)").arg(g("1101")));
    Lbc_Asiento a;
    // A title account (1000) exists but takes no postings, while accounts that are closed (1102)
    // or blocked (1103) fail both checks. The NULL title of 1104 counts as no title.
    const struct {
        QString cuenta;
        bool imputable, existe;
    } cuentas[] = {{"  1101 ", true, true}, {QStringLiteral("1101") + QChar(0), true, false},
                   {"1000", false, true},   {"1102", false, false},
                   {"1103", false, false},  {"1104", true, true},
                   {"9999", false, false},  {"1101' OR ''='", false, false}};
    for (const auto& c : cuentas) {
        SCOPED_TRACE(c.cuenta.toStdString());
        EXPECT_EQ(a.CuentaImputable(c.cuenta), c.imputable);
        if (c.cuenta.contains(QChar(0)))
            continue; // only the chargeable check drops the character of code 0
        // The marker proves that the name is written only when the account is found.
        ado::Value nombre(QStringLiteral("sin leer"));
        EXPECT_EQ(a.ExisteCuentas(c.cuenta, nullptr, &nombre), c.existe);
        if (!c.existe) {
            EXPECT_EQ(nombre, ado::Value(QStringLiteral("sin leer")));
        }
    }
    ado::Value tipo, nombre, bienes(QStringLiteral("x")), ajuste;
    // Outputs are optional: the null pointer in the fourth place is skipped and AJUSTE after it is
    // still filled.
    EXPECT_TRUE(a.ExisteCuentas(QStringLiteral("1101"), &tipo, &nombre, nullptr, &ajuste));
    EXPECT_FALSE(tipo.toBool());
    EXPECT_EQ(nombre, ado::Value(QStringLiteral("Caja")));
    EXPECT_EQ(ajuste.toInt64(), 1);
    EXPECT_EQ(bienes, ado::Value(QStringLiteral("x")));

    ado::Recordset trabajo;
    EXPECT_TRUE(a.ExisteDatosAdicionales(QStringLiteral(" 1101 "), trabajo));
    // The recordset is closed again even when the account was found, so the caller gets only the
    // yes or no and can pass it on to the next call.
    EXPECT_FALSE(trabajo.isOpen());
    EXPECT_FALSE(a.ExisteDatosAdicionales(QStringLiteral("1102"), trabajo));

    // With no rows yet, both counters start at 1.
    EXPECT_EQ(a.UltimoIDBienDeUso(), QStringLiteral("1"));
    EXPECT_EQ(a.UltimoIDNovedadBienDeUso(QStringLiteral(" 41 ")), QStringLiteral("1"));
    // The next code is the highest plus one: 41 is inserted before 7 and the answer is 42, not 8.
    base.exec(QStringLiteral("INSERT INTO MA_BIENES (CODIGO) VALUES (41), (7)"));
    // The ID is counted per asset: 41 already has 1 and 2 and gets 3, whatever the 9 of asset 7.
    base.exec(QStringLiteral("INSERT INTO MA_BIENES_novedades (CODIGO, ID) VALUES (41, 1), (41, 2), (7, 9)"));
    EXPECT_EQ(a.UltimoIDBienDeUso(), QStringLiteral("42"));
    EXPECT_EQ(a.UltimoIDNovedadBienDeUso(QStringLiteral("41")), QStringLiteral("3"));
    dialogos->expectMessage(AnswerAbort, QStringLiteral("código del bien"));
    EXPECT_EQ(a.UltimoIDNovedadBienDeUso(QStringLiteral("41 OR 1=1")), QString());
    EXPECT_TRUE(dialogos->prompts().back().title.contains(QStringLiteral("UltimoIdNovedadBienDeUso")));
}

INSTANTIATE_TEST_SUITE_P(Layouts, CuentasDisposiciones, todasLasDisposiciones(), nombreDisposicion);

// The results agree with weights 9, 7, 5, 3, 1 repeated from the left: "1101" gives 9 + 7 + 3 =
// 19. Larger sums are cut to two digits, so "99" makes 144 and gives 14, and ten nines make 450
// and give 45. The dot in "11.01" adds nothing but uses up a place, so the last 1 weighs 1 and the
// result is 17.
TEST(CalculoDV, WeightsRunFromTheLeftAndTheSumIsCutBelowOneHundred)
{
    const struct {
        QString cuenta;
        int dv;
    } cases[] = {{"1101", 19}, {"110101", 28}, {"9999999999", 45}, {"11.01", 17},
                 {"", 0},      {"0", 0},       {"99", 14}};
    for (const auto& c : cases)
        EXPECT_EQ(Lbc_Asiento::CalculoDV(ado::Value(c.cuenta)), c.dv) << c.cuenta.toStdString();
    // A number is worked out from its digits like the same text. Null is an error rather than 0,
    // unlike the empty text above.
    EXPECT_EQ(Lbc_Asiento::CalculoDV(ado::Value(1101)), 19);
    EXPECT_THROW(Lbc_Asiento::CalculoDV(ado::Value(ado::Null{})), NumberedError);
    // By those weights a thousand nines add up to 45000; such a sum must raise an error, not be
    // cut to two digits.
    EXPECT_THROW(Lbc_Asiento::CalculoDV(ado::Value(QString(1000, QLatin1Char('9')))), NumberedError);
}

} // namespace
} // namespace corvina::test
