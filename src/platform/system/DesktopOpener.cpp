#include "platform/system/DesktopOpener.h"

#include "platform/system/ProcessRunner.h"

#include <QFileInfo>

namespace corvina {

namespace {

// How long the opener is given to say it found no program.
constexpr int kOpenerAnswerMs = 5000;

class XdgOpener : public DesktopOpener {
public:
    bool open(const QString& fileOrUrl) override
    {
        if (fileOrUrl.isEmpty())
            return false;
        QString target = fileOrUrl;
        // A relative name starting with "-" would be read as an option of xdg-open.
        if (target.startsWith(QLatin1Char('-')))
            target = QFileInfo(target).absoluteFilePath();
        // xdg-open ends at once with a non-zero code when the desktop has no program for the
        // file; the program it starts may keep it running until the file is closed.
        return startAndCheck(QStringLiteral("xdg-open"), {target}, kOpenerAnswerMs);
    }
};

std::shared_ptr<DesktopOpener>& current()
{
    static std::shared_ptr<DesktopOpener> opener = std::make_shared<XdgOpener>();
    return opener;
}

} // namespace

DesktopOpener& desktopOpener()
{
    return *current();
}

std::shared_ptr<DesktopOpener> setDesktopOpener(std::shared_ptr<DesktopOpener> opener)
{
    std::shared_ptr<DesktopOpener> previous = current();
    current() = opener ? std::move(opener) : std::make_shared<XdgOpener>();
    return previous;
}

} // namespace corvina
