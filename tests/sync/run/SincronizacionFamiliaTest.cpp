// The run over data laid out as the family's other programs store it (codes with letters
// right-aligned in width 25, units "   1", supplier accounts set), and the price, count and
// rejection rules that decide what a run writes.

#include "sync/run/Sincronizacion.h"

#include "common/ConfiguracionFixture.h"
#include "platform/system/DesktopOpener.h"
#include "support/ForwardingBackend.h"
#include "support/RecordingDesktopOpener.h"
#include "sync/run/CorridaPrueba.h"
#include "sync/run/PlanillaPrueba.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <utility>

namespace corvina::test {
namespace {

using namespace corvina::sync;

// Right-aligned in width 25, as the family's other programs store codes with letters.
QString alineado(const QString& codigo)
{
    // Pads but does not cut: "A-101" gets 20 blanks before it, and a code of 25 characters or more
    // stays as it is.
    return codigo.rightJustified(25, QLatin1Char(' '));
}

// Common ground of the tests below: they store articles and a list with articulo and lista, run
// the list with correr, and read the result through the counters, the stored columns and the
// report. Articulo pads the codes while the lists give them bare, so a match shows that the run
// copes with both layouts.
class SincronizacionFamiliaTest : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        // Articulo puts its articles under account 211001. The second account is there for the
        // list whose supplier is associated with the first.
        base.exec(QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION) VALUES ('211001', 'Proveedor "
                                 "uno'), ('211002', 'Proveedor dos')"));
    }

    // An article as the family's other programs store it.
    void articulo(const QString& id, const QString& codProv, const QString& descripcion, const QString& costo,
                  const QString& masColumnas = QString(), const QString& masValores = QString())
    {
        // Both extra texts start with a comma and have to name their columns and values in the
        // same order. The cost goes in as SQL, so NULL can be given. One arg call with all the
        // values replaces the marks in a single pass, so a "%1" inside a value is not taken for a
        // mark.
        base.exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CODIGOARTPROVEEDOR, "
                                 "COSTO, IDUNIDAD, CUENTAPROVEEDOR, PRESENTACION%1) VALUES (%2, %3, %4, %5, "
                                 "'   1', '211001', 'Familia'%6)")
                      .arg(masColumnas, texto(alineado(id)), texto(descripcion), texto(alineado(codProv)),
                           costo, masValores));
    }

    // A delimited-text list whose statement maps `columnas` ("[CODIGO] as ART_CODIGOPROV, ...").
    void lista(const QString& nombre, const std::vector<QStringList>& filas, const QString& columnas,
               const QString& cuenta = QStringLiteral("'211001'"),
               const QString& codigoLista = QStringLiteral("NULL"))
    {
        // The file takes the list's name without blanks, "Sin Codigo" giving sincodigo.csv, so two
        // lists of one test need different names or the second overwrites the first one's rows.
        const QString archivo = nombre.toLower().remove(QLatin1Char(' ')) + QStringLiteral(".csv");
        escribirCsv(carpeta.filePath(archivo), filas);
        // The account and the list code are put in as SQL, quotes included, so that NULL can be
        // given; name, connection, statement and path are turned into literals by texto. The two
        // flags set to 1 ask for purchase and sale price lists, and neither restriction (new
        // articles alone, changes alone) is on.
        base.exec(
            QStringLiteral(
                "INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, CuentaProveedor, Lista, Tabla, Hoja, "
                "SoloAlta, SoloModificacion, GeneraListaC, GeneraListaV, NombreCampoF1, CamposClave, "
                "PreProcesoGeneraArchivo) VALUES (%1, %2, %3, %4, %5, %6, 'Hoja1$', 0, 0, 1, 1, 0, '', 0)")
                .arg(texto(nombre), texto(conexionCsv(carpeta.path())),
                     texto(QStringLiteral("Select ") + columnas + QStringLiteral(" from [") + archivo +
                           QLatin1Char(']')),
                     cuenta, codigoLista, texto(carpeta.filePath(archivo))));
    }

    ResultadoSincronizacion correr(const QString& nombre,
                                   const std::function<void(RegistroLista&)>& opciones = {},
                                   bool silencioso = true)
    {
        // The options function gets the list's record and can change it for this run, as the tests
        // of the full update do with ChkTodo. The tests that expect a dialog pass false for
        // silencioso.
        return correrLista(nombre, carpeta.filePath(QStringLiteral("reportes")), silencioso, opciones);
    }

    QString columna(const QString& col, const QString& id)
    {
        // Takes the bare code and pads it as articulo does, so it finds the articles stored by
        // that helper. The tests look for articles added by a run by their description instead.
        return leer(QStringLiteral("SELECT %1 FROM V_MA_ARTICULOS WHERE IDARTICULO = %2")
                        .arg(col, texto(alineado(id))));
    }

    static QString reporte(const ResultadoSincronizacion& r)
    {
        QFile f(r.listas.at(0).reporte);
        // A report that cannot be opened reads as empty text, so a check for one of its lines
        // fails and does not crash.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    static void contadores(const ResultadoSincronizacion& r, double altas, double actualizados,
                           double sinCambios, double errores)
    {
        // Guards the index below. An assert in a helper ends the helper alone, so the test goes on
        // after a wrong number of lists.
        ASSERT_EQ(r.listas.size(), 1u);
        const ContadoresLista& c = r.listas[0].contadores;
        EXPECT_EQ(c.Altas, altas);
        EXPECT_EQ(c.Actualizados, actualizados);
        EXPECT_EQ(c.SinCambios, sinCambios);
        EXPECT_EQ(c.Errores, errores);
    }

    // Names the article by the supplier's code, not by its own. Tests that need more columns
    // append them with a leading comma.
    static inline const QString kProv = QStringLiteral(
        "[CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION, [PRECIO] as ART_PRECIOPROV");
    // These headings have to be the names in brackets of the mapping above, or its statement finds
    // no such columns in the file.
    static inline const QStringList kEncabezado{QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"),
                                                QStringLiteral("PRECIO")};

    RecordingDesktopOpener escritorio; // opens nothing
    // Holds the lists' files and the reports, and removes them when the fixture is destroyed.
    QTemporaryDir carpeta;
};

// The first run has to find the padded codes from the bare ones of the file, and the second, on
// the same file, has to see its own results as equal. An article missed in either run would show
// as a second row for the same code.
TEST_F(SincronizacionFamiliaTest, FamilyDataTwoRunsFindEveryArticleAndTheSecondChangesNothing)
{
    articulo(QStringLiteral("A-101"), QStringLiteral("P-101"), QStringLiteral("Tornillo"),
             QStringLiteral("10"));
    articulo(QStringLiteral("A-102"), QStringLiteral("P-102"), QStringLiteral("Tuerca"),
             QStringLiteral("20"));
    articulo(QStringLiteral("7"), QStringLiteral("700"), QStringLiteral("Arandela"), QStringLiteral("3"));
    lista(QStringLiteral("Familia"),
          {kEncabezado,
           {QStringLiteral("P-101"), QStringLiteral("Tornillo"), QStringLiteral("12")},
           {QStringLiteral("P-102"), QStringLiteral("Tuerca"), QStringLiteral("20")},
           {QStringLiteral("700"), QStringLiteral("Arandela"), QStringLiteral("3.5")},
           {QStringLiteral("P-103"), QStringLiteral("Clavo"), QStringLiteral("5")}},
          kProv, QStringLiteral("'211001'"), QStringLiteral("'  10'"));

    const ResultadoSincronizacion r1 = correr(QStringLiteral("Familia"));
    // Against the stored costs: 10 becomes 12 and 3 becomes 3.5 (two updates), 20 stays 20
    // (unchanged), and P-103 is not stored yet (one new).
    contadores(r1, 1, 2, 1, 0);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS")), 4) << "no duplicate of a right-aligned code";
    EXPECT_EQ(columna(QStringLiteral("COSTO"), QStringLiteral("A-101")), QStringLiteral("12"));
    // The file says "P-101" without blanks, and the update must not replace the padded form with
    // it.
    EXPECT_EQ(columna(QStringLiteral("CODIGOARTPROVEEDOR"), QStringLiteral("A-101")),
              alineado(QStringLiteral("P-101")));
    EXPECT_EQ(columna(QStringLiteral("IDUNIDAD"), QStringLiteral("A-101")), QStringLiteral("   1"));
    // Four, so the article whose price did not change also got its purchase row.
    EXPECT_EQ(
        base.count(QStringLiteral("V_MA_PRECIOS"),
                   QStringLiteral("TIPOLISTA = 'C' AND IDLISTA = '  10' AND CUENTAPROVEEDOR = '211001'")),
        4);

    const ResultadoSincronizacion r2 = correr(QStringLiteral("Familia"));
    // All four rows count as unchanged now, the article that the first run added among them, which
    // the second has to find under the code it was given.
    contadores(r2, 0, 0, 4, 0);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS")), 4);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS"), QStringLiteral("TIPOLISTA = 'C'")), 4);
    // Counted after both runs: the changes from 10 to 12 and from 3 to 3.5. A second run that
    // wrote changes again would raise the number.
    EXPECT_EQ(base.count(QStringLiteral("V_AV_AzeciosProvHis"),
                         QStringLiteral("Tipo = 'M' AND PrecioProv <> PrecioProvAnt")),
              2);
}

// Takes one stored article through five ways of looking it up: by its own code, by the supplier's
// code with and without an account, through an associated account, and through the purchase list.
TEST_F(SincronizacionFamiliaTest, EveryCodeProbeFindsARightAlignedCode)
{
    // The account and the list code are SQL texts, as lista takes them, so NULL stands for a list
    // without one.
    struct Caso {
        const char* nombre;
        QString columnas;
        QString cuenta;
        QString codigoLista;
        bool soloModificacion = false;
    };
    // Maps the first column to the article's own code instead of the supplier's; the loop compares
    // against this text to know which code to write in the file.
    const QString propio = QStringLiteral(
        "[CODIGO] as ART_CODIGO, [DESCRIPCION] as ART_DESCRIPCION, [PRECIO] as ART_PRECIOPROV");
    // Associates account 211002 with 211001, so the list of the former may find the article stored
    // under the latter.
    fila(QStringLiteral("ProveedoresAsociados_211002"), QStringLiteral("211001"));
    const std::vector<Caso> casos{
        {"own code", propio, QStringLiteral("'211001'"), QStringLiteral("'  10'")},
        {"supplier code without account", kProv, QStringLiteral("NULL"), QStringLiteral("NULL")},
        {"supplier code with account", kProv, QStringLiteral("'211001'"), QStringLiteral("NULL")},
        {"associated supplier", kProv, QStringLiteral("'211002'"), QStringLiteral("NULL")},
        {"purchase list", kProv, QStringLiteral("'211001'"), QStringLiteral("'  10'"), true},
    };
    articulo(QStringLiteral("A-101"), QStringLiteral("P-101"), QStringLiteral("Tornillo"),
             QStringLiteral("10"));
    // The purchase row also holds both codes padded, so the look-up through the price list meets
    // the same layout as the one through the articles.
    base.exec(QStringLiteral(
                  "INSERT INTO V_MA_PRECIOS (TIPOLISTA, IDLISTA, IDARTICULO, IDARTICULOPROVEEDOR, COSTO) "
                  "VALUES ('C', '  10', %1, %2, 10)")
                  .arg(texto(alineado(QStringLiteral("A-101"))), texto(alineado(QStringLiteral("P-101")))));
    // Starts above the stored cost of 10 and grows by one for each case, from 11 to 15. A case
    // that found nothing would leave the cost of the case before it, which the last check tells
    // apart.
    int precio = 11;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const QString nombre = QString::fromLatin1(caso.nombre);
        const QString codigo = caso.columnas == propio ? QStringLiteral("A-101") : QStringLiteral("P-101");
        lista(nombre, {kEncabezado, {codigo, QStringLiteral("Tornillo"), QString::number(precio)}},
              caso.columnas, caso.cuenta, caso.codigoLista);
        // Lista writes 0 in this column, so the restriction to existing articles is set
        // afterwards.
        if (caso.soloModificacion)
            base.exec(QStringLiteral("UPDATE V_TA_TREVALO SET SoloModificacion = 1 WHERE Proveedor = %1")
                          .arg(texto(nombre)));
        const ResultadoSincronizacion r = correr(nombre);
        // An update and no new article: with a failed look-up the row would have been added or
        // left out, and the article count below would not catch the second of these.
        contadores(r, 0, 1, 0, 0);
        EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS")), 1);
        EXPECT_EQ(columna(QStringLiteral("COSTO"), QStringLiteral("A-101")), QString::number(precio));
        ++precio;
    }
}

// With the class set, the supplier's price and a price of the file compete for the same column,
// and the supplier's price has to win in the article and in its sale row.
TEST_F(SincronizacionFamiliaTest, SupplierClassHoldsTheSupplierPriceOnEveryRun)
{
    // Makes precio3 the column of the supplier price. The article below already holds 120 both
    // there and in the cost, which is the file's price, so nothing is left to change.
    fila(QStringLiteral("ClasePrecioListaProv"), QStringLiteral("3"));
    articulo(QStringLiteral("A-1"), QStringLiteral("P-1"), QStringLiteral("Uno"), QStringLiteral("120"),
             QStringLiteral(", PRECIO3"), QStringLiteral(", 120"));
    // The file gives 150 for the same class. If that value were written, the next run would find a
    // difference and the price would go back and forth.
    lista(QStringLiteral("Clase"),
          {{QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"), QStringLiteral("PRECIO"),
            QStringLiteral("P3")},
           {QStringLiteral("P-1"), QStringLiteral("Uno"), QStringLiteral("120"), QStringLiteral("150")}},
          kProv + QStringLiteral(", [P3] as ART_PRECIO3"));
    // The second pass starts from what the first one left, so a value written wrongly without
    // being counted shows in it.
    for (int corrida = 1; corrida <= 2; ++corrida) {
        SCOPED_TRACE(corrida);
        const ResultadoSincronizacion r = correr(QStringLiteral("Clase"));
        contadores(r, 0, 0, 1, 0);
        EXPECT_EQ(columna(QStringLiteral("PRECIO3"), QStringLiteral("A-1")), QStringLiteral("120"));
        // The test stores no price-list rows, so the sale row read here was added by the run.
        EXPECT_EQ(leer(QStringLiteral("SELECT PRECIO3 FROM V_MA_PRECIOS WHERE TIPOLISTA = 'V'")),
                  QStringLiteral("120"));
    }
}

// The smallest difference in cents has to count as a change both when prices alone are updated and
// when the whole article is.
TEST_F(SincronizacionFamiliaTest, OneCentIsAChangeOnBothRoads)
{
    for (const bool todo : {false, true}) {
        SCOPED_TRACE(todo ? "full update" : "price only");
        // Both passes share one database, so they need an article and a list of their own;
        // otherwise the second would find the cost already at 10.01.
        const QString id = todo ? QStringLiteral("A-2") : QStringLiteral("A-1");
        const QString nombre = todo ? QStringLiteral("Todo") : QStringLiteral("Precio");
        articulo(id, QStringLiteral("P-") + id, QStringLiteral("Uno"), QStringLiteral("10"));
        lista(nombre,
              {kEncabezado, {QStringLiteral("P-") + id, QStringLiteral("Uno"), QStringLiteral("10.01")}},
              kProv);
        const ResultadoSincronizacion r = correr(nombre, [todo](RegistroLista& l) { l.ChkTodo = todo; });
        contadores(r, 0, 1, 0, 0);
        EXPECT_EQ(columna(QStringLiteral("COSTO"), id), QStringLiteral("10.01"));
        // Articulo leaves this date unset, so a value in it shows that the run wrote the cost as a
        // changed one.
        EXPECT_FALSE(columna(QStringLiteral("FHULTIMOCOSTO"), id).isEmpty());
    }
}

// A stock point is read from its cell whatever the cell holds: a whole number, one out of the
// column's range, a fraction, nothing; text that is no number rejects its row, which keeps the
// article's stock point.
TEST_F(SincronizacionFamiliaTest, StockPointsFromEveryKindOfCell)
{
    // Cell text and expected stock point. Values beyond 16 bits stop at the nearest limit, 40000
    // at 32767 and -40000 at -32768, even when the number does not fit in 32 bits. Fractions go
    // down to the lower whole number, so -2.5 gives -3 and not -2. An empty cell writes 0.
    const std::pair<QString, QString> casos[] = {
        {QStringLiteral("5"), QStringLiteral("5")},
        {QStringLiteral("40000"), QStringLiteral("32767")},
        {QStringLiteral("-40000"), QStringLiteral("-32768")},
        {QStringLiteral("5000000000"), QStringLiteral("32767")},
        {QStringLiteral("7.9"), QStringLiteral("7")},
        {QStringLiteral("-2.5"), QStringLiteral("-3")},
        {QStringLiteral("abc"), QStringLiteral("99")},
        {QString(), QStringLiteral("0")},
    };
    std::vector<QStringList> filas{kEncabezado + QStringList{QStringLiteral("PEDIDO")}};
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        const QString n = QString::number(i + 1);
        // Every article starts at 99, a value no accepted cell gives, so a stock point that was
        // not written can be told from one that was.
        articulo(QStringLiteral("A-") + n, QStringLiteral("P-") + n, QStringLiteral("Uno"),
                 QStringLiteral("10"), QStringLiteral(", PUNTOPEDIDO"), QStringLiteral(", 99"));
        // The price goes from 10 to 11, so that the accepted rows count as updates.
        filas.push_back(
            {QStringLiteral("P-") + n, QStringLiteral("Uno"), QStringLiteral("11"), casos[i].first});
    }
    lista(QStringLiteral("Puntos"), filas, kProv + QStringLiteral(", [PEDIDO] as ART_PUNTOPEDIDO"));
    const ResultadoSincronizacion r =
        correr(QStringLiteral("Puntos"), [](RegistroLista& l) { l.ChkTodo = true; });
    // Eight cells, of which "abc" is rejected: seven updates and one error.
    contadores(r, 0, static_cast<int>(std::size(casos)) - 1, 0, 1);
    for (std::size_t i = 0; i < std::size(casos); ++i)
        EXPECT_EQ(columna(QStringLiteral("PUNTOPEDIDO"), QStringLiteral("A-") + QString::number(i + 1)),
                  casos[i].second)
            << casos[i].first.toStdString();
    // The articles share one description, so it is the cell's value at the end of the line that
    // tells which row was rejected.
    EXPECT_TRUE(reporte(r).contains(QStringLiteral("\tUno\tPunto de pedido no numerico: abc")))
        << reporte(r).toStdString();
}

// A full update writes all the article's columns, also those the list says nothing about. Account,
// unit and policy have to come from the stored article then, or the update would blank them.
TEST_F(SincronizacionFamiliaTest, FullUpdateCompletesFromTheStoredArticleAndTakesItsPolicy)
{
    base.exec(
        QStringLiteral("INSERT INTO V_TA_POLITICAPRECIOS (CODIGO, DESCRIPCION) VALUES ('   7', 'Siete')"));
    // The stock points 5 and 9 are stored so that the zeros checked below can be seen to come from
    // the run.
    articulo(QStringLiteral("A-1"), QStringLiteral("P-1"), QStringLiteral("Uno"), QStringLiteral("10"),
             QStringLiteral(", POLITICAPRECIOS, PUNTOPEDIDO, PUNTOMAXIMO"), QStringLiteral(", '   7', 5, 9"));
    // No account in the list and an empty unit cell.
    lista(QStringLiteral("Completa"),
          {{QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"), QStringLiteral("PRECIO"),
            QStringLiteral("UNIDAD")},
           {QStringLiteral("P-1"), QStringLiteral("Uno"), QStringLiteral("11"), QString()}},
          kProv + QStringLiteral(", [UNIDAD] as ART_UNIDADMEDIDA"), QStringLiteral("NULL"),
          QStringLiteral("'  10'"));
    const ResultadoSincronizacion r =
        correr(QStringLiteral("Completa"), [](RegistroLista& l) { l.ChkTodo = true; });
    contadores(r, 0, 1, 0, 0);
    // The list has NULL for its account and the file an empty unit, so both values can come from
    // the stored article alone.
    EXPECT_EQ(columna(QStringLiteral("CUENTAPROVEEDOR"), QStringLiteral("A-1")), QStringLiteral("211001"));
    EXPECT_EQ(columna(QStringLiteral("IDUNIDAD"), QStringLiteral("A-1")), QStringLiteral("   1"));
    EXPECT_EQ(columna(QStringLiteral("CODIGOARTPROVEEDOR"), QStringLiteral("A-1")),
              alineado(QStringLiteral("P-1")))
        << "the stored layout of the same code is kept";
    // Stock points come from the source only: none given writes 0.
    EXPECT_EQ(columna(QStringLiteral("PUNTOPEDIDO"), QStringLiteral("A-1")), QStringLiteral("0"));
    EXPECT_EQ(columna(QStringLiteral("PUNTOMAXIMO"), QStringLiteral("A-1")), QStringLiteral("0"));
    // The missing price-list rows get the article's policy, account and unit.
    for (const char* tipo : {"C", "V"}) {
        // The test stores no price-list rows, so the single row of each type was made by this run,
        // under the list's own code.
        EXPECT_EQ(base.count(
                      QStringLiteral("V_MA_PRECIOS"),
                      QStringLiteral("TIPOLISTA = '%1' AND IDLISTA = '  10' AND POLITICAPRECIOS = '   7' AND "
                                     "CUENTAPROVEEDOR = '211001' AND IDUNIDAD = '   1'")
                          .arg(QLatin1String(tipo))),
                  1)
            << tipo;
    }
}

// Four of the five rows fail in different cells. Each has to be rejected whole, with its valid
// cells unused, and the good row between them has to be written all the same.
TEST_F(SincronizacionFamiliaTest, CellsThatAreNoNumberOrOutOfRangeRejectOnlyTheirRow)
{
    // The margin of 25 is stored so that a partly applied row would show: the file gives this
    // article a valid price of 11 and the margin "30%", which is no number for a margin.
    articulo(QStringLiteral("A-1"), QStringLiteral("P-1"), QStringLiteral("Uno"), QStringLiteral("10"),
             QStringLiteral(", UTILIDAD"), QStringLiteral(", 25"));
    articulo(QStringLiteral("A-2"), QStringLiteral("P-2"), QStringLiteral("Dos"), QStringLiteral("20"));
    articulo(QStringLiteral("A-3"), QStringLiteral("P-3"), QStringLiteral("Tres"), QStringLiteral("30"));
    // The long digits are a number, but too large for a price, so that row fails in another way
    // than the text cells and is reported with another message.
    lista(QStringLiteral("Celdas"),
          {{QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"), QStringLiteral("PRECIO"),
            QStringLiteral("MARGEN"), QStringLiteral("P2")},
           {QStringLiteral("P-1"), QStringLiteral("Uno"), QStringLiteral("11"), QStringLiteral("30%"),
            QString()},
           {QStringLiteral("P-2"), QStringLiteral("Dos"), QStringLiteral("7791234567890123"), QString(),
            QString()},
           {QStringLiteral("P-3"), QStringLiteral("Tres"), QStringLiteral("31"), QString(),
            QStringLiteral("consultar")},
           {QStringLiteral("P-4"), QStringLiteral("Cuatro"), QStringLiteral("40"), QStringLiteral("10"),
            QString()},
           // No description: the report names the row by its cells, up to the one that failed.
           {QStringLiteral("P-5"), QString(), QStringLiteral("7791234567890123"), QStringLiteral("10"),
            QStringLiteral("5")}},
          kProv + QStringLiteral(", [MARGEN] as ART_UTILIDAD, [P2] as ART_PRECIO2"));
    // Declared outside because the macro below runs its statement in a block of its own, and the
    // result is needed after it.
    ResultadoSincronizacion r;
    EXPECT_NO_THROW(r = correr(QStringLiteral("Celdas")));
    // P-4 is added; P-1, P-2, P-3 and P-5 are rejected.
    contadores(r, 1, 0, 0, 4);
    // A failure in the middle of a row must not leave its transaction open, or the writes that
    // follow would hang on it.
    EXPECT_EQ(gDB().gCnn.transactionLevel(), 0) << "no transaction is left open";
    // Still 10 although the row's price of 11 could be read: one bad cell holds back the whole
    // row.
    EXPECT_EQ(columna(QStringLiteral("COSTO"), QStringLiteral("A-1")), QStringLiteral("10"));
    EXPECT_EQ(columna(QStringLiteral("UTILIDAD"), QStringLiteral("A-1")), QStringLiteral("25"));
    EXPECT_EQ(columna(QStringLiteral("COSTO"), QStringLiteral("A-2")), QStringLiteral("20"));
    EXPECT_EQ(columna(QStringLiteral("COSTO"), QStringLiteral("A-3")), QStringLiteral("30"));
    const QString lineas = reporte(r);
    EXPECT_TRUE(lineas.contains(QStringLiteral("\tUno\tUtilidad no numerica: 30%"))) << lineas.toStdString();
    EXPECT_TRUE(lineas.contains(QStringLiteral("\tTres\tPrecio 2 no numerico: consultar")))
        << lineas.toStdString();
    // The message for a price out of range, where the row fails as a whole and no cell is named.
    EXPECT_TRUE(lineas.contains(QStringLiteral("Error en la fila: "))) << lineas.toStdString();
    EXPECT_TRUE(lineas.contains(QStringLiteral("\tP-5,,7791234567890123\tError en la fila: ")))
        << lineas.toStdString();
}

// A text cell is read with its column's decimal mark: in this ";" file the mark is "," unless the
// column's cells show ".". "1.234" is 1234 next to numbers and next to text, and 1.234 next to
// "12.50", which shows that its column writes "." as the decimal point.
struct Vecino {
    // The text of the second row's price. The first row's is "1.234" in all the cases, and
    // costoMil is the cost expected for it.
    const char* vecino;
    const char* costoMil;
    const char* costoVecino; // nullptr: the row is rejected
};

// One test run per neighbour, each with the database and folder of its own fixture.
class PrecioJuntoAOtrosTest : public SincronizacionFamiliaTest,
                              public ::testing::WithParamInterface<Vecino> {};

// The same cell "1.234" is read in two ways depending on what stands below it, so the mark has to
// be decided from the column and not from the cell alone.
TEST_P(PrecioJuntoAOtrosTest, AThousandsPriceIsReadWithTheMarkItsColumnShows)
{
    const auto [vecino, costoMil, costoVecino] = GetParam();
    lista(QStringLiteral("Vecinos"),
          {kEncabezado,
           {QStringLiteral("P-1"), QStringLiteral("Mil"), QStringLiteral("1.234")},
           {QStringLiteral("P-2"), QStringLiteral("Vecino"), QLatin1String(vecino)}},
          kProv);
    const ResultadoSincronizacion r = correr(QStringLiteral("Vecinos"));
    // Looked up by description, because the run gives a new article its code and the test does not
    // know it.
    EXPECT_EQ(leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE DESCRIPCION = 'Mil'")),
              QLatin1String(costoMil));
    // With a readable neighbour both rows are new articles. Otherwise the neighbour is the one
    // error, and the row with "1.234" still has to be added.
    if (costoVecino) {
        contadores(r, 2, 0, 0, 0);
        EXPECT_EQ(leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE DESCRIPCION = 'Vecino'")),
                  QLatin1String(costoVecino));
    } else {
        contadores(r, 1, 0, 0, 1);
        EXPECT_TRUE(
            reporte(r).contains(QStringLiteral("\tVecino\tPrecio no numerico: ") + QLatin1String(vecino)))
            << reporte(r).toStdString();
    }
}

// "5" has no mark, so the file's own rule holds and "1.234" is 1234. "12.50" turns the point into
// the decimal mark, and the same cell becomes 1.234. "1.5.2024" has points but is no number: it is
// rejected and does not change how the column is read.
INSTANTIATE_TEST_SUITE_P(Vecinos, PrecioJuntoAOtrosTest,
                         ::testing::Values(Vecino{"5", "1234", "5"}, Vecino{"12,50", "1234", "12.5"},
                                           Vecino{"12.50", "1.234", "12.5"},
                                           Vecino{"consultar", "1234", nullptr},
                                           Vecino{"1.5.2024", "1234", nullptr}));

// A divisor or VAT rate cell is a number in the source's form (a rate may end in "%") or it rejects
// its row naming the value: it never counts as none, and no text reaches a number column.
TEST_F(SincronizacionFamiliaTest, DivisorAndVatRateCellsAreNumbersOrRejectTheirRow)
{
    // The texts go into the file as they stand. TasaLeida has two uses: the number expected in the
    // column for an accepted row, the end of the report line for a rejected one.
    struct Caso {
        const char* descripcion;
        const char* divisor;
        const char* tasa;
        const char* costo;     // nullptr: the row is rejected
        const char* tasaLeida; // the stored TasaIVA, or the report line
    };
    // The price is 120 in all the rows: divided by 12 it gives 10, by 1,5 it gives 80, and by
    // "1.000", where the point marks thousands, 0.12. An empty divisor and a 0 leave it at 120,
    // and an empty rate is stored as 0. A single "%" at the end of a rate is taken off; two of
    // them make it no number.
    const Caso casos[] = {
        {"Docena", "12", "21", "10", "21"},
        {"Media", "1,5", "10,5", "80", "10.5"},
        {"Porcentaje", "", "10,5%", "120", "10.5"},
        {"Cero", "0", "", "120", "0"},
        {"Unidades", "12 u", "21", nullptr, "Divisor no numerico: 12 u"},
        {"Equis", "x12", "21", nullptr, "Divisor no numerico: x12"},
        {"Texto", "12", "IVA 21", nullptr, "Tasa de IVA no numerica: IVA 21"},
        {"Signo", "12", "21%%", nullptr, "Tasa de IVA no numerica: 21%%"},
        {"Miles", "1.000", "21", "0.12", "21"},
    };
    std::vector<QStringList> filas{{QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"),
                                    QStringLiteral("PRECIO"), QStringLiteral("DIV"), QStringLiteral("IVA")}};
    int codigo = 0;
    // The rows get the codes P-1 to P-9, none of them stored, so the accepted ones are new
    // articles.
    for (const Caso& c : casos)
        filas.push_back({QStringLiteral("P-%1").arg(++codigo), QLatin1String(c.descripcion),
                         QStringLiteral("120"), QLatin1String(c.divisor), QLatin1String(c.tasa)});
    lista(QStringLiteral("Divisores"), filas,
          kProv + QStringLiteral(", [DIV] as ART_PRECIOPOR, [IVA] as ART_TASAIVA"));
    const ResultadoSincronizacion r = correr(QStringLiteral("Divisores"));
    // Five rows have a cost in the table above and four have none.
    contadores(r, 5, 0, 0, 4);
    const QString lineas = reporte(r);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.descripcion);
        const QString donde = QStringLiteral("DESCRIPCION = '%1'").arg(QLatin1String(c.descripcion));
        if (!c.costo) {
            // The row must not leave an article behind, not even one without the value that
            // failed.
            EXPECT_EQ(base.countNative(QStringLiteral("V_MA_ARTICULOS"), donde), 0);
            EXPECT_TRUE(lineas.contains(
                QStringLiteral("\t%1\t%2").arg(QLatin1String(c.descripcion), QLatin1String(c.tasaLeida))))
                << lineas.toStdString();
            // A rejected row has no cost or rate to read.
            continue;
        }
        EXPECT_EQ(leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE ") + donde),
                  QLatin1String(c.costo));
        // SQLite can keep text in a column declared as a number, so the storage class is checked
        // as well as the value. The expected rate goes into the SQL without quotes, to be compared
        // as a number.
        EXPECT_EQ(base.countNative(QStringLiteral("V_MA_ARTICULOS"),
                                   donde +
                                       QStringLiteral(" AND typeof(TasaIVA) IN ('integer', 'real') AND "
                                                      "TasaIVA = ") +
                                       QLatin1String(c.tasaLeida)),
                  1)
            << "TasaIVA holds the number " << c.tasaLeida;
    }
}

// Without a code and without an account there is nothing to file the price lists under. The run
// has to say so and still add the article.
TEST_F(SincronizacionFamiliaTest, ListWithoutPriceListCodeMakesNoPriceListsAndSaysSo)
{
    // The NULL given is the account; the list code is NULL by default.
    lista(QStringLiteral("Sin Codigo"),
          {kEncabezado, {QStringLiteral("P-9"), QStringLiteral("Nuevo"), QStringLiteral("5")}}, kProv,
          QStringLiteral("NULL"));
    // Set before the run, as the dialog comes up while it is under way. The run below is not
    // silent for the same reason.
    dialogos->expectMessage(AnswerOK, QStringLiteral("no tiene codigo de lista ni cuenta de proveedor"));
    const ResultadoSincronizacion r = correr(QStringLiteral("Sin Codigo"), {}, false);
    contadores(r, 1, 0, 0, 0);
    // Neither the heading of a list nor any row of one.
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOSCAB")), 0);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS")), 0);
}

// The blank inside a supplier code is taken out for this list, which is recognised without the
// test choosing any option.
TEST_F(SincronizacionFamiliaTest, QuenvarBlanksAreRemovedForThatListWhateverIsSelected)
{
    lista(QStringLiteral("Repuestos Quenvar"),
          {kEncabezado, {QStringLiteral("AB 12"), QStringLiteral("Repuesto"), QStringLiteral("5")}}, kProv);
    // No options function is passed, and "AB 12" is still stored as "AB12".
    contadores(correr(QStringLiteral("Repuestos Quenvar")), 1, 0, 0, 0);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("CODIGOARTPROVEEDOR = 'AB12'")), 1);
}

// Two reasons for writing nothing, one after the other on the same list: a price class out of
// range, and a reception that cannot be recorded.
TEST_F(SincronizacionFamiliaTest, RunDoesNotStartWithAnInvalidClassOrWithoutItsReception)
{
    lista(QStringLiteral("Lista"),
          {kEncabezado, {QStringLiteral("P-9"), QStringLiteral("Nuevo"), QStringLiteral("5")}}, kProv);
    // 9 is the first value above the range of 0 to 8 that the message names.
    fila(QStringLiteral("ClasePrecioListaProv"), QStringLiteral("9"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("debe ser un numero de 0 a 8"));
    EXPECT_FALSE(correr(QStringLiteral("Lista"), {}, false).iniciada);
    // Without the bad class the next run gets past that check and reaches the reception.
    base.exec(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'ClasePrecioListaProv'"));

    // Makes the database refuse the reception's row. It is sent natively because the trigger is
    // written in SQLite's own syntax.
    base.connection().executeNative(
        QStringLiteral("CREATE TRIGGER sin_recepcion BEFORE INSERT ON MV_TRANSMISIONES BEGIN SELECT "
                       "RAISE(ABORT, 'sin lugar'); END"));
    dialogos->expectMessage(AnswerOK, QStringLiteral("No se pudo registrar la recepcion de precios"));
    correr(QStringLiteral("Lista"), {}, false);
    // Counts what both attempts left: no article.
    EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS")), 0);
    // The list must not get an update date either, or it would look as if it had been run.
    EXPECT_EQ(base.count(QStringLiteral("V_TA_TREVALO"), QStringLiteral("FHACTUALIZACION IS NOT NULL")), 0);
}

// An article is copied before it is changed, so one whose copy fails must not be updated. The
// failure counts against its row and the list goes on, unlike the refused waiting copy in a later
// test.
TEST_F(SincronizacionFamiliaTest, ArticleWhoseSnapshotFailsIsReportedAndLeftAsItIs)
{
    articulo(QStringLiteral("A-1"), QStringLiteral("P-1"), QStringLiteral("Uno"), QStringLiteral("10"));
    lista(QStringLiteral("Copia"),
          {kEncabezado, {QStringLiteral("P-1"), QStringLiteral("Uno"), QStringLiteral("12")}}, kProv);
    correr(QStringLiteral("Copia")); // creates the snapshot table
    // The first run left the cost at 12, the price in the file. Back at 10, the second run has a
    // change to make and therefore a copy to write.
    base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 10"));
    // The table has to exist for this, hence the run above. The trigger's name is not one of the
    // database's own, so the copies are written one by one and the refusal comes at the article's
    // row.
    base.connection().executeNative(
        QStringLiteral("CREATE TRIGGER sin_copia BEFORE INSERT ON V_AV_AzeciosSnapshot "
                       "BEGIN SELECT RAISE(ABORT, 'copia imposible'); END"));
    const ResultadoSincronizacion r = correr(QStringLiteral("Copia"));
    contadores(r, 0, 0, 0, 1);
    EXPECT_EQ(columna(QStringLiteral("COSTO"), QStringLiteral("A-1")), QStringLiteral("10"));
    // The text raised by the trigger reaches the report, so the user can read the database's
    // reason.
    EXPECT_TRUE(reporte(r).contains(QStringLiteral("copia imposible"))) << reporte(r).toStdString();
}

// The purchase price-list row's cost is written when its two-decimal text differs from the new
// price's: stored amounts at the rounding edges (halves to even, first to four decimals and then
// to cents), numbers that are no amount, no number and no row, each decided as that rule says.
TEST_F(SincronizacionFamiliaTest, PurchaseRowCostIsWrittenExactlyWhenItsCentsDiffer)
{
    struct Caso {
        const char* id;
        const char* costo; // as stored, in the embedded database's own text; nullptr: no row
        bool escrita;
    };
    // The new price is 10.00. Halves go to the even cent: 10.005 and 9.995 both give 10.00 and are
    // kept, 9.985 gives 9.98 and is written. The two steps matter in 9.99495, which is first
    // 9.9950 and then 10.00, and in 10.00505, first 10.0050 and then 10.00; rounded once they
    // would give 9.99 and 10.01. The text '10,00' is no number to the run and is written over.
    const Caso casos[] = {
        {"C-1", "10.004", false},   {"C-2", "10.005", false},    {"C-3", "10.006", true},
        {"C-4", "9.995", false},    {"C-5", "9.985", true},      {"C-6", "10.0051", true},
        {"C-7", "10.0049", false},  {"C-8", "NULL", true},       {"C-9", "'10,00'", true},
        {"C-10", "10", false},      {"C-11", "25", true},        {"C-12", "10.015", true},
        {"C-13", "9.99495", false}, {"C-14", "10.00505", false}, {"C-15", "'abc'", true},
        {"C-16", nullptr, true},
    };
    std::vector<QStringList> filas{kEncabezado};
    for (const Caso& c : casos) {
        const QString id = QString::fromLatin1(c.id);
        // Turns "C-7" into the supplier code "P-7".
        const QString prov = QStringLiteral("P") + id.mid(1);
        // The articles cost 20, so the new price of 10 changes all of them, and whether the
        // purchase row is written depends on that row alone.
        articulo(id, prov, QStringLiteral("Articulo ") + id, QStringLiteral("20"));
        // The row starts with user 'antes', ActualizaBase 0 and DESDETRIGGER 1. A write changes
        // all three, so a row written again with an equal cost is noticed too. The list has
        // account 211001 and no code of its own, and the run keeps its purchase rows under 1001.
        if (c.costo)
            base.connection().executeNative(
                QStringLiteral("INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, COSTO, usuario, "
                               "ActualizaBase, DESDETRIGGER) VALUES ('1001', 'C', %1, %2, 'antes', 0, 1)")
                    .arg(texto(alineado(id)), QString::fromLatin1(c.costo)));
        filas.push_back({prov, QStringLiteral("Articulo ") + id, QStringLiteral("10")});
    }
    // A row that failed to go in would look like the case without a row, so the preparation has to
    // be free of errors.
    ASSERT_TRUE(base.connection().errors().empty())
        << base.connection().errors().descriptions().toStdString();
    // Begins at FROM, so that the same condition serves for the count and for the columns read
    // below.
    const auto condicion = [&](const Caso& c) {
        return QStringLiteral(
                   " FROM V_MA_PRECIOS WHERE IDLISTA = '1001' AND TIPOLISTA = 'C' AND IDARTICULO = ") +
               texto(alineado(QString::fromLatin1(c.id)));
    };
    // Read before the run and in the same way as afterwards, so a kept cost is compared with the
    // form the connection gives it and not with the literal of the table.
    std::vector<QString> antes;
    for (const Caso& c : casos)
        antes.push_back(leer(QStringLiteral("SELECT COSTO") + condicion(c)));
    lista(QStringLiteral("Bordes"), filas, kProv);
    const ResultadoSincronizacion r = correr(QStringLiteral("Bordes"));
    // The article counts as updated in all sixteen cases, whether or not its purchase row was
    // written.
    contadores(r, 0, std::size(casos), 0, 0);
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        const Caso& c = casos[i];
        const QString donde = condicion(c);
        // One row per article: the missing one was added, and no existing one was missed and added
        // again.
        EXPECT_EQ(leer(QStringLiteral("SELECT COUNT(*)") + donde), QStringLiteral("1")) << c.id;
        // A purchase row that the run adds has no user, so NULL is turned into empty text for the
        // comparison.
        const QString usuario = leer(QStringLiteral("SELECT ISNULL(usuario, '')") + donde);
        const QString actualiza = leer(QStringLiteral("SELECT ActualizaBase") + donde);
        if (c.escrita) {
            EXPECT_EQ(leer(QStringLiteral("SELECT COSTO") + donde), QStringLiteral("10")) << c.id;
            EXPECT_NE(usuario, QStringLiteral("antes")) << c.id;
            EXPECT_EQ(actualiza, QStringLiteral("1")) << c.id;
        } else {
            EXPECT_EQ(leer(QStringLiteral("SELECT COSTO") + donde), antes[i]) << c.id;
            EXPECT_EQ(usuario, QStringLiteral("antes")) << c.id;
            EXPECT_EQ(actualiza, QStringLiteral("0")) << c.id;
            EXPECT_EQ(leer(QStringLiteral("SELECT DESDETRIGGER") + donde), QStringLiteral("1")) << c.id;
        }
    }
}

// Within the run's batch the snapshot copies wait and are written together before the commit,
// unless a trigger of the user's on the snapshot table could refuse one: the rows, their values
// (storage class included), the moment's form and the order of their ids are the same either way.
TEST_F(SincronizacionFamiliaTest, WaitingSnapshotRowsAreTheRowsTheDirectCopyWrites)
{
    ado::Connection& cn = base.connection();
    // Puts articles and price lists back to the same state before each run that is compared, since
    // a run changes the costs that the next one would copy.
    const auto preparar = [&] {
        cn.executeNative(QStringLiteral("DELETE FROM V_MA_PRECIOS"));
        cn.executeNative(QStringLiteral("DELETE FROM V_MA_ARTICULOS"));
        // Values that a careless copy would alter: text in a price column, a NULL, more decimals
        // than an amount keeps, a date with milliseconds.
        articulo(QStringLiteral("S-1"), QStringLiteral("PS-1"), QStringLiteral("Uno"),
                 QStringLiteral("10.123456789"),
                 QStringLiteral(", PRECIO1, PRECIO2, UTILIDAD, TasaIVA, FHULTIMOCOSTO, Impuestos"),
                 QStringLiteral(", '12,5', NULL, 0.333333333333, 21, '2025-03-04 05:06:07.123', 1.5"));
        articulo(QStringLiteral("S-2"), QStringLiteral("PS-2"), QStringLiteral("Dos"),
                 QStringLiteral("NULL"));
        articulo(QStringLiteral("S-3"), QStringLiteral("PS-3"), QStringLiteral("Tres"), QStringLiteral("7"));
        // List, type, article, cost and first price as SQL literals, with a row without type, a
        // cost that is text and prices of several storage classes.
        for (const char* fila : {"'1001', 'C', 'S-1', 9.87654321, 'x'", "'2002', NULL, 'S-1', NULL, 3",
                                 "'1001', 'C', 'S-3', 7, NULL", "'3003', 'V', 'S-3', 'abc', 2.5"}) {
            // The third piece is the code between quotes: they are taken off, the code is padded
            // and then quoted again.
            const QStringList v = QString::fromLatin1(fila).split(QStringLiteral(", "));
            cn.executeNative(
                QStringLiteral("INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, COSTO, "
                               "PRECIO1, usuario) VALUES (%1, %2, %3, %4, %5, 'antes')")
                    .arg(v[0], v[1], texto(alineado(v[2].mid(1, v[2].size() - 2))), v[3], v[4]));
        }
        ASSERT_TRUE(cn.errors().empty()) << cn.errors().descriptions().toStdString();
    };
    // Every copied value as the database holds it, the ids relative to the reception's first.
    const auto copias = [&](int recepcion) {
        // quote gives text in quotes and numbers bare, so a value that changed its storage class
        // makes a different line. The ids are taken relative to the first of the reception because
        // the two runs get different ones. The moment differs as well, so its form is tested and
        // not its value.
        const ado::BatchResult r = cn.executeNative(
            QStringLiteral(
                "SELECT (Id - (SELECT MIN(Id) FROM V_AV_AzeciosSnapshot WHERE Transmision = %1)) || '|' || "
                "quote(IdArticulo) || quote(IdLista) || quote(TipoLista) || quote(Costo) || quote(Impuestos) "
                "|| quote(Precio1) || quote(Precio2) || quote(Precio3) || quote(Precio8) || quote(Utilidad) "
                "|| quote(TasaIVA) || quote(FhUltimoCosto) || quote(Usuario) || '|' || (FechaHora GLOB "
                "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]') FROM "
                "V_AV_AzeciosSnapshot WHERE Transmision = %1 ORDER BY Id")
                .arg(recepcion));
        QStringList lineas;
        if (r.rows)
            for (const std::vector<ado::Value>& fila : r.rows->rows)
                lineas << fila.front().toString();
        return lineas;
    };
    // Whether the run's connection holds the waiting table (made by a run that let copies wait).
    const auto enEspera = [] {
        // A temporary table belongs to one connection, so the run's own has to be asked; the
        // test's connection would not see it.
        const ado::BatchResult r = gDB().gCnn.executeNative(
            QStringLiteral("SELECT COUNT(*) FROM temp.sqlite_master WHERE name = '#AzeciosSnapshotEspera'"));
        return r.rows && !r.rows->rows.empty() && r.rows->rows.front().front().toInt64() == 1;
    };

    preparar();
    // PS-1 comes twice, so its second copy has to hold what the first row wrote, even while copies
    // are waiting. PS-9 is new and has nothing to copy.
    lista(QStringLiteral("Copias"),
          {kEncabezado,
           {QStringLiteral("PS-1"), QStringLiteral("Uno"), QStringLiteral("11")},
           {QStringLiteral("PS-9"), QStringLiteral("Nuevo"), QStringLiteral("4")},
           {QStringLiteral("PS-3"), QStringLiteral("Tres"), QStringLiteral("8")},
           {QStringLiteral("PS-2"), QStringLiteral("Dos"), QStringLiteral("5")},
           {QStringLiteral("PS-1"), QStringLiteral("Uno"), QStringLiteral("13")}},
          kProv);
    cn.executeNative(QStringLiteral("CREATE TABLE auditoria (n INTEGER)"));
    correr(QStringLiteral("Copias")); // creates the snapshot table
    // It refuses nothing, but it is the user's and could, so its presence is enough to make the
    // run write the copies directly.
    cn.executeNative(QStringLiteral("CREATE TRIGGER auditar AFTER INSERT ON V_AV_AzeciosSnapshot "
                                    "BEGIN INSERT INTO auditoria VALUES (NEW.Id); END"));
    // The run above had no such trigger and left its waiting table on the connection. Unless it is
    // dropped, the check after the direct run would find it and fail.
    gDB().gCnn.executeNative(QStringLiteral("DROP TABLE temp.\"#AzeciosSnapshotEspera\""));
    preparar();
    const ResultadoSincronizacion directa = correr(QStringLiteral("Copias"));
    EXPECT_FALSE(enEspera()) << "a trigger of the user's: every copy on its own";
    cn.executeNative(QStringLiteral("DROP TRIGGER auditar"));
    // The costs changed by the direct run are put back, so both runs copy the same values.
    preparar();
    const ResultadoSincronizacion enLote = correr(QStringLiteral("Copias"));
    EXPECT_TRUE(enEspera());

    const QStringList esperadas = copias(directa.NroTransmision);
    // Seven copies, and the notes of the four price-list rows the run added to those articles.
    EXPECT_EQ(esperadas.size(), 11) << esperadas.join(QLatin1Char('\n')).toStdString();
    // The direct run is the model: same rows, same values and same order of ids.
    EXPECT_EQ(copias(enLote.NroTransmision), esperadas);
    EXPECT_EQ(enLote.listas.at(0).contadores.Actualizados, directa.listas.at(0).contadores.Actualizados);
    EXPECT_TRUE(enLote.listas.at(0).completa);
}

// A waiting copy that the database refuses at the commit is the database's fault: the batch is
// undone, nothing of it kept, and the list ends unfinished.
TEST_F(SincronizacionFamiliaTest, RefusedWaitingSnapshotUndoesTheBatchAndEndsTheList)
{
    articulo(QStringLiteral("A-1"), QStringLiteral("P-1"), QStringLiteral("Uno"), QStringLiteral("10"));
    articulo(QStringLiteral("A-2"), QStringLiteral("P-2"), QStringLiteral("Dos"), QStringLiteral("20"));
    lista(QStringLiteral("Copia"),
          {kEncabezado,
           {QStringLiteral("P-1"), QStringLiteral("Uno"), QStringLiteral("12")},
           {QStringLiteral("P-2"), QStringLiteral("Dos"), QStringLiteral("22")}},
          kProv);
    // Leaves the costs at 12 and 22 and its own copies and history behind, which is why the counts
    // at the end are limited to the second run's reception.
    correr(QStringLiteral("Copia")); // creates the snapshot table
    base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 10"));
    // Named as the database's own fix-ups, so the run lets the copies wait.
    base.connection().executeNative(QStringLiteral(
        "CREATE TRIGGER TR_FIXROW_V_AV_AzeciosSnapshot_X BEFORE INSERT ON V_AV_AzeciosSnapshot "
        "BEGIN SELECT RAISE(ABORT, 'copia imposible'); END"));
    // The refusal comes when the waiting copies are written, after the rows have been worked
    // through, so it cannot be charged to one row as in the test of the direct copy.
    const ResultadoSincronizacion r = correr(QStringLiteral("Copia"));
    ASSERT_EQ(r.listas.size(), 1u);
    EXPECT_FALSE(r.listas[0].completa);
    EXPECT_TRUE(r.listas[0].falla.contains(QStringLiteral("copia imposible")))
        << r.listas[0].falla.toStdString();
    EXPECT_TRUE(reporte(r).contains(QStringLiteral("Lista interrumpida por un error de la base de datos")))
        << reporte(r).toStdString();
    // Both articles had been updated within the batch, and both updates are undone.
    EXPECT_EQ(columna(QStringLiteral("COSTO"), QStringLiteral("A-1")), QStringLiteral("10"));
    EXPECT_EQ(columna(QStringLiteral("COSTO"), QStringLiteral("A-2")), QStringLiteral("10"));
    const QString deLaRecepcion = QStringLiteral("Transmision = %1").arg(r.NroTransmision);
    // The history goes with the copies: nothing that names the second reception may stay.
    EXPECT_EQ(base.count(QStringLiteral("V_AV_AzeciosSnapshot"), deLaRecepcion), 0);
    EXPECT_EQ(base.count(QStringLiteral("V_AV_AzeciosProvHis"), deLaRecepcion), 0);
}

// The run's connection on a backend that counts the statements naming the counted-row function:
// the one statement that writes an article's sale rows and its purchase row together.
class SincronizacionJuntasTest : public SincronizacionFamiliaTest {
protected:
    // Counts and forwards, so the run behaves as on the plain SQLite backend.
    class Contador : public ForwardingBackend {
    public:
        Contador() : ForwardingBackend(ado::makeSqliteBackend()) {}
        ado::BatchResult execute(const QString& sql, const std::vector<ado::Value>& params, int timeout,
                                 ado::ErrorList& errors) override
        {
            // The function's name in the text is what tells the joint statement from the separate
            // ones.
            if (sql.contains(QLatin1String(ado::kCountedRowFunction)))
                ++juntas;
            return ForwardingBackend::execute(sql, params, timeout, errors);
        }
        int juntas = 0;
    };

    void SetUp() override
    {
        // The backend is put in place before the inherited set-up, so that the connection already
        // works through it from there on.
        auto propio = std::make_unique<Contador>();
        // Kept before the connection takes ownership. The tests read and reset the count through
        // it and must not delete it.
        contador = propio.get();
        gDB().gCnn.setBackend(std::move(propio));
        SincronizacionFamiliaTest::SetUp();
    }
    void TearDown() override
    {
        SincronizacionFamiliaTest::TearDown();
        // The connection is global, so the counter is taken off it for the tests that follow, and
        // after the inherited tear-down, which still uses the connection. The pointer to the
        // counter is not to be used from here on.
        gDB().gCnn.setBackend(nullptr);
    }

    Contador* contador = nullptr;
};

// A changed supplier price goes to the article's sale price-list rows and to its purchase row with
// one statement when nothing but the database's fix-ups watches the price-list rows: what it
// writes is what the two statements write, for a purchase row far from the new price, one within
// half a cent of it, one missing, one that holds no number, an article without sale rows and a
// code the list gives twice.
TEST_F(SincronizacionJuntasTest, OneStatementForSaleAndPurchaseRowsWritesWhatTheTwoWrite)
{
    ado::Connection& cn = base.connection();
    // Both runs start from these rows, so their results can be compared line by line.
    const auto preparar = [&] {
        cn.executeNative(QStringLiteral("DELETE FROM V_MA_PRECIOS"));
        cn.executeNative(QStringLiteral("DELETE FROM V_MA_ARTICULOS"));
        // The histories too: a number they name is never given again, and both runs must give the
        // new article the same one.
        cn.executeNative(QStringLiteral("DELETE FROM V_AV_AzeciosProvHis"));
        cn.executeNative(QStringLiteral("DELETE FROM V_AV_AzeciosSnapshot"));
        // Article, supplier code, and its price-list rows: list, type, cost.
        const struct {
            const char* id;
            const char* prov;
            std::vector<std::tuple<const char*, const char*, const char*>> filas;
        } articulos[] = {
            {"J-1", "PJ-1", {{"  10", "C", "10"}, {"  30", "V", "10"}, {"  10", "V", "9"}}},
            {"J-2", "PJ-2", {{"  10", "C", "12.004"}, {"  30", "V", "10"}}},
            {"J-3", "PJ-3", {{"  30", "V", "10"}, {"  40", "V", "11"}}},
            {"J-4", "PJ-4", {{"  10", "C", "10"}}},
            {"J-5", "PJ-5", {{"  10", "C", "'abc'"}, {"  30", "V", "10"}}},
            {"J-6", "PJ-6", {{"  10", "C", "10"}, {"  30", "V", "10"}}},
        };
        // The article costs are all 10, so the list's price of 12 is a change for the six of them
        // and what differs is their price-list rows alone.
        for (const auto& a : articulos) {
            articulo(QString::fromLatin1(a.id), QString::fromLatin1(a.prov), QString::fromLatin1(a.id),
                     QStringLiteral("10"));
            for (const auto& [idLista, tipo, costo] : a.filas)
                cn.executeNative(
                    QStringLiteral("INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, COSTO, "
                                   "ActualizaBase, usuario) VALUES ('%1', '%2', %3, %4, 0, 'antes')")
                        .arg(QString::fromLatin1(idLista), QString::fromLatin1(tipo),
                             texto(alineado(QString::fromLatin1(a.id))), QString::fromLatin1(costo)));
        }
        ASSERT_TRUE(cn.errors().empty()) << cn.errors().descriptions().toStdString();
    };
    // What the run wrote, every value as the database holds it.
    const auto estado = [&](int recepcion) {
        QStringList lineas;
        // Articles and price lists are sorted by their text, so the order of writing does not
        // matter there; copies and history go by id, so for them it does. The quoted values stand
        // side by side: a price-list line ending in 1210'' has cost 12, ActualizaBase 1,
        // DESDETRIGGER 0 and an empty user.
        for (const QString& sql :
             {QStringLiteral("SELECT trim(IDARTICULO) || '|' || quote(COSTO) FROM V_MA_ARTICULOS ORDER BY 1"),
              QStringLiteral(
                  "SELECT trim(IDARTICULO) || '|' || IDLISTA || '|' || TIPOLISTA || '|' || quote(COSTO) "
                  "|| quote(ActualizaBase) || quote(DESDETRIGGER) || quote(usuario) FROM V_MA_PRECIOS "
                  "ORDER BY 1"),
              QStringLiteral(
                  "SELECT trim(IdArticulo) || '|' || IdLista || '|' || TipoLista || '|' || quote(Costo) "
                  "FROM V_AV_AzeciosSnapshot WHERE Transmision = %1 ORDER BY Id")
                  .arg(recepcion),
              QStringLiteral(
                  "SELECT Tipo || '|' || trim(IdArticulo) || '|' || quote(PrecioProv) || "
                  "quote(PrecioProvAnt) FROM V_AV_AzeciosProvHis WHERE Transmision = %1 ORDER BY Id")
                  .arg(recepcion)}) {
            const ado::BatchResult r = cn.executeNative(sql);
            // A failed query would add no lines in either run, and the two states would then agree
            // for the wrong reason.
            EXPECT_TRUE(r.rows) << sql.toStdString();
            if (r.rows)
                for (const std::vector<ado::Value>& fila : r.rows->rows)
                    lineas << fila.front().toString();
        }
        return lineas;
    };

    // For PJ-2 the purchase row holds 12.004, which is 12.00 in cents, so the new price leaves it
    // alone. PJ-6 comes twice, with 12 and then 14, and has to end at 14.
    lista(QStringLiteral("Familia"),
          {kEncabezado,
           {QStringLiteral("PJ-1"), QStringLiteral("Uno"), QStringLiteral("12")},
           {QStringLiteral("PJ-2"), QStringLiteral("Dos"), QStringLiteral("12")},
           {QStringLiteral("PJ-3"), QStringLiteral("Tres"), QStringLiteral("12")},
           {QStringLiteral("PJ-9"), QStringLiteral("Nuevo"), QStringLiteral("4")},
           {QStringLiteral("PJ-4"), QStringLiteral("Cuatro"), QStringLiteral("12")},
           {QStringLiteral("PJ-5"), QStringLiteral("Cinco"), QStringLiteral("12")},
           {QStringLiteral("PJ-6"), QStringLiteral("Seis"), QStringLiteral("12")},
           {QStringLiteral("PJ-6"), QStringLiteral("Seis"), QStringLiteral("14")}},
          kProv, QStringLiteral("'211001'"), QStringLiteral("'  10'"));
    correr(QStringLiteral("Familia")); // creates the snapshot table

    // A trigger of the user's on the price-list rows: each statement on its own.
    preparar();
    // It does nothing when it fires. That a trigger with a name of the user's watches the table is
    // what makes the run keep the two statements apart.
    cn.executeNative(
        QStringLiteral("CREATE TRIGGER vigilar AFTER DELETE ON V_MA_PRECIOS BEGIN SELECT 1; END"));
    // The run that created the snapshot table had no such trigger and may have counted joint
    // statements already.
    contador->juntas = 0;
    const ResultadoSincronizacion separadas = correr(QStringLiteral("Familia"));
    EXPECT_EQ(contador->juntas, 0);
    cn.executeNative(QStringLiteral("DROP TRIGGER vigilar"));
    // Read before the rows are prepared again, since that empties the four tables it reads.
    const QStringList esperado = estado(separadas.NroTransmision);

    preparar();
    contador->juntas = 0;
    const ResultadoSincronizacion juntas = correr(QStringLiteral("Familia"));
    // Every changed article the look-up found, but the second row of a code given twice.
    EXPECT_EQ(contador->juntas, 6);

    // The whole state has to agree, copies and history included, and not just the rows that the
    // joint statement writes.
    EXPECT_EQ(estado(juntas.NroTransmision), esperado);
    // Cost, ActualizaBase, DESDETRIGGER and user of the purchase rows: far and written, near and
    // kept, missing and added, no number and written, written by the second row of a code; and of
    // a sale row, whose ActualizaBase stays.
    for (const char* fila : {"J-1|  10|C|1210''", "J-2|  10|C|12.00400'antes'", "J-3|  10|C|1210NULL",
                             "J-5|  10|C|1210''", "J-6|  10|C|1410''", "J-3|  40|V|1200''"})
        EXPECT_TRUE(esperado.contains(QString::fromLatin1(fila))) << fila;
    ASSERT_EQ(juntas.listas.size(), 1u);
    EXPECT_EQ(juntas.listas[0].contadores.Actualizados, separadas.listas[0].contadores.Actualizados);
    // PJ-9, the one code of the list that no article has.
    EXPECT_EQ(juntas.listas[0].contadores.Altas, 1);
    EXPECT_TRUE(juntas.listas[0].completa);
}

} // namespace
} // namespace corvina::test
