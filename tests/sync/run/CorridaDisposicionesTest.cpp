// The run over a family database whose codes (supplier accounts, list codes, article and supplier
// codes, tasks, family codes) are stored in one layout or the other: the same lists give the same
// articles, costs, sale prices, counts and undo whatever the layout.

#include "sync/run/Sincronizacion.h"

#include "pricing/AnulacionRecepcion.h"
#include "pricing/PreciosFixture.h"
#include "support/RecordingDesktopOpener.h"
#include "sync/run/CorridaPrueba.h"
#include "sync/run/PlanillaPrueba.h"

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>

namespace corvina::test {
namespace {

using namespace corvina::sync;

class CorridaDisposicionesTest : public PreciosFixture {
protected:
    // A code of a column `ancho` wide in the fixture's layout.
    QString en(const char* codigo, int ancho) const
    {
        return guardado(QString::fromLatin1(codigo), ancho, disposicion);
    }

    // A supplier's article, with the account and the supplier code stored in the fixture's layout.
    void articuloProveedor(const char* codigo, const char* codProv, const char* descripcion, int costo,
                           const QString& cuenta)
    {
        articulo(QString::fromLatin1(codigo), QString::number(costo),
                 {QStringLiteral("DESCRIPCION=") + texto(QString::fromLatin1(descripcion)),
                  QStringLiteral("CODIGOARTPROVEEDOR=") + texto(en(codProv, kAnchoArticulo)),
                  QStringLiteral("CUENTAPROVEEDOR=") + texto(cuenta),
                  QStringLiteral("PRESENTACION='Familia'"), QStringLiteral("IDUNIDAD='   1'")});
    }

    // The list "Familia" as an operator types it (account and list code trimmed) over a CSV file of
    // supplier codes and prices.
    void lista(const QString& cuenta, const QString& codigoLista, const std::vector<QStringList>& filas)
    {
        std::vector<QStringList> todas{
            {QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"), QStringLiteral("PRECIO")}};
        todas.insert(todas.end(), filas.begin(), filas.end());
        escribirCsv(carpeta.filePath(QStringLiteral("familia.csv")), todas);
        base.exec(
            QStringLiteral(
                "INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, CuentaProveedor, Lista, Tabla, Hoja, "
                "SoloAlta, SoloModificacion, GeneraListaC, GeneraListaV, NombreCampoF1, CamposClave, "
                "PreProcesoGeneraArchivo) VALUES ('Familia', %1, %2, %3, %4, %5, 'Hoja1$', 0, 0, 1, 1, 0, "
                "'', 0)")
                .arg(texto(conexionCsv(carpeta.path())),
                     texto(QStringLiteral("Select [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as "
                                          "ART_DESCRIPCION, [PRECIO] as ART_PRECIOPROV from [familia.csv]")),
                     texto(cuenta), texto(codigoLista),
                     texto(carpeta.filePath(QStringLiteral("familia.csv")))));
    }

    ResultadoSincronizacion correr()
    {
        return correrLista(QStringLiteral("Familia"), carpeta.filePath(QStringLiteral("reportes")));
    }

    QStringList filas(const QString& sql)
    {
        QStringList r;
        ado::Recordset rs;
        EXPECT_TRUE(rs.open(sql, base.connection())) << sql.toStdString();
        for (; rs.isOpen() && !rs.eof(); rs.moveNext()) {
            QStringList v;
            for (int i = 0; i < rs.fieldCount(); ++i)
                v << TextoCampo(rs.value(i)).trimmed();
            r << v.join(QLatin1Char('|'));
        }
        return r;
    }

    // The database's state with every code trimmed and every article named by its description,
    // sorted: the same text for either layout.
    QStringList estado()
    {
        QHash<QString, QString> nombres;
        for (const QString& f : filas(QStringLiteral("SELECT IDARTICULO, DESCRIPCION FROM V_MA_ARTICULOS")))
            nombres.insert(f.section(QLatin1Char('|'), 0, 0).toUpper(), f.section(QLatin1Char('|'), 1));
        QStringList r;
        for (const QString& f :
             filas(QStringLiteral("SELECT DESCRIPCION, CUENTAPROVEEDOR, CODIGOARTPROVEEDOR, "
                                  "COSTO, PRECIO3 FROM V_MA_ARTICULOS")))
            r << QStringLiteral("articulo ") + f;
        for (QString f : filas(QStringLiteral("SELECT IDARTICULO, TIPOLISTA, IDLISTA, COSTO, PRECIO4, "
                                              "IDARTICULOPROVEEDOR FROM V_MA_PRECIOS"))) {
            const QString id = f.section(QLatin1Char('|'), 0, 0);
            r << QStringLiteral("precio ") + nombres.value(id.toUpper(), QStringLiteral("?") + id) +
                     QLatin1Char('|') + f.section(QLatin1Char('|'), 1);
        }
        for (const QString& f : filas(QStringLiteral("SELECT TIPOLISTA, IDLISTA FROM V_MA_PRECIOSCAB")))
            r << QStringLiteral("cabecera ") + f;
        for (const QString& f : filas(QStringLiteral("SELECT CODIGO, IdLISTA FROM MA_CUENTASADIC")))
            r << QStringLiteral("cuenta ") + f;
        std::sort(r.begin(), r.end());
        return r;
    }

    RecordingDesktopOpener escritorio; // opens nothing
    QTemporaryDir carpeta;
};

// The whole run in every layout: the family's articles, price lists, composite with its labour and
// sale list, account and list code, all in the fixture's layout, the composite's recipe in another
// one; the list typed by an operator.
using CorridaEnDisposicion = EnDisposicion<CorridaDisposicionesTest>;
INSTANTIATE_TEST_SUITE_P(TodasLasDisposiciones, CorridaEnDisposicion, todasLasDisposiciones(),
                         nombreDisposicion);

TEST_P(CorridaEnDisposicion, TheSameListsGiveTheSameArticlesPricesCountsAndUndoInEveryLayout)
{
    const QString cuenta = en("PRV9", kAnchoCuenta);
    const QString l1 = en("L1", kAnchoLista);
    const QString familia = en("F1", 12);
    base.exec(QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION) VALUES (%1, 'Proveedor')")
                  .arg(texto(cuenta)));
    base.exec(QStringLiteral("INSERT INTO MA_CUENTASADIC (CODIGO) VALUES (%1)").arg(texto(cuenta)));
    base.exec(QStringLiteral("INSERT INTO V_MA_PRECIOSCAB (TIPOLISTA, IDLISTA, NOMBRE) VALUES ('C', %1, "
                             "'Familia'), ('V', %1, 'Familia')")
                  .arg(texto(l1)));
    base.exec(QStringLiteral("INSERT INTO v_ta_familias (idfamilia, descripcion) VALUES (%1, 'Familia')")
                  .arg(texto(familia)));
    base.exec(QStringLiteral("INSERT INTO V_TA_Tareas (IdTarea, ValorCosto) VALUES (%1, 60)")
                  .arg(texto(en("T7", 4))));
    articuloProveedor("A-1", "P-1", "Tornillo", 10, cuenta);
    articuloProveedor("7", "P-2", "Tuerca", 20, cuenta);
    compuesto(QStringLiteral("K-1"));
    base.exec(
        QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 26, DESCRIPCION = 'Compuesto', IDUNIDAD = '   1', "
                       "IDFAMILIA = %1 WHERE IDARTICULO = %2")
            .arg(texto(familia), texto(id(QStringLiteral("K-1")))));
    base.exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET IDFAMILIA = %1").arg(texto(familia)));
    // The recipe as another program of the family wrote it: the composite's and the input's codes
    // in the layout their articles are not stored in.
    const Disposicion otra =
        disposicion == Disposicion::Alineada ? Disposicion::Recortada : Disposicion::Alineada;
    base.exec(
        QStringLiteral("INSERT INTO V_MA_INSUMOS (IdArticulo, idarticuloINSUMO, Cantidad, IdUnidadInsumo) "
                       "VALUES (%1, %2, 2, '   1')")
            .arg(texto(guardado(QStringLiteral("K-1"), kAnchoArticulo, otra)),
                 texto(guardado(QStringLiteral("A-1"), kAnchoArticulo, otra))));
    // Six minutes at 60 an hour.
    base.exec(QStringLiteral("INSERT INTO V_MA_INSUMOSTAREAS (IDARTICULO, IdTarea, Minutos, Segundos) VALUES "
                             "(%1, %2, 6, 0)")
                  .arg(texto(id(QStringLiteral("K-1"))), texto(en("T7", 4))));
    for (const auto& [articulo, costo] : {std::pair{"A-1", 10}, std::pair{"7", 20}})
        base.exec(QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO, "
                                 "CUENTAPROVEEDOR) VALUES (%1, %2, 'C', %3, %4)")
                      .arg(texto(id(QString::fromLatin1(articulo))), texto(l1))
                      .arg(costo)
                      .arg(texto(cuenta)));
    base.exec(
        QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO) VALUES (%1, %2, "
                       "'V', 10)")
            .arg(texto(id(QStringLiteral("A-1"))), texto(l1)));
    listaVenta(QStringLiteral("K-1"), QStringLiteral("S1"), QStringLiteral("30"), false,
               QStringLiteral("32.5"));
    fila(QStringLiteral("Corvina_ActualizarInsumos"), QStringLiteral("SI"));
    fila(QStringLiteral("RespetarMKUP"), QStringLiteral("SI"));
    lista(QStringLiteral("PRV9"), QStringLiteral("L1"),
          {{QStringLiteral("P-1"), QStringLiteral("Tornillo"), QStringLiteral("12")},
           {QStringLiteral("P-2"), QStringLiteral("Tuerca"), QStringLiteral("25")},
           {QStringLiteral("P-3"), QStringLiteral("Clavo"), QStringLiteral("5")}});
    // The undo does not take the account's list back.
    QStringList antes = estado();
    antes.replaceInStrings(QStringLiteral("cuenta PRV9|"), QStringLiteral("cuenta PRV9|L1"));

    const ResultadoSincronizacion r = correr();
    ASSERT_TRUE(r.completa);
    ASSERT_EQ(r.listas.size(), 1u);
    const ContadoresLista& c = r.listas[0].contadores;
    EXPECT_EQ(c.Altas, 1);
    EXPECT_EQ(c.Actualizados, 2);
    EXPECT_EQ(c.SinCambios, 0);
    EXPECT_EQ(c.Errores, 0);
    // 2 x 12 and the labour's 6 for the composite, 30 % on its sale list; no second article,
    // price-list header or price row for a code stored in the other layout.
    const QStringList despues = estado();
    const QStringList esperado{
        QStringLiteral("articulo Clavo|PRV9|P-3|5|0"),
        QStringLiteral("articulo Compuesto|||30|0"),
        QStringLiteral("articulo Tornillo|PRV9|P-1|12|0"),
        QStringLiteral("articulo Tuerca|PRV9|P-2|25|0"),
        QStringLiteral("cabecera C|L1"),
        QStringLiteral("cabecera V|L1"),
        QStringLiteral("cuenta PRV9|L1"),
        QStringLiteral("precio Clavo|C|L1|5|0|P-3"),
        QStringLiteral("precio Clavo|V|L1|5|0|P-3"),
        QStringLiteral("precio Compuesto|V|S1|30|39|"),
        QStringLiteral("precio Tornillo|C|L1|12|0|"),
        QStringLiteral("precio Tornillo|V|L1|12|0|"),
        QStringLiteral("precio Tuerca|C|L1|25|0|"),
        QStringLiteral("precio Tuerca|V|L1|25|0|P-2"),
    };
    EXPECT_EQ(despues, esperado) << despues.join(QLatin1Char('\n')).toStdString();

    const pricing::ResultadoAnulacion a = pricing::AnularRecepcion(r.NroTransmision, QStringLiteral("COSTO"));
    ASSERT_TRUE(a.ok) << a.error.toStdString();
    EXPECT_EQ(a.creados, 1);
    // Every row there before is back; the sale row the run added to "Tuerca" stays.
    QStringList deshecho = estado();
    EXPECT_TRUE(deshecho.removeOne(QStringLiteral("precio Tuerca|V|L1|25|0|P-2")) ||
                deshecho.removeOne(QStringLiteral("precio Tuerca|V|L1|20|0|P-2")))
        << deshecho.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(deshecho, antes) << deshecho.join(QLatin1Char('\n')).toStdString();
}

// The run's supplier account as the family's other programs store it, right-aligned in its width,
// while the list's box holds it trimmed: the articles are found (several rows, so that their batch
// looks them up together), none is created again, and each gets its new cost.
TEST_F(CorridaDisposicionesTest, RightAlignedSupplierAccountFindsTheSuppliersArticles)
{
    int precio = 11;
    for (const char* cuenta : {"211000050", "PRV9"}) {
        SCOPED_TRACE(cuenta);
        ++precio;
        base.exec(QStringLiteral("DELETE FROM V_MA_ARTICULOS"));
        base.exec(QStringLiteral("DELETE FROM V_TA_TREVALO"));
        const QString alineada = CodigoAlineadoEn(QString::fromLatin1(cuenta), kAnchoCuenta);
        base.exec(QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION) VALUES (%1, 'Proveedor')")
                      .arg(texto(alineada)));
        articuloProveedor("A-1", "P-1", "Tornillo", 10, alineada);
        articuloProveedor("A-2", "P-2", "Tuerca", 20, alineada);
        lista(QString::fromLatin1(cuenta), QStringLiteral("L1"),
              {{QStringLiteral("P-1"), QStringLiteral("Tornillo"), QString::number(precio)},
               {QStringLiteral("P-2"), QStringLiteral("Tuerca"), QString::number(precio + 10)}});
        const ResultadoSincronizacion r = correr();
        ASSERT_EQ(r.listas.size(), 1u);
        EXPECT_EQ(r.listas[0].contadores.Altas, 0);
        EXPECT_EQ(r.listas[0].contadores.Actualizados, 2);
        EXPECT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS")), 2);
        EXPECT_EQ(costo(QStringLiteral("A-1")), QString::number(precio));
        EXPECT_EQ(costo(QStringLiteral("A-2")), QString::number(precio + 10));
    }
}

// Two articles hold one code in the two layouts ("12B" and "12B" right-aligned) and one list changes
// both: each is copied for the undo, and the undo gives both their cost back.
TEST_F(CorridaDisposicionesTest, UndoCopiesEachOfTwoArticlesHoldingOneCodeInTheTwoLayouts)
{
    const QString recortado = QStringLiteral("12B");
    const QString alineado = CodigoAlineadoEn(recortado, kAnchoArticulo);
    base.exec(QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION) VALUES ('PRV9', 'Proveedor')"));
    for (const auto& [codigo, codProv] : {std::pair{recortado, "Q-1"}, std::pair{alineado, "Q-2"}})
        base.exec(
            QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CODIGOARTPROVEEDOR, "
                           "CUENTAPROVEEDOR, PRESENTACION, COSTO, IDUNIDAD) VALUES (%1, 'x', %2, 'PRV9', "
                           "'Familia', 15, '   1')")
                .arg(texto(codigo), texto(QString::fromLatin1(codProv))));
    lista(QStringLiteral("PRV9"), QStringLiteral("L1"),
          {{QStringLiteral("Q-1"), QStringLiteral("x"), QStringLiteral("30")},
           {QStringLiteral("Q-2"), QStringLiteral("x"), QStringLiteral("30")}});
    const ResultadoSincronizacion r = correr();
    ASSERT_TRUE(r.completa);
    ASSERT_EQ(base.count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("COSTO = 30")), 2);
    const pricing::ResultadoAnulacion a = pricing::AnularRecepcion(r.NroTransmision, QStringLiteral("COSTO"));
    ASSERT_TRUE(a.ok) << a.error.toStdString();
    EXPECT_TRUE(a.desdeSnapshot);
    EXPECT_EQ(a.articulos, 2);
    for (const QString& codigo : {recortado, alineado})
        EXPECT_EQ(
            leer(QStringLiteral("SELECT COSTO FROM V_MA_ARTICULOS WHERE IDARTICULO = %1").arg(texto(codigo))),
            QStringLiteral("15"))
            << '[' << codigo.toStdString() << ']';
}

// A sale-list row the family holds under the other layout of its article's code takes the new
// supplier price with the article, and the undo gives it back as well.
TEST_F(CorridaDisposicionesTest, UndoGivesBackASaleRowStoredUnderTheOtherLayoutOfItsArticlesCode)
{
    base.exec(QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION) VALUES ('PRV9', 'Proveedor')"));
    base.exec(
        QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CODIGOARTPROVEEDOR, "
                       "CUENTAPROVEEDOR, PRESENTACION, COSTO, IDUNIDAD) VALUES ('12C', 'x', 'Q-3', 'PRV9', "
                       "'Familia', 15, '   1')"));
    base.exec(QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO) VALUES (%1, "
                             "'   2', 'V', 15)")
                  .arg(texto(CodigoAlineadoEn(QStringLiteral("12C"), kAnchoArticulo))));
    lista(QStringLiteral("PRV9"), QStringLiteral("L1"),
          {{QStringLiteral("Q-3"), QStringLiteral("x"), QStringLiteral("30")}});
    const ResultadoSincronizacion r = correr();
    ASSERT_TRUE(r.completa);
    const QString filaVenta = QStringLiteral("SELECT COSTO FROM V_MA_PRECIOS WHERE IDLISTA = '   2'");
    ASSERT_EQ(leer(filaVenta), QStringLiteral("30"));
    const pricing::ResultadoAnulacion a = pricing::AnularRecepcion(r.NroTransmision, QStringLiteral("COSTO"));
    ASSERT_TRUE(a.ok) << a.error.toStdString();
    EXPECT_EQ(costo(QStringLiteral("12C")), QStringLiteral("15"));
    EXPECT_EQ(leer(filaVenta), QStringLiteral("15"));
}

// Past the rows whose sale rows are asked one by one (2,000 by default, or 1), the run knows which
// articles have sale rows from one read of them: an article stored right-aligned whose sale row
// another program stored trimmed, and one stored trimmed whose sale row is right-aligned, give their
// sale rows the new supplier price all the same, as the rows before them would.
struct CasoFilasVenta {
    const char* nombre;
    std::optional<long> filasVentaPorFila; // none: the run's default
    int altasAntes;                        // new articles before the two rows
};

void PrintTo(const CasoFilasVenta& caso, std::ostream* os)
{
    *os << caso.nombre;
}

class FilasVentaLeidasTest : public CorridaDisposicionesTest,
                             public ::testing::WithParamInterface<CasoFilasVenta> {};

TEST_P(FilasVentaLeidasTest, SaleRowsUnderTheOtherLayoutTakeTheNewPrice)
{
    const QString alineado = CodigoAlineadoEn(QStringLiteral("12C"), kAnchoArticulo);
    base.exec(QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION) VALUES ('PRV9', 'Proveedor')"));
    for (const auto& [codigo, codProv] :
         {std::pair{alineado, "Q-3"}, std::pair{QStringLiteral("12D"), "Q-4"}})
        base.exec(
            QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CODIGOARTPROVEEDOR, "
                           "CUENTAPROVEEDOR, PRESENTACION, COSTO, IDUNIDAD) VALUES (%1, 'x', %2, 'PRV9', "
                           "'Familia', 15, '   1')")
                .arg(texto(codigo), texto(QString::fromLatin1(codProv))));
    base.exec(
        QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO) VALUES ('12C', "
                       "'   2', 'V', 15), (%1, '   2', 'V', 15)")
            .arg(texto(CodigoAlineadoEn(QStringLiteral("12D"), kAnchoArticulo))));
    std::vector<QStringList> filas;
    for (int i = 1; i <= GetParam().altasAntes; ++i)
        filas.push_back({QStringLiteral("N-%1").arg(i), QStringLiteral("Nuevo"), QStringLiteral("5")});
    filas.push_back({QStringLiteral("Q-3"), QStringLiteral("x"), QStringLiteral("30")});
    filas.push_back({QStringLiteral("Q-4"), QStringLiteral("x"), QStringLiteral("40")});
    lista(QStringLiteral("PRV9"), QStringLiteral("L1"), filas);

    const ResultadoSincronizacion r =
        correrLista(QStringLiteral("Familia"), carpeta.filePath(QStringLiteral("reportes")), true, {},
                    [](Sincronizacion& run) {
                        if (GetParam().filasVentaPorFila)
                            run.setFilasVentaPorFila(*GetParam().filasVentaPorFila);
                    });
    ASSERT_TRUE(r.completa);
    ASSERT_EQ(r.listas.size(), 1u);
    EXPECT_EQ(r.listas[0].contadores.Actualizados, 2);
    EXPECT_EQ(r.listas[0].contadores.Altas, GetParam().altasAntes);
    EXPECT_EQ(leer(QStringLiteral("SELECT COSTO FROM V_MA_PRECIOS WHERE IDLISTA = '   2' AND IDARTICULO = "
                                  "'12C'")),
              QStringLiteral("30"));
    EXPECT_EQ(leer(QStringLiteral("SELECT COSTO FROM V_MA_PRECIOS WHERE IDLISTA = '   2' AND IDARTICULO = "
                                  "%1")
                       .arg(texto(CodigoAlineadoEn(QStringLiteral("12D"), kAnchoArticulo)))),
              QStringLiteral("40"));
}

INSTANTIATE_TEST_SUITE_P(Umbrales, FilasVentaLeidasTest,
                         ::testing::Values(CasoFilasVenta{"PastTheFirstRow", 1, 1},
                                           CasoFilasVenta{"PastTheDefault", std::nullopt, 2000}),
                         [](const ::testing::TestParamInfo<CasoFilasVenta>& info) {
                             return std::string(info.param.nombre);
                         });

// Rows whose articles are looked up together: an article whose price-list rows and draft lie under
// the other layout of its code, and one whose purchase row lies under the other layout of the
// list's code, beside an article with all its rows under its own codes. Each row's statements
// reach the rows in either layout (the look-up knows which articles need both), the snapshot keeps
// them, and the undo gives them back.
TEST_F(CorridaDisposicionesTest, RowsLookedUpTogetherReachRowsUnderTheOtherLayoutOfTheirCodes)
{
    const QString otroArticulo = CodigoAlineadoEn(QStringLiteral("12C"), kAnchoArticulo);
    base.exec(QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION) VALUES ('PRV9', 'Proveedor')"));
    base.exec(QStringLiteral(
        "INSERT INTO V_MA_PRECIOSCAB (TIPOLISTA, IDLISTA, NOMBRE) VALUES ('C', 'L1', 'Familia'), ('V', 'L1', "
        "'Familia')"));
    for (const auto& [codigo, codProv, costo] :
         {std::tuple{"12C", "Q-3", 15}, std::tuple{"12D", "Q-4", 25}, std::tuple{"12E", "Q-5", 35}})
        articuloProveedor(codigo, codProv, "x", costo, QStringLiteral("PRV9"));
    // 12C: its purchase row, a sale row and a draft under its code right-aligned.
    base.exec(QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO) VALUES (%1, "
                             "'L1', 'C', 15), (%1, '   2', 'V', 15)")
                  .arg(texto(otroArticulo)));
    base.exec(QStringLiteral("INSERT INTO V_MA_PRECIOS_BORRADOR (IDARTICULO, TIPOLISTA, idLista, costo, "
                             "Precio4) VALUES (%1, 'V', '   2', 15, 20)")
                  .arg(texto(otroArticulo)));
    // 12D: its purchase row under the list's code right-aligned; 12E: all under its own codes.
    base.exec(
        QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, COSTO) VALUES ('12D', "
                       "'  L1', 'C', 25), ('12E', 'L1', 'C', 35), ('12E', '   2', 'V', 35)"));
    lista(QStringLiteral("PRV9"), QStringLiteral("L1"),
          {{QStringLiteral("Q-3"), QStringLiteral("x"), QStringLiteral("30")},
           {QStringLiteral("Q-4"), QStringLiteral("x"), QStringLiteral("40")},
           {QStringLiteral("Q-5"), QStringLiteral("x"), QStringLiteral("50")}});
    const ResultadoSincronizacion r = correr();
    ASSERT_TRUE(r.completa);
    ASSERT_EQ(r.listas.size(), 1u);
    EXPECT_EQ(r.listas[0].contadores.Actualizados, 3);
    const auto filas = [this](const QString& articulo, const char* tipo) {
        return this->filas(QStringLiteral("SELECT IDLISTA, COSTO FROM V_MA_PRECIOS WHERE IDARTICULO = %1 AND "
                                          "TIPOLISTA = '%2' ORDER BY IDLISTA")
                               .arg(texto(articulo), QLatin1String(tipo)));
    };
    // No second purchase row under the codes as stored: the run reached the one there was.
    EXPECT_EQ(filas(otroArticulo, "C"), QStringList{QStringLiteral("L1|30")});
    EXPECT_EQ(filas(QStringLiteral("12C"), "C"), QStringList());
    EXPECT_EQ(filas(otroArticulo, "V"), QStringList{QStringLiteral("2|30")});
    EXPECT_EQ(filas(QStringLiteral("12D"), "C"), QStringList{QStringLiteral("L1|40")});
    EXPECT_EQ(
        base.count(QStringLiteral("V_MA_PRECIOS"), QStringLiteral("IDARTICULO = '12D' AND TIPOLISTA = 'C'")),
        1);
    EXPECT_EQ(filas(QStringLiteral("12E"), "C"), QStringList{QStringLiteral("L1|50")});
    EXPECT_EQ(filas(QStringLiteral("12E"), "V"),
              (QStringList{QStringLiteral("2|50"), QStringLiteral("L1|50")}));
    EXPECT_EQ(base.count(QStringLiteral("V_AV_AzeciosSnapshot"),
                         QStringLiteral("Transmision = %1 AND TipoLista = 'BV'").arg(r.NroTransmision)),
              1)
        << "the draft's copy";

    const pricing::ResultadoAnulacion a = pricing::AnularRecepcion(r.NroTransmision, QStringLiteral("COSTO"));
    ASSERT_TRUE(a.ok) << a.error.toStdString();
    EXPECT_EQ(filas(otroArticulo, "C"), QStringList{QStringLiteral("L1|15")});
    EXPECT_EQ(filas(otroArticulo, "V"), QStringList{QStringLiteral("2|15")});
    EXPECT_EQ(filas(QStringLiteral("12D"), "C"), QStringList{QStringLiteral("L1|25")});
    EXPECT_EQ(filas(QStringLiteral("12E"), "C"), QStringList{QStringLiteral("L1|35")});
    EXPECT_EQ(costo(QStringLiteral("12C")), QStringLiteral("15"));
}

} // namespace
} // namespace corvina::test
