/*
 * Checks how the process ends and what AppInfo reports about it. The terminate handler, the
 * shutdown hooks, the command line and CORVINA_HOME are state of the whole process, so a test that
 * changes one puts it back or runs in a child process.
 */
#include "platform/system/ProcessControl.h"
#include "platform/system/AppInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

using namespace corvina;

TEST(ProcessControl, AHandlerThatThrowsLeavesWithTheCode)
{
    ProcessControl::setTerminateHandler([](int code) { throw TerminateRequested(code); });
    try {
        ProcessControl::terminate(7);
        ADD_FAILURE() << "terminate returned";
    } catch (const TerminateRequested& e) {
        EXPECT_EQ(e.exitCode, 7);
    }
    ProcessControl::setTerminateHandler(nullptr);
}

TEST(ProcessControlDeathTest, RunsShutdownHooksThenExitsWithTheCode)
{
    // The "threadsafe" style runs the statement in a re-executed child, so its hooks never reach
    // this process. The throwing hook must not alter exit code 3.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ProcessControl::addShutdownHook([] { std::fputs("primer gancho\n", stderr); });
            ProcessControl::addShutdownHook([] { throw std::runtime_error("falla"); });
            ProcessControl::terminate(3);
        },
        ::testing::ExitedWithCode(3), "primer gancho");
}

TEST(AppInfo, DataFolderFollowsCorvinaHomeAndIsCreated)
{
    QTemporaryDir tmp;
    const QByteArray saved = qgetenv("CORVINA_HOME");
    const QString home = tmp.path() + QStringLiteral("/datos/corvina");
    qputenv("CORVINA_HOME", home.toUtf8());
    EXPECT_EQ(AppInfo::dataFolder(), home);
    EXPECT_TRUE(QFileInfo(home).isDir());
    // A null value means the variable was unset, which differs from set but empty.
    if (saved.isNull())
        qunsetenv("CORVINA_HOME");
    else
        qputenv("CORVINA_HOME", saved);
}

TEST(AppInfo, CommandLineJoinsArgumentsAfterTheProgram)
{
    char a0[] = "corvina", a1[] = "@ParametroAdicional=Lista 1;", a2[] = "x";
    char* argv[] = {a0, a1, a2};
    AppInfo::initialize(3, argv);
    EXPECT_EQ(AppInfo::commandLine(), QStringLiteral("@ParametroAdicional=Lista 1; x"));
    AppInfo::setCommandLine(QStringLiteral("@Caja=2;"));
    EXPECT_EQ(AppInfo::commandLine(), QStringLiteral("@Caja=2;"));
    // Leaves an empty command line for later tests.
    AppInfo::setCommandLine(QString());
    EXPECT_FALSE(AppInfo::exeName().isEmpty());
    EXPECT_FALSE(AppInfo::version().isEmpty());
}
