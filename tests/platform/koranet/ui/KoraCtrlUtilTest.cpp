#include "platform/koranet/ui/KoraCtrlUtil.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/Regional.h"
#include "support/TextosNumero.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <string_view>

using namespace corvina;

namespace {

QLineEdit* box(QWidget* parent, const char* field)
{
    auto* b = new QLineEdit(parent);
    parent->layout()->addWidget(b);
    if (field)
        b->setProperty("DataField", QString::fromLatin1(field));
    return b;
}

std::unique_ptr<ado::Recordset> oneRow(bool withRow)
{
    ado::ResultSet result;
    ado::ColumnInfo total;
    total.name = QStringLiteral("TOTAL");
    total.type = ado::adCurrency;
    ado::ColumnInfo activo;
    activo.name = QStringLiteral("Activo");
    activo.type = ado::adBoolean;
    result.setColumns({total, activo});
    if (withRow)
        result.rows.push_back({ado::Value(ado::CurrencyRaw{123450}), ado::Value(true)});
    auto rs = std::make_unique<ado::Recordset>();
    rs->openFromResult(result, nullptr);
    return rs;
}

} // namespace

TEST(KoraCtrlUtil, IndiceCampoIgnoresCaseAndGivesMinusOneWhenMissing)
{
    QWidget window;
    window.setLayout(new QVBoxLayout);
    QList<QLineEdit*> txtFields{box(&window, "Parcial"), box(&window, nullptr), box(&window, "Total")};
    int index = 99;
    EXPECT_EQ(IndiceCampo(QStringLiteral("TOTAL"), txtFields, &index), 2);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(IndiceCampo(QStringLiteral("total"), txtFields), 2);
    EXPECT_EQ(IndiceCampo(QStringLiteral("Recargo"), txtFields, &index), -1);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(IndiceCampo(QString(), txtFields), -1);
    EXPECT_TRUE(TieneDataField(txtFields[0]));
    EXPECT_FALSE(TieneDataField(txtFields[1]));
}

TEST(KoraCtrlUtil, CargarYLimpiarTouchOnlyBoundControls)
{
    QWidget window;
    window.setLayout(new QVBoxLayout);
    QLineEdit* total = box(&window, "total");
    QLineEdit* other = box(&window, "Otro");
    QLineEdit* unbound = box(&window, nullptr);
    auto* activo = new QCheckBox(&window);
    activo->setProperty("DataField", QStringLiteral("ACTIVO"));
    other->setText(QStringLiteral("queda"));
    unbound->setText(QStringLiteral("libre"));
    const QList<QWidget*> controls{total, other, unbound, activo};

    CargarControles(controls, *oneRow(true));
    EXPECT_EQ(total->text(), QStringLiteral("12.345"));
    EXPECT_TRUE(activo->isChecked());
    EXPECT_EQ(other->text(), QStringLiteral("queda"));

    // No current row (a new account): the matching controls are emptied.
    CargarControles(controls, *oneRow(false));
    EXPECT_EQ(total->text(), QString());
    EXPECT_FALSE(activo->isChecked());
    EXPECT_EQ(other->text(), QStringLiteral("queda"));

    LimpiarControles(&window);
    EXPECT_EQ(other->text(), QString());
    EXPECT_EQ(unbound->text(), QStringLiteral("libre"));
}

TEST(KoraCtrlUtil, AdvancingKeysAndFocus)
{
    for (int key : {13, 38, 40})
        EXPECT_TRUE(EsTeclaAvance(key)) << key;
    for (int key : {27, 9, 65, 0})
        EXPECT_FALSE(EsTeclaAvance(key)) << key;

    QWidget window;
    window.setLayout(new QVBoxLayout);
    QLineEdit* first = box(&window, nullptr);
    QLineEdit* disabled = box(&window, nullptr);
    QLineEdit* third = box(&window, nullptr);
    disabled->setEnabled(false);
    window.show();
    int key = 13;
    PasarSiguiente(key, first);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(window.focusWidget(), third);
}

TEST(KoraCtrlUtil, FiltrarTeclaByDeclaredKind)
{
    Regional::ScopedLocale scoped(QLocale(QLocale::Spanish, QLocale::Argentina));
    QLineEdit free, digits, amount, upper;
    digits.setProperty(kPropiedadFiltro, FiltroTecla::Digitos);
    amount.setProperty(kPropiedadFiltro, FiltroTecla::Importe);
    upper.setProperty(kPropiedadFiltro, FiltroTecla::Mayusculas);
    auto filter = [](QLineEdit& b, int c) {
        FiltrarTecla(&b, c);
        return c;
    };
    EXPECT_EQ(filter(free, '%'), '%'); // a card swipe passes undeclared boxes whole
    EXPECT_EQ(filter(digits, '7'), '7');
    EXPECT_EQ(filter(digits, 'a'), 0);
    EXPECT_EQ(filter(digits, 8), 8); // backspace
    EXPECT_EQ(filter(upper, u'ñ'), u'Ñ');
    EXPECT_EQ(filter(amount, '.'), '.'); // as typed: the reading decides which is the decimal point
    EXPECT_EQ(filter(amount, '-'), '-');
    amount.setText(QStringLiteral("12,5"));
    amount.setCursorPosition(4);
    EXPECT_EQ(filter(amount, ','), 0);
    EXPECT_EQ(filter(amount, '.'), 0); // the "5" would be a group of thousands
    EXPECT_EQ(filter(amount, '-'), 0);
    EXPECT_EQ(filter(amount, 'x'), 0);
    amount.selectAll();
    EXPECT_EQ(filter(amount, '.'), '.');
}

namespace {

// What an amount box holds once the keys are typed into it one by one, through its filter.
QString tecleadoEnImporte(const char* teclas)
{
    QLineEdit amount;
    amount.setProperty(kPropiedadFiltro, FiltroTecla::Importe);
    for (const char tecla : std::string(teclas)) {
        int codigo = tecla;
        FiltrarTecla(&amount, codigo);
        if (codigo)
            amount.insert(QString(QChar(codigo)));
    }
    return amount.text();
}

} // namespace

// Typed key by key an amount reads as the same text pasted: "1.234,5" is 1234.5 in either
// locale, a lone separator is the decimal point, a separator that cannot stand is refused.
TEST(KoraCtrlUtil, AnAmountTypedKeyByKeyReadsAsThePastedText)
{
    struct Caso {
        const char* teclas;
        const char* texto;
        const char* importe;
    };
    const Caso casos[] = {{"1.234,5", "1.234,5", "1234.5"},
                          {"1,234.5", "1,234.5", "1234.5"},
                          {"12.5", "12.5", "12.5"},
                          {"12,5", "12,5", "12.5"},
                          {"1.234.567,8", "1.234.567,8", "1234567.8"},
                          {"12,5,", "12,5", "12.5"},
                          {"1.234,5.", "1.234,5", "1234.5"},
                          {"-0,5", "-0,5", "-0.5"}};
    for (const QLocale& regional :
         {QLocale(QLocale::Spanish, QLocale::Argentina), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        Regional::ScopedLocale scoped(regional);
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(c.teclas) + " " + regional.name().toStdString());
            const QString texto = tecleadoEnImporte(c.teclas);
            EXPECT_EQ(texto, QLatin1String(c.texto));
            EXPECT_EQ(TextoAMoneda(texto).toString(), QLatin1String(c.importe));
        }
    }
}

// Typed key by key, a number the reading takes goes in whole; one it refuses ("1.5.2024", a group
// of four, two decimal points) loses the key that made it no number, unless what was typed can
// still become a number (the box's reader refuses it then).
TEST(KoraCtrlUtil, AnAmountBoxRefusesTheKeyThatPutsASeparatorOutOfPlace)
{
    for (const corvina::test::TextoNumero& c : corvina::test::kTextosNumero) {
        SCOPED_TRACE(c.texto);
        const QString texto = tecleadoEnImporte(c.texto);
        if (c.valor) {
            EXPECT_EQ(texto, QLatin1String(c.texto));
        } else if (std::string_view(c.texto) != "1.234.56") { // the start of 1.234.567: taken as typed
            EXPECT_NE(texto, QLatin1String(c.texto));
        }
    }
    // A digit that would make a group of four is refused too.
    QLineEdit amount;
    amount.setProperty(kPropiedadFiltro, FiltroTecla::Importe);
    amount.setText(QStringLiteral("1.234.567"));
    int codigo = '8';
    FiltrarTecla(&amount, codigo);
    EXPECT_EQ(codigo, 0);
}

TEST(KoraCtrlUtil, CursorEsperaIsNotStacked)
{
    instalarCursorEsperaQt();
    CursorEspera(true);
    CursorEspera(true);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    CursorEspera(false);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    CursorEspera(false);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
