/*
 * Builds the paths of the unattended road's folders and of the files named after a list.
 * CarpetaDatos looks a folder up on disk, and the anchor and script paths are put together on top
 * of its answer, so a folder spelled in another case is still used. When it answers empty, the
 * callers fall back to the plain spelling, so a returned path does not prove that the folder
 * exists. Nothing is cached between calls.
 */
#include "unattended/CarpetasDatos.h"

#include "data/DB_Dll.h"
#include "platform/koranet/SqlLiteral.h"
#include "platform/system/AppInfo.h"
#include "platform/system/Files.h"

#include <QDir>
#include <QFileInfo>

namespace corvina {

QString CarpetaDatos(const QString& nombre, bool crear)
{
    const QString datos = AppInfo::dataFolder();
    QString carpeta = Files::findCaseInsensitive(datos, nombre);
    if (carpeta.isEmpty())
        carpeta = datos + QLatin1Char('/') + nombre;
    // A plain file with this name is no folder: isDir fails, mkpath fails as well, and the result
    // is empty.
    if (QFileInfo(carpeta).isDir())
        return carpeta;
    if (crear && QDir().mkpath(carpeta))
        return carpeta;
    return QString();
}

QString NombreArchivoLista(const QString& nombreLista, bool tambienBlancos)
{
    static const QString kProhibidos = QStringLiteral("\\/:*?\"<>|");
    QString nombre = nombreLista.trimmed();
    // Trimming came first, so outer blanks never turn into "_". " Lista A/B " gives "Lista A_B",
    // or "Lista_A_B" with tambienBlancos.
    for (QChar& c : nombre) {
        if (kProhibidos.contains(c) || (tambienBlancos && c == QLatin1Char(' ')))
            c = QLatin1Char('_');
    }
    return nombre;
}

QString RutaAnclaLista(const QString& nombreLista, bool grabar)
{
    QString carpeta = CarpetaDatos(QStringLiteral("ListasDescargadas"), true);
    if (carpeta.isEmpty())
        carpeta = AppInfo::dataFolder() + QStringLiteral("/ListasDescargadas");
    const QString ruta =
        carpeta + QLatin1Char('/') + NombreArchivoLista(nombreLista) + QStringLiteral(".xls");
    if (grabar)
        gDB().EjecutaConsultaSQL(SentenciaGrabarTabla(ruta, nombreLista));
    return ruta;
}

QString SentenciaGrabarTabla(const QString& ruta, const QString& nombreLista)
{
    return QStringLiteral("UPDATE V_TA_TREVALO SET Tabla = ") +
           SQLValue(ado::Value(ruta), QStringLiteral("'")) + QStringLiteral(" WHERE Proveedor = ") +
           SQLValue(ado::Value(nombreLista), QStringLiteral("'"));
}

QString CarpetaScriptsPreProceso()
{
    QString carpeta = CarpetaDatos(QStringLiteral("scripts_preproceso"), false);
    if (carpeta.isEmpty())
        carpeta = AppInfo::dataFolder() + QStringLiteral("/scripts_preproceso");
    return carpeta + QLatin1Char('/');
}

bool EstaEnCarpetaScripts(const QString& ruta)
{
    if (ruta.trimmed().isEmpty())
        return false;
    QString carpeta = CarpetaScriptsPreProceso();
    // The separator goes before resolving and returns in the comparison, so a sibling such as
    // "scripts_preproceso2" does not match. canonicalFilePath is empty for a missing path, hence a
    // file that does not exist yields false.
    carpeta.chop(1);
    carpeta = QFileInfo(carpeta).canonicalFilePath();
    const QString archivo = QFileInfo(ruta.trimmed()).canonicalFilePath();
    if (carpeta.isEmpty() || archivo.isEmpty())
        return false;
    return archivo.startsWith(carpeta + QLatin1Char('/'));
}

QString NombreScriptLista(const QString& nombreLista)
{
    if (nombreLista.trimmed().isEmpty())
        return QString();
    return CarpetaScriptsPreProceso() + QStringLiteral("procesar_lista_precios_") +
           NombreArchivoLista(nombreLista, true) + QStringLiteral(".py");
}

} // namespace corvina
