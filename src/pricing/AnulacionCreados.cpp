#include "pricing/AnulacionInterna.h"

#include "data/CodigoDisposiciones.h"
#include "platform/ado/SqliteFunctions.h"
#include "platform/koranet/KoraUtil.h"
#include "platform/schema/FamilySchema.h"
#include "pricing/RecepcionesPrecios.h"

#include <QRegularExpression>

#include <array>
#include <string_view>

// A created article goes (with its price-list rows and drafts) only while it and every row of it
// hold what its reception left in them, and while no row of any table that names an article names
// it. Those tables are the database's own: in the family's tables, every text column declared as
// long as the article's code, but in the article's own tables (its price-list rows and drafts go
// with it), the price histories and this program's records, and the code of another kind of thing
// (a column that alone is its table's key); in any other table (a customer's own), every column,
// whatever its declared type (or none), generated or made by a SELECT, and every declared reference
// to the article's table or to its price-list rows and drafts (through the row it refers to). A code
// is found in every form a column may hold it: as the article holds it, trimmed, left-aligned with
// trailing blanks, right-aligned in any width, or as the number its digits make. So the deletion
// never meets a customer's reference: no cascade reaches a customer's row, no constraint fails.

namespace corvina::pricing {

using namespace anulacion;

QString SentenciaColumnasQueNombran()
{
    return QStringLiteral(
        "SELECT c.TABLE_NAME, c.COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS c JOIN INFORMATION_SCHEMA.TABLES "
        "t ON "
        "t.TABLE_SCHEMA = c.TABLE_SCHEMA AND t.TABLE_NAME = c.TABLE_NAME WHERE t.TABLE_TYPE = 'BASE TABLE' "
        "AND "
        "c.DATA_TYPE IN ('char', 'varchar', 'nchar', 'nvarchar') AND c.CHARACTER_MAXIMUM_LENGTH = (SELECT "
        "k.CHARACTER_MAXIMUM_LENGTH FROM INFORMATION_SCHEMA.COLUMNS k WHERE k.TABLE_NAME = 'V_MA_ARTICULOS' "
        "AND "
        "k.COLUMN_NAME = 'IDARTICULO') AND c.TABLE_NAME NOT IN ('V_MA_ARTICULOS', 'V_MA_PRECIOS', "
        "'V_MA_PRECIOS_BORRADOR') AND c.TABLE_NAME NOT LIKE 'V[_]AV[_]Azecios%' AND c.TABLE_NAME NOT LIKE "
        "'CORVINA[_]%' AND NOT EXISTS (SELECT 1 FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS p JOIN "
        "INFORMATION_SCHEMA.KEY_COLUMN_USAGE u ON u.CONSTRAINT_SCHEMA = p.CONSTRAINT_SCHEMA AND "
        "u.CONSTRAINT_NAME "
        "= p.CONSTRAINT_NAME WHERE p.TABLE_SCHEMA = c.TABLE_SCHEMA AND p.TABLE_NAME = c.TABLE_NAME AND "
        "p.CONSTRAINT_TYPE = 'PRIMARY KEY' AND u.COLUMN_NAME = c.COLUMN_NAME AND NOT EXISTS (SELECT 1 FROM "
        "INFORMATION_SCHEMA.KEY_COLUMN_USAGE o WHERE o.CONSTRAINT_SCHEMA = p.CONSTRAINT_SCHEMA AND "
        "o.CONSTRAINT_NAME = p.CONSTRAINT_NAME AND o.COLUMN_NAME <> c.COLUMN_NAME)) ORDER BY c.TABLE_NAME, "
        "c.ORDINAL_POSITION");
}

SentenciaDialecto SentenciaCrearRecreados()
{
    return {QStringLiteral("CREATE TABLE ") + kTablaRecreados +
                QStringLiteral(" (IdArticulo varchar(25) COLLATE DATABASE_DEFAULT NOT NULL PRIMARY KEY)"),
            QString()};
}

SentenciaDialecto SentenciaRecreados(int n)
{
    // The later receptions' new articles through the history's index, each looked up among this
    // reception's (read once).
    return {QStringLiteral("INSERT INTO ") + kTablaRecreados +
                QStringLiteral(" (IdArticulo) SELECT DISTINCT L.IdArticulo FROM V_AV_AzeciosProvHis L WHERE "
                               "L.Transmision > ") +
                num(n) +
                QStringLiteral(" AND L.Tipo = 'A' AND L.IdArticulo IN (SELECT H.IdArticulo FROM "
                               "V_AV_AzeciosProvHis H WHERE H.Transmision = ") +
                num(n) + QStringLiteral(" AND H.Tipo = 'A')"),
            QString()};
}

namespace anulacion {
namespace {

// The articles the reception created, by the ids of their 'A' history rows in (?, ?] (the index
// (Transmision, Tipo) holds the id too): its own (`propios`), or those a later reception created
// again, which are that one's now.
QString creadosDelPaso(int n, bool propios = true)
{
    return QStringLiteral("(SELECT H.IdArticulo FROM V_AV_AzeciosProvHis H WHERE H.Transmision = ") + num(n) +
           QStringLiteral(" AND H.Tipo = 'A' AND H.ID > ? AND H.ID <= ? AND ") +
           (propios ? QStringLiteral("NOT ") : QString()) + QStringLiteral("EXISTS (SELECT 1 FROM ") +
           kTablaRecreados + QStringLiteral(" R WHERE R.IdArticulo = H.IdArticulo))");
}

bool siguientePasoCreados(int n, const ado::Value& desde, ado::Value& hasta, long& creados, QString& error)
{
    std::vector<ado::Value> fila;
    // The step's size is the program's own number.
    if (!leerFila({QStringLiteral(R"(SELECT MAX(z.ID), COUNT(*) FROM (
                                         SELECT TOP %1 H.ID FROM V_AV_AzeciosProvHis H
                                         WHERE H.Transmision = ? AND H.Tipo = 'A' AND H.ID > ? ORDER BY H.ID) z)")
                       .arg(filasPorPaso()),
                   QString()},
                  {ado::Value(n), desde}, fila, error))
        return false;
    hasta = fila.empty() ? ado::Value() : fila.front();
    creados = fila.size() > 1 ? static_cast<long>(fila.at(1).toInt64()) : 0;
    return true;
}

// A table or column name read from the schema, quoted for the statement's dialect: the embedded
// database's own text, or the SQL Server text (which the translator takes on SQLite too).
QString citado(const QString& nombre, bool sqlite)
{
    if (sqlite)
        return QLatin1Char('"') + QString(nombre).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
               QLatin1Char('"');
    return QLatin1Char('[') + QString(nombre).replace(QLatin1Char(']'), QStringLiteral("]]")) +
           QLatin1Char(']');
}

// The family's own tables, as the schema script declares them.
const QSet<QString>& tablasDeLaFamilia()
{
    static const QSet<QString> tablas = [] {
        QSet<QString> t;
        static const QRegularExpression crear(
            QStringLiteral("CREATE\\s+TABLE\\s+(?:\\[?dbo\\]?\\.)?\\[?([A-Za-z0-9_]+)"),
            QRegularExpression::CaseInsensitiveOption);
        for (auto it = crear.globalMatch(familySchemaScript()); it.hasNext();)
            t.insert(it.next().captured(1).toLower());
        return t;
    }();
    return tablas;
}

const QString kNombrados = QStringLiteral("temp.\"#AnulacionNombrados\"");
const QString kNombradosId = QStringLiteral("temp.\"#AnulacionNombradosId\"");
const QString kCandidatos = QStringLiteral("temp.\"#AnulacionCandidatos\"");
// A candidate's code (trimmed, `codigo`) of digits alone, as many as a number keeps whole, is also
// that number (an index of the candidates' table is made on it).
QString numeroDeCandidato(const QString& codigo)
{
    return QStringLiteral("CASE WHEN %1 GLOB '[0-9]*' AND %1 NOT GLOB '*[^0-9]*' AND length(%1) <= 15 THEN "
                          "CAST(%1 AS INTEGER) END")
        .arg(codigo);
}

// A declared reference (a foreign key) of a table that may name an article, to the article's table
// or to its price-list rows or drafts: its columns beside those of the table it refers to.
struct Referencia {
    QString tabla;
    QString referida;
    QStringList desde;
    QStringList hacia;
};

// The declared references (foreign keys) of the database's tables to one of the family's tables
// `referidas` (their names in upper case, as an SQL list), each with its columns and those it refers
// to (empty where it names none: it refers to its table's key, see claveDe).
bool referenciasDeclaradas(const QString& referidas, std::vector<Referencia>& todas, QString& error)
{
    todas.clear();
    ado::BatchResult leidas;
    if (!correr(
            soloSqlite(QStringLiteral(
                           "SELECT m.name, f.id, f.\"table\", f.\"from\", f.\"to\" FROM sqlite_master m, "
                           "pragma_foreign_key_list(m.name) f WHERE m.type = 'table' AND "
                           "upper(IFNULL(m.sql, '')) NOT LIKE 'CREATE VIRTUAL %' AND upper(f.\"table\") IN "
                           "(") +
                       referidas + QStringLiteral(") ORDER BY m.name, f.id, f.seq")),
            {}, leidas, error))
        return false;
    if (!leidas.rows)
        return true;
    qint64 anterior = -1;
    for (const auto& fila : leidas.rows->rows) {
        const QString tabla = fila.at(0).toString();
        if (todas.empty() || todas.back().tabla != tabla || fila.at(1).toInt64() != anterior)
            todas.push_back({tabla, fila.at(2).toString(), {}, {}});
        anterior = fila.at(1).toInt64();
        todas.back().desde << fila.at(3).toString();
        todas.back().hacia << (fila.at(4).isNull() ? QString() : fila.at(4).toString());
    }
    return true;
}

// The key columns of `tabla`, in their order: what a reference that names no column refers to.
bool claveDe(const QString& tabla, QStringList& clave, QString& error)
{
    clave.clear();
    ado::BatchResult columnas;
    if (!correr(soloSqlite(QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk")),
                {ado::Value(tabla)}, columnas, error))
        return false;
    if (columnas.rows)
        for (const auto& c : columnas.rows->rows)
            clave << c.at(0).toString();
    return true;
}

// The references of the tables `q` reads (those that hold a row) that their columns' reads do not
// find already: a reference to the article's code is its column's read, one to the article's ID the
// read of that column by ID. The rest (a price-list row's or a draft's ID, another key of theirs)
// are read through the rows they refer to.
bool referenciasQueNombran(const QuienesNombran& q, std::vector<Referencia>& referencias, QString& error)
{
    referencias.clear();
    std::vector<Referencia> todas;
    if (!referenciasDeclaradas(QStringLiteral("'V_MA_ARTICULOS', 'V_MA_PRECIOS', 'V_MA_PRECIOS_BORRADOR'"),
                               todas, error))
        return false;
    if (todas.empty())
        return true;
    const auto leida = [&](const QString& tabla, const QString& columna, bool porId) {
        return std::any_of(q.columnas.begin(), q.columnas.end(), [&](const ColumnaQueNombra& c) {
            return c.tabla == tabla && c.porId == porId && esColumna(c.columna, columna);
        });
    };
    QSet<QString> leidasTablas;
    for (const ColumnaQueNombra& c : q.columnas)
        leidasTablas.insert(c.tabla);
    for (Referencia& ref : todas) {
        if (!leidasTablas.contains(ref.tabla))
            continue;
        // A reference that names no column refers to its table's key.
        if (ref.hacia.contains(QString())) {
            if (!claveDe(ref.referida, ref.hacia, error))
                return false;
            if (ref.hacia.size() != ref.desde.size())
                continue;
        }
        const bool articulos = esColumna(ref.referida, QStringLiteral("V_MA_ARTICULOS"));
        bool yaLeida = false;
        for (qsizetype i = 0; i < ref.hacia.size(); ++i) {
            if (esColumna(ref.hacia[i], QStringLiteral("IDARTICULO")))
                yaLeida = yaLeida || leida(ref.tabla, ref.desde[i], false);
            else if (articulos && ref.hacia.size() == 1 && esColumna(ref.hacia[i], QStringLiteral("ID")))
                yaLeida = yaLeida || leida(ref.tabla, ref.desde[i], true);
        }
        if (!yaLeida)
            referencias.push_back(ref);
    }
    return true;
}

// On the embedded database, the first time an undo asks about the articles reception m created
// (the one it undoes, or an earlier one whose undo it completes): their codes (trimmed) and IDs,
// and among them those a column names, each column read once in whatever form it holds the code
// (a number names the codes of its digits, leading zeros or not: a column of numbers keeps no
// zeros), and those a declared reference reaches through a price-list row, a draft or another key
// of the article. The checks of each created article then seek these temporary tables. An article
// another program renamed since is left for that write: only the codes the reception created (and,
// with versions, those its articles hold now) are sought.
bool prepararNombrados(QuienesNombran& q, int m, QString& error)
{
    if (!enSqlite() || q.preparadas.contains(m))
        return true;
    const QString coleccion = QLatin1String(ado::kSqlServerCollation);
    const auto nativa = [&](const QString& sql, const std::vector<ado::Value>& valores = {}) {
        return EjecutarSqlAnulacion(soloSqlite(sql), error, valores);
    };
    if (q.preparadas.isEmpty()) {
        quitarNombrados(false);
        if (!nativa(QStringLiteral(
                        R"(CREATE TEMP TABLE "#AnulacionNombrados" (Codigo TEXT COLLATE %1 PRIMARY KEY))")
                        .arg(coleccion)) ||
            !nativa(
                QStringLiteral(R"(CREATE TEMP TABLE "#AnulacionNombradosId" (Id INTEGER PRIMARY KEY))")) ||
            !nativa(
                QStringLiteral(
                    R"(CREATE TEMP TABLE "#AnulacionCandidatos" (Id INTEGER PRIMARY KEY, Codigo TEXT COLLATE %1))")
                    .arg(coleccion)) ||
            !nativa(QStringLiteral(
                R"(CREATE INDEX temp."IX_AnulacionCandidatos_Codigo" ON "#AnulacionCandidatos" (Codigo))")) ||
            !nativa(QStringLiteral(
                        R"(CREATE INDEX temp."IX_AnulacionCandidatos_Numero" ON "#AnulacionCandidatos" (()") +
                    numeroDeCandidato(QStringLiteral("Codigo")) + QStringLiteral("))")))
            return false;
    }
    q.preparadas.insert(m);
    if (q.columnas.empty())
        return true;
    std::vector<Referencia> referencias;
    if (!referenciasQueNombran(q, referencias, error) ||
        !nativa(QStringLiteral("DELETE FROM %1").arg(kCandidatos)) ||
        !nativa(QStringLiteral(R"(
                INSERT OR IGNORE INTO %1 (Id, Codigo)
                SELECT A.ID, TRIM(A.IDARTICULO) FROM V_AV_AzeciosProvHis H
                JOIN V_MA_ARTICULOS A ON A.IDARTICULO = H.IdArticulo
                WHERE H.Tipo = 'A' AND H.Transmision = ?)")
                    .arg(kCandidatos),
                {ado::Value(m)}) ||
        (q.creadosDe == m && !nativa(QStringLiteral(R"(
                INSERT OR IGNORE INTO %1 (Id, Codigo)
                SELECT A.ID, TRIM(A.IDARTICULO) FROM V_MA_ARTICULOS A WHERE A.ID IN (SELECT Id FROM %2))")
                                         .arg(kCandidatos, kTablaCreados))))
        return false;
    // Each table read once, each of its columns in whatever form it holds the code (its own statement
    // begins as these do: whoever reads the undo's statements knows them by that); a column declared
    // as a reference to the article's ID, by the ID.
    QStringList tablas;
    for (const ColumnaQueNombra& c : q.columnas)
        if (!tablas.contains(c.tabla))
            tablas << c.tabla;
    for (const QString& t : tablas) {
        QStringList textos;
        QStringList numeros;
        const QString tabla = QStringLiteral("main.") + citado(t, true);
        for (const ColumnaQueNombra& c : q.columnas) {
            if (c.tabla != t)
                continue;
            const QString columna = QStringLiteral("M.") + citado(c.columna, true);
            if (c.porId) {
                if (!nativa(
                        QStringLiteral(
                            R"(INSERT OR IGNORE INTO %1 (Id) SELECT %2 FROM %3 M WHERE %2 IN (SELECT Id FROM %4))")
                            .arg(kNombradosId, columna, tabla, kCandidatos)))
                    return false;
                continue;
            }
            textos << QStringLiteral("TRIM(") + columna + QLatin1Char(')');
            numeros << QStringLiteral("CASE WHEN typeof(") + columna +
                           QStringLiteral(") IN ('integer', 'real') THEN ") + columna +
                           QStringLiteral(" END");
        }
        if (!textos.isEmpty() &&
            !nativa(QStringLiteral("INSERT OR IGNORE INTO ") + kNombrados +
                    QStringLiteral(" (Codigo) SELECT C.Codigo FROM ") + tabla + QStringLiteral(" M JOIN ") +
                    kCandidatos + QStringLiteral(" C ON C.Codigo IN (") + textos.join(QStringLiteral(", ")) +
                    QStringLiteral(") OR (") + numeroDeCandidato(QStringLiteral("C.Codigo")) +
                    QStringLiteral(") IN (") + numeros.join(QStringLiteral(", ")) + QLatin1Char(')')))
            return false;
    }
    // Each reference read once through the rows it refers to (their keys' indexes).
    for (const Referencia& ref : referencias) {
        QStringList iguales;
        for (qsizetype i = 0; i < ref.desde.size(); ++i)
            iguales << QStringLiteral("P.") + citado(ref.hacia[i], true) + QStringLiteral(" = M.") +
                           citado(ref.desde[i], true);
        const QString desde = QStringLiteral(" FROM main.") + citado(ref.tabla, true) +
                              QStringLiteral(" M JOIN main.") + citado(ref.referida, true) +
                              QStringLiteral(" P ON ") + iguales.join(QStringLiteral(" AND "));
        if (!nativa(esColumna(ref.referida, QStringLiteral("V_MA_ARTICULOS"))
                        ? QStringLiteral("INSERT OR IGNORE INTO ") + kNombradosId +
                              QStringLiteral(" (Id) SELECT P.ID") + desde +
                              QStringLiteral(" WHERE P.ID IN (SELECT Id FROM ") + kCandidatos +
                              QLatin1Char(')')
                        : QStringLiteral("INSERT OR IGNORE INTO ") + kNombrados +
                              QStringLiteral(" (Codigo) SELECT TRIM(P.IDARTICULO)") + desde +
                              QStringLiteral(" WHERE TRIM(P.IDARTICULO) COLLATE ") + coleccion +
                              QStringLiteral(" IN (SELECT Codigo FROM ") + kCandidatos + QLatin1Char(')')))
            return false;
    }
    return true;
}

// A row of one of the columns names the article whose code is `codigo` and whose ID is `id` (two
// expressions): on the embedded database, found among the codes prepararNombrados took; on the
// server, sought in each column under the code, trimmed and right-aligned in the code's width (its
// comparison ignores trailing blanks).
QString nombrado(const QuienesNombran& q, const QString& codigo, const QString& id, bool sqlite)
{
    if (q.columnas.empty())
        return QStringLiteral("1 = 0");
    if (sqlite)
        return QStringLiteral("(EXISTS (SELECT 1 FROM ") + kNombrados +
               QStringLiteral(" N WHERE N.Codigo = TRIM(") + codigo +
               QStringLiteral(")) OR EXISTS (SELECT 1 FROM ") + kNombradosId +
               QStringLiteral(" N WHERE N.Id = ") + id + QStringLiteral("))");
    const QString recortado = QStringLiteral("LTRIM(RTRIM(") + codigo + QStringLiteral("))");
    const QString blancos = QLatin1Char('\'') + QString(kAnchoArticulo, QLatin1Char(' ')) + QLatin1Char('\'');
    const QString alineado = QStringLiteral("RIGHT(") + blancos + QStringLiteral(" + ") + recortado +
                             QStringLiteral(", ") + num(kAnchoArticulo) + QLatin1Char(')');
    QStringList partes;
    for (const ColumnaQueNombra& c : q.columnas)
        partes << QStringLiteral("EXISTS (SELECT 1 FROM ") + citado(c.tabla, false) +
                      QStringLiteral(" M WHERE M.") + citado(c.columna, false) +
                      (c.porId ? QStringLiteral(" = ") + id
                               : QStringLiteral(" IN (") + codigo + QStringLiteral(", ") + recortado +
                                     QStringLiteral(", ") + alineado + QLatin1Char(')')) +
                      QLatin1Char(')');
    return QLatin1Char('(') + partes.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

// The article A's rows of another table (alias Q, the rows under the article's code or its other
// layout) hold versions of reception n's only (`anterior`: n was made before the versions, and
// they hold none). Each layout is sought on its own (an index seek), and only where it differs from
// the code as the article holds it: a list of the three as the seek's right side would make the
// statement build a table of them for every article it reads. Without `otras`, only the code as the
// article holds it (see borrarCreados).
QString filasDeLaRecepcion(int n, const QString& tabla, int clase, const QString& columna, bool anterior,
                           bool otras)
{
    const QString fila = QStringLiteral("Q.ID * 4 + ") + num(clase);
    const QString deOtro =
        (anterior ? versionPosterior(n) : QStringLiteral("NOT ") + versionDe(n, QStringLiteral("V.Version")));
    const auto ninguna = [&](const QString& codigo) {
        return QStringLiteral("NOT EXISTS (SELECT 1 FROM ") + tabla + QStringLiteral(" Q LEFT JOIN ") +
               QLatin1String(kVersionTable) + QStringLiteral(" V ON V.Fila = ") + fila +
               QStringLiteral(" WHERE Q.") + columna + QStringLiteral(" = ") + codigo +
               QStringLiteral(" AND ") + deOtro + QLatin1Char(')');
    };
    if (!otras)
        return ninguna(QStringLiteral("A.IDARTICULO"));
    const QString recortado = QStringLiteral("TRIM(A.IDARTICULO)");
    const QString alineado = QStringLiteral("SUBSTR('") + QString(kAnchoArticulo, QLatin1Char(' ')) +
                             QStringLiteral("' || TRIM(A.IDARTICULO), -") + num(kAnchoArticulo) +
                             QLatin1Char(')');
    // The comparison with the article's code takes the code's own collation, as the seek does: a
    // layout equal to it finds the same rows.
    return QLatin1Char('(') + ninguna(QStringLiteral("A.IDARTICULO")) + QStringLiteral(" AND (") + recortado +
           QStringLiteral(" = A.IDARTICULO OR ") + ninguna(recortado) + QStringLiteral(") AND (") + alineado +
           QStringLiteral(" = A.IDARTICULO OR ") + ninguna(alineado) + QStringLiteral("))");
}

// The other layouts of the codes a statement read (its column `columna`), as the checks above write
// them (TRIM, and SUBSTR of the code's width of blanks before it), each where it differs from the
// code in the codes' own collation: the least and the greatest of each layout in that order (Null
// when none differs): {least trimmed, greatest trimmed, least aligned, greatest aligned}.
std::vector<ado::Value> extremosDeOtrasDisposiciones(const ado::BatchResult& leidos, std::size_t columna)
{
    const auto vista = [](const QByteArray& b) {
        return std::string_view(b.constData(), static_cast<std::size_t>(b.size()));
    };
    std::array<QByteArray, 4> extremos;
    std::array<bool, 2> hay{false, false};
    if (leidos.rows)
        for (const auto& fila : leidos.rows->rows) {
            if (fila.at(columna).isNull())
                continue;
            const QString codigo = fila.at(columna).toString();
            const QByteArray propio = codigo.toUtf8();
            // SQLite's TRIM takes blanks only, at both ends; its SUBSTR counts characters.
            qsizetype desde = 0;
            qsizetype hasta = codigo.size();
            while (desde < hasta && codigo.at(desde) == QLatin1Char(' '))
                ++desde;
            while (hasta > desde && codigo.at(hasta - 1) == QLatin1Char(' '))
                --hasta;
            const QString recortado = codigo.mid(desde, hasta - desde);
            QList<uint> caracteres = (QString(kAnchoArticulo, QLatin1Char(' ')) + recortado).toUcs4();
            caracteres = caracteres.mid(caracteres.size() - kAnchoArticulo);
            const QString alineado = QString::fromUcs4(
                reinterpret_cast<const char32_t*>(caracteres.constData()), caracteres.size());
            const QByteArray formas[2] = {recortado.toUtf8(), alineado.toUtf8()};
            for (std::size_t k = 0; k < 2; ++k) {
                const QByteArray& forma = formas[k];
                if (ado::compareSqlServerUtf8(vista(forma), vista(propio)) == 0)
                    continue;
                if (!hay[k] || ado::compareSqlServerUtf8(vista(forma), vista(extremos[2 * k])) < 0)
                    extremos[2 * k] = forma;
                if (!hay[k] || ado::compareSqlServerUtf8(vista(forma), vista(extremos[2 * k + 1])) > 0)
                    extremos[2 * k + 1] = forma;
                hay[k] = true;
            }
        }
    std::vector<ado::Value> valores;
    for (std::size_t k = 0; k < 4; ++k)
        valores.push_back(hay[k / 2] ? ado::Value(QString::fromUtf8(extremos[k])) : ado::Value());
    return valores;
}

// A list of "?" for `n` values.
QString marcas(std::size_t n)
{
    QStringList m;
    for (std::size_t i = 0; i < n; ++i)
        m << QStringLiteral("?");
    return m.join(QLatin1Char(','));
}

std::vector<ado::Value> valoresDe(const QStringList& textos)
{
    std::vector<ado::Value> v;
    for (const QString& t : textos)
        v.emplace_back(t);
    return v;
}

// Deletes the articles of the codes given, with their price-list rows and drafts; the drafts go to
// the points of sale as deleted once the stretch commits.
bool borrarArticulos(const QStringList& codigos, QString& error)
{
    std::vector<std::pair<QString, QString>> borradores;
    const QString enLista =
        QStringLiteral(" IN (") + marcas(static_cast<std::size_t>(codigos.size())) + QLatin1Char(')');
    if (!leerPares(
            {QStringLiteral("SELECT IDARTICULO, idLista FROM V_MA_PRECIOS_BORRADOR WHERE TIPOLISTA = 'V' AND "
                            "IDARTICULO") +
                 enLista,
             QString()},
            valoresDe(codigos), borradores, nullptr, error) ||
        !EjecutarSqlAnulacion(
            QStringLiteral("DELETE FROM V_MA_PRECIOS_BORRADOR WHERE TIPOLISTA = 'V' AND IDARTICULO") +
                enLista,
            error, valoresDe(codigos)) ||
        !EjecutarSqlAnulacion(QStringLiteral("DELETE FROM V_MA_PRECIOS WHERE IDARTICULO") + enLista, error,
                              valoresDe(codigos)) ||
        !EjecutarSqlAnulacion(QStringLiteral("DELETE FROM V_MA_ARTICULOS WHERE IDARTICULO") + enLista, error,
                              valoresDe(codigos)))
        return false;
    for (const auto& [articulo, lista] : borradores)
        replicarBorrador(OperacionReplicacion::Borrar, articulo, lista);
    return true;
}

// A gap of the versions after reception n (of this version) on the tables of the created article A
// (VA, its version): 2 where it holds no version across a gap of its table (the versions were lost,
// or an undo since wrote it back across a lapse of the triggers and could not tell who wrote it
// last), or where a price-list row of it on a lapsed table holds none, and nothing tells who wrote
// it since; 1 where the triggers lapsed on its table, or on a table that holds rows of its code, so
// that what another program wrote there meanwhile nothing tells; else 0.
QString huecoEnCreado(int n)
{
    const QString hueco = QStringLiteral("EXISTS (SELECT 1 FROM ") + kTablaHuecosVersiones +
                          QStringLiteral(" H WHERE ") + HuecoDespuesDe(num(n), QStringLiteral("H.Clase")) +
                          QStringLiteral(" AND ");
    const QString filas = QStringLiteral(" R WHERE R.IDARTICULO = A.IDARTICULO)");
    return QStringLiteral("CASE WHEN VA.Version IS NULL AND ") + hueco +
           QStringLiteral("H.Clase = 1) THEN 2 WHEN ") + hueco +
           QStringLiteral("H.Clase = 2 AND H.Perdidas = 0) AND EXISTS (SELECT 1 FROM V_MA_PRECIOS R WHERE "
                          "R.IDARTICULO = A.IDARTICULO AND NOT EXISTS (SELECT 1 FROM ") +
           QLatin1String(kVersionTable) + QStringLiteral(" VR WHERE VR.Fila = R.ID * 4 + 2)) THEN 2 WHEN ") +
           hueco + QStringLiteral("(H.Clase = 1 OR H.Clase = 2 AND EXISTS (SELECT 1 FROM V_MA_PRECIOS") +
           filas + QStringLiteral(" OR H.Clase = 3 AND EXISTS (SELECT 1 FROM V_MA_PRECIOS_BORRADOR") + filas +
           QStringLiteral(")) THEN 1 ELSE 0 END");
}

// Deletes the articles reception n created among those `articulos` selects (their IDs, with the
// values bound) that hold what n left in them and that nothing names; the others are left and named
// (also by an undo completing an earlier one's, `enCadena`). Counts what it deleted.
bool borrarCreados(int n, const QString& articulos, const std::vector<ado::Value>& valores, bool enCadena,
                   QuienesNombran& nombran, ResultadoAnulacion& r, QString& error)
{
    if (!prepararNombrados(nombran, n, error))
        return false;
    const QString articulo = QStringLiteral("A.ID * 4 + 1");
    // An undone reception made before the versions whose created articles a later one's undo
    // completes: they go while nobody wrote them since the versions began.
    bool conVersiones = true;
    if (enCadena && !hayFila(SentenciaConVersiones(n), conVersiones, error))
        return false;
    const bool anterior = !conVersiones;
    // Each check of an article is a seek of its own: a table that holds no row at all (read in the
    // step's own stretch, as the checks are) can hold none of the article's, and nothing is named
    // while no column named any of the codes sought.
    // Each table read to its first row, as columnasQueNombran reads the tables that may name one.
    const auto primera = [](const QString& tabla, const QString& donde = QString()) {
        return QStringLiteral("(SELECT COUNT(*) FROM (SELECT 1 AS x FROM ") + tabla + donde +
               QStringLiteral(" LIMIT 1) z)");
    };
    std::vector<ado::Value> hay;
    if (!leerFila(soloSqlite(QStringLiteral("SELECT ") + primera(QStringLiteral("V_MA_PRECIOS")) +
                             QStringLiteral(", ") + primera(QStringLiteral("V_MA_PRECIOS_BORRADOR")) +
                             QStringLiteral(", ") +
                             (nombran.columnas.empty()
                                  ? QStringLiteral("0")
                                  : primera(kNombrados) + QStringLiteral(" + ") + primera(kNombradosId)) +
                             QStringLiteral(", ") + primera(QStringLiteral("V_AV_AzeciosAjenos")) +
                             QStringLiteral(", ") + primera(kTablaDevueltasSinComprobar)),
                  {}, hay, error))
        return false;
    const auto alguna = [&](std::size_t i) { return hay.size() > i && hay.at(i).toInt64() != 0; };
    // The article, or a row of it, holds the version an undo of a later reception gave it without
    // checking who wrote it last: what it holds is what the reception left as far as anything tells.
    const auto deArticulo = [](const QString& tabla, int clase) {
        return QStringLiteral(" OR EXISTS (SELECT 1 FROM ") + tabla +
               QStringLiteral(" R WHERE R.IDARTICULO = A.IDARTICULO AND ") +
               devueltaSinComprobar(QStringLiteral("R.ID * 4 + ") + num(clase)) + QLatin1Char(')');
    };
    const QString sinComprobar = alguna(4) ? devueltaSinComprobar(articulo) +
                                                 deArticulo(QStringLiteral("V_MA_PRECIOS"), 2) +
                                                 deArticulo(QStringLiteral("V_MA_PRECIOS_BORRADOR"), 3)
                                           : QStringLiteral("0");
    const bool ajenos = hay.size() <= 3 || alguna(3);
    const auto filasDe = [&](std::size_t i, const QString& tabla, int clase, bool otras) {
        return alguna(i)
                   ? QStringLiteral(" AND ") +
                         filasDeLaRecepcion(n, tabla, clase, QStringLiteral("IDARTICULO"), anterior, otras)
                   : QString();
    };
    const auto consulta = [&](bool otras) {
        return soloSqlite(
            QStringLiteral("SELECT A.ID, A.IDARTICULO, ") + proveedorDeArticulo(QStringLiteral("A")) +
            QStringLiteral(", CASE WHEN ") +
            (anterior ? QStringLiteral("NOT IFNULL(") + versionPosterior(n, QStringLiteral("VA")) +
                            QStringLiteral(", 0)")
                      : versionDe(n, QStringLiteral("VA.Version"))) +
            (ajenos ? QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM V_AV_AzeciosAjenos F WHERE F.Fila = ") +
                          articulo + QStringLiteral(" AND F.Transmision = ") + num(n) + QLatin1Char(')')
                    : QString()) +
            filasDe(0, QStringLiteral("V_MA_PRECIOS"), 2, otras) +
            filasDe(1, QStringLiteral("V_MA_PRECIOS_BORRADOR"), 3, otras) +
            QStringLiteral(" THEN 1 ELSE 0 END, CASE WHEN ") +
            (alguna(2) ? nombrado(nombran, QStringLiteral("A.IDARTICULO"), QStringLiteral("A.ID"), true)
                       : QStringLiteral("1 = 0")) +
            QStringLiteral(" THEN 1 ELSE 0 END, ") + (anterior ? QStringLiteral("0") : huecoEnCreado(n)) +
            QStringLiteral(", CASE WHEN ") + sinComprobar + QStringLiteral(" THEN 1 ELSE 0 END") +
            QStringLiteral(" FROM V_MA_ARTICULOS A LEFT JOIN ") + QLatin1String(kVersionTable) +
            QStringLiteral(" VA ON VA.Fila = ") + articulo + QStringLiteral(" WHERE A.ID IN (") + articulos +
            QLatin1Char(')'));
    };
    // The rows under another layout of the step's codes are sought only where a table holds a code
    // between the least and the greatest of that layout (in the codes' own order, which its index
    // keeps): first without them, then, where a table may hold any, again with them.
    ado::BatchResult leidos;
    if (!correr(consulta(false), valores, leidos, error))
        return false;
    if (alguna(0) || alguna(1)) {
        const std::vector<ado::Value> extremos = extremosDeOtrasDisposiciones(leidos, 1);
        const QString entre = QStringLiteral(" WHERE IDARTICULO BETWEEN ? AND ?");
        const QString conFilas[2] = {QStringLiteral("V_MA_PRECIOS"), QStringLiteral("V_MA_PRECIOS_BORRADOR")};
        QStringList tablas;
        std::vector<ado::Value> limites;
        for (std::size_t i = 0; i < 2; ++i) {
            if (!alguna(i))
                continue;
            for (std::size_t k = 0; k < 4; k += 2) {
                tablas << primera(conFilas[i], entre);
                limites.push_back(extremos.at(k));
                limites.push_back(extremos.at(k + 1));
            }
        }
        std::vector<ado::Value> otras;
        if (!leerFila(soloSqlite(QStringLiteral("SELECT ") + tablas.join(QStringLiteral(" + "))), limites,
                      otras, error))
            return false;
        if (!otras.empty() && otras.front().toInt64() != 0 && !correr(consulta(true), valores, leidos, error))
            return false;
    }
    QStringList borrar;
    std::vector<std::int64_t> ids;
    if (leidos.rows)
        for (const auto& fila : leidos.rows->rows) {
            const QString codigo = TextoCampo(fila.at(1));
            const QString proveedor = TextoCampo(fila.at(2));
            // A gap of the versions after the reception: what its versions tell is deleted and named as
            // not checked; an article whose versions were lost is left, named.
            const qint64 hueco = fila.at(5).toInt64();
            const bool intacto = fila.at(3).toBool();
            // One an undo completing an earlier one's leaves is named too: it went back with its unit
            // to what the undone reception created, and stays there, that reception undone.
            if (hueco == 2 && !fila.at(4).toBool()) {
                r.dejadosSinComprobar.agregar(codigo, proveedor);
            } else if (intacto && !fila.at(4).toBool()) {
                borrar << codigo;
                ids.push_back(fila.at(0).toInt64());
                if (anterior)
                    r.sinComprobar.agregar(codigo, proveedor);
                else if (hueco == 1 && !enCadena)
                    r.devueltosSinComprobar.agregar(codigo, proveedor);
                else if (fila.at(6).toBool())
                    r.devueltosPorOtraAnulacion.agregar(codigo, proveedor);
            } else {
                (intacto ? r.creadosNombrados : r.creadosCambiados).agregar(codigo, proveedor);
            }
        }
    if (!borrar.isEmpty() && !borrarArticulos(borrar, error))
        return false;
    // What an undo that completes an earlier one deletes is counted as deleted too.
    r.creados += borrar.size();
    // Those named for a gap are named with the moment it ended, and whether only triggers lapsed,
    // though no step of the undo named a row of it.
    const bool porHueco = r.devueltosSinComprobar.cuenta > 0 || r.dejadosSinComprobar.cuenta > 0;
    return anterior || !porHueco || !r.huecoHasta.isEmpty() || momentoDelHueco(n, r, error);
}

// The articles a reception made before the versions created (its 'A' history rows of the step,
// by their ids in (?, ?], but for those a later reception created again): each with whether it is
// there, whether nothing after the reception shows it (or a row of it) changed, and whether a row
// of another table names it.
SentenciaDialecto SentenciaCreadosAnterior(int n, const QuienesNombran& nombran)
{
    const auto sql = [&](bool sqlite) {
        const QString registro =
            QStringLiteral("EXISTS (SELECT 1 FROM V_AV_AzeciosGrabados W WHERE W.IdArticulo = H.IdArticulo "
                           "AND W.IdLista = '' AND W.TipoLista = '' AND ") +
            registroPosterior(
                n,
                isnull(sqlite) + QStringLiteral("A.DESCRIPCION,'') <> ") + isnull(sqlite) +
                    QStringLiteral("W.Descripcion,'') OR ") +
                    difieren(paresRegistro(Clase::Articulo, QStringLiteral("A"), sqlite), sqlite),
                sqlite) +
            QLatin1Char(')');
        const QString despues =
            QStringLiteral(
                "EXISTS (SELECT 1 FROM MV_TRANSMISIONES T JOIN V_AV_AzeciosSnapshot L ON L.Transmision = "
                "T.Transmision AND L.IdArticulo = H.IdArticulo WHERE T.Tipo = 'P' AND T.Transmision > ") +
            num(n) + posteriorVigente(sqlite) + QStringLiteral(") OR EXISTS (SELECT 1 FROM ") +
            (sqlite ? kTablaPosterioresSqlite : kTablaPosteriores) +
            QStringLiteral(" Y WHERE Y.IdArticulo = H.IdArticulo) OR ") + registro;
        const QString versiones =
            sqlite
                ? QStringLiteral(" OR EXISTS (SELECT 1 FROM ") + QLatin1String(kVersionTable) +
                      QStringLiteral(" V WHERE V.Fila = A.ID * 4 + 1 AND ") + versionPosterior(n) +
                      QStringLiteral(") OR EXISTS (SELECT 1 FROM V_MA_PRECIOS P JOIN ") +
                      QLatin1String(kVersionTable) +
                      QStringLiteral(" V ON V.Fila = P.ID * 4 + 2 WHERE P.IDARTICULO = H.IdArticulo AND ") +
                      versionPosterior(n) +
                      QStringLiteral(") OR EXISTS (SELECT 1 FROM V_MA_PRECIOS_BORRADOR B JOIN ") +
                      QLatin1String(kVersionTable) +
                      QStringLiteral(" V ON V.Fila = B.ID * 4 + 3 WHERE B.IDARTICULO = H.IdArticulo AND ") +
                      versionPosterior(n) + QLatin1Char(')')
                : QString();
        return QStringLiteral(
                   "SELECT H.IdArticulo, CASE WHEN A.IDARTICULO IS NULL THEN 0 ELSE 1 END, CASE WHEN ") +
               despues + versiones + QStringLiteral(" THEN 0 ELSE 1 END, CASE WHEN ") +
               nombrado(nombran, QStringLiteral("H.IdArticulo"), QStringLiteral("A.ID"), sqlite) +
               QStringLiteral(" THEN 1 ELSE 0 END, ") + proveedorDeArticulo(QStringLiteral("A")) +
               QStringLiteral(" FROM V_AV_AzeciosProvHis H LEFT JOIN V_MA_ARTICULOS A ON "
                              "A.IDARTICULO = H.IdArticulo WHERE H.Transmision = ") +
               num(n) +
               QStringLiteral(" AND H.Tipo = 'A' AND H.ID > ? AND H.ID <= ? AND NOT EXISTS (SELECT 1 FROM ") +
               (sqlite ? QStringLiteral("temp.\"") + kTablaRecreados + QLatin1Char('"') : kTablaRecreados) +
               QStringLiteral(" X WHERE X.IdArticulo = H.IdArticulo)");
    };
    return {sql(false), sql(true)};
}

bool creadosAnterior(int n, const std::vector<ado::Value>& paso, QuienesNombran& nombran,
                     ResultadoAnulacion& r, QString& error)
{
    if (!prepararNombrados(nombran, n, error))
        return false;
    ado::BatchResult leidos;
    if (!correr(SentenciaCreadosAnterior(n, nombran), paso, leidos, error))
        return false;
    QStringList borrar;
    QSet<QString> vistos;
    if (leidos.rows)
        for (const auto& fila : leidos.rows->rows) {
            const QString id = TextoCampo(fila.at(0));
            if (!fila.at(1).toBool() || vistos.contains(id))
                continue;
            vistos.insert(id);
            const bool libreDeCambios = fila.at(2).toBool();
            const QString proveedor = TextoCampo(fila.at(4));
            if (libreDeCambios && !fila.at(3).toBool()) {
                borrar << id;
                r.sinComprobar.agregar(id, proveedor);
            } else {
                (libreDeCambios ? r.creadosNombrados : r.creadosCambiados).agregar(id, proveedor);
            }
        }
    if (!borrar.isEmpty() && !borrarArticulos(borrar, error))
        return false;
    r.creados += borrar.size();
    return true;
}

} // namespace

// On the embedded database, the drafts (TIPOLISTA 'V') a row of another table (a customer's own)
// refers to by a declared reference, by their article code and list joined by kSeparadorBorrador:
// deleting one would fail, or delete that row through a cascade. Each reference is read once, through
// the drafts' keys.
bool borradoresReferidos(QSet<QString>& referidos, QString& error)
{
    referidos.clear();
    if (!enSqlite())
        return true;
    std::vector<Referencia> referencias;
    if (!referenciasDeclaradas(QStringLiteral("'V_MA_PRECIOS_BORRADOR'"), referencias, error))
        return false;
    QStringList clave;
    if (!referencias.empty() && !claveDe(QStringLiteral("V_MA_PRECIOS_BORRADOR"), clave, error))
        return false;
    for (Referencia& ref : referencias) {
        if (ref.hacia.contains(QString())) {
            if (clave.size() != ref.desde.size())
                continue;
            ref.hacia = clave;
        }
        QStringList iguales;
        for (qsizetype i = 0; i < ref.desde.size(); ++i)
            iguales << QStringLiteral("B.") + citado(ref.hacia[i], true) + QStringLiteral(" = M.") +
                           citado(ref.desde[i], true);
        ado::BatchResult leidos;
        if (!correr(soloSqlite(
                        QStringLiteral("SELECT DISTINCT B.IDARTICULO, B.idLista FROM main.") +
                        citado(ref.tabla, true) + QStringLiteral(" M JOIN V_MA_PRECIOS_BORRADOR B ON ") +
                        iguales.join(QStringLiteral(" AND ")) + QStringLiteral(" WHERE B.TIPOLISTA = 'V'")),
                    {}, leidos, error))
            return false;
        if (leidos.rows)
            for (const auto& fila : leidos.rows->rows)
                referidos.insert(fila.at(0).toString() + kSeparadorBorrador + fila.at(1).toString());
    }
    return true;
}

// The temporary tables of what names the created articles (and, with `todas`, of the undo's
// completion of earlier undos) go with the undo.
void quitarNombrados(bool todas)
{
    QStringList tablas{QStringLiteral("#AnulacionNombrados"), QStringLiteral("#AnulacionNombradosId"),
                       QStringLiteral("#AnulacionCandidatos")};
    if (todas)
        tablas << QStringLiteral("#AnulacionCadena") << QStringLiteral("#AnulacionAltasCadena")
               << QStringLiteral("#AnulacionAltasDeshechas");
    for (const QString& t : tablas)
        quitarTablaTemporal(t);
}

// The columns that may name an article, read from the schema of the embedded database or the
// server's; only tables that hold a row are kept. No index is made on any table: on the embedded
// database each column is read once, when the undo first asks (prepararNombrados).
bool columnasQueNombran(std::vector<ColumnaQueNombra>& columnas, QString& error)
{
    columnas.clear();
    ado::BatchResult r;
    if (enSqlite()) {
        // Every column of a table, its generated ones too (pragma_table_xinfo: hidden 2 and 3); a
        // virtual table keeps its rows in tables of its own (its module may not be at hand here).
        if (!correr(
                soloSqlite(QStringLiteral(
                    "SELECT m.name, p.name, p.type, p.pk, (SELECT COUNT(*) FROM pragma_table_info(m.name) q "
                    "WHERE q.pk > 0), (SELECT type FROM pragma_table_info('V_MA_ARTICULOS') WHERE "
                    "upper(name) = 'IDARTICULO'), (SELECT CASE WHEN upper(IFNULL(f.\"to\", '')) = 'ID' THEN "
                    "2 ELSE 1 END FROM pragma_foreign_key_list(m.name) f WHERE f.\"from\" = p.name COLLATE "
                    "NOCASE AND upper(f.\"table\") = 'V_MA_ARTICULOS' LIMIT 1) FROM sqlite_master m, "
                    "pragma_table_xinfo(m.name) p WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite\\_%' "
                    "ESCAPE '\\' AND upper(IFNULL(m.sql, '')) NOT LIKE 'CREATE VIRTUAL %' AND p.hidden IN "
                    "(0, "
                    "2, 3) AND upper(m.name) NOT LIKE 'V\\_AV\\_AZECIOS%' ESCAPE '\\' AND upper(m.name) NOT "
                    "LIKE 'CORVINA\\_%' ESCAPE '\\' AND upper(m.name) NOT IN ('V_MA_ARTICULOS', "
                    "'V_MA_PRECIOS', "
                    "'V_MA_PRECIOS_BORRADOR') ORDER BY m.name, p.cid")),
                {}, r, error))
            return false;
        static const QRegularExpression ancho(
            QStringLiteral("^\\s*N?(VAR)?CHAR\\s*\\(\\s*(\\d+)\\s*\\)\\s*$"),
            QRegularExpression::CaseInsensitiveOption);
        if (r.rows)
            for (const auto& fila : r.rows->rows) {
                const QString tabla = fila.at(0).toString();
                const qint64 referencia = fila.at(6).isNull() ? 0 : fila.at(6).toInt64();
                // A customer's table: every column, whatever it is declared as (or not at all), made
                // from a SELECT or generated, may hold a code.
                bool nombra = true;
                if (referencia == 0 && tablasDeLaFamilia().contains(tabla.toLower())) {
                    const QRegularExpressionMatch tipo = ancho.match(fila.at(2).toString());
                    const QRegularExpressionMatch clave = ancho.match(fila.at(5).toString());
                    const int anchoCodigo = clave.hasMatch() ? clave.captured(2).toInt() : kAnchoArticulo;
                    const bool claveSola = fila.at(3).toInt64() > 0 && fila.at(4).toInt64() == 1;
                    nombra = tipo.hasMatch() && tipo.captured(2).toInt() == anchoCodigo && !claveSola;
                }
                if (nombra)
                    columnas.push_back({tabla, fila.at(1).toString(), referencia == 2});
            }
    } else {
        if (!correr({SentenciaColumnasQueNombran(), QString()}, {}, r, error))
            return false;
        if (r.rows)
            for (const auto& fila : r.rows->rows)
                columnas.push_back({TextoCampo(fila.at(0)).trimmed(), TextoCampo(fila.at(1)).trimmed()});
    }
    // Only the tables that hold a row name anything: each read to its first row, in one statement of
    // the database's own text (a name is quoted as that database reads it, whatever it holds).
    QStringList tablas;
    for (const ColumnaQueNombra& c : columnas)
        if (!tablas.contains(c.tabla))
            tablas << c.tabla;
    QSet<QString> llenas;
    if (!tablas.isEmpty()) {
        const auto alguna = [&](bool sqlite) {
            QStringList cada;
            for (const QString& t : tablas)
                cada << (sqlite ? QStringLiteral("(SELECT COUNT(*) FROM (SELECT 1 AS x FROM main.") +
                                      citado(t, true) + QStringLiteral(" LIMIT 1) z)")
                                : QStringLiteral("(SELECT COUNT(*) FROM (SELECT TOP 1 1 AS x FROM ") +
                                      citado(t, false) + QStringLiteral(") z)"));
            return QStringLiteral("SELECT ") + cada.join(QStringLiteral(", "));
        };
        std::vector<ado::Value> fila;
        if (!leerFila({alguna(false), alguna(true)}, {}, fila, error))
            return false;
        for (qsizetype i = 0; i < tablas.size(); ++i)
            if (static_cast<std::size_t>(i) < fila.size() && fila[static_cast<std::size_t>(i)].toInt64() > 0)
                llenas.insert(tablas[i]);
    }
    std::vector<ColumnaQueNombra> conFilas;
    for (const ColumnaQueNombra& c : columnas)
        if (llenas.contains(c.tabla))
            conFilas.push_back(c);
    columnas = std::move(conFilas);
    return true;
}

namespace {
// The articles an undone reception created whose price-list row this undo gave back to what that
// reception created it with (the row's copy chain ends there, Alta) while the article's own chain
// ends elsewhere (at a write of someone else's since): the article is not that reception's to delete,
// and its rows stay with it. The article is named as a created article that changed since.
bool nombrarFilasDeCreadosQueQuedan(ResultadoAnulacion& r, QString& error)
{
    ado::BatchResult leidos;
    if (!correr(soloSqlite(QStringLiteral(R"(
                    SELECT X.IdArticulo, )") +
                           proveedorDe(QStringLiteral("X.IdArticulo")) +
                           QStringLiteral(R"(
                    FROM %1 X
                    WHERE X.Clase = 2 AND X.Estado = 'D' AND X.Alta IS NOT NULL
                      AND EXISTS (SELECT 1 FROM %1 J WHERE J.IdArticulo = X.IdArticulo AND J.Clase = 1
                                  AND NOT (J.Estado = 'D' AND J.Alta IS X.Alta))
                      AND EXISTS (SELECT 1 FROM V_AV_AzeciosProvHis H WHERE H.Transmision = X.Alta
                                  AND H.Tipo = 'A' AND H.IdArticulo = X.IdArticulo))")
                               .arg(kPaso)),
                {}, leidos, error))
        return false;
    // Each article once, whatever number of its rows is there.
    QSet<QString> vistos;
    if (leidos.rows)
        for (const auto& fila : leidos.rows->rows) {
            const QString codigo = TextoCampo(fila.at(0));
            if (!vistos.contains(codigo)) {
                vistos.insert(codigo);
                r.creadosCambiados.agregar(codigo, TextoCampo(fila.at(1)));
            }
        }
    return true;
}
} // namespace

// The articles an undone reception created that this undo gave back to what that reception left
// in them (the step's article rows whose copy chain ends at such a reception, Alta): its undo had
// left them for this reception's; it is completed now, as that undo would have done. `seguidas`: as
// seguirCopias gave it.
bool completarCreados(QuienesNombran& nombran, bool seguidas, ResultadoAnulacion& r, QString& error)
{
    if (!seguidas)
        return true;
    ado::BatchResult altas;
    if (!correr(soloSqlite(
                    QStringLiteral("SELECT DISTINCT Alta FROM %1 WHERE Clase = 1 AND Estado = 'D' AND Alta "
                                   "IS NOT NULL")
                        .arg(kPaso)),
                {}, altas, error))
        return false;
    if (altas.rows)
        for (const auto& fila : altas.rows->rows)
            if (!borrarCreados(
                    static_cast<int>(fila.at(0).toInt64()),
                    QStringLiteral("SELECT IdFila FROM %1 WHERE Clase = 1 AND Estado = 'D' AND Alta = ?")
                        .arg(kPaso),
                    {fila.at(0)}, true, nombran, r, error))
                return false;
    return nombrarFilasDeCreadosQueQuedan(r, error);
}

// The articles completarAnterior took for deletion: each goes as its reception's undo would have
// deleted it (while nothing since wrote or names it), counted as completed.
bool completarCreadosAnterior(QuienesNombran& nombran, ResultadoAnulacion& r, QString& error)
{
    if (!enSqlite())
        return true;
    ado::BatchResult altas;
    if (!correr(soloSqlite(QStringLiteral("SELECT name FROM sqlite_temp_master WHERE name = "
                                          "'#AnulacionAltasCadena'")),
                {}, altas, error))
        return false;
    if (!altas.rows || altas.rows->rows.empty())
        return true;
    if (!correr(soloSqlite(QStringLiteral("SELECT DISTINCT Transmision FROM %1").arg(kAltasCadena)), {},
                altas, error))
        return false;
    if (altas.rows)
        for (const auto& f : altas.rows->rows)
            if (!borrarCreados(
                    static_cast<int>(f.at(0).toInt64()),
                    QStringLiteral("SELECT IdFila FROM %1 WHERE Transmision = ?").arg(kAltasCadena),
                    {f.at(0)}, true, nombran, r, error))
                return false;
    return EjecutarSqlAnulacion(soloSqlite(QStringLiteral("DELETE FROM %1").arg(kAltasCadena)), error);
}

// The articles a reception with versions created: those its stretches gave IDs to and those it
// recorded statement by statement, by their IDs (whatever code they hold now), taken into a
// temporary table; `creados`, how many.
bool tomarCreadosConVersiones(Anulacion& a, long& creados)
{
    quitarTablaTemporal(QStringLiteral("#AnulacionCreados"));
    const std::vector<ado::Value> recepcion{ado::Value(a.n)};
    return EjecutarSqlAnulacion(soloSqlite(QStringLiteral(
                                    R"(CREATE TEMP TABLE "#AnulacionCreados" (Id INTEGER PRIMARY KEY))")),
                                a.error) &&
           EjecutarSqlAnulacion(soloSqlite(QStringLiteral(R"(
                   INSERT OR IGNORE INTO %1 (Id)
                   SELECT A.ID FROM V_AV_AzeciosTramos T
                   JOIN V_MA_ARTICULOS A ON A.ID > T.ArticuloDesde AND A.ID <= T.ArticuloHasta
                   WHERE T.Transmision = ?)")
                                               .arg(kTablaCreados)),
                                a.error, recepcion) &&
           EjecutarSqlAnulacion(soloSqlite(QStringLiteral(R"(
                   INSERT OR IGNORE INTO %1 (Id)
                   SELECT A.ID FROM V_AV_AzeciosProvHis H
                   JOIN V_MA_ARTICULOS A ON A.IDARTICULO = H.IdArticulo
                   WHERE H.Transmision = ?1 AND H.Tipo = 'A'
                   AND EXISTS (SELECT 1 FROM %2 V JOIN V_AV_AzeciosTramos T ON T.Version = V.Version
                               WHERE V.Fila = A.ID * 4 + 1 AND T.Transmision = ?1))")
                                               .arg(kTablaCreados, QLatin1String(kVersionTable))),
                                a.error, recepcion) &&
           leerCuentas(soloSqlite(QStringLiteral("SELECT COUNT(*) FROM %1").arg(kTablaCreados)), {},
                       {&creados}, a.error);
}

// The articles a reception with versions created go, in steps of their IDs, with their price-list
// rows and drafts, while they and their rows hold what it left and nothing else names them. Then
// its codes that another article holds now: a later reception created it again (the article's ID
// lies in one of that reception's stretches), theirs; or another program gave the code to one of
// its own, left and named.
bool borrarCreadosConVersiones(Anulacion& a)
{
    ResultadoAnulacion& r = a.r;
    std::int64_t desde = 0;
    for (;;) {
        std::vector<ado::Value> fila;
        if (!leerFila(soloSqlite(QStringLiteral(R"(SELECT MAX(Id), COUNT(*) FROM (SELECT Id FROM %1
                                                   WHERE Id > ? ORDER BY Id LIMIT ?))")
                                     .arg(kTablaCreados)),
                      {ado::Value(desde), ado::Value(filasPorPaso())}, fila, a.error))
            return false;
        if (fila.empty() || fila.front().isNull())
            break;
        const std::int64_t hasta = fila.front().toInt64();
        if (!borrarCreados(a.n,
                           QStringLiteral("SELECT Id FROM %1 WHERE Id > ? AND Id <= ?").arg(kTablaCreados),
                           {ado::Value(desde), ado::Value(hasta)}, false, a.nombran, r, a.error) ||
            !a.tramos.paso(a.error))
            return false;
        RefrescarTurnoAnulacion(a.n);
        desde = hasta;
        if (!a.seguir(static_cast<long>(fila.at(1).toInt64())))
            return false;
    }
    ado::BatchResult otros;
    if (!correr(soloSqlite((QStringLiteral(R"(
                       SELECT A.IDARTICULO,
                              COALESCE((SELECT T.Transmision <> ?1 AND T.ArticuloDesde < A.ID
                                        FROM V_AV_AzeciosTramos T WHERE T.ArticuloHasta >= A.ID
                                        ORDER BY T.ArticuloHasta, T.ArticuloDesde LIMIT 1), 0), )") +
                            proveedorDeArticulo(QStringLiteral("A")) + QStringLiteral(R"(
                       FROM V_AV_AzeciosProvHis H JOIN V_MA_ARTICULOS A ON A.IDARTICULO = H.IdArticulo
                       WHERE H.Transmision = ?1 AND H.Tipo = 'A'
                       AND NOT EXISTS (SELECT 1 FROM %1 C WHERE C.Id = A.ID))"))
                               .arg(kTablaCreados)),
                {ado::Value(a.n)}, otros, a.error))
        return false;
    if (otros.rows)
        for (const auto& fila : otros.rows->rows) {
            if (fila.at(1).toInt64() == 1)
                ++r.creadosDeOtra;
            else
                r.creadosCambiados.agregar(TextoCampo(fila.at(0)), TextoCampo(fila.at(2)));
        }
    quitarTablaTemporal(QStringLiteral("#AnulacionCreados"));
    return true;
}

// The articles a reception without versions created (its 'A' history rows), in steps of their
// history rows' IDs: those a later reception created again are that one's, counted; the others go
// while nothing after the reception shows them changed and nothing names them.
bool borrarCreadosSinVersiones(Anulacion& a)
{
    quitarTablaTemporal(kTablaRecreados);
    if (!EjecutarSqlAnulacion(SentenciaCrearRecreados(), a.error) ||
        !EjecutarSqlAnulacion(SentenciaRecreados(a.n), a.error))
        return false;
    ado::Value desde{std::int64_t{0}};
    for (;;) {
        ado::Value hasta;
        long delPaso = 0;
        if (!siguientePasoCreados(a.n, desde, hasta, delPaso, a.error))
            return false;
        if (hasta.isNull())
            break;
        const std::vector<ado::Value> paso{desde, hasta};
        long deOtra = 0;
        if (!leerCuentas({QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE IDARTICULO IN ") +
                              creadosDelPaso(a.n, false),
                          QString()},
                         paso, {&deOtra}, a.error) ||
            !creadosAnterior(a.n, paso, a.nombran, a.r, a.error) || !a.tramos.paso(a.error))
            return false;
        a.r.creadosDeOtra += deOtra;
        RefrescarTurnoAnulacion(a.n);
        desde = hasta;
        if (!a.seguir(delPaso))
            return false;
    }
    quitarTablaTemporal(kTablaRecreados);
    return true;
}
} // namespace anulacion
} // namespace corvina::pricing
