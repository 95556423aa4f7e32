// The undo against a model of it, on histories drawn from a seed. A history starts from a fresh family
// database or from one of the stored databases that older builds of this program left
// (tests/pricing/fixtures, with the state before and after each of their receptions), then runs, in an
// order drawn at random: this version's runs of a supplier's list, another program writing articles and
// price-list rows on a connection of its own (changing, deleting, inserting them again), customers'
// tables naming created articles, lost version triggers, version table or counter, and undos of any
// reception not undone yet, some stopped between two steps and run again.
//
// The model keeps, for each article, price-list row and draft, every write that changed it (or that
// gave it a new version) and who made it. A row should hold what was written last by something not
// undone. After each undo, a row that does not is accepted only when the undo's message names it and
// the history shows why it could not be decided: something not undone wrote it (or its article's other
// rows) after the reception, the version triggers lapsed after the reception, or a customer's table
// names it. The message may say "exactamente" only when nothing was left, and an article goes back
// together with its rows or stays with them. On a failure the seed, the history and the first rows that
// differ are printed.
//
// CORVINA_MODELO_SEMILLAS="first-last" runs those seeds as well (scripts/undo-model.sh);
// CORVINA_MODELO_COPIAS=<folder> keeps a copy of the database before each undo.

#include "platform/ado/Recordset.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/schema/FamilySchema.h"
#include "pricing/AnulacionRecepcion.h"
#include "sync/run/Sincronizacion.h"

#include "common/ConfiguracionFixture.h"
#include "data/Sesion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>

namespace corvina::test {
namespace {

// Columns that stamp who wrote a row last rather than what it holds.
bool esSello(const QString& columna)
{
    const QString c = columna.toUpper();
    return c == QLatin1String("DESDETRIGGER") || c == QLatin1String("USUARIO");
}

// One row as text: its columns "NAME=value" joined by "|".
using Fila = std::optional<QString>;

struct Estado {
    std::map<QString, QString> filas;     // key -> row text
    std::map<QString, qint64> versiones;  // key -> version (where the database keeps them)
    std::map<QString, QString> articulos; // key -> its article code
};

QString clave(const QString& tabla, const QStringList& partes)
{
    return tabla + QLatin1Char(' ') + partes.join(QLatin1Char('/'));
}

bool existeTabla(ado::Connection& c, const QString& nombre)
{
    ado::Recordset rs;
    rs.open(
        QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = '%1'").arg(nombre),
        c);
    return rs.isOpen() && !rs.eof() && rs.value(0).toInt64() > 0;
}

// The articles, price-list rows and drafts; with `etapa` >= 0, those a stored database keeps of that stage
// of how it was made (tables MODELO_A_<etapa>, MODELO_P_<etapa>, MODELO_B_<etapa>), without versions.
Estado leerEstado(ado::Connection& c, int etapa = -1)
{
    Estado e;
    std::map<qint64, qint64> versiones;
    if (etapa < 0 && existeTabla(c, QStringLiteral("CORVINA_VERSIONES"))) {
        ado::Recordset rs;
        rs.open(QStringLiteral("SELECT Fila, Version FROM CORVINA_VERSIONES"), c);
        for (; rs.isOpen() && !rs.eof(); rs.moveNext())
            versiones[rs.value(0).toInt64()] = rs.value(1).toInt64();
    }
    c.errors().clear();
    const struct {
        const char* tabla;
        const char* corta;
        int tipo;
        QStringList llave;
    } tablas[] = {
        {"V_MA_ARTICULOS", "A", 1, {QStringLiteral("IDARTICULO")}},
        {"V_MA_PRECIOS",
         "P",
         2,
         {QStringLiteral("IDARTICULO"), QStringLiteral("IDLISTA"), QStringLiteral("TIPOLISTA")}},
        {"V_MA_PRECIOS_BORRADOR",
         "B",
         3,
         {QStringLiteral("IDARTICULO"), QStringLiteral("IDLISTA"), QStringLiteral("TIPOLISTA")}},
    };
    for (const auto& t : tablas) {
        ado::Recordset rs;
        const QString tabla = etapa < 0
                                  ? QString::fromLatin1(t.tabla)
                                  : QStringLiteral("MODELO_%1_%2").arg(QLatin1String(t.corta)).arg(etapa);
        EXPECT_TRUE(rs.open(QStringLiteral("SELECT * FROM \"%1\"").arg(tabla), c))
            << t.tabla << ": " << c.errors().descriptions().toStdString();
        for (; rs.isOpen() && !rs.eof(); rs.moveNext()) {
            QStringList valores;
            std::map<QString, QString> porNombre;
            qint64 id = 0;
            for (int i = 0; i < rs.fieldCount(); ++i) {
                const ado::Field f = rs.field(i);
                const QString v = f.value.isNull() ? QStringLiteral("NULL") : TextoCampo(f.value);
                porNombre[f.name.toUpper()] = v;
                if (f.name.toUpper() == QLatin1String("ID"))
                    id = f.value.toInt64();
                if (!esSello(f.name))
                    valores << f.name.toUpper() + QLatin1Char('=') + v;
            }
            QStringList partes;
            for (const QString& l : t.llave)
                partes << porNombre[l.toUpper()];
            QString k = clave(QLatin1String(t.corta), partes);
            while (e.filas.count(k))
                k += QLatin1Char('+');
            e.filas[k] = valores.join(QLatin1Char('|'));
            e.articulos[k] = porNombre[QStringLiteral("IDARTICULO")];
            if (const auto v = versiones.find(id * 4 + t.tipo); v != versiones.end())
                e.versiones[k] = v->second;
        }
    }
    return e;
}

Fila filaDe(const Estado& e, const QString& k)
{
    const auto it = e.filas.find(k);
    return it == e.filas.end() ? Fila() : Fila(it->second);
}

QString mostrar(const Fila& f)
{
    return f ? *f : QStringLiteral("(no existe)");
}

// Who wrote: the state a history starts from, a reception (of this version or an older build), another
// program, or what an undo left (a soft write: the row may hold it or what is below it).
struct Escritor {
    QString nombre;
    int recepcion = 0; // a reception's number
    bool blando = false;
};

// The steps of a history: those of a stored database's stages come before its own, and the state it
// starts from before all.
constexpr int kPasoInicial = -100000;
constexpr int kPasoGuardado = -1000;
constexpr int kNunca = std::numeric_limits<int>::min();

struct Escritura {
    int escritor;
    Fila fila;
    int paso; // the history's step that wrote it
};

class Modelo {
public:
    int nuevoEscritor(const QString& nombre, int recepcion = 0, bool blando = false)
    {
        escritores.push_back({nombre, recepcion, blando});
        return static_cast<int>(escritores.size()) - 1;
    }
    // The writes of a step: every row whose text or version changed from `antes` to `despues`, and
    // the rows `tambien` names (those a reception of an older build copied: it wrote them, maybe with
    // the values they held).
    void registrar(int escritor, const Estado& antes, const Estado& despues, int paso,
                   const std::set<QString>& tambien = {})
    {
        std::set<QString> claves;
        for (const auto& [k, v] : antes.filas)
            claves.insert(k);
        for (const auto& [k, v] : despues.filas)
            claves.insert(k);
        for (const QString& k : claves) {
            const Fila a = filaDe(antes, k);
            const Fila d = filaDe(despues, k);
            const auto va = antes.versiones.find(k);
            const auto vd = despues.versiones.find(k);
            const bool otraVersion =
                vd != despues.versiones.end() && (va == antes.versiones.end() || va->second != vd->second);
            if (a == d && !otraVersion && !tambien.count(k))
                continue;
            auto& h = historia[k];
            if (h.empty())
                h.push_back({0, a, kPasoInicial});
            h.push_back({escritor, d, paso});
            if (const auto art = despues.articulos.find(k); art != despues.articulos.end())
                articulo[k] = art->second;
            else if (const auto art2 = antes.articulos.find(k); art2 != antes.articulos.end())
                articulo[k] = art2->second;
        }
    }
    void inicial(const Estado& e)
    {
        for (const auto& [k, v] : e.filas) {
            historia[k] = {{0, Fila(v), kPasoInicial}};
            articulo[k] = e.articulos.at(k);
        }
    }
    bool deshecho(int escritor) const { return deshechos.count(escritor) > 0; }
    // What the row may hold: the last write of something not undone, and the soft writes above it.
    std::vector<Fila> aceptables(const QString& k) const
    {
        std::vector<Fila> r;
        const auto it = historia.find(k);
        if (it == historia.end())
            return {Fila()};
        for (auto e = it->second.rbegin(); e != it->second.rend(); ++e) {
            if (deshecho(e->escritor))
                continue;
            r.push_back(e->fila);
            if (!escritores[static_cast<std::size_t>(e->escritor)].blando)
                return r;
        }
        r.push_back(Fila());
        return r;
    }
    Fila esperado(const QString& k) const { return aceptables(k).back(); }
    bool acepta(const QString& k, const Fila& f) const
    {
        const auto a = aceptables(k);
        return std::find(a.begin(), a.end(), f) != a.end();
    }
    // The last step at which `escritor` wrote row k (kNunca: never).
    int ultimoPaso(const QString& k, int escritor) const
    {
        int paso = kNunca;
        if (const auto it = historia.find(k); it != historia.end())
            for (const Escritura& e : it->second)
                if (e.escritor == escritor)
                    paso = e.paso;
        return paso;
    }
    // The row as it was just before `escritor` first wrote it.
    Fila antesDe(const QString& k, int escritor) const
    {
        if (const auto it = historia.find(k); it != historia.end())
            for (std::size_t i = 1; i < it->second.size(); ++i)
                if (it->second[i].escritor == escritor)
                    return it->second[i - 1].fila;
        return Fila();
    }
    // Something not undone (but `escritor`) wrote row k after step `desde`.
    bool escritoDespues(const QString& k, int escritor, int desde) const
    {
        if (const auto it = historia.find(k); it != historia.end())
            for (const Escritura& e : it->second)
                if (e.paso > desde && e.escritor != escritor && !deshecho(e.escritor))
                    return true;
        return false;
    }
    // The step of the first undone write to row k above what it should hold (its last write of something
    // not undone, not a soft one): the undo takes away every write from there (kNunca: none).
    int primerDeshecho(const QString& k) const
    {
        int paso = kNunca;
        if (const auto it = historia.find(k); it != historia.end())
            for (auto e = it->second.rbegin(); e != it->second.rend(); ++e) {
                if (deshecho(e->escritor))
                    paso = e->paso;
                else if (!escritores[static_cast<std::size_t>(e->escritor)].blando)
                    break;
            }
        return paso;
    }
    // Something not undone, and not what an undo left, wrote row k after step `desde`.
    bool escritoFirmeDespues(const QString& k, int desde) const
    {
        if (const auto it = historia.find(k); it != historia.end())
            for (const Escritura& e : it->second)
                if (e.paso > desde && !deshecho(e.escritor) &&
                    !escritores[static_cast<std::size_t>(e.escritor)].blando)
                    return true;
        return false;
    }
    // The rows of the article of row k (the article and its price-list rows and drafts).
    std::vector<QString> unidad(const QString& k) const
    {
        std::vector<QString> r;
        const auto a = articulo.find(k);
        if (a == articulo.end())
            return {k};
        for (const auto& [otra, codigo] : articulo)
            if (codigo.trimmed().compare(a->second.trimmed(), Qt::CaseInsensitive) == 0)
                r.push_back(otra);
        return r;
    }

    std::vector<Escritor> escritores{{QStringLiteral("estado inicial"), 0, false}};
    std::map<QString, std::vector<Escritura>> historia;
    std::map<QString, QString> articulo;
    std::set<int> deshechos;
};

// The message names an article by its code ("articulo 12", "K-1 (articulo 12, lista 7)").
bool nombrado(const QString& mensaje, const QString& codigo)
{
    const QRegularExpression re(QStringLiteral("articulo ") + QRegularExpression::escape(codigo.trimmed()) +
                                QStringLiteral("(?=[,)\\r]| \\(| y |$)"));
    return re.match(mensaje).hasMatch();
}

// The row `obtenido` holds what `esperado` holds but for ActualizaBase, which is 1.
bool soloActualizaBase(const Fila& esperado, const Fila& obtenido)
{
    if (!esperado || !obtenido)
        return false;
    const auto sinActualizaBase = [](const QString& fila, QString& valor) {
        QStringList resto;
        for (const QString& columna : fila.split(QLatin1Char('|'))) {
            if (columna.startsWith(QLatin1String("ACTUALIZABASE=")))
                valor = columna.mid(14);
            else
                resto << columna;
        }
        return resto;
    };
    QString antes;
    QString ahora;
    return sinActualizaBase(*esperado, antes) == sinActualizaBase(*obtenido, ahora) &&
           ahora == QLatin1String("1") && antes != ahora;
}

// The rows the message leaves unnamed, past its first ten of a kind ("... y 4 mas").
long masSinNombre(const QString& mensaje)
{
    long n = 0;
    static const QRegularExpression re(QStringLiteral(" y (\\d+) mas"));
    for (auto m = re.globalMatch(mensaje); m.hasNext();)
        n += m.next().captured(1).toLong();
    return n;
}

QString carpetaFixtures()
{
    return QStringLiteral(CORVINA_FIXTURES_PRECIOS);
}

QStringList fixtures()
{
    QStringList r;
    for (const QString& f :
         QDir(carpetaFixtures()).entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name))
        r << QDir(carpetaFixtures()).filePath(f);
    return r;
}

class AnulacionModeloTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(carpetaLog.isValid());
        FijarRutaLogAvisoErrorParaPruebas(carpetaLog.filePath(QStringLiteral("BXERR.LOG")));
        usuarioAnterior = gUsuarioSistema;
        gUsuarioSistema = QStringLiteral("ana");
    }
    void TearDown() override
    {
        cerrar();
        gUsuarioSistema = usuarioAnterior;
        FijarRutaLogAvisoErrorParaPruebas(QString());
        pricing::FijarFilasPorPasoAnulacion(0);
        sync::FijarFilasPorTramo(0);
    }
    void cerrar()
    {
        otro.close();
        DB_Dll& db = gDB();
        db.gCnn.close();
        db.gOpenFlag = false;
        db.gCnn.errors().clear();
    }

    // One history: true when it ended where the model says; `informe` says where it did not.
    bool historia(unsigned semilla, QString& informe);

    QString usuarioAnterior;
    QTemporaryDir carpetaLog;
    ScopedScriptedDialogs dialogos;
    Regional::ScopedLocale regional{QLocale(QLocale::Spanish, QLocale::Argentina)};
    ado::Connection otro;
};

// A history's own database and files.
struct Caso {
    std::unique_ptr<TestDatabase> base;
    QString carpeta;
    std::mt19937 azar;
    // Whether a run rewrites every column of the articles it finds ("Volver a Grabar todos los datos "):
    // drawn apart from `azar`, so a seed's history keeps its steps whichever runs do.
    std::mt19937 azarTodo;
    Modelo modelo;
    QStringList pasos;             // the history, a line a step
    QStringList fallas;            // what did not end where the model says
    std::map<QString, int> lapsos; // "A", "P", "B": the last step at which that table's versions lapsed
    QStringList nombradosCliente;  // article codes a customer's table names
    std::map<QString, long> filasCliente; // each customer's table (quoted) and the rows it holds
    int siguienteNuevo = 500;             // the next new supplier code "Q<n>"
    int paso = 0;
    int tablasCliente = 0;

    int azarEntre(int a, int b) { return std::uniform_int_distribution<int>(a, b)(azar); }
};

// The supplier's list "Bench" of the stored databases, over `carpeta`/lista.csv.
void apuntarLista(ado::Connection& c, const QString& carpeta)
{
    c.errors().clear();
    c.executeNative(QStringLiteral("UPDATE V_TA_TREVALO SET odbc = ?, Tabla = ? WHERE Proveedor = 'Bench'"),
                    {ado::Value(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"%1\";Extended "
                                               "Properties=\"text;HDR=Yes;FMT=Delimited;CharacterSet=ANSI\"")
                                    .arg(carpeta)),
                     ado::Value(carpeta + QStringLiteral("/lista.csv"))});
    EXPECT_TRUE(c.errors().empty()) << c.errors().descriptions().toStdString();
}

// A fresh database laid out as the stored ones: twelve articles of supplier 211001 loaded by the list
// "Bench" (codes P1..P12, cost 10), each on the purchase list 7 and the sale list 1.
void nuevaBase(ado::Connection& c, const QString& carpeta)
{
    const QStringList sentencias = {
        QStringLiteral(
            "INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TIPOVISTA) VALUES ('211001', 'Proveedor', "
            "'PR')"),
        QStringLiteral(
            "INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, CUENTAPROVEEDOR, CODIGOARTPROVEEDOR, "
            "COSTO, IDUNIDAD, PRESENTACION) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
            "FROM n WHERE i < 12) SELECT printf('%25d', i), 'Articulo ' || i, '211001', 'P' || i, "
            "10, '   1', 'Bench' FROM n"),
        QStringLiteral(
            "INSERT INTO V_MA_PRECIOSCAB (TIPOLISTA, IDLISTA, NOMBRE) VALUES ('C', '   7', 'Bench'), "
            "('V', '   1', 'Venta 1')"),
        QStringLiteral(
            "INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, DESCRIPCIONARTICULO, COSTO, "
            "IDUNIDAD, CUENTAPROVEEDOR, IDARTICULOPROVEEDOR, NOMBRE, DESDETRIGGER) SELECT '   7', "
            "'C', IDARTICULO, DESCRIPCION, COSTO, IDUNIDAD, CUENTAPROVEEDOR, CODIGOARTPROVEEDOR, "
            "'Bench', 0 FROM V_MA_ARTICULOS"),
        QStringLiteral(
            "INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, DESCRIPCIONARTICULO, COSTO, "
            "PRECIO1, UTILIDAD, ConIva, IDUNIDAD, NOMBRE, DESDETRIGGER) SELECT '   1', 'V', "
            "IDARTICULO, DESCRIPCION, COSTO, COSTO * 1.3, 30, 0, IDUNIDAD, 'Venta 1', 0 FROM "
            "V_MA_ARTICULOS"),
        QStringLiteral(
            "INSERT INTO V_TA_TREVALO (Proveedor, odbc, Sentencia, CuentaProveedor, Lista, Tabla, Hoja, "
            "SoloAlta, SoloModificacion, GeneraListaC, GeneraListaV, NombreCampoF1, CamposClave, "
            "PreProcesoGeneraArchivo) VALUES ('Bench', '', 'Select [CODIGO] as ART_CODIGOPROV, [DESCRIPCION] "
            "as ART_DESCRIPCION, [ABREVIADA] as ART_DESCRIPCIONABREV, [PRECIO] as ART_PRECIOPROV, [PEDIDO] "
            "as "
            "ART_PUNTOPEDIDO, [MAXIMO] as ART_PUNTOMAXIMO from [lista.csv]', '211001', '7', '', "
            "'lista.csv', 0, 0, 1, 0, 0, '', 0)"),
    };
    for (const QString& sql : sentencias) {
        c.errors().clear();
        c.executeNative(sql);
        EXPECT_TRUE(c.errors().empty())
            << sql.toStdString() << ": " << c.errors().descriptions().toStdString();
    }
    apuntarLista(c, carpeta);
}

// The stages a stored database keeps of how older builds made it (tables MODELO_*): each stage's
// articles, price-list rows and drafts, and who wrote them; read into the model, then dropped.
void etapasGuardadas(ado::Connection& c, Modelo& modelo, QStringList& pasos)
{
    if (!existeTabla(c, QStringLiteral("MODELO_ETAPAS")))
        return;
    struct Etapa {
        int numero;
        QString escritor;
        int recepcion;
    };
    std::vector<Etapa> etapas;
    {
        ado::Recordset rs;
        rs.open(QStringLiteral("SELECT Etapa, Escritor, Transmision FROM MODELO_ETAPAS ORDER BY Etapa"), c);
        for (; rs.isOpen() && !rs.eof(); rs.moveNext())
            etapas.push_back({static_cast<int>(rs.value(0).toInt64()), rs.value(1).toString(),
                              static_cast<int>(rs.value(2).toInt64())});
    }
    // The rows a reception copied before writing them.
    const auto copiadas = [&c](int n) {
        std::set<QString> r;
        ado::Recordset rs;
        rs.open(QStringLiteral(
                    "SELECT IdArticulo, IdLista, TipoLista FROM V_AV_AzeciosSnapshot WHERE Transmision = %1")
                    .arg(n),
                c);
        for (; rs.isOpen() && !rs.eof(); rs.moveNext()) {
            const QString articulo = TextoCampo(rs.value(0));
            if (rs.value(1).toString().isEmpty())
                r.insert(clave(QStringLiteral("A"), {articulo}));
            else
                r.insert(
                    clave(QStringLiteral("P"), {articulo, TextoCampo(rs.value(1)), TextoCampo(rs.value(2))}));
        }
        c.errors().clear();
        return r;
    };
    Estado antes;
    for (std::size_t i = 0; i < etapas.size(); ++i) {
        const Estado e = leerEstado(c, etapas[i].numero);
        if (i == 0)
            modelo.inicial(e);
        else
            modelo.registrar(modelo.nuevoEscritor(etapas[i].escritor, etapas[i].recepcion), antes, e,
                             kPasoGuardado + static_cast<int>(i), copiadas(etapas[i].recepcion));
        pasos << QStringLiteral("  (guardada) ") + etapas[i].escritor;
        antes = e;
    }
    ado::Recordset rs;
    rs.open(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'MODELO_%'"),
            c);
    QStringList tablas;
    for (; rs.isOpen() && !rs.eof(); rs.moveNext())
        tablas << rs.value(0).toString();
    for (const QString& t : tablas)
        c.executeNative(QStringLiteral("DROP TABLE \"%1\"").arg(t));
    c.executeNative(QStringLiteral("VACUUM"));
    c.errors().clear();
}

bool AnulacionModeloTest::historia(unsigned semilla, QString& informe)
{
    Caso caso;
    caso.azar.seed(semilla);
    caso.azarTodo.seed(semilla * 7919u + 17u);
    caso.base = std::make_unique<TestDatabase>();
    caso.carpeta = caso.base->folder();
    const QStringList guardadas = fixtures();
    const int desde = caso.azarEntre(0, static_cast<int>(guardadas.size()));
    QString origen = QStringLiteral("base nueva");
    if (desde < guardadas.size()) {
        origen = QFileInfo(guardadas.at(desde)).fileName();
        for (const char* sufijo : {"", "-wal", "-shm"})
            QFile::remove(caso.base->path() + QLatin1String(sufijo));
        if (!QFile::copy(guardadas.at(desde), caso.base->path())) {
            informe = QStringLiteral("no se pudo copiar ") + guardadas.at(desde);
            return false;
        }
        QFile(caso.base->path()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    Modelo& modelo = caso.modelo;
    QStringList& pasos = caso.pasos;
    pasos << QStringLiteral("semilla %1, desde %2").arg(semilla).arg(origen);
    if (!otro.open(caso.base->connectionString())) {
        informe = QStringLiteral("no se abrio la base: ") + otro.errors().descriptions();
        return false;
    }
    if (desde < guardadas.size()) {
        apuntarLista(otro, caso.carpeta);
        etapasGuardadas(otro, modelo, pasos);
    } else {
        nuevaBase(otro, caso.carpeta);
        modelo.inicial(leerEstado(otro));
    }
    DB_Dll& db = gDB();
    db.gCnn.close();
    db.gCnn.errors().clear();
    db.SinMensajes = true;
    db.gServidor.clear();
    db.gProveedor = QStringLiteral("SQLite");
    db.gDBName = caso.base->path();
    db.gConnString.clear();
    db.OpenServerADODB(false, 3, QString(), false, true);
    if (!db.gOpenFlag) {
        informe = QStringLiteral("el programa no abrio la base");
        return false;
    }
    gTablaConfiguracion = QStringLiteral("ta_configuracion");

    const auto fallar = [&](const QString& que) {
        caso.fallas << QStringLiteral("paso %1: ").arg(caso.paso) + que;
    };
    const auto ejecutarOtro = [&](const QString& sql) {
        QString error;
        for (const QString& sentencia : sql.split(QStringLiteral("; "))) {
            otro.errors().clear();
            otro.executeNative(sentencia);
            error += otro.errors().descriptions();
        }
        otro.errors().clear();
        return error;
    };
    // The articles of the list (its supplier's codes), as they are now.
    const auto codigosLista = [&]() {
        QStringList r;
        ado::Recordset rs;
        rs.open(
            QStringLiteral("SELECT CODIGOARTPROVEEDOR FROM V_MA_ARTICULOS WHERE CUENTAPROVEEDOR = '211001' "
                           "AND PRESENTACION = 'Bench' ORDER BY ID"),
            otro);
        for (; rs.isOpen() && !rs.eof(); rs.moveNext())
            r << rs.value(0).toString().trimmed();
        return r;
    };
    const auto elegir = [&](const QString& sql) {
        QStringList r;
        ado::Recordset rs;
        rs.open(sql, otro);
        for (; rs.isOpen() && !rs.eof(); rs.moveNext())
            r << rs.value(0).toString();
        otro.errors().clear();
        return r.isEmpty() ? QString() : r.at(caso.azarEntre(0, static_cast<int>(r.size()) - 1));
    };
    const auto cuenta = [&](const QString& tabla) {
        ado::Recordset rs;
        rs.open(QStringLiteral("SELECT COUNT(*) FROM ") + tabla, otro);
        const long n = rs.isOpen() && !rs.eof() ? static_cast<long>(rs.value(0).toInt64()) : -1;
        otro.errors().clear();
        return n;
    };
    const auto precio = [&]() { return QString::number(caso.azarEntre(11, 60)) + QStringLiteral(".5"); };
    const auto recepcionesPendientes = [&]() {
        std::vector<int> r;
        for (std::size_t i = 0; i < modelo.escritores.size(); ++i)
            if (modelo.escritores[i].recepcion > 0 && !modelo.deshecho(static_cast<int>(i)))
                r.push_back(static_cast<int>(i));
        return r;
    };

    // Runs the undo of the reception of writer `w` to its end (or, `parar` > 0, stops it after that many
    // steps) and checks it against the model.
    // Each undo's rows as its first part found them: a part that was stopped wrote already, and the undo
    // run again is checked on those rows as well.
    std::map<int, Estado> antesDeLaPrimeraParte;
    const auto anular = [&](int w, int parar) {
        const int n = modelo.escritores[static_cast<std::size_t>(w)].recepcion;
        const Estado antes = leerEstado(otro);
        antesDeLaPrimeraParte.emplace(w, antes);
        // The customers' rows as the undo finds them (another program's delete may have reached one
        // through its cascade).
        for (auto& [tabla, filas] : caso.filasCliente)
            filas = cuenta(tabla);
        // The purchase rows a copy of this reception or an earlier one took without their ActualizaBase
        // (an older build's copy, one the undo may go down to): what they held before it cannot be
        // told. A table no run of this version opened yet has no such column.
        std::set<QString> sinActualizaBase;
        {
            ado::Recordset columna;
            columna.open(
                QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('V_AV_AzeciosSnapshot') WHERE "
                               "name = 'ActualizaBase'"),
                otro);
            const bool guarda = columna.isOpen() && !columna.eof() && columna.value(0).toInt64() > 0;
            ado::Recordset rs;
            rs.open(QStringLiteral("SELECT IdArticulo, IdLista, TipoLista FROM V_AV_AzeciosSnapshot WHERE "
                                   "Transmision <= %1 AND TipoLista = 'C'%2")
                        .arg(n)
                        .arg(guarda ? QStringLiteral(" AND ActualizaBase IS NULL") : QString()),
                    otro);
            for (; rs.isOpen() && !rs.eof(); rs.moveNext())
                sinActualizaBase.insert(
                    clave(QStringLiteral("P"),
                          {TextoCampo(rs.value(0)), TextoCampo(rs.value(1)), TextoCampo(rs.value(2))}));
            otro.errors().clear();
        }
        // CORVINA_MODELO_COPIAS=<folder> keeps the database as each undo found it, to look into a failure.
        if (const QString copias = qEnvironmentVariable("CORVINA_MODELO_COPIAS"); !copias.isEmpty()) {
            const QString destino = QDir(copias).filePath(
                QStringLiteral("semilla-%1-paso-%2-anula-%3.db").arg(semilla).arg(caso.paso).arg(n));
            QFile::remove(destino);
            otro.executeNative(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            otro.errors().clear();
            QFile::copy(caso.base->path(), destino);
        }
        int vistos = 0;
        pricing::FijarFilasPorPasoAnulacion(parar > 0 ? 1 : caso.azarEntre(0, 1) * 2);
        const pricing::ResultadoAnulacion r = pricing::AnularRecepcion(
            n, QStringLiteral("COSTO"), [&](long, long) { return parar <= 0 || ++vistos < parar; });
        pricing::FijarFilasPorPasoAnulacion(0);
        if (parar > 0 && r.cancelada) {
            pasos << QStringLiteral("%1: anulacion de la recepcion %2 (%3) detenida tras %4 pasos")
                         .arg(caso.paso)
                         .arg(n)
                         .arg(modelo.escritores[static_cast<std::size_t>(w)].nombre)
                         .arg(parar);
            return;
        }
        pasos << QStringLiteral("%1: anulacion de la recepcion %2 (%3)")
                     .arg(caso.paso)
                     .arg(n)
                     .arg(modelo.escritores[static_cast<std::size_t>(w)].nombre);
        if (!r.ok) {
            fallar(QStringLiteral("la anulacion de la recepcion %1 fallo: %2").arg(n).arg(r.error));
            return;
        }
        const QString mensaje = pricing::MensajeAnulacion(n, r);
        const Estado despues = leerEstado(otro);
        modelo.deshechos.insert(w);
        const int pasoRecepcion = [&] {
            int p = kNunca;
            for (const auto& [k, h] : modelo.historia)
                for (const Escritura& e : h)
                    if (e.escritor == w)
                        p = std::max(p, e.paso);
            return p;
        }();
        std::set<QString> claves;
        for (const auto& [k, v] : antes.filas)
            claves.insert(k);
        for (const auto& [k, v] : despues.filas)
            claves.insert(k);
        for (const auto& [k, v] : antesDeLaPrimeraParte.at(w).filas)
            claves.insert(k);
        long sinNombre = masSinNombre(mensaje);
        std::set<QString> masPorArticulo;
        const bool agregadas =
            mensaje.contains(QStringLiteral("que agrego la sincronizacion a articulos que ya existian")) ||
            mensaje.contains(QStringLiteral("que agrego la sincronizacion a un articulo que ya existia"));
        QStringList difieren;
        std::set<QString> dejadas;
        for (const QString& k : claves) {
            const Fila a = filaDe(despues, k);
            if (modelo.acepta(k, a))
                continue;
            const QString codigo = modelo.articulo.count(k)
                                       ? modelo.articulo.at(k)
                                       : k.section(QLatin1Char(' '), 1).section(QLatin1Char('/'), 0, 0);
            // Why the undo could not decide the row.
            bool motivo = false;
            bool lapso = false;
            // Going back through earlier undone writes too: an article and its rows stay together when
            // something not undone wrote one of them after the first write the undo would take away
            // from this row (e.g. another program changed the article an undone reception created).
            const int primero = modelo.primerDeshecho(k);
            for (const QString& u : modelo.unidad(k)) {
                motivo = motivo || modelo.escritoDespues(u, w, modelo.ultimoPaso(u, w)) ||
                         (primero != kNunca && modelo.escritoFirmeDespues(u, primero));
                // A lapse after the reception, or after the first write the undo would take away from
                // the row (an earlier undone reception's, that a completion goes down to).
                if (const auto l = caso.lapsos.find(u.left(1)); l != caso.lapsos.end())
                    lapso = lapso || l->second > pasoRecepcion || (primero != kNunca && l->second > primero);
            }
            for (const QString& c : caso.nombradosCliente)
                motivo = motivo || c.trimmed().compare(codigo.trimmed(), Qt::CaseInsensitive) == 0;
            // A purchase row whose ActualizaBase the copy did not keep, named as such.
            if (!motivo && sinActualizaBase.count(k)) {
                const auto aceptables = modelo.aceptables(k);
                const bool soloEsa = std::any_of(aceptables.begin(), aceptables.end(),
                                                 [&a](const Fila& f) { return soloActualizaBase(f, a); });
                for (const QString& linea : mensaje.split(QStringLiteral("\r\n")))
                    motivo = motivo || (soloEsa && linea.contains(QStringLiteral("ActualizaBase en 1")) &&
                                        (nombrado(linea, codigo) ||
                                         linea.contains(QRegularExpression(QStringLiteral(" y \\d+ mas$")))));
            }
            // A price-list row the reception added to an article that was there before stays (it is
            // not removed), counted.
            const bool agregada =
                k.startsWith(QLatin1String("P ")) && agregadas && !modelo.antesDe(k, w).has_value();
            motivo = motivo || agregada;
            // A row left because the versions lapsed is not checked: never said to have changed after.
            if (!motivo && lapso) {
                motivo = true;
                for (const QString& linea : mensaje.split(QStringLiteral("\r\n")))
                    if (nombrado(linea, codigo) && linea.contains(QStringLiteral("cambiaron despues")))
                        difieren << QStringLiteral(
                                        "%1: nada la escribio despues (las versiones faltaron), y el "
                                        "mensaje dice que cambio: %2")
                                        .arg(k, linea);
            }
            // Past the first names of a kind, an article left with its rows is counted once ("y N mas").
            bool nombrada = nombrado(mensaje, codigo) || agregada || masPorArticulo.count(codigo.trimmed());
            if (!nombrada && sinNombre > 0) {
                --sinNombre;
                nombrada = true;
                masPorArticulo.insert(codigo.trimmed());
            }
            if (!nombrada || !motivo) {
                difieren << QStringLiteral("%1%2\n      esperado: %3\n      obtenido: %4\n      antes:    %5")
                                .arg(k,
                                     !nombrada ? QStringLiteral(" (dejada sin nombrarla)")
                                               : QStringLiteral(" (nombrada, pero nada la escribio despues)"),
                                     mostrar(modelo.esperado(k)), mostrar(a), mostrar(filaDe(antes, k)));
            }
            dejadas.insert(k);
        }
        // An article goes back with its rows, or stays with them.
        std::set<QString> vistas;
        for (const QString& k : claves) {
            if (vistas.count(k))
                continue;
            const auto u = modelo.unidad(k);
            bool cambio = false;
            QStringList quedaron;
            for (const QString& x : u) {
                vistas.insert(x);
                // A row someone deleted since cannot go back: the message says it no longer exists,
                // and its article goes back without it.
                if (!filaDe(antes, x) && !filaDe(despues, x))
                    continue;
                // Touched: its values changed, or only its version did (given back to an earlier write
                // that holds the same values).
                const auto va = antes.versiones.find(x);
                const auto vd = despues.versiones.find(x);
                const bool otraVersion = (va == antes.versiones.end()) != (vd == despues.versiones.end()) ||
                                         (va != antes.versiones.end() && vd != despues.versiones.end() &&
                                          va->second != vd->second);
                const bool tocada = filaDe(antes, x) != filaDe(despues, x) || otraVersion;
                cambio = cambio || tocada;
                // A price-list row the reception added to an article that was there before stays, counted.
                const bool agregada =
                    x.startsWith(QLatin1String("P ")) && agregadas && !modelo.antesDe(x, w).has_value();
                if (!tocada && !agregada && modelo.ultimoPaso(x, w) != kNunca &&
                    filaDe(despues, x) != modelo.antesDe(x, w))
                    quedaron << x;
            }
            if (cambio && !quedaron.isEmpty())
                difieren << QStringLiteral("%1: la anulacion devolvio parte del articulo y dejo %2")
                                .arg(k, quedaron.join(QStringLiteral(", ")));
        }
        // A customer's rows are never deleted by an undo (through a cascade of their references).
        for (const auto& [tabla, filas] : caso.filasCliente)
            if (const long ahora = cuenta(tabla); ahora != filas)
                difieren << QStringLiteral("la tabla del cliente %1 tenia %2 filas y tiene %3")
                                .arg(tabla)
                                .arg(filas)
                                .arg(ahora);
        if (!dejadas.empty() && mensaje.contains(QStringLiteral("exactamente")))
            difieren
                << QStringLiteral("el mensaje dice \"exactamente\" y quedan %1 filas").arg(dejadas.size());
        if (!difieren.isEmpty()) {
            if (difieren.size() > 8) {
                const auto n = difieren.size();
                difieren = difieren.mid(0, 8);
                difieren << QStringLiteral("... y %1 mas").arg(n - 8);
            }
            fallar(QStringLiteral("anulacion de la recepcion %1:\n    %2\n    mensaje: %3")
                       .arg(n)
                       .arg(difieren.join(QStringLiteral("\n    ")),
                            QString(mensaje).replace(QStringLiteral("\r\n"), QStringLiteral("\n      "))));
        }
        // What it left stays in the model as a soft write: later undos may give it back or leave it.
        if (!dejadas.empty()) {
            const int blando =
                modelo.nuevoEscritor(QStringLiteral("lo que dejo la anulacion de %1").arg(n), 0, true);
            for (const QString& k : dejadas) {
                auto& h = modelo.historia[k];
                h.push_back({blando, filaDe(despues, k), caso.paso});
            }
        }
    };

    const int pasosHistoria = caso.azarEntre(6, 12);
    for (caso.paso = 1; caso.paso <= pasosHistoria; ++caso.paso) {
        const int tipo = caso.azarEntre(0, 99);
        const Estado antes = leerEstado(otro);
        if (tipo < 30) {
            // A run of the list: some of its articles at new prices, and new articles.
            QStringList lineas{QStringLiteral("CODIGO,DESCRIPCION,ABREVIADA,PRECIO,PEDIDO,MAXIMO")};
            QStringList codigos = codigosLista();
            std::shuffle(codigos.begin(), codigos.end(), caso.azar);
            const int existentes = std::min<int>(static_cast<int>(codigos.size()), caso.azarEntre(1, 4));
            // A full rewrite gives the articles it finds a description, abbreviation and stock points of
            // its own, beside the presentation, currency and VAT rate it always writes.
            const bool todo = std::uniform_int_distribution<int>(0, 2)(caso.azarTodo) == 0;
            const QString otra = todo ? QStringLiteral(" v%1").arg(caso.paso) : QString();
            for (int i = 0; i < existentes; ++i) {
                const QString c = codigos.at(i);
                const QString numero = c.mid(1);
                lineas << QStringLiteral("%1,%2,%3,%4,%5,%6")
                              .arg(c,
                                   (c.startsWith(QLatin1Char('P')) ? QStringLiteral("Articulo ")
                                                                   : QStringLiteral("Nuevo ")) +
                                       numero + otra,
                                   QStringLiteral("Art ") + numero + otra, precio(),
                                   todo ? QString::number(caso.paso) : QStringLiteral("5"),
                                   todo ? QString::number(40 + caso.paso) : QStringLiteral("50"));
            }
            for (int i = caso.azarEntre(0, 2); i > 0; --i) {
                const int q = caso.siguienteNuevo++;
                lineas << QStringLiteral("Q%1,Nuevo %1,Nvo %1,%2,5,50").arg(q).arg(precio());
            }
            QFile csv(caso.carpeta + QStringLiteral("/lista.csv"));
            EXPECT_TRUE(csv.open(QIODevice::WriteOnly | QIODevice::Truncate));
            csv.write((lineas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
            csv.close();
            sync::FijarFilasPorTramo(caso.azarEntre(1, 3));
            sync::RegistroLista registro;
            registro.InicializarFormulario();
            registro.ChkTodo = todo;
            sync::Sincronizacion corrida(registro);
            corrida.setCarpetaReportes(caso.carpeta + QStringLiteral("/reportes"));
            sync::PedidoSincronizacion pedido;
            pedido.listas = {QStringLiteral("Bench")};
            pedido.silencioso = true;
            const sync::ResultadoSincronizacion r = corrida.CmdIniciar_Click(pedido);
            sync::FijarFilasPorTramo(0);
            pasos << QStringLiteral("%1: corrida%2, recepcion %3: %4")
                         .arg(caso.paso)
                         .arg(todo ? QStringLiteral(" (volver a grabar todos los datos)") : QString())
                         .arg(r.NroTransmision)
                         .arg(lineas.mid(1).join(QStringLiteral("; ")));
            if (!r.completa || r.NroTransmision <= 0) {
                fallar(QStringLiteral("la corrida no termino"));
                break;
            }
            modelo.registrar(
                modelo.nuevoEscritor(QStringLiteral("corrida %1").arg(r.NroTransmision), r.NroTransmision),
                antes, leerEstado(otro), caso.paso);
        } else if (tipo < 55) {
            // Another program writes.
            const int que = caso.azarEntre(0, 5);
            const QString art = elegir(QStringLiteral("SELECT IDARTICULO FROM V_MA_ARTICULOS"));
            QString sql;
            if (que == 0)
                sql = QStringLiteral("UPDATE V_MA_ARTICULOS SET COSTO = %1 WHERE IDARTICULO = '%2'")
                          .arg(precio(), art);
            else if (que == 1)
                sql = QStringLiteral("UPDATE V_MA_ARTICULOS SET PRECIO2 = %1 WHERE IDARTICULO = '%2'")
                          .arg(precio(), art);
            else if (que == 2)
                sql = QStringLiteral(
                          "UPDATE V_MA_PRECIOS SET COSTO = %1 WHERE IDARTICULO = '%2' AND TIPOLISTA = 'V'")
                          .arg(precio(), art);
            else if (que == 3)
                // A price-list row deleted and inserted again, as it was, under a new ID.
                sql = QStringLiteral(
                          "CREATE TEMP TABLE IF NOT EXISTS otra AS SELECT * FROM V_MA_PRECIOS WHERE 0; "
                          "DELETE FROM temp.otra; INSERT INTO temp.otra SELECT * FROM V_MA_PRECIOS WHERE "
                          "IDARTICULO = '%1' AND TIPOLISTA = 'C'; DELETE FROM V_MA_PRECIOS WHERE ID IN "
                          "(SELECT ID FROM temp.otra); UPDATE temp.otra SET ID = NULL; INSERT INTO "
                          "V_MA_PRECIOS SELECT * FROM temp.otra")
                          .arg(art);
            else if (que == 4)
                sql = QStringLiteral(
                          "UPDATE V_MA_PRECIOS SET ActualizaBase = 1 - IFNULL(ActualizaBase, 0) WHERE "
                          "IDARTICULO = '%1' AND TIPOLISTA = 'C'")
                          .arg(art);
            else
                sql = QStringLiteral(
                          "INSERT OR IGNORE INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, COSTO, "
                          "PRECIO1) VALUES ('  20', 'V', '%1', %2, %2)")
                          .arg(art, precio());
            const QString error = ejecutarOtro(sql);
            pasos << QStringLiteral("%1: otro programa: %2%3")
                         .arg(caso.paso)
                         .arg(sql, error.isEmpty() ? QString()
                                                   : QStringLiteral(" (error: ") + error + QLatin1Char(')'));
            modelo.registrar(modelo.nuevoEscritor(QStringLiteral("otro programa, paso %1").arg(caso.paso)),
                             antes, leerEstado(otro), caso.paso);
        } else if (tipo < 64) {
            // A customer's table (or object) names an article some reception not undone created: by its
            // code in a column of any form, or by a declared reference to it or to one of its rows.
            const QString art = elegir(QStringLiteral("SELECT IdArticulo FROM V_AV_AzeciosProvHis WHERE Tipo "
                                                      "= 'A' AND IdArticulo IN (SELECT IDARTICULO "
                                                      "FROM V_MA_ARTICULOS)"));
            if (art.isEmpty()) {
                pasos << QStringLiteral("%1: (ningun articulo dado de alta que nombrar)").arg(caso.paso);
                continue;
            }
            const QString nombres[] = {QStringLiteral("MIS ARTICULOS"), QStringLiteral("Order"),
                                       QStringLiteral("a]b"), QStringLiteral("Cod\"Art")};
            const QString tabla =
                nombres[caso.azarEntre(0, 3)] + QStringLiteral(" %1").arg(++caso.tablasCliente);
            const QString citada = QLatin1Char('"') +
                                   QString(tabla).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                                   QLatin1Char('"');
            const QString codigo = caso.azarEntre(0, 1) == 1 ? art.trimmed() : art;
            const QString valor = QLatin1Char('\'') + codigo + QLatin1Char('\'');
            QString sql;
            switch (caso.azarEntre(0, 8)) {
            case 0:
                sql = QStringLiteral(
                    "CREATE TABLE %1 (Id INTEGER PRIMARY KEY, \"Cod Art\" TEXT); INSERT INTO %1 "
                    "(\"Cod Art\") VALUES (%2)");
                break;
            case 1:
                sql = QStringLiteral("CREATE TABLE %1 (Id INTEGER PRIMARY KEY, \"Cod Art\"); INSERT INTO %1 "
                                     "(\"Cod Art\") VALUES (%2)");
                break;
            case 2:
                sql = QStringLiteral(
                    "CREATE TABLE %1 (Id INTEGER PRIMARY KEY, \"Cod Art\" VARCHAR(25)); INSERT "
                    "INTO %1 (\"Cod Art\") VALUES (%2)");
                break;
            case 3:
                sql = QStringLiteral("CREATE TABLE %1 AS SELECT trim(%2) AS \"Cod Art\"");
                break;
            case 4:
                sql = QStringLiteral(
                    "CREATE TABLE %1 (Id INTEGER PRIMARY KEY, x TEXT, \"Cod Art\" TEXT GENERATED "
                    "ALWAYS AS (trim(x))); INSERT INTO %1 (x) VALUES (%2)");
                break;
            case 5:
                sql =
                    QStringLiteral("CREATE TABLE %1 (Id INTEGER PRIMARY KEY, \"Cod Art\" CHAR(25) REFERENCES "
                                   "V_MA_ARTICULOS (IDARTICULO)); INSERT INTO %1 (\"Cod Art\") VALUES (%3)");
                break;
            case 6:
                sql =
                    QStringLiteral("CREATE TABLE %1 (Id INTEGER PRIMARY KEY, \"Cod Art\" CHAR(25) REFERENCES "
                                   "V_MA_ARTICULOS (IDARTICULO) ON DELETE CASCADE); INSERT INTO %1 (\"Cod "
                                   "Art\") VALUES (%3)");
                break;
            case 7:
                sql = QStringLiteral(
                    "CREATE TABLE %1 (Id INTEGER PRIMARY KEY, Fila INTEGER REFERENCES V_MA_PRECIOS "
                    "(ID)); INSERT INTO %1 (Fila) SELECT MIN(ID) FROM V_MA_PRECIOS WHERE "
                    "IDARTICULO = %3");
                break;
            default:
                sql = QStringLiteral(
                    "CREATE TABLE %1 (Id INTEGER PRIMARY KEY, Fila INTEGER REFERENCES V_MA_PRECIOS "
                    "(ID) ON DELETE CASCADE); INSERT INTO %1 (Fila) SELECT MIN(ID) FROM "
                    "V_MA_PRECIOS WHERE IDARTICULO = %3");
                break;
            }
            sql.replace(QStringLiteral("%1"), citada)
                .replace(QStringLiteral("%2"), valor)
                .replace(QStringLiteral("%3"), QLatin1Char('\'') + art + QLatin1Char('\''));
            const QString error = ejecutarOtro(sql);
            pasos << QStringLiteral("%1: tabla del cliente: %2%3")
                         .arg(caso.paso)
                         .arg(sql, error.isEmpty() ? QString()
                                                   : QStringLiteral(" (error: ") + error + QLatin1Char(')'));
            caso.nombradosCliente << art;
            if (error.isEmpty())
                caso.filasCliente[citada] = cuenta(citada);
        } else if (tipo < 72) {
            // The versions lapse: a trigger, the versions' table or the counter dropped by another program,
            // then another program writes an article.
            const struct {
                const char* sql;
                const char* tablas; // the rows whose versions lapse
            } cosas[] = {
                {"DROP TRIGGER IF EXISTS TR_CAMBIOS_VERSION_ARTICULO_CAMBIO", "A"},
                {"DROP TRIGGER IF EXISTS TR_CAMBIOS_VERSION_PRECIO_CAMBIO", "P"},
                {"DROP TRIGGER IF EXISTS TR_CAMBIOS_VERSION_PRECIO_ALTA", "P"},
                {"DROP TABLE IF EXISTS CORVINA_VERSIONES", "APB"},
                {"DROP TABLE IF EXISTS CORVINA_VERSION", ""},
                // The counter made again at 1, as an older program makes it.
                {"DROP TABLE IF EXISTS CORVINA_VERSION; CREATE TABLE CORVINA_VERSION (Clave INTEGER PRIMARY "
                 "KEY "
                 "CHECK (Clave = 1), Ultima INTEGER NOT NULL, Desde TEXT NOT NULL); INSERT INTO "
                 "CORVINA_VERSION "
                 "(Clave, Ultima, Desde) VALUES (1, 1, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'))",
                 ""},
            };
            const auto& cosa = cosas[caso.azarEntre(0, 5)];
            const QString error = ejecutarOtro(QString::fromLatin1(cosa.sql));
            for (const char* t = cosa.tablas; *t; ++t)
                caso.lapsos[QString(QLatin1Char(*t))] = caso.paso;
            const QString art = elegir(QStringLiteral("SELECT IDARTICULO FROM V_MA_ARTICULOS"));
            const QString sql =
                QStringLiteral("UPDATE V_MA_ARTICULOS SET PRECIO3 = %1 WHERE IDARTICULO = '%2'")
                    .arg(precio(), art);
            const QString error2 = ejecutarOtro(sql);
            pasos << QStringLiteral("%1: otro programa: %2; %3%4")
                         .arg(caso.paso)
                         .arg(QString::fromLatin1(cosa.sql), sql,
                              (error + error2).isEmpty()
                                  ? QString()
                                  : QStringLiteral(" (error: ") + error + error2 + QLatin1Char(')'));
            modelo.registrar(modelo.nuevoEscritor(QStringLiteral("otro programa, paso %1").arg(caso.paso)),
                             antes, leerEstado(otro), caso.paso);
        } else {
            // An undo of a reception not undone yet, some stopped between two steps and run again.
            const std::vector<int> pendientes = recepcionesPendientes();
            if (pendientes.empty()) {
                pasos << QStringLiteral("%1: (ninguna recepcion que anular)").arg(caso.paso);
                continue;
            }
            const int w = pendientes[static_cast<std::size_t>(
                caso.azarEntre(0, static_cast<int>(pendientes.size()) - 1))];
            if (caso.azarEntre(0, 3) == 0) {
                anular(w, caso.azarEntre(1, 3));
                if (caso.azarEntre(0, 1) == 1) {
                    const Estado a = leerEstado(otro);
                    const QString art = elegir(QStringLiteral("SELECT IDARTICULO FROM V_MA_ARTICULOS"));
                    const QString sql =
                        QStringLiteral("UPDATE V_MA_ARTICULOS SET PRECIO4 = %1 WHERE IDARTICULO = '%2'")
                            .arg(precio(), art);
                    ejecutarOtro(sql);
                    pasos << QStringLiteral("%1: otro programa: %2").arg(caso.paso).arg(sql);
                    modelo.registrar(
                        modelo.nuevoEscritor(QStringLiteral("otro programa, paso %1").arg(caso.paso)), a,
                        leerEstado(otro), caso.paso);
                }
            }
            if (!modelo.deshecho(w))
                anular(w, 0);
        }
    }

    // Every row where the model says.
    const Estado fin = leerEstado(otro);
    std::set<QString> claves;
    for (const auto& [k, v] : fin.filas)
        claves.insert(k);
    for (const auto& [k, h] : modelo.historia)
        claves.insert(k);
    QStringList finales;
    for (const QString& k : claves)
        if (!modelo.acepta(k, filaDe(fin, k)))
            finales << QStringLiteral("%1\n      esperado: %2\n      obtenido: %3")
                           .arg(k, mostrar(modelo.esperado(k)), mostrar(filaDe(fin, k)));
    if (!finales.isEmpty())
        caso.fallas << QStringLiteral("al final:\n    ") + finales.mid(0, 8).join(QStringLiteral("\n    "));
    cerrar();
    if (caso.fallas.isEmpty())
        return true;
    informe = caso.pasos.join(QLatin1Char('\n')) + QStringLiteral("\nFALLAS:\n  ") +
              caso.fallas.join(QStringLiteral("\n  "));
    return false;
}

// Seeds whose histories end where the model says (three with the counter made again at 1 by another
// program, whose writes get an old number, in one of them the very number a reception's copy holds;
// one where a reception adds a purchase row another program deleted to an article that was there
// before, and the undo leaves it).
constexpr unsigned kSemillas[] = {2,  3,  4,  6,  8,  10, 11, 13,  15,   17,   18,   22,
                                  23, 24, 25, 29, 30, 32, 78, 105, 1686, 1937, 7427, 16484};

TEST_F(AnulacionModeloTest, EveryHistoryEndsWhereTheModelSays)
{
    for (const unsigned s : kSemillas) {
        QString informe;
        EXPECT_TRUE(historia(s, informe)) << informe.toStdString();
    }
}

// Seeds whose histories start from an older build's stored database, with purchase rows whose
// ActualizaBase the older copies did not keep, undos stopped part way and completed, a price-list row
// another program deleted, undos of older receptions completed by later ones (an article one created
// among them, and this version's earlier reception undone before an older build's), and the versions'
// table or counter lost, or a trigger after an older build's reception, and an article another
// program changed after an undone reception created it, kept with its rows by a later undo; this
// version's undo going down across an older build's undone reception to this version's, an older
// build's created article under undone receptions of both, rows an older build's undo gave back
// unchecked, a completion that must keep an article with its rows, and gaps of the versions before
// a reception (between it and an earlier undone one) or on one table only; a purchase row whose
// ActualizaBase another program changed after an older build's reception, before the versions, and
// the versions' table lost before an older build's undo and a later reception; an article whose
// prices another program put back after an older build's reception, but not its cost date.
constexpr unsigned kSemillasAnteriores[] = {1,   5,   7,   9,   12,   14,   16,   19,   20,   21,    26,
                                            28,  31,  33,  34,  36,   43,   64,   80,   98,   99,    131,
                                            138, 196, 247, 268, 272,  515,  525,  572,  660,  768,   811,
                                            856, 861, 871, 989, 1233, 2803, 3212, 4201, 9630, 38607, 42255};

// In two halves, each a test of its own (they run side by side).
TEST_F(AnulacionModeloTest, HistoriesOnOlderBuildsDatabasesEndWhereTheModelSays)
{
    const std::size_t mitad = std::size(kSemillasAnteriores) / 2;
    for (std::size_t i = 0; i < mitad; ++i) {
        QString informe;
        EXPECT_TRUE(historia(kSemillasAnteriores[i], informe)) << informe.toStdString();
    }
}

TEST_F(AnulacionModeloTest, MoreHistoriesOnOlderBuildsDatabasesEndWhereTheModelSays)
{
    for (std::size_t i = std::size(kSemillasAnteriores) / 2; i < std::size(kSemillasAnteriores); ++i) {
        QString informe;
        EXPECT_TRUE(historia(kSemillasAnteriores[i], informe)) << informe.toStdString();
    }
}

// Histories of more seeds, from CORVINA_MODELO_SEMILLAS="first-last" (scripts/undo-model.sh).
TEST_F(AnulacionModeloTest, SeedsFromTheEnvironment)
{
    const QString rango = qEnvironmentVariable("CORVINA_MODELO_SEMILLAS");
    if (rango.isEmpty())
        GTEST_SKIP() << "CORVINA_MODELO_SEMILLAS no esta definida";
    const unsigned primera = rango.section(QLatin1Char('-'), 0, 0).toUInt();
    const unsigned ultima =
        rango.contains(QLatin1Char('-')) ? rango.section(QLatin1Char('-'), 1).toUInt() : primera;
    int fallidas = 0;
    for (unsigned s = primera; s <= ultima; ++s) {
        QString informe;
        if (!historia(s, informe)) {
            ++fallidas;
            ADD_FAILURE() << "SEMILLA FALLIDA " << s << "\n" << informe.toStdString();
        }
    }
    std::printf("%d de %u semillas fallaron\n", fallidas, ultima - primera + 1);
}

} // namespace
} // namespace corvina::test
