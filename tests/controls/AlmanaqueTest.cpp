#include "controls/Almanaque.h"

#include <gtest/gtest.h>

namespace corvina::test {
namespace {

// The first and last cell holding a day, and the captions of the cells in between.
struct Mes {
    int mes;
    int ano;
    int primera;
    int ultima;
};

TEST(Almanaque, MonthsAreLaidSundayFirstWithWeekendsRed)
{
    const Mes meses[] = {
        {3, 2024, 5, 35}, // 1 March 2024 a Friday
        {2, 2024, 4, 32}, // 29 days
        {2, 2023, 3, 30}, // 28 days
        {3, 2025, 6, 36}, // the sixth row
        {2, 2026, 0, 27}, // the last two rows empty
        {12, 2024, 0, 30},
    };
    for (const Mes& m : meses) {
        Almanaque a;
        ASSERT_TRUE(a.ArmarAlmanaque(m.mes, m.ano)) << m.mes << "/" << m.ano;
        for (int i = 0; i < kCeldasAlmanaque; ++i) {
            const DiaAlmanaque& d = a.dias()[static_cast<std::size_t>(i)];
            if (i < m.primera || i > m.ultima) {
                EXPECT_EQ(d.caption, QStringLiteral(".")) << i;
                EXPECT_FALSE(d.habilitado) << i;
                EXPECT_EQ(d.color, ColorDia::Negro) << i;
                continue;
            }
            EXPECT_EQ(d.caption, QString::number(i - m.primera + 1)) << m.mes << "/" << m.ano << " " << i;
            EXPECT_TRUE(d.habilitado);
            EXPECT_EQ(d.color, i % 7 == 0 || i % 7 == 6 ? ColorDia::Rojo : ColorDia::Azul) << i;
        }
        EXPECT_EQ(a.seleccionado(), -1);
    }
    EXPECT_EQ(CantidadDeDiasDelmes(12, 2023), 31);
    EXPECT_EQ(CantidadDeDiasDelmes(0, 2024), 0);

    // A month or year that is none leaves the grid as it was.
    Almanaque a;
    ASSERT_TRUE(a.ArmarAlmanaque(3, 2024));
    EXPECT_FALSE(a.ElegirMesAno(QStringLiteral("Marzzo"), QStringLiteral("2024")));
    EXPECT_FALSE(a.ElegirMesAno(QStringLiteral("Marzo"), QStringLiteral("dos mil")));
    EXPECT_EQ(a.mes(), 3);
    EXPECT_TRUE(a.ElegirMesAno(QStringLiteral("FEBRERO"), QStringLiteral(" 2026 ")));
    EXPECT_EQ(a.dias()[0].caption, QStringLiteral("1"));
    EXPECT_EQ(IndCaption(a.dias(), QStringLiteral("28")), 27);
    EXPECT_EQ(IndCaption(a.dias(), QStringLiteral("30")), 0);
}

TEST(Almanaque, FirstUseShowsTodayAndACompleteDateItsMonth)
{
    const QDate hoy(2024, 3, 15);
    Almanaque a;
    EXPECT_EQ(a.Cargar(QStringLiteral("5/3/2024"), hoy), QStringLiteral("5/3/2024"));
    EXPECT_EQ(a.mes(), 3);
    EXPECT_EQ(a.seleccionado(), 19);
    // A complete date lays its month; a short or impossible one keeps what the grid shows.
    EXPECT_EQ(a.Cargar(QStringLiteral(" 07/10/2025 "), hoy), QStringLiteral("07/10/2025"));
    EXPECT_EQ(a.mes(), 10);
    EXPECT_EQ(a.ano(), 2025);
    EXPECT_EQ(a.dias()[static_cast<std::size_t>(a.seleccionado())].caption, QStringLiteral("7"));
    for (const char* otro : {"", "5/3/2024", "31/02/2024", "ab/cd/efgh"}) {
        EXPECT_EQ(a.Cargar(QLatin1String(otro), hoy), QLatin1String(otro));
        EXPECT_EQ(a.mes(), 10) << otro;
        EXPECT_EQ(a.dias()[static_cast<std::size_t>(a.seleccionado())].caption, QStringLiteral("7"));
    }

    // A chosen day writes its text from the boxes' month and year; arrows go to days only.
    EXPECT_EQ(a.ElegirDia(IndCaption(a.dias(), QStringLiteral("5")), QStringLiteral("Octubre"),
                          QStringLiteral("2025")),
              QStringLiteral("05/10/2025"));
    a.ArmarAlmanaque(3, 2024);
    EXPECT_EQ(a.ElegirDia(19, QStringLiteral("Marzo"), QStringLiteral("2024")), QStringLiteral("15/3/2024"));
    EXPECT_EQ(a.seleccionado(), 19);
    EXPECT_EQ(a.ElegirDia(2, QStringLiteral("Marzo"), QStringLiteral("2024")), QString());
    EXPECT_EQ(a.seleccionado(), 19);
    EXPECT_EQ(a.Vecino(19, +7), 26);
    EXPECT_EQ(a.Vecino(19, -1), 18);
    EXPECT_EQ(a.Vecino(35, +1), -1);
    EXPECT_EQ(a.Vecino(5, -1), -1);
    EXPECT_EQ(a.Vecino(33, +7), -1);
}

TEST(ClsDatosOk, TypedDatesKeepTheDayMonthYearForm)
{
    struct Caso {
        const char* texto;
        int cursor;
        int tecla;
        const char* resultado;
        int cursorFinal;
    };
    const Caso casos[] = {
        {"", 0, '0', "0 /  /    ", 1 + 1},          {"0 /  /    ", 2, '5', "05/  /    ", 3},
        {"05/  /    ", 3, '0', "05/0 /    ", 5},    // after the first slash: position 4
        {"05/03/202 ", 10, '4', "05/03/2024", 10},  // the last position
        {"05/03/2024", 2, '7', "07/03/2024", 3},    // before the first slash: replaces position 2
        {"05/03/2024", 6, 8, "05/0 /2024", 4},      // Backspace after the second slash
        {"05/03/2024", 3, 8, "0 /03/2024", 1},      // Backspace after the first slash
        {"05/03/2024", 4, 'x', "05/03/2024", 4},    // a letter is dropped
        {"05x03-2024", 10, '-', "05/03/2024", 10},  // and the text re-normalised
        {"05/03/2024123", 0, '1', "15/03/2024", 2}, // a longer text is cut
    };
    for (const Caso& c : casos) {
        const ResultadoMascara r =
            ClsDatosOk(QStringLiteral("fecha"), QLatin1String(c.texto), c.cursor, 10, c.tecla, 10);
        EXPECT_FALSE(r.teclaLibre) << c.texto;
        EXPECT_EQ(r.texto, QLatin1String(c.resultado)) << c.texto << " + " << c.tecla;
        EXPECT_EQ(r.cursor, c.cursorFinal) << c.texto << " + " << c.tecla;
    }
    // Backspace at the start: the caret goes where the box puts it when its text is set.
    EXPECT_EQ(ClsDatosOk(QStringLiteral("FECHA"), QStringLiteral("05/03/2024"), 0, 10, 8, 7).cursor, 7);
    // Enter keeps a date and empties anything else.
    EXPECT_EQ(ClsDatosOk(QStringLiteral("FECHA"), QStringLiteral("15/3/2024"), 9, 10, 13, 0).texto,
              QStringLiteral("15/3/2024"));
    EXPECT_EQ(ClsDatosOk(QStringLiteral("FECHA"), QStringLiteral("31/04/2024"), 9, 10, 13, 0).texto,
              QString());
    // Outside a date box the key is typed as usual.
    EXPECT_TRUE(ClsDatosOk(QStringLiteral("TA_ESTADOS"), QStringLiteral("ab"), 2, 50, 'c', 0).teclaLibre);
}

} // namespace
} // namespace corvina::test
