// Shared gtest main of model tests: a QCoreApplication only (no window system), fixed time zone,
// temporary and data folders of the process's own.
#include "platform/sources/XlsReaderProgram.h"
#include "support/CarpetasDeProceso.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    const corvina::test::CarpetasDeProceso carpetas;
    qputenv("TZ", "UTC");
    QCoreApplication app(argc, argv);
    // The .xls reader process of this build (the program finds it beside itself).
    corvina::sources::setXlsReaderProgram(QStringLiteral(CORVINA_XLS_READER));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
