// Shared gtest main: the program's own QApplication (its event dispatch shows an error that
// escapes a window's handler through the message service) on the offscreen platform, fixed
// locale and time zone, temporary and data folders of the process's own.
#include "platform/sources/XlsReaderProgram.h"
#include "platform/system/ui/Application.h"
#include "support/CarpetasDeProceso.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    const corvina::test::CarpetasDeProceso carpetas;
    // Screenshots for the record (CORVINA_CAPTURA) may be taken on a real display.
    if (qEnvironmentVariableIsEmpty("CORVINA_CAPTURA") || qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TZ", "UTC");
    corvina::Application app(argc, argv);
    // The .xls reader process of this build (the program finds it beside itself).
    corvina::sources::setXlsReaderProgram(QStringLiteral(CORVINA_XLS_READER));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
