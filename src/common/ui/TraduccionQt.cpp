#include "common/ui/TraduccionQt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace corvina {

namespace {

// Texts Qt shows that its Spanish catalogue lacks: Qt 6 moved the file types of its file
// dialogs to their own context, which the catalogue does not have yet, so a folder showed as
// "Folder".
struct TextoFaltante {
    const char* contexto;
    const char* original;
    const char* espanol;
};

constexpr TextoFaltante kTextosFaltantes[] = {
    {"QAbstractFileIconProvider", "Folder", "Carpeta"},
    {"QAbstractFileIconProvider", "File Folder", "Carpeta de archivos"},
    {"QAbstractFileIconProvider", "Drive", "Unidad"},
    {"QAbstractFileIconProvider", "File", "Archivo"},
    {"QAbstractFileIconProvider", "Shortcut", "Acceso directo"},
    {"QAbstractFileIconProvider", "Alias", "Alias"},
    {"QAbstractFileIconProvider", "Unknown", "Desconocido"},
};

// Asked before Qt's catalogue (the last translator installed is asked first); answers only
// its own texts.
class TraduccionFaltante : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char* contexto, const char* original, const char*, int) const override
    {
        for (const TextoFaltante& t : kTextosFaltantes)
            if (qstrcmp(contexto, t.contexto) == 0 && qstrcmp(original, t.original) == 0)
                return QString::fromUtf8(t.espanol);
        return QString();
    }
    bool isEmpty() const override { return false; }
};

} // namespace

bool InstalarTraduccionQt()
{
    static QTranslator* instalada = nullptr;
    if (instalada)
        return true;
    auto traduccion = std::make_unique<QTranslator>(QCoreApplication::instance());
    if (!traduccion->load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(traduccion.get());
    QCoreApplication::installTranslator(new TraduccionFaltante(QCoreApplication::instance()));
    instalada = traduccion.release(); // owned by the application, as is the one for what it lacks
    return true;
}

} // namespace corvina
