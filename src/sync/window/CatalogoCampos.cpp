/*
 * Supplies the fixed catalogue of target fields and the texts that can be chosen as their source.
 * The names of the source's own fields come from running a preview statement up to its first row;
 * listaSeleccion puts the fixed choices behind them, and CargarListaSeleccion writes the result to
 * a temporary table. That table belongs to the session of db.gCnn, so whatever shows the list has
 * to read it over the same connection.
 */
#include "sync/window/CatalogoCampos.h"

#include "data/DB_Dll.h"
#include "platform/koranet/DatabaseErrorText.h"
#include "platform/koranet/SqlLiteral.h"
#include "platform/system/Dialogs.h"

namespace corvina::sync {

const std::vector<CampoDestino>& catalogoCampos()
{
    // Built on the first call and kept until the program ends, so references to its rows stay
    // valid. The pieces are appended in grid order: 9 fixed rows, ART_PRECIO1 to 8 as rows 10 to
    // 17, 4 more up to 21, ART_FAMILIA1 to 6 as 22 to 27, and 11 last ones, which makes 38.
    static const std::vector<CampoDestino> catalogo = [] {
        std::vector<CampoDestino> c = {
            {"ART_CODIGO", "Codigo Interno del Articulo", PseudoOrigen::NumeroAutomatico},
            {"ART_CODIGOPROV", "Codigo de Articulo del Proveedor", {}},
            {"ART_DESCRIPCION", "Descripcion del articulo", {}},
            {"ART_DESCRIPCIONABREV", "Descripcion abreviada", {}},
            {"ART_RUBRO", "Descripcion del Rubro", {}},
            {"ART_PRESENTACION", "Presentacion del Articulo", PseudoOrigen::NombreProveedor},
            {"ART_PRECIOPROV", "Precio Costo Proveedor", {}},
            {"ART_LINEA", "Descripcion Linea o marca del producto", {}},
            {"ART_UNIDADMEDIDA", "Descripcion de la Unidad de Medida", {}},
        };
        for (int i = 1; i <= 8; ++i)
            c.push_back(
                {QStringLiteral("ART_PRECIO%1").arg(i), QStringLiteral("Clase de Precio %1").arg(i), {}});
        const std::vector<CampoDestino> medio = {
            {"ART_TASAIVA", "Alicuota de IVA (si no informa toma la configuracion)", {}},
            {"ART_MONEDA", "Descripcion de la Moneda a Utilizar", {}},
            {"ART_CODIGODEBARRA", "Codigo de Barra", {}},
            {"ART_UNIDADMEDIDA_CPRA", "Unidad de compra", {}},
        };
        c.insert(c.end(), medio.begin(), medio.end());
        for (int i = 1; i <= 6; ++i)
            c.push_back(
                {QStringLiteral("ART_FAMILIA%1").arg(i), QStringLiteral("Familia Niv. %1").arg(i), {}});
        const std::vector<CampoDestino> final = {
            {"ART_SEXO", "SEXO/LADO", {}},
            {"ART_TALLEDEFAULT", "TALLE/MEDIDA", {}},
            {"ART_COLORDEFAULT", "COLOR", {}},
            {"ART_CUENTACONTABLEC", "CUENTACONTABLE COMPRAS", {}},
            {"ART_CUENTACONTABLE", "CUENTACONTABLE VENTAS", {}},
            {"ART_PRECIOPOR", "EL PRECIO SE DIVIDE POR", {}},
            {"ART_UNIDAD_EQ_VENTA_COMPRA",
             "DESCRIPCION UNIDAD COMPRA - MULTIPLICA POR EQUIVALENCIA DE TABLA",
             {}},
            {"ART_PUNTOPEDIDO", "MINIMO DE STOCK", {}},
            {"ART_PUNTOMAXIMO", "MAXIMO DE STOCK", {}},
            {"ART_UTILIDAD", "PORCENTAJE UTILIDAD", {}},
            {"ART_IMPUESTOS", "IMPUESTOS INTERNOS", {}},
        };
        c.insert(c.end(), final.begin(), final.end());
        return c;
    }();
    return catalogo;
}

QStringList listaSeleccion(const QStringList& camposOrigen)
{
    // Six entries follow the source's fields, so 7 fields give 13. The blank is one space, which
    // GenerarSentencia trims and takes as a field left unassigned.
    return camposOrigen + QStringList{PseudoOrigen::NumeroAutomatico, PseudoOrigen::NombreProveedor,
                                      PseudoOrigen::NombreHoja,       PseudoOrigen::MonedaPesos,
                                      PseudoOrigen::MonedaDolares,    QStringLiteral(" ")};
}

bool camposDelOrigen(sources::SourceDatabase& origen, const QString& sqlPrevio, QStringList* campos)
{
    QStringList nombres;
    bool hayFila = false;
    const bool ok = origen.forEachRow(
        sqlPrevio, [&](const QStringList& columnas) { nombres = columnas; },
        [&](const std::vector<QVariant>&) {
            // One row is enough to know that the statement returns data; false ends the reading
            // there.
            hayFila = true;
            return false;
        });
    // Cleared whatever the outcome, so a caller that wants to keep earlier names has to hold them
    // elsewhere; true with an empty list means that no row came.
    campos->clear();
    if (ok && hayFila)
        *campos = nombres;
    return ok;
}

void CargarListaSeleccion(DB_Dll& db, const QStringList& camposOrigen)
{
    // The guarded drop has to come first: a table left by an earlier call in the same session
    // would make the CREATE fail.
    for (const QString& sql :
         {QStringLiteral("IF OBJECT_ID('tempdb..#tTemp') IS NOT NULL\r\nBEGIN \r\nDROP TABLE #tTemp \r\nEnd"),
          QStringLiteral("CREATE TABLE #tTemp ([Descripcion] [nvarchar] (100) COLLATE Latin1_General_CI_AI "
                         "NOT NULL)")}) {
        db.gCnn.errors().clear();
        db.EjecutaConsultaSQL(sql);
        if (db.gCnn.errors().count() > 0) {
            dialogs().message(explainedError(db.gCnn.errors().first()), MsgStyle::OKOnly, QString());
            db.gCnn.errors().clear();
        }
    }
    for (const QString& c : listaSeleccion(camposOrigen)) {
        db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO #TTEMP (DESCRIPCION) VALUES (") +
                              SQLValue(ado::Value(c), QStringLiteral("'")) + u')');
        // Emptied after each insert, so no error of this loop is left for later code that tests
        // errors().count().
        db.gCnn.errors().clear();
    }
}

} // namespace corvina::sync
