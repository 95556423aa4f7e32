#pragma once
// A test database opened by a data-access instance the way the program opens the family's
// SQLite database, and program ends that raise instead of ending the test run. Header-only:
// only the tests that link the data library include it.

#include "support/TestDatabase.h"

#include "data/DB_Dll.h"
#include "platform/system/ProcessControl.h"

#include <gtest/gtest.h>

namespace corvina::test {

// Opens `db` on `base` (gProveedor "SQLite", the file in gDBName); the instance is left as for
// a user who is not an administrator.
inline void openAsProgram(DB_Dll& db, const TestDatabase& base)
{
    db.gCnn.close();
    db.gCnn.errors().clear();
    db.SinMensajes = false;
    db.gServidor.clear();
    db.gProveedor = QStringLiteral("SQLite");
    db.gDBName = base.path();
    db.gConnString.clear();
    db.OpenServerADODB(false, 3, QString(), false, true);
    EXPECT_TRUE(db.gOpenFlag) << db.gCnn.errors().descriptions().toStdString();
    db.gEsAdmin = false;
}

// Program end raises TerminateRequested while the object lives.
class ThrowOnTerminate {
public:
    ThrowOnTerminate()
    {
        ProcessControl::setTerminateHandler([](int code) { throw TerminateRequested(code); });
    }
    ~ThrowOnTerminate() { ProcessControl::setTerminateHandler(nullptr); }
    ThrowOnTerminate(const ThrowOnTerminate&) = delete;
    ThrowOnTerminate& operator=(const ThrowOnTerminate&) = delete;
};

} // namespace corvina::test
