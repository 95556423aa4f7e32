/*
 * Hashes a file and gives nothing back if the file moved under the reading. Size, times and
 * identity are taken from the open descriptor before and after the bytes are hashed, and both
 * states must agree; the plain hash function is built on this one.
 */
#include "unattended/HashArchivo.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace corvina {

namespace {

std::optional<HuellaArchivo> estado(int descriptor)
{
    struct stat st {};
    if (::fstat(descriptor, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    HuellaArchivo h;
    h.tamano = st.st_size;
    // Seconds and nanoseconds are joined into one number: 5 s and 20 ns give 5000000020.
    h.modificacionNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    h.cambioNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    h.inodo = st.st_ino;
    h.dispositivo = st.st_dev;
    return h;
}

} // namespace

std::optional<HuellaArchivo> LeerHuellaArchivo(const QString& ruta)
{
    // Only a regular file is opened: opening a FIFO would wait for a writer.
    if (ruta.trimmed().isEmpty() || !QFileInfo(ruta).isFile())
        return std::nullopt;
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<HuellaArchivo> antes = estado(archivo.handle());
    if (!antes)
        return std::nullopt;
    QCryptographicHash md5(QCryptographicHash::Md5);
    qint64 leidos = 0;
    QByteArray bloque(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = archivo.read(bloque.data(), bloque.size());
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        md5.addData(QByteArrayView(bloque.constData(), n));
        leidos += n;
    }
    const std::optional<HuellaArchivo> despues = estado(archivo.handle());
    // `md5` is still empty on both sides, so this compares the file system's data alone; the byte
    // count also catches a read that ended short of the size.
    if (!despues || *despues != *antes || leidos != antes->tamano)
        return std::nullopt;
    antes->md5 = QString::fromLatin1(md5.result().toHex());
    return antes;
}

QString HashArchivo(const QString& ruta)
{
    const std::optional<HuellaArchivo> huella = LeerHuellaArchivo(ruta);
    return huella ? huella->md5 : QString();
}

} // namespace corvina
