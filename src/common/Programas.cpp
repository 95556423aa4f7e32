#include "common/Programas.h"

#include "platform/koranet/KoraSistema.h"
#include "platform/koranet/NumberedError.h"
#include "platform/system/AppInfo.h"
#include "platform/system/DesktopOpener.h"
#include "platform/system/Dialogs.h"
#include "platform/system/ProcessRunner.h"

#include <QProcess>
#include <QUrl>

namespace corvina {

namespace {

// Search page of the family's help site; the search text goes at the end.
// The family's help site is configured per installation (its search address, ending in the
// query key), in the environment variable CORVINA_AYUDA_URL; without it there is no online help.
QString ayudaEnLinea()
{
    return qEnvironmentVariable("CORVINA_AYUDA_URL").trimmed();
}

constexpr long kErrorArchivoNoEncontrado = 53;

QString TituloPrograma()
{
    return AppInfo::exeName();
}

int Ejecutar(const QString& programa, const QStringList& argumentos, int limiteMs)
{
    if (programa.isEmpty())
        throw NumberedError(kErrorArchivoNoEncontrado, QStringLiteral("No se indicó el programa a ejecutar."),
                            QStringLiteral("Programas"));
    ProcessOptions opciones;
    opciones.program = programa;
    opciones.arguments = argumentos;
    opciones.timeLimitMs = limiteMs < 0 ? -1 : limiteMs;
    const ProcessResult r = runProcess(opciones);
    if (!r.started)
        throw NumberedError(kErrorArchivoNoEncontrado, r.error, QStringLiteral("Programas"));
    if (r.timedOut)
        return kSalidaTiempoAgotado;
    return r.exitCode;
}

int EjecutarLinea(const QString& lineaComandos, int limiteMs)
{
    QStringList partes = QProcess::splitCommand(lineaComandos);
    const QString programa = partes.isEmpty() ? QString() : partes.takeFirst();
    return Ejecutar(programa, partes, limiteMs);
}

} // namespace

void EjecutarPrograma(const QString& comando, bool minimizado)
{
    QString archivo = comando;
    // The whole command names one file, blanks included.
    if (!archivo.contains(QLatin1Char('"')) && archivo.contains(QLatin1Char(' ')))
        archivo = EntreComillas(archivo);
    EjecutarShell(0, QString(), archivo, QString(), QString(),
                  minimizado ? EstiloVentana::Minimizada : EstiloVentana::Normal);
}

bool AbrirArchivo(const QString& ruta, const QString& titulo)
{
    try {
        EjecutarPrograma(ruta, true);
        return true;
    } catch (const NumberedError&) {
        dialogs().message(
            QStringLiteral("El archivo no se pudo abrir: no hay un programa para abrirlo. Esta en:\n") + ruta,
            MsgStyle::OKOnly | MsgStyle::Exclamation, titulo);
        return false;
    }
}

void AbrirURL(const QString& direccion)
{
    const QString d = direccion.trimmed();
    if (d.isEmpty()) {
        dialogs().message(QStringLiteral("URL vacia"), MsgStyle::OKOnly | MsgStyle::Exclamation,
                          TituloPrograma());
        return;
    }
    if (!desktopOpener().open(d)) {
        // The desktop gives no reason; 0 stands where the original showed the shell's code.
        dialogs().message(QStringLiteral("No se pudo abrir la URL: ") + d + QStringLiteral("\r\nCodigo: 0"),
                          MsgStyle::OKOnly | MsgStyle::Critical, TituloPrograma());
    }
}

QString DireccionAyudaEnLinea(const QString& texto)
{
    QString t = texto.trimmed();
    if (t.isEmpty())
        t = AppInfo::exeName();
    // The whole text is encoded, so that "&" or "#" in it cannot change the address.
    const QString base = ayudaEnLinea();
    if (base.isEmpty())
        return QString();
    return base + QString::fromLatin1(QUrl::toPercentEncoding(t));
}

void AbrirAyudaEnLinea(const QString& texto)
{
    const QString direccion = DireccionAyudaEnLinea(texto);
    if (!direccion.isEmpty())
        desktopOpener().open(direccion);
}

int EjecutarConTiempoLimite(const QString& lineaComandos, int limiteMs)
{
    return EjecutarLinea(lineaComandos, limiteMs);
}

int EjecutarConTiempoLimite(const QString& programa, const QStringList& argumentos, int limiteMs)
{
    return Ejecutar(programa, argumentos, limiteMs);
}

int EjecutarYEsperar(const QString& lineaComandos)
{
    return EjecutarLinea(lineaComandos, -1);
}

int EjecutarYEsperar(const QString& programa, const QStringList& argumentos)
{
    return Ejecutar(programa, argumentos, -1);
}

QString EntreComillas(const QString& texto)
{
    return QLatin1Char('"') + texto + QLatin1Char('"');
}

} // namespace corvina
