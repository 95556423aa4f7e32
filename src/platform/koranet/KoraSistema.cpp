/*
 * Answers questions about the machine, the user and the temporary folder, and opens whatever a
 * caller names: an address, a program or a document. EjecutarShell sorts its target in that order,
 * hands it to the desktop opener or starts it detached, and reports failures through raiseError.
 * The registry functions read nothing and give empty results.
 */
#include "platform/koranet/KoraSistema.h"

#include "platform/koranet/KoraUtil.h"
#include "platform/koranet/NumberedError.h"
#include "platform/system/DesktopOpener.h"
#include "platform/system/Files.h"
#include "platform/system/ProcessRunner.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace corvina {

QString NombrePC()
{
    // Only the part before the first dot is kept: "pc7.oficina.local" gives "pc7".
    const QString host = QSysInfo::machineHostName();
    return host.section(QLatin1Char('.'), 0, 0);
}

QString UsuarioWindows()
{
    // The account of the effective user id comes first; the USER variable serves only when that
    // lookup yields no name.
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

QString CarpetaTemporal()
{
    QString folder = Files::tempFolder();
    // The size check keeps a lone "/" from being cut down to an empty path.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

namespace {

bool looksLikeAddress(const QString& target)
{
    // The "://" is required, so a plain name with a colon in it is not taken for an address.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return scheme.match(target).hasMatch() || target.startsWith(QLatin1String("www."), Qt::CaseInsensitive) ||
           target.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
}

} // namespace

long EjecutarShell(long ventana, const QString& verbo, const QString& archivo, const QString& parametros,
                   const QString& carpeta, int estilo)
{
    Q_UNUSED(ventana);
    Q_UNUSED(verbo);
    Q_UNUSED(estilo); // window placement is up to the desktop
    QString target = archivo.trimmed();
    // Callers put a path with blanks between double quotes.
    if (target.size() >= 2 && target.startsWith(QLatin1Char('"')) && target.endsWith(QLatin1Char('"')))
        target = target.mid(1, target.size() - 2);
    if (target.isEmpty())
        raiseError(ErrorNumber::InvalidArgument, QStringLiteral("no se indicó qué abrir"));

    if (looksLikeAddress(target)) {
        QString url = target;
        if (url.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
            url.prepend(QStringLiteral("https://"));
        if (!desktopOpener().open(url))
            raiseError(ErrorNumber::InvalidArgument, QStringLiteral("no se pudo abrir \"%1\"").arg(target));
        return 33;
    }

    const QFileInfo info(target);
    QString program;
    // A file with execute permission is run, not opened as a document. A bare name that is not in
    // the current folder is searched for among the system's executables; a folder passes both
    // tests and goes to the desktop opener.
    if (info.isFile() && info.isExecutable())
        program = info.absoluteFilePath();
    else if (!info.exists() && !target.contains(QLatin1Char('/')))
        program = QStandardPaths::findExecutable(target);

    if (!program.isEmpty()) {
        // Parameters and start folder matter only here. splitCommand respects double quotes, so -a
        // "b c" gives two arguments.
        if (!startDetached(program, QProcess::splitCommand(parametros), carpeta))
            raiseError(ErrorNumber::InvalidArgument,
                       QStringLiteral("no se pudo ejecutar \"%1\"").arg(target));
        return 33;
    }
    if (!info.exists())
        raiseError(ErrorNumber::InvalidArgument, QStringLiteral("no existe \"%1\"").arg(target));
    // A document: the desktop's default program opens it.
    if (!desktopOpener().open(info.absoluteFilePath()))
        raiseError(ErrorNumber::InvalidArgument, QStringLiteral("no se pudo abrir \"%1\"").arg(target));
    return 33;
}

long RaizRegistro()
{
    return 0;
}

long ClaveRegistro(long raiz, const QString& clave, QString& resultado)
{
    Q_UNUSED(raiz);
    Q_UNUSED(clave);
    // Clearing the output keeps a caller from reading a value left from an earlier call.
    resultado.clear();
    return 0;
}

long ValorRegistro(long raiz, const QString& clave, const QString& nombre, QString& resultado)
{
    Q_UNUSED(raiz);
    Q_UNUSED(clave);
    Q_UNUSED(nombre);
    resultado.clear();
    return 0;
}

} // namespace corvina
