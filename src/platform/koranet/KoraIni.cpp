#include "platform/koranet/KoraIni.h"

#include "platform/system/AppInfo.h"
#include "platform/system/Files.h"
#include "platform/system/IniFile.h"

#include <QFileInfo>

namespace corvina {

QString RutaArchivoIni(const QString& archivo)
{
    if (archivo.contains(QLatin1Char('/')))
        return QFileInfo(archivo).isFile() ? archivo : QString();
    return Files::findCaseInsensitive(AppInfo::programFolder(), archivo);
}

QString LeerIni(const QString& archivo, const QString& seccion, const QString& clave,
                const QString& porDefecto)
{
    try {
        const QString path = RutaArchivoIni(archivo);
        if (path.isEmpty())
            return porDefecto;
        // IniFile trims the value and removes one pair of surrounding double quotes.
        return IniFile::read(path, seccion, clave, porDefecto);
    } catch (const std::exception&) {
        // An unreadable INI file is no error: the default stands.
        return porDefecto;
    }
}

void LeerIni(const QString& archivo, const QString& seccion, const QString& clave, const QString& porDefecto,
             QString& valor)
{
    valor = LeerIni(archivo, seccion, clave, porDefecto);
}

} // namespace corvina
