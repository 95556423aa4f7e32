// The subdiary report work table.
#include "accounting/AsientoFixture.h"

#include <algorithm>

namespace corvina::test {
namespace {

// Checks the rows that GeneraAuxiliarSubdiarios writes to AUX_SUBDIARIOS for the user named in
// gUsuarioSistema. SetUp stores journal lines numbered by insertion order and leaves one old row
// for each of two users. A test then scripts the cancel answers and dialogs it needs, runs the
// report and compares filas() with the expected constants and the banner's call trace. Those
// constants quote the line numbers as "linea N", so adding or moving a line in SetUp changes them.
// The second user's rows are the control: a run for one user must leave the other's alone.
class ReporteTest : public AsientoTest {
protected:
    void SetUp() override
    {
        AsientoTest::SetUp();
        base.exec(QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION) VALUES ('1101', 'Caja'), "
                                 "('1102', 'Banco'), ('2101', 'Proveedores')"));
        const QString vt = QStringLiteral("VT");
        const auto l = [&](int mes, int nro, const char* fecha, const char* dh, const char* cuenta,
                           const char* imp, const QString& tipo) {
            linea(2024, mes, nro, QString::fromLatin1(fecha), tipo, QString::fromLatin1(dh),
                  QString::fromLatin1(cuenta), QString::fromLatin1(imp));
        };
        // The highest account is stored first, so the expected order 1101, 1102, 1103 can only
        // come from sorting by account.
        l(3, 125, "2024-03-05", "D", "1103", "30", vt);                // 1: an account the chart lacks
        l(3, 125, "2024-03-05", "D", "1101", "10", vt);                // 2
        l(3, 125, "2024-03-05", "D", "1102", "20", vt);                // 3
        l(3, 125, "2024-03-05", "H", "2101", "60", vt);                // 4
        l(3, 126, "2024-03-06", "D", "1101", "5", vt);                 // 5
        l(3, 126, "2024-03-06", "H", "2101", "3", vt);                 // 6
        l(3, 126, "2024-03-06", "H", "1102", "2", vt);                 // 7
        l(4, 1, "2024-04-01", "D", "1101", "7", vt);                   // 8
        l(4, 1, "2024-06-01", "D", "1102", "8", vt);                   // 9: outside the range, same entry
        l(4, 1, "2024-04-01", "H", "2101", "9", vt);                   // 10
        l(4, 1, "2024-04-01", "H", "1101", "6", vt);                   // 11
        // The entry still gets its turn on the banner as 0004-0000002, but it yields no row.
        l(4, 2, "2024-04-02", "X", "1101", "1", vt);                   // 12: neither side
        // Entry 4-3 reaches neither the banner nor the table.
        l(4, 3, "2024-04-03", "D", "1101", "1", QStringLiteral("CP")); // 13: another subdiary
        l(5, 4, "2024-05-10", "D", "1101", "1", vt);                   // 14: outside the range
        viejas(QStringLiteral("ana"));
        viejas(QStringLiteral("otro"));
    }

    // Plants a recognisable row from an earlier run; whether it survives tells if the run's delete
    // took effect or was rolled back.
    void viejas(const QString& usuario)
    {
        base.exec(QStringLiteral(
                      "INSERT INTO AUX_SUBDIARIOS (Usuario, Periodo, Concepto) VALUES (%1, 1999, 'vieja')")
                      .arg(q(usuario)));
    }

    // Each row of a user as "Periodo|Mes|Nro|Fecha|TC|Suc|Numero|Letra|Cab|cD|dD|iD|cH|dH|iH|Concepto",
    // sorted.
    QStringList filas(const QString& usuario)
    {
        ado::Recordset rs;
        EXPECT_TRUE(rs.open(QStringLiteral("SELECT * FROM AUX_SUBDIARIOS WHERE Usuario = %1").arg(q(usuario)),
                            base.connection()));
        QStringList out;
        const char* columnas[] = {"Periodo",    "Mes_Operativo", "numero asiento", "Fecha",
                                  "TC",         "Sucursal",      "Numero",         "Letra",
                                  "CabImporte", "cuenta_D",      "descripcion_D",  "importe_D",
                                  "cuenta_H",   "descripcion_H", "importe_H",      "Concepto"};
        for (; !rs.eof(); rs.moveNext()) {
            QStringList partes;
            for (const char* c : columnas)
                partes << TextoCampo(rs.value(QString::fromLatin1(c))).trimmed();
            out << partes.join(QLatin1Char('|'));
        }
        // Sorting here and in ordenadas() keeps the comparison independent of the order in which
        // the rows come back.
        out.sort();
        return out;
    }

    void generar(const QString& desde = QStringLiteral("01/03/2024"))
    {
        // The member takes the start date by reference and overwrites a blank one, so it gets a
        // copy it may change.
        QString d = desde;
        // The type is padded with blanks and must still select the lines stored as VT.
        Lbc_Asiento().GeneraAuxiliarSubdiarios(d, QStringLiteral("30/04/2024"), QStringLiteral(" VT "));
    }

    // Debits and credits are each ordered by account and paired by position, so the single credit
    // of 60 joins the first debit and the other two rows have an empty credit side. Account 1103
    // has no description because the chart lacks it.
    const QStringList kEntrada125 = {
        "2024|3|125|05/03/2024|FC|1|100|A|100|1101|Caja|10|2101|Proveedores|60|linea 2",
        "2024|3|125|05/03/2024|FC|1|100|A|100|1102|Banco|20||||linea 3",
        "2024|3|125|05/03/2024|FC|1|100|A|100|1103||30||||linea 1",
    };
    // The side with more lines supplies the concept: with two credits against one debit, the
    // paired row says linea 7, not linea 5. These credit-led rows carry a two-digit year, the
    // debit-led ones four digits.
    const QStringList kEntrada126 = {
        "2024|3|126|06/03/24|FC|1|100|A|100|1101|Caja|5|1102|Banco|2|linea 7",
        "2024|3|126|06/03/24|FC|1|100|A|100||||2101|Proveedores|3|linea 6",
    };
    const QStringList kEntrada41 = {
        "2024|4|1|01/04/2024|FC|1|100|A|100|1101|Caja|7|1101|Caja|6|linea 8",
        "2024|4|1|01/06/2024|FC|1|100|A|100|1102|Banco|8|2101|Proveedores|9|linea 9",
    };
    static QStringList ordenadas(QStringList l)
    {
        l.sort();
        return l;
    }
    // Only the first and last of the sixteen columns were inserted; the rest read back as empty
    // text.
    const QStringList kViejas = {"1999|||||||||||||||vieja"};
};

TEST_F(ReporteTest, DebitAndCreditLinesStandSideBySideForTheUserOnly)
{
    generar();
    EXPECT_EQ(filas(QStringLiteral("ana")), ordenadas(kEntrada125 + kEntrada126 + kEntrada41));
    EXPECT_EQ(filas(QStringLiteral("otro")), kViejas);
    EXPECT_EQ(
        cartel->llamadas,
        QStringList({"inicio Generando Reporte de Subdiarios 1", "cursor 1",
                     "mostrar Generando el Reporte|0003-0000125", "mostrar Generando el Reporte|0003-0000126",
                     "mostrar Generando el Reporte|0004-0000001", "mostrar Generando el Reporte|0004-0000002",
                     "cursor 0", "cerrar"}));
    EXPECT_EQ(base.connection().transactionLevel(), 0);

    // The other user's run leaves these rows as they are.
    gUsuarioSistema = QStringLiteral("otro");
    generar();
    EXPECT_EQ(filas(QStringLiteral("ana")), ordenadas(kEntrada125 + kEntrada126 + kEntrada41));
    // Three rows for entry 125, two for 126 and two for 4-1; the old row is gone.
    EXPECT_EQ(filas(QStringLiteral("otro")).size(), 7);
}

TEST_F(ReporteTest, NoEntriesStillClearsTheUsersRowsAndShowsNoBanner)
{
    QString desde = QStringLiteral("   ");
    Lbc_Asiento().GeneraAuxiliarSubdiarios(desde, QStringLiteral("31/12/1999"), QStringLiteral("VT"));
    // The default start date is written back to the caller's variable, and the second call below
    // reuses it.
    EXPECT_EQ(desde, QStringLiteral("01/01/1990"));
    EXPECT_TRUE(filas(QStringLiteral("ana")).isEmpty());
    EXPECT_EQ(filas(QStringLiteral("otro")), kViejas);
    EXPECT_TRUE(cartel->llamadas.isEmpty());

    // A user name holding a quote is a value like any other.
    gUsuarioSistema = QStringLiteral("x' OR ''='");
    Lbc_Asiento().GeneraAuxiliarSubdiarios(desde, QStringLiteral("31/12/1999"), QStringLiteral("VT"));
    EXPECT_EQ(filas(QStringLiteral("otro")), kViejas);
}

TEST_F(ReporteTest, CancelAnsweredNoRestartsTheBannerAndYesKeepsTheRowsSoFar)
{
    // The first true takes effect while entry 126 is on the banner, the second while 4-1 is.
    cartel->cancelaciones = {false, true, false, true};
    dialogos->expectMessage(AnswerNo, QStringLiteral("¿Realmente desea abortar el proceso?"));
    dialogos->expectMessage(AnswerYes, QStringLiteral("¿Realmente desea abortar el proceso?"));
    QString d = QStringLiteral("01/03/2024");
    Lbc_Asiento().GeneraAuxiliarSubdiarios(d, QStringLiteral("30/04/2024"), QStringLiteral("VT"),
                                           ado::Value(true));
    // Entry 4-1 was already on the banner at the Yes, but none of its rows is kept. The finished
    // entries stay and the old row does not return, unlike after Abort.
    EXPECT_EQ(filas(QStringLiteral("ana")), ordenadas(kEntrada125 + kEntrada126));
    EXPECT_EQ(dialogos->prompts().back().style, MsgStyle::YesNo | MsgStyle::Question);
    EXPECT_EQ(
        cartel->llamadas,
        QStringList({"inicio Archivo Legal de Información 1", "cursor 1",
                     "mostrar Generando el Reporte|0003-0000125", "mostrar Generando el Reporte|0003-0000126",
                     "visible 0", "cerrar", "inicio Archivo Legal de Información 1",
                     "mostrar Generando el Reporte |0003-0000126", "visible 1",
                     "mostrar Generando el Reporte|0004-0000001", "visible 0", "cursor 0", "cerrar"}));
    EXPECT_EQ(cartel->abiertos, 0);
    EXPECT_FALSE(cartel->cursor);
}

TEST_F(ReporteTest, AbortRollsBackAndClosesTheBannerWhileIgnoreGoesOn)
{
    // The voucher number of entry 126's first credit line does not fit the work table.
    base.exec(
        QStringLiteral("UPDATE MV_ASIENTOS SET NUMERO = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ' WHERE SECUENCIA = 7"));
    dialogos->expectMessage(AnswerAbort, QStringLiteral("truncated"));
    generar();
    EXPECT_TRUE(dialogos->prompts().back().title.contains(QStringLiteral("GeneraAuxiliarSubdiarios")));
    // The old row is back, so the delete and entry 125's inserts are undone together with the
    // failed row.
    EXPECT_EQ(filas(QStringLiteral("ana")), kViejas);
    EXPECT_EQ(filas(QStringLiteral("otro")), kViejas);
    EXPECT_EQ(cartel->abiertos, 0);
    EXPECT_FALSE(cartel->cursor);
    EXPECT_EQ(cartel->llamadas.mid(cartel->llamadas.size() - 2), QStringList({"cursor 0", "cerrar"}));
    EXPECT_EQ(base.connection().transactionLevel(), 0);

    dialogos->expectMessage(AnswerIgnore, QStringLiteral("truncated"));
    generar();
    QStringList sinLaFallida = kEntrada125 + kEntrada126.mid(1) + kEntrada41;
    EXPECT_EQ(filas(QStringLiteral("ana")), ordenadas(sinLaFallida));
}

} // namespace
} // namespace corvina::test
