// Periods, fiscal years and entry numbers.
#include "accounting/AsientoFixture.h"

namespace corvina::test {
namespace {

// Pins down how Lbc_Asiento handles fiscal years, operative dates and entry numbers. Most tests
// store rows through the fixture's helpers, call a member and compare both its result and the
// arguments it writes back. An instance starts with the configured period, and a period passed to
// ValidaEstadoPeriodoActual replaces it, so later calls on the same instance answer for the new
// year. Failures show up either as a thrown NumberedError or as a dialog, and a dialog's answer
// has to be scripted before the call that raises it. The last test covers static conversions and
// needs no database.
const QString kSinEjercicios =
    QStringLiteral("No se han creado Ejercicios!!!\rPara crear un Ejercicio debe hacerlo "
                   "desde la configuración del sistema");

TEST_F(AsientoTest, CreationReadsTheCurrentPeriodAndRefusesAMissingOne)
{
    EXPECT_EQ(Lbc_Asiento().periodoActual(), 2024);
    base.exec(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'PERIODO'"));
    // The period is read in the constructor, so without the PERIODO setting no instance can be
    // created at all.
    EXPECT_THROW(Lbc_Asiento(), NumberedError);
}

TEST_F(AsientoTest, FiscalYearRangeOrAMessageWhenTheYearIsMissing)
{
    ejercicio(2024, QStringLiteral("'2024-01-01T00:00:00'"), QStringLiteral("'2024-12-31T00:00:00'"));
    Lbc_Asiento a;
    QString desde = QStringLiteral("x"), hasta = QStringLiteral("y");
    // With no period argument the range is that of the instance's own year, 2024.
    a.EjercicioRango(desde, hasta);
    EXPECT_EQ(desde, QStringLiteral("01/01/2024"));
    EXPECT_EQ(hasta, QStringLiteral("31/12/2024"));

    // A missing year is reported in a dialog, and both dates are then emptied rather than left at
    // the 2024 values from the call above.
    dialogos->expectMessage(AnswerOK, kSinEjercicios);
    a.EjercicioRango(desde, hasta, QStringLiteral("2023"));
    EXPECT_EQ(desde, QString());
    EXPECT_EQ(hasta, QString());
    // Text that is not a plain year is refused with an exception instead of the dialog used for a
    // missing year.
    EXPECT_THROW(a.EjercicioRango(desde, hasta, QStringLiteral("2023 OR 1=1")), NumberedError);
}

TEST_F(AsientoTest, StateOfTheCurrentPeriodGivesEachMessage)
{
    // An accepted period leaves the message untouched, hence "sin cambio". The period's own flags
    // are looked at before the previous year: 2025 is reported as cancelled although 2024 is also
    // not closed. A period without a row is accepted even when the year before it is open, as 2030
    // after 2029.
    const struct {
        const char* name;
        QString periodo;
        bool expected;
        QString mensaje;
    } cases[] = {
        {"open, previous closed", QStringLiteral("2024"), true, QStringLiteral("sin cambio")},
        {"first year", QStringLiteral("2022"), true, QStringLiteral("sin cambio")},
        {"closed and cancelled", QStringLiteral("2021"), false,
         QStringLiteral(
             "El Periodo tiene realizado el Cierre y la Cancelacion de saldos de cuentas de resultados")},
        {"closed", QStringLiteral("2023"), false,
         QStringLiteral("El Periodo tiene realizado el Cierre de libros contables ")},
        {"cancelled", QStringLiteral("2025"), false,
         QStringLiteral("El Periodo tiene realizada la Cancelacion de saldos de cuentas de resultados")},
        {"previous not closed", QStringLiteral("2027"), false,
         QStringLiteral("El Periodo anterior (2026) no tiene realizado el cierre")},
        {"previous closed flag null", QStringLiteral("2029"), true, QStringLiteral("sin cambio")},
        {"no row for the period", QStringLiteral("2030"), true, QStringLiteral("sin cambio")},
    };
    // The last two values are Cerrado and Cancelacion; the years are chosen so that each case
    // finds the neighbour it needs, such as 2026 left open for 2027.
    ejercicio(2021, "'2021-01-01'", "'2021-12-31'", "1", "1");
    ejercicio(2022, "'2022-01-01'", "'2022-12-31'", "0", "0");
    ejercicio(2023, "'2023-01-01'", "'2023-12-31'", "1", "0");
    ejercicio(2024, "'2024-01-01'", "'2024-12-31'", "0", "0");
    ejercicio(2025, "'2025-01-01'", "'2025-12-31'", "0", "1");
    ejercicio(2026, "'2026-01-01'", "'2026-12-31'", "0", "0");
    ejercicio(2027, "'2027-01-01'", "'2027-12-31'", "0", "0");
    // A null Cerrado does not count as open, so 2029 passes where 2027, after a year holding 0,
    // does not.
    ejercicio(2028, "'2028-01-01'", "'2028-12-31'", "NULL", "0");
    ejercicio(2029, "'2029-01-01'", "'2029-12-31'", "0", "0");
    // 2022 is the first year only for the walk of its own rows: drop 2021 for that case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The 2021 row is parked under 2000 for this one case and put back for the others, since
        // "closed and cancelled" needs it. When nothing is parked, the second update matches no
        // row.
        if (QString::fromLatin1(c.name) == u"first year")
            base.exec(QStringLiteral("UPDATE MV_EJERCICIOS SET PERIODO = 2000 WHERE PERIODO = 2021"));
        else
            base.exec(QStringLiteral("UPDATE MV_EJERCICIOS SET PERIODO = 2021 WHERE PERIODO = 2000"));
        Lbc_Asiento a;
        QString mensaje = QStringLiteral("sin cambio");
        ado::Value cierre, cancelacion;
        EXPECT_EQ(a.ValidaEstadoPeriodoActual(mensaje, &cierre, &cancelacion, nullptr, c.periodo),
                  c.expected);
        EXPECT_EQ(mensaje, c.mensaje);
        // The given period becomes the instance's even when the answer was false.
        EXPECT_EQ(a.periodoActual(), c.periodo.toInt());
    }
}

TEST_F(AsientoTest, StateWithoutFiscalYearsSaysSoAndAGivenPeriodStaysWithTheInstance)
{
    Lbc_Asiento a;
    QString mensaje;
    bool noCreado = false;
    // An empty table is told apart from a closed period by the noCreado flag, since both return
    // false.
    EXPECT_FALSE(a.ValidaEstadoPeriodoActual(mensaje, nullptr, nullptr, &noCreado));
    EXPECT_EQ(mensaje, kSinEjercicios);
    EXPECT_TRUE(noCreado);
    // With no fiscal year the result is the zero day of OLE Automation dates, not an invalid
    // QDate.
    EXPECT_EQ(a.FechaHastaUltimoPeriodo(), QDate(1899, 12, 30));

    ejercicio(2019, "'2019-01-01'", "'2019-12-31'", "0", "0", "0");
    ejercicio(2023, "'2023-01-01'", "'2023-12-31'", "1", "0", "0");
    linea(2019, 5, 57, QStringLiteral("2019-05-02"));
    EXPECT_TRUE(a.ValidaEstadoPeriodoActual(mensaje, nullptr, nullptr, nullptr, QStringLiteral("2020")));
    EXPECT_EQ(a.periodoActual(), 2020);
    // Entry 57 belongs to 2019, so numbering for 2020 starts at 1.
    EXPECT_EQ(a.UltimoNumeroAsiento(QStringLiteral("5")), 1);
    // Had the instance gone back to 2024, the year before would be 2023, which is closed, and the
    // answer would be true.
    EXPECT_FALSE(a.EjercicioAnteriorCerrado()); // the year before 2020 is 2019, open
    // The latest end date among all fiscal years is taken, not limited to the instance's 2020.
    EXPECT_EQ(a.FechaHastaUltimoPeriodo(), QDate(2023, 12, 31));
}

TEST_F(AsientoTest, OperativeDateBounds)
{
    fila(QStringLiteral("FECHAOPERDESDE"), QStringLiteral("01/03/2024"));
    fila(QStringLiteral("FECHAOPERHASTA"), QStringLiteral("31/03/2024"));
    // Both bounds are inclusive, and the short form 15/3/24 is accepted. 29/02/2024 is a real day
    // just before the range, while 31/02/2024 does not exist, so they get different messages. In
    // the last case an error is already set: the date is out of range, yet the earlier message
    // must stay.
    const struct {
        QString campo;
        bool hayErrorAntes;
        bool hayError;
        QString mensaje;
    } cases[] = {
        {QStringLiteral("01/03/2024"), false, false, QStringLiteral("-")},
        {QStringLiteral("31/03/2024"), false, false, QStringLiteral("-")},
        {QStringLiteral("15/3/24"), false, false, QStringLiteral("-")},
        {QStringLiteral("29/02/2024"), false, true,
         QStringLiteral("La fecha ingresada No es una Fecha Operativa posible!")},
        {QStringLiteral("01/04/2024"), false, true,
         QStringLiteral("La fecha ingresada No es una Fecha Operativa posible!")},
        {QStringLiteral("   "), false, true, QStringLiteral("Debe ingresar una fecha")},
        {QStringLiteral("31/02/2024"), false, true, QStringLiteral("La fecha ingresada no es correcta!!")},
        {QStringLiteral("01/04/2024"), true, true, QStringLiteral("-")},
    };
    Lbc_Asiento a;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.campo.toStdString());
        QString mensaje = QStringLiteral("-");
        bool hayError = c.hayErrorAntes;
        // The returned value is null in every case here; the verdict travels only through mensaje
        // and hayError.
        EXPECT_TRUE(a.FechaValidada(c.campo, mensaje, hayError).isNull());
        EXPECT_EQ(hayError, c.hayError);
        EXPECT_EQ(mensaje, c.mensaje);
    }
}

TEST_F(AsientoTest, FiscalYearRangesAndThePreviousYearClosed)
{
    ejercicio(2022, "'2022-01-01'", "'2022-12-31'", "1", "0", "0");
    ejercicio(2023, "'2023-01-01'", "'2023-12-31'", "0", "0", "1");
    ejercicio(2024, "'2024-01-01'", "'2024-12-31'", "0", "0", "0");
    Lbc_Asiento a;
    // Without a period, a range may not share even one day with a stored year: 31/12/2024 touches
    // the end of 2024 and 01/01/2022 the start of 2022. With 2024 given, a range inside that year
    // passes, but one starting on 31/12/2023, the last day of 2023, does not. Text after the
    // year's digits is ignored, as in "2024 (actual)".
    const struct {
        QString desde, hasta;
        std::optional<QString> periodo;
        bool expected;
    } rangos[] = {
        {QStringLiteral("01/01/2025"), QStringLiteral("31/01/2025"), std::nullopt, true},
        {QStringLiteral("31/12/2024"), QStringLiteral("31/01/2025"), std::nullopt, false},
        {QStringLiteral("01/06/2021"), QStringLiteral("01/01/2022"), std::nullopt, false},
        {QStringLiteral("01/02/2024"), QStringLiteral("31/12/2024"), QStringLiteral("2024"), true},
        {QStringLiteral("01/02/2024"), QStringLiteral("31/12/2024"), QStringLiteral("2024 (actual)"), true},
        {QStringLiteral("31/12/2023"), QStringLiteral("31/12/2024"), QStringLiteral("2024"), false},
    };
    for (const auto& r : rangos) {
        SCOPED_TRACE((r.desde + u' ' + r.hasta).toStdString());
        EXPECT_EQ(a.ValidaRangoFechaEjercicio(r.desde, r.hasta, r.periodo), r.expected);
    }

    // Either flag is enough: 2023 has Cerrado 0 but Cierre 1.
    EXPECT_TRUE(a.EjercicioAnteriorCerrado()); // 2023: Cierre set
    // "-1" stands for the instance's period, and the call writes the year it used back into the
    // string. From here on this local hides the fixture's ejercicio(), so the year rows have to be
    // stored before it.
    QString ejercicio = QStringLiteral("-1");
    EXPECT_TRUE(a.EjercicioAnteriorCerrado(&ejercicio));
    EXPECT_EQ(ejercicio, QStringLiteral("2024"));
    ejercicio = QStringLiteral("2023");
    EXPECT_TRUE(a.EjercicioAnteriorCerrado(&ejercicio)); // 2022: Cerrado set
    ejercicio = QStringLiteral("2022");
    EXPECT_TRUE(a.EjercicioAnteriorCerrado(&ejercicio)); // no earlier year
    base.exec(QStringLiteral("UPDATE MV_EJERCICIOS SET Cierre = 0 WHERE PERIODO = 2023"));
    // With Cierre cleared as well, 2023 has neither flag set.
    EXPECT_FALSE(a.EjercicioAnteriorCerrado());
}

TEST_F(AsientoTest, MovementsOutsideThePeriodCountBothBoundaryDays)
{
    linea(2024, 1, 1, QStringLiteral("2024-01-01"));
    linea(2024, 6, 2, QStringLiteral("2024-06-15"));
    linea(2023, 12, 3, QStringLiteral("2023-12-01"));
    Lbc_Asiento a;
    // A movement on either limit already counts as outside. The entry of 01/01/2024 is found when
    // the range starts that day but not when it starts on 31/12/2023, and the one of 15/06/2024 is
    // found with that day as the end but not with the 16th. Only movements of the given period are
    // looked at, and "2024abc" reads as 2024.
    const struct {
        QString periodo, desde, hasta;
        bool expected;
    } cases[] = {
        {QStringLiteral("2024"), QStringLiteral("01/01/2024"), QStringLiteral("31/12/2024"), true},
        {QStringLiteral("2024"), QStringLiteral("31/12/2023"), QStringLiteral("31/12/2024"), false},
        {QStringLiteral("2024"), QStringLiteral("31/12/2023"), QStringLiteral("15/06/2024"), true},
        {QStringLiteral("2024abc"), QStringLiteral("31/12/2023"), QStringLiteral("16/06/2024"), false},
        {QStringLiteral("2023"), QStringLiteral("01/01/2023"), QStringLiteral("31/12/2023"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.periodo + u' ' + c.desde + u' ' + c.hasta).toStdString());
        EXPECT_EQ(a.ExistenMovFueraPeriodo(c.periodo, c.desde, c.hasta), c.expected);
    }
    // A date that is none is reported through the error dialog, and the answer is "none found".
    dialogos->expectMessage(AnswerAbort, QStringLiteral("Fecha no válida"));
    EXPECT_FALSE(a.ExistenMovFueraPeriodo(QStringLiteral("2024"), QStringLiteral("99/99/2024"),
                                          QStringLiteral("31/12/2024")));
    EXPECT_TRUE(dialogos->prompts().back().title.contains(QStringLiteral("ExistenMovFueraPeriodo")));
}

TEST_F(AsientoTest, LastDayOfMonthEndsForEveryInput)
{
    // The result is the number of days, with 29 for February of the leap year 2024. Month and year
    // may come without padding or century, and a month or year that cannot be used gives 0.
    const struct {
        QString mes, anio;
        int dias;
    } cases[] = {
        {QStringLiteral("02"), QStringLiteral("2024"), 29},
        {QStringLiteral("02"), QStringLiteral("2023"), 28},
        {QStringLiteral("04"), QStringLiteral("2024"), 30},
        {QStringLiteral("12"), QStringLiteral("2024"), 31},
        {QStringLiteral("1"), QStringLiteral("24"), 31},
        {QStringLiteral("13"), QStringLiteral("2024"), 0},
        {QStringLiteral("0"), QStringLiteral("2024"), 0},
        {QStringLiteral("ab"), QStringLiteral("2024"), 0},
        {QStringLiteral("02"), QStringLiteral(""), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.mes + u'/' + c.anio).toStdString());
        EXPECT_EQ(Lbc_Asiento::UltimoDiaMes(c.mes, c.anio), c.dias);
    }
}

TEST_F(AsientoTest, LastAdjustmentOfTheCurrentPeriod)
{
    Lbc_Asiento a;
    QString fecha = QStringLiteral("x"), periodo = QStringLiteral("y");
    ado::Value numero;
    // With no adjustment stored, the texts passed in are emptied rather than kept.
    a.UltimoAjuste(fecha, periodo, numero);
    EXPECT_EQ(fecha, QString());
    EXPECT_EQ(periodo, QString());
    EXPECT_EQ(numero.toInt64(), 0);
    // The entry is stored in month 12 but adjusts up to month 11, so the "11" expected below can
    // only come from Ajuste_Hasta.
    linea(2024, 12, 88, QStringLiteral("2024-12-31"));
    base.exec(
        QStringLiteral("UPDATE MV_ASIENTOS SET EsAjuste = 1, Ajuste_Hasta = 11 WHERE [NUMERO ASIENTO] = 88"));
    a.UltimoAjuste(fecha, periodo, numero);
    EXPECT_EQ(fecha, QStringLiteral("31/12/2024"));
    EXPECT_EQ(periodo, QStringLiteral("11"));
    EXPECT_EQ(numero.toInt64(), 88);
}

TEST_F(AsientoTest, NextEntryNumberOfAMonth)
{
    Lbc_Asiento a;
    // Despite its name the member returns the next free number: the highest one plus one, or 1 for
    // a month without entries.
    EXPECT_EQ(a.UltimoNumeroAsiento(QStringLiteral("3")), 1);
    linea(2024, 3, 57, QStringLiteral("2024-03-10"), QString());
    linea(2024, 3, 60, QStringLiteral("2024-03-10"), QStringLiteral("RS"));
    linea(2024, 3, 70, QStringLiteral("2024-03-10"), QStringLiteral("VT"));
    linea(2024, 3, 65, QStringLiteral("2024-03-10"), QString(QChar(0xFF)) + QStringLiteral("RS"));
    linea(2023, 3, 90, QStringLiteral("2023-03-10"), QString());
    // The highest number among the counted lines is 65, of type "ÿRS"; RS with 60, VT with 70 and
    // the 2023 entry with 90 are left out.
    EXPECT_EQ(a.UltimoNumeroAsiento(QStringLiteral("3")), 66); // blank and "ÿRS", not "RS"
    // Blanks around the type are dropped, so this finds VT's 70.
    EXPECT_EQ(a.UltimoNumeroAsiento(QStringLiteral("3"), QStringLiteral("  VT ")), 71);
    // RS matches exactly: the 65 stored under "ÿRS" does not count, and 60 gives 61.
    EXPECT_EQ(a.UltimoNumeroAsiento(QStringLiteral("3"), QStringLiteral("RS")), 61);
    // A given period replaces the instance's for this call, and only its leading digits are read.
    EXPECT_EQ(a.UltimoNumeroAsiento(QStringLiteral("3"), std::nullopt, QStringLiteral("2023abc")), 91);
    // The null test is needed because a comparison with NULL is never true in SQL, so lines
    // without a type would otherwise survive.
    base.exec(QStringLiteral("DELETE FROM MV_ASIENTOS WHERE TIPO_REG <> 'VT' OR TIPO_REG IS NULL"));
    linea(2024, 4, 57, QStringLiteral("2024-04-10"), QString());
    // "04" has to match the month stored as 4.
    EXPECT_EQ(a.UltimoNumeroAsiento(QStringLiteral("04")), 58);

    // A stored number that is no number, and a month that is none, end in the error dialog.
    base.exec(QStringLiteral("UPDATE MV_ASIENTOS SET [NUMERO ASIENTO] = 'x57' WHERE MES_OPERATIVO = 4"));
    dialogos->expectMessage(AnswerAbort, QStringLiteral("x57"));
    // 0 marks a number that could not be found out; 1 would mean an empty month.
    EXPECT_EQ(a.UltimoNumeroAsiento(QStringLiteral("4")), 0);
    dialogos->expectMessage(AnswerIgnore, QStringLiteral("mes operativo"));
    EXPECT_EQ(a.UltimoNumeroAsiento(QStringLiteral("4 OR 1=1")), 0);
}

TEST(NumerosDeAsiento, WrittenFormsConvertBetweenEachOther)
{
    const QDate marzo(2024, 3, 15);
    // The month comes from the date and the number is padded to seven digits; a longer one such as
    // 12345678 is kept whole.
    EXPECT_EQ(Lbc_Asiento::FormatDisplayNroAsiento(ado::Value(123), marzo), QStringLiteral("03-0000123"));
    EXPECT_EQ(Lbc_Asiento::FormatDisplayNroAsiento(ado::Value(12345678), marzo),
              QStringLiteral("03-12345678"));
    EXPECT_EQ(Lbc_Asiento::FormatDisplayNroAsiento(ado::Value(QStringLiteral("45")), marzo),
              QStringLiteral("03-0000045"));
    EXPECT_THROW(Lbc_Asiento::FormatDisplayNroAsiento(ado::Value(QStringLiteral("x")), marzo), NumberedError);

    // The two functions read text without a dash differently. For "030000123" FormatNroAsiento
    // takes all of it as one number, 30000123, while FMTNroAsiento takes the last seven digits as
    // the number and the 03 before them as the month. With seven digits no month is left and it
    // becomes 00; "12" is returned as it is. "03-" has no number, so one gives 0 and the other
    // leaves it unchanged.
    const struct {
        QString entrada, bare, fmt;
    } formas[] = {
        {QStringLiteral("03-0000123"), QStringLiteral("123"), QStringLiteral("03-0000123")},
        {QStringLiteral("030000123"), QStringLiteral("30000123"), QStringLiteral("03-0000123")},
        {QStringLiteral("0000123"), QStringLiteral("123"), QStringLiteral("00-0000123")},
        {QStringLiteral("03-"), QStringLiteral("0"), QStringLiteral("03-")},
        {QStringLiteral("3-123"), QStringLiteral("123"), QStringLiteral("03-0000123")},
        {QStringLiteral("12"), QStringLiteral("12"), QStringLiteral("12")},
        {QStringLiteral(" 11 - 45 "), QStringLiteral("45"), QStringLiteral("11-0000045")},
    };
    for (const auto& f : formas) {
        SCOPED_TRACE(f.entrada.toStdString());
        EXPECT_EQ(Lbc_Asiento::FormatNroAsiento(f.entrada), f.bare);
        EXPECT_EQ(Lbc_Asiento::FMTNroAsiento(f.entrada), f.fmt);
    }

    // Each side of the dash loses its leading zeros before the two are joined: "03" gives 3 and
    // "0000123" gives 123.
    EXPECT_EQ(Lbc_Asiento::EliminaCarNroAsiento(QStringLiteral("03-0000123")),
              ado::Value(QStringLiteral("3123")));
    // The second argument selects the type of the result: 3 gives an integer, 8 gives text, as
    // when it is left out.
    EXPECT_EQ(Lbc_Asiento::EliminaCarNroAsiento(QStringLiteral("03-0000123"), 3),
              ado::Value(std::int64_t(3123)));
    EXPECT_EQ(Lbc_Asiento::EliminaCarNroAsiento(QStringLiteral("03-0000123"), 8),
              ado::Value(QStringLiteral("3123")));
    // Without the separator nothing is split, so the leading zero stays.
    EXPECT_EQ(Lbc_Asiento::EliminaCarNroAsiento(QStringLiteral("0300")), ado::Value(QStringLiteral("0300")));
    EXPECT_EQ(
        Lbc_Asiento::EliminaCarNroAsiento(QStringLiteral("03/0000123"), std::nullopt, QStringLiteral("/")),
        ado::Value(QStringLiteral("3123")));
    EXPECT_EQ(Lbc_Asiento::EliminaCarNroAsiento(QString()), ado::Value(QString()));
    // Empty text is returned as it is when no type is asked for, but with 2 it throws.
    EXPECT_THROW(Lbc_Asiento::EliminaCarNroAsiento(QString(), 2), NumberedError);
}

} // namespace
} // namespace corvina::test
