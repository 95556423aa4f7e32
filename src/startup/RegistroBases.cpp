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

// A value that holds a comma, a double quote or a line break is written in double quotes with
// its inner quotes doubled, as the reader takes it back; any other value as it is.
QString campoEscrito(const QString& valor)
{
    const QString v = valor.trimmed();
    const bool citar = v.contains(QLatin1Char(',')) || v.contains(QLatin1Char('"')) ||
                       v.contains(QLatin1Char('\r')) || v.contains(QLatin1Char('\n'));
    if (!citar)
        return v;
    QString doblado = v;
    doblado.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + doblado + QLatin1Char('"');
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

bool finDeLinea(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// One line of the file as its fields: a comma ends a field and a line end (CR LF, CR or LF) the
// record; leading blanks of a field are skipped; a field opening with a double quote runs to
// the closing quote (a doubled quote inside stands for one, and a quoted field may hold commas
// and line breaks). `sano` is false when a quote is never closed: the field then ends with its
// line, so the damage stays in that record.
struct Registro {
    std::vector<QString> campos;
    int linea = 0;
    bool sano = true;
};

std::vector<Registro> registros(const QString& texto)
{
    std::vector<Registro> salida;
    const qsizetype n = texto.size();
    qsizetype i = 0;
    int linea = 1;
    while (i < n) {
        Registro r;
        r.linea = linea;
        for (;;) {
            while (i < n && texto[i] == QLatin1Char(' '))
                ++i;
            QString campo;
            if (i < n && texto[i] == QLatin1Char('"')) {
                qsizetype j = i + 1;
                bool cerrado = false;
                int lineas = 0;
                while (j < n) {
                    if (texto[j] == QLatin1Char('"')) {
                        if (j + 1 < n && texto[j + 1] == QLatin1Char('"')) {
                            campo += QLatin1Char('"');
                            j += 2;
                            continue;
                        }
                        cerrado = true;
                        break;
                    }
                    if (texto[j] == QLatin1Char('\n') ||
                        (texto[j] == QLatin1Char('\r') && (j + 1 >= n || texto[j + 1] != QLatin1Char('\n'))))
                        ++lineas;
                    campo += texto[j];
                    ++j;
                }
                if (cerrado) {
                    linea += lineas;
                    i = j + 1;
                } else {
                    r.sano = false;
                    j = i + 1;
                    while (j < n && !finDeLinea(texto[j]))
                        ++j;
                    campo = texto.mid(i + 1, j - i - 1);
                    i = j;
                }
                // What follows the closing quote up to the field's end is not part of the value.
                while (i < n && texto[i] != QLatin1Char(',') && !finDeLinea(texto[i]))
                    ++i;
            } else {
                const qsizetype inicio = i;
                while (i < n && texto[i] != QLatin1Char(',') && !finDeLinea(texto[i]))
                    ++i;
                campo = texto.mid(inicio, i - inicio).trimmed();
            }
            r.campos.push_back(campo);
            if (i < n && texto[i] == QLatin1Char(',')) {
                ++i;
                continue;
            }
            if (i < n) {
                if (texto[i] == QLatin1Char('\r') && i + 1 < n && texto[i + 1] == QLatin1Char('\n'))
                    ++i;
                ++i;
                ++linea;
            }
            break;
        }
        const bool enBlanco = r.campos.size() == 1 && r.campos.front().isEmpty();
        if (!enBlanco)
            salida.push_back(std::move(r));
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
    const QString escrito = servidor.trimmed();
    const QLatin1String sqlite("SQLITE:");
    // "sqlite:<file>" names a file, not a host and a port; the file system tells paths apart by
    // their case, so the path keeps it.
    if (escrito.startsWith(sqlite, Qt::CaseInsensitive))
        return baseDatos.trimmed().toUpper() + QStringLiteral(" / ") + sqlite + escrito.mid(sqlite.size());
    QString parteServidor = escrito.toUpper();
    const qsizetype dosPuntos = parteServidor.indexOf(QLatin1Char(':'));
    if (dosPuntos >= 0)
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
    std::vector<EntradaBase> entradas;
    for (const Registro& r : registros(leerTexto(ruta, &existe))) {
        // A damaged record is skipped on its own: the records around it stay listed.
        if (!r.sano || r.campos.size() != 5) {
            EscribirLogErrores(
                QStringLiteral("LeerBases"),
                QStringLiteral("Registro danado en ") + ruta + QStringLiteral(", linea ") +
                    QString::number(r.linea) + QStringLiteral(": ") +
                    (r.sano ? QString::number(r.campos.size()) + QStringLiteral(" campos en lugar de 5")
                            : QStringLiteral("comillas sin cerrar")) +
                    QStringLiteral("; se omite"),
                5);
            continue;
        }
        EntradaBase e;
        e.clave = r.campos[0];
        e.baseDatos = r.campos[1];
        e.usuario = r.campos[2];
        const QString guardada = r.campos[3].trimmed();
        e.password = DesencriptarClave(guardada);
        e.passwordIlegible = !guardada.isEmpty() && e.password.isEmpty();
        e.servidor = r.campos[4];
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
