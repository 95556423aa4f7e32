/*
 * Writes price margins per family into small workbooks, reads them back and imports them into a
 * SQLite family database, then checks the result with direct queries. Data goes from sheet rows
 * through LeerPlanillaFamilias to FilaFamilia records, and ImportarFamilias turns those into
 * policies linked to families and their articles. The fixture puts its own backend under the
 * program's global connection, so that one insert can be made to fail on demand. The last cases
 * repeat the import with codes stored in different layouts, where padding decides which family or
 * policy a code finds.
 */
#include "pricing/FamiliasPrecios.h"

#include "common/ConfiguracionFixture.h"
#include "common/DisposicionCodigo.h"
#include "data/Sesion.h"
#include "support/ForwardingBackend.h"
#include "support/XlsWorkbook.h"
#include "sync/run/PlanillaPrueba.h"

namespace corvina::test {
namespace {

using namespace corvina::pricing;

// The real SQLite backend; the policy insert fails while `fallar` is set.
class BackendPoliticas : public ForwardingBackend {
public:
    BackendPoliticas() : ForwardingBackend(ado::makeSqliteBackend()) {}
    ado::BatchResult execute(const QString& sql, const std::vector<ado::Value>& params, int timeout,
                             ado::ErrorList& errors) override
    {
        // Only the policy insert is caught, so the statements around it still reach the database,
        // and the test sees what the import leaves behind when it stops halfway.
        if (fallar && sql.contains(QLatin1String("INSERT INTO V_TA_POLITICAPRECIOS"), Qt::CaseInsensitive)) {
            errors.add(ado::Error{-2147217900, QStringLiteral("23000"), 2627,
                                  QStringLiteral("clave duplicada"), QStringLiteral("prueba")});
            // The failure is reported twice, as an entry in `errors` and as a failed statement in
            // the result, so a caller that looks at either one notices it.
            ado::BatchResult fallo;
            fallo.failedStatements = 1;
            return fallo;
        }
        return ForwardingBackend::execute(sql, params, timeout, errors);
    }
    bool fallar = false;
};

class FamiliasPreciosTest : public BaseFamiliaTest {
protected:
    // The base fixture goes first because the connection string comes from its database, and the
    // backend must be in place before OpenServerADODB opens the connection through it.
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        // The import stamps this user on the articles it changes; the first test looks for it in
        // the `usuario` column.
        gUsuarioSistema = QStringLiteral("ana");
        auto b = std::make_unique<BackendPoliticas>();
        // Taken before the move, which leaves `b` empty. The connection owns the backend from then
        // on.
        backend = b.get();
        gDB().SinMensajes = true;
        gDB().gCnn.setBackend(std::move(b));
        gDB().OpenServerADODB(false, 3, base.connectionString());
        ASSERT_TRUE(gDB().gOpenFlag);
        // The three families start without a policy, so a code found in idPolitica later was put
        // there by the import.
        for (const char* f : {"F01", "F02", "F03"})
            base.exec(
                QStringLiteral("INSERT INTO v_ta_familias (idfamilia, descripcion) VALUES ('%1', 'Familia')")
                    .arg(QString::fromLatin1(f)));
        // Articles 1 and 2 belong to F01 and article 3 to F02; F03 has none. The article counts
        // below rest on this split.
        for (int i = 1; i <= 3; ++i)
            base.exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDFAMILIA) VALUES "
                                     "('%1', 'a', '%2')")
                          .arg(FmtCodigo(QString::number(i), 25),
                               i == 3 ? QStringLiteral("F02") : QStringLiteral("F01")));
    }
    void TearDown() override
    {
        // The connection gives up its backend before the base fixture is torn down; `backend` must
        // not be used after this.
        gDB().gCnn.setBackend(nullptr);
        BaseFamiliaTest::TearDown();
    }
    // Takes the whole path of an import: write the rows, read them back, import them. A failed
    // read is recorded but does not stop the call, so the import then runs on whatever was read.
    ResultadoFamilias importar(const std::vector<QStringList>& filas)
    {
        const QString ruta = carpeta.filePath(QStringLiteral("familias.xlsx"));
        // A test may import several times under the same name, and rows of the former workbook
        // must not survive.
        QFile::remove(ruta);
        escribirXlsx(ruta, filas);
        std::vector<FilaFamilia> leidas;
        QString error;
        EXPECT_TRUE(LeerPlanillaFamilias(ruta, leidas, error)) << error.toStdString();
        // Progress texts pile up over the calls of one test; `progreso` is not emptied between
        // imports.
        return ImportarFamilias(leidas, [this](const QString& t) { progreso << t; });
    }
    QString politica(const char* familia)
    {
        return leer(QStringLiteral("SELECT idPolitica FROM v_ta_familias WHERE idfamilia = '%1'")
                        .arg(QString::fromLatin1(familia)));
    }
    // `codigo` is compared as stored, blanks included, so policy 1 is asked for as "   1".
    // `columna` goes into the statement as a column name, which lets it read DESCRIPCION as well
    // as the formulas.
    QString formula(const QString& codigo, const char* columna)
    {
        return leer(QStringLiteral("SELECT %1 FROM V_TA_POLITICAPRECIOS WHERE CODIGO = '%2'")
                        .arg(QString::fromLatin1(columna), codigo));
    }

    BackendPoliticas* backend = nullptr;
    QStringList progreso;
    QTemporaryDir carpeta;
    // Only the TEST_P cases read it, to store their codes in the layout under test.
    Disposicion disposicion = Disposicion::Propia;
};

// Has margins for classes 1 to 3 only, so the remaining classes show what the import writes for a
// column the sheet lacks.
const QStringList kEncabezado{QStringLiteral("FAMILIA"), QStringLiteral("DESCRIPCION"), QStringLiteral("C1"),
                              QStringLiteral("C2"), QStringLiteral("C3")};

TEST_F(FamiliasPreciosTest, WorkbookRowsBecomePoliciesOfTheFamiliesAndTheirArticles)
{
    // Seven data rows, each counted once: F01 and F02 written, three omitted, "30%" rejected and
    // the zero margin without a policy (2 + 3 + 1 + 1).
    ResultadoFamilias r = importar({kEncabezado,
                                    {QStringLiteral("F01"), QStringLiteral("Herramientas"),
                                     QStringLiteral("30"), QString(), QStringLiteral("12.5")},
                                    {QStringLiteral("F02"), QString(), QStringLiteral("-5")},
                                    {QStringLiteral("99"), QString(), QStringLiteral("10")},
                                    {QString(), QString(), QStringLiteral("10")},
                                    {QStringLiteral("F1"), QString(), QStringLiteral("10")},
                                    {QStringLiteral("F03"), QString(), QStringLiteral("30%")},
                                    {QStringLiteral("F03"), QString(), QStringLiteral("0")}});
    EXPECT_EQ(r.escritas, 2);
    EXPECT_EQ(r.omitidas, 3) << "unknown, empty and \"F1\" (not \"F01\")";
    EXPECT_EQ(r.rechazadas, 1);
    EXPECT_EQ(r.sinMargen, 1);
    EXPECT_TRUE(r.detalle.join(QLatin1Char('\n')).contains(QStringLiteral("margen no numerico: 30%")));
    EXPECT_TRUE(
        MensajeFamilias(r).startsWith(QStringLiteral("Proceso Finalizado\r\n\r\nPoliticas grabadas: 2")));
    EXPECT_EQ(progreso.last(), QStringLiteral("Proceso Finalizado"));
    EXPECT_TRUE(progreso.contains(QStringLiteral("Crea PoliticaF01")));

    // New codes are numbered in row order and right-aligned to four characters.
    EXPECT_EQ(politica("F01"), QStringLiteral("   1"));
    EXPECT_EQ(politica("F02"), QStringLiteral("   2"));
    // Neither F03 row creates a policy: one margin is not a number, the other is zero.
    EXPECT_EQ(politica("F03"), QString());
    // A margin is appended to "<COSTO>%+". An empty cell (class 2) or a missing column (class 8)
    // gives the class's own placeholder instead.
    EXPECT_EQ(formula(QStringLiteral("   1"), "FCLASE1"), QStringLiteral("<COSTO>%+30"));
    EXPECT_EQ(formula(QStringLiteral("   1"), "FCLASE2"), QStringLiteral("<CLASE2>"));
    EXPECT_EQ(formula(QStringLiteral("   1"), "FCLASE3"), QStringLiteral("<COSTO>%+12.5"));
    EXPECT_EQ(formula(QStringLiteral("   1"), "FCLASE8"), QStringLiteral("<CLASE8>"));
    EXPECT_EQ(formula(QStringLiteral("   1"), "FCOSTO"), QStringLiteral("<COSTO>"));
    EXPECT_EQ(formula(QStringLiteral("   1"), "DESCRIPCION"), QStringLiteral("Familia F01"));
    // The sign of a negative margin follows the fixed plus, so -5 gives "%+-5".
    EXPECT_EQ(formula(QStringLiteral("   2"), "FCLASE1"), QStringLiteral("<COSTO>%+-5"));
    // Articles 1 and 2, the two of F01, receive the policy along with the stamps of the writer.
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS"),
                         QStringLiteral("POLITICAPRECIOS = '   1' AND desdetrigger = 0 AND usuario = 'ana'")),
              2);

    // Imported again: the family's policy is replaced under the same code.
    r = importar({kEncabezado, {QStringLiteral("F01"), QString(), QStringLiteral("40")}});
    EXPECT_EQ(r.escritas, 1);
    EXPECT_EQ(politica("F01"), QStringLiteral("   1"));
    EXPECT_EQ(formula(QStringLiteral("   1"), "FCLASE1"), QStringLiteral("<COSTO>%+40"));
    // Still the policies of F01 and F02: the second import added no row.
    EXPECT_EQ(base.count(QStringLiteral("V_TA_POLITICAPRECIOS")), 2);

    // A failed insert leaves the family on its old policy, which still exists.
    backend->fallar = true;
    r = importar({kEncabezado, {QStringLiteral("F01"), QString(), QStringLiteral("50")}});
    EXPECT_EQ(r.fallidas, 1);
    EXPECT_TRUE(r.detalle.join(QLatin1Char('\n')).contains(QStringLiteral("clave duplicada")));
    EXPECT_EQ(politica("F01"), QStringLiteral("   1"));
    // The formula is still the 40 of the second import, so the failed attempt at 50 did not cost
    // the family its former row.
    EXPECT_EQ(formula(QStringLiteral("   1"), "FCLASE1"), QStringLiteral("<COSTO>%+40"));
    // Looks for articles pointing at a policy that does not exist, which a removal without its
    // insert would leave.
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS"),
                         QStringLiteral("POLITICAPRECIOS NOT IN (SELECT CODIGO FROM V_TA_POLITICAPRECIOS)")),
              0);
}

// A library that computes nothing (xlwt) keeps no result of its formulas: such a margin rejects its
// row, and the family keeps its policy.
TEST_F(FamiliasPreciosTest, AMarginFormulaTheWorkbookKeepsNoValueOfRejectsItsRow)
{
    // Empty here, since the fixture gives F01 no policy; the last check therefore shows that the
    // rejected row created none.
    const QString antes = politica("F01");
    xls::Sheet hoja{QStringLiteral("Hoja1"), {}, xls::Sheet::Exact};
    for (int c = 0; c < kEncabezado.size(); ++c)
        hoja.cells.push_back(xls::text(0, c, kEncabezado.at(c)));
    hoja.cells.push_back(xls::text(1, 0, QStringLiteral("F01")));
    hoja.cells.push_back(xls::text(1, 1, QStringLiteral("Familia uno")));
    // Class 1 has a valid margin, so the rejection can come only from the formula in the next
    // column, and one bad margin holds back the whole row.
    hoja.cells.push_back(xls::number(1, 2, 30));
    hoja.cells.push_back(xls::emptyTextFormula(1, 3, "1e0200 1e0500 05")); // 2*5
    const QString ruta = carpeta.filePath(QStringLiteral("familias.xls"));
    QFile libro(ruta);
    ASSERT_TRUE(libro.open(QIODevice::WriteOnly));
    libro.write(xls::workbookFile({hoja}));
    // Closed before reading, so that buffered bytes are in the file when the reader opens it.
    libro.close();

    std::vector<FilaFamilia> filas;
    QString error;
    ASSERT_TRUE(LeerPlanillaFamilias(ruta, filas, error)) << error.toStdString();
    // The header is not returned, but the rejected row is: it carries its reason in `rechazo`, and
    // the import counts it from there.
    ASSERT_EQ(filas.size(), 1u);
    EXPECT_EQ(filas[0].rechazo, QStringLiteral("margen de la clase 2: la planilla no guarda el valor de su "
                                               "formula (abrala y guardela con Excel o LibreOffice)"));
    const ResultadoFamilias r = ImportarFamilias(filas, [](const QString&) {});
    EXPECT_EQ(r.rechazadas, 1);
    EXPECT_EQ(politica("F01"), antes);
}

TEST_F(FamiliasPreciosTest, MissingSheetAndMarginsReadBackFromTheFormulas)
{
    std::vector<FilaFamilia> filas;
    QString error;
    EXPECT_FALSE(LeerPlanillaFamilias(carpeta.filePath(QStringLiteral("no.xlsx")), filas, error));
    EXPECT_FALSE(error.isEmpty());
    // The file exists and has the right header, yet it is refused with an error that names the
    // sheet "Hoja1".
    const QString csv = carpeta.filePath(QStringLiteral("otra.csv"));
    escribirCsv(csv, {kEncabezado});
    EXPECT_FALSE(LeerPlanillaFamilias(csv, filas, error));
    EXPECT_TRUE(error.contains(QStringLiteral("Hoja1"))) << error.toStdString();

    // The margin is read from what follows the plus, with a point or a comma as decimal mark. A
    // class placeholder or an empty formula means no margin, hence 0.
    const struct {
        const char* formula;
        double margen;
    } casos[] = {{"<COSTO>%+30", 30}, {"<COSTO>%+12.5", 12.5}, {"<COSTO>%+12,5", 12.5},
                 {"<COSTO>%+-5", -5}, {"<CLASE2>", 0},         {"", 0}};
    for (const auto& c : casos)
        EXPECT_DOUBLE_EQ(MargenDeFormula(QString::fromLatin1(c.formula)), c.margen) << c.formula;
    EXPECT_TRUE(SentenciaExportarFamilias().startsWith(
        QStringLiteral("        SELECT IDFAMILIA, DESCRIPCION, CASE WHEN CLASE1 = '<CLASE1>' THEN 0  ELSE "
                       "CLASE1 END AS CLASE1,")));
    // SUBSTRING starts after the plus: in "<COSTO>%+12.5" it is character 9, so "12.5" is taken
    // from 10. Without a plus CHARINDEX gives 0 and the whole "<CLASE8>" comes out, the kind of
    // placeholder the outer CASE turns into 0. The join prefers the policy with the exact code;
    // only when there is none does '12' also find '  12', through RIGHT('    12', 4).
    EXPECT_TRUE(SentenciaExportarFamilias().endsWith(QStringLiteral(
        " ISNULL( SUBSTRING(FCLASE8 , CHARINDEX ('+',FCLASE8)+1,10),0)  AS CLASE8  from "
        "V_TA_FAMILIAS a left outer join V_TA_PoliticaPrecios b on   (b.Codigo = a.IdPolitica OR b.Codigo IN "
        "(LTRIM(RTRIM(a.IdPolitica)), RIGHT('    ' + LTRIM(RTRIM(a.IdPolitica)), 4)) AND NOT EXISTS "
        "(SELECT 1 FROM V_TA_POLITICAPRECIOS CodigoExacto WHERE CodigoExacto.Codigo = a.IdPolitica)) ) Z "
        "order by IdFamilia")));
}

using FamiliasEnDisposicion = EnDisposicion<FamiliasPreciosTest>;
// Only the TEST_P cases below run once per layout; the TEST_F cases above belong to the plain
// fixture and are not repeated.
INSTANTIATE_TEST_SUITE_P(AmbasDisposiciones, FamiliasEnDisposicion, ambasDisposiciones(), nombreDisposicion);

TEST_P(FamiliasEnDisposicion, FamilyAndPolicyAreFoundInEitherLayoutAndKeepTheirCodes)
{
    const QString familia = guardado(QStringLiteral("F09"), 12, disposicion);
    const QString suya = guardado(QStringLiteral("12"), 4, disposicion);
    base.exec(QStringLiteral(
                  "INSERT INTO v_ta_familias (idfamilia, descripcion, idPolitica) VALUES ('%1', 'F', '%2')")
                  .arg(familia, suya));
    base.exec(QStringLiteral(
                  "INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDFAMILIA) VALUES ('9', 'a', '%1')")
                  .arg(familia));
    // Policies 12, 9 stored trimmed and 10 right-aligned: the next number is 13.
    for (const QString& c : {suya, QStringLiteral("9"), QStringLiteral("  10")})
        base.exec(
            QStringLiteral("INSERT INTO V_TA_POLITICAPRECIOS (CODIGO, FCLASE1) VALUES ('%1', 'x')").arg(c));
    // The sheet names F09 without padding, whatever the layout it is stored in. F01 has no policy
    // yet, so it takes the next free number.
    const ResultadoFamilias r = importar({kEncabezado,
                                          {QStringLiteral("F09"), QString(), QStringLiteral("40")},
                                          {QStringLiteral("F01"), QString(), QStringLiteral("10")}});
    EXPECT_EQ(r.escritas, 2) << r.detalle.join(QLatin1Char('\n')).toStdString();
    // Three policies were there; F09's was replaced and F01's added.
    EXPECT_EQ(base.count(QStringLiteral("V_TA_POLITICAPRECIOS")), 4);
    EXPECT_EQ(formula(suya, "FCLASE1"), QStringLiteral("<COSTO>%+40")) << "replaced under its own code";
    // The highest code must be found by number: compared as text, "9" would come out on top and
    // the next code, 10, would clash with the one stored as "  10".
    EXPECT_EQ(politica("F01"), QStringLiteral("  13"));
    // Family and policy keep the exact text they were stored with; the import must not rewrite
    // them in a layout of its own.
    EXPECT_EQ(base.count(QStringLiteral("v_ta_familias"),
                         QStringLiteral("idfamilia = '%1' AND idPolitica = '%2'").arg(familia, suya)),
              1);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS"),
                         QStringLiteral("IDFAMILIA = '%1' AND POLITICAPRECIOS = '%2'").arg(familia, suya)),
              1);
}

// The family's other programs may store an article's family code in the other layout: the new
// policy reaches it while no other family holds that layout. "G7" is held by two families, one in
// each layout: the workbook's row names the trimmed one, and the article of the other keeps its
// policy.
TEST_P(FamiliasEnDisposicion, NewPolicyReachesArticlesWhoseFamilyCodeIsInTheOtherLayout)
{
    // The article of F7 will hold its family code in the layout its family does not use.
    const Disposicion otra =
        disposicion == Disposicion::Alineada ? Disposicion::Recortada : Disposicion::Alineada;
    const QString g7Alineada = CodigoAlineadoEn(QStringLiteral("G7"), 12);
    base.exec(QStringLiteral("INSERT INTO v_ta_familias (idfamilia, descripcion) VALUES ('%1', 'F'), ('G7', "
                             "'G'), ('%2', 'G alineada')")
                  .arg(guardado(QStringLiteral("F7"), 12, disposicion), g7Alineada));
    base.exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDFAMILIA) VALUES ('F-1', "
                             "'a', '%1'), ('G-1', 'a', '%2')")
                  .arg(guardado(QStringLiteral("F7"), 12, otra), g7Alineada));
    const ResultadoFamilias r = importar({kEncabezado,
                                          {QStringLiteral("F7"), QString(), QStringLiteral("40")},
                                          {QStringLiteral("G7"), QString(), QStringLiteral("20")}});
    EXPECT_EQ(r.escritas, 2) << r.detalle.join(QLatin1Char('\n')).toStdString();
    // Asked for in the family's stored layout, since this query compares the text exactly.
    const QString nueva = leer(QStringLiteral("SELECT idPolitica FROM v_ta_familias WHERE idfamilia = '%1'")
                                   .arg(guardado(QStringLiteral("F7"), 12, disposicion)));
    // Without this check the next one would pass with both policies empty.
    EXPECT_FALSE(nueva.trimmed().isEmpty());
    EXPECT_EQ(leer(QStringLiteral("SELECT POLITICAPRECIOS FROM V_MA_ARTICULOS WHERE IDARTICULO = 'F-1'")),
              nueva);
    EXPECT_FALSE(leer(QStringLiteral("SELECT idPolitica FROM v_ta_familias WHERE idfamilia = 'G7'"))
                     .trimmed()
                     .isEmpty());
    // G-1 holds the padded code, which matches the other G7 family exactly. Giving it the trimmed
    // family's policy would price it by a family it is not in.
    EXPECT_TRUE(leer(QStringLiteral("SELECT POLITICAPRECIOS FROM V_MA_ARTICULOS WHERE IDARTICULO = 'G-1'"))
                    .trimmed()
                    .isEmpty())
        << "the right-aligned \"G7\" is a family of its own";
}

} // namespace
} // namespace corvina::test
