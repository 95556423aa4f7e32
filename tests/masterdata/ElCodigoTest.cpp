/*
 * Checks ElCodigo, which turns a description into a table's code: it looks the description up and,
 * when it is not there, inserts it under the next free code and returns that. The table name
 * selects the rules: four-character codes, families with two digits per level, or sizes and
 * colours kept in TA_CONFIGURACION. Sexes are only mapped to a letter. obtenerTalle and
 * obtenerColor go the other way, from a variant code to the texts. The parameterised tests repeat
 * the numbering with codes stored right-aligned or trimmed.
 */
#include "masterdata/BaseMaestros.h"

#include "common/DisposicionCodigo.h"

#include "masterdata/ElCodigo.h"

#include "platform/koranet/NumberedError.h"

namespace corvina::test {
namespace {

class ElCodigoTest : public BaseMaestros {};

// Codes in use that close each form: " 999" closes form 1; "d999" closes digit d.
QStringList formasLlenas(bool digitos, const QString& letras = QString())
{
    // A single code is enough to close a form, because the next number is worked out from the
    // highest one and gaps below it are not filled.
    QStringList l{QStringLiteral(" 999")};
    if (digitos)
        for (int d = 1; d <= 9; ++d)
            l << QString::number(d) + QStringLiteral("999"); // not "%1999": arg() reads "%19"
    for (const QChar c : letras)
        l << QString(c) + QStringLiteral("999");
    return l;
}

// Passing the whole alphabet closes the single-letter form and leaves only the doubled letters.
const QString kLetras = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");

TEST_F(ElCodigoTest, NewShortCodesFollowTheFourFormsInOrder)
{
    struct Caso {
        const char* nombre;
        QStringList usados;
        QString esperado;
    };
    // These codes are padded with blanks, unlike the " 001" that ElCodigo writes, and still have
    // to count towards the highest number.
    QStringList uno_a_doce;
    for (int i = 1; i <= 12; ++i)
        uno_a_doce << derecha(i, 4);
    // The forms are a blank and three digits, then 1000 to 9999, then a letter and three digits,
    // then a doubled letter and two digits. Each runs to its highest number: after 1999 comes
    // 2000, after 9999 A001, after A999 B001, after Z999 AA01 and after AA99 BB01. AA05 starts
    // with A but belongs to the last form, so A001 is still free.
    const std::vector<Caso> casos{
        {"empty table", {}, QStringLiteral(" 001")},
        {"right-aligned 1 to 12", uno_a_doce, QStringLiteral(" 013")},
        {"form 1 mixed with right-aligned",
         {QStringLiteral("  12"), QStringLiteral(" 013")},
         QStringLiteral(" 014")},
        {"form 1 full", {QStringLiteral(" 999")}, QStringLiteral("1000")},
        {"form 1 and 1xxx full", {QStringLiteral(" 999"), QStringLiteral("1999")}, QStringLiteral("2000")},
        {"next in 1xxx",
         {QStringLiteral(" 999"), QStringLiteral("1000"), QStringLiteral("1041")},
         QStringLiteral("1042")},
        {"numbers full", formasLlenas(true), QStringLiteral("A001")},
        {"A full", formasLlenas(true, QStringLiteral("A")), QStringLiteral("B001")},
        {"next in A", formasLlenas(true) << QStringLiteral("A005"), QStringLiteral("A006")},
        {"doubled letter does not count for its letter", formasLlenas(true) << QStringLiteral("AA05"),
         QStringLiteral("A001")},
        {"letters full", formasLlenas(true, kLetras), QStringLiteral("AA01")},
        {"next in AA", formasLlenas(true, kLetras) << QStringLiteral("AA01") << QStringLiteral("AA02"),
         QStringLiteral("AA03")},
        {"AA full", formasLlenas(true, kLetras) << QStringLiteral("AA99"), QStringLiteral("BB01")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A code left over from the previous case would raise the highest number and change the
        // result.
        base.exec(QStringLiteral("DELETE FROM v_ta_tipoarticulo"));
        codigos(QStringLiteral("v_ta_tipoarticulo"), QStringLiteral("idtipo"), c.usados);
        EXPECT_EQ(ElCodigo(QStringLiteral("v_ta_tipoarticulo"), QStringLiteral("NUEVO")), c.esperado);
        // The returned code has to be the one stored, leading blank included.
        EXPECT_EQ(valor(QStringLiteral("SELECT idtipo FROM v_ta_tipoarticulo WHERE descripcion = 'NUEVO'")),
                  c.esperado);
    }
}

TEST_F(ElCodigoTest, NoFreeShortCodeIsAnErrorAndInsertsNothing)
{
    // Adding AA99 to ZZ99 closes the last form as well, so there is no code left to give.
    QStringList usados = formasLlenas(true, kLetras);
    for (const QChar c : kLetras)
        usados << QString(2, c) + QStringLiteral("99");
    codigos(QStringLiteral("v_ta_tipoarticulo"), QStringLiteral("idtipo"), usados);
    // Running out of codes is thrown, which keeps it apart from the empty code returned when there
    // is nothing to store.
    EXPECT_THROW(ElCodigo(QStringLiteral("v_ta_tipoarticulo"), QStringLiteral("NUEVO")), NumberedError);
    EXPECT_EQ(base.count(QStringLiteral("v_ta_tipoarticulo"), QStringLiteral("descripcion = 'NUEVO'")), 0);
}

TEST_F(ElCodigoTest, RubrosAndUnitsAreLaidOutInFourAndFoundAgain)
{
    for (const QString& tabla :
         {QStringLiteral("v_ta_rubros"), QStringLiteral("V_TA_RUBROS"), QStringLiteral("v_ta_Unidad")}) {
        SCOPED_TRACE(tabla.toStdString());
        // The first two names differ only in case and mean one table, so the tables are emptied to
        // let each pass start at 001 again.
        base.exec(QStringLiteral("DELETE FROM v_ta_rubros"));
        base.exec(QStringLiteral("DELETE FROM v_ta_Unidad"));
        EXPECT_EQ(ElCodigo(tabla, QStringLiteral("CAJA")), QStringLiteral(" 001"));
        EXPECT_EQ(ElCodigo(tabla, QStringLiteral("caja")), QStringLiteral(" 001"))
            << "found as the database compares";
        EXPECT_EQ(ElCodigo(tabla, QStringLiteral("BOLSA")), QStringLiteral(" 002"));
    }
    // An unknown table name gives an empty code and no error.
    EXPECT_EQ(ElCodigo(QStringLiteral("v_ta_otra"), QStringLiteral("CAJA")), QString());
}

TEST_F(ElCodigoTest, DescriptionsAreCleanedAndShortCodeTablesDoNotTrim)
{
    // Quotes and commas are removed from a description. Here nothing remains, so nothing is
    // inserted.
    EXPECT_EQ(ElCodigo(QStringLiteral("v_ta_tipoarticulo"), QStringLiteral(",,'\"',")), QString());
    EXPECT_EQ(base.count(QStringLiteral("v_ta_tipoarticulo")), 0);

    // The apostrophe is dropped and not replaced by a blank, so OBrien and O Brien are two
    // descriptions with two codes.
    EXPECT_EQ(ElCodigo(QStringLiteral("v_ta_tipoarticulo"), QStringLiteral("O'Brien, S.A.")),
              QStringLiteral(" 001"));
    EXPECT_EQ(ElCodigo(QStringLiteral("v_ta_tipoarticulo"), QStringLiteral("O Brien, S.A.")),
              QStringLiteral(" 002"));
    EXPECT_EQ(valor(QStringLiteral("SELECT descripcion FROM v_ta_tipoarticulo WHERE idtipo = ' 001'")),
              QStringLiteral("OBrien S.A."));
    EXPECT_EQ(valor(QStringLiteral("SELECT descripcion FROM v_ta_tipoarticulo WHERE idtipo = ' 002'")),
              QStringLiteral("O Brien S.A."));

    // Three blanks are a description of their own in this table: the first call stores them and
    // the second finds them again.
    EXPECT_EQ(ElCodigo(QStringLiteral("v_ta_tipoarticulo"), QStringLiteral("   ")), QStringLiteral(" 003"));
    EXPECT_EQ(ElCodigo(QStringLiteral("v_ta_tipoarticulo"), QStringLiteral("   ")), QStringLiteral(" 003"));

    // The sixty characters are cut to fifty before the search as well. Were they cut only on
    // insert, the second call would miss the row and add 002.
    const QString largo = QStringLiteral("R").repeated(50) + QStringLiteral("0123456789");
    EXPECT_EQ(ElCodigo(QStringLiteral("v_ta_rubros"), largo), QStringLiteral(" 001"));
    EXPECT_EQ(ElCodigo(QStringLiteral("v_ta_rubros"), largo), QStringLiteral(" 001"));
    EXPECT_EQ(valor(QStringLiteral("SELECT descripcion FROM v_ta_rubros")), largo.left(50));
}

TEST_F(ElCodigoTest, RejectedInsertIsReportedAndGivesNoCode)
{
    // A type description of 60 characters does not fit the column: the database refuses it.
    dialogos->expectMessage(AnswerOK);
    // Unlike a rubro, an article type is passed on uncut. After the refusal the user gets one
    // message with just an OK button, and the caller gets an empty code, so a number that was
    // never stored is not handed out.
    EXPECT_EQ(ElCodigo(QStringLiteral("v_ta_tipoarticulo"), QStringLiteral("T").repeated(60)), QString());
    EXPECT_EQ(base.count(QStringLiteral("v_ta_tipoarticulo")), 0);
    // The assertion stops the test on an empty list, where front() would be undefined.
    ASSERT_EQ(dialogos->prompts().size(), 1u);
    EXPECT_EQ(dialogos->prompts().front().style, MsgStyle::OKOnly);
}

TEST_F(ElCodigoTest, FamilyLevelsAreFoundOrCreatedTwoCharactersPerLevel)
{
    const QChar s = kSeparadorFamilias;
    // Builds the list of level names that ElCodigo takes, padded with empty levels to six. Without
    // any names it consists of five separators.
    auto lista = [s](std::initializer_list<const char*> partes) {
        QStringList l;
        for (const char* p : partes)
            l << QString::fromUtf8(p);
        while (l.size() < 6)
            l << QString();
        return l.join(s);
    };
    struct Caso {
        const char* nombre;
        QStringList existentes; // "code=description"
        QString valor;
        QString esperado;
        long filasNuevas;
    };
    // Each level adds two digits to its parent's code: ALIMENTOS 01 with children 0101 and 0102
    // gives PASTAS 0103. An empty level 1 leaves no parent, and the number then follows the
    // highest code of the level, 0305 to 0306, or is 0001 in an empty table. A description already
    // present at its level is taken with the parent it has, so GASEOSAS gives 0201 even when asked
    // for under ALIMENTOS.
    const std::vector<Caso> casos{
        {"two levels in an empty table", {}, lista({"ALIMENTOS", "LACTEOS"}), QStringLiteral("0101"), 2},
        {"the same list again",
         {QStringLiteral("01=ALIMENTOS"), QStringLiteral("0101=LACTEOS")},
         lista({"ALIMENTOS", "LACTEOS"}),
         QStringLiteral("0101"),
         0},
        {"next child of a parent",
         {QStringLiteral("01=ALIMENTOS"), QStringLiteral("0101=LACTEOS"), QStringLiteral("0102=CARNES")},
         lista({"alimentos", "PASTAS"}),
         QStringLiteral("0103"),
         1},
        {"next level-1 family",
         {QStringLiteral("01=ALIMENTOS"), QStringLiteral("07=BEBIDAS")},
         lista({"LIMPIEZA"}),
         QStringLiteral("08"),
         1},
        {"level 2 without a parent, empty", {}, lista({"", "LACTEOS"}), QStringLiteral("0001"), 1},
        {"level 2 without a parent",
         {QStringLiteral("0305=CARNES")},
         lista({"", "LACTEOS"}),
         QStringLiteral("0306"),
         1},
        {"a description at its level under another parent is taken",
         {QStringLiteral("01=ALIMENTOS"), QStringLiteral("02=BEBIDAS"), QStringLiteral("0201=GASEOSAS")},
         lista({"ALIMENTOS", "GASEOSAS"}),
         QStringLiteral("0201"),
         0},
        {"only separators", {}, lista({}), QString(), 0},
        {"blanks around a level",
         {QStringLiteral("01=ALIMENTOS")},
         lista({"  ALIMENTOS ", " LACTEOS"}),
         QStringLiteral("0101"),
         1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        base.exec(QStringLiteral("DELETE FROM v_ta_familias"));
        for (const QString& e : c.existentes)
            base.exec(
                QStringLiteral("INSERT INTO v_ta_familias (idfamilia, descripcion) VALUES (%1, %2)")
                    .arg(texto(e.section(QLatin1Char('='), 0, 0)), texto(e.section(QLatin1Char('='), 1))));
        EXPECT_EQ(ElCodigo(QStringLiteral("v_ta_familias"), c.valor), c.esperado);
        // Only missing levels are inserted: two in an empty table, one below a known parent, none
        // for a repeated list.
        EXPECT_EQ(base.count(QStringLiteral("v_ta_familias")), c.existentes.size() + c.filasNuevas);
    }
    // Reads the table as the last case left it and shows that " LACTEOS" was stored without its
    // blank. The check depends on that case staying last.
    EXPECT_EQ(valor(QStringLiteral("SELECT descripcion FROM v_ta_familias WHERE idfamilia = '0101'")),
              QStringLiteral("LACTEOS"));
}

TEST_F(ElCodigoTest, AFullFamilyLevelIsAnErrorAndInsertsNothing)
{
    base.exec(
        QStringLiteral("INSERT INTO v_ta_familias (idfamilia, descripcion) VALUES ('01', 'ALIMENTOS')"));
    // Two digits per level end at 99, so 0199 leaves no number for another child of 01.
    base.exec(QStringLiteral("INSERT INTO v_ta_familias (idfamilia, descripcion) VALUES ('0199', 'ULTIMA')"));
    const QString valor = QStringLiteral("ALIMENTOS") + kSeparadorFamilias + QStringLiteral("NUEVA");
    EXPECT_THROW(ElCodigo(QStringLiteral("v_ta_familias"), valor), NumberedError);
    EXPECT_EQ(base.count(QStringLiteral("v_ta_familias")), 2);
}

TEST_F(ElCodigoTest, SizesAndColoursAreNumberedSeparatelyAndReadBackFromTheVariantCode)
{
    // Size and colour codes are right-aligned in 25 characters, and each kind counts from 1. M can
    // therefore be stored once as a size and once as a colour, told apart by the start of the key.
    const QString uno = derecha(1, 25);
    EXPECT_EQ(ElCodigo(QStringLiteral("Talle"), QStringLiteral(" XL ")), uno);
    EXPECT_EQ(ElCodigo(QStringLiteral("Color"), QStringLiteral(" ROJO ")), uno);
    EXPECT_EQ(ElCodigo(QStringLiteral("TALLE"), QStringLiteral("M")), derecha(2, 25));
    EXPECT_EQ(ElCodigo(QStringLiteral("Color"), QStringLiteral("M")), derecha(2, 25));
    EXPECT_EQ(ElCodigo(QStringLiteral("Color"), QStringLiteral("ROJO  ")), uno);
    EXPECT_EQ(ElCodigo(QStringLiteral("Talle"), QStringLiteral("   ")), QString());
    // XL and M as sizes, ROJO and M as colours. The repeated ROJO and the blank size add no row.
    EXPECT_EQ(base.count(QStringLiteral("TA_CONFIGURACION")), 4);
    EXPECT_EQ(base.count(QStringLiteral("TA_CONFIGURACION"),
                         QStringLiteral("CLAVE = 'TALLE_ART_XL' AND VALOR = 'XL' AND GRUPO = 'DATOS'")),
              1);
    EXPECT_EQ(base.count(QStringLiteral("TA_CONFIGURACION"), QStringLiteral("CLAVE = 'COLOR_ART_M'")), 1);
    EXPECT_EQ(
        valor(QStringLiteral("SELECT DESCRIPCION FROM TA_CONFIGURACION WHERE CLAVE = 'COLOR_ART_ROJO'")),
        uno);

    // Fills sizes 3 to 11 to carry the count past 9. Compared as trimmed text, 9 would rank above
    // 11 and the next code would be a repeated 10.
    for (int i = 3; i <= 11; ++i)
        ElCodigo(QStringLiteral("Talle"), QStringLiteral("T%1").arg(i));
    EXPECT_EQ(ElCodigo(QStringLiteral("Talle"), QStringLiteral("T12")), derecha(12, 25))
        << "codes compared in one layout";

    struct Caso {
        QString variante;
        QString talle;
        QString color;
    };
    // The last part of a variant code is the colour and the one before it the size: in 1234|M|2|1
    // size 2 is M and colour 1 is ROJO. Outer blanks do not matter. A dash or an unused code gives
    // an empty text, and a lone 2 is read as a colour without a size.
    const std::vector<Caso> casos{
        {QStringLiteral("1234|M|2|1"), QStringLiteral("M"), QStringLiteral("ROJO")},
        {QStringLiteral("  1234|F|1|2  "), QStringLiteral("XL"), QStringLiteral("M")},
        {QStringLiteral("1234|M|12|-"), QStringLiteral("T12"), QString()},
        {QStringLiteral("1234|M|99|98"), QString(), QString()},
        {QStringLiteral("2"), QString(), QStringLiteral("M")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.variante.toStdString());
        EXPECT_EQ(obtenerTalle(c.variante), c.talle);
        EXPECT_EQ(obtenerColor(c.variante), c.color);
    }
}

// A variant's size and colour are read back whatever layout their codes were stored in.
class ElCodigoDisposiciones : public ElCodigoTest, public ::testing::WithParamInterface<Disposicion> {};

TEST_P(ElCodigoDisposiciones, SizeAndColourOfAVariantAreReadInEitherLayout)
{
    // The rows are written directly, so that the codes have the layout under test and not the one
    // ElCodigo would give them.
    base.exec(QStringLiteral("INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR, DESCRIPCION) VALUES "
                             "('DATOS', 'TALLE_ART_40', '40', %1), ('DATOS', 'COLOR_ART_AZUL', 'AZUL', %2)")
                  .arg(texto(guardado(QStringLiteral("40"), 25, GetParam())),
                       texto(guardado(QStringLiteral("7"), 25, GetParam()))));
    EXPECT_EQ(obtenerTalle(QStringLiteral("1234|M|40|7")), QStringLiteral("40"));
    EXPECT_EQ(obtenerColor(QStringLiteral("1234|M|40|7")), QStringLiteral("AZUL"));
    // No colour 4 is stored, and the size 40 is not taken for it.
    EXPECT_EQ(obtenerColor(QStringLiteral("1234|M|40|4")), QString());
}

// A new code is the highest number over both layouts plus one, never a number stored in the
// other layout. The fixture's codes are stored in the test's layout, each beside one in the other.
Disposicion otra(Disposicion d)
{
    // Any layout but Recortada is answered with Recortada, so a further layout would need a
    // pairing of its own.
    return d == Disposicion::Recortada ? Disposicion::Alineada : Disposicion::Recortada;
}

TEST_P(ElCodigoDisposiciones, ANewFamilyNeverRepeatsACodeStoredInTheOtherLayout)
{
    const QChar s = kSeparadorFamilias;
    const Disposicion d = GetParam();
    struct Caso {
        const char* nombre;
        std::vector<std::tuple<const char*, const char*, Disposicion>> existentes;
        QString valor;
        QString esperado;
    };
    // The highest code is stored in the other layout in the first two cases and in the test's own
    // in the last two, so looking at one layout alone would repeat a number. Text order is no help
    // either, as a blank sorts before a digit: with a right-aligned 07 beside a trimmed 06 it
    // would pick 06 and give 07 again.
    const std::vector<Caso> casos{
        {"next child of a parent in one layout, its child in the other",
         {{"01", "ALIMENTOS", d}, {"0101", "LACTEOS", otra(d)}},
         QStringLiteral("ALIMENTOS") + s + QStringLiteral("PASTAS"),
         QStringLiteral("0102")},
        {"parent and children in the same layout",
         {{"01", "ALIMENTOS", d}, {"0101", "LACTEOS", d}, {"0102", "CARNES", otra(d)}},
         QStringLiteral("ALIMENTOS") + s + QStringLiteral("PASTAS"),
         QStringLiteral("0103")},
        {"next level-1 family",
         {{"07", "BEBIDAS", d}, {"06", "ALIMENTOS", otra(d)}},
         QStringLiteral("LIMPIEZA"),
         QStringLiteral("08")},
        {"level 2 without a parent",
         {{"0305", "CARNES", d}, {"0207", "LACTEOS", otra(d)}},
         s + QStringLiteral("PASTAS"),
         QStringLiteral("0306")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        base.exec(QStringLiteral("DELETE FROM v_ta_familias"));
        for (const auto& [codigo, descripcion, disposicion] : c.existentes)
            base.exec(QStringLiteral("INSERT INTO v_ta_familias (idfamilia, descripcion) VALUES (%1, %2)")
                          .arg(texto(guardado(QLatin1String(codigo), 12, disposicion)),
                               texto(QLatin1String(descripcion))));
        EXPECT_EQ(ElCodigo(QStringLiteral("v_ta_familias"), c.valor), c.esperado);
        EXPECT_EQ(base.count(QStringLiteral("v_ta_familias")), long(c.existentes.size()) + 1);
        // LTRIM makes the count cover both layouts, so a second row with the same number would
        // show up.
        EXPECT_EQ(base.count(QStringLiteral("v_ta_familias"),
                             QStringLiteral("LTRIM(idfamilia) = %1").arg(texto(c.esperado))),
                  1);
    }
}

TEST_P(ElCodigoDisposiciones, ANewShortCodeNeverRepeatsANumberStoredInAnotherLayout)
{
    // 14 right-aligned ("  14") or trimmed ("14") beside this program's " 013": the text order
    // puts " 013" highest, whose next number is 14 again.
    const QString catorce = guardado(QStringLiteral("14"), 4, GetParam());
    for (const auto& [tabla, columna] :
         {std::pair{"v_ta_tipoarticulo", "idtipo"}, std::pair{"v_ta_Unidad", "IdUnidad"},
          std::pair{"v_ta_rubros", "idrubro"}}) {
        SCOPED_TRACE(tabla);
        codigos(QLatin1String(tabla), QLatin1String(columna), {catorce, QStringLiteral(" 013")});
        EXPECT_EQ(ElCodigo(QLatin1String(tabla), QStringLiteral("NUEVO")), QStringLiteral(" 015"));
        // A repeated 14 would be stored as " 014", so both spellings are counted and only the row
        // put in above may match.
        EXPECT_EQ(base.count(QLatin1String(tabla),
                             QStringLiteral("LTRIM(%1) IN ('14', '014')").arg(QLatin1String(columna))),
                  1);
    }
}

TEST_P(ElCodigoDisposiciones, ANewSizeNeverRepeatsACodeStoredInTheOtherLayout)
{
    // VALOR is a filler here, as the number comes from the code in DESCRIPCION. With 11 trimmed
    // and 12 right-aligned, text order puts 11 highest and would give 12 a second time; by number
    // the next is 13.
    for (const auto& [clave, codigo, disposicion] :
         {std::tuple{"TALLE_ART_S", "11", GetParam()}, std::tuple{"TALLE_ART_M", "12", otra(GetParam())}})
        base.exec(
            QStringLiteral("INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR, DESCRIPCION) VALUES "
                           "('DATOS', %1, 'x', %2)")
                .arg(texto(QLatin1String(clave)), texto(guardado(QLatin1String(codigo), 25, disposicion))));
    EXPECT_EQ(ElCodigo(QStringLiteral("Talle"), QStringLiteral("XL")), derecha(13, 25));
}

// Runs the TEST_P bodies above once per layout and puts the layout in the test's name. Without an
// instantiation they would not run at all.
INSTANTIATE_TEST_SUITE_P(Layouts, ElCodigoDisposiciones, todasLasDisposiciones(), nombreDisposicion);

TEST_F(ElCodigoTest, SexTextsGiveTheirLetterWithoutTrimming)
{
    // Case does not matter, but a blank does: " M" is not recognised and gives U, as X does.
    const std::vector<std::pair<QString, QString>> casos{
        {QStringLiteral("masculino"), QStringLiteral("M")},
        {QStringLiteral("MEN"), QStringLiteral("M")},
        {QStringLiteral("Femenino"), QStringLiteral("F")},
        {QStringLiteral("female"), QStringLiteral("F")},
        {QStringLiteral("DERECHA"), QStringLiteral("D")},
        {QStringLiteral("Izquierda"), QStringLiteral("I")},
        {QStringLiteral(" M"), QStringLiteral("U")},
        {QStringLiteral("X"), QStringLiteral("U")},
    };
    for (const auto& [texto, codigo] : casos)
        EXPECT_EQ(ElCodigo(QStringLiteral("Sexo"), texto), codigo) << texto.toStdString();
    // Unlike sizes and colours, sexes are a fixed mapping and leave no row behind.
    EXPECT_EQ(base.count(QStringLiteral("TA_CONFIGURACION")), 0);
}

} // namespace
} // namespace corvina::test
