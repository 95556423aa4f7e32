#pragma once
// Articles, price-list rows and recipes for the pricing tests, on the common services' fixture.

#include "common/ConfiguracionFixture.h"
#include "common/DisposicionCodigo.h"
#include "data/Sesion.h"
#include "platform/koranet/ValueFormats.h"
#include "pricing/CostosCompuestos.h"

namespace corvina::test {

class PreciosFixture : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        usuarioAnterior = gUsuarioSistema;
        gUsuarioSistema = QStringLiteral("ana");
        FijarCantidadDecimales(QStringLiteral("2"));
        pricing::ReiniciarTotalesCompuestos();
    }
    void TearDown() override
    {
        pricing::ReiniciarTotalesCompuestos();
        // The signed-in user is the whole program's: the tests after these in the same process
        // expect the one they had.
        gUsuarioSistema = usuarioAnterior;
        BaseFamiliaTest::TearDown();
    }
    QString usuarioAnterior;

    // An article code and a list code in the fixture's layout.
    QString id(const QString& codigo) const { return guardado(codigo, 25, disposicion); }
    QString lista(const QString& codigo) const { return guardado(codigo, 4, disposicion); }

    // An article with its cost; `mas` adds "COLUMN=value" pairs (SQL literals) to the insert.
    void articulo(const QString& codigo, const QString& costo, const QStringList& mas = {})
    {
        QStringList columnas{QStringLiteral("IDARTICULO"), QStringLiteral("DESCRIPCION"),
                             QStringLiteral("COSTO"), QStringLiteral("IDUNIDAD")};
        QStringList valores{texto(id(codigo)), texto(QStringLiteral("Articulo ") + codigo), costo,
                            QStringLiteral("'UN'")};
        for (const QString& par : mas) {
            const QString columna = par.section(QLatin1Char('='), 0, 0);
            const QString valor = par.section(QLatin1Char('='), 1);
            const auto i = columnas.indexOf(columna);
            if (i >= 0)
                valores[i] = valor;
            else {
                columnas << columna;
                valores << valor;
            }
        }
        base.exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (%1) VALUES (%2)")
                      .arg(columnas.join(QLatin1Char(',')), valores.join(QLatin1Char(','))));
    }

    // A composite that follows its inputs' costs.
    void compuesto(const QString& codigo, bool actualiza = true)
    {
        articulo(codigo, QStringLiteral("0"), {QStringLiteral("ActualizaCosto=") + (actualiza ? "1" : "0")});
    }

    void insumo(const QString& compuesto, const QString& insumo, const QString& cantidad,
                const QString& unidad = QStringLiteral("UN"))
    {
        base.exec(QStringLiteral(
                      "INSERT INTO V_MA_INSUMOS (IdArticulo, idarticuloINSUMO, Cantidad, IdUnidadInsumo) "
                      "VALUES (%1, %2, %3, %4)")
                      .arg(texto(id(compuesto)), texto(id(insumo)), cantidad, texto(unidad)));
    }

    // A sale-list row of an article.
    void listaVenta(const QString& codigo, const QString& lista, const QString& utilidad, bool conIva,
                    const QString& precio4 = QStringLiteral("0"))
    {
        base.exec(
            QStringLiteral("INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, UTILIDAD, ConIva, "
                           "PRECIO4) VALUES (%1, 'V', %2, %3, %4, %5)")
                .arg(texto(this->lista(lista)), texto(id(codigo)), utilidad, conIva ? "1" : "0", precio4));
    }

    QString columna(const QString& codigo, const QString& nombre)
    {
        return leer(QStringLiteral("SELECT %1 FROM V_MA_ARTICULOS WHERE IDARTICULO = %2")
                        .arg(nombre, texto(id(codigo))));
    }
    QString costo(const QString& codigo) { return columna(codigo, QStringLiteral("COSTO")); }

    Disposicion disposicion = Disposicion::Propia;
};

} // namespace corvina::test
