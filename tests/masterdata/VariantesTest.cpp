/*
 * Checks that a parent article's data is copied onto its size and colour variants, and that an
 * input is recognised when a composite that follows its cost uses it. A variant's code is the
 * parent's code followed by three parts separated by bars, the last two being the numbers of its
 * size and colour in TA_CONFIGURACION. The copy tests store a parent and variants with different
 * contents, call ActualizaTalleColor and read single columns back. The call takes an optional
 * switch and the caller's editing flag, and writes when editing is on. The recipe tests call
 * TieneInsumos with codes stored in several layouts.
 */
#include "masterdata/BaseMaestros.h"

#include "common/DisposicionCodigo.h"

#include "masterdata/ElCodigo.h"
#include "masterdata/Variantes.h"

#include "platform/koranet/KoraUtil.h"

namespace corvina::test {
namespace {

class VariantesTest : public BaseMaestros {
protected:
    void SetUp() override
    {
        BaseMaestros::SetUp();
        // Size L has code 7 and colour ROJO code 3.
        talleColor(QStringLiteral("TALLE_ART_L"), QStringLiteral("L"), 7);
        talleColor(QStringLiteral("COLOR_ART_ROJO"), QStringLiteral("ROJO"), 3);
    }

    void talleColor(const QString& clave, const QString& nombre, int codigo)
    {
        // VALOR holds the name and DESCRIPCION the number by which a variant's code refers to it,
        // so 7 in a code becomes L in the description.
        base.exec(QStringLiteral("INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR, DESCRIPCION) VALUES "
                                 "('DATOS', %1, %2, %3)")
                      .arg(texto(clave), texto(nombre), texto(derecha(codigo, 25))));
    }

    // A parent: numeric, date, text, Boolean and Null columns of several types.
    void padre(const QString& codigo, const QString& descripcion)
    {
        // The values are ones that a careless copy would damage. 9007199254740993 is 2^53 + 1,
        // which a double cannot hold, and others carry four or twelve decimals, an apostrophe, a
        // time of day, or NULL in a text and in a number column. TalleDefault is not set, and
        // later statements use that to tell the parent from its variants.
        base.exec(
            QStringLiteral(
                "INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, COSTO, PRECIO1, Dto1, PUNTOPEDIDO, "
                "IdExterno, PesoUnitario, Exento, OBSERVACIONES, PRESENTACION, FhDtoDesde, CodigoBarra) "
                "VALUES (%1, %2, 10.5, 20.1234, 0.123456789012, NULL, 9007199254740993, 1.2345, 1, "
                "'D''Angelo', NULL, '2025-01-31 10:20:30', 'P1')")
                .arg(texto(FmtCodigo(codigo, 25)), texto(descripcion)));
    }

    // A variant (or any article) with its own values in every column the copy must overwrite.
    void variante(const QString& codigo, const QString& talle = QStringLiteral("L"))
    {
        // The columns to be copied start with values unlike the parent's, so one that was skipped
        // shows up. The code is stored as given, without FmtCodigo, which lets a test choose the
        // alignment.
        base.exec(
            QStringLiteral(
                "INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, COSTO, PRECIO1, Dto1, PUNTOPEDIDO, "
                "Exento, OBSERVACIONES, PRESENTACION, CodigoBarra, Suspendido, TalleDefault, "
                "ColorDefault, SexoDefault) VALUES (%1, 'VIEJA', 1, 1, 1, 5, 0, 'propia', 'X', "
                "'BARRA', 1, %2, 'ROJO', 'M')")
                .arg(texto(codigo), talle.isNull() ? QStringLiteral("NULL") : texto(talle)));
    }

    // Reads one column, or an SQL expression such as ISNULL(...), as text. The code goes through
    // FmtCodigo, so a lettered code stored right-aligned is not found this way and has to be
    // queried directly.
    QString col(const QString& codigo, const QString& columna)
    {
        return valor(QStringLiteral("SELECT %1 FROM V_MA_ARTICULOS WHERE IDARTICULO = %2")
                         .arg(columna, texto(FmtCodigo(codigo, 25))));
    }
};

TEST_F(VariantesTest, ParentIsCopiedOntoItsVariantsWithTypedColumnsIntact)
{
    padre(QStringLiteral("123"), QStringLiteral("REMERA"));
    variante(QStringLiteral("123|M|7|3"));
    // This code also starts with 123 but belongs to parent 1234, so a search by prefix without the
    // bar would overwrite it.
    variante(QStringLiteral("1234|M|7|3"));
    // Taken before the copy to show that the row is updated in place and not deleted and inserted
    // again.
    const QString idAntes = col(QStringLiteral("123|M|7|3"), QStringLiteral("ID"));

    QString codigo = QStringLiteral(" 123 ");
    // Editing is off at the start; passing true turns it on, and the flag comes back set. The
    // blanks around the code must not matter.
    bool editando = false;
    ActualizaTalleColor(codigo, true, editando);
    EXPECT_TRUE(editando);

    const QString v = QStringLiteral("123|M|7|3");
    // The description is built from the parent's text and the three parts of the code: REMERA,
    // then M as it stands, 7 looked up as L and 3 as ROJO.
    const std::vector<std::pair<QString, QString>> esperado{
        {QStringLiteral("DESCRIPCION"), QStringLiteral("REMERA M L ROJO")},
        {QStringLiteral("COSTO"), QStringLiteral("10.5")},
        {QStringLiteral("PRECIO1"), QStringLiteral("20.1234")},
        {QStringLiteral("Dto1"), QStringLiteral("0.123456789012")},
        {QStringLiteral("IdExterno"), QStringLiteral("9007199254740993")},
        {QStringLiteral("PesoUnitario"), QStringLiteral("1.2345")},
        {QStringLiteral("Exento"), QStringLiteral("True")},
        {QStringLiteral("OBSERVACIONES"), QStringLiteral("D'Angelo")},
        {QStringLiteral("FhDtoDesde"),
         TextoCampo(ado::Value(QDateTime(QDate(2025, 1, 31), QTime(10, 20, 30))))},
        // Null stays Null, also in a number column.
        {QStringLiteral("ISNULL(PRESENTACION, 'nulo')"), QStringLiteral("nulo")},
        {QStringLiteral("ISNULL(PUNTOPEDIDO, -1)"), QStringLiteral("-1")},
        // The variant's own columns.
        {QStringLiteral("CodigoBarra"), QStringLiteral("BARRA")},
        {QStringLiteral("Suspendido"), QStringLiteral("True")},
        {QStringLiteral("TalleDefault"), QStringLiteral("L")},
        {QStringLiteral("ColorDefault"), QStringLiteral("ROJO")},
        {QStringLiteral("ID"), idAntes},
    };
    for (const auto& [columna, valorEsperado] : esperado)
        EXPECT_EQ(col(v, columna), valorEsperado) << columna.toStdString();
    EXPECT_EQ(col(QStringLiteral("1234|M|7|3"), QStringLiteral("DESCRIPCION")), QStringLiteral("VIEJA"));
}

TEST_F(VariantesTest, CodesWithApostrophesOrWildcardsReachExactlyTheirOwnVariants)
{
    struct Caso {
        QString padre;
        QString suya;
        QString ajena; // would match an unescaped pattern
    };
    // In each row the last code is what the parent's would reach if it were read as a pattern: _
    // matches the B of AB1, % matches XYZ, and [1] matches a plain 1. In the last row it is what
    // remains when the apostrophe is lost.
    const std::vector<Caso> casos{
        {QStringLiteral("A_1"), QStringLiteral("A_1|M|7|3"), QStringLiteral("AB1|M|7|3")},
        {QStringLiteral("B%"), QStringLiteral("B%|M|7|3"), QStringLiteral("BXYZ|M|7|3")},
        {QStringLiteral("C[1]"), QStringLiteral("C[1]|M|7|3"), QStringLiteral("C1|M|7|3")},
        {QStringLiteral("O'B"), QStringLiteral("O'B|M|7|3"), QStringLiteral("OB|M|7|3")},
    };
    // All rows are stored before the first copy, so each call has the variants of every parent in
    // front of it.
    for (const Caso& c : casos) {
        padre(c.padre, QStringLiteral("P"));
        variante(c.suya);
        variante(c.ajena);
    }
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.padre.toStdString());
        QString codigo = c.padre;
        // The flag is already set, so the copy goes ahead although the switch passed is false.
        bool editando = true;
        ActualizaTalleColor(codigo, false, editando);
        EXPECT_EQ(col(c.suya, QStringLiteral("DESCRIPCION")), QStringLiteral("P M L ROJO"));
        EXPECT_EQ(col(c.ajena, QStringLiteral("DESCRIPCION")), QStringLiteral("VIEJA"));
    }
}

TEST_F(VariantesTest, AParentStoredRightAlignedStillGivesItsVariantsItsData)
{
    const QString alineado = QStringLiteral("R7").rightJustified(25);
    padre(QStringLiteral("R7"), QStringLiteral("P"));
    // padre stores R7 without padding, so the row is moved to the aligned code afterwards.
    base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET IDARTICULO = %1 WHERE IDARTICULO = 'R7'")
                  .arg(texto(alineado)));
    // A variant stored right-aligned as well: it is updated under that code, not copied.
    const QString varianteAlineada = QStringLiteral("R7|F|7|3").rightJustified(25);
    // The caller may give the parent's code trimmed or aligned; both have to reach the same rows.
    for (const QString& dado : {QStringLiteral("R7"), alineado}) {
        SCOPED_TRACE(dado.toStdString());
        // Removes the variants of the previous pass and keeps the parent, whose TalleDefault is
        // NULL.
        base.exec(QStringLiteral("DELETE FROM V_MA_ARTICULOS WHERE TalleDefault IS NOT NULL"));
        variante(QStringLiteral("R7|M|7|3"));
        variante(varianteAlineada);
        QString codigo = dado;
        bool editando = true;
        ActualizaTalleColor(codigo, false, editando);
        EXPECT_EQ(col(QStringLiteral("R7|M|7|3"), QStringLiteral("DESCRIPCION")),
                  QStringLiteral("P M L ROJO"));
        // Queried by its exact stored code, which col would not look for. The F comes from the
        // code, since SexoDefault holds M in this row too.
        EXPECT_EQ(valor(QStringLiteral("SELECT DESCRIPCION FROM V_MA_ARTICULOS WHERE IDARTICULO = %1")
                            .arg(texto(varianteAlineada))),
                  QStringLiteral("P F L ROJO"));
        // The parent and two variants. A fourth row would mean that the aligned variant had been
        // inserted again under its trimmed code.
        EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS")), 3);
    }
}

TEST_F(VariantesTest, NothingIsWrittenUnlessTheListIsBeingEdited)
{
    padre(QStringLiteral("123"), QStringLiteral("REMERA"));
    variante(QStringLiteral("123|M|7|3"));
    QString codigo = QStringLiteral("123");
    bool editando = false;
    // Neither an absent switch nor a false one turns editing on, so the flag stays false and the
    // variant keeps its old text.
    ActualizaTalleColor(codigo, std::nullopt, editando);
    ActualizaTalleColor(codigo, false, editando);
    EXPECT_FALSE(editando);
    EXPECT_EQ(col(QStringLiteral("123|M|7|3"), QStringLiteral("DESCRIPCION")), QStringLiteral("VIEJA"));

    // A variant code as the parent has no variants; a description beyond 100 is cut and trimmed.
    codigo = QStringLiteral("123|M|7|3");
    // Editing is on from here, so an unchanged row is due to the code given and not to the flag.
    editando = true;
    ActualizaTalleColor(codigo, false, editando);
    EXPECT_EQ(col(QStringLiteral("123|M|7|3"), QStringLiteral("DESCRIPCION")), QStringLiteral("VIEJA"));

    // 99 letters plus " M L ROJO" exceed 100. The cut leaves the letters and one blank, and
    // trimming the blank gives back 99. The condition on TalleDefault restricts the change to the
    // parent.
    base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET DESCRIPCION = %1 WHERE TalleDefault IS NULL")
                  .arg(texto(QStringLiteral("D").repeated(99))));
    codigo = QStringLiteral("123");
    ActualizaTalleColor(codigo, false, editando);
    EXPECT_EQ(col(QStringLiteral("123|M|7|3"), QStringLiteral("DESCRIPCION")),
              QStringLiteral("D").repeated(99));
}

TEST_F(VariantesTest, AVariantTheDatabaseRefusesIsReportedAndTheOthersAreWritten)
{
    padre(QStringLiteral("123"), QStringLiteral("REMERA"));
    // The variant to be refused stands between the other two in code order, so the test covers a
    // neighbour on either side of it.
    variante(QStringLiteral("123|F|7|3"));
    variante(QStringLiteral("123|M|7|3"));
    variante(QStringLiteral("123|U|7|3"));
    // An SQLite trigger that refuses the update of this one row. RAISE(ABORT) undoes the statement
    // that fired it, which is why the row still holds its old description afterwards.
    base.connection().executeNative(QStringLiteral(
        "CREATE TRIGGER rechazo BEFORE UPDATE ON V_MA_ARTICULOS WHEN NEW.IDARTICULO = '123|M|7|3' "
        "BEGIN SELECT RAISE(ABORT, 'variante rechazada'); END"));
    // If the trigger had not been created, nothing would be refused and the later failures would
    // point at the wrong place.
    ASSERT_TRUE(base.connection().errors().empty())
        << base.connection().errors().descriptions().toStdString();

    // The database's own text has to reach the user, and the message must not stop the remaining
    // variants from being written.
    dialogos->expectMessage(AnswerOK, QStringLiteral("variante rechazada"));
    QString codigo = QStringLiteral("123");
    bool editando = true;
    ActualizaTalleColor(codigo, true, editando);
    EXPECT_EQ(col(QStringLiteral("123|F|7|3"), QStringLiteral("DESCRIPCION")),
              QStringLiteral("REMERA F L ROJO"));
    EXPECT_EQ(col(QStringLiteral("123|M|7|3"), QStringLiteral("DESCRIPCION")), QStringLiteral("VIEJA"));
    EXPECT_EQ(col(QStringLiteral("123|U|7|3"), QStringLiteral("DESCRIPCION")),
              QStringLiteral("REMERA U L ROJO"));
}

// A recipe names its input, and the composite its own code, in whichever layout the writer used.
class VariantesDisposiciones : public VariantesTest, public ::testing::WithParamInterface<Disposicion> {};

TEST_P(VariantesDisposiciones, InputsOfCompositesThatFollowTheirCost)
{
    // Composites and inputs are stored through the same layout here; the next test mixes two.
    const auto g = [](const QString& codigo) { return guardado(codigo, 25, GetParam()); };
    // Composite 900 follows the cost of its inputs and 901 does not.
    base.exec(
        QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, ActualizaCosto) VALUES (%1, 1), (%2, 0)")
            .arg(texto(g(QStringLiteral("900"))), texto(g(QStringLiteral("901")))));
    const std::vector<std::pair<QString, QString>> recetas{
        {QStringLiteral("900"), QStringLiteral("10")},
        {QStringLiteral("900"), QStringLiteral("AB|M|1|2")},
        {QStringLiteral("901"), QStringLiteral("11")},
    };
    for (const auto& [compuesto, insumo] : recetas)
        base.exec(QStringLiteral("INSERT INTO V_MA_INSUMOS (IdArticulo, idarticuloINSUMO) VALUES (%1, %2)")
                      .arg(texto(g(compuesto)), texto(g(insumo))));
    EXPECT_TRUE(TieneInsumos(QStringLiteral("10")));
    // The input is recognised whether the caller passes it plain or already formatted to 25.
    EXPECT_TRUE(TieneInsumos(FmtCodigo(QStringLiteral("10"), 25)));
    EXPECT_TRUE(TieneInsumos(QStringLiteral("AB|M|1|2")));
    // 11 does appear in a recipe, but its composite does not follow the cost. 12 appears in none.
    EXPECT_FALSE(TieneInsumos(QStringLiteral("11")));
    EXPECT_FALSE(TieneInsumos(QStringLiteral("12")));
}

// Another program of the family wrote the recipe: its composite's code is in the layout the
// article row does not hold.
TEST_P(VariantesDisposiciones, RecipesInTheOtherLayoutOfTheCompositeStillCount)
{
    // Alineada is paired with Recortada and every other layout with Alineada, so the recipe names
    // its composite differently from the article row.
    const Disposicion otra =
        GetParam() == Disposicion::Alineada ? Disposicion::Recortada : Disposicion::Alineada;
    base.exec(
        QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, ActualizaCosto) VALUES (%1, 1), (%2, 0)")
            .arg(texto(guardado(QStringLiteral("C1"), 25, GetParam())),
                 texto(guardado(QStringLiteral("C2"), 25, GetParam()))));
    base.exec(
        QStringLiteral("INSERT INTO V_MA_INSUMOS (IdArticulo, idarticuloINSUMO) VALUES (%1, 'A'), (%2, 'B')")
            .arg(texto(guardado(QStringLiteral("C1"), 25, otra)),
                 texto(guardado(QStringLiteral("C2"), 25, otra))));
    // A counts because C1 follows its cost, which can be seen only if the recipe's code for C1 is
    // matched with the article row across the two layouts.
    EXPECT_TRUE(TieneInsumos(QStringLiteral("A")));
    EXPECT_FALSE(TieneInsumos(QStringLiteral("B"))) << "C2 does not follow its inputs' cost";
}

// Runs both parameterized tests of this class once for each layout.
INSTANTIATE_TEST_SUITE_P(Layouts, VariantesDisposiciones, todasLasDisposiciones(), nombreDisposicion);

} // namespace
} // namespace corvina::test
