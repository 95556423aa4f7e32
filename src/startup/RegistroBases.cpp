#include "startup/RegistroBases.h"

#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/NumberedError.h"
#include "platform/system/AppInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace corvina {

namespace {

const QString kNombre = QStringLiteral("BASES.TXT");

QString campoEscrito(const QString& valor)
{
    const QString v = valor.trimmed();
    if (v.contains(QLatin1Char(',')) && !v.contains(QLatin1Char('"')))
        return QLatin1Char('"') + v + QLatin1Char('"');
    return v;
}

QString leerTexto(const QString& ruta, bool* existe)
{
    QFile archivo(ruta);
    *existe = archivo.exists();
    if (!*existe)
        return QString();
    if (!archivo.open(QIODevice::ReadOnly))
        throw NumberedError(75, QStringLiteral("No se pudo leer el archivo ") + ruta);
    const QByteArray bytes = archivo.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texto = utf8.decode(bytes);
    if (utf8.hasError())
        texto = QString::fromLatin1(bytes); // written in the Windows code page
    return texto;
}

// Fields as the family's readers take them: a comma or a line end ends a field, leading blanks
// are skipped, a field opening with a double quote runs to the closing quote.
std::vector<QString> campos(const QString& texto)
{
    std::vector<QString> salida;
    qsizetype i = 0;
    const qsizetype n = texto.size();
    while (i < n) {
        while (i < n && texto[i] == QLatin1Char(' '))
            ++i;
        if (i >= n)
            break;
        QString campo;
        if (texto[i] == QLatin1Char('"')) {
            const qsizetype cierre = texto.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype fin = cierre < 0 ? n : cierre;
            campo = texto.mid(i + 1, fin - i - 1);
            i = fin + 1;
            while (i < n && texto[i] != QLatin1Char(',') && texto[i] != QLatin1Char('\r') &&
                   texto[i] != QLatin1Char('\n'))
                ++i;
        } else {
            const qsizetype inicio = i;
            while (i < n && texto[i] != QLatin1Char(',') && texto[i] != QLatin1Char('\r') &&
                   texto[i] != QLatin1Char('\n'))
                ++i;
            campo = texto.mid(inicio, i - inicio).trimmed();
        }
        if (i < n) {
            if (texto[i] == QLatin1Char('\r') && i + 1 < n && texto[i + 1] == QLatin1Char('\n'))
                ++i;
            ++i;
        }
        salida.push_back(campo);
    }
    return salida;
}

} // namespace

QString RutaBases()
{
    const QString carpeta = AppInfo::dataFolder();
    const QStringList existentes = QDir(carpeta).entryList(QDir::Files);
    for (const QString& nombre : existentes) {
        if (nombre.compare(kNombre, Qt::CaseInsensitive) == 0)
            return carpeta + QLatin1Char('/') + nombre;
    }
    return carpeta + QLatin1Char('/') + kNombre;
}

QString ClaveRegistroBase(const QString& baseDatos, const QString& servidor)
{
    QString parteServidor = servidor.trimmed().toUpper();
    const qsizetype dosPuntos = parteServidor.indexOf(QLatin1Char(':'));
    // "sqlite:<file>" names a file, not a host and a port.
    if (dosPuntos >= 0 && !parteServidor.startsWith(QLatin1String("SQLITE:")))
        parteServidor = parteServidor.left(dosPuntos);
    return baseDatos.trimmed().toUpper() + QStringLiteral(" / ") + parteServidor;
}

void AgregarLineaBases(const QString& clave, const QString& baseDatos, const QString& usuario,
                       const QString& password, const QString& servidor, const QString& extra, bool marcador,
                       const QString& ruta)
{
    QString servidorEscrito = servidor.trimmed();
    if (marcador)
        servidorEscrito = QLatin1Char('#') + servidorEscrito;
    if (!extra.isEmpty())
        servidorEscrito += QLatin1Char('/') + extra + QLatin1Char(':');

    bool existe = false;
    const QString contenido = leerTexto(ruta, &existe);
    const QString ultima = contenido.split(QStringLiteral("\r\n")).last();

    QFile archivo(ruta);
    if (!archivo.open(QIODevice::Append))
        throw NumberedError(75, QStringLiteral("No se pudo escribir el archivo ") + ruta);
    QString linea;
    if (!ultima.trimmed().isEmpty())
        linea += QLatin1Char('\r');
    linea += campoEscrito(clave) + QLatin1Char(',') + campoEscrito(baseDatos) + QLatin1Char(',') +
             campoEscrito(usuario) + QLatin1Char(',') + campoEscrito(EncriptarClave(password)) +
             QLatin1Char(',') + campoEscrito(servidorEscrito) + QStringLiteral("\r\n");
    if (archivo.write(linea.toUtf8()) < 0)
        throw NumberedError(75, QStringLiteral("No se pudo escribir el archivo ") + ruta);
}

std::vector<EntradaBase> LeerBases(const QString& ruta)
{
    bool existe = false;
    const std::vector<QString> todos = campos(leerTexto(ruta, &existe));
    std::vector<EntradaBase> entradas;
    if (todos.size() % 5 != 0)
        throw NumberedError(62, QStringLiteral("Entrada despues del final del archivo ") + ruta);
    for (std::size_t i = 0; i + 4 < todos.size(); i += 5) {
        EntradaBase e;
        e.clave = todos[i];
        e.baseDatos = todos[i + 1];
        e.usuario = todos[i + 2];
        const QString guardada = todos[i + 3].trimmed();
        e.password = DesencriptarClave(guardada);
        e.passwordIlegible = !guardada.isEmpty() && e.password.isEmpty();
        e.servidor = todos[i + 4];
        entradas.push_back(e);
    }
    return entradas;
}

std::vector<QString> ClavesBases(const QString& ruta)
{
    std::vector<QString> claves;
    for (const EntradaBase& e : LeerBases(ruta)) {
        if (!e.clave.trimmed().isEmpty())
            claves.push_back(e.clave);
    }
    return claves;
}

std::optional<EntradaBase> DatosBase(const QString& nombre, const QString& ruta)
{
    for (const EntradaBase& e : LeerBases(ruta)) {
        if (e.clave.trimmed() == nombre.trimmed())
            return e;
    }
    return std::nullopt;
}

} // namespace corvina
