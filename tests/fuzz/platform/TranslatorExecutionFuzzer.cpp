// The translator and the SQLite backend together: each input runs as a batch on a small database
// with text, fixed-length, money and datetime columns. Errors are expected; crashes, hangs and
// undefined behaviour are not. Each batch has one second.

#include "fuzz/platform/FuzzInput.h"
#include "platform/ado/Connection.h"

#include <QTemporaryDir>

namespace {

ado::Connection* connection = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static QTemporaryDir dir;
    connection = new ado::Connection;
    connection->open(QStringLiteral("Provider=SQLite;Data Source=") +
                     dir.filePath(QStringLiteral("fuzz.db")));
    connection->setCommandTimeout(1);
    connection->execute(QStringLiteral("CREATE TABLE T (ID int IDENTITY(1,1) NOT NULL PRIMARY KEY, Codigo "
                                       "char(4) NULL, Nombre varchar(30) NULL, "
                                       "Importe money NULL, Cantidad int NULL, Fecha datetime NULL)\n"
                                       "INSERT INTO T (Codigo, Nombre, Importe, Cantidad, Fecha) VALUES "
                                       "('A1', 'Caja', 1500, 3, '20240315')"));
    connection->errors().clear();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    connection->execute(corvina::fuzz::text(data, size));
    connection->errors().clear();
    return 0;
}
