#pragma once
// Opening a file or address with the desktop's default program ("print preview", links).
// Tests install their own opener to see what would be opened.

#include <QString>
#include <memory>

namespace corvina {

class DesktopOpener {
public:
    virtual ~DesktopOpener() = default;
    // False when nothing opened it ("started the opener" is not enough).
    virtual bool open(const QString& fileOrUrl) = 0;
};

// The program-wide opener; by default runs xdg-open and waits for its answer: false when it
// found nothing to open the file with.
DesktopOpener& desktopOpener();
// Installs an opener and returns the previous one (nullptr restores the default).
std::shared_ptr<DesktopOpener> setDesktopOpener(std::shared_ptr<DesktopOpener> opener);

} // namespace corvina
