#pragma once
// The desktop of the tests: opens nothing (a run shows its reports, an export its workbook, by
// opening them) and keeps what it was asked to open, installed for as long as the object lives.

#include "platform/system/DesktopOpener.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace corvina::test {

class RecordingDesktopOpener {
public:
    RecordingDesktopOpener() { m_previous = setDesktopOpener(m_opener); }
    ~RecordingDesktopOpener() { setDesktopOpener(m_previous); }
    RecordingDesktopOpener(const RecordingDesktopOpener&) = delete;
    RecordingDesktopOpener& operator=(const RecordingDesktopOpener&) = delete;

    // What was opened, in order.
    const QStringList& opened() const { return m_opener->opened; }

private:
    struct Opener : DesktopOpener {
        bool open(const QString& fileOrUrl) override
        {
            opened << fileOrUrl;
            return true;
        }
        QStringList opened;
    };
    std::shared_ptr<Opener> m_opener = std::make_shared<Opener>();
    std::shared_ptr<DesktopOpener> m_previous;
};

} // namespace corvina::test
