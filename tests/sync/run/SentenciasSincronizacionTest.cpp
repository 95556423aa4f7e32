/*
 * Checks the SQL that the run's statement builders return, first as text and then as SQLite plans
 * it. The first test compares builder results with literals and opens no database, so a changed
 * blank or letter case fails it. The second sends the price-list statements through a Connection
 * whose backend, UltimaSentencia, keeps the last text it was given, and then asks SQLite for the
 * plan of that kept text. A statement therefore has to run before its plan is asked for, and the
 * kept text has to be read before another statement replaces it.
 */
#include "sync/run/SentenciasSincronizacion.h"

#include "support/ForwardingBackend.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace corvina::test {
namespace {

using namespace corvina::sync;

// The leading blank belongs to the value and shows in the expected texts: the insert with the
// supplier price in the cost reads "UD_CPRA, PRECIO1" with one blank, the one with a price class
// has two blanks there.
const QString kOtras =
    QStringLiteral(" PRECIO1, PRECIO2, PRECIO3, PRECIO4, PRECIO5, PRECIO6, PRECIO7, PRECIO8");
// For a supplier price kept in precio3. That column is already named earlier in the insert, so it
// has to be missing from this tail: SQL Server refuses an insert that names a column twice.
const QString kOtrasSinTres =
    QStringLiteral(" PRECIO1, PRECIO2, PRECIO4, PRECIO5, PRECIO6, PRECIO7, PRECIO8");
// The two kinds of column a supplier price can go to. With the cost the statements name one
// column; with a price class they name the class and the cost beside it, so one more value has to
// be bound.
const QString kCosto = QStringLiteral("costo");
const QString kTres = QStringLiteral("precio3");

// The SQL Server text of each per-row write, as other programs of the family and the server's plan
// cache see it; the end-to-end runs execute them on SQLite.
TEST(SentenciasSincronizacion, PerRowWritesKeepTheirServerTextWithAPlaceholderPerValue)
{
    // The builders run while this array is filled. Both article inserts name 31 columns and take
    // 30 values, as DESDETRIGGER is a literal 0: the price-class form adds Costo but has one price
    // less in its tail. In the price-list builders the first flag chooses TIPOLISTA 'C' (true) or
    // 'V' (false), and the last flag of the read, cost and price ones chooses the short condition
    // on the codes as stored.
    const struct {
        const char* nombre;
        QString sql;
        const char* esperado;
    } casos[] = {
        {"new article, supplier price in the cost", SentenciaAltaArticulo(kCosto, kOtras),
         "INSERT INTO V_MA_ARTICULOS "
         "(IDARTICULO,DESCRIPCION,Impuestos,IdRUBRO,IDFAMILIA,IDTIPO,costo,PRESENTACION,"
         "IDUNIDAD,CUENTAPROVEEDOR,CODIGOARTPROVEEDOR,POLITICAPRECIOS,DESCRIPABREV,DESDETRIGGER, Moneda, "
         "TasaIVA, "
         "CodigoBarra ,SexoDefault, TalleDefault, ColorDefault, CuentaContableC, CuentaContable, UD_CPRA, "
         "PRECIO1, "
         "PRECIO2, PRECIO3, PRECIO4, PRECIO5, PRECIO6, PRECIO7, PRECIO8) VALUES "
         "(?,?,?,?,?,?,?,?,?,?,?,?,?,0,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"},
        {"new article, supplier price in a price class", SentenciaAltaArticulo(kTres, kOtrasSinTres),
         "INSERT INTO V_MA_ARTICULOS "
         "(IDARTICULO,DESCRIPCION,Impuestos,IdRUBRO,IDFAMILIA,IDTIPO,precio3,Costo, "
         "PRESENTACION,IDUNIDAD,CUENTAPROVEEDOR,CODIGOARTPROVEEDOR,POLITICAPRECIOS,DESCRIPABREV,DESDETRIGGER,"
         " "
         "Moneda, TasaIVA, CodigoBarra , SexoDefault, TalleDefault, ColorDefault, CuentaContableC, "
         "CuentaContable, "
         "UD_CPRA,  PRECIO1, PRECIO2, PRECIO4, PRECIO5, PRECIO6, PRECIO7, PRECIO8) VALUES "
         "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,0,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"},
        {"new article's purchase row", SentenciaFilaPreciosAlta(true, kTres, kOtrasSinTres),
         "INSERT INTO V_MA_PRECIOS (IDARTICULO,DESCRIPCIONARTICULO,RUBRO,TIPO,precio3,Costo, IDUNIDAD,"
         "CUENTAPROVEEDOR,IDARTICULOPROVEEDOR,POLITICAPRECIOS,DESDETRIGGER,ActualizaBase, IdMoneda, "
         "TipoLista, "
         "IDLISTA, nombre,  PRECIO1, PRECIO2, PRECIO4, PRECIO5, PRECIO6, PRECIO7, PRECIO8) VALUES "
         "(?,?,?,?,?,?,?,?,?,?,0,1,?,'C',?,?,?,?,?,?,?,?,?)"},
        {"new article's sale row", SentenciaFilaPreciosAlta(false, kCosto, kOtras),
         "INSERT INTO V_MA_PRECIOS (IDARTICULO,DESCRIPCIONARTICULO,RUBRO,TIPO,costo,IDUNIDAD,CUENTAPROVEEDOR,"
         "IDARTICULOPROVEEDOR,POLITICAPRECIOS,DESDETRIGGER, IdMoneda, TipoLista, IDLISTA, nombre,  PRECIO1, "
         "PRECIO2, PRECIO3, PRECIO4, PRECIO5, PRECIO6, PRECIO7, PRECIO8) VALUES "
         "(?,?,?,?,?,?,?,?,?,0,?,'V',?,?,?,?,?,?,?,?,?,?)"},
        {"history", SentenciaHistorialPrecioProv(),
         "Insert Into V_AV_AzeciosProvHis (Tipo,FechaHora,IdArticulo,PrecioProv,PrecioProvAnt, Transmision) "
         "Values (?,?,?,?,?,?)"},
        {"history's sale rows", SentenciaPrecioProvListasVenta(kCosto, false),
         " update v_ma_precios set costo = ?,desdetrigger = 0, usuario = ? where (idarticulo = ? OR "
         "idarticulo = ? AND NOT EXISTS (SELECT 1 FROM V_MA_ARTICULOS WHERE IDARTICULO = ?)) and "
         "TipoLista = 'V'"},
        {"history's sale rows, the code as stored alone", SentenciaPrecioProvListasVenta(kCosto, true),
         " update v_ma_precios set costo = ?,desdetrigger = 0, usuario = ? where idarticulo = ? and "
         "TipoLista = 'V'"},
        {"full update", SentenciaActualizacionCompleta(kTres),
         "UPDATE V_MA_ARTICULOS SET precio3 = ?, Costo = ?,FHULTIMOCOSTO = ?,DESCRIPCION=?, IdRUBRO = ?, "
         "IDTIPO = "
         "?,PRESENTACION = ?,IDUNIDAD = ?,CUENTAPROVEEDOR = ?,CODIGOARTPROVEEDOR = ?,POLITICAPRECIOS = "
         "?,DESCRIPABREV = ?,DESDETRIGGER = 0 , usuario = ?, CodigoBarra = ?,idfamilia = ?, Moneda = ? , "
         "tasaiva = "
         "?, TalleDefault = ?, ColorDefault = ? , CuentaContableC = ? , CuentaContable = ? , UD_CPRA = ? , "
         "PUNTOPEDIDO = ? , PUNTOMAXIMO = ? WHERE IDARTICULO = ?"},
        {"price-only, changed, with a rate", SentenciaActualizarPrecio(kCosto, true, true),
         "UPDATE V_MA_ARTICULOS SET costo = ?, FHULTIMOCOSTO = ?,TASAIVA = ?,DESDETRIGGER = 0, usuario = ? "
         "WHERE "
         "IDARTICULO = ?"},
        {"price-only, unchanged, with a rate", SentenciaActualizarPrecio(kCosto, false, true),
         "UPDATE V_MA_ARTICULOS SET costo = ? ,TASAIVA = ?,DESDETRIGGER = 1, usuario = ? WHERE IDARTICULO = "
         "?"},
        {"price-only, unchanged", SentenciaActualizarPrecio(kCosto, false, false),
         "UPDATE V_MA_ARTICULOS SET costo = ?, DESDETRIGGER = 1, usuario = ? WHERE IDARTICULO = ?"},
        {"sale price", SentenciaPrecioArticulo(QStringLiteral("PRECIO2")),
         "UPDATE V_MA_ARTICULOS SET PRECIO2 = ?, DESDETRIGGER = 0, usuario = ? WHERE IDARTICULO = ?"},
        {"price-list row read", SentenciaLeerFilaPrecios(false, false),
         "SELECT COSTO,PRECIO1,PRECIO2,PRECIO3,PRECIO4,PRECIO5,PRECIO6,PRECIO7,PRECIO8 FROM V_MA_PRECIOS "
         "WHERE TIPOLISTA = 'V' AND IDLISTA IN (?, ?) AND (IDARTICULO = ? OR IDARTICULO = ? AND NOT EXISTS "
         "(SELECT 1 FROM V_MA_ARTICULOS WHERE IDARTICULO = ?)) AND IDARTICULO IN (?, ?)"},
        {"price-list row read, the codes as stored alone", SentenciaLeerFilaPrecios(true, true),
         "SELECT COSTO,PRECIO1,PRECIO2,PRECIO3,PRECIO4,PRECIO5,PRECIO6,PRECIO7,PRECIO8 FROM V_MA_PRECIOS "
         "WHERE TIPOLISTA = 'C' AND IDLISTA = ? AND IDARTICULO = ?"},
        {"price-list row insert", SentenciaInsertarFilaPrecios(true, kTres),
         "INSERT INTO V_MA_PRECIOS (IDARTICULO,DESCRIPCIONARTICULO,RUBRO,TIPO,precio3,costo,IDUNIDAD,"
         "CUENTAPROVEEDOR,IDARTICULOPROVEEDOR,POLITICAPRECIOS,DESDETRIGGER,ActualizaBase, IdMoneda, "
         "TipoLista, "
         "IDLISTA, nombre) VALUES (?,?,?,?,?,?,?,?,?,?,0,1,?,'C',?,?)"},
        {"price-list row cost", SentenciaCostoFilaPrecios(true, false),
         "UPDATE V_MA_PRECIOS SET COSTO = ?,DESDETRIGGER = 0, usuario = ?,ActualizaBase = 1 WHERE TIPOLISTA "
         "= 'C' AND IDLISTA IN (?, ?) AND (IDARTICULO = ? OR IDARTICULO = ? AND NOT EXISTS (SELECT 1 FROM "
         "V_MA_ARTICULOS WHERE IDARTICULO = ?)) AND IDARTICULO IN (?, ?)"},
        {"price-list row price", SentenciaPrecioFilaPrecios(false, QStringLiteral("PRECIO4"), false),
         "UPDATE V_MA_PRECIOS SET PRECIO4 = ?,DESDETRIGGER = 0, usuario = ? WHERE TIPOLISTA = 'V' AND "
         "IDLISTA IN (?, ?) AND (IDARTICULO = ? OR IDARTICULO = ? AND NOT EXISTS (SELECT 1 FROM "
         "V_MA_ARTICULOS WHERE IDARTICULO = ?)) AND IDARTICULO IN (?, ?)"},
        {"price-list row price, the codes as stored alone",
         SentenciaPrecioFilaPrecios(true, QStringLiteral("PRECIO4"), true),
         "UPDATE V_MA_PRECIOS SET PRECIO4 = ?,DESDETRIGGER = 0, usuario = ?,ActualizaBase = 1 WHERE "
         "TIPOLISTA "
         "= 'C' AND IDLISTA = ? AND IDARTICULO = ?"},
        {"margin", SentenciaUtilidad(QStringLiteral("1")),
         "UPDATE V_MA_ARTICULOS SET utilidad = ?, precio1 = ?, usuario = ? WHERE IDARTICULO = ?"},
    };
    for (const auto& c : casos) {
        // Names the case in a failure. The comparison below does not stop the loop, so one run of
        // the test lists all the texts that changed.
        SCOPED_TRACE(c.nombre);
        // The comparison is exact, blanks and letter case included: "costo" comes from the
        // constant above, while "Costo" is the builder's own spelling.
        EXPECT_EQ(c.sql, QString::fromUtf8(c.esperado));
    }
}

// The backend under a wrapper that keeps the last statement it was given: the text the database
// runs, after the translation.
class UltimaSentencia : public ForwardingBackend {
public:
    // The wrapped backend is the SQLite one, so the statements really run and their plans are
    // those of that database.
    UltimaSentencia() : ForwardingBackend(ado::makeSqliteBackend()) {}
    ado::BatchResult execute(const QString& sql, const std::vector<ado::Value>& params, int timeout,
                             ado::ErrorList& errors) override
    {
        // Kept before the call is forwarded, so the text is there even when the database refuses
        // the statement.
        ultima = sql;
        return ForwardingBackend::execute(sql, params, timeout, errors);
    }
    // Replaced by each statement that passes through execute, so it is good only until the next
    // one.
    QString ultima;
};

// An existing article's price-list row is found, in either form of its condition, with one seek
// of the list's whole key (list, type, article): never by reading all of the list's rows, as
// SQLite plans the condition that names the other layout when nothing else names the article's
// code in a list of its own (a 100,000-row list read for every row of a run).
TEST(SentenciasSincronizacion, APriceListRowIsSoughtByTheListsWholeKey)
{
    // Declared before the connection, so that the connection is destroyed first and the database
    // it uses is still there at that moment.
    TestDatabase base;
    ado::Connection cn;
    auto propio = std::make_unique<UltimaSentencia>();
    // Taken while the pointer is still owned here: after the move below the connection owns the
    // backend, and this reference is the way left to read its text. It is valid as long as the
    // connection keeps that backend.
    UltimaSentencia& backend = *propio;
    cn.setBackend(std::move(propio));
    ASSERT_TRUE(cn.open(base.connectionString()));
    const QString precio = QStringLiteral("PRECIO2");
    // Two forms of the condition, two list types and three statements make twelve plans.
    for (const bool una : {false, true}) {
        for (const bool compra : {false, true}) {
            // The values have to match the form of the condition: two (list, article) for the
            // codes as stored, seven for either layout, which names the list twice and the article
            // five times.
            std::vector<ado::Value> condicion =
                ValoresFilaPrecios(QStringLiteral("  10"), QStringLiteral("A-1"), una);
            // The two updates bind the amount and the user in their SET part, ahead of the
            // condition, so these values go first. Appending them instead would shift all the
            // parameters.
            std::vector<ado::Value> conMonto{ado::Value(1.5), ado::Value(QStringLiteral("prueba"))};
            conMonto.insert(conMonto.end(), condicion.begin(), condicion.end());
            const struct {
                const char* nombre;
                QString sql;
                // A reference, not a copy: both vectors are declared in the enclosing loop body
                // and outlive the array.
                const std::vector<ado::Value>& valores;
            } casos[] = {{"read", SentenciaLeerFilaPrecios(compra, una), condicion},
                         {"cost", SentenciaCostoFilaPrecios(compra, una), conMonto},
                         {"price", SentenciaPrecioFilaPrecios(compra, precio, una), conMonto}};
            for (const auto& c : casos) {
                SCOPED_TRACE(testing::Message() << c.nombre << (compra ? " purchase" : " sale")
                                                << (una ? ", codes as stored" : ", either layout"));
                // Errors of an earlier statement would otherwise make the check after the
                // execution fail for this one.
                cn.errors().clear();
                cn.executeBatch(c.sql, c.valores);
                ASSERT_TRUE(cn.errors().empty()) << cn.errors().descriptions().toStdString();
                // The plan is asked for the text the backend received, not for the builder's SQL
                // Server text, because only the former is what SQLite runs. No values are passed:
                // SQLite explains a statement with its placeholders unbound.
                const ado::BatchResult plan =
                    cn.executeNative(QStringLiteral("EXPLAIN QUERY PLAN ") + backend.ultima);
                // An assert, since the loop below reads the rows without looking again.
                ASSERT_TRUE(plan.rows.has_value());
                QStringList pasos;
                // The last column of SQLite's plan rows is the readable description of the step;
                // the ones before it are numbers.
                for (const std::vector<ado::Value>& fila : plan.rows->rows)
                    pasos << fila.back().toString();
                const QString texto = pasos.join(QLatin1Char('\n'));
                // All three key columns have to be fixed by equality in the same step. A seek by
                // list and type alone would still read the whole list and would not contain this
                // text.
                EXPECT_TRUE(texto.contains(QLatin1String("IDLISTA=? AND TIPOLISTA=? AND IDARTICULO=?")))
                    << texto.toStdString();
                // Covers the other steps too, such as the look-up of the article inside NOT
                // EXISTS, so a scan of the articles fails the test as well.
                EXPECT_FALSE(texto.contains(QLatin1String("SCAN"))) << texto.toStdString();
            }
        }
    }
}

} // namespace
} // namespace corvina::test
