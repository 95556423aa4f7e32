#include "platform/ado/SqliteJournalVfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace ado {

// Inside a transaction every statement that may fail halfway keeps the pages it changes in a
// journal of its own, so that it can be undone alone. The library keeps that journal in memory up
// to 64 KiB and then moves it to a temporary file for the rest of the transaction: a new article
// whose index pages split passes that, and every later statement of the transaction then wrote
// each page it changed with a system call. Here the journal goes on in memory up to
// kStatementJournalInMemory and only a larger one (a statement over thousands of rows) goes to a
// temporary file, opened then by the system's own layer. Every other file is the system layer's.
// (The library's own setting for the same limit cannot go past 128 KiB: it moves a larger journal
// with one write, which the system layer cuts short.)
namespace {

sqlite3_vfs* g_system = nullptr; // the system's file layer, set once when this one is registered

struct StatementJournal {
    sqlite3_file base;         // first: the library reaches the methods through it
    std::vector<char>* memory; // the journal while it is in memory
    sqlite3_file* file;        // the temporary file, once the journal outgrew the memory
    int flags;
};

StatementJournal* journal(sqlite3_file* f)
{
    return reinterpret_cast<StatementJournal*>(f);
}

// The journal moves to a temporary file of the system's layer, with what it holds so far.
int moveToFile(StatementJournal* d)
{
    auto* file = static_cast<sqlite3_file*>(sqlite3_malloc(g_system->szOsFile));
    if (!file)
        return SQLITE_IOERR_NOMEM;
    std::memset(file, 0, static_cast<std::size_t>(g_system->szOsFile));
    int outFlags = 0;
    int rc = g_system->xOpen(g_system, nullptr, file, d->flags, &outFlags);
    // The system layer writes at most 128 KiB a call (a longer write is cut short and reads as a
    // full disk): the journal goes over in pieces.
    constexpr std::size_t kPiece = 64 * 1024;
    for (std::size_t from = 0; rc == SQLITE_OK && from < d->memory->size(); from += kPiece) {
        const std::size_t n = std::min(kPiece, d->memory->size() - from);
        rc = file->pMethods->xWrite(file, d->memory->data() + from, static_cast<int>(n),
                                    static_cast<sqlite3_int64>(from));
    }
    if (rc != SQLITE_OK) {
        if (file->pMethods)
            file->pMethods->xClose(file);
        sqlite3_free(file);
        return rc;
    }
    delete d->memory;
    d->memory = nullptr;
    d->file = file;
    return SQLITE_OK;
}

int journalClose(sqlite3_file* f)
{
    StatementJournal* d = journal(f);
    int rc = SQLITE_OK;
    if (d->file) {
        rc = d->file->pMethods->xClose(d->file);
        sqlite3_free(d->file);
        d->file = nullptr;
    }
    delete d->memory;
    d->memory = nullptr;
    return rc;
}

int journalRead(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset)
{
    StatementJournal* d = journal(f);
    if (d->file)
        return d->file->pMethods->xRead(d->file, out, amount, offset);
    const auto size = static_cast<sqlite3_int64>(d->memory->size());
    const sqlite3_int64 available = offset >= size ? 0 : std::min<sqlite3_int64>(amount, size - offset);
    if (available > 0)
        std::memcpy(out, d->memory->data() + offset, static_cast<std::size_t>(available));
    if (available < amount) {
        std::memset(static_cast<char*>(out) + available, 0, static_cast<std::size_t>(amount - available));
        return SQLITE_IOERR_SHORT_READ;
    }
    return SQLITE_OK;
}

int journalWrite(sqlite3_file* f, const void* in, int amount, sqlite3_int64 offset)
{
    StatementJournal* d = journal(f);
    if (!d->file && offset + amount > kStatementJournalInMemory) {
        if (const int rc = moveToFile(d); rc != SQLITE_OK)
            return rc;
    }
    if (d->file)
        return d->file->pMethods->xWrite(d->file, in, amount, offset);
    const auto end = static_cast<std::size_t>(offset + amount);
    try {
        if (end > d->memory->size())
            d->memory->resize(end);
    } catch (const std::bad_alloc&) {
        return SQLITE_IOERR_NOMEM;
    }
    std::memcpy(d->memory->data() + offset, in, static_cast<std::size_t>(amount));
    return SQLITE_OK;
}

int journalTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    StatementJournal* d = journal(f);
    if (d->file)
        return d->file->pMethods->xTruncate(d->file, size);
    if (size < static_cast<sqlite3_int64>(d->memory->size()))
        d->memory->resize(static_cast<std::size_t>(size));
    return SQLITE_OK;
}

int journalSync(sqlite3_file* f, int flags)
{
    StatementJournal* d = journal(f);
    return d->file ? d->file->pMethods->xSync(d->file, flags) : SQLITE_OK;
}

int journalFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    StatementJournal* d = journal(f);
    if (d->file)
        return d->file->pMethods->xFileSize(d->file, size);
    *size = static_cast<sqlite3_int64>(d->memory->size());
    return SQLITE_OK;
}

int journalLock(sqlite3_file* f, int level)
{
    StatementJournal* d = journal(f);
    return d->file ? d->file->pMethods->xLock(d->file, level) : SQLITE_OK;
}

int journalUnlock(sqlite3_file* f, int level)
{
    StatementJournal* d = journal(f);
    return d->file ? d->file->pMethods->xUnlock(d->file, level) : SQLITE_OK;
}

int journalCheckReservedLock(sqlite3_file* f, int* available)
{
    StatementJournal* d = journal(f);
    if (d->file)
        return d->file->pMethods->xCheckReservedLock(d->file, available);
    *available = 0;
    return SQLITE_OK;
}

int journalFileControl(sqlite3_file* f, int op, void* arg)
{
    StatementJournal* d = journal(f);
    return d->file ? d->file->pMethods->xFileControl(d->file, op, arg) : SQLITE_NOTFOUND;
}

int journalSectorSize(sqlite3_file* f)
{
    StatementJournal* d = journal(f);
    return d->file ? d->file->pMethods->xSectorSize(d->file) : 0;
}

int journalDeviceCharacteristics(sqlite3_file* f)
{
    StatementJournal* d = journal(f);
    return d->file ? d->file->pMethods->xDeviceCharacteristics(d->file) : 0;
}

const sqlite3_io_methods kJournalMethods = {
    1,
    journalClose,
    journalRead,
    journalWrite,
    journalTruncate,
    journalSync,
    journalFileSize,
    journalLock,
    journalUnlock,
    journalCheckReservedLock,
    journalFileControl,
    journalSectorSize,
    journalDeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

int openFile(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags)
{
    // A statement's journal has no name; every other file is the system layer's.
    if (name || !(flags & SQLITE_OPEN_SUBJOURNAL))
        return g_system->xOpen(g_system, name, f, flags, outFlags);
    StatementJournal* d = journal(f);
    d->memory = new (std::nothrow) std::vector<char>();
    if (!d->memory)
        return SQLITE_NOMEM;
    d->file = nullptr;
    d->flags = flags;
    d->base.pMethods = &kJournalMethods;
    if (outFlags)
        *outFlags = flags;
    return SQLITE_OK;
}

} // namespace

const char* sqliteJournalVfsName()
{
    static const char* const name = []() -> const char* {
        if (sqlite3_initialize() != SQLITE_OK)
            return nullptr;
        sqlite3_vfs* system = sqlite3_vfs_find(nullptr);
        if (!system || system->iVersion < 1)
            return nullptr;
        g_system = system;
        static sqlite3_vfs layer{};
        layer.iVersion = std::min(system->iVersion, 3);
        layer.szOsFile = std::max(system->szOsFile, static_cast<int>(sizeof(StatementJournal)));
        layer.mxPathname = system->mxPathname;
        layer.zName = "corvina-journal";
        layer.xOpen = openFile;
        layer.xDelete = [](sqlite3_vfs*, const char* n, int s) { return g_system->xDelete(g_system, n, s); };
        layer.xAccess = [](sqlite3_vfs*, const char* n, int fl, int* r) {
            return g_system->xAccess(g_system, n, fl, r);
        };
        layer.xFullPathname = [](sqlite3_vfs*, const char* n, int l, char* o) {
            return g_system->xFullPathname(g_system, n, l, o);
        };
        layer.xDlOpen = [](sqlite3_vfs*, const char* n) { return g_system->xDlOpen(g_system, n); };
        layer.xDlError = [](sqlite3_vfs*, int l, char* o) { g_system->xDlError(g_system, l, o); };
        layer.xDlSym = [](sqlite3_vfs*, void* h, const char* s) { return g_system->xDlSym(g_system, h, s); };
        layer.xDlClose = [](sqlite3_vfs*, void* h) { g_system->xDlClose(g_system, h); };
        layer.xRandomness = [](sqlite3_vfs*, int l, char* o) {
            return g_system->xRandomness(g_system, l, o);
        };
        layer.xSleep = [](sqlite3_vfs*, int m) { return g_system->xSleep(g_system, m); };
        layer.xCurrentTime = [](sqlite3_vfs*, double* t) { return g_system->xCurrentTime(g_system, t); };
        layer.xGetLastError = [](sqlite3_vfs*, int l, char* o) {
            return g_system->xGetLastError ? g_system->xGetLastError(g_system, l, o) : 0;
        };
        if (layer.iVersion >= 2)
            layer.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* t) {
                return g_system->xCurrentTimeInt64(g_system, t);
            };
        if (layer.iVersion >= 3) {
            layer.xSetSystemCall = [](sqlite3_vfs*, const char* n, sqlite3_syscall_ptr p) {
                return g_system->xSetSystemCall(g_system, n, p);
            };
            layer.xGetSystemCall = [](sqlite3_vfs*, const char* n) {
                return g_system->xGetSystemCall(g_system, n);
            };
            layer.xNextSystemCall = [](sqlite3_vfs*, const char* n) {
                return g_system->xNextSystemCall(g_system, n);
            };
        }
        if (sqlite3_vfs_register(&layer, 0) != SQLITE_OK)
            return nullptr;
        return layer.zName;
    }();
    return name;
}

} // namespace ado
