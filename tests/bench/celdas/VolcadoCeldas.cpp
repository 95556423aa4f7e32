// Prints every cell of a source file as a list's run reads it: through the source database (the
// reader, the load into SQLite and a SELECT * over each table), each cell with its kind, the text
// the file wrote where a text driver typed it as a number, each column's decimal mark, and what the
// readers noted. scripts/compare-builds.sh builds it against an older build's libraries too (it
// uses only what the source database offered then) and compares the two printouts.
//   volcar_celdas ARCHIVO...                      every table of each file
//   volcar_celdas --sentencia SENTENCIA ARCHIVO   the rows of a list's statement over the file
// Lines, tab-separated: "archivo <ruta>"; "tabla <tabla> columnas <c1|c2...> marcas <m1m2...>";
// "celda <tabla> <fila> <columna> <valor>"; "nota <tipo> <linea> <texto>"; "error <texto>".
// Empty cells are left out. A value is "n:<numero>" (with " escrito <texto>" after it), "t:<texto>",
// "f:<fecha>", "b:<0|1>", "e:<error>" or "(formula sin valor)"; tabs, line ends and other control
// characters are escaped.
#include "platform/sources/SourceDatabase.h"
#include "platform/sources/SourceTypes.h"
#include "platform/sources/XlsReaderProgram.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

using namespace corvina::sources;

namespace {

// A text on one line: a backslash, tab, line end or other control character is written escaped
// (as "\t", "\x0b").
QString escapar(const QString& t)
{
    QString r;
    r.reserve(t.size());
    for (const QChar c : t) {
        if (c == u'\\')
            r += QLatin1String("\\\\");
        else if (c == u'\t')
            r += QLatin1String("\\t");
        else if (c == u'\n')
            r += QLatin1String("\\n");
        else if (c == u'\r')
            r += QLatin1String("\\r");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            r += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            r += c;
    }
    return r;
}

QString valor(const QVariant& v)
{
    if (isFormulaWithoutValue(v))
        return QStringLiteral("(formula sin valor)");
    if (!errorCellText(v).isEmpty())
        return QStringLiteral("e:") + escapar(errorCellText(v));
    if (v.isNull())
        return QStringLiteral("(vacia)");
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return QStringLiteral("n:") + QString::number(v.toLongLong());
    case QMetaType::Double:
        return QStringLiteral("n:") + QString::number(v.toDouble(), 'g', 17);
    case QMetaType::QDate:
        return QStringLiteral("f:") + v.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return QStringLiteral("f:") + v.toDateTime().toString(Qt::ISODateWithMs);
    case QMetaType::Bool:
        return QStringLiteral("b:") + QString::number(int(v.toBool()));
    case QMetaType::QString:
        return QStringLiteral("t:") + escapar(v.toString());
    default:
        return QStringLiteral("?%1:%2").arg(QLatin1String(v.typeName()), escapar(v.toString()));
    }
}

const char* tipoNota(SourceNote::Kind k)
{
    switch (k) {
    case SourceNote::Kind::RejectedRecord:
        return "fila-rechazada";
    case SourceNote::Kind::MissingRecords:
        return "filas-faltantes";
    case SourceNote::Kind::IgnoredSetting:
        return "ajuste-ignorado";
    case SourceNote::Kind::Reading:
        return "lectura";
    }
    return "?";
}

// The rows of `sentencia`, named `tabla` in the printout. A statement's columns are named by their
// place (a build names them by the text it runs).
void volcar(SourceDatabase& db, const QString& tabla, const QString& sentencia, QTextStream& out,
            bool porLugar = false)
{
    const auto nombres = [&](const QStringList& columnas) {
        return porLugar ? QString::number(columnas.size()) : escapar(columnas.join(u'|'));
    };
    QStringList columnas;
    long fila = 0;
    const bool ok = db.forEachRow(
        sentencia, [&](const QStringList& c) { columnas = c; },
        [&](const std::vector<QVariant>& celdas) {
            if (++fila == 1) {
                QString marcas;
                for (const QChar m : db.rowDecimalMarks())
                    marcas += m.isNull() ? QChar(u'-') : m;
                out << "tabla\t" << escapar(tabla) << "\tcolumnas\t" << nombres(columnas) << "\tmarcas\t"
                    << marcas << '\n';
            }
            for (std::size_t c = 0; c < celdas.size(); ++c) {
                // (An empty cell is left out: a sheet of a few far cells spans millions.)
                if (celdas[c].isNull() && db.rowWrittenText(int(c)).isNull())
                    continue;
                QString v = valor(celdas[c]);
                const QString escrito = db.rowWrittenText(int(c));
                if (!escrito.isNull())
                    v += QStringLiteral(" escrito ") + escapar(escrito);
                out << "celda\t" << escapar(tabla) << '\t' << fila << '\t'
                    << (porLugar ? QString::number(c + 1) : escapar(columnas.value(qsizetype(c)))) << '\t'
                    << v << '\n';
            }
            return true;
        });
    if (!ok)
        out << "error\t" << escapar(tabla) << '\t' << escapar(db.lastError()) << '\n';
    else if (fila == 0)
        out << "tabla\t" << escapar(tabla) << "\tcolumnas\t" << nombres(columnas) << "\tsin filas\n";
}

void notas(const SourceDatabase& db, QTextStream& out)
{
    for (const SourceNote& n : db.notes())
        out << "nota\t" << tipoNota(n.kind) << '\t' << n.line << '\t' << escapar(n.text) << '\n';
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    setXlsReaderProgram(QStringLiteral(CORVINA_XLS_READER));
    QStringList args = app.arguments().mid(1);
    QString sentencia;
    if (args.value(0) == QLatin1String("--sentencia") && args.size() == 3) {
        sentencia = args.at(1);
        args = args.mid(2);
    }
    if (args.isEmpty()) {
        std::fprintf(stderr, "uso: volcar_celdas ARCHIVO... | volcar_celdas --sentencia SENTENCIA ARCHIVO\n");
        return 2;
    }
    QTextStream out(stdout);
    out.setEncoding(QStringConverter::Utf8);
    for (const QString& ruta : args) {
        out << "archivo\t" << escapar(ruta) << '\n';
        SourceDatabase db;
        if (!db.openFile(ruta)) {
            out << "error\t" << escapar(db.lastError()) << '\n';
            continue;
        }
        if (!sentencia.isEmpty()) {
            volcar(db, QStringLiteral("(sentencia)"), sentencia, out, true);
        } else {
            const SourceKind kind = sourceKindOfPath(ruta);
            // A text or dBase file's folder holds other tables: only the file's own is printed.
            QStringList tablas;
            if (kind == SourceKind::Text)
                tablas << QFileInfo(ruta).fileName();
            else if (kind == SourceKind::DBase)
                tablas << QFileInfo(ruta).completeBaseName();
            else
                tablas = db.tables();
            for (const QString& t : tablas) {
                QString nombre = t;
                if (nombre.startsWith(u'\'') && nombre.endsWith(u'\'') && nombre.size() > 1)
                    nombre = nombre.mid(1, nombre.size() - 2);
                volcar(db, t, QStringLiteral("SELECT * FROM [%1]").arg(nombre), out);
            }
        }
        notas(db, out);
        out.flush();
    }
    return 0;
}
