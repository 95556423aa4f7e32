#include "platform/ado/SqliteWriteTurns.h"

#include <QtGlobal>

#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ado {

namespace {

// The byte a waiting connection holds a shared lock on. Locks of the open file itself (OFD locks):
// two connections of one program each have their own, and closing one file touches no other's.
bool lockByte(int fd, short type, int command)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    return ::fcntl(fd, command, &lock) == 0 && (command != F_OFD_GETLK || lock.l_type != F_UNLCK);
}

struct Notices {
    std::mutex mutex;
    std::function<void(const QString&)> sink;
    std::set<QByteArray> said; // the files already said
};

Notices& notices()
{
    static Notices n;
    return n;
}

// Never through a link, and never blocking on what is not a file (a FIFO put there).
constexpr int kOpenFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

// The file as it is: for reading and writing, else for reading only, which is all its locks need
// (a shared lock, and the test for another's).
int openExisting(const QByteArray& path)
{
    int fd = ::open(path.constData(), O_RDWR | kOpenFlags);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
        fd = ::open(path.constData(), O_RDONLY | kOpenFlags);
    return fd;
}

// The database file's mode, and its group (or, for root, its owner and group) where this user may
// set them, on a file of ours.
void takePermissions(int fd, const struct stat& database)
{
    // Not allowed is not an error: the file keeps this user's own.
    if (::geteuid() == 0) {
        if (::fchown(fd, database.st_uid, database.st_gid) != 0) {
        }
    } else if (::fchown(fd, static_cast<uid_t>(-1), database.st_gid) != 0) {
    }
    if (::fchmod(fd, database.st_mode & 0777) != 0) {
    }
}

// Made with its permissions before anyone can open it: under a name of its own in the same folder,
// then linked into place (which never replaces a file that is there). Where links cannot be made,
// created exclusively and given its permissions at once. -1 with errno when neither could; EEXIST
// when another program made it first.
int createLike(const QByteArray& path, const QByteArray& databasePath)
{
    struct stat database = {};
    if (::stat(databasePath.constData(), &database) != 0)
        return -1;
    QByteArray temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd >= 0) {
        takePermissions(fd, database);
        const int linked = ::link(temporary.constData(), path.constData());
        const int linkError = errno;
        ::unlink(temporary.constData());
        if (linked == 0)
            return fd;
        ::close(fd);
        if (linkError == EEXIST) {
            errno = EEXIST;
            return -1;
        }
    } else if (errno == EACCES || errno == EPERM || errno == EROFS) {
        return -1;
    }
    const int created = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | kOpenFlags, 0600);
    if (created >= 0)
        takePermissions(created, database);
    return created;
}

QString reason(int error, bool notRegular)
{
    if (notRegular)
        return QStringLiteral("no es un archivo comun");
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("este usuario no tiene permiso para abrirlo o crearlo");
    case EROFS:
        return QStringLiteral("esta en un disco de solo lectura");
    case ELOOP:
        return QStringLiteral("es un enlace");
    default:
        return QStringLiteral("error %1 del sistema").arg(error);
    }
}

} // namespace

void SqliteWriteTurns::setNoticeSink(std::function<void(const QString&)> sink)
{
    Notices& n = notices();
    const std::lock_guard<std::mutex> guard(n.mutex);
    n.sink = std::move(sink);
}

SqliteWriteTurns::~SqliteWriteTurns()
{
    closeFile();
}

void SqliteWriteTurns::closeFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_waiting = false;
}

void SqliteWriteTurns::setDatabase(const QByteArray& path)
{
    closeFile();
    m_database = path;
    m_path = path.isEmpty() ? QByteArray() : path + "-waiting";
}

bool SqliteWriteTurns::open(bool create)
{
    if (m_fd >= 0)
        return true;
    if (m_path.isEmpty())
        return false;
    // Made by the first connection that waits; until then nobody has waited.
    int fd = openExisting(m_path);
    if (fd < 0 && errno == ENOENT && create) {
        fd = createLike(m_path, m_database);
        if (fd < 0 && errno == EEXIST)
            fd = openExisting(m_path);
    }
    if (fd < 0) {
        if (errno != ENOENT)
            refused(errno, false);
        return false;
    }
    struct stat file = {};
    if (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) {
        ::close(fd);
        refused(0, true);
        return false;
    }
    m_fd = fd;
    return true;
}

void SqliteWriteTurns::refused(int error, bool notRegular)
{
    Notices& n = notices();
    const std::lock_guard<std::mutex> guard(n.mutex);
    if (!n.said.insert(m_path).second)
        return;
    const QString line =
        QStringLiteral("No se pueden tomar turnos con los otros programas que escriben la base de datos %1: "
                       "el archivo %2 no se puede usar: %3. Este programa espera la base de datos como lo "
                       "hace SQLite, sin "
                       "turnos.")
            .arg(QString::fromLocal8Bit(m_database), QString::fromLocal8Bit(m_path),
                 reason(error, notRegular));
    if (n.sink)
        n.sink(line);
    else
        qWarning("%s", qUtf8Printable(line));
}

void SqliteWriteTurns::waiting(bool waits)
{
    if (waits == m_waiting || (waits && !open(true)))
        return;
    lockByte(m_fd, waits ? F_RDLCK : F_UNLCK, F_OFD_SETLK);
    m_waiting = waits;
}

bool SqliteWriteTurns::othersWaiting()
{
    // Another file's shared lock is in the way of an exclusive one on the same byte.
    return open(false) && lockByte(m_fd, F_WRLCK, F_OFD_GETLK);
}

void SqliteWriteTurns::letWaitersGoFirst()
{
    const auto until = std::chrono::steady_clock::now() + kLetGoFirst;
    while (othersWaiting() && std::chrono::steady_clock::now() < until)
        sqlite3_sleep(1);
}

} // namespace ado
