#include "unattended/HashArchivo.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace corvina {

QString HashArchivo(const QString& ruta)
{
    if (ruta.trimmed().isEmpty() || !QFileInfo(ruta).isFile())
        return QString();
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash md5(QCryptographicHash::Md5);
    if (!md5.addData(&archivo))
        return QString();
    return QString::fromLatin1(md5.result().toHex());
}

} // namespace corvina
