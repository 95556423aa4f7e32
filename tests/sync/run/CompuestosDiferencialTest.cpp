// The roll-up of a run against a reference worked out from scratch: whatever the order of the
// list's rows, the length of the run's stretches, and whether the database opens transactions at
// all, every composite within two levels of an article of the list ends with the cost its inputs'
// final costs give, and its sale price with it.

#include "sync/run/Sincronizacion.h"

#include "pricing/PreciosFixture.h"
#include "support/ForwardingBackend.h"
#include "support/ProgramDatabase.h"
#include "sync/run/CorridaPrueba.h"
#include "sync/run/PlanillaPrueba.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <map>
#include <random>

namespace corvina::test {
namespace {

using namespace corvina::sync;

// A database that opens no transaction (a server database, or one that refuses it): the run
// writes statement by statement.
class BackendSinTransacciones : public ForwardingBackend {
public:
    // beginTransaction is the one call this class changes; the rest of the work still goes to a
    // SQLite backend, so the data ends up in the same kind of database on both roads.
    BackendSinTransacciones() : ForwardingBackend(ado::makeSqliteBackend()) {}
    bool beginTransaction(ado::ErrorList& errors) override
    {
        // The refusal is given both ways, as an entry in the error list and as a false result.
        ado::Error e;
        e.description = QStringLiteral("sin transacciones");
        errors.add(e);
        return false;
    }
};

// EnTramos runs on the connection the fixture opened; SinTransacciones makes correr swap the
// backend for the length of the run.
enum class Via { EnTramos, SinTransacciones };

struct Receta {
    QString insumo;
    int cantidad = 1;
};

// Besides the database rows, the fixture keeps its own record of recipes, margins and listed
// supplier codes, and compararConReferencia works from that record. Test data therefore has to go
// in through usa, margen and lista: a recipe or margin written straight to the database would be
// unknown to the reference.
class CompuestosDiferencialTest : public PreciosFixture {
protected:
    void TearDown() override
    {
        // The stretch length is set outside the fixture, so it would carry over into the next
        // test. correr already puts it back on a normal return; this also covers a run that leaves
        // by an exception.
        FijarFilasPorTramo(0);
        PreciosFixture::TearDown();
    }

    // An article of the supplier's list (codProv not empty) or not, with its cost.
    void alta(const QString& codigo, const QString& codProv, double costo, bool compuesto, int descuento = 0)
    {
        QStringList mas{QStringLiteral("ActualizaCosto=") + (compuesto ? "1" : "0"),
                        QStringLiteral("Dto1=%1").arg(descuento)};
        // Without this column the article has no supplier code for a list row to match, so its
        // cost can change through the roll-up alone. The code is stored in FmtCodigo's layout,
        // while lista writes the bare code to the csv.
        if (!codProv.isEmpty())
            mas << QStringLiteral("CODIGOARTPROVEEDOR=") + texto(FmtCodigo(codProv, 25));
        articulo(codigo, QString::number(costo, 'f', 2), mas);
    }
    void usa(const QString& compuesto, const Receta& r)
    {
        insumo(compuesto, r.insumo, QString::number(r.cantidad));
        recetas[compuesto].push_back(r);
    }
    // One margin per composite: a second call would replace the percentage the reference uses, and
    // ventaDe expects a single sale row.
    void margen(const QString& compuesto, int utilidad)
    {
        listaVenta(compuesto, QStringLiteral("1"), QString::number(utilidad), false);
        utilidades[compuesto] = utilidad;
    }

    // The list "Compuestos": its rows (supplier code, price) in the order given.
    void lista(const std::vector<std::pair<QString, double>>& filas)
    {
        // The two headings are the column names the row's Sentencia selects below, so they have to
        // change together.
        std::vector<QStringList> csv{{QStringLiteral("CODIGO"), QStringLiteral("PRECIO")}};
        for (const auto& [codProv, precio] : filas) {
            csv.push_back({codProv, QString::number(precio, 'f', 2)});
            // These are supplier codes, not article codes; compararConReferencia looks them up
            // through codProvDe.
            enLista << codProv;
        }
        escribirCsv(carpeta.filePath(QStringLiteral("compuestos.csv")), csv);
        fila(QStringLiteral("Corvina_ActualizarInsumos"), QStringLiteral("SI"));
        fila(QStringLiteral("RespetarMKUP"), QStringLiteral("SI"));
        // The three texts go in through one arg call, which replaces all the markers at once.
        // Chained calls would read a percent sign and digit inside the folder's path as another
        // marker.
        base.exec(
            QStringLiteral(
                "INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, CuentaProveedor, Lista, Tabla, "
                "Hoja, SoloAlta, SoloModificacion, GeneraListaC, GeneraListaV, NombreCampoF1, "
                "CamposClave, PreProcesoGeneraArchivo) VALUES ('Compuestos', %1, %2, NULL, '  10', %3, "
                "'compuestos.csv', 0, 0, 0, 0, 0, '', 0)")
                .arg(texto(conexionCsv(carpeta.path())),
                     texto(QStringLiteral("Select [CODIGO] as ART_CODIGOPROV, [CODIGO] as ART_DESCRIPCION, "
                                          "[PRECIO] as ART_PRECIOPROV from [compuestos.csv]")),
                     texto(carpeta.filePath(QStringLiteral("compuestos.csv")))));
    }
    void retail()
    {
        fila(QStringLiteral("RETAIL"), QStringLiteral("SI"));
        fila(QStringLiteral("ClasePrecioListaProv"), QStringLiteral("1"));
    }

    // Everything the run needs (articles, recipes, settings, list) must be in the database before
    // this call. The stretch length, and on the second road the backend, are put back before
    // returning, so the checks that follow read through the usual connection.
    ResultadoSincronizacion correr(Via via, int filasPorTramo)
    {
        FijarFilasPorTramo(filasPorTramo);
        if (via == Via::SinTransacciones) {
            gDB().SinMensajes = true;
            // The backend goes in before the connection is opened, so that the opening already
            // uses it; the connection string is that of the test's own database, which holds the
            // data prepared so far.
            gDB().gCnn.setBackend(std::make_unique<BackendSinTransacciones>());
            gDB().OpenServerADODB(false, 3, base.connectionString());
        }
        const ResultadoSincronizacion r =
            correrLista(QStringLiteral("Compuestos"), carpeta.filePath(QStringLiteral("reportes")));
        if (via == Via::SinTransacciones) {
            gDB().gCnn.setBackend(nullptr);
            openAsProgram(gDB(), base);
        }
        FijarFilasPorTramo(0);
        return r;
    }

    double numero(const QString& sql) { return leer(sql).toDouble(); }
    double costoDe(const QString& codigo) { return costo(codigo).toDouble(); }
    double ventaDe(const QString& codigo)
    {
        return numero(
            QStringLiteral("SELECT PRECIO4 FROM V_MA_PRECIOS WHERE TIPOLISTA = 'V' AND IDARTICULO = %1")
                .arg(texto(id(codigo))));
    }

    // From scratch: the composites within two levels of an article of the list, each from its
    // inputs' final costs (the composites of that set from their own reference), in an order
    // that puts every composite after those it uses. Every mismatch is reported.
    void compararConReferencia(const QStringList& ordenCompuestos,
                               const std::map<QString, QString>& codProvDe)
    {
        // The recipes turned around: for each input, the composites that use it, each named once.
        // Just the composites in ordenCompuestos are walked, so one left out of that list is never
        // checked.
        QHash<QString, QStringList> compuestosDe;
        for (const QString& c : ordenCompuestos)
            for (const Receta& r : recetas.value(c))
                if (!compuestosDe.value(r.insumo).contains(c))
                    compuestosDe[r.insumo] << c;
        // From each listed article, the composites that use it and then the composites that use
        // those. With T using A, S using T and V using S, a list with A alone reaches T and S but
        // not V. A composite the list prices itself counts as a starting point; it enters the set
        // only if one of its own inputs leads to it.
        QSet<QString> alcance;
        for (const auto& [codigo, codProv] : codProvDe) {
            if (!enLista.contains(codProv))
                continue;
            for (const QString& c : compuestosDe.value(codigo)) {
                alcance.insert(c);
                for (const QString& d : compuestosDe.value(c))
                    alcance.insert(d);
            }
        }
        // With an empty set the loop below would compare nothing and the test would pass.
        ASSERT_FALSE(alcance.isEmpty()) << "the case reaches no composite";
        // Filled in the order of ordenCompuestos. An input that came later than its composite
        // would be missing here and count as 0.
        QHash<QString, double> referencia;
        for (const QString& c : ordenCompuestos) {
            if (!alcance.contains(c))
                continue;
            // An input inside the set brings its reference cost, not the stored one, so a wrong
            // lower composite cannot make a wrong upper one look right. Any other input brings the
            // cost the database holds after the run.
            double total = 0;
            for (const Receta& r : recetas.value(c))
                total += r.cantidad *
                         (alcance.contains(r.insumo) ? referencia.value(r.insumo) : costoDe(r.insumo));
            // Rounded at each level, so the next level starts from whole cents and floating-point
            // residue does not build up.
            referencia[c] = std::round(total * 100) / 100;
            EXPECT_NEAR(costoDe(c), referencia[c], 0.005) << "cost of " << c.toStdString();
            // Composites without a margin have no sale price to compare. The division is by 100.0
            // because the percentage is an int, and whole division would turn 10 / 100 into 0.
            if (utilidades.contains(c)) {
                EXPECT_NEAR(ventaDe(c), referencia[c] * (1 + utilidades.value(c) / 100.0), 0.005)
                    << "sale price of " << c.toStdString();
            }
        }
    }

    QTemporaryDir carpeta;
    QHash<QString, std::vector<Receta>> recetas;
    QHash<QString, int> utilidades;
    QSet<QString> enLista;
};

// The case of three levels: T uses A and Z, S uses T, V uses B and S; the list changes A, B and Z.
struct CasoTresNiveles {
    std::vector<const char*> orden;
    Via via;
    int filasPorTramo;
};

// The fixture already brings the test base class, so the parameter comes from WithParamInterface;
// TestWithParam would bring that base a second time.
class TresNivelesTest : public CompuestosDiferencialTest,
                        public ::testing::WithParamInterface<CasoTresNiveles> {};

TEST_P(TresNivelesTest, CompositeEndsWithItsInputsFinalCostsWhateverTheRowOrderAndStretch)
{
    // The starting costs, 1 for inputs and 0 for composites, make an early calculation visible: T
    // worked out before Z's row would be 10 + 1 = 11 instead of 1010.
    for (const char* a : {"A", "B", "Z"})
        alta(QString::fromLatin1(a), QStringLiteral("P-") + QLatin1String(a), 1, false);
    for (const char* c : {"T", "S", "V"})
        alta(QString::fromLatin1(c), QString(), 0, true);
    usa(QStringLiteral("T"), {QStringLiteral("A"), 1});
    usa(QStringLiteral("T"), {QStringLiteral("Z"), 1});
    usa(QStringLiteral("S"), {QStringLiteral("T"), 1});
    usa(QStringLiteral("V"), {QStringLiteral("B"), 1});
    usa(QStringLiteral("V"), {QStringLiteral("S"), 1});
    margen(QStringLiteral("V"), 10);
    // Each price has its own power of ten, so a wrong total shows which input was missed: V at
    // 1010 would lack B.
    const std::map<QString, double> precios{
        {QStringLiteral("P-A"), 10}, {QStringLiteral("P-B"), 100}, {QStringLiteral("P-Z"), 1000}};
    std::vector<std::pair<QString, double>> filas;
    for (const char* a : GetParam().orden)
        filas.emplace_back(QStringLiteral("P-") + QLatin1String(a),
                           precios.at(QStringLiteral("P-") + QLatin1String(a)));
    lista(filas);
    ASSERT_TRUE(correr(GetParam().via, GetParam().filasPorTramo).completa);
    EXPECT_EQ(costo(QStringLiteral("T")), QStringLiteral("1010"));
    EXPECT_EQ(costo(QStringLiteral("S")), QStringLiteral("1010"));
    // 100 from B plus 1010 from S. V uses B directly, yet must be calculated after S, which is two
    // levels away from A and Z; ordering by distance from the listed article would give V an old
    // cost of S.
    EXPECT_EQ(costo(QStringLiteral("V")), QStringLiteral("1110"));
    // 1110 plus its margin of 10 percent.
    EXPECT_EQ(leer(QStringLiteral("SELECT PRECIO4 FROM V_MA_PRECIOS WHERE IDARTICULO = %1")
                       .arg(texto(id(QStringLiteral("V"))))),
              QStringLiteral("1221"));
}

// Stretches of one and two rows put Z in a later stretch than A, so T, S and V have to follow a
// change that arrives after A's stretch is done.
INSTANTIATE_TEST_SUITE_P(Ordenes, TresNivelesTest,
                         ::testing::Values(CasoTresNiveles{{"A", "B", "Z"}, Via::EnTramos, 0},
                                           CasoTresNiveles{{"A", "B", "Z"}, Via::EnTramos, 1},
                                           CasoTresNiveles{{"A", "B", "Z"}, Via::EnTramos, 2},
                                           CasoTresNiveles{{"A", "Z", "B"}, Via::EnTramos, 1},
                                           CasoTresNiveles{{"A", "B", "Z"}, Via::SinTransacciones, 0},
                                           CasoTresNiveles{{"A", "Z", "B"}, Via::SinTransacciones, 0}),
                         [](const ::testing::TestParamInfo<CasoTresNiveles>& i) {
                             // Test names must be unique and made of letters and digits, as in
                             // ABZEnTramosDe1.
                             std::string nombre;
                             for (const char* a : i.param.orden)
                                 nombre += a;
                             return nombre + (i.param.via == Via::EnTramos
                                                  ? "EnTramosDe" + std::to_string(i.param.filasPorTramo)
                                                  : std::string("SinTransacciones"));
                         });

// Retail: the input's cost is corrected after its row (list price less its discount); the
// composite follows the corrected cost, not the one the row wrote first.
class RetailTest : public CompuestosDiferencialTest, public ::testing::WithParamInterface<Via> {};

TEST_P(RetailTest, CompositeFollowsTheCorrectedCostOfItsInput)
{
    retail();
    // Old cost 5, list price 20 and corrected cost 20 less 10 percent = 18 all differ, so K's cost
    // tells which of them it was built from.
    alta(QStringLiteral("I"), QStringLiteral("P-I"), 5, false, 10);
    alta(QStringLiteral("K"), QString(), 0, true);
    usa(QStringLiteral("K"), {QStringLiteral("I"), 1});
    margen(QStringLiteral("K"), 10);
    lista({{QStringLiteral("P-I"), 20}});
    ASSERT_TRUE(correr(GetParam(), 0).completa);
    EXPECT_EQ(costo(QStringLiteral("I")), QStringLiteral("18"));
    EXPECT_EQ(costo(QStringLiteral("K")), QStringLiteral("18"));
    // 18 plus 10 percent; the uncorrected 20 would have given 22.
    EXPECT_EQ(leer(QStringLiteral("SELECT PRECIO4 FROM V_MA_PRECIOS WHERE IDARTICULO = %1")
                       .arg(texto(id(QStringLiteral("K"))))),
              QStringLiteral("19.8"));
}

INSTANTIATE_TEST_SUITE_P(Vias, RetailTest, ::testing::Values(Via::EnTramos, Via::SinTransacciones),
                         [](const ::testing::TestParamInfo<Via>& i) {
                             return std::string(i.param == Via::EnTramos ? "EnTramos" : "SinTransacciones");
                         });

// A circle of recipes: named in the list's report, and the run ends.
TEST_F(CompuestosDiferencialTest, CircleOfRecipesIsReportedByNameAndTheRunEnds)
{
    alta(QStringLiteral("A"), QStringLiteral("P-A"), 1, false);
    alta(QStringLiteral("X"), QString(), 0, true);
    alta(QStringLiteral("Y"), QString(), 0, true);
    // A is what lets the run reach the circle: its row changes the cost of X, and X and Y use each
    // other.
    usa(QStringLiteral("X"), {QStringLiteral("A"), 1});
    usa(QStringLiteral("X"), {QStringLiteral("Y"), 1});
    usa(QStringLiteral("Y"), {QStringLiteral("X"), 1});
    lista({{QStringLiteral("P-A"), 10}});
    const ResultadoSincronizacion r = correr(Via::EnTramos, 0);
    ASSERT_TRUE(r.completa);
    QFile reporte(r.listas.at(0).reporte);
    ASSERT_TRUE(reporte.open(QIODevice::ReadOnly));
    // From here on this local hides the fixture's texto function, which the other tests use to
    // quote SQL values.
    const QString texto = QString::fromUtf8(reporte.readAll());
    EXPECT_TRUE(texto.contains(QStringLiteral("Recetas circulares")) &&
                texto.contains(QStringLiteral("X (Articulo X)")) &&
                texto.contains(QStringLiteral("Y (Articulo Y)")))
        << texto.toStdString();
    // X = A at 10 + Y at 0, and then Y = X = 10. Going round the circle once more would raise X to
    // 20.
    EXPECT_EQ(costo(QStringLiteral("X")), QStringLiteral("10")) << "computed once, Y still at 0";
    EXPECT_EQ(costo(QStringLiteral("Y")), QStringLiteral("10"));
}

// Generated recipe graphs: articles, composites of up to four levels over articles and lower
// composites (inputs shared), some of them priced by the list itself, rows shuffled, stretches
// of a few rows; with RETAIL on and off, on both roads.
struct CasoGenerado {
    unsigned semilla;
    bool conRetail;
    Via via;
};

class GeneradoTest : public CompuestosDiferencialTest, public ::testing::WithParamInterface<CasoGenerado> {};

TEST_P(GeneradoTest, EveryCompositeWithinTwoLevelsMatchesTheReferenceToTheCent)
{
    // Every choice is drawn from this one generator, so adding or moving a draw changes the whole
    // graph after it. The road takes no draw, so both roads run the same graph for a given seed
    // and retail setting; retail adds draws for the discounts.
    std::mt19937 azar(GetParam().semilla);
    const auto entre = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(azar); };
    if (GetParam().conRetail)
        retail();
    std::map<QString, QString> codProvDe;
    QStringList elementos; // articles and composites made so far, inputs for the next level
    const int articulos = entre(4, 8);
    for (int i = 0; i < articulos; ++i) {
        const QString codigo = QStringLiteral("A%1").arg(i);
        codProvDe[codigo] = QStringLiteral("P-") + codigo;
        alta(codigo, codProvDe[codigo], entre(1, 40), false, GetParam().conRetail ? 5 * entre(0, 2) : 0);
        elementos << codigo;
    }
    QStringList compuestos;
    QStringList nivelAnterior;
    for (int nivel = 1; nivel <= 4; ++nivel) {
        QStringList esteNivel;
        const int cuantos = entre(1, 3);
        for (int j = 0; j < cuantos; ++j) {
            const QString codigo = QStringLiteral("C%1%2").arg(nivel).arg(j);
            // About one composite in four also has a supplier code, so its cost is both written by
            // a list row and subject to the roll-up.
            const bool deLaLista = entre(0, 3) == 0;
            if (deLaLista)
                codProvDe[codigo] = QStringLiteral("P-") + codigo;
            alta(codigo, deLaLista ? codProvDe[codigo] : QString(), 0, true);
            QStringList usados;
            // One input always comes from the level just below, which makes the chains really four
            // levels deep; drawn freely, a composite of level 4 might use nothing but articles.
            if (!nivelAnterior.isEmpty())
                usados << nivelAnterior.at(entre(0, static_cast<int>(nivelAnterior.size()) - 1));
            // Repeated draws are skipped, so a composite gets from one to four different inputs.
            // The current level is not yet in elementos, so no circle can form.
            for (int k = entre(1, 3); k > 0; --k) {
                const QString otro = elementos.at(entre(0, static_cast<int>(elementos.size()) - 1));
                if (!usados.contains(otro))
                    usados << otro;
            }
            for (const QString& u : usados)
                usa(codigo, {u, entre(1, 3)});
            if (entre(0, 2) > 0)
                margen(codigo, 10 * entre(0, 5));
            esteNivel << codigo;
            // Order of creation puts inputs before the composites that use them, as
            // compararConReferencia requires.
            compuestos << codigo;
        }
        elementos << esteNivel;
        nivelAnterior = esteNivel;
    }
    // Composites with a supplier code always get a row, articles about three times in four; those
    // left out keep a code that is not in enLista and so do not widen the set being checked.
    std::vector<std::pair<QString, double>> filas;
    for (const auto& [codigo, codProv] : codProvDe)
        if (codigo.startsWith(QLatin1Char('C')) || entre(0, 3) > 0)
            filas.emplace_back(codProv, codigo.startsWith(QLatin1Char('C')) ? entre(1, 500) : entre(1, 60));
    std::shuffle(filas.begin(), filas.end(), azar);
    lista(filas);
    // With one to three rows per stretch, an input and the composites above it often get their
    // rows in different stretches.
    const ResultadoSincronizacion r = correr(GetParam().via, entre(1, 3));
    ASSERT_TRUE(r.completa);
    EXPECT_EQ(r.listas.at(0).contadores.Errores, 0);
    compararConReferencia(compuestos, codProvDe);
}

std::vector<CasoGenerado> casosGenerados()
{
    // Five seeds, retail off and on, two roads: 20 cases.
    std::vector<CasoGenerado> casos;
    for (unsigned semilla = 1; semilla <= 5; ++semilla)
        for (const bool conRetail : {false, true})
            for (const Via via : {Via::EnTramos, Via::SinTransacciones})
                casos.push_back({semilla, conRetail, via});
    return casos;
}

INSTANTIATE_TEST_SUITE_P(Grafos, GeneradoTest, ::testing::ValuesIn(casosGenerados()),
                         [](const ::testing::TestParamInfo<CasoGenerado>& i) {
                             return "Semilla" + std::to_string(i.param.semilla) +
                                    (i.param.conRetail ? "Retail" : "") +
                                    (i.param.via == Via::EnTramos ? "EnTramos" : "SinTransacciones");
                         });

} // namespace
} // namespace corvina::test
