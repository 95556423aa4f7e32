#pragma once
// Writes a picture of a widget for people to look at: into $CORVINA_SCREENSHOT_DIR when set,
// else into "capturas" under the test's working folder (the build tree).

#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace corvina::test {

inline QString GuardarCaptura(QWidget& widget, const QString& nombre)
{
    QString carpeta = qEnvironmentVariable("CORVINA_SCREENSHOT_DIR");
    if (carpeta.isEmpty())
        carpeta = QDir::current().absoluteFilePath(QStringLiteral("capturas"));
    QDir().mkpath(carpeta);
    const QString ruta = QDir(carpeta).absoluteFilePath(nombre + QStringLiteral(".png"));
    return widget.grab().save(ruta, "PNG") ? ruta : QString();
}

} // namespace corvina::test
