/*
 * Checks how the supplier of a price file is found and which saved configuration is then proposed.
 * The supplier comes either from matching the sheet's codes or descriptions against the article
 * table, or from the issuer named in a document's header. With the account known, a configuration
 * is chosen among that supplier's lists by source file, current list, script and date. The
 * fixture's helpers insert the rows each test needs, and the sheets are built in memory; the last
 * steps of two tests run through the assistant itself to see that it takes over the result.
 */
#include "common/ConfiguracionFixture.h"

#include "importassistant/AsistenteImportarPrecios.h"
#include "importassistant/DeteccionProveedor.h"

#include <QDir>
#include <QFile>

namespace corvina::test {
namespace {

using namespace importassistant;

// Builds a sheet of text cells with the titles as row 0, so the data begins at row 1 and the row
// count includes the titles. The width is taken from the titles alone, so give each row as many
// cells as there are titles.
HojaValores hoja(const QStringList& titulos, const std::vector<QStringList>& filas)
{
    HojaValores h;
    h.nombre = QStringLiteral("Hoja1");
    h.celdas.emplace_back(titulos.begin(), titulos.end());
    for (const QStringList& f : filas)
        h.celdas.emplace_back(f.begin(), f.end());
    h.filas = static_cast<int>(h.celdas.size());
    h.columnas = static_cast<int>(titulos.size());
    return h;
}

// Stands in for the main window and records what the assistant tells it. Loaded lists accumulate,
// so a repeated call would show up in the comparison, while a handover replaces the one before.
class Principal : public VentanaPrincipalAsistente {
public:
    QStringList cargadas;
    QStringList entregas;
    void AsignarDatosListaSilencioso(const QString& nombre) override { cargadas << nombre; }
    void PrepararSincronizacionAsistente(const QString& n, const QString& c, const QString& s) override
    {
        entregas = {n, c, s};
    }
};

class DeteccionTest : public BaseFamiliaTest {
protected:
    // The id is padded to 25 characters by FmtCodigo, and a missing bar code goes in as NULL.
    void articulo(const QString& id, const QString& cuenta, const QString& codigoProv, const QString& desc,
                  const QString& barra = QString())
    {
        base.exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CUENTAPROVEEDOR, "
                                 "CODIGOARTPROVEEDOR, CODIGOBARRA) VALUES (%1, %2, %3, %4, %5)")
                      .arg(texto(FmtCodigo(id, 25)), texto(desc), texto(cuenta), texto(codigoProv),
                           barra.isEmpty() ? QStringLiteral("NULL") : texto(barra)));
    }
    // A supplier needs two rows joined by the account code: the name with the view type 'PR' in
    // one table and the document number in the other.
    void proveedor(const QString& cuenta, const QString& nombre, const QString& documento = QString())
    {
        base.exec(
            QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TIPOVISTA) VALUES (%1, %2, 'PR')")
                .arg(texto(cuenta), texto(nombre)));
        base.exec(QStringLiteral("INSERT INTO MA_CUENTASADIC (CODIGO, NUMERO_DOCUMENTO) VALUES (%1, %2)")
                      .arg(texto(cuenta), texto(documento)));
    }
    // Placeholders are filled from the lowest number up, so the calls must stay in this order:
    // four texts, then the number for %5, then the source for %6.
    void configuracion(const QString& lista, const QString& cuenta, const QString& script,
                       const QString& fecha, int soloModificacion = 0, const QString& origen = QString())
    {
        base.exec(QStringLiteral(
                      "INSERT INTO V_TA_TREVALO (Proveedor, CuentaProveedor, PreProceso, FHACTUALIZACION, "
                      "SoloModificacion, Tabla) VALUES (%1, %2, %3, %4, %5, %6)")
                      .arg(texto(lista), texto(cuenta), texto(script), texto(fecha))
                      .arg(soloModificacion)
                      .arg(texto(origen)));
    }
};

// Forty codes point to account 100 and twelve to account 200, a lead wide enough to decide. The
// sheet writes the codes with other separators, "ab 1" for "AB-1", and still matches.
TEST_F(DeteccionTest, TheAccountWithClearlyMoreMatchesIsTheSupplier)
{
    std::vector<QStringList> filas;
    for (int i = 1; i <= 40; ++i) {
        articulo(QStringLiteral("A%1").arg(i), QStringLiteral("100"), QStringLiteral("AB-%1").arg(i),
                 QStringLiteral("Uno %1").arg(i));
        filas.push_back({QStringLiteral("ab %1").arg(i), QStringLiteral("x")});
    }
    for (int i = 1; i <= 12; ++i) {
        articulo(QStringLiteral("B%1").arg(i), QStringLiteral(" 200"), QStringLiteral("CD%1").arg(i),
                 QStringLiteral("Dos %1").arg(i));
        filas.push_back({QStringLiteral("cd.%1").arg(i), QStringLiteral("y")});
    }
    // An asterisk is no code, so this row adds a vote to neither account.
    filas.push_back({QStringLiteral("*"), QStringLiteral("z")});
    const HojaValores h = hoja({"Codigo", "Descripcion", "Precio"}, filas);
    ColumnasHoja c;
    ASSERT_TRUE(DetectarColumnas(h, c));
    const ResultadoDeteccion r = DetectarProveedorPorArticulos(h, c);
    EXPECT_TRUE(r.encontrado);
    EXPECT_EQ(r.cuenta, QStringLiteral("100"));
    EXPECT_EQ(r.cantidad, 40);
    EXPECT_EQ(TextoDeteccion(r, QStringLiteral("Uno SA")),
              QStringLiteral("Proveedor detectado: Uno SA (40 coincidencias)"));

    // One match for each account leaves no winner. The result is flagged as a tie and the text
    // asks the user to choose, instead of naming whichever account came first.
    const HojaValores empate = hoja({"Codigo", "Precio"}, {{"AB-1", "1"}, {"CD1", "1"}});
    ASSERT_TRUE(DetectarColumnas(empate, c));
    const ResultadoDeteccion t = DetectarProveedorPorArticulos(empate, c);
    EXPECT_TRUE(t.empate);
    EXPECT_EQ(TextoDeteccion(t, QString()),
              QStringLiteral("Hay mas de un proveedor posible. Seleccione uno con F5."));
}

// A number cell of more than 15 digits holds no code its author typed: it votes for no supplier,
// not even for one whose article an earlier reading stored under the number's rounded digits.
TEST_F(DeteccionTest, ANumberThatDoesNotHoldItsCodeVotesForNoSupplier)
{
    articulo(QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("12345678901234600"),
             QStringLiteral("Tornillo"));
    articulo(QStringLiteral("2"), QStringLiteral("100"), QStringLiteral("999999999999999"),
             QStringLiteral("Tuerca"));
    // The description matches neither article, so a vote can come from the code cell alone. That
    // cell is left empty here because the helper makes text cells; the loop puts a real number in
    // it.
    HojaValores h = hoja({"Codigo", "Descripcion", "Precio"}, {{"", "Clavo", "1"}});
    ColumnasHoja c;
    ASSERT_TRUE(DetectarColumnas(h, c));
    // The 17-digit number equals a stored code digit for digit and must still be refused, while 15
    // digits are the longest that count.
    for (const auto& [numero, encontrado] :
         {std::pair{12345678901234600.0, false}, {999999999999999.0, true}}) {
        SCOPED_TRACE(numero);
        h.celdas[1][0] = numero;
        const ResultadoDeteccion r = DetectarProveedorPorArticulos(h, c);
        EXPECT_EQ(r.encontrado, encontrado) << r.motivo.toStdString();
        EXPECT_EQ(r.cuenta, encontrado ? QStringLiteral("100") : QString());
    }
}

TEST_F(DeteccionTest, DescriptionsAreCountedPerAccount)
{
    // Both accounts have AZUCAR, so that word alone can't decide; the other two descriptions exist
    // just under account 300 and give it the lead.
    articulo(QStringLiteral("1"), QStringLiteral("100"), QString(), QStringLiteral("AZUCAR"));
    for (const char* d : {"AZUCAR", "LECHE D'ORO", "HARINA"})
        articulo(QString::fromLatin1(d), QStringLiteral("300"), QString(), QString::fromLatin1(d));
    // Without a code column the detection works with descriptions. They are compared regardless of
    // case, and the apostrophe must not break the query.
    const HojaValores h = hoja({"Descripcion", "Precio"},
                               {{"azucar", "1"}, {"Azucar", "1"}, {"Leche D'Oro", "1"}, {"harina", "2"}});
    ColumnasHoja c;
    ASSERT_TRUE(DetectarColumnas(h, c));
    const ResultadoDeteccion r = DetectarProveedorPorArticulos(h, c);
    EXPECT_TRUE(r.encontrado);
    EXPECT_EQ(r.cuenta, QStringLiteral("300"));

    // A sheet whose one description is unknown ends with a reason in the text, not with an
    // account.
    const HojaValores nada = hoja({"Descripcion", "Precio"}, {{"Tornillo", "1"}});
    ASSERT_TRUE(DetectarColumnas(nada, c));
    EXPECT_EQ(
        TextoDeteccion(DetectarProveedorPorArticulos(nada, c), QString()),
        QStringLiteral("No se pudo detectar el proveedor: El archivo no contiene codigos utilizables."));
}

TEST_F(DeteccionTest, TheConfigurationWithAScriptIsChosenUnlessTheCurrentListIsTheSuppliers)
{
    // Must stay in scope for the whole test, because its destructor deletes the folder and the
    // summary looks for the script on disk.
    QTemporaryDir carpeta;
    const QString script = carpeta.filePath(QStringLiteral("prepara.py"));
    // Opening for writing is enough to create the empty file; the temporary object closes it at
    // the end of the statement.
    QFile(script).open(QIODevice::WriteOnly);
    configuracion(QStringLiteral("Lista nueva"), QStringLiteral("100"), QString(),
                  QStringLiteral("2025-03-01"));
    configuracion(QStringLiteral("Lista con script"), QStringLiteral("100"), script,
                  QStringLiteral("2024-01-01"), 1);
    configuracion(QStringLiteral("Lista vieja"), QStringLiteral("100"), QString(),
                  QStringLiteral("2023-01-01"));

    // "Nueva importacion" is none of the supplier's lists, so the script decides and beats the
    // newer "Lista nueva". The remaining lists are named from newest to oldest.
    ConfiguracionElegida c =
        BuscarConfiguracionProveedor(QStringLiteral("100"), QStringLiteral("Nueva importacion"));
    EXPECT_EQ(c.lista, QStringLiteral("Lista con script"));
    EXPECT_TRUE(c.soloModificacion);
    EXPECT_EQ(c.otras, QStringLiteral("Lista nueva, Lista vieja"));
    EXPECT_EQ(ResumenConfiguracion(c.lista, c.otras),
              QStringLiteral(
                  "Configuracion: Lista con script   |   Pre-proceso: prepara.py\r\nOtras configuraciones "
                  "de este proveedor: Lista nueva, Lista vieja"));
    // The current list belongs to this supplier, found regardless of case, so it stays chosen
    // although it is the oldest and has no script.
    c = BuscarConfiguracionProveedor(QStringLiteral("100"), QStringLiteral("LISTA VIEJA"));
    EXPECT_EQ(c.lista, QStringLiteral("Lista vieja"));

    // The assistant takes the choice and tells the main window.
    Principal principal;
    AsistenteImportarPrecios a;
    a.principal = &principal;
    a.txtLista = QStringLiteral("Nueva importacion");
    a.BuscarConfiguracionProveedor(QStringLiteral("100"));
    EXPECT_EQ(a.txtLista, QStringLiteral("Lista con script"));
    EXPECT_EQ(principal.cargadas, QStringList{QStringLiteral("Lista con script")});
    // The configuration was saved with SoloModificacion 1, and the assistant turns that into the
    // block on new articles.
    EXPECT_TRUE(a.mBloquearAltas);

    // With the file gone the summary changes from the bare file name to a warning with the full
    // path, so it must look at the disk each time it is built.
    QFile::remove(script);
    EXPECT_EQ(ResumenConfiguracion(QStringLiteral("Lista con script"), QString()),
              QStringLiteral("Configuracion: Lista con script   |   Pre-proceso: NO SE ENCUENTRA ") + script);
    EXPECT_EQ(ResumenConfiguracion(QStringLiteral("Otra"), QString()),
              QStringLiteral("Configuracion: Otra   (no hay configuracion para este proveedor)"));
}

// Two lists of one supplier read two files: the one whose source is the file given is proposed,
// whatever list is current or was run last; a file of the same name saved elsewhere is taken for
// it too; a file that no list reads leaves the order as it was.
TEST_F(DeteccionTest, TheListWhoseSourceIsTheFileGivenIsProposedFirst)
{
    QTemporaryDir carpeta;
    ASSERT_TRUE(QDir(carpeta.path()).mkpath(QStringLiteral("descargas")));
    const QString precios = carpeta.filePath(QStringLiteral("precios.xls"));
    // Creates the files for real, since a link and a path with ".." can be resolved just for files
    // that exist. The source "iva.csv" is never created: a list may name a file that is absent.
    for (const QString& archivo : {precios, carpeta.filePath(QStringLiteral("descargas/PRECIOS.xls")),
                                   carpeta.filePath(QStringLiteral("otra.xls"))}) {
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The link has a name of its own, so it can be recognised only by following it to its target.
    ASSERT_TRUE(QFile::link(precios, carpeta.filePath(QStringLiteral("enlace.xls"))));
    configuracion(QStringLiteral("Lista IVA"), QStringLiteral("100"), QString(), QStringLiteral("2025-03-01"),
                  0, carpeta.filePath(QStringLiteral("iva.csv")));
    // The source is stored between double quotes, which have to be removed before the paths are
    // compared.
    configuracion(QStringLiteral("Lista Precios"), QStringLiteral("100"), QString(),
                  QStringLiteral("2024-01-01"), 1, QLatin1Char('"') + precios + QLatin1Char('"'));
    struct Caso {
        const char* archivo; // in the folder; "" none
        const char* actual;
        const char* propuesta;
        const char* otras;
    };
    // The first four cases reach the same source by its path, by a roundabout path, through the
    // link and by its name in another folder and case; each outranks the current list. With
    // "otra.xls" no source fits: a current list of the supplier wins, otherwise the newest one,
    // "Lista IVA" of 2025.
    const Caso casos[] = {
        {"precios.xls", "Lista IVA", "Lista Precios", "Lista IVA"},
        {"./descargas/../precios.xls", "", "Lista Precios", "Lista IVA"},
        {"enlace.xls", "Lista IVA", "Lista Precios", "Lista IVA"},
        {"descargas/PRECIOS.xls", "Lista IVA", "Lista Precios", "Lista IVA"},
        {"otra.xls", "Lista Precios", "Lista Precios", "Lista IVA"},
        {"otra.xls", "Nueva importacion", "Lista IVA", "Lista Precios"},
        {"", "Nueva importacion", "Lista IVA", "Lista Precios"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.archivo) + " / " + c.actual);
        // An empty name becomes an empty path, not the folder's own path, so the last case runs as
        // if no file had been given.
        const QString archivo = *c.archivo ? carpeta.filePath(QString::fromLatin1(c.archivo)) : QString();
        const ConfiguracionElegida elegida =
            BuscarConfiguracionProveedor(QStringLiteral("100"), QString::fromLatin1(c.actual), archivo);
        EXPECT_EQ(elegida.lista, QString::fromLatin1(c.propuesta));
        EXPECT_EQ(elegida.otras, QString::fromLatin1(c.otras));
        // The flag must come from the list proposed: of the two, "Lista Precios" is the one saved
        // with 1.
        EXPECT_EQ(elegida.soloModificacion, elegida.lista == QLatin1String("Lista Precios"));
    }
}

TEST_F(DeteccionTest, TheDocumentIssuerIsFoundByCuitOrName)
{
    // The number is stored with a dot and a blank and searched with dashes, so the two agree in
    // their digits alone.
    proveedor(QStringLiteral("211001"), QStringLiteral("Distribuidora Sur"), QStringLiteral("30.71234567 9"));
    proveedor(QStringLiteral("211002"), QStringLiteral("Casa O'Neill"), QString());
    CabeceraDocumento cab;
    cab.cuit = QStringLiteral("30-71234567-9");
    EXPECT_EQ(BuscarProveedorCabecera(cab), QStringLiteral("211001"));
    // A CUIT without digits can't identify anyone, so the search goes on to the name. Part of the
    // name is enough, and its apostrophe has to be escaped.
    cab.cuit = QStringLiteral("sin numero");
    cab.nombre = QStringLiteral("O'Neill");
    EXPECT_EQ(BuscarProveedorCabecera(cab), QStringLiteral("211002"));
    // In an SQL LIKE pattern a percent sign matches any text; taken that way it would return some
    // supplier, whereas here it must find none.
    cab.nombre = QStringLiteral("%");
    EXPECT_EQ(BuscarProveedorCabecera(cab), QString());

    QTemporaryDir carpeta;
    const QString ruta = carpeta.filePath(QStringLiteral("lectura.json"));
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        R"({"CAB":{"Nombre":"Otro","CUIT":"","NUMERO_CUIT":"30-71234567-9","LOCALIDAD":"Salta"},"ROWS":[]})");
    // Closing writes the buffered text to disk before the assistant opens the same path.
    f.close();
    AsistenteImportarPrecios a;
    // "CUIT" is empty, so the number has to come from "NUMERO_CUIT". The number also settles the
    // supplier although the document's name, "Otro", is unknown, and the label shows the name from
    // the accounts table. The header is enough: the empty "ROWS" does not prevent the detection.
    a.DetectarProveedorJson(ruta);
    EXPECT_EQ(a.mCuentaProveedor, QStringLiteral("211001"));
    EXPECT_EQ(a.mCab.localidad, QStringLiteral("Salta"));
    EXPECT_EQ(a.lblProveedorDetectado,
              QStringLiteral("Proveedor detectado en el documento: Distribuidora Sur"));
}

} // namespace
} // namespace corvina::test
