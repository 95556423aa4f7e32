#pragma once
// The desktop with no program for any file: an "xdg-open" that says so (exit code 3, as the
// real one does) first on PATH, and the program's own opener installed, for as long as the
// object lives. What the program does when nothing opens a file is then what a user sees.

#include "platform/system/DesktopOpener.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace corvina::test {

class FailingDesktopOpener {
public:
    FailingDesktopOpener()
    {
        const QString script = m_folder.filePath(QStringLiteral("xdg-open"));
        QFile f(script);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(m_folder.path()) + ':' + m_path);
        m_previous = setDesktopOpener(nullptr);
    }
    ~FailingDesktopOpener()
    {
        setDesktopOpener(m_previous);
        qputenv("PATH", m_path);
    }
    FailingDesktopOpener(const FailingDesktopOpener&) = delete;
    FailingDesktopOpener& operator=(const FailingDesktopOpener&) = delete;

private:
    QTemporaryDir m_folder;
    QByteArray m_path;
    std::shared_ptr<DesktopOpener> m_previous;
};

} // namespace corvina::test
