#include "platform/ado/SqliteWriteTurns.h"

#include <sqlite3.h>

#include <fcntl.h>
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

} // namespace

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
    m_path = path.isEmpty() ? QByteArray() : path + "-waiting";
}

bool SqliteWriteTurns::open(bool create)
{
    if (m_fd >= 0)
        return true;
    if (m_path.isEmpty())
        return false;
    // Made by the first connection that waits; until then nobody has waited.
    m_fd = ::open(m_path.constData(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
    return m_fd >= 0;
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
