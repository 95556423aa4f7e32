/*
 * Holds what a thread that waits for another connection's lock consults: its observer, its
 * remaining allowance and whether shown waits may outlast their time-out. These three are
 * thread_local, so a setting made on one thread has no effect on another's waits, while the count
 * of given-up waits is atomic and shared. The functions below also make and recognise the errors
 * in which such waits end.
 */
#include "platform/ado/LockWait.h"

#include "platform/ado/ErrorNumbers.h"

#include <atomic>

namespace ado {

namespace {

thread_local LockWaitObserver* t_observer = nullptr;
thread_local std::optional<std::chrono::milliseconds> t_allowance;
thread_local bool t_whileShown = false;
std::atomic<std::uint64_t> g_givenUp{0};

// ADO's "operation cancelled by the user" (adErrOperationCancelled).
constexpr long kAdoOperationCancelled = 3712;

} // namespace

void setLockWaitObserver(LockWaitObserver* observer)
{
    t_observer = observer;
}

LockWaitObserver* lockWaitObserver()
{
    return t_observer;
}

WaitWhileShown::WaitWhileShown() : m_before(t_whileShown)
{
    t_whileShown = true;
}

WaitWhileShown::~WaitWhileShown()
{
    // Puts back the earlier value, not false, so an inner scope that ends leaves an outer one in
    // force.
    t_whileShown = m_before;
}

bool waitsWhileShown()
{
    return t_whileShown;
}

void setLockWaitAllowance(std::optional<std::chrono::milliseconds> total)
{
    t_allowance = total;
}

std::optional<std::chrono::milliseconds> lockWaitAllowanceLeft()
{
    return t_allowance;
}

void spendLockWaitAllowance()
{
    if (t_allowance)
        t_allowance = std::chrono::milliseconds(0);
}

std::uint64_t lockWaitsGivenUp()
{
    return g_givenUp.load();
}

void countLockWaitGivenUp()
{
    ++g_givenUp;
}

Error cancelledWaitError(const QString& source)
{
    return makeError(kAdoOperationCancelled, QStringLiteral("HY008"), 0,
                     QStringLiteral("Se dejó de esperar a la base de datos, bloqueada por otra conexión."),
                     source);
}

bool isCancelledWait(const Error& e)
{
    return e.sqlState == QLatin1String("HY008");
}

bool isLockTimeout(const Error& e)
{
    // The native number is needed too: timeoutError() also carries HYT00, but with native 0, and
    // is no lock time-out.
    return e.nativeError == 1205 && e.sqlState == QLatin1String("HYT00");
}

Error connectionWaitingError(const QString& source)
{
    return makeError(kAdoFail, QStringLiteral("HY010"), 0,
                     QStringLiteral("La conexión está esperando a la base de datos, bloqueada por otra "
                                    "conexión: la operación no se hizo."),
                     source);
}

} // namespace ado
