#include "common/ui/TraduccionQt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace corvina {

bool InstalarTraduccionQt()
{
    static QTranslator* instalada = nullptr;
    if (instalada)
        return true;
    auto traduccion = std::make_unique<QTranslator>(QCoreApplication::instance());
    if (!traduccion->load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(traduccion.get());
    instalada = traduccion.release(); // owned by the application
    return true;
}

} // namespace corvina
