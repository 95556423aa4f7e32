#pragma once
// The article columns the row steps read, in the order the run's look-ups fetch them: fetching
// only these, not the article's whole row, is most of a look-up's cost saved.

#include <QString>
#include <QStringList>

#include <array>
#include <string_view>
#include <vector>

namespace ado {
class Recordset;
struct ColumnInfo;
} // namespace ado

namespace corvina::sync {

// Every column the row steps read (a column left out here would read as empty), and those the
// look-ups compare.
inline constexpr std::array<std::string_view, 27> kNombresArticulo{
    "IDARTICULO",      "IDUNIDAD",       "UD_CPRA",   "IMPUESTOS",       "POLITICAPRECIOS",
    "DESCRIPCION",     "IDRUBRO",        "IDTIPO",    "CUENTAPROVEEDOR", "CODIGOARTPROVEEDOR",
    "DESCRIPABREV",    "CODIGOBARRA",    "IDFAMILIA", "TALLEDEFAULT",    "COLORDEFAULT",
    "CUENTACONTABLEC", "CUENTACONTABLE", "COSTO",     "PRECIO1",         "PRECIO2",
    "PRECIO3",         "PRECIO4",        "PRECIO5",   "PRECIO6",         "PRECIO7",
    "PRECIO8",         "PRESENTACION"};

// The columns by their position in kNombresArticulo.
enum ColumnaArticulo : int {
    cIdArticulo = 0,
    cIdUnidad = 1,
    cUdCpra = 2,
    cImpuestos = 3,
    cPoliticaPrecios = 4,
    cDescripcion = 5,
    cIdRubro = 6,
    cIdTipo = 7,
    cCuentaProveedor = 8,
    cCodigoArtProveedor = 9,
    cDescripAbrev = 10,
    cCodigoBarra = 11,
    cIdFamilia = 12,
    cTalleDefault = 13,
    cColorDefault = 14,
    cCuentaContableC = 15,
    cCuentaContable = 16,
    cPrecio1 = 18,
    cPresentacion = 26,
};
static_assert(
    kNombresArticulo[cIdArticulo] == "IDARTICULO" && kNombresArticulo[cIdUnidad] == "IDUNIDAD" &&
    kNombresArticulo[cUdCpra] == "UD_CPRA" && kNombresArticulo[cImpuestos] == "IMPUESTOS" &&
    kNombresArticulo[cPoliticaPrecios] == "POLITICAPRECIOS" &&
    kNombresArticulo[cDescripcion] == "DESCRIPCION" && kNombresArticulo[cIdRubro] == "IDRUBRO" &&
    kNombresArticulo[cIdTipo] == "IDTIPO" && kNombresArticulo[cCuentaProveedor] == "CUENTAPROVEEDOR" &&
    kNombresArticulo[cCodigoArtProveedor] == "CODIGOARTPROVEEDOR" &&
    kNombresArticulo[cDescripAbrev] == "DESCRIPABREV" && kNombresArticulo[cCodigoBarra] == "CODIGOBARRA" &&
    kNombresArticulo[cIdFamilia] == "IDFAMILIA" && kNombresArticulo[cTalleDefault] == "TALLEDEFAULT" &&
    kNombresArticulo[cColorDefault] == "COLORDEFAULT" &&
    kNombresArticulo[cCuentaContableC] == "CUENTACONTABLEC" &&
    kNombresArticulo[cCuentaContable] == "CUENTACONTABLE" && kNombresArticulo[cPrecio1] == "PRECIO1" &&
    kNombresArticulo[cPrecio1 + 7] == "PRECIO8" && kNombresArticulo[cPresentacion] == "PRESENTACION");

// "SELECT <the columns> FROM V_MA_ARTICULOS".
const QString& SentenciaColumnasArticulo();

// The column names, as QStrings.
const QStringList& NombresColumnasArticulo();

// Whether a result has kNombresArticulo's columns, in its order, with its names without regard to
// case (the database gives the names as the table spells them): any name then finds in it the
// position it finds among kNombresArticulo's names.
bool ConColumnasArticulo(const std::vector<ado::ColumnInfo>& columnas);
bool ConColumnasArticulo(const ado::Recordset& rs);

} // namespace corvina::sync
