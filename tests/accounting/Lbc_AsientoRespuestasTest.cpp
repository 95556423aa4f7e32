// The operator's answers to a member's error dialog: Ignore goes on with the next statement,
// Retry runs the failed one again, Abort leaves with what was assigned so far.
#include "accounting/AsientoFixture.h"

#include <functional>
#include <vector>

namespace corvina::test {
namespace {

class RespuestasTest : public AsientoTest {
protected:
    // The answers that the error dialogs of one run receive, with the name shown in the trace.
    struct Guion {
        const char* nombre;
        std::vector<int> respuestas;
        bool sigue; // the run goes on after the failed statement
    };
    const std::vector<Guion> guiones = {
        {"Ignore", {AnswerIgnore}, true},
        {"Retry then Ignore", {AnswerRetry, AnswerIgnore}, true},
        {"Abort", {AnswerAbort}, false},
    };

    // The entry numbers of a user's rows in the subdiary report's work table.
    QStringList auxiliares(const QString& usuario)
    {
        QStringList numeros;
        ado::Recordset rs;
        EXPECT_TRUE(rs.open(
            QStringLiteral("SELECT [numero asiento] AS N FROM AUX_SUBDIARIOS WHERE Usuario = %1 ORDER BY 1")
                .arg(q(usuario)),
            base.connection()));
        for (; rs.isOpen() && !rs.eof(); rs.moveNext())
            numeros << TextoCampo(rs.value(QStringLiteral("N")));
        return numeros;
    }
};

TEST_F(RespuestasTest, IgnoreGoesOnWithTheNextStatementAndAbortLeaves)
{
    struct Caso {
        const char* nombre;
        QStringList preparar; // rows, then the damage that makes one statement of the member fail
        QString rutina;       // the routine name the dialog shows
        QString aviso;        // part of the error the dialog shows
        std::function<QString()> correr;
        QString siSigue, siAbandona;
    };
    const std::vector<Caso> casos = {
        {"a value handed back after a column the chart lost",
         {"INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TITULO, DADA_DE_BAJA, BLOQUEO, BIENES, AJUSTE) "
          "VALUES ('1101', 'Caja', 0, 0, 0, 2, 1)",
          "ALTER TABLE MA_CUENTAS RENAME COLUMN TITULO TO TITULO_VIEJO"},
         "ExisteCuentas",
         "Titulo",
         [] {
             ado::Value tipo(QStringLiteral("x")), nombre(QStringLiteral("x")), bienes(QStringLiteral("x")),
                 ajuste(QStringLiteral("x"));
             const bool existe =
                 Lbc_Asiento().ExisteCuentas(QStringLiteral("1101"), &tipo, &nombre, &bienes, &ajuste);
             return QStringList({QString::number(existe), TextoCampo(tipo), TextoCampo(nombre),
                                 TextoCampo(bienes), TextoCampo(ajuste)})
                 .join(QLatin1Char('|'));
         },
         "1|x|Caja|2|1",
         "1|x|x|x|x"},
        {"book data after a book column that is missing",
         {"INSERT INTO V_TA_CPTE (CODIGO, UNEGOCIO, TALONARIO, A_SUC_DEFAULT, A_ULTIMO_NRO) "
          "VALUES ('FC', '', 3, 5, 1520)",
          "ALTER TABLE V_TA_CPTE RENAME COLUMN A_SUC_DEFAULT TO A_SUC_VIEJA"},
         "DatosComprobante",
         "A_SUC_DEFAULT",
         [] {
             gTalonario = 0;
             QString suc = QStringLiteral("s"), nro = QStringLiteral("n"), l = QStringLiteral("A");
             Lbc_Asiento().DatosComprobante(QStringLiteral("FC"), suc, nro, l);
             return QStringList({suc, nro, l, QString::number(gTalonario)}).join(QLatin1Char('|'));
         },
         "s|00001520|A|3",
         "s|n|A|0"},
        {"the flags of the period after one that is missing",
         {"INSERT INTO MV_EJERCICIOS (PERIODO, [Fecha DESDE], [Fecha Hasta], Cerrado, Cancelacion, Cierre) "
          "VALUES (2024, '2024-01-01T00:00:00', '2024-12-31T00:00:00', 0, 1, 0)",
          "ALTER TABLE MV_EJERCICIOS RENAME COLUMN Cerrado TO Cerrado_Viejo"},
         "ValidaEstadoPeriodoActual",
         "Cerrado",
         [] {
             QString mensaje = QStringLiteral("m");
             ado::Value cierre(QStringLiteral("x")), cancelacion(QStringLiteral("x"));
             // The state cannot be told without both flags: the period is never said to be open.
             const bool abierto = Lbc_Asiento().ValidaEstadoPeriodoActual(mensaje, &cierre, &cancelacion);
             return QStringList(
                        {QString::number(abierto), mensaje, TextoCampo(cierre), TextoCampo(cancelacion)})
                 .join(QLatin1Char('|'));
         },
         "0|m|x|True",
         "0|m|x|x"},
        {"the next letter's verdict after a numbering column that is missing",
         {"INSERT INTO TA_COMPROBANTES (CODIGO, Letras, A_ULTIMO_NRO, A_NRO_DESDE, A_NRO_HASTA, "
          "B_ULTIMO_NRO, B_NRO_DESDE, B_NRO_HASTA) VALUES ('AB', 'AB', 0, 0, 0, 0, 0, 0)",
          "ALTER TABLE TA_COMPROBANTES RENAME COLUMN A_NRO_DESDE TO A_DESDE_VIEJO"},
         "ComprobanteEntrada",
         "A_NRO_DESDE",
         [] { return QString::number(Lbc_Asiento().ComprobanteEntrada(QStringLiteral("AB"))); },
         "1",
         "0"},
        {"the work table's later entries after a row the database refuses",
         {"CREATE TRIGGER rechaza_1102 BEFORE INSERT ON AUX_SUBDIARIOS WHEN NEW.cuenta_D = '1102' "
          "BEGIN SELECT RAISE(ABORT, 'cuenta 1102 rechazada'); END"},
         "GeneraAuxiliarSubdiarios",
         "cuenta 1102 rechazada",
         [this] {
             // The user's row of an earlier run, which an abandoned run leaves in place.
             base.exec(QStringLiteral("DELETE FROM AUX_SUBDIARIOS WHERE Usuario = 'ana'"));
             base.exec(
                 QStringLiteral("INSERT INTO AUX_SUBDIARIOS (Usuario, [numero asiento]) VALUES ('ana', 99)"));
             QString desde = QStringLiteral("01/03/2024");
             Lbc_Asiento().GeneraAuxiliarSubdiarios(desde, QStringLiteral("31/03/2024"),
                                                    QStringLiteral("VT"));
             return auxiliares(QStringLiteral("ana")).join(QLatin1Char(','));
         },
         "1,3",
         "99"},
    };
    // Three entries of the subdiary; the second one's debit line is refused by the trigger.
    for (const auto& [nro, cuenta] : {std::pair{1, "1101"}, {2, "1102"}, {3, "1101"}}) {
        linea(2024, 3, nro, QStringLiteral("2024-03-05"), QStringLiteral("VT"), QStringLiteral("D"),
              QString::fromLatin1(cuenta));
        linea(2024, 3, nro, QStringLiteral("2024-03-05"), QStringLiteral("VT"), QStringLiteral("H"),
              QStringLiteral("2101"));
    }

    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Rows go in as the program writes them; the damage is done in SQLite's own terms.
        for (const QString& sentencia : c.preparar) {
            if (sentencia.startsWith(QLatin1String("INSERT")))
                base.exec(sentencia);
            else
                base.execNative(sentencia);
        }
        for (const Guion& g : guiones) {
            SCOPED_TRACE(g.nombre);
            const std::size_t antes = dialogos->prompts().size();
            for (int r : g.respuestas)
                dialogos->expectMessage(r, c.aviso);
            EXPECT_EQ(c.correr(), g.sigue ? c.siSigue : c.siAbandona);
            EXPECT_EQ(dialogos->pending(), 0u);
            ASSERT_EQ(dialogos->prompts().size(), antes + g.respuestas.size());
            EXPECT_TRUE(dialogos->prompts().back().title.contains(c.rutina));
            EXPECT_EQ(base.connection().transactionLevel(), 0);
        }
    }
}

TEST_F(RespuestasTest, AnEntryNumberThatCouldNotBeReadIsNeverOne)
{
    // A journal that cannot be read: the data-access dialog, then the member's own. Going on
    // must not hand back 1, which would number a new entry like one already recorded.
    base.execNative(QStringLiteral("ALTER TABLE MV_ASIENTOS RENAME TO MV_ASIENTOS_VIEJO"));
    dialogos->expectMessage(AnswerIgnore);
    dialogos->expectMessage(AnswerIgnore);
    EXPECT_EQ(Lbc_Asiento().UltimoNumeroAsiento(QStringLiteral("3")), 0);
    EXPECT_TRUE(dialogos->prompts().back().title.contains(QStringLiteral("UltimoNumeroAsiento")));
}

} // namespace
} // namespace corvina::test
