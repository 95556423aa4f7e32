/*
 * Exercises the code lookup against a small test database: finding rows, picking a code, adding a
 * record on the spot and reading typed dates. A lookup begins with BusquedaDisponible, which
 * resolves the table name into columns and a condition; then Buscar is filled, Busqueda loads
 * filas() and ObtieneCodigo picks from them. AltaDisponible, ProximoCodigo and AgregarRegistro
 * work on the table of the latest BusquedaDisponible call. The fixture seeds seven states that the
 * expected codes and counts build on. Some tests run twice, with codes stored right-aligned and
 * trimmed, because both layouts must be understood.
 */
#include "controls/BusquedaCodigo.h"

#include "common/ConfiguracionFixture.h"
#include "support/FixedClock.h"

namespace corvina::test {
namespace {

class BusquedaCodigoTest : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first: the connection string and the inserts below need its
        // database.
        BaseFamiliaTest::SetUp();
        busqueda.gConnString = base.connectionString();
        // A user who holds the three quick-add tasks.
        busqueda.Usuario = QStringLiteral("ANA");
        base.exec(QStringLiteral("INSERT INTO TA_TAREAS (USUARIO, TAREA) VALUES ('ANA', 'D010301'), "
                                 "('ANA', 'D010180'), ('ANA', 'D010160')"));
        QStringList filas;
        // The highest code is 13, so the quick-add tests expect 14 next. The last three
        // descriptions hold characters that SQL treats specially (a percent sign, a quote, an
        // underscore), and DXANGELO would match if the underscore acted as a wildcard.
        const std::pair<int, const char*> estados[] = {
            {1, "BUENOS AIRES"},   {2, "CORDOBA"},     {3, "SANTA FE"}, {10, "SAN JUAN"},
            {11, "50% DESCUENTO"}, {12, "D'ANGELO_X"}, {13, "DXANGELO"}};
        // codigoGuardado reaches the derived fixture's override of codigosAlineados because this
        // runs in SetUp; in a constructor the base version would answer.
        for (const auto& [codigo, descripcion] : estados)
            filas << QStringLiteral("(%1, %2)")
                         .arg(texto(codigoGuardado(codigo)), texto(QLatin1String(descripcion)));
        base.exec(QStringLiteral("INSERT INTO TA_ESTADOS (CODIGO, DESCRIPCION) VALUES ") +
                  filas.join(QLatin1Char(',')));
    }
    // How the fixture stores a code of 4: right-aligned, as the family's programs do, unless a
    // test asks for the codes trimmed.
    virtual bool codigosAlineados() const { return true; }
    QString codigoGuardado(int codigo) const
    {
        // Code 2 becomes "   2" when aligned and stays "2" when trimmed; both must lead to the
        // same results.
        const QString t = QString::number(codigo);
        return codigosAlineados() ? t.rightJustified(4, QLatin1Char(' ')) : t;
    }
    QStringList descripciones() const
    {
        QStringList d;
        for (const FilaBusqueda& f : busqueda.filas())
            d << f.descripcion;
        return d;
    }
    // Runs a complete lookup and returns the descriptions in the order of the result list.
    // Selecting the table comes before the search, since it decides which columns are searched.
    QStringList buscar(const QString& tabla, const QString& texto)
    {
        QString tb = tabla;
        EXPECT_TRUE(busqueda.BusquedaDisponible(tb)) << tabla.toStdString();
        busqueda.Buscar = texto;
        busqueda.Busqueda();
        // A search uses up its text, so Buscar has to be filled again before the next one.
        EXPECT_TRUE(busqueda.Buscar.isEmpty());
        return descripciones();
    }
    // The same object serves the whole test, so table, rows and switches carry over from one
    // lookup to the next.
    BusquedaCodigo busqueda;
};

TEST(BusquedaCodigoCatalogo, TableNamesGiveTheirColumnsAndAnswer)
{
    struct Caso {
        const char* tb;
        bool disponible;
        const char* codigo;
        const char* descripcion;
        const char* tabla;
        const char* condicion;
    };
    // The names are compared exactly, letter case included: the two spellings of the rubros table
    // expect differently written code columns. Some names are aliases, so Tabla ends up different
    // from what was asked for: "TC" and "FIS_TA_COMPROBANTES_1" both lead to TA_COMPROBANTES.
    const Caso casos[] = {
        {"V_TA_Rubros", true, "IDRubro", "DESCRIPCION", "V_TA_Rubros", ""},
        {"v_ta_rubros", true, "IDrubro", "DESCRIPCION", "v_ta_rubros", ""},
        {"P_TA_Areas", true, "IDAreas", "Descripcion", "P_TA_Areas", ""},
        {"P_TA_Grupos", true, "IDGrupo", "Descripcion", "P_TA_Grupos", ""},
        {"P_TA_Funciones", true, "IDFunciones", "DESCRIPCION", "P_TA_Funciones", ""},
        {"V_TA_Cajas", true, "IDCajas", "DESCRIPCION", "V_TA_Cajas", ""},
        {"FIS_TA_IVA", true, "CODIGO", "DESCRIPCION", "TA_IVA", ""},
        {"FIS_TA_COMPROBANTES_1", true, "CODIGO", "DESCRIPCION", "TA_COMPROBANTES", ""},
        {"MA_CUENTAS_CAJAYBANCO", true, "Codigo", "Descripcion", "MA_CUENTAS",
         "and (MEDIODEPAGO='' or MEDIODEPAGO IS NULL) and titulo = 0 AND CAJAYBANCO = 1"},
        {"MA_CONTACTOS", true, "IdContacto", "Nombre_y_Apellido", "MA_CONTACTOS", ""},
        {"VT_PROVEEDORES", true, "Codigo", "Razon_Social", "VT_PROVEEDORES", "and Dada_De_Baja = 0"},
        {"TA_CONDIVA", true, "CODIGO", "DESCRIPCION", "TA_CONDIVA", ""},
        {"V_TA_STATUS", false, "", "", "V_TA_STATUS", ""},
        {"TC", true, "CODIGO", "DESCRIPCION", "TA_COMPROBANTES", ""},
    };
    for (const Caso& c : casos) {
        // A fresh object for each row keeps one table's columns or condition from leaking into the
        // next check.
        BusquedaCodigo b;
        QString tb = QLatin1String(c.tb);
        EXPECT_EQ(b.BusquedaDisponible(tb), c.disponible) << c.tb;
        if (!c.disponible)
            continue;
        EXPECT_EQ(b.campoCodigo(), QLatin1String(c.codigo)) << c.tb;
        EXPECT_EQ(b.campoDescripcion(), QLatin1String(c.descripcion)) << c.tb;
        EXPECT_EQ(b.Tabla, QLatin1String(c.tabla)) << c.tb;
        EXPECT_EQ(b.condicion(), QLatin1String(c.condicion)) << c.tb;
    }
    // One switch turns off every lookup tried with it, the other just the articles. The articles
    // are refused before a connection is opened, and the same object still accepts FECHA, which
    // selects date mode instead of a table.
    BusquedaCodigo apagada;
    apagada.DeshabilitarBCTodos = true;
    QString tb = QStringLiteral("TA_ESTADOS");
    EXPECT_FALSE(apagada.BusquedaDisponible(tb));
    BusquedaCodigo sinArticulos;
    sinArticulos.DeshabilitarBCArticulos = true;
    tb = QStringLiteral("V_MA_ARTICULOS");
    EXPECT_FALSE(sinArticulos.BusquedaDisponible(tb));
    EXPECT_FALSE(sinArticulos.conectado());
    tb = QStringLiteral("FECHA");
    EXPECT_TRUE(sinArticulos.BusquedaDisponible(tb));
    EXPECT_TRUE(sinArticulos.modoFecha());
}

TEST_F(BusquedaCodigoTest, SearchByDescriptionOrCodeTakesTypedWildcardsLiterally)
{
    // Letter case is ignored and the result is sorted by description, not by code: SAN JUAN has
    // code 10 and SANTA FE code 3.
    EXPECT_EQ(buscar(QStringLiteral("TA_ESTADOS"), QStringLiteral("san")),
              (QStringList{QStringLiteral("SAN JUAN"), QStringLiteral("SANTA FE")}));
    // A blank matches any run of characters; the code is searched too.
    EXPECT_EQ(buscar(QStringLiteral("TA_ESTADOS"), QStringLiteral("bu res")),
              QStringList{QStringLiteral("BUENOS AIRES")});
    // No description contains "10", so this row can only be found through its code.
    EXPECT_EQ(buscar(QStringLiteral("TA_ESTADOS"), QStringLiteral("10")),
              QStringList{QStringLiteral("SAN JUAN")});
    EXPECT_EQ(buscar(QStringLiteral("TA_ESTADOS"), QStringLiteral("50%")),
              QStringList{QStringLiteral("50% DESCUENTO")});
    EXPECT_EQ(buscar(QStringLiteral("TA_ESTADOS"), QStringLiteral("D'ANGELO_")),
              QStringList{QStringLiteral("D'ANGELO_X")});
    // "_" is no wildcard: neither DXANGELO nor D'ANGELO_X holds "_ANGELO".
    EXPECT_TRUE(buscar(QStringLiteral("TA_ESTADOS"), QStringLiteral("_ANGELO")).isEmpty());
    // If the typed quote ended the SQL literal, the rest would become a condition that is true for
    // all rows and the list would be full. Treated as plain text it matches nothing.
    EXPECT_TRUE(buscar(QStringLiteral("TA_ESTADOS"), QStringLiteral("x' OR '1'='1")).isEmpty());

    // The search just before found nothing, so there is no row 0 and the code stays empty.
    busqueda.ObtieneCodigo(false, QString(), 0);
    EXPECT_EQ(busqueda.codigo, QString());
    buscar(QStringLiteral("TA_ESTADOS"), QStringLiteral("cord"));
    // Takes the code of the row with that index. It is stored as "   2" and comes back without the
    // padding.
    busqueda.ObtieneCodigo(false, QStringLiteral("cord"), 0);
    EXPECT_EQ(busqueda.codigo, QStringLiteral("2"));
    // With true the typed text itself becomes the code, trimmed, and the rows play no part.
    busqueda.ObtieneCodigo(true, QStringLiteral(" tecleado "));
    EXPECT_EQ(busqueda.codigo, QStringLiteral("tecleado"));

    // A code wider than the list's old 15-character tail comes back whole.
    base.exec(QStringLiteral("INSERT INTO V_MA_MANTENIMIENTOS (CODIGO, DESCRIPCION) VALUES "
                             "('ABCDEFGHIJKLMNOPQRST', 'SERVICE LARGO')"));
    buscar(QStringLiteral("V_MA_MANTENIMIENTOS"), QStringLiteral("largo"));
    busqueda.ObtieneCodigo(false, QStringLiteral("largo"), 0);
    EXPECT_EQ(busqueda.codigo, QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
}

TEST(BusquedaCodigoFormatos, FmtLeerCodigoAndFieldVal)
{
    struct Caso {
        const char* codigo;
        int largo;
        const char* esperado;
    };
    // A width pads on the left or cuts on the right to exactly that many characters: "7" in 4
    // gives three blanks and the digit, "123456" in 4 gives "1234". With width 0 only trailing
    // blanks go, so " 12" keeps its leading one.
    const Caso casos[] = {
        {" 12", 5, "   12"}, {" 12", 0, " 12"}, {"A12 ", 0, "A12"}, {"123456", 4, "1234"}, {"7", 4, "   7"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(BusquedaCodigo::FmtLeerCodigo(QLatin1String(c.codigo), c.largo), QLatin1String(c.esperado))
            << c.codigo << "/" << c.largo;
    // A database Null reads as an empty string, so callers need no separate check for it.
    EXPECT_EQ(BusquedaCodigo::FieldVal(ado::Value()), QString());
    EXPECT_EQ(BusquedaCodigo::FieldVal(ado::Value(5)), QStringLiteral("5"));
}

TEST_F(BusquedaCodigoTest, AFailedConnectionAsksTheOperator)
{
    // The folders in this path do not exist, so the database file cannot be opened or created and
    // every attempt fails.
    busqueda.gConnString =
        QStringLiteral("sqlite:") + carpetaLog.filePath(QStringLiteral("no/existe/base.db"));
    QString tb = QStringLiteral("TA_ESTADOS");
    // Abort: not connected, the next lookup tries again; Retry tries at once; Ignore goes on unconnected.
    dialogos->expectMessage(AnswerAbort, QStringLiteral("Ha ocurrido el Siguiente Error ("));
    busqueda.BusquedaDisponible(tb);
    EXPECT_FALSE(busqueda.conectado());
    EXPECT_EQ(dialogos->prompts().back().style, MsgStyle::AbortRetryIgnore | MsgStyle::Critical);
    EXPECT_TRUE(dialogos->prompts().back().title.endsWith(QStringLiteral(" Aviso al operador!!! ")));
    // A customer lookup for a signed-in user (its salesman's filter reads through the same
    // connection) asks once too.
    busqueda.Usuario = QStringLiteral("ANA");
    QString clientes = QStringLiteral("VT_CLIENTES");
    dialogos->expectMessage(AnswerAbort, QStringLiteral("Ha ocurrido el Siguiente Error ("));
    busqueda.BusquedaDisponible(clientes);
    EXPECT_EQ(dialogos->prompts().size(), 2u);
    busqueda.Usuario.clear();
    // Both answers are used up by the single call below: Retry makes a second attempt, which fails
    // and asks again, and Ignore ends it. With the two earlier questions that makes the four
    // prompts counted at the end.
    dialogos->expectMessage(AnswerRetry).expectMessage(AnswerIgnore);
    busqueda.BusquedaDisponible(tb);
    // After Ignore this is true although there is no database behind it. The search that follows
    // therefore asks nothing more and simply finds no rows.
    EXPECT_TRUE(busqueda.conectado());
    busqueda.Buscar = QStringLiteral("san");
    busqueda.Busqueda();
    EXPECT_TRUE(busqueda.filas().empty());
    EXPECT_EQ(dialogos->prompts().size(), 4u);
}

TEST_F(BusquedaCodigoTest, AtMostAHundredMatchesInDescriptionOrder)
{
    QStringList filas;
    // Codes rise from 100 to 249 while the descriptions fall from RUBRO 149 to RUBRO 000. Cutting
    // to a hundred rows in code order, before sorting, would give 050 to 149 instead of the
    // expected 000 to 099.
    for (int i = 0; i < 150; ++i)
        filas << QStringLiteral("('%1', 'RUBRO %2')").arg(i + 100).arg(149 - i, 3, 10, QLatin1Char('0'));
    base.exec(QStringLiteral("INSERT INTO TA_ESTADOS (CODIGO, DESCRIPCION) VALUES ") +
              filas.join(QLatin1Char(',')));
    const QStringList d = buscar(QStringLiteral("TA_ESTADOS"), QStringLiteral("rubro"));
    // Fatal on purpose: first() and last() must not be called on an empty list.
    ASSERT_EQ(d.size(), 100);
    EXPECT_EQ(d.first(), QStringLiteral("RUBRO 000"));
    EXPECT_EQ(d.last(), QStringLiteral("RUBRO 099"));
}

TEST_F(BusquedaCodigoTest, SwitchesAreReadThroughTheSettingsService)
{
    // Lower-case "si" has to count as switched on.
    fila(QStringLiteral("DeshabilitaBusquedaCodigo"), QStringLiteral("si"));
    fila(QStringLiteral("Mensaje_Bienvenida"), QString(), QStringLiteral("DATOS"), QStringLiteral("Hola"));
    QString tb = QStringLiteral("TA_ESTADOS");
    EXPECT_TRUE(busqueda.BusquedaDisponible(tb)) << "the first lookup is served";
    // The switch is read in the course of the first lookup and takes effect from the second one
    // on.
    EXPECT_TRUE(busqueda.DeshabilitarBCTodos);
    EXPECT_FALSE(busqueda.BusquedaDisponible(tb));
    QString aux;
    // A missing setting returns a single blank, not an empty string, while the second output is
    // empty. Code that tests for a missing value has to allow for that blank.
    EXPECT_EQ(busqueda.sp_Cfg(QStringLiteral("NoExiste"), aux), QStringLiteral(" "));
    EXPECT_EQ(aux, QString());
    EXPECT_EQ(busqueda.sp_Cfg(QStringLiteral("Mensaje_Bienvenida"), aux), QStringLiteral("Hola"));
    EXPECT_EQ(aux, QStringLiteral("Hola"));
}

// The fixture's codes stored right-aligned ("  12") or trimmed ("12").
class BusquedaCodigoDisposicionTest : public BusquedaCodigoTest, public ::testing::WithParamInterface<bool> {
protected:
    // Takes the layout from the test parameter; the base SetUp then stores the seven states that
    // way.
    bool codigosAlineados() const override { return GetParam(); }
};

TEST_P(BusquedaCodigoDisposicionTest, QuickAddTakesTheNextCodeOverBothLayoutsAndRefusesADuplicate)
{
    QString tb = QStringLiteral("TA_ESTADOS");
    ASSERT_TRUE(busqueda.BusquedaDisponible(tb));
    EXPECT_TRUE(busqueda.AltaDisponible());
    // One above the highest seeded code, 13. The number comes back without padding, although the
    // row is stored right-aligned to four characters.
    EXPECT_EQ(busqueda.ProximoCodigo(), QStringLiteral("14"));
    QString error;
    EXPECT_EQ(busqueda.AgregarRegistro(QStringLiteral("Tierra D'Fuego"), &error), QStringLiteral("14"))
        << error.toStdString();
    // The stored code is "  14" in both runs: new rows are aligned even in a table whose other
    // codes are trimmed. The quote has been dropped from the description.
    EXPECT_EQ(leer(QStringLiteral("SELECT CODIGO FROM TA_ESTADOS WHERE DESCRIPCION = 'Tierra DFuego'")),
              QStringLiteral("  14"));
    // Blanks around the text and letter case do not make a description new: this is the seeded
    // SANTA FE. The count after it is the seven seeded rows plus the one just added.
    EXPECT_EQ(busqueda.AgregarRegistro(QStringLiteral(" santa fe "), &error), QString());
    EXPECT_EQ(error, QStringLiteral("El detalle ingresado ya existe, seleccionelo de la lista"));
    EXPECT_EQ(base.count(QStringLiteral("TA_ESTADOS")), 8);

    // The next code held in the other layout counts too: the new code goes past it.
    base.exec(QStringLiteral("INSERT INTO TA_ESTADOS (CODIGO, DESCRIPCION) VALUES (%1, 'OTRA')")
                  .arg(texto(codigosAlineados() ? QStringLiteral("15") : QStringLiteral("  15"))));
    // Code 15 exists only in the layout the fixture is not using. Counting just one layout would
    // hand out 15 a second time.
    EXPECT_EQ(busqueda.AgregarRegistro(QStringLiteral("Nueva"), &error), QStringLiteral("16"))
        << error.toStdString();
    // A code that fills the width counts only when it begins with 9.
    base.exec(QStringLiteral("INSERT INTO TA_ESTADOS (CODIGO, DESCRIPCION) VALUES ('1000', 'MIL')"));
    // Code 1000 fills all four characters and does not begin with 9, so it is passed over and the
    // next number follows 16.
    EXPECT_EQ(busqueda.ProximoCodigo(), QStringLiteral("17"));

    // A row the database refuses: the message names the table and the statement, nothing written.
    base.execNative(QStringLiteral("CREATE TRIGGER ocupa BEFORE INSERT ON TA_ESTADOS BEGIN "
                                   "SELECT RAISE(ABORT, 'codigo repetido'); END"));
    // The trigger makes the database itself reject the insert, so this covers a failure that the
    // earlier checks cannot foresee.
    EXPECT_EQ(busqueda.AgregarRegistro(QStringLiteral("Rechazada"), &error), QString());
    EXPECT_TRUE(error.startsWith(QStringLiteral(
        "ERROR EN EL ALTA DIRECTA, UTILICE LA OPCION DEL MENU CORRESPONDIENTE.\nTA_ESTADOS\nINSERT")))
        << error.toStdString();
    // Eight rows from before, plus OTRA, Nueva and MIL; the rejected one must not be among them.
    EXPECT_EQ(base.count(QStringLiteral("TA_ESTADOS")), 11);
    base.execNative(QStringLiteral("DROP TRIGGER ocupa"));

    // The stored description is cut to 50 characters, then its commas and quotes left out.
    EXPECT_EQ(busqueda.AgregarRegistro(QStringLiteral("a,b'c") + QString(60, QLatin1Char('x')), &error),
              QStringLiteral("17"));
    // The order of the two steps shows in the length. The text has 65 characters; cutting it to 50
    // leaves "a,b'c" and 45 x, and dropping the comma and the quote leaves 48. Dropping them first
    // would have kept 47 x.
    EXPECT_EQ(leer(QStringLiteral("SELECT DESCRIPCION FROM TA_ESTADOS WHERE CODIGO = '  17'")),
              QStringLiteral("abc") + QString(45, QLatin1Char('x')));

    // This table can be searched but not added to, even by a user who holds all three tasks.
    tb = QStringLiteral("TA_CONDIVA");
    busqueda.BusquedaDisponible(tb);
    EXPECT_FALSE(busqueda.AltaDisponible());
}

// The highest code ends in a letter: its number counts, and the new code still skips one that a
// row holds in the other layout.
TEST_P(BusquedaCodigoDisposicionTest, QuickAddCountsTheNumberAHighestCodeEndingInALetterStartsWith)
{
    const QString conLetra = codigosAlineados() ? QStringLiteral(" 20A") : QStringLiteral("20A");
    const QString otraDisposicion = codigosAlineados() ? QStringLiteral("21") : QStringLiteral("  21");
    base.exec(QStringLiteral("INSERT INTO TA_ESTADOS (CODIGO, DESCRIPCION) VALUES (%1, 'CON LETRA'), "
                             "('  AB', 'SIN NUMERO')")
                  .arg(texto(conLetra)));
    QString tb = QStringLiteral("TA_ESTADOS");
    ASSERT_TRUE(busqueda.BusquedaDisponible(tb));
    // The 20 in front of the letter counts, hence 21. "AB" has no leading number and adds nothing.
    EXPECT_EQ(busqueda.ProximoCodigo(), QStringLiteral("21"));
    base.exec(QStringLiteral("INSERT INTO TA_ESTADOS (CODIGO, DESCRIPCION) VALUES (%1, 'OTRA')")
                  .arg(texto(otraDisposicion)));
    QString error;
    // The computed next number is 21, but the row just inserted holds it in the other layout, so
    // the add moves on to 22.
    EXPECT_EQ(busqueda.AgregarRegistro(QStringLiteral("Nueva"), &error), QStringLiteral("22"))
        << error.toStdString();
    EXPECT_EQ(leer(QStringLiteral("SELECT CODIGO FROM TA_ESTADOS WHERE DESCRIPCION = 'Nueva'")),
              QStringLiteral("  22"));
}

// Bool() runs each parameterised test once with false and once with true.
INSTANTIATE_TEST_SUITE_P(Disposiciones, BusquedaCodigoDisposicionTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             // The text becomes part of the test's name, so a failure tells which
                             // layout it happened in.
                             return i.param ? std::string("Alineados") : std::string("Recortados");
                         });

TEST_F(BusquedaCodigoTest, QuickAddChecksTheDescriptionAsItWillBeStored)
{
    QString tb = QStringLiteral("TA_ESTADOS");
    ASSERT_TRUE(busqueda.BusquedaDisponible(tb));
    QString error;
    // Fatal, because most of the texts below count as duplicates only once this row exists.
    ASSERT_EQ(busqueda.AgregarRegistro(QStringLiteral("Salta"), &error), QStringLiteral("14"));
    // Each of these would be stored as a description that exists already.
    for (const char* texto : {"Salta,", "Sa'lta", "Santa, Fe", " ,salta' "}) {
        // Commas, quotes and outer blanks are removed before comparing: " ,salta' " becomes
        // "salta", which matches Salta, and "Santa, Fe" becomes "Santa Fe". Comparing the text as
        // typed would let a second identical description in.
        EXPECT_EQ(busqueda.AgregarRegistro(QLatin1String(texto), &error), QString()) << texto;
        EXPECT_EQ(error, QStringLiteral("El detalle ingresado ya existe, seleccionelo de la lista")) << texto;
    }
    EXPECT_EQ(base.count(QStringLiteral("TA_ESTADOS"), QStringLiteral("DESCRIPCION = 'Salta'")), 1);
    EXPECT_EQ(base.count(QStringLiteral("TA_ESTADOS")), 8);
}

TEST_F(BusquedaCodigoTest, QuickAddNeedsAKnownUserWithTheTablesTask)
{
    // LUIS gets a single task, which is enough for one table below but not for another; the
    // permission belongs to the table and not to quick add as a whole.
    base.exec(QStringLiteral("INSERT INTO TA_TAREAS (USUARIO, TAREA) VALUES ('LUIS', 'D010160')"));
    struct Caso {
        const char* usuario;
        const char* tabla;
        bool alta;
    };
    const Caso casos[] = {
        {"", "TA_ESTADOS", false},         {"DESCONOCIDO", "TA_ESTADOS", false}, {"ANA", "ta_estados", true},
        {"LUIS", "V_TA_VENDEDORES", true}, {"LUIS", "V_TA_Bancos", false},       {"ANA", "TA_CONDIVA", false},
    };
    for (const Caso& c : casos) {
        // The user is set before the table is selected, so both are in place when AltaDisponible
        // decides.
        busqueda.Usuario = QLatin1String(c.usuario);
        QString tb = QLatin1String(c.tabla);
        busqueda.BusquedaDisponible(tb);
        EXPECT_EQ(busqueda.AltaDisponible(), c.alta) << c.usuario << " " << c.tabla;
    }
    busqueda.Usuario.clear();
    QString tb = QStringLiteral("TA_ESTADOS");
    busqueda.BusquedaDisponible(tb);
    QString error;
    // AgregarRegistro refuses without a user even though AltaDisponible is not asked here, so the
    // permission does not depend on the caller checking first. The table keeps its seven seeded
    // rows.
    EXPECT_EQ(busqueda.AgregarRegistro(QStringLiteral("Misiones"), &error), QString());
    EXPECT_EQ(base.count(QStringLiteral("TA_ESTADOS")), 7);
}

TEST_P(BusquedaCodigoDisposicionTest, SalesmanFilterOffersOnlyTheUsersAccounts)
{
    // The salesman's code in the users table and on the accounts, in the fixture's layout and the other.
    const QString propio = codigosAlineados() ? QStringLiteral("   7") : QStringLiteral("7");
    // The same salesman number 7 in the layout this run does not use. One account carries it, to
    // show that the filter compares the number and not its padding.
    const QString otro = codigosAlineados() ? QStringLiteral("7") : QStringLiteral("   7");
    base.exec(
        QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, IdVendedor) VALUES ('ANA', %1), ('LUIS', NULL)")
            .arg(texto(propio)));
    const std::tuple<const char*, const char*, QString> cuentas[] = {
        {"211000001", "Proveedor Propio", propio},
        {"211000002", "Proveedor Propio Otra Forma", otro},
        {"211000003", "Proveedor Ajeno", QStringLiteral("   8")},
    };
    // Each account needs two rows: the account itself and the additional data that holds its
    // salesman. DADA_DE_BAJA has to be 0, since the condition for VT_PROVEEDORES leaves out
    // accounts with another value.
    for (const auto& [codigo, nombre, vendedor] : cuentas) {
        base.exec(
            QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TIPOVISTA, TITULO, DADA_DE_BAJA) "
                           "VALUES ('%1', '%2', 'PR', 0, 0)")
                .arg(QLatin1String(codigo), QLatin1String(nombre)));
        base.exec(QStringLiteral("INSERT INTO MA_CUENTASADIC (CODIGO, IDVENDEDOR) VALUES ('%1', %2)")
                      .arg(QLatin1String(codigo), texto(vendedor)));
    }
    EXPECT_EQ(
        buscar(QStringLiteral("VT_PROVEEDORES"), QStringLiteral("proveedor")),
        (QStringList{QStringLiteral("Proveedor Propio"), QStringLiteral("Proveedor Propio Otra Forma")}));
    // LUIS has a Null salesman, so no filter applies and all three accounts appear. Changing the
    // user on the same object works because buscar selects the table again.
    busqueda.Usuario = QStringLiteral("LUIS");
    EXPECT_EQ(buscar(QStringLiteral("VT_PROVEEDORES"), QStringLiteral("proveedor")).size(), 3);
}

TEST_F(BusquedaCodigoTest, QuickAddOfTheTablesWithFurtherColumnsOrRows)
{
    // Fixes the clock, so the recording date written by the adds can be compared with a constant.
    ScopedFixedClock reloj(QDateTime(QDate(2026, 12, 13), QTime(10, 30)));
    // The template: the first reason's first row, with a Null account.
    base.exec(QStringLiteral("INSERT INTO V_TA_Input_Compras (IdMotivoCpra, CondIva, Repuestos, CFI_IVARI2) "
                             "VALUES ('   3', '   2', '1.1.01', NULL), ('   5', '   1', '9.9.99', '9')"));

    struct Caso {
        const char* tabla;
        const char* descripcion;
        const char* nuevo;
        const char* filasInput; // rows of the reason's input table afterwards ("" none)
    };
    const Caso casos[] = {
        {"V_TA_Cpra_Vta", "Contado", "1", ""},
        {"v_ta_cpra_vta", "Cuenta corriente", "2", ""},
        {"V_TA_MotivoCpra", "Compra de repuestos", "1", "V_TA_Input_Compras"},
        {"V_TA_MotivoVta", "Venta mostrador", "1", "V_TA_Input_Ventas"},
    };
    // Every table here starts without rows of its own, so the first code is 1; the second payment
    // condition gets 2 although its table name is written in lower case.
    for (const Caso& c : casos) {
        QString tb = QLatin1String(c.tabla);
        ASSERT_TRUE(busqueda.BusquedaDisponible(tb)) << c.tabla;
        EXPECT_TRUE(busqueda.AltaDisponible()) << c.tabla;
        QString error;
        EXPECT_EQ(busqueda.AgregarRegistro(QLatin1String(c.descripcion), &error), QLatin1String(c.nuevo))
            << c.tabla << ": " << error.toStdString();
    }
    // Reads the columns that the caller never supplied. They must be filled with these defaults,
    // and the code is stored aligned while the add returned a plain "1".
    EXPECT_EQ(leer(QStringLiteral(
                  "SELECT IDCOND_CPRA_VTA + '|' + DESCRIPCION + '|' + CAST(CantidadDias AS "
                  "varchar(5)) + '|' + HabilitadoPara + '|' + CAST(CAST(DtoMaximo AS int) AS varchar(5)) "
                  "FROM V_TA_Cpra_Vta WHERE DESCRIPCION = 'Contado'")),
              QStringLiteral("   1|Contado|1|VC|100"));
    // Both payment conditions carry the clock's day without its time; a stored time of 10:30 would
    // not equal this value.
    EXPECT_EQ(
        base.count(QStringLiteral("V_TA_Cpra_Vta"), QStringLiteral("FechaHora_Grabacion = '2026-12-13'")), 2);

    // Eight purchase input rows, one per VAT condition, copied from the first reason's row.
    EXPECT_EQ(base.count(QStringLiteral("V_TA_Input_Compras"), QStringLiteral("IdMotivoCpra = '   1'")), 8);
    // The template's Null account must be copied as an empty string: joining a Null would make the
    // whole SQL expression Null instead of "1.1.01|". The value 1.1.01 also shows that reason 3
    // served as the template and not reason 5.
    for (int cond = 1; cond <= 8; ++cond)
        EXPECT_EQ(leer(QStringLiteral("SELECT Repuestos + '|' + CFI_IVARI2 FROM V_TA_Input_Compras WHERE "
                                      "IdMotivoCpra = '   1' AND CondIva = '   %1'")
                           .arg(cond)),
                  QStringLiteral("1.1.01|"))
            << cond;
    // No sale template: the reason alone.
    EXPECT_EQ(base.count(QStringLiteral("V_TA_Input_Ventas")), 0);
    // A missing template is no error, so the sale reason is kept without input rows.
    EXPECT_EQ(base.count(QStringLiteral("V_TA_MotivoVta")), 1);

    // An input row the database refuses leaves no reason behind.
    base.execNative(QStringLiteral("CREATE TRIGGER rechaza BEFORE INSERT ON V_TA_Input_Compras "
                                   "WHEN NEW.CondIva = '   8' BEGIN SELECT RAISE(ABORT, 'no'); END"));
    QString tb = QStringLiteral("V_TA_MotivoCpra");
    ASSERT_TRUE(busqueda.BusquedaDisponible(tb));
    QString error;
    // The trigger rejects just the input row for condition 8, so the add fails partway. Reason and
    // input rows have to succeed or vanish together, or a reason with incomplete input rows would
    // remain.
    EXPECT_EQ(busqueda.AgregarRegistro(QStringLiteral("Compra fallida"), &error), QString());
    EXPECT_TRUE(error.startsWith(QStringLiteral("ERROR EN EL ALTA DIRECTA"))) << error.toStdString();
    EXPECT_EQ(base.count(QStringLiteral("V_TA_MotivoCpra")), 1);
    // The two template rows plus the eight copied for the first reason; none are left from the
    // failed add.
    EXPECT_EQ(base.count(QStringLiteral("V_TA_Input_Compras")), 10);

    // Offered, but the catalogue names no columns: the lookup does not open and nothing is written.
    for (const char* sinColumnas : {"V_TA_STATUS", "V_TA_TIPOACEITES"}) {
        tb = QLatin1String(sinColumnas);
        EXPECT_FALSE(busqueda.BusquedaDisponible(tb)) << sinColumnas;
        // The permission and the table's columns are separate questions: the user may add here,
        // but there are no column names to build an insert from, so AgregarRegistro has to refuse
        // by itself.
        EXPECT_TRUE(busqueda.AltaDisponible()) << sinColumnas;
        EXPECT_EQ(busqueda.AgregarRegistro(QStringLiteral("Nuevo estado"), &error), QString());
        EXPECT_EQ(error, QStringLiteral("No se puede dar de alta un registro en %1 desde la búsqueda.")
                             .arg(QLatin1String(sinColumnas)));
    }
    EXPECT_EQ(base.count(QStringLiteral("V_TA_MotivoCpra")), 1);
}

TEST(BusquedaCodigoCatalogo, BoxesWithoutLookupAndKeysThatTypeNothingOpenNone)
{
    struct Caso {
        const char* tag;
        int tecla;
        const char* tabla; // nullptr: no lookup
    };
    // The key matters as much as the box: 8 (Backspace) changes the text and opens the lookup, 13
    // (Enter) does not. Some tags never open one, whatever blanks or letter case they come with,
    // and "Vt_TA_Cpte" is translated to the table's real name.
    const Caso casos[] = {
        {"TA_ESTADOS", 65, "TA_ESTADOS"},
        {"TA_ESTADOS", 8, "TA_ESTADOS"},
        {"TA_ESTADOS", 116, "TA_ESTADOS"},
        {"TA_ESTADOS", 13, nullptr},
        {"TA_ESTADOS", 123, nullptr},
        {"Vt_TA_Cpte", 48, "V_TA_Cpte"},
        {" zona ", 65, nullptr},
        {"ta_codigospostales", 65, nullptr},
        {"rec", 65, nullptr},
    };
    for (const Caso& c : casos) {
        const std::optional<QString> tabla = TablaPedida(QLatin1String(c.tag), c.tecla);
        // The replacement text makes a missing table show up readably in the failure message
        // instead of reading an empty optional.
        if (c.tabla)
            EXPECT_EQ(tabla.value_or(QStringLiteral("(none)")), QLatin1String(c.tabla)) << c.tag << c.tecla;
        else
            EXPECT_FALSE(tabla) << c.tag << c.tecla;
    }
}

TEST(FechaTecleada, TypedDatesAreReadDayFirstAndInvalidOnesRefused)
{
    struct Caso {
        const char* texto;
        QDate fecha;
    };
    // Day and month may have one digit, but the year needs four, and outer blanks are ignored. The
    // date must exist: 29 February passes only in the leap year, and 31 April is refused. An
    // invalid QDate in the table means that no date is expected.
    const Caso casos[] = {
        {"05/03/2024", QDate(2024, 3, 5)},
        {"15/3/2024", QDate(2024, 3, 15)},
        {" 29/02/2024 ", QDate(2024, 2, 29)},
        {"29/02/2023", QDate()},
        {"31/04/2024", QDate()},
        {"2024-03-05", QDate()},
        {"05/03/24", QDate()},
        {"", QDate()},
        {"ab/cd/efgh", QDate()},
    };
    for (const Caso& c : casos) {
        const auto f = FechaTecleada(QLatin1String(c.texto));
        EXPECT_EQ(f.value_or(QDate()), c.fecha) << c.texto;
    }
    // Writing pads day and month to two digits, whatever form was typed.
    EXPECT_EQ(TextoFecha(QDate(2024, 10, 5)), QStringLiteral("05/10/2024"));
    // Months count from 1. A number outside the year gives an empty name, and in the other
    // direction an unknown name gives 0, so 0 has to be treated as "no month". Letter case does
    // not matter.
    EXPECT_EQ(NombreMes(9), QStringLiteral("Septiembre"));
    EXPECT_EQ(NombreMes(13), QString());
    EXPECT_EQ(Nromes(QStringLiteral("diciembre")), 12);
    EXPECT_EQ(Nromes(QStringLiteral("Dec")), 0);
}

} // namespace
} // namespace corvina::test
