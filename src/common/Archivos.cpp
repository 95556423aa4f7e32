#include "common/Archivos.h"

#include "common/AvisoError.h"
#include "common/Programas.h"
#include "platform/system/Clock.h"

#include "platform/koranet/KoraUtil.h"
#include "platform/system/AppInfo.h"
#include "platform/system/Dialogs.h"
#include "platform/system/Files.h"

#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <memory>

namespace corvina {

namespace {

// The one temporary file of GenTmp, kept between calls.
struct EstadoTmp {
    QString ruta;
    std::unique_ptr<QFile> archivo;
    // A line since the last creation did not reach the file (or the file was not created).
    bool incompleto = false;

    void cerrar()
    {
        if (archivo)
            archivo->close();
        archivo.reset();
    }
};

EstadoTmp& Tmp()
{
    static EstadoTmp estado;
    return estado;
}

// Error numbers the error dialog shows for file failures.
constexpr long kErrorAccesoArchivo = 75;
constexpr long kErrorEscritura = 61;

// Shows the failure; true when the operator asked to try again.
bool Reintentar(long numero, const QString& descripcion)
{
    return AvisoError(ErrorInfo{numero, descripcion, QStringLiteral("GenTmp")}, 18,
                      QStringLiteral("GenTmp")) == AnswerRetry;
}

bool Abrir(EstadoTmp& tmp, const QString& ruta)
{
    for (;;) {
        auto archivo = std::make_unique<QFile>(ruta);
        if (archivo->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            tmp.archivo = std::move(archivo);
            tmp.ruta = ruta;
            return true;
        }
        if (!Reintentar(
                kErrorAccesoArchivo,
                QStringLiteral("No se pudo crear el archivo «%1»: %2").arg(ruta, archivo->errorString()))) {
            tmp.incompleto = true;
            return false;
        }
    }
}

// False when the call must end (no file open, or the operator gave up).
bool EscribirLinea(EstadoTmp& tmp, const QString& texto)
{
    if (!tmp.archivo) {
        tmp.incompleto = true;
        return false;
    }
    QString linea = texto;
    if (!tmp.ruta.endsWith(QLatin1String("xls"), Qt::CaseInsensitive))
        linea += QLatin1Char('\r');
    linea += QLatin1String("\r\n");
    const QByteArray bytes = Files::toWindows1252(linea);
    for (;;) {
        if (tmp.archivo->write(bytes) == bytes.size() && tmp.archivo->flush())
            return true;
        const int respuesta = AvisoError(
            ErrorInfo{
                kErrorEscritura,
                QStringLiteral("No se pudo escribir en «%1»: %2").arg(tmp.ruta, tmp.archivo->errorString()),
                QStringLiteral("GenTmp")},
            18, QStringLiteral("GenTmp"));
        if (respuesta == AnswerRetry)
            continue;
        tmp.incompleto = true;
        if (respuesta == AnswerIgnore)
            return true;
        // Given up: the later lines are not tried (nor asked about) one by one; the file is
        // closed with what it got.
        tmp.cerrar();
        return false;
    }
}

// Opens the closed file with the desktop's program. A file nothing can open goes to the error
// dialog like any other failure of GenTmp: Retry tries again, Ignore goes on; false ends the call.
bool Mostrar(const QString& ruta)
{
    for (;;) {
        try {
            EjecutarPrograma(ruta, true);
            return true;
        } catch (const NumberedError& e) {
            const int respuesta = AvisoError(e, 18, QStringLiteral("GenTmp"));
            if (respuesta == AnswerIgnore)
                return true;
            if (respuesta != AnswerRetry)
                return false;
        }
    }
}

QString NombreHora()
{
    // Each part from its own reading of the clock, as the family's files were named.
    return QStringLiteral("%1%2%3")
        .arg(currentDateTime().time().hour(), 2, 10, QLatin1Char('0'))
        .arg(currentDateTime().time().minute(), 2, 10, QLatin1Char('0'))
        .arg(currentDateTime().time().second(), 2, 10, QLatin1Char('0'));
}

} // namespace

void GenTmp(int accion, const QString& texto, const QString& extension, QString& ruta)
{
    EstadoTmp& tmp = Tmp();
    switch (accion) {
    case AccionTmp::Crear: {
        // A file left open by an earlier call is closed first.
        tmp.cerrar();
        tmp.incompleto = false;
        QString ext = extension;
        if (!ext.startsWith(QLatin1Char('.')))
            ext.prepend(QLatin1Char('.'));
        QString destino = ruta;
        if (destino.isEmpty()) {
            // A new file, never one that exists: two files made in the same second must not
            // share a name, and nobody else can place a file under that name first.
            for (;;) {
                QString error;
                destino = Files::createTempFile(NombreHora(), ext, &error);
                if (!destino.isEmpty())
                    break;
                if (!Reintentar(kErrorAccesoArchivo, error))
                    return;
            }
        }
        if (!Abrir(tmp, destino))
            return;
        if (!texto.trimmed().isEmpty() && !EscribirLinea(tmp, texto))
            return;
        break;
    }
    case AccionTmp::Escribir:
        if (!EscribirLinea(tmp, texto))
            return;
        break;
    case AccionTmp::CerrarYMostrar:
        tmp.cerrar();
        if (!tmp.ruta.isEmpty() && !Mostrar(tmp.ruta))
            return;
        break;
    case AccionTmp::CerrarYBorrar:
        tmp.cerrar();
        if (!tmp.ruta.isEmpty())
            QFile::remove(tmp.ruta);
        break;
    case AccionTmp::Cerrar:
        tmp.cerrar();
        break;
    default:
        return;
    }
    ruta = tmp.ruta;
}

bool GenTmpCompleto()
{
    return !Tmp().incompleto;
}

bool ExisteArchivo(const QString& ruta)
{
    QString limpia = ruta;
    limpia.remove(QLatin1Char('"'));
    if (limpia.isEmpty() || !QFileInfo(limpia).isFile())
        return false;
    QFile archivo(limpia);
    return archivo.open(QIODevice::ReadOnly);
}

QDateTime FechaCero()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0, 0));
}

FechasDeArchivo FechasArchivo(const QString& ruta)
{
    const FechasDeArchivo cero{FechaCero(), FechaCero(), FechaCero()};
    const Files::FileTimes t = Files::times(ruta);
    if (!t.modified.isValid() || !t.accessed.isValid())
        return cero;
    const auto local = [](const QDateTime& d) {
        const QDateTime l = d.toLocalTime();
        return QDateTime(l.date(), QTime(l.time().hour(), l.time().minute(), l.time().second()));
    };
    FechasDeArchivo f;
    f.Modificacion = local(t.modified);
    f.UltimoAcceso = local(t.accessed);
    f.Creacion = t.created.isValid() ? local(t.created) : f.Modificacion;
    return f;
}

QString CambiarExtension(const QString& ruta, const QString& extension)
{
    const qsizetype corte = std::max(ruta.lastIndexOf(QLatin1Char('/')), ruta.lastIndexOf(QLatin1Char('\\')));
    const QString carpeta = ruta.left(corte + 1);
    const QString nombre = ruta.mid(corte + 1);
    const qsizetype punto = nombre.lastIndexOf(QLatin1Char('.'));
    const QString base = punto >= 0 ? nombre.left(punto) : nombre;
    return carpeta + base + QLatin1Char('.') + extension;
}

QString RutaAplicacion()
{
    QString carpeta = AppInfo::programFolder();
    while (carpeta.size() > 1 && (carpeta.endsWith(QLatin1Char('/')) || carpeta.endsWith(QLatin1Char('\\'))))
        carpeta.chop(1);
    return RutaConBarra(carpeta.isEmpty() ? QStringLiteral("/") : carpeta);
}

} // namespace corvina
