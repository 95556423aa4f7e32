/*
 * Checks how the next article code is chosen and how an article enters a supplier's cost list,
 * against rows written with plain SQL. The numbering tests store articles and history rows and
 * then compare the code proposed by ProximoCodigoArticulo. The supplier tests store an account, go
 * through asociar, and read back the return value, the message and the rows left in V_MA_PRECIOS
 * and V_MA_PRECIOSCAB. Within a test the rows pile up, so later expectations depend on the earlier
 * steps.
 */
#include "masterdata/BaseMaestros.h"

#include "common/DisposicionCodigo.h"
#include "data/CodigoNuevo.h"

#include "masterdata/ModGlobal.h"

#include "platform/koranet/KoraUtil.h"

namespace corvina::test {
namespace {

class ModGlobalTest : public BaseMaestros {
protected:
    // The code is stored exactly as given, so a test that wants the right-aligned form passes it
    // through FmtCodigo first. An empty barcode becomes NULL.
    void articulo(const QString& codigoAlmacenado, const QString& barra = QString())
    {
        base.exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, CodigoBarra) VALUES (%1, %2)")
                      .arg(texto(codigoAlmacenado), barra.isEmpty() ? QStringLiteral("NULL") : texto(barra)));
    }
    // An account takes two rows under the same code, and the second holds its cost list. An empty
    // list is stored as NULL, the state from which a new list has to be created.
    void proveedor(const QString& cuenta, const QString& nombre, const QString& lista)
    {
        base.exec(
            QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TIPOVISTA) VALUES (%1, %2, 'PR')")
                .arg(texto(cuenta), texto(nombre)));
        base.exec(QStringLiteral("INSERT INTO MA_CUENTASADIC (CODIGO, IdLISTA) VALUES (%1, %2)")
                      .arg(texto(cuenta), lista.isEmpty() ? QStringLiteral("NULL") : texto(lista)));
    }
    bool asociar(const QString& articulo, const QString& cuenta, const QString& codigoProv, QString& mensaje,
                 bool soloExistente = false, const QString& costo = QStringLiteral("12.5"))
    {
        // The call gets named local copies, so of the caller's variables just mensaje can change.
        // The currency "1" is expected back in the cost row as '   1', right-aligned to four.
        QString a = articulo, c = costo, cu = cuenta, cp = codigoProv, m = QStringLiteral("1");
        return AsociarArticuloProveedor(a, c, cu, cp, m, mensaje, soloExistente);
    }
};

TEST_F(ModGlobalTest, NextArticleCodeFillsTheFirstGapAboveTheSmallestCode)
{
    struct Caso {
        const char* nombre;
        QStringList numeros; // stored right-aligned
        QStringList otros;   // stored as given
        QString relleno;     // ART_AnchoCodigo with ART_RellenarCodigo "SI"; empty: no filling
        QString esperado;
    };
    // With 1, 2, 3 and 5 stored the answer is 4. With 1234566 and a width of 6 it is 1234567,
    // already longer than the width and so left without zeros. At width 6, 000001 and 000002 count
    // and give 000003, while the 13-digit code starting with zero is passed over.
    const std::vector<Caso> casos{
        {"empty master", {}, {}, {}, QStringLiteral("1")},
        {"empty master filled to 6", {}, {}, QStringLiteral("6"), QStringLiteral("000001")},
        {"gap at 4", {"1", "2", "3", "5"}, {}, {}, QStringLiteral("4")},
        {"gap before 10", {"1", "2", "3", "10"}, {}, {}, QStringLiteral("4")},
        {"no gap below the smallest", {"2", "3"}, {}, {}, QStringLiteral("4")},
        {"lettered codes do not count", {"1", "2"}, {" 3A", "3B"}, {}, QStringLiteral("3")},
        {"digit codes stored trimmed count too", {"1"}, {"2", "3", "5"}, {}, QStringLiteral("4")},
        {"filling only for shorter codes", {"1234566"}, {}, QStringLiteral("6"), QStringLiteral("1234567")},
        // As the run numbers: a code with leading zeros (a supplier's own, a barcode) is no number.
        {"codes with leading zeros do not count", {"1", "2"}, {"0779000000001"}, {}, QStringLiteral("3")},
        {"filled codes count at their width only",
         {},
         {"000001", "000002", "0779000000001"},
         QStringLiteral("6"),
         QStringLiteral("000003")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The cases share one database, so a leftover code or width setting would change the next
        // answer.
        base.exec(QStringLiteral("DELETE FROM V_MA_ARTICULOS"));
        base.exec(QStringLiteral("DELETE FROM TA_CONFIGURACION"));
        for (const QString& n : c.numeros)
            articulo(FmtCodigo(n, 25));
        for (const QString& o : c.otros)
            articulo(o);
        if (!c.relleno.isEmpty()) {
            // Written in lower case on purpose of the check: the filled cases pass only if "si" is
            // accepted like "SI".
            fila(QStringLiteral("ART_RellenarCodigo"), QStringLiteral("si"));
            fila(QStringLiteral("ART_AnchoCodigo"), c.relleno);
        }
        EXPECT_EQ(ProximoCodigoArticulo(), c.esperado);
    }
}

TEST_F(ModGlobalTest, ACandidateTakenByAnotherCodeRestartsTheSearchFromIt)
{
    for (const char* n : {"1", "2", "3", "6"})
        articulo(FmtCodigo(QString::fromLatin1(n), 25));
    articulo(QStringLiteral("X1"), FmtCodigo(QStringLiteral("4"), 25)); // 4 is another article's barcode
    // The first gap, 4, is taken as a barcode. The search restarts from there, where 6 is the
    // smallest stored code, and the first gap above 6 is 7. The free 5 lies below that new start
    // and is not offered.
    EXPECT_EQ(ProximoCodigoArticulo(), QStringLiteral("7"));
}

// A number the histories still name belonged to an article that is gone (deleted by hand or by an
// undo): the gaps below the highest of them are not offered, whatever layout keeps it.
TEST_F(ModGlobalTest, ANumberTheHistoriesStillNameIsNeverProposedAgain)
{
    for (const char* n : {"1", "2", "3", "9"})
        articulo(FmtCodigo(QString::fromLatin1(n), 25));
    // The baseline with no history rows: the gap after 3 is offered.
    EXPECT_EQ(ProximoCodigoArticulo(), QStringLiteral("4"));
    base.exec(QStringLiteral(
                  "INSERT INTO V_AV_AzeciosProvHis (Tipo, IdArticulo, Transmision) VALUES ('A', '%1', 1)")
                  .arg(FmtCodigo(QStringLiteral("5"), 25)));
    // The history names 5, right-aligned, so 4 is no longer offered and the first free number
    // above 5 is.
    EXPECT_EQ(ProximoCodigoArticulo(), QStringLiteral("6"));
    base.exec(QStringLiteral("INSERT INTO V_AV_AzeciosHis (IDARTICULO) VALUES ('8')"));
    // The history now reaches 8, stored trimmed and in the other table. The next number, 9, is a
    // live article, which leaves 10.
    EXPECT_EQ(ProximoCodigoArticulo(), QStringLiteral("10"));
    base.exec(QStringLiteral(
                  "INSERT INTO V_AV_AzeciosProvHis (Tipo, IdArticulo, Transmision) VALUES ('A', '%1', 2)")
                  .arg(FmtCodigo(QStringLiteral("12"), 25)));
    EXPECT_EQ(ProximoCodigoArticulo(), QStringLiteral("13"));
    // A reception's own code with leading zeros names no number of the numbering.
    base.exec(QStringLiteral(
        "INSERT INTO V_AV_AzeciosProvHis (Tipo, IdArticulo, Transmision) VALUES ('A', '0779000000001', 3)"));
    EXPECT_EQ(ProximoCodigoArticulo(), QStringLiteral("13"));
    // The highest number is the 12 from the histories, not the live 9. value_or(0) turns a missing
    // result into 1, which fails the comparison instead of reading an empty optional.
    EXPECT_EQ(MayorNumeroArticulo(base.connection()).value_or(0) + 1, 13) << "the run's next number";
}

// The supplier's account and cost list stored in each of the family's layouts.
class ModGlobalDisposiciones : public ModGlobalTest, public ::testing::WithParamInterface<Disposicion> {};

TEST_P(ModGlobalDisposiciones, ArticleGoesIntoTheSuppliersCostListOnce)
{
    // Accounts are 15 wide and list codes 4, and both are stored in the layout under test.
    const QString cuenta = guardado(QStringLiteral("P1"), 15, GetParam());
    const QString lista = guardado(QStringLiteral("12"), 4, GetParam());
    proveedor(cuenta, QStringLiteral("PROV UNO"), lista);
    QString mensaje;
    // The account is given with blanks around it and must still find the stored row in each
    // layout.
    EXPECT_TRUE(asociar(QStringLiteral("100"), QStringLiteral(" P1 "), QStringLiteral("X-1"), mensaje));
    EXPECT_EQ(mensaje, QStringLiteral("OK"));
    // The row names the supplier and its list as their rows hold them.
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS"),
                         QStringLiteral(
                             "IDLISTA = %2 AND TIPOLISTA = 'C' AND NOMBRE = 'PROV UNO' AND COSTO = 12.5 "
                             "AND IDARTICULOPROVEEDOR = 'X-1' AND CUENTAPROVEEDOR = %3 AND IDMONEDA = '   1' "
                             "AND IDARTICULO = %1")
                             .arg(texto(FmtCodigo(QStringLiteral("100"), 25)), texto(lista), texto(cuenta))),
              1);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOSCAB")), 0) << "the supplier's list is not created again";

    // The same article and supplier again: the call is refused, and the message shows the list and
    // account without padding whatever layout holds them.
    EXPECT_FALSE(asociar(QStringLiteral("100"), QStringLiteral("P1"), QStringLiteral("X-1"), mensaje));
    EXPECT_EQ(mensaje, QStringLiteral("El articulo ya existe en la lista 12 del proveedor P1"));
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS")), 1);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ModGlobalDisposiciones, todasLasDisposiciones(), nombreDisposicion);

TEST_F(ModGlobalTest, SupplierWithoutListGetsANewListWithItsFirstRow)
{
    // A0042 and B0042 end in the same four characters, from which a new list takes its code, so
    // the second one to ask runs into a taken code. C0077 is kept for the refused row.
    proveedor(QStringLiteral("A0042"), QStringLiteral("D'Angelo SA"), QString());
    proveedor(QStringLiteral("B0042"), QStringLiteral("OTRO"), QString());
    proveedor(QStringLiteral("C0077"), QStringLiteral("SOLO"), QString());
    QString mensaje;

    EXPECT_TRUE(asociar(QStringLiteral("1"), QStringLiteral("A0042"), QStringLiteral("Z"), mensaje))
        << mensaje.toStdString();
    // The header keeps the apostrophe of the name, doubled here just for SQL, while the cost row
    // checked next holds the name without it.
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOSCAB"),
                         QStringLiteral("IDLISTA = '0042' AND NOMBRE = 'D''Angelo SA'")),
              1);
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS"),
                         QStringLiteral("IDLISTA = '0042' AND NOMBRE = 'DAngelo SA'")),
              1);

    // The supplier's cost rows now name its list.
    EXPECT_TRUE(asociar(QStringLiteral("2"), QStringLiteral("A0042"), QStringLiteral("Y"), mensaje));
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOSCAB")), 1);

    // Another supplier whose last four characters are taken gets the first free "LC" list.
    EXPECT_TRUE(asociar(QStringLiteral("1"), QStringLiteral("B0042"), QStringLiteral("Z"), mensaje));
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS"),
                         QStringLiteral("IDLISTA = 'LC00' AND CUENTAPROVEEDOR = 'B0042'")),
              1);

    // Only an existing list: nothing happens, not even with cost rows of another list.
    mensaje = QStringLiteral("sin cambio");
    EXPECT_FALSE(asociar(QStringLiteral("3"), QStringLiteral("A0042"), QStringLiteral("W"), mensaje, true));
    // The text set before the call is still there, so this refusal reports nothing, unlike the
    // duplicate, which writes a message.
    EXPECT_EQ(mensaje, QStringLiteral("sin cambio"));

    // A row the database refuses takes its new list's header with it.
    EXPECT_FALSE(
        asociar(QStringLiteral("1"), QStringLiteral("C0077"), QStringLiteral("Q").repeated(30), mensaje));
    EXPECT_NE(mensaje, QStringLiteral("OK"));
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOSCAB"), QStringLiteral("IDLISTA = '0077'")), 0);
    // Two rows for A0042 and one for B0042; neither the refused row nor the existing-list-only
    // call added any.
    EXPECT_EQ(base.count(QStringLiteral("V_MA_PRECIOS")), 3);
}

} // namespace
} // namespace corvina::test
