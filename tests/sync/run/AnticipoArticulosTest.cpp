// The rows' articles looked up together, a few hundred rows at a time, on every road the list
// editor offers to match a row with its article, against each row asking the database itself: the
// database after the run is the same whatever the look-up, the length of the stretches, whether
// the database opens transactions at all, and another program's commits between stretches; and
// every statement the run sends once per row or per stretch seeks its rows through an index.

#include "sync/run/Sincronizacion.h"

#include "common/ConfiguracionFixture.h"
#include "data/CodigoDisposiciones.h"
#include "platform/ado/ErrorNumbers.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/schema/FamilySchema.h"
#include "support/ForwardingBackend.h"
#include "support/RecordingDesktopOpener.h"
#include "sync/run/CorridaPrueba.h"
#include "sync/run/PlanillaPrueba.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <tuple>

namespace corvina::test {
namespace {

using namespace corvina::sync;

// The main connection's backend: counts the statements it is given (as the database runs them),
// may refuse transactions (the road statement by statement, as on a server), and lets another
// program commit its writes right after one of the run's commits.
class BackendCaminos : public ForwardingBackend {
public:
    BackendCaminos() : ForwardingBackend(ado::makeSqliteBackend()) {}
    ado::BatchResult execute(const QString& sql, const std::vector<ado::Value>& params, int timeout,
                             ado::ErrorList& errors) override
    {
        ++sentencias[sql];
        ado::BatchResult r = ForwardingBackend::execute(sql, params, timeout, errors);
        if (const auto g = schemaGeneration(); g != generacion) {
            ++cambiosEsquema;
            generacion = g;
        }
        return r;
    }
    bool beginTransaction(ado::ErrorList& errors) override
    {
        if (!sinTransacciones)
            return ForwardingBackend::beginTransaction(errors);
        errors.add(
            ado::layerError(ado::kAdoFail, QStringLiteral("HY000"), QStringLiteral("sin transacciones")));
        return false;
    }
    bool commit(ado::ErrorList& errors) override
    {
        const bool hecho = ForwardingBackend::commit(errors);
        if (const auto it = otroPrograma.find(++commits); it != otroPrograma.end())
            it->second();
        return hecho;
    }
    std::map<QString, int> sentencias;
    // How many statements left the schema as the connection knows it changed (what was read from
    // it, translations and prepared statements, then goes).
    int cambiosEsquema = 0;
    std::optional<std::uint64_t> generacion;
    bool sinTransacciones = false;
    int commits = 0;
    std::map<int, std::function<void()>> otroPrograma;
};

// A road of the list editor: the columns the list maps and the options that take its rows there.
struct Camino {
    const char* nombre;
    const char* columnas;
    const char* cuenta;
    const char* lista;
    const char* campos; // CamposClave: "Rubro", "Marca" or ""
    bool codigoBarra;
    bool soloActualiza;
};

void PrintTo(const Camino& camino, std::ostream* os)
{
    *os << camino.nombre;
}

constexpr Camino kCaminos[] = {
    {"CuentaCodigoLista", "[CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION", "211001", "7", "",
     false, false},
    {"CuentaCodigo", "[CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION", "211001", "", "", false,
     false},
    {"CodigoSinCuenta", "[CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION", "", "7", "", false,
     false},
    {"Descripcion", "[DESCRIPCION] as ART_DESCRIPCION", "", "7", "", false, false},
    {"CuentaDescripcion", "[DESCRIPCION] as ART_DESCRIPCION", "211001", "7", "", false, false},
    {"RubroDescripcion", "[DESCRIPCION] as ART_DESCRIPCION, [RUBRO] as ART_RUBRO", "", "7", "Rubro", false,
     false},
    {"RubroCodigo", "[CODIGO] as ART_CODIGOPROV, [RUBRO] as ART_RUBRO", "211001", "7", "", false, false},
    {"TipoCodigo", "[CODIGO] as ART_CODIGOPROV, [LINEA] as ART_LINEA", "211001", "7", "Marca", false, false},
    {"CodigoPropio", "[ARTCOD] as ART_CODIGO, [DESCRIPCION] as ART_DESCRIPCION", "211001", "7", "", false,
     false},
    {"CodigoDeBarras",
     "[BARRA] as ART_CODIGODEBARRA, [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION", "211009",
     "7", "", true, false},
    {"Asociados", "[CODIGO] as ART_CODIGOPROV, [DESCRIPCION] as ART_DESCRIPCION", "211009", "7", "", false,
     false},
    {"SoloActualizaConCompras", "[CODIGO] as ART_CODIGOPROV", "211001", "7", "", false, true},
};

// How one run goes: the rows' look-up, rows per stretch (0: the run's own 25 ms), the database
// refusing transactions, another program writing between stretches, and what the run learns of
// that program's commits: from the database's record of changes, or by reading again what it read
// once (the run of a serial order: every later row sees the commit whole).
struct Via {
    const char* nombre;
    bool anticipo;
    int filasPorTramo;
    bool sinTransacciones;
    bool otroPrograma;
    bool registro = true;
};

QString sql(const QString& t)
{
    return SQLValue(ado::Value(t), QStringLiteral("'"));
}

// A family's articles and a supplier's list over them, generated from a seed: codes, accounts,
// categories and barcodes stored in either layout, codes and descriptions in other cases, two
// articles that answer one code or one description, rows repeated, new articles, prices changed and
// unchanged; and what another program writes meanwhile (articles a later row names, added, changed
// and deleted; a higher article number; a purchase-list row; and, whatever the rows' IDs, a sale row
// moved to another article, one inserted with an ID below the table's highest, an article renamed
// with its price rows, an article turned into a variant and a variant inserted with a low ID).
struct Familia {
    QStringList sentencias;
    std::vector<QStringList> filas;
    std::map<int, QStringList> otroPrograma; // after the run's commit number n
    // The articles whose sale rows the other program's updates and chosen IDs gave them (as they are
    // stored after its commit), and the parent of the variants it made that way.
    QStringList conVentaMovida;
    QString padre;
};

Familia generar(unsigned semilla)
{
    std::mt19937 azar(semilla);
    const auto uno = [&azar](int n) { return static_cast<int>(azar() % static_cast<unsigned>(n)); };
    Familia f;
    f.sentencias
        << QStringLiteral(
               "INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TIPOVISTA) VALUES ('211001', 'Uno', 'PR'), "
               "('211002', 'Dos', 'PR'), ('211009', 'Nueve', 'PR')")
        << QStringLiteral("INSERT INTO v_ta_rubros (idrubro, descripcion) VALUES ('   1', "
                          "'Ferreteria'), ('   2', 'Pintureria')")
        << QStringLiteral("INSERT INTO v_ta_tipoarticulo (idtipo, descripcion) VALUES ('   1', 'Linea A'), "
                          "('   2', 'Linea B')")
        << QStringLiteral("INSERT INTO V_MA_PRECIOSCAB (TIPOLISTA, IDLISTA, NOMBRE) VALUES ('C', '   7', "
                          "'Caminos'), ('V', '   1', 'Venta')")
        << QStringLiteral("INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR) VALUES ('DATOS', "
                          "'ProveedoresAsociados_211009', '211001,211002')");
    constexpr int kArticulos = 24;
    struct Articulo {
        QString id, cuenta, codigo, descripcion, barra;
        bool rubroUno = true;
    };
    std::vector<Articulo> articulos;
    for (int n = 1; n <= kArticulos; ++n) {
        Articulo a;
        a.id = n % 7 == 0 ? QStringLiteral("A-%1").arg(n)
               : uno(2)   ? FmtCodigo(QString::number(n), kAnchoArticulo)
                          : QString::number(n);
        a.cuenta = n % 5 == 0    ? QStringLiteral("211002")
                   : uno(3) == 0 ? CodigoAlineadoEn(QStringLiteral("211001"), kAnchoCuenta)
                                 : QStringLiteral("211001");
        a.codigo = QStringLiteral("P%1").arg(n);
        if (uno(3) == 0)
            a.codigo = CodigoAlineadoEn(a.codigo, kAnchoArticulo);
        else if (uno(4) == 0)
            a.codigo = a.codigo.toLower();
        a.descripcion = (n % 2 ? QString::fromUtf8("Artículo %1") : QStringLiteral("ARTICULO %1")).arg(n);
        a.barra = QStringLiteral("779%1").arg(n, 10, 10, QLatin1Char('0'));
        if (uno(3) == 0)
            a.barra = QStringLiteral("  ") + a.barra;
        a.rubroUno = uno(5) != 0;
        articulos.push_back(a);
    }
    // Two articles for one code of one supplier, and one for another supplier; two for one
    // description.
    articulos.push_back({QStringLiteral("B-1"), QStringLiteral("211001"), QStringLiteral("P3"),
                         QStringLiteral("Doble"), QStringLiteral("7790000000901"), true});
    articulos.push_back({QStringLiteral("B-2"), QStringLiteral("211009"), QStringLiteral("P8"),
                         articulos[4].descripcion, QStringLiteral("7790000000902"), true});
    for (std::size_t i = 0; i < articulos.size(); ++i) {
        const Articulo& a = articulos[i];
        const int costo = 10 + static_cast<int>(i);
        f.sentencias
            << QStringLiteral(
                   "INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CUENTAPROVEEDOR, "
                   "CODIGOARTPROVEEDOR, CodigoBarra, IdRUBRO, IDTIPO, PRESENTACION, COSTO, IDUNIDAD) VALUES "
                   "(%1, %2, %3, %4, %5, %6, %7, %8, %9, '   1')")
                   .arg(sql(a.id), sql(a.descripcion), sql(a.cuenta), sql(a.codigo), sql(a.barra),
                        sql(a.rubroUno ? (uno(2) ? QStringLiteral("   1") : QStringLiteral("1"))
                                       : QStringLiteral("   2")),
                        sql(uno(4) == 0 ? QStringLiteral("   2") : QStringLiteral("   1")),
                        sql(i % 9 == 8 ? QStringLiteral("Otra") : QStringLiteral("Caminos")))
                   .arg(costo);
        if (i % 11 != 10)
            f.sentencias << QStringLiteral(
                                "INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, COSTO, "
                                "CUENTAPROVEEDOR, IDARTICULOPROVEEDOR) VALUES ('   7', 'C', %1, %2, "
                                "'211001', %3)")
                                .arg(sql(a.id))
                                .arg(costo)
                                .arg(sql(i % 5 == 4 ? OtraDisposicion(a.codigo, kAnchoArticulo) : a.codigo));
        if (i % 2 == 1)
            f.sentencias << QStringLiteral("INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, COSTO, "
                                           "PRECIO1, UTILIDAD) VALUES ('   1', 'V', %1, %2, %3, 30)")
                                .arg(sql(a.id))
                                .arg(costo)
                                .arg(costo * 1.3);
    }
    // The list: each row an article's keys as a supplier writes them, or a new article.
    f.filas.push_back({QStringLiteral("CODIGO"), QStringLiteral("ARTCOD"), QStringLiteral("DESCRIPCION"),
                       QStringLiteral("BARRA"), QStringLiteral("RUBRO"), QStringLiteral("LINEA"),
                       QStringLiteral("PRECIO")});
    constexpr int kFilas = 34;
    std::size_t deLaFila3 = 0;
    for (int r = 0; r < kFilas; ++r) {
        const int precio = uno(4) == 0 ? 0 : 20 + r;
        if (r % 6 == 5 || r >= kFilas - 2) {
            // Rows near the end name what the other program adds meanwhile.
            f.filas.push_back({QStringLiteral("N%1").arg(r), QStringLiteral("N-%1").arg(r),
                               QStringLiteral("Nuevo %1").arg(r),
                               QStringLiteral("880%1").arg(r, 10, 10, QLatin1Char('0')),
                               QStringLiteral("Ferreteria"), QStringLiteral("Linea A"),
                               QString::number(precio ? precio : 5)});
            continue;
        }
        // Row 12 repeats row 3's article.
        const std::size_t i = r == 12 ? deLaFila3 : static_cast<std::size_t>(uno(int(articulos.size())));
        if (r == 3)
            deLaFila3 = i;
        const Articulo& a = articulos[i];
        QString codigo = a.codigo.trimmed();
        if (uno(3) == 0)
            codigo = codigo.toUpper();
        QString descripcion = a.descripcion;
        if (uno(3) == 0)
            descripcion = descripcion.toUpper();
        f.filas.push_back({codigo, a.id.trimmed(), descripcion, a.barra.trimmed(),
                           uno(6) == 0 ? QStringLiteral("Pintureria") : QStringLiteral("Ferreteria"),
                           QStringLiteral("Linea A"),
                           QString::number(precio ? precio : 10 + static_cast<int>(i))});
    }
    // What another program commits between the run's stretches: an article for the last row's new
    // code, description and barcode; a new cost and description for the article of a row near the
    // end; another deleted; a higher article number; a purchase-list row for a new code.
    const QStringList& ultima = f.filas.back();
    const QStringList& penultima = f.filas[f.filas.size() - 2];
    const Articulo& cambiado = articulos[3];
    f.otroPrograma[3]
        << QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CUENTAPROVEEDOR, "
                          "CODIGOARTPROVEEDOR, CodigoBarra, IdRUBRO, IDTIPO, PRESENTACION, COSTO, IDUNIDAD) "
                          "VALUES ('X-1', %1, '211001', %2, %3, '   1', '   1', 'Caminos', 3, '   1')")
               .arg(sql(ultima.at(2)), sql(ultima.at(0)), sql(ultima.at(3)))
        << QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = 77, DESCRIPCION = 'Cambiado' WHERE "
                          "IDARTICULO = %1")
               .arg(sql(cambiado.id))
        // A sale row for an article that had none, and another for the article just changed.
        << QStringLiteral(
               "INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, COSTO) VALUES ('   1', 'V', "
               "%1, 1), ('   2', 'V', %2, 1)")
               .arg(sql(articulos[2].id), sql(cambiado.id));
    f.otroPrograma[5]
        << QStringLiteral("DELETE FROM V_MA_ARTICULOS WHERE IDARTICULO = %1").arg(sql(articulos[5].id))
        << QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDUNIDAD) VALUES (%1, "
                          "'Alto', '   1')")
               .arg(sql(FmtCodigo(QStringLiteral("9000"), kAnchoArticulo)))
        << QStringLiteral(
               "INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDUNIDAD, COSTO) VALUES ('X-2', "
               "'De la lista de compras', '   1', 4)")
        << QStringLiteral("INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, COSTO, "
                          "IDARTICULOPROVEEDOR) VALUES ('   7', 'C', 'X-2', 4, %1)")
               .arg(sql(penultima.at(0)));
    // Whatever the rows' IDs: a sale row moved from one article to another that had none, a sale row
    // inserted with an ID below the table's highest, an article renamed with its price rows, an
    // article turned into a variant and a variant inserted with a low ID, both of an article a later
    // row gives a new price. Rows 24 to 27 name them.
    const Articulo& deVenta = articulos[1];
    const Articulo& movida = articulos[6];
    const Articulo& conId = articulos[18];
    const Articulo& renombrado = articulos[11];
    const Articulo& padre = articulos[12];
    const Articulo& hechoVariante = articulos[16];
    const QString nuevoCodigo = QStringLiteral("R-12");
    f.padre = padre.id;
    f.conVentaMovida = {movida.id, conId.id, nuevoCodigo};
    f.otroPrograma[3]
        << QStringLiteral("UPDATE V_MA_PRECIOS SET IDARTICULO = %1 WHERE TIPOLISTA = 'V' AND IDARTICULO = %2")
               .arg(sql(movida.id), sql(deVenta.id))
        << QStringLiteral(
               "INSERT INTO V_MA_PRECIOS (ID, IDLISTA, TIPOLISTA, IDARTICULO, COSTO) SELECT MIN(ID) "
               "- 1, '   1', 'V', %1, 1 FROM V_MA_PRECIOS")
               .arg(sql(conId.id))
        << QStringLiteral("UPDATE V_MA_ARTICULOS SET IDARTICULO = %1 WHERE IDARTICULO = %2")
               .arg(sql(nuevoCodigo), sql(renombrado.id))
        << QStringLiteral("UPDATE V_MA_PRECIOS SET IDARTICULO = %1 WHERE IDARTICULO = %2")
               .arg(sql(nuevoCodigo), sql(renombrado.id))
        << QStringLiteral(
               "UPDATE V_MA_ARTICULOS SET IDARTICULO = %1, TalleDefault = 'M' WHERE IDARTICULO = %2")
               .arg(sql(padre.id.trimmed() + QStringLiteral("|M|40|ROJO")), sql(hechoVariante.id))
        << QStringLiteral("INSERT INTO V_MA_ARTICULOS (ID, IDARTICULO, DESCRIPCION, IDUNIDAD, TalleDefault, "
                          "COSTO) SELECT MIN(ID) - 1, %1, 'Variante', '   1', 'L', 1 FROM V_MA_ARTICULOS")
               .arg(sql(padre.id.trimmed() + QStringLiteral("|L|42|AZUL")));
    for (const auto& [r, a, precio] : {std::tuple{24, &padre, 240}, std::tuple{25, &movida, 210},
                                       std::tuple{26, &conId, 260}, std::tuple{27, &renombrado, 270}})
        f.filas[static_cast<std::size_t>(r) + 1] = {a->codigo.trimmed(),
                                                    a->id.trimmed(),
                                                    a->descripcion,
                                                    a->barra.trimmed(),
                                                    QStringLiteral("Ferreteria"),
                                                    QStringLiteral("Linea A"),
                                                    QString::number(precio)};
    // Rows near the end that name the changed and the deleted article.
    QStringList& antesDeUltima = f.filas[f.filas.size() - 3];
    antesDeUltima = {cambiado.codigo.trimmed(), cambiado.id.trimmed(),        QStringLiteral("Cambiado"),
                     cambiado.barra.trimmed(),  QStringLiteral("Ferreteria"), QStringLiteral("Linea A"),
                     QStringLiteral("66")};
    QStringList& borrada = f.filas[f.filas.size() - 4];
    borrada = {articulos[5].codigo.trimmed(), articulos[5].id.trimmed(),    articulos[5].descripcion,
               articulos[5].barra.trimmed(),  QStringLiteral("Ferreteria"), QStringLiteral("Linea A"),
               QStringLiteral("55")};
    return f;
}

// The plans of the statements a run sent three times at least (once per row or per stretch), asked
// on the run's own connection (its temporary tables are its own): those that scan a table.
struct Planes {
    // What the names a plan gives stand for: each alias its table ("TEMP...." for a temporary one),
    // or "(SUBQUERY)", in capitals.
    static QHash<QString, QString> tablasDe(const QString& sql)
    {
        static const QRegularExpression tabla(
            QStringLiteral("\\b(?:FROM|JOIN)\\s+((?:temp\\.)?\"?[#\\w]+\"?)(?:\\s+(?:AS\\s+)?(\\w+))?"),
            QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression derivada(QStringLiteral("\\)\\s+(?:AS\\s+)?(\\w+)"),
                                                 QRegularExpression::CaseInsensitiveOption);
        static const QStringList palabras{
            QStringLiteral("WHERE"), QStringLiteral("JOIN"),  QStringLiteral("ON"),
            QStringLiteral("LEFT"),  QStringLiteral("INNER"), QStringLiteral("UNION"),
            QStringLiteral("ORDER"), QStringLiteral("GROUP"), QStringLiteral("LIMIT"),
            QStringLiteral("AND"),   QStringLiteral("OR"),    QStringLiteral("SELECT")};
        QHash<QString, QString> r;
        for (auto it = tabla.globalMatch(sql); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString nombre = m.captured(1).remove(QLatin1Char('"')).toUpper();
            r.insert(nombre, nombre);
            if (const QString alias = m.captured(2).toUpper(); !alias.isEmpty() && !palabras.contains(alias))
                r.insert(alias, nombre);
        }
        for (auto it = derivada.globalMatch(sql); it.hasNext();)
            if (const QString alias = it.next().captured(1).toUpper(); !palabras.contains(alias))
                r.insert(alias, QStringLiteral("(SUBQUERY)"));
        return r;
    }
    QStringList sinIndice;
    int vistas = 0;
    void revisar(const std::map<QString, int>& sentencias, ado::Connection& cn)
    {
        for (const auto& [sql, veces] : sentencias) {
            const QString inicio = sql.trimmed().left(6).toUpper();
            if (veces < 3 || (inicio != QLatin1String("SELECT") && inicio != QLatin1String("UPDATE") &&
                              inicio != QLatin1String("DELETE") && inicio != QLatin1String("INSERT")))
                continue;
            // The articles on sale lists, read once per list and price list, a page at a time.
            if (sql.startsWith(QLatin1String(
                    "SELECT IDARTICULO FROM V_MA_PRECIOS WHERE IDLISTA = ? AND TIPOLISTA = 'V'")))
                continue;
            ++vistas;
            const ado::ErrorList antes = cn.errors();
            const ado::BatchResult plan = cn.executeNative(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
            if (!plan.rows) {
                sinIndice << sql + QStringLiteral("\n    (sin plan: ") + cn.errors().descriptions() +
                                 QLatin1Char(')');
                cn.errors().restore(antes);
                continue;
            }
            const QHash<QString, QString> nombres = tablasDe(sql);
            for (const std::vector<ado::Value>& fila : plan.rows->rows) {
                const QString paso = fila.back().toString();
                // A seek by a price list and its type alone reads the whole list.
                if (paso.endsWith(QLatin1String("(IDLISTA=? AND TIPOLISTA=?)"))) {
                    sinIndice << QString::number(veces) + QStringLiteral(" veces: ") + sql +
                                     QStringLiteral("\n    ") + paso;
                    continue;
                }
                if (!paso.startsWith(QLatin1String("SCAN ")) || paso.contains(QLatin1String("CONSTANT ROW")))
                    continue;
                // The stretch's own waiting rows (temporary tables) and subqueries' rows are read whole.
                const QString leida = paso.section(QLatin1Char(' '), 1, 1).toUpper();
                const QString tabla = nombres.value(leida, leida);
                if (tabla.startsWith(QLatin1String("(SUBQUERY")) || tabla.startsWith(QLatin1String("TEMP.")))
                    continue;
                sinIndice << QString::number(veces) + QStringLiteral(" veces: ") + sql +
                                 QStringLiteral("\n    ") + paso;
            }
        }
    }
};

class AnticipoArticulosTest : public BaseFamiliaTest {
protected:
    void SetUp() override
    {
        BaseFamiliaTest::SetUp();
        usuarioAnterior = gUsuarioSistema;
        gUsuarioSistema = QStringLiteral("ana");
    }
    void TearDown() override
    {
        FijarFilasPorTramo(0);
        gDB().gCnn.setBackend(nullptr);
        gUsuarioSistema = usuarioAnterior;
        BaseFamiliaTest::TearDown();
    }

    // One run of the road's list over a fresh database of the seed's family, as `via` says: what
    // the database holds after it, every code as stored, and the run's counts. `backend` keeps the
    // statements it was given.
    QStringList correr(const Camino& camino, unsigned semilla, const Via& via, Planes* planes = nullptr,
                       std::map<QString, int>* enviadas = nullptr, int* cambiosEsquema = nullptr,
                       int* commits = nullptr)
    {
        // Only the last run's database and files are looked at after it: a test of many runs holds
        // one run's at a time.
        bases.clear();
        carpetas.clear();
        bases.push_back(std::make_unique<TestDatabase>());
        TestDatabase& db = *bases.back();
        const Familia familia = generar(semilla);
        for (const QString& s : familia.sentencias)
            db.exec(s);
        QTemporaryDir& carpeta = *carpetas.emplace_back(std::make_unique<QTemporaryDir>());
        escribirCsv(carpeta.filePath(QStringLiteral("caminos.csv")), familia.filas);
        db.exec(
            QStringLiteral(
                "INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, CuentaProveedor, Lista, Tabla, Hoja, "
                "SoloAlta, SoloModificacion, GeneraListaC, GeneraListaV, NombreCampoF1, CamposClave, "
                "PreProcesoGeneraArchivo) VALUES ('Caminos', %1, %2, %3, %4, %5, 'caminos.csv', 0, %6, %7, "
                "1, "
                "0, %8, 0)")
                .arg(sql(conexionCsv(carpeta.path())),
                     sql(QStringLiteral("Select ") + QLatin1String(camino.columnas) +
                         QStringLiteral(", [PRECIO] as ART_PRECIOPROV from [caminos.csv]")),
                     sql(QString::fromLatin1(camino.cuenta)), sql(QString::fromLatin1(camino.lista)),
                     sql(carpeta.filePath(QStringLiteral("caminos.csv"))))
                .arg(camino.soloActualiza ? 1 : 0)
                .arg(*camino.lista ? 1 : 0)
                .arg(sql(QString::fromLatin1(camino.campos))));
        if (camino.codigoBarra)
            db.exec(QStringLiteral("INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR) VALUES ('DATOS', "
                                   "'ClaveCodigoBarra', 'SI')"));
        auto propio = std::make_unique<BackendCaminos>();
        BackendCaminos& b = *propio;
        b.sinTransacciones = via.sinTransacciones;
        if (via.otroPrograma)
            for (const auto& [commit, sentencias] : familia.otroPrograma)
                b.otroPrograma[commit] = [&db, sentencias] {
                    for (const QString& s : sentencias)
                        db.exec(s);
                };
        // For the plans: the other program commits after most of the run's commits, so that what
        // the run reads again after each is seen three times at least.
        for (int commit = 6; planes && via.otroPrograma && commit <= 16; ++commit)
            b.otroPrograma[commit] = [&db, commit] {
                db.exec(
                    QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDUNIDAD) VALUES "
                                   "('Y-%1|U|M|-', 'Variante de otro', '   1')")
                        .arg(commit));
                db.exec(
                    QStringLiteral("INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, COSTO) VALUES "
                                   "('   1', 'V', 'Y-%1|U|M|-', 1)")
                        .arg(commit));
            };
        gDB().SinMensajes = true;
        gDB().gCnn.setBackend(std::move(propio));
        gDB().OpenServerADODB(false, 3, db.connectionString());
        EXPECT_TRUE(gDB().gOpenFlag);
        FijarFilasPorTramo(via.filasPorTramo);
        const ResultadoSincronizacion r =
            correrLista(QStringLiteral("Caminos"), carpeta.filePath(QStringLiteral("reportes")), true, {},
                        [&via](Sincronizacion& run) {
                            run.setAnticipo(via.anticipo);
                            run.setRegistroCambios(via.registro);
                            // Looked up together, the articles with sale rows are read at once too.
                            if (via.anticipo)
                                run.setFilasVentaPorFila(1);
                        });
        FijarFilasPorTramo(0);
        QStringList estado;
        if (r.listas.size() == 1) {
            const ContadoresLista& c = r.listas[0].contadores;
            estado << QStringLiteral("contadores %1 %2 %3 %4")
                          .arg(c.Altas)
                          .arg(c.Actualizados)
                          .arg(c.SinCambios)
                          .arg(c.Errores);
        } else {
            estado << QStringLiteral("sin lista");
        }
        const struct {
            const char* nombre;
            const char* sql;
        } tablas[] = {
            {"articulo", "SELECT IDARTICULO, DESCRIPCION, PRESENTACION, IDTIPO, IdRUBRO, CodigoBarra, "
                         "CUENTAPROVEEDOR, CODIGOARTPROVEEDOR, COSTO, PRECIO1, UTILIDAD FROM V_MA_ARTICULOS"},
            {"precio", "SELECT IDLISTA, TIPOLISTA, IDARTICULO, COSTO, PRECIO1, IDARTICULOPROVEEDOR, "
                       "CUENTAPROVEEDOR, DESCRIPCIONARTICULO FROM V_MA_PRECIOS"},
            {"historia",
             "SELECT Tipo, IdArticulo, PrecioProv, PrecioProvAnt, Transmision FROM V_AV_AzeciosProvHis"},
            {"copia",
             "SELECT Transmision, IdArticulo, IdLista, TipoLista, Costo, Precio1 FROM V_AV_AzeciosSnapshot"},
        };
        for (const auto& t : tablas) {
            ado::Recordset rs;
            EXPECT_TRUE(rs.open(QString::fromLatin1(t.sql), db.connection())) << t.sql;
            for (; rs.isOpen() && !rs.eof(); rs.moveNext()) {
                QStringList v;
                for (int i = 0; i < rs.fieldCount(); ++i)
                    v << (rs.value(i).isNull()
                              ? QStringLiteral("NULL")
                              : QLatin1Char('[') + TextoCampo(rs.value(i)) + QLatin1Char(']'));
                estado << QLatin1String(t.nombre) + QLatin1Char(' ') + v.join(QLatin1Char('|'));
            }
        }
        std::sort(estado.begin() + 1, estado.end());
        if (planes)
            planes->revisar(b.sentencias, gDB().gCnn);
        if (enviadas)
            *enviadas = b.sentencias;
        if (cambiosEsquema)
            *cambiosEsquema = b.cambiosEsquema;
        if (commits)
            *commits = b.commits;
        gDB().gCnn.setBackend(nullptr);
        return estado;
    }

    static void comparar(const QStringList& esperado, const QStringList& obtenido, const char* que)
    {
        compararLineas(esperado, obtenido, que);
    }

    QString usuarioAnterior;
    RecordingDesktopOpener escritorio; // opens nothing
    std::vector<std::unique_ptr<TestDatabase>> bases;
    std::vector<std::unique_ptr<QTemporaryDir>> carpetas;
};

class CaminoTest : public AnticipoArticulosTest, public ::testing::WithParamInterface<Camino> {};

// Every road, over generated families: the rows' look-up, stretches of one row, of five and of the
// run's own length, and a database that opens no transaction all leave what rows that each ask the
// database leave; with another program committing between stretches too.
TEST_P(CaminoTest, TheDatabaseAfterTheRunDoesNotDependOnTheLookUpTheStretchesOrAnotherProgramsCommits)
{
    const Camino& camino = GetParam();
    for (const unsigned semilla : {1u, 2u, 3u}) {
        SCOPED_TRACE(testing::Message() << camino.nombre << " semilla " << semilla);
        const QStringList cadaFila = correr(camino, semilla, {"cada fila", false, 5, false, false});
        ASSERT_EQ(cadaFila.value(0).left(10), QStringLiteral("contadores"));
        for (const Via& via : {Via{"anticipo, tramos de 5", true, 5, false, false},
                               Via{"anticipo, tramos de 1", true, 1, false, false},
                               Via{"anticipo, tramos propios", true, 0, false, false},
                               Via{"sin transacciones", true, 0, true, false}})
            comparar(cadaFila, correr(camino, semilla, via), via.nombre);
        // Another program writes between stretches: what the later rows find is what it left, as
        // in the serial order where the rows after its commit read everything again.
        for (const int tramo : {5, 1}) {
            SCOPED_TRACE(testing::Message() << "tramos de " << tramo);
            const QStringList serie =
                correr(camino, semilla, {"cada fila, sin registro", false, tramo, false, true, false});
            EXPECT_NE(serie, cadaFila);
            comparar(serie, correr(camino, semilla, {"cada fila, otro programa", false, tramo, false, true}),
                     "cada fila, otro programa");
            comparar(serie, correr(camino, semilla, {"anticipo, otro programa", true, tramo, false, true}),
                     "anticipo, otro programa");
        }
    }
}

// What the serial order leaves, value by value: after another program moved a sale row to an
// article by an update, inserted one with an ID below the table's highest, or renamed an article
// with its price rows, the later row that gives that article a new price gives it to the sale row
// too; the article it turned into a variant, and the variant it inserted with a low ID, take their
// parent's new cost. Whatever the look-up and the stretches; a run that reads everything again
// does the same.
TEST_F(AnticipoArticulosTest, WhatAnotherProgramUpdatesOrInsertsWithChosenIdsReachesTheLaterRows)
{
    const Familia familia = generar(1);
    const QString padre = familia.padre.trimmed();
    for (const Via& via : {Via{"anticipo, tramos de 1", true, 1, false, true},
                           Via{"anticipo, tramos de 5", true, 5, false, true},
                           Via{"cada fila, tramos de 5", false, 5, false, true},
                           Via{"cada fila, sin registro", false, 5, false, true, false}}) {
        SCOPED_TRACE(via.nombre);
        correr(kCaminos[0], 1, via);
        TestDatabase& db = *bases.back();
        for (const auto& [codigo, costo] :
             {std::pair{familia.conVentaMovida.at(0), 210}, std::pair{familia.conVentaMovida.at(1), 260},
              std::pair{familia.conVentaMovida.at(2), 270}}) {
            SCOPED_TRACE(codigo.toStdString());
            EXPECT_EQ(db.count(QStringLiteral("V_MA_ARTICULOS"),
                               QStringLiteral("IDARTICULO = %1 AND COSTO = %2").arg(sql(codigo)).arg(costo)),
                      1);
            EXPECT_EQ(db.count(QStringLiteral("V_MA_PRECIOS"),
                               QStringLiteral(
                                   "IDLISTA = '   1' AND TIPOLISTA = 'V' AND IDARTICULO = %1 AND COSTO = %2")
                                   .arg(sql(codigo))
                                   .arg(costo)),
                      1);
        }
        EXPECT_EQ(db.count(QStringLiteral("V_MA_ARTICULOS"),
                           QStringLiteral("LTRIM(IDARTICULO) LIKE %1 AND COSTO = 240")
                               .arg(sql(padre + QStringLiteral("|%")))),
                  2);
    }
}

// Every statement a run sends once per row or once per stretch (in stretches of three rows: three
// times at least), on every road (its rows looked up together, or each asking the database), with
// another program committing between stretches: SQLite's plan of each seeks its rows through an
// index, and scans no table.
TEST_P(CaminoTest, EveryStatementTheRunRepeatsSeeksThroughAnIndex)
{
    Planes planes;
    for (const Via& via : {Via{"anticipo", true, 3, false, true}, Via{"cada fila", false, 3, false, true}})
        correr(GetParam(), 2, via, &planes);
    EXPECT_GT(planes.vistas, 10);
    EXPECT_TRUE(planes.sinIndice.isEmpty()) << planes.sinIndice.join(QStringLiteral("\n\n")).toStdString();
}

// The highest article number is read once in a run whose stretches of one row each create new
// articles, however many it creates: the numbers another program's commits give articles meanwhile
// (a higher one among them) come from the record of changes, and the run's next numbers follow
// them, as the differential test shows. Without the record, a stretch that follows another
// program's commit reads it again (two commits here). Nor is the schema read again at every
// stretch, where the run makes sure of its work tables: the run changes it as often as a run of
// one stretch does.
TEST_F(AnticipoArticulosTest,
       TheHighestNumberAndTheSchemaAreReadOnceAndAnotherProgramsNumbersComeFromTheRecord)
{
    const Camino& camino = kCaminos[0];
    int cambiosUnTramo = 0;
    int commitsUnTramo = 0;
    correr(camino, 1, Via{"un tramo", true, 100000, false, false}, nullptr, nullptr, &cambiosUnTramo,
           &commitsUnTramo);
    for (const Via& via : {Via{"anticipo", true, 1, false, false}, Via{"cada fila", false, 1, false, false},
                           Via{"anticipo, otro programa", true, 1, false, true},
                           Via{"cada fila, otro programa", false, 1, false, true},
                           Via{"cada fila, otro programa, sin registro", false, 1, false, true, false}}) {
        SCOPED_TRACE(via.nombre);
        std::map<QString, int> enviadas;
        int cambiosEsquema = 0;
        int commits = 0;
        const QStringList estado = correr(camino, 1, via, nullptr, &enviadas, &cambiosEsquema, &commits);
        EXPECT_GT(commits, commitsUnTramo + 20);
        EXPECT_EQ(cambiosEsquema, cambiosUnTramo) << commits << " commits";
        const QStringList contadores = estado.value(0).split(QLatin1Char(' '));
        ASSERT_EQ(contadores.size(), 5);
        EXPECT_GE(contadores.at(1).toInt(), 5) << "altas";
        int lecturas = 0;
        for (const auto& [sql, veces] : enviadas)
            if (sql.contains(QLatin1String("SELECT MAX(Mayor) FROM")))
                lecturas += veces;
        if (via.registro) {
            EXPECT_EQ(lecturas, 1);
        } else {
            EXPECT_GE(lecturas, 1);
            EXPECT_LE(lecturas, 3);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Caminos, CaminoTest, ::testing::ValuesIn(kCaminos),
                         [](const ::testing::TestParamInfo<Camino>& info) {
                             return std::string(info.param.nombre);
                         });

} // namespace
} // namespace corvina::test
