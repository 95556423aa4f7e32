// The file "<database>-waiting" through which programs take turns at an embedded database's write
// lock: made with the database's own mode and group whatever the maker's umask, never opened
// through a link or when it is no plain file, and a file that cannot be used said once.

#include "platform/ado/SqliteWriteTurns.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ado;

namespace {

class Turnos : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SqliteWriteTurns::setNoticeSink([this](const QString& linea) { avisos << linea; });
    }
    void TearDown() override { SqliteWriteTurns::setNoticeSink(nullptr); }
    QByteArray base(const char* nombre)
    {
        const QString ruta = dir.filePath(QString::fromLatin1(nombre));
        QFile f(ruta);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return QFile::encodeName(ruta);
    }
    // Whether some open file holds a lock on the first byte of `ruta`.
    static bool bloqueado(const QByteArray& ruta)
    {
        const int fd = ::open(ruta.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            return false;
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_len = 1;
        const bool hay = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
        ::close(fd);
        return hay;
    }

    QTemporaryDir dir;
    QStringList avisos;
};

TEST_F(Turnos, TheFileTakesTheDatabasesModeAndGroupWhateverTheUmask)
{
    const QByteArray db = base("f.db");
    ASSERT_EQ(::chmod(db.constData(), 0640), 0);
    // Root gives it the database's owner and group too; another user its group where it may.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(db.constData(), 65534, 65534), 0);
    }
    struct stat deBase = {};
    ASSERT_EQ(::stat(db.constData(), &deBase), 0);

    const mode_t mascara = ::umask(077);
    SqliteWriteTurns espera;
    espera.setDatabase(db);
    espera.waiting(true);
    ::umask(mascara);
    const QByteArray turnos = db + "-waiting";
    struct stat archivo = {};
    ASSERT_EQ(::lstat(turnos.constData(), &archivo), 0);
    EXPECT_TRUE(S_ISREG(archivo.st_mode));
    EXPECT_EQ(archivo.st_mode & 0777, 0640u);
    EXPECT_EQ(archivo.st_gid, deBase.st_gid);
    if (::geteuid() == 0) {
        EXPECT_EQ(archivo.st_uid, deBase.st_uid);
    }
    EXPECT_TRUE(bloqueado(turnos)) << "the waiter holds no lock";
    espera.waiting(false);
    EXPECT_FALSE(bloqueado(turnos));
    // Made under a name of its own first: nothing else is left beside the database.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              (QStringList{QStringLiteral("f.db"), QStringLiteral("f.db-waiting")}));
    EXPECT_TRUE(avisos.isEmpty()) << avisos.join(u'\n').toStdString();
}

TEST_F(Turnos, ALinkOrAFifoInItsPlaceIsNeverOpenedAndIsSaidOnce)
{
    const QByteArray otro = QFile::encodeName(dir.filePath(QStringLiteral("otro")));
    {
        QFile f(QString::fromLocal8Bit(otro));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ajeno");
    }
    struct Caso {
        const char* base;
        bool enlace;
        const char* motivo;
    };
    const Caso casos[] = {{"enlace.db", true, "es un enlace"}, {"fifo.db", false, "no es un archivo comun"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.base);
        avisos.clear();
        const QByteArray db = base(c.base);
        const QByteArray turnos = db + "-waiting";
        if (c.enlace) {
            ASSERT_EQ(::symlink(otro.constData(), turnos.constData()), 0);
        } else {
            ASSERT_EQ(::mkfifo(turnos.constData(), 0666), 0);
        }
        SqliteWriteTurns espera;
        espera.setDatabase(db);
        for (int i = 0; i < 3; ++i) {
            espera.waiting(true);
            espera.waiting(false);
        }
        espera.letWaitersGoFirst();
        ASSERT_EQ(avisos.size(), 1);
        EXPECT_TRUE(avisos.front().contains(QString::fromLocal8Bit(turnos) +
                                            QStringLiteral(" no se puede usar: ") + QLatin1String(c.motivo)))
            << avisos.front().toStdString();
        EXPECT_FALSE(bloqueado(otro));
    }
    QFile f(QString::fromLocal8Bit(otro));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("ajeno"));
}

} // namespace
