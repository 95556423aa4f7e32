// A statement that finds the embedded database locked by another connection: the wait's observer
// is asked while it waits, may give the wait up, hears when it ends, and cannot run anything on
// the waiting connection meanwhile.

#include "platform/ado/LockWait.h"
#include "platform/ado/Connection.h"
#include "platform/ado/DatabaseFault.h"

#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace ado;

namespace {

struct Observer : LockWaitObserver {
    std::function<bool(std::chrono::milliseconds)> onWaiting = [](std::chrono::milliseconds) { return true; };
    int calls = 0;
    int ended = 0;
    std::chrono::milliseconds last{0};
    bool shows = false;
    bool showsWaits() const override { return shows; }
    bool waiting(std::chrono::milliseconds waited) override
    {
        ++calls;
        last = waited;
        return onWaiting(waited);
    }
    void waitEnded() override { ++ended; }
};

class LockWait : public ::testing::Test {
protected:
    QTemporaryDir dir;
    Connection holder; // the other program, holding the write lock
    Connection waiter;
    Observer observer;

    void SetUp() override
    {
        const QString cs =
            QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("f.db"));
        ASSERT_TRUE(holder.open(cs));
        ASSERT_TRUE(waiter.open(cs));
        waiter.execute(QStringLiteral("CREATE TABLE t (n int)"));
        // A date column: how a date literal compared with it is translated depends on its type.
        waiter.execute(QStringLiteral("CREATE TABLE f (d datetime)"));
        waiter.execute(QStringLiteral("INSERT INTO f VALUES ('20260131')"));
        ASSERT_EQ(waiter.errors().count(), 0) << waiter.errors().descriptions().toStdString();
        ASSERT_TRUE(holder.executeNative(QStringLiteral("BEGIN IMMEDIATE")).failedStatements == 0);
        holder.executeNative(QStringLiteral("INSERT INTO t VALUES (1)"));
        setLockWaitObserver(&observer);
    }
    void TearDown() override { setLockWaitObserver(nullptr); }
    long count()
    {
        auto rs = waiter.execute(QStringLiteral("SELECT count(*) FROM t"));
        return rs->isOpen() && !rs->eof() ? static_cast<long>(rs->value(0).toInt64()) : -1;
    }
};

TEST_F(LockWait, GivingTheWaitUpFailsTheStatementAsACancelledWaitAndAFaultOfTheDatabase)
{
    waiter.setCommandTimeout(30);
    observer.onWaiting = [&](std::chrono::milliseconds) { return observer.calls < 3; };
    const std::uint64_t before = lockWaitsGivenUp();
    waiter.execute(QStringLiteral("INSERT INTO t VALUES (2)"));
    ASSERT_EQ(waiter.errors().count(), 1);
    const Error& e = waiter.errors().first();
    EXPECT_TRUE(isCancelledWait(e));
    EXPECT_TRUE(isDatabaseFault(e));
    EXPECT_EQ(e.description,
              QStringLiteral("Se dejó de esperar a la base de datos, bloqueada por otra conexión."));
    EXPECT_EQ(observer.calls, 3);
    EXPECT_EQ(observer.ended, 1);
    EXPECT_EQ(lockWaitsGivenUp(), before + 1);
    // Nothing of it was written, and the next statement waits afresh.
    holder.executeNative(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(count(), 0);
    waiter.execute(QStringLiteral("INSERT INTO t VALUES (3)"));
    EXPECT_EQ(waiter.errors().count(), 1) << "the earlier error stays until cleared";
    EXPECT_EQ(count(), 1);
}

TEST_F(LockWait, TheWaitGoesOnWhenTheLockComesFreeAndTheObserverHearsItEnded)
{
    waiter.setCommandTimeout(30);
    observer.onWaiting = [&](std::chrono::milliseconds waited) {
        EXPECT_GE(waited, observer.last);
        if (observer.calls == 5)
            holder.executeNative(QStringLiteral("COMMIT")); // another connection: allowed
        return true;
    };
    ASSERT_TRUE(waiter.beginTrans());
    waiter.execute(QStringLiteral("INSERT INTO t VALUES (2)"));
    ASSERT_TRUE(waiter.commitTrans());
    EXPECT_EQ(waiter.errors().count(), 0) << waiter.errors().descriptions().toStdString();
    EXPECT_GE(observer.calls, 5);
    EXPECT_EQ(observer.ended, 1);
    EXPECT_EQ(count(), 2);
}

TEST_F(LockWait, TheTimeOutStillBoundsAWaitTheObserverNeverGivesUp)
{
    waiter.setCommandTimeout(1);
    waiter.execute(QStringLiteral("INSERT INTO t VALUES (2)"));
    ASSERT_EQ(waiter.errors().count(), 1);
    const Error& e = waiter.errors().first();
    EXPECT_FALSE(isCancelledWait(e));
    EXPECT_EQ(e.nativeError, 1205);
    EXPECT_GT(observer.calls, 1) << "the observer is asked all along the wait";
    EXPECT_EQ(observer.ended, 1);
}

// Work the operator stops with Cancelar (WaitWhileShown): a wait its observer shows lasts past the
// time-out for as long as the lock is held, and its time is none of the statement's own time to run;
// a wait nobody is shown, or outside such work, keeps its time-out.
TEST_F(LockWait, AWaitShownDuringWorkThatCanBeCancelledLastsPastTheTimeOutUntilTheLockGoes)
{
    waiter.setCommandTimeout(1);
    struct Caso {
        const char* nombre;
        bool trabajo;
        bool muestra;
        bool esperaPasadoElTiempo;
    };
    for (const Caso& caso : {Caso{"shown during work", true, true, true}, Caso{"unseen", true, false, false},
                             Caso{"outside work", false, true, false}}) {
        SCOPED_TRACE(caso.nombre);
        observer.shows = caso.muestra;
        observer.calls = 0;
        // The lock goes once the wait has lasted twice the time-out.
        observer.onWaiting = [&](std::chrono::milliseconds waited) {
            if (waited >= std::chrono::milliseconds(2000))
                holder.executeNative(QStringLiteral("ROLLBACK"));
            return true;
        };
        waiter.errors().clear();
        {
            std::optional<WaitWhileShown> trabajo;
            if (caso.trabajo)
                trabajo.emplace();
            EXPECT_EQ(waitsWhileShown(), caso.trabajo);
            waiter.execute(QStringLiteral("INSERT INTO t VALUES (2)"));
        }
        EXPECT_FALSE(waitsWhileShown());
        if (caso.esperaPasadoElTiempo) {
            EXPECT_EQ(waiter.errors().count(), 0) << waiter.errors().descriptions().toStdString();
            EXPECT_GE(observer.last, std::chrono::milliseconds(2000));
            EXPECT_EQ(count(), 1);
        } else {
            ASSERT_EQ(waiter.errors().count(), 1);
            EXPECT_EQ(waiter.errors().first().nativeError, 1205);
            EXPECT_EQ(count(), 0);
        }
        // The other program takes the lock again for the next case.
        holder.executeNative(QStringLiteral("ROLLBACK"));
        holder.errors().clear();
        waiter.executeNative(QStringLiteral("DELETE FROM t"));
        ASSERT_EQ(holder.executeNative(QStringLiteral("BEGIN IMMEDIATE")).failedStatements, 0);
    }
}

TEST_F(LockWait, TheWaitingConnectionRefusesWhatTheObserverRunsOnIt)
{
    waiter.setCommandTimeout(30);
    ErrorList inside;
    observer.onWaiting = [&](std::chrono::milliseconds) {
        waiter.execute(QStringLiteral("SELECT count(*) FROM t"));
        inside = waiter.errors();
        const bool began = waiter.beginTrans();
        EXPECT_FALSE(began);
        return false;
    };
    waiter.execute(QStringLiteral("INSERT INTO t VALUES (2)"));
    ASSERT_GE(inside.count(), 1);
    EXPECT_EQ(inside.first().sqlState, QStringLiteral("HY010"));
    const ErrorList& after = waiter.errors();
    ASSERT_GE(after.count(), 1);
    EXPECT_TRUE(isCancelledWait(after.item(after.count() - 1))) << after.descriptions().toStdString();
    holder.executeNative(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(count(), 0);
}

// What the observer lets run on the waiting connection is refused and leaves nothing behind: no
// translation kept without the column facts the wait kept from it, and no entry in the errors
// list of the statement that waited.
TEST_F(LockWait, AStatementRefusedDuringTheWaitLeavesNoTranslationAndNoErrorBehind)
{
    waiter.setCommandTimeout(30);
    const QString porFecha = QStringLiteral("SELECT COUNT(*) FROM f WHERE d = '20260131'");
    ErrorList inside;
    observer.onWaiting = [&](std::chrono::milliseconds) {
        if (observer.calls == 1) {
            waiter.execute(porFecha);
            inside = waiter.errors();
        }
        if (observer.calls == 3)
            holder.executeNative(QStringLiteral("COMMIT"));
        return true;
    };
    waiter.execute(QStringLiteral("INSERT INTO t VALUES (2)"));
    EXPECT_EQ(waiter.errors().count(), 0) << "the statement that waited ends with another's refusal: "
                                          << waiter.errors().descriptions().toStdString();
    ASSERT_EQ(inside.count(), 1);
    EXPECT_EQ(inside.first().sqlState, QStringLiteral("HY010"));
    auto rs = waiter.execute(porFecha);
    ASSERT_TRUE(rs->isOpen() && !rs->eof()) << waiter.errors().descriptions().toStdString();
    EXPECT_EQ(rs->value(0).toInt64(), 1) << "the refused text's translation was kept";
}

// An unattended run's bound is for one lock held too long. Waits that end with the lock taken
// spend nothing of it, however long they add up to (two runs side by side make each other wait at
// every stretch), nor does a statement whose own shorter time-out ran out; the first wait that
// reaches the bound spends it, and from then on a statement that meets the lock fails without
// waiting.
TEST_F(LockWait, OnlyAWaitThatReachesTheThreadsBoundSpendsIt)
{
    // The bound stands well apart from the statement's own time-out, so that a wait a busy machine
    // stretches past the time-out cannot reach it.
    constexpr std::chrono::milliseconds kBound(4000);
    setLockWaitAllowance(kBound);
    struct Sin {
        ~Sin() { setLockWaitAllowance(std::nullopt); }
    } sin;
    waiter.setCommandTimeout(1);
    waiter.execute(QStringLiteral("INSERT INTO t VALUES (2)"));
    ASSERT_EQ(waiter.errors().count(), 1);
    EXPECT_EQ(waiter.errors().first().nativeError, 1205);
    EXPECT_EQ(lockWaitAllowanceLeft(), kBound);
    holder.executeNative(QStringLiteral("ROLLBACK"));

    waiter.setCommandTimeout(30);
    waiter.errors().clear();
    observer.onWaiting = [&](std::chrono::milliseconds waited) {
        if (waited >= std::chrono::milliseconds(400))
            holder.executeNative(QStringLiteral("COMMIT"));
        return true;
    };
    for (int vez = 1; vez <= 5; ++vez) {
        ASSERT_EQ(holder.executeNative(QStringLiteral("BEGIN IMMEDIATE")).failedStatements, 0);
        waiter.execute(QStringLiteral("INSERT INTO t VALUES (%1)").arg(vez));
        ASSERT_EQ(waiter.errors().count(), 0) << vez << ": " << waiter.errors().descriptions().toStdString();
        EXPECT_GE(observer.last, std::chrono::milliseconds(400));
    }
    EXPECT_EQ(lockWaitAllowanceLeft(), kBound);
    EXPECT_EQ(count(), 5);

    observer.onWaiting = [](std::chrono::milliseconds) { return true; };
    ASSERT_EQ(holder.executeNative(QStringLiteral("BEGIN IMMEDIATE")).failedStatements, 0);
    waiter.execute(QStringLiteral("INSERT INTO t VALUES (6)"));
    ASSERT_EQ(waiter.errors().count(), 1);
    EXPECT_EQ(waiter.errors().first().nativeError, 1205);
    EXPECT_GE(observer.last, kBound - std::chrono::milliseconds(100));
    EXPECT_EQ(lockWaitAllowanceLeft(), std::chrono::milliseconds(0));
    // The next statement that meets the lock is not asked about at all: it did not wait.
    const int calls = observer.calls;
    waiter.errors().clear();
    waiter.execute(QStringLiteral("INSERT INTO t VALUES (7)"));
    ASSERT_EQ(waiter.errors().count(), 1);
    EXPECT_EQ(waiter.errors().first().nativeError, 1205);
    EXPECT_EQ(observer.calls, calls);
    // A statement that needs no lock still runs.
    EXPECT_EQ(count(), 5);
}

TEST_F(LockWait, WithNoObserverTheWaitOnlySleepsUpToTheTimeOut)
{
    waiter.setCommandTimeout(1);
    setLockWaitObserver(nullptr);
    waiter.execute(QStringLiteral("INSERT INTO t VALUES (2)"));
    EXPECT_EQ(waiter.errors().first().nativeError, 1205);
    EXPECT_EQ(observer.calls, 0);
    EXPECT_EQ(observer.ended, 0);
}

} // namespace
