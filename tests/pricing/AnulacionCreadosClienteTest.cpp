// A customer's own tables and what they hold never stop the undo of a reception, and every one of
// their columns and declared references keeps a created article it names: whatever the table and
// column are called, however the column is declared (or not), made from a SELECT or generated, and
// whether a reference reaches the article or one of its price-list rows. The undo deletes only the
// created articles nothing names, and leaves every customer's row as it was.

#include "platform/schema/FamilySchema.h"
#include "pricing/AnulacionRecepcion.h"
#include "pricing/SnapshotPrecios.h"

#include "common/ConfiguracionFixture.h"
#include "data/Sesion.h"

#include <QRegularExpression>

namespace corvina::test {
namespace {

using namespace corvina::pricing;

// A name quoted for SQLite.
QString q(const QString& nombre)
{
    return QLatin1Char('"') + QString(nombre).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// One customer's table naming one created article. In `sql`: {T} and {C} the table's and the
// column's names quoted, {codigo} the article's code trimmed, {guardado} as the article holds it,
// {id} the article's ID, {fila} its purchase row's ID.
struct Caso {
    const char* que;
    const char* tabla;
    const char* columna;
    const char* codigo;
    const char* sql;
};

// Name forms (a closing bracket, a double and a single quote, blanks, dots, keywords, accents,
// brackets around the name) beside column forms and declared references.
const Caso kCasos[] = {
    {"sin tipo declarado", "a]b", "c]d", "901",
     "CREATE TABLE {T} ({C}); INSERT INTO {T} VALUES ('{codigo}')"},
    {"hecha con CREATE TABLE AS SELECT trim", "Stock \"Extra\"", "Cod \"Art\"", "902",
     "CREATE TABLE {T} AS SELECT trim(IDARTICULO) AS {C} FROM V_MA_ARTICULOS WHERE ID = {id}"},
    {"generada virtual", "it's", "don't", "903",
     "CREATE TABLE {T} (Base TEXT, {C} TEXT AS (substr(Base, 2)) VIRTUAL); INSERT INTO {T} (Base) VALUES "
     "('#{codigo}')"},
    {"generada guardada sin tipo", "mis.articulos", "art.codigo", "904",
     "CREATE TABLE {T} ({C} AS (ltrim(Base, 'x')) STORED, Base TEXT); INSERT INTO {T} (Base) VALUES "
     "('xx{codigo}')"},
    {"INTEGER con el codigo como numero", "Select", "From", "905",
     "CREATE TABLE {T} ({C} INTEGER); INSERT INTO {T} VALUES ('{codigo}')"},
    {"REAL con el codigo como numero", "Artículos ñandú", "Código", "906",
     "CREATE TABLE {T} ({C} REAL); INSERT INTO {T} VALUES ('{codigo}')"},
    {"NUMERIC que pierde los ceros del codigo", "[corchetes]", "[col]", "0907",
     "CREATE TABLE {T} ({C} NUMERIC); INSERT INTO {T} VALUES ('{codigo}')"},
    {"VARCHAR mas angosto que el codigo", "Order", "group", "908",
     "CREATE TABLE {T} ({C} VARCHAR(5)); INSERT INTO {T} VALUES ('{codigo}')"},
    {"STRICT con ANY", "tabla estricta", "valor", "909",
     "CREATE TABLE {T} ({C} ANY) STRICT; INSERT INTO {T} VALUES ('{codigo}')"},
    {"referencia al ID del articulo", "Vinculos]", "Articulo \"Id\"", "910",
     "CREATE TABLE {T} (Numero INTEGER, {C} INTEGER REFERENCES V_MA_ARTICULOS(ID)); INSERT INTO {T} "
     "VALUES (1, {id})"},
    {"referencia al articulo, en cascada", "Notas 'art'", "Art", "911",
     "CREATE TABLE {T} ({C} CHAR(25) REFERENCES V_MA_ARTICULOS(IDARTICULO) ON DELETE CASCADE); INSERT INTO "
     "{T} VALUES ('{guardado}')"},
    {"referencia a la clave del articulo sin nombrarla, en cascada", "clave.art", "Ref", "915",
     "CREATE TABLE {T} ({C} REFERENCES V_MA_ARTICULOS ON DELETE CASCADE, Nota TEXT); INSERT INTO {T} VALUES "
     "({id}, 'x')"},
    {"referencia a la fila de la lista", "Pedidos.Lineas", "Fila]]", "912",
     "CREATE TABLE {T} (Numero INTEGER, {C} INTEGER REFERENCES V_MA_PRECIOS(ID)); INSERT INTO {T} VALUES "
     "(7, {fila})"},
    {"referencia a la fila, en cascada", "Table", "Key", "913",
     "CREATE TABLE {T} (Nota TEXT, {C} INTEGER, FOREIGN KEY ({C}) REFERENCES V_MA_PRECIOS ON DELETE "
     "CASCADE); INSERT INTO {T} VALUES ('mia', {fila})"},
    {"referencia a la clave de la fila, SET NULL", "Compras ñ", "Artículo", "914",
     "CREATE TABLE {T} (L CHAR(4), T CHAR(1), {C} CHAR(25), FOREIGN KEY (L, T, {C}) REFERENCES V_MA_PRECIOS "
     "(IDLISTA, TIPOLISTA, IDARTICULO) ON DELETE SET NULL); INSERT INTO {T} VALUES ('  10', 'C', "
     "'{guardado}')"},
};

// The article nothing names: it goes.
const QString kLibre = QStringLiteral("999");

class AnulacionCreadosClienteTest : public BaseFamiliaTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        gUsuarioSistema = QStringLiteral("ana");
        gDB().SinMensajes = true;
        CrearTablaSnapshot();
    }

    static QString id(const QString& codigo) { return FmtCodigo(codigo, 25); }

    void recepcion(int n)
    {
        base.exec(
            QStringLiteral("INSERT INTO MV_TRANSMISIONES (Tipo, Transmision, Fecha, Hora, observaciones, "
                           "Responsable_Recepcion, Ubicacion_Archivo) VALUES ('P', %1, '2026-03-10', "
                           "'10:00', 'Lista', 'ana', '/datos/l.xlsx')")
                .arg(n));
    }
    // Reception 5 creates the articles of `codigos`, each with its purchase row: with versions of its
    // own (as this program's runs), or as a program before the versions did.
    void crear(const QStringList& codigos, bool conVersiones)
    {
        if (!conVersiones)
            for (const char* tabla : {"ARTICULO", "PRECIO", "BORRADOR"})
                for (const char* cambio : {"ALTA", "CAMBIO"})
                    base.execNative(QStringLiteral("DROP TRIGGER IF EXISTS TR_CAMBIOS_VERSION_%1_%2")
                                        .arg(QLatin1String(tabla), QLatin1String(cambio)));
        recepcion(5);
        ado::Connection& cn = gDB().gCnn;
        if (conVersiones) {
            ASSERT_TRUE(ensureChangeRecord(cn));
            ASSERT_TRUE(cn.beginTrans());
            ASSERT_EQ(AbrirVersionesRecepcion(5), QString());
        }
        for (const QString& codigo : codigos)
            for (const QString& sql :
                 {QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, COSTO) VALUES ('%1', "
                                 "'alta', 50)"),
                  QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO) VALUES "
                                 "('%1', '  10', 'C', 50)"),
                  QStringLiteral("INSERT INTO V_AV_AzeciosProvHis (Tipo, FechaHora, IdArticulo, PrecioProv, "
                                 "PrecioProvAnt, Transmision) VALUES ('A', GETDATE(), '%1', 50, 0, 5)")}) {
                cn.errors().clear();
                cn.executeBatch(sql.arg(id(codigo)));
                ASSERT_TRUE(cn.errors().empty()) << sql.toStdString();
            }
        if (conVersiones) {
            ASSERT_EQ(CerrarVersionesRecepcion(), QString());
            ASSERT_TRUE(cn.commitTrans());
        }
    }

    // Every row of the named tables, and every index of the database, as text.
    QStringList estado(const QStringList& tablas)
    {
        QStringList filas;
        const auto leerTodo = [&](const QString& sql, const QString& prefijo) {
            const ado::BatchResult r = base.connection().executeNative(sql);
            EXPECT_TRUE(r.rows) << sql.toStdString();
            if (r.rows)
                for (const auto& fila : r.rows->rows) {
                    QStringList v;
                    for (const ado::Value& x : fila)
                        v << (x.isNull() ? QStringLiteral("NULL") : x.toString());
                    filas << prefijo + v.join(QLatin1Char('|'));
                }
        };
        for (const QString& t : tablas)
            leerTodo(QStringLiteral("SELECT * FROM ") + q(t), t + QLatin1Char(' '));
        leerTodo(
            QStringLiteral("SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' AND tbl_name NOT "
                           "LIKE 'V\\_AV\\_Azecios%' ESCAPE '\\' ORDER BY name"),
            QStringLiteral("indice "));
        return filas;
    }

    long articulos(const QString& codigo)
    {
        return base.count(QStringLiteral("V_MA_ARTICULOS"),
                          QStringLiteral("IDARTICULO = '%1'").arg(id(codigo)));
    }
    long filasDe(const QString& codigo)
    {
        return base.count(QStringLiteral("V_MA_PRECIOS"),
                          QStringLiteral("IDARTICULO = '%1'").arg(id(codigo)));
    }
};

// Each case's table names its own created article; one more article is named by none. On either
// road of the undo (a reception with versions, one made before them) every named article stays
// with its purchase row and is counted as named, the free one goes, the undo does not fail on any
// reference, and no customer's row nor index changes (no cascade, no SET NULL).
TEST_P(AnulacionCreadosClienteTest, EveryColumnAndReferenceOfACustomersTableKeepsTheArticleItNames)
{
    const bool conVersiones = GetParam();
    QStringList codigos;
    for (const Caso& c : kCasos)
        codigos << QString::fromUtf8(c.codigo);
    codigos << kLibre;
    crear(codigos, conVersiones);
    if (HasFatalFailure())
        return;
    QStringList tablas;
    for (const Caso& c : kCasos) {
        const QString codigo = QString::fromUtf8(c.codigo);
        const QString guardado = id(codigo);
        const QString articulo =
            leer(QStringLiteral("SELECT ID FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'").arg(guardado));
        const QString fila =
            leer(QStringLiteral("SELECT ID FROM V_MA_PRECIOS WHERE IDARTICULO = '%1'").arg(guardado));
        QString sql = QString::fromUtf8(c.sql);
        sql.replace(QStringLiteral("{T}"), q(QString::fromUtf8(c.tabla)))
            .replace(QStringLiteral("{C}"), q(QString::fromUtf8(c.columna)))
            .replace(QStringLiteral("{codigo}"), codigo)
            .replace(QStringLiteral("{guardado}"), guardado)
            .replace(QStringLiteral("{id}"), articulo)
            .replace(QStringLiteral("{fila}"), fila);
        base.execNative(sql);
        tablas << QString::fromUtf8(c.tabla);
    }
    const QStringList antes = estado(tablas);

    const ResultadoAnulacion r = AnularRecepcion(5, QStringLiteral("COSTO"));
    const QString mensaje = MensajeAnulacion(5, r);
    SCOPED_TRACE(mensaje.toStdString());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    for (const Caso& c : kCasos) {
        const QString codigo = QString::fromUtf8(c.codigo);
        EXPECT_EQ(articulos(codigo), 1) << c.que;
        EXPECT_EQ(filasDe(codigo), 1) << c.que;
    }
    EXPECT_EQ(r.creadosNombrados.cuenta, static_cast<long>(std::size(kCasos)));
    EXPECT_EQ(r.creadosCambiados.cuenta, 0);
    for (const QString& nombre : r.creadosNombrados.codigos)
        EXPECT_TRUE(nombre.startsWith(QStringLiteral("articulo 9")) ||
                    nombre.startsWith(QStringLiteral("articulo 0907")))
            << nombre.toStdString();
    EXPECT_EQ(r.creados, 1);
    EXPECT_EQ(articulos(kLibre), 0);
    EXPECT_EQ(filasDe(kLibre), 0);
    EXPECT_FALSE(mensaje.contains(QStringLiteral("exactamente")));
    EXPECT_EQ(estado(tablas), antes);
}

INSTANTIATE_TEST_SUITE_P(Caminos, AnulacionCreadosClienteTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return i.param ? std::string("ConVersiones")
                                            : std::string("AnteriorALasVersiones");
                         });

// Customer's tables whose names need quoting, empty or not, stop no undo: of a reception that created
// nothing (it changed one article's cost), given back exactly.
TEST_F(AnulacionCreadosClienteTest, NamesThatNeedQuotingStopNoUndo)
{
    ASSERT_TRUE(ensureChangeRecord(gDB().gCnn));
    base.exec(QStringLiteral(
                  "INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, COSTO) VALUES ('%1', 'uno', 100)")
                  .arg(id(QStringLiteral("1"))));
    for (const Caso& c : kCasos) {
        const QString t = q(QString::fromUtf8(c.tabla));
        base.execNative(QStringLiteral("CREATE TABLE %1 (%2 TEXT, Otra INTEGER)")
                            .arg(t, q(QString::fromUtf8(c.columna))));
    }
    // Half of them hold a row that names nothing the reception wrote.
    for (std::size_t i = 0; i < std::size(kCasos); i += 2)
        base.execNative(
            QStringLiteral("INSERT INTO %1 VALUES ('nada', 1)").arg(q(QString::fromUtf8(kCasos[i].tabla))));
    recepcion(5);
    ado::Connection& cn = gDB().gCnn;
    ASSERT_TRUE(cn.beginTrans());
    ASSERT_EQ(AbrirVersionesRecepcion(5), QString());
    ASSERT_EQ(GuardarSnapshotArticulo(5, id(QStringLiteral("1"))), QString());
    cn.executeBatch(QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 150"));
    ASSERT_TRUE(cn.errors().empty());
    ASSERT_EQ(CerrarVersionesRecepcion(), QString());
    ASSERT_TRUE(cn.commitTrans());

    const ResultadoAnulacion r = AnularRecepcion(5, QStringLiteral("COSTO"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.articulos, 1);
    EXPECT_EQ(leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS")), QStringLiteral("100"));
    EXPECT_TRUE(MensajeAnulacion(5, r).contains(QStringLiteral("exactamente")));
}

} // namespace
} // namespace corvina::test
