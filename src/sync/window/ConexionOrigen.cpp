/*
 * Turns the path of a source file into what is needed to read it: connection strings picked by
 * extension, the table names to offer, and a preview statement with its optional cell range. For
 * txt, csv and dbf the string names the folder and the file acts as the table, so cadenasConexion
 * and tablasOfrecidas have to agree on how an extension is treated. The functions keep no state of
 * their own; the SourceDatabase passed in has to be open before its tables are listed or a preview
 * is read.
 */
#include "sync/window/ConexionOrigen.h"

#include "platform/koranet/KoraUtil.h"
#include "platform/system/Dialogs.h"

#include <QFile>
#include <QFileInfo>

namespace corvina::sync {

QString CadenaConexionExcel(const QString& ruta, const QString& extension, const QString& encabezado)
{
    // The extension is compared without regard to case or outer spaces but is expected without its
    // dot: "XLSX" chooses ACE, while ".xlsx" falls through to Jet. IMEX=1 asks the driver to read
    // columns of mixed types as text.
    if (extension.trimmed().toLower() == QLatin1String("xlsx"))
        return QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=") + ruta +
               QStringLiteral(";Extended Properties='Excel 12.0 Xml;HDR=") + encabezado +
               QStringLiteral(";IMEX=1;MaxScanRows=0';");
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + ruta +
           QStringLiteral(";Extended Properties='Excel 8.0;HDR=") + encabezado +
           QStringLiteral(";IMEX=1;MaxScanRows=0';");
}

QString Rango(const QString& rangoDesde, const QString& rangoHasta)
{
    QString desde = rangoDesde.trimmed();
    QString hasta = rangoHasta.trimmed();
    if (desde.size() < 2)
        desde.clear();
    if (hasta.size() < 2)
        hasta.clear();
    // A1 and G9 join to 4 characters and give no range; A1 and G10 make 5 and give "A1:G10".
    if ((desde + hasta).trimmed().size() > 4)
        return desde + u':' + hasta;
    return QString();
}

bool CrearSchemaIni(const QString& rutaArchivo)
{
    // Either separator counts, whichever stands last. For C:\listas\p.csv the index is 9, so the
    // folder keeps its final backslash and the section is named p.csv.
    const qsizetype barra = std::max(rutaArchivo.lastIndexOf(u'\\'), rutaArchivo.lastIndexOf(u'/'));
    if (barra < 0) {
        dialogs().message(MensajesOrigen::RutaNoValida, MsgStyle::Exclamation, QString());
        return false;
    }
    const QString carpeta = rutaArchivo.left(barra + 1);
    const QString archivo = rutaArchivo.mid(barra + 1);
    // The text driver looks for schema.ini beside the data file. Truncate replaces one that is
    // already there, including its sections for other files.
    QFile ini(carpeta + QStringLiteral("schema.ini"));
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        dialogs().message(
            QStringLiteral("No se puede escribir %1: %2").arg(ini.fileName(), ini.errorString()),
            MsgStyle::Critical, QString());
        return false;
    }
    const QString texto = u'[' + archivo +
                          QStringLiteral("]\r\nColNameHeader=True\r\nFormat=Delimited(;)\r\n"
                                         "CharacterSet=ANSI\r\nMaxScanRows=0\r\n");
    ini.write(texto.toLocal8Bit());
    return true;
}

// The password is used for mdb alone and encabezado for workbooks alone; a csv is opened with
// HDR=Yes whatever is passed.
CadenasOrigen cadenasConexion(const QString& ruta, const QString& password, const QString& encabezado)
{
    QString carpeta, archivo, extension, otro;
    SepararRuta(ruta, carpeta, archivo, extension, otro);
    const QString ext = extension.toLower();
    CadenasOrigen c;
    if (ext == QLatin1String("txt")) {
        c.primera = QStringLiteral("DRIVER={Microsoft Text Driver (*.txt; *.csv)};DBQ=") + carpeta + u';';
    } else if (ext == QLatin1String("csv")) {
        c.primera = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"") + carpeta +
                    QStringLiteral("\";Extended Properties=\"text;HDR=Yes;FMT=Delimited;CharacterSet=ANSI\"");
    } else if (ext == QLatin1String("db")) {
        c.primera = QStringLiteral("DRIVER=SQLite3 ODBC Driver;Database=") + ruta +
                    QStringLiteral(";LongNames=0;Timeout=1000;NoTXN=0;SyncPragma=NORMAL;StepAPI=0;");
    } else if (ext == QLatin1String("xls") || ext == QLatin1String("xlsx")) {
        // An xlsx list keeps the Jet "Excel 8.0" string of its own path, as the stored lists have it.
        c.primera = CadenaConexionExcel(ruta, QStringLiteral("xls"), encabezado);
        if (ext == QLatin1String("xls"))
            c.segunda = QStringLiteral("Driver={Microsoft Excel Driver (*.xls)};DriverId=790;Dbq=") + ruta +
                        QStringLiteral(";DefaultDir=") + carpeta + u';';
    } else if (ext == QLatin1String("dbf")) {
        const QString conBarra = RutaConBarra(carpeta);
        c.primera = QStringLiteral("Provider=vfpoledb.1;Data Source=") + conBarra +
                    QStringLiteral(";Collating Sequence=general");
        c.segunda = QStringLiteral("Driver={Microsoft Visual FoxPro Driver};SourceType=DBF;SourceDB=") +
                    conBarra + QStringLiteral(";Exclusive=No;NULL=NO;DELETED=YES;BACKGROUNDFETCH=NO;");
    } else if (ext == QLatin1String("mdb")) {
        c.primera = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + ruta +
                    QStringLiteral(";Jet OLEDB:Database Password=") + password + u';';
    }
    return c;
}

QString avisosOrigen(const sources::SourceDatabase& origen)
{
    // (A file of many bad lines would make a message taller than the screen.)
    constexpr std::size_t kMostShown = 10;
    const std::vector<sources::SourceNote>& notas = origen.notes();
    if (notas.empty())
        return QString();
    QString avisos = QStringLiteral("\r\n\r\nAl leer el origen:");
    for (std::size_t k = 0; k < notas.size() && k < kMostShown; ++k)
        avisos += QStringLiteral("\r\n") + notas[k].text;
    // With 12 notes, ten are listed and the last line says that there are 2 more.
    if (notas.size() > kMostShown)
        avisos += QStringLiteral("\r\n... y %1 avisos mas.").arg(notas.size() - kMostShown);
    return avisos;
}

QString otraOpcion(const QString& actual, const CadenasOrigen& opciones)
{
    // Repeated calls switch between the two strings; an unknown current string, or a kind without
    // a second one, leads back to the first.
    if (actual.compare(opciones.primera, Qt::CaseInsensitive) != 0 || opciones.segunda.isEmpty())
        return opciones.primera;
    return opciones.segunda;
}

QStringList tablasOfrecidas(const sources::SourceDatabase& origen, const QString& ruta)
{
    QString carpeta, archivo, extension, otro;
    SepararRuta(ruta, carpeta, archivo, extension, otro);
    const QString ext = extension.toLower();
    const QString baseName = archivo.section(u'.', 0, 0);
    QStringList out;
    if (origen.kind() == sources::SourceKind::Odbc) {
        // An ODBC data source: every table of its catalogue, whatever the path box holds.
        for (const QString& t : origen.tables())
            out << t.trimmed();
        return out;
    }
    // For csv and dbf the source is not asked, since the table name follows from the path.
    if (ext == QLatin1String("csv"))
        return {archivo};
    if (ext == QLatin1String("dbf"))
        return {baseName};
    for (const QString& t : origen.tables()) {
        const QString name = t.trimmed();
        if (ext == QLatin1String("xls") || ext == QLatin1String("xlsx")) {
            if (name.contains(u'$'))
                out << name;
        } else if (ext == QLatin1String("mdb")) {
            if (!name.left(4).startsWith(QLatin1String("msys"), Qt::CaseInsensitive))
                out << name;
        } else {
            out << name;
        }
    }
    if (ext == QLatin1String("txt"))
        out << baseName;
    return out;
}

QString sentenciaPrevia(const QString& tabla, const QString& rango)
{
    // A sheet given as 'Hoja 1$' with the range A1:G10 becomes SELECT * FROM [Hoja 1$A1:G10]; the
    // quotes have to go because the range joins directly onto the name.
    return QStringLiteral("SELECT * FROM [") + QuitarCaracteres(tabla.trimmed(), QStringLiteral("'")) +
           rango + u']';
}

bool lecturaPrevia(sources::SourceDatabase& origen, const QString& sentencia,
                   sources::SourceResult* resultado)
{
    // Rows gather here first, so a read that fails part way hands the caller an empty result and
    // not a partial one.
    sources::SourceResult leido;
    const bool ok = origen.forEachRow(
        sentencia, [&](const QStringList& columnas) { leido.columns = columnas; },
        [&](const std::vector<QVariant>& fila) {
            leido.rows.push_back(fila);
            // The row is stored before the test, so the 99th is kept and ends the reading.
            return leido.rows.size() < 99;
        });
    *resultado = ok ? std::move(leido) : sources::SourceResult{};
    return ok;
}

} // namespace corvina::sync
