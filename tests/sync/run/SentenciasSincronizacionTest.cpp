#include "sync/run/SentenciasSincronizacion.h"

#include <gtest/gtest.h>

namespace corvina::test {
namespace {

using namespace corvina::sync;

const QString kOtras =
    QStringLiteral(" PRECIO1, PRECIO2, PRECIO3, PRECIO4, PRECIO5, PRECIO6, PRECIO7, PRECIO8");
const QString kOtrasSinTres =
    QStringLiteral(" PRECIO1, PRECIO2, PRECIO4, PRECIO5, PRECIO6, PRECIO7, PRECIO8");
const QString kCosto = QStringLiteral("costo");
const QString kTres = QStringLiteral("precio3");

// The SQL Server text of each per-row write, as other programs of the family and the server's plan
// cache see it; the end-to-end runs execute them on SQLite.
TEST(SentenciasSincronizacion, PerRowWritesKeepTheirServerTextWithAPlaceholderPerValue)
{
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
        {"history's sale rows", SentenciaPrecioProvListasVenta(kCosto),
         " update v_ma_precios set costo = ?,desdetrigger = 0, usuario = ? where (idarticulo = ? OR "
         "idarticulo = ? AND NOT EXISTS (SELECT 1 FROM V_MA_ARTICULOS WHERE IDARTICULO = ?)) and "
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
        {"price-list row read", SentenciaLeerFilaPrecios(false),
         "SELECT COSTO,PRECIO1,PRECIO2,PRECIO3,PRECIO4,PRECIO5,PRECIO6,PRECIO7,PRECIO8 FROM V_MA_PRECIOS "
         "WHERE TIPOLISTA = 'V' AND IDLISTA IN (?, ?) AND (IDARTICULO = ? OR IDARTICULO = ? AND NOT EXISTS "
         "(SELECT 1 FROM V_MA_ARTICULOS WHERE IDARTICULO = ?))"},
        {"price-list row insert", SentenciaInsertarFilaPrecios(true, kTres),
         "INSERT INTO V_MA_PRECIOS (IDARTICULO,DESCRIPCIONARTICULO,RUBRO,TIPO,precio3,costo,IDUNIDAD,"
         "CUENTAPROVEEDOR,IDARTICULOPROVEEDOR,POLITICAPRECIOS,DESDETRIGGER,ActualizaBase, IdMoneda, "
         "TipoLista, "
         "IDLISTA, nombre) VALUES (?,?,?,?,?,?,?,?,?,?,0,1,?,'C',?,?)"},
        {"price-list row cost", SentenciaCostoFilaPrecios(true),
         "UPDATE V_MA_PRECIOS SET COSTO = ?,DESDETRIGGER = 0, usuario = ?,ActualizaBase = 1 WHERE TIPOLISTA "
         "= 'C' AND IDLISTA IN (?, ?) AND (IDARTICULO = ? OR IDARTICULO = ? AND NOT EXISTS (SELECT 1 FROM "
         "V_MA_ARTICULOS WHERE IDARTICULO = ?))"},
        {"price-list row price", SentenciaPrecioFilaPrecios(false, QStringLiteral("PRECIO4")),
         "UPDATE V_MA_PRECIOS SET PRECIO4 = ?,DESDETRIGGER = 0, usuario = ? WHERE TIPOLISTA = 'V' AND "
         "IDLISTA IN (?, ?) AND (IDARTICULO = ? OR IDARTICULO = ? AND NOT EXISTS (SELECT 1 FROM "
         "V_MA_ARTICULOS WHERE IDARTICULO = ?))"},
        {"margin", SentenciaUtilidad(QStringLiteral("1")),
         "UPDATE V_MA_ARTICULOS SET utilidad = ?, precio1 = ?, usuario = ? WHERE IDARTICULO = ?"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(c.sql, QString::fromUtf8(c.esperado));
    }
}

} // namespace
} // namespace corvina::test
