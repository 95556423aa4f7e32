/*
 * Checks the helpers that take apart and rebuild object names: owner, table and field parts,
 * square brackets, connection arrows and file folders. stSTF and StripOwner also change the
 * variable they are given, so the tests pass named variables and check them afterwards.
 */
#include "platform/koranet/ObjectNames.h"
#include "platform/koranet/NumberedError.h"

#include <gtest/gtest.h>

using namespace corvina;

TEST(ObjectNames, OwnerTableAndFieldParts)
{
    QString name = QStringLiteral("Clientes.Nombre");
    EXPECT_EQ(stSTF(name, 0), QStringLiteral("Clientes"));
    EXPECT_EQ(stSTF(name, 1), QStringLiteral("Nombre"));
    EXPECT_EQ(name, QStringLiteral("Clientes.Nombre"));
    // With three parts the owner is removed from the variable itself, and both part numbers return
    // table and field together. The variable is rebuilt on each pass because the call shortens it.
    for (int part : {0, 1}) {
        QString owned = QStringLiteral("dbo.Clientes.Nombre");
        EXPECT_EQ(stSTF(owned, part), QStringLiteral("Clientes.Nombre"));
        EXPECT_EQ(owned, QStringLiteral("Clientes.Nombre"));
    }
    QString plain = QStringLiteral("Clientes");
    EXPECT_EQ(stSTF(plain, 1), QStringLiteral("Clientes"));
    QString owner = QStringLiteral("dbo.T");
    EXPECT_EQ(StripOwner(owner), QStringLiteral("T"));
    EXPECT_EQ(owner, QStringLiteral("T"));
}

TEST(ObjectNames, BracketsArrowsAndFolders)
{
    EXPECT_EQ(AddBrackets(QStringLiteral("Mi Tabla")), QStringLiteral("[Mi Tabla]"));
    EXPECT_EQ(AddBrackets(QStringLiteral("[Mi Tabla]")), QStringLiteral("[Mi Tabla]"));
    EXPECT_EQ(AddBrackets(QStringLiteral("Tabla")), QStringLiteral("Tabla"));
    EXPECT_EQ(StripBrackets(QStringLiteral("[Mi Tabla]")), QStringLiteral("Mi Tabla"));
    EXPECT_EQ(StripBrackets(QStringLiteral("Tabla")), QStringLiteral("Tabla"));
    // A lone "[" is too short to hold a pair of brackets and raises.
    EXPECT_THROW(StripBrackets(QStringLiteral("[")), NumberedError);
    EXPECT_EQ(StripConnect(QStringLiteral("Clientes -> Central")), QStringLiteral("Clientes"));
    // The character before the arrow goes with it, blank or not, so a name written right against
    // the arrow comes back one letter shorter.
    EXPECT_EQ(StripConnect(QStringLiteral("Clientes->Central")), QStringLiteral("Cliente"));
    EXPECT_EQ(StripConnect(QStringLiteral("Clientes")), QStringLiteral("Clientes"));
    EXPECT_EQ(StripFileName(QStringLiteral("C:\\Datos\\lista.xls")), QStringLiteral("C:\\Datos"));
    EXPECT_EQ(StripFileName(QStringLiteral("lista.xls")), QString());
    EXPECT_EQ(StripFileName(QString()), QString());
}
