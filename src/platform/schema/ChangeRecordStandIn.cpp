#include "platform/schema/ChangeRecordStandIn.h"

#include "platform/ado/Connection.h"
#include "platform/ado/SqliteBackend.h"
#include "platform/ado/SqliteFunctions.h"
#include "platform/ado/SqliteHandle.h"
#include "platform/ado/SqliteTriggerStandIn.h"
#include "platform/schema/FamilySchema.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include <sqlite3.h>

namespace corvina {

namespace {

using Statement = ado::SqliteStatement;

// Frees copies made with sqlite3_value_dup; the values the hook itself hands out belong to the
// library and must not be freed.
struct ValueFree {
    void operator()(sqlite3_value* v) const { sqlite3_value_free(v); }
};
using OwnedValue = std::unique_ptr<sqlite3_value, ValueFree>;

// A fix-up trigger as the translator makes it: after an insert, or an update of some columns, it
// rewrites the row's columns whose stored form is not the column's.
struct FixUp {
    std::vector<QByteArray> of; // an update's columns that fire it (none: the insert's)
    // Its statements' texts, and the statements once a row of its table first needs them: a
    // database has a hundred fix-ups and a run writes a few tables.
    QByteArray checkSql; // one row when the row at ?1 needs it
    QByteArray applySql; // rewrites the row at ?1
    Statement check;
    Statement apply;
    // Its condition, when each part is one the hook can tell from the row's new values: a char(n)
    // column shorter than n, a datetime column not in its stored form (none: the check tells).
    struct Part {
        // Position of the column in the table, as columnIndex finds it and sqlite3_preupdate_new
        // expects it.
        int column;
        int length; // 0: a datetime
    };
    std::vector<Part> parts;
};

// 1: the row needs the fix-up, 0: it does not, -1: only the check can tell.
int needsFixUp(sqlite3* db, const FixUp& f)
{
    // No parts means the condition was not understood, so each row goes through the SQL check.
    if (f.parts.empty())
        return -1;
    int state = 0;
    for (const FixUp::Part& p : f.parts) {
        sqlite3_value* v = nullptr;
        if (sqlite3_preupdate_new(db, p.column, &v) != SQLITE_OK || !v)
            return -1;
        const int type = sqlite3_value_type(v);
        if (type == SQLITE_NULL)
            continue; // the part is Null, which does not fire it
        // A number or blob would need SQL's own conversion to judge. The loop goes on, because a
        // later part may still settle the matter with a definite 1.
        if (type != SQLITE_TEXT) {
            state = -1;
            continue;
        }
        // The text is fetched before the byte count so that the count refers to the UTF-8 form.
        const auto* text = sqlite3_value_text(v);
        const int bytes = sqlite3_value_bytes(v);
        if (p.length == 0) {
            if (!ado::isStoredDateTimeText(text, bytes))
                state = -1; // the conversion tells
            continue;
        }
        // length() counts the characters before the first NUL.
        int characters = 0;
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted: "ñ" is C3 B1,
        // two bytes but one character.
        for (int i = 0; i < bytes && text[i] != 0; ++i)
            characters += (text[i] & 0xC0) != 0x80 ? 1 : 0;
        // The parts are joined by OR, so one that holds is enough: "abc" in a char(5) column gives
        // 3 < 5.
        if (characters < p.length)
            return 1;
    }
    return state;
}

// Selects which checks settleWritten makes for a table's rows, besides any fix-up.
enum class Notes { None, Articles, Prices, Record };

struct Watched {
    QByteArray name;
    int versionKind = 0; // KindOfVersionedRow, 0: none
    Notes notes = Notes::None;
    std::unique_ptr<FixUp> onInsert;
    std::unique_ptr<FixUp> onUpdate;
};

// A row a statement wrote, with what its notes' checks need.
struct Written {
    // Index into `watched`.
    int table = 0;
    bool inserted = false;
    std::int64_t rowid = 0;
    int fix = 0; // as needsFixUp
    OwnedValue oldArticle, newArticle, oldKind, newKind;
};

// A line owed to the change record: 'A' for an article, 'V' for a price whose TIPOLISTA is 'V'.
struct Note {
    char kind;
    OwnedValue article;
};

Statement prepare(sqlite3* db, const QByteArray& utf8);

// Runs a statement that needs a single step: a write finishes in it, and a check only has to show
// whether there is a row. The reset leaves the statement ready for reuse, but its bindings stay
// until the caller clears or replaces them.
int stepOnce(sqlite3_stmt* stmt, bool* row = nullptr)
{
    const int rc = sqlite3_step(stmt);
    if (row)
        *row = rc == SQLITE_ROW;
    sqlite3_reset(stmt);
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Expects statementStarting, then rowWriting for each row, then statementEnded. Rows in m_written
// are worked off when their statement ends, while m_versions and m_notes build up over several
// statements until settle or forget. The public members are filled once by makeStandIn, which
// returns no object if one of the statements or columns is missing.
class ChangeRecordStandIn final : public ado::SqliteTriggerStandIn {
public:
    std::vector<Watched> watched;
    QHash<QByteArray, int> byName; // lower-case name -> watched
    // Column positions for reading old and new values in the hook; -1 until makeStandIn finds
    // them.
    int articleColumn = -1, priceArticleColumn = -1, priceKindColumn = -1;
    Statement writeVersions, writeNote, trimRecord;
    Statement articleChanged, priceIsSale, priceChanged;
    long long kept = kChangeRecordKept;
    // The triggers it read (each one's name and text, in the catalog's order) and the schema's
    // number then.
    QStringList triggers;
    int schemaCookie = -1;

    // SQLite changes this number whenever the main schema changes, which makes it a cheap test
    // before comparing trigger texts. -1 means that it could not be read.
    static int schemaVersion(sqlite3* db)
    {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA main.schema_version", -1, &raw, nullptr) != SQLITE_OK) {
            sqlite3_finalize(raw);
            return -1;
        }
        const Statement stmt(raw);
        return sqlite3_step(raw) == SQLITE_ROW ? sqlite3_column_int(raw, 0) : -1;
    }

    // Every trigger of the connection's databases: "database|name|table|text", in the catalog's order.
    static QStringList triggersOf(sqlite3* db)
    {
        QStringList out;
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(
                db,
                "SELECT 'main', name, tbl_name, sql FROM main.sqlite_master WHERE type = 'trigger' "
                "UNION ALL SELECT 'temp', name, tbl_name, sql FROM temp.sqlite_master WHERE type = "
                "'trigger'",
                -1, &raw, nullptr) != SQLITE_OK) {
            sqlite3_finalize(raw);
            // A marker no real entry can equal, as those hold four joined fields; makeStandIn
            // tests for it.
            return {QStringLiteral("?")};
        }
        const Statement stmt(raw);
        while (sqlite3_step(raw) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < 4; ++i)
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, i)));
            // makeStandIn splits on the same character and wants exactly four fields, so a name or
            // text that contained it would be refused rather than misread.
            out << row.join(QLatin1Char('\x1f'));
        }
        return out;
    }

    // The tables that can lag behind until settle runs, plus the counter. The counter belongs here
    // because settle reads Ultima only when it writes, so changing it earlier would stamp the
    // waiting rows with another version.
    bool owedTo(const char* table) const override
    {
        return qstricmp(table, kVersionTable) == 0 || qstricmp(table, kChangeRecordTable) == 0 ||
               qstricmp(table, kVersionCounterTable) == 0;
    }

    // Keeps a pointer, not a copy: `sets` has to outlive the statement, up to statementEnded. The
    // mark records how many versions were owed before, and the cached answers about set columns
    // start afresh with two slots for each table.
    void statementStarting(const std::vector<ado::SetColumn>& sets) override
    {
        m_sets = &sets;
        m_versionsMark = m_versions.size();
        m_setsAsked.assign(watched.size() * 2, 0);
    }

    void rowWriting(sqlite3* db, int op, const char* database, const char* table, std::int64_t,
                    std::int64_t newRowid) override
    {
        // Deletes owe nothing here, and neither do rows of temporary or attached databases.
        if (op == SQLITE_DELETE || std::strcmp(database, "main") != 0)
            return;
        const int t = find(table);
        if (t < 0)
            return;
        const Watched& w = watched[static_cast<std::size_t>(t)];
        const bool inserted = op == SQLITE_INSERT;
        // Packs table kind and rowid into one number: rowid 25 with kind 2 gives 102. Repeats are
        // harmless, since settle removes them.
        if (w.versionKind > 0)
            m_versions.push_back(newRowid * 4 + w.versionKind);
        Written r;
        r.table = t;
        r.inserted = inserted;
        r.rowid = newRowid;
        // As with UPDATE OF, an update fix-up counts only if the statement sets one of its
        // columns, whatever the values are. An insert needs no such test.
        if (inserted ? w.onInsert != nullptr : (w.onUpdate && sets(t, 1, w.onUpdate->of)))
            r.fix = needsFixUp(db, inserted ? *w.onInsert : *w.onUpdate);
        // An undecided -1 keeps the row too, for the check at the end of the statement.
        bool keep = r.fix != 0;
        switch (w.notes) {
        case Notes::Articles:
            if (inserted) {
                // The values have to be copied now, because the library provides them only during
                // the hook.
                r.newArticle = newValue(db, articleColumn);
                keep = true;
            } else if (sets(t, 0, {QByteArray("IDARTICULO")})) {
                r.oldArticle = oldValue(db, articleColumn);
                r.newArticle = newValue(db, articleColumn);
                keep = true;
            }
            break;
        case Notes::Prices:
            // An update that sets neither column cannot cause a note, so its values are not
            // copied.
            if (inserted || sets(t, 0, {QByteArray("IDARTICULO"), QByteArray("TIPOLISTA")})) {
                r.newArticle = newValue(db, priceArticleColumn);
                r.newKind = newValue(db, priceKindColumn);
                if (!inserted) {
                    r.oldArticle = oldValue(db, priceArticleColumn);
                    r.oldKind = oldValue(db, priceKindColumn);
                }
                keep = true;
            }
            break;
        case Notes::Record:
            // Inserted record rows are kept because their rowid decides when to trim.
            keep = keep || inserted;
            break;
        case Notes::None:
            break;
        }
        if (keep)
            m_written.push_back(std::move(r));
    }

    int statementEnded(sqlite3* db, bool done) override
    {
        m_sets = nullptr;
        if (!done) {
            // Drops only the versions added by the failed statement. The min covers a list that
            // was emptied since the mark was taken, which resize would otherwise refill with
            // zeros. Notes need no cut, as a failed statement never reaches settleWritten.
            m_versions.resize(std::min(m_versions.size(), m_versionsMark));
            m_written.clear();
            return SQLITE_OK;
        }
        return settleWritten(db);
    }

    // Writes the versions, then the notes, then handles the record rows those notes inserted.
    // These writes pass through the row hook themselves, hence the empty column list and fresh
    // answers set up first.
    int settle(sqlite3* db) override
    {
        if (m_versions.empty() && m_notes.empty())
            return SQLITE_OK;
        // As a trigger's writes, these leave the connection's last inserted row as it was.
        const sqlite3_int64 lastInserted = sqlite3_last_insert_rowid(db);
        const std::vector<ado::SetColumn> none;
        m_sets = &none;
        m_setsAsked.assign(watched.size() * 2, 0);
        int rc = SQLITE_OK;
        if (!m_versions.empty()) {
            // A row written ten times owes one version; unique only removes neighbours, so the
            // sort must come first.
            std::sort(m_versions.begin(), m_versions.end());
            m_versions.erase(std::unique(m_versions.begin(), m_versions.end()), m_versions.end());
        }
        // One statement for every row owed, in the order of the versions' key.
        if (!m_versions.empty()) {
            // The numbers travel as one JSON array, such as [102,105], which json_each unfolds
            // inside the statement.
            QByteArray json;
            json.reserve(static_cast<qsizetype>(m_versions.size() * 9 + 2));
            json += '[';
            for (std::size_t i = 0; i < m_versions.size(); ++i) {
                if (i > 0)
                    json += ',';
                json += QByteArray::number(static_cast<qlonglong>(m_versions[i]));
            }
            json += ']';
            // SQLITE_STATIC means that the text is not copied, so `json` must live through the
            // step; the bindings are cleared before it goes out of scope.
            sqlite3_bind_text(writeVersions.get(), 1, json.constData(), static_cast<int>(json.size()),
                              SQLITE_STATIC);
            rc = stepOnce(writeVersions.get());
            sqlite3_clear_bindings(writeVersions.get());
            m_versions.clear();
        }
        for (std::size_t i = 0; rc == SQLITE_OK && i < m_notes.size(); ++i) {
            const char kind[2] = {m_notes[i].kind, 0};
            // `kind` lives for one turn of the loop, so the library is told to take its own copy.
            sqlite3_bind_text(writeNote.get(), 1, kind, 1, SQLITE_TRANSIENT);
            sqlite3_bind_value(writeNote.get(), 2, m_notes[i].article.get());
            rc = stepOnce(writeNote.get());
        }
        sqlite3_clear_bindings(writeNote.get());
        m_notes.clear();
        if (rc == SQLITE_OK)
            rc = settleWritten(db); // the record's own trigger
        // `none` is local, so the pointer must not survive this call.
        m_sets = nullptr;
        sqlite3_set_last_insert_rowid(db, lastInserted);
        return rc;
    }

    bool stillStandsIn(sqlite3* db) override
    {
        // An unchanged number settles it without reading the catalog. If it moved, for example
        // because a table was added, the trigger list decides; when that is the same, the new
        // number is kept so that the next call is quick again.
        const int cookie = schemaVersion(db);
        if (cookie == schemaCookie)
            return true;
        if (cookie < 0 || triggersOf(db) != triggers)
            return false;
        schemaCookie = cookie;
        return true;
    }

    // Drops all that is owed without writing it. The watched tables and prepared statements remain
    // usable.
    void forget() override
    {
        m_versions.clear();
        m_notes.clear();
        m_written.clear();
    }

private:
    // Columns set by the statement now running. It points to a list owned by the caller, or by
    // settle or fixUp while they write, and is null in between.
    const std::vector<ado::SetColumn>* m_sets = nullptr;
    std::vector<std::int8_t> m_setsAsked; // per table and kind of question: 0 not asked, 1 no, 2 yes
    std::vector<std::int64_t> m_versions; // Fila of each row written
    std::size_t m_versionsMark = 0;
    std::vector<Written> m_written;
    std::vector<Note> m_notes;
    // One entry of a small cache from the address of a table name to its index, consulted for each
    // row written.
    struct Recent {
        const char* storage = nullptr;
        QByteArray name;
        int table = -1;
    };
    std::array<Recent, 64> m_recent{};

    // The address picks one of 64 slots, and both address and content must match for a hit. Names
    // that share a slot merely push each other out, at the cost of a lookup by lower-case name.
    int find(const char* table)
    {
        // The library names a table by its schema's copy of the name: the same storage row after
        // row (checked, as a schema read again may put another name there).
        Recent& r = m_recent[(reinterpret_cast<std::uintptr_t>(table) >> 4) % m_recent.size()];
        if (r.storage == table && std::strcmp(r.name.constData(), table) == 0)
            return r.table;
        // Unwatched tables are cached as well, with -1, so that bulk writes to them stay cheap.
        const QByteArray name(table);
        const auto it = byName.constFind(name.toLower());
        const int t = it == byName.constEnd() ? -1 : it.value();
        r = {table, name, t};
        return t;
    }

    // Whether the statement running sets one of `columns` of table t (asked once a statement).
    bool sets(int t, int question, const std::vector<QByteArray>& columns)
    {
        // Slot for this table and question: table 3 with question 1 uses 7. The answer is
        // remembered by these two numbers alone, so a given pair must always be asked with the
        // same columns. Question 0 is for the notes and 1 for the update fix-up.
        std::int8_t& asked =
            m_setsAsked[static_cast<std::size_t>(t) * 2 + static_cast<std::size_t>(question)];
        if (asked == 0) {
            bool any = false;
            if (m_sets) {
                const QByteArray& table = watched[static_cast<std::size_t>(t)].name;
                for (const ado::SetColumn& s : *m_sets)
                    any = any || (qstricmp(s.table.constData(), table.constData()) == 0 &&
                                  std::any_of(columns.begin(), columns.end(), [&s](const QByteArray& c) {
                                      return qstricmp(s.column.constData(), c.constData()) == 0;
                                  }));
            }
            asked = any ? 2 : 1;
        }
        return asked == 2;
    }

    // Returns an owned copy that can outlast the hook, or null if the library gives no value.
    static OwnedValue newValue(sqlite3* db, int column)
    {
        sqlite3_value* v = nullptr;
        return OwnedValue(sqlite3_preupdate_new(db, column, &v) == SQLITE_OK && v ? sqlite3_value_dup(v)
                                                                                  : nullptr);
    }
    static OwnedValue oldValue(sqlite3* db, int column)
    {
        sqlite3_value* v = nullptr;
        return OwnedValue(sqlite3_preupdate_old(db, column, &v) == SQLITE_OK && v ? sqlite3_value_dup(v)
                                                                                  : nullptr);
    }

    // Asks a yes/no question in SQL, so that collations and nulls behave as they do in the
    // database. A null pointer is bound as NULL, and `values` must follow the order of the
    // statement's parameters.
    static int ask(sqlite3_stmt* stmt, std::initializer_list<sqlite3_value*> values, bool& yes)
    {
        int i = 1;
        for (sqlite3_value* v : values) {
            if (v)
                sqlite3_bind_value(stmt, i, v);
            else
                sqlite3_bind_null(stmt, i);
            ++i;
        }
        const int rc = sqlite3_step(stmt);
        // A NULL result reads as 0, so a comparison with an unknown value counts as no.
        yes = rc == SQLITE_ROW && sqlite3_column_int(stmt, 0) != 0;
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    // What the triggers do for each row written: the notes' checks, the record's trim, the fix-ups
    // (whose own writes are rows written too, as a trigger's statement fires the triggers again).
    int settleWritten(sqlite3* db)
    {
        int rc = SQLITE_OK;
        for (int rounds = 0; rc == SQLITE_OK && !m_written.empty(); ++rounds) {
            if (rounds > 100)
                return SQLITE_ERROR; // the library's own limit on triggers firing triggers
            std::vector<Written> batch;
            // fixUp's updates add to m_written through the hook while this loop runs. The swap
            // keeps the batch stable and leaves the new rows for the next round.
            batch.swap(m_written);
            for (Written& r : batch) {
                if (rc != SQLITE_OK)
                    break;
                const Watched& w = watched[static_cast<std::size_t>(r.table)];
                bool yes = false;
                switch (w.notes) {
                case Notes::Articles:
                    // An insert gives a note without a question. An update gives one only if the
                    // article differs under the column's collation; rows kept just for a fix-up
                    // carry no values and are passed over.
                    if (r.inserted)
                        m_notes.push_back({'A', std::move(r.newArticle)});
                    else if (r.newArticle || r.oldArticle) {
                        rc = ask(articleChanged.get(), {r.oldArticle.get(), r.newArticle.get()}, yes);
                        if (yes)
                            m_notes.push_back({'A', std::move(r.newArticle)});
                    }
                    break;
                case Notes::Prices:
                    // An insert counts if its kind is 'V'. An update must end as 'V' and have
                    // changed its article or kind: going from another kind to 'V' is noted, going
                    // from 'V' to another is not.
                    if (r.inserted)
                        rc = ask(priceIsSale.get(), {r.newKind.get()}, yes);
                    else if (r.newKind)
                        rc = ask(priceChanged.get(),
                                 {r.newKind.get(), r.oldArticle.get(), r.newArticle.get(), r.oldKind.get()},
                                 yes);
                    if (yes)
                        m_notes.push_back({'V', std::move(r.newArticle)});
                    break;
                case Notes::Record:
                    // Trimming only at each thousandth rowid spreads its cost. With `kept` at
                    // 3000, say, row 5000 would delete the rows whose Orden is 2000 or less.
                    if (r.inserted && r.rowid % 1000 == 0) {
                        sqlite3_bind_int64(trimRecord.get(), 1, r.rowid - kept);
                        rc = stepOnce(trimRecord.get());
                    }
                    break;
                case Notes::None:
                    break;
                }
                // Comes after the notes, which therefore use the values as the statement wrote
                // them.
                if (rc == SQLITE_OK && r.fix != 0)
                    rc = fixUp(db, r);
            }
        }
        return rc;
    }

    // Rewrites one row if it needs it and returns an SQLite result code. When the hook has already
    // decided, the check query is skipped.
    int fixUp(sqlite3* db, const Written& r)
    {
        const Watched& w = watched[static_cast<std::size_t>(r.table)];
        FixUp& f = r.inserted ? *w.onInsert : *w.onUpdate;
        bool needed = r.fix > 0;
        int rc = SQLITE_OK;
        if (!needed) {
            // Prepared at first use and kept in the FixUp for later rows.
            if (!f.check && !(f.check = prepare(db, f.checkSql)))
                return SQLITE_ERROR;
            sqlite3_bind_int64(f.check.get(), 1, r.rowid);
            rc = stepOnce(f.check.get(), &needed);
        }
        if (rc != SQLITE_OK || !needed)
            return rc;
        // The fix-up is an update of its columns: its rows are written rows in turn.
        std::vector<ado::SetColumn> fixed;
        // The rewrite is an update even when an insert caused it, so the update fix-up's columns
        // are the ones reported as set. The rewritten row can then queue itself again, and the
        // limit on rounds in settleWritten ends a chain that never settles.
        const FixUp& fire = w.onUpdate ? *w.onUpdate : f;
        for (const QByteArray& c : fire.of)
            fixed.push_back({w.name, c});
        // The column list and the answers cached from it belong together, so both are saved and
        // restored. `fixed` is local, which is why a failed preparation below sets rc instead of
        // returning early.
        const std::vector<ado::SetColumn>* before = m_sets;
        const std::vector<std::int8_t> askedBefore = m_setsAsked;
        m_sets = &fixed;
        m_setsAsked.assign(watched.size() * 2, 0);
        if (!f.apply && !(f.apply = prepare(db, f.applySql)))
            rc = SQLITE_ERROR;
        else {
            sqlite3_bind_int64(f.apply.get(), 1, r.rowid);
            rc = stepOnce(f.apply.get());
        }
        m_sets = before;
        m_setsAsked = askedBefore;
        return rc;
    }
};

// Returns null on failure, for callers to test. The persistent flag tells SQLite that the
// statement will be kept and reused.
Statement prepare(sqlite3* db, const QByteArray& utf8)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v3(db, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_PREPARE_PERSISTENT,
                           &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return nullptr;
    }
    return Statement(raw);
}

Statement prepare(sqlite3* db, const QString& sql)
{
    return prepare(db, sql.toUtf8());
}

// Makes a name safe to embed as an SQL identifier by doubling inner quotes: a"b becomes "a""b".
QString quoted(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

int columnIndex(sqlite3* db, const char* table, const char* column);

// A fix-up trigger's parts, when its text is the translator's: nothing otherwise.
std::unique_ptr<FixUp> readFixUp(sqlite3* db, const QString& tableName, const QString& sql, bool& onInsert)
{
    // Captures the event, its column list, the table, the condition, the updated table and the
    // assignments. The two tables must agree below, since the fix-up may only rewrite its own
    // table.
    static const QRegularExpression form(
        QStringLiteral("^CREATE TRIGGER \"TR_FIXROW_(?:[^\"]|\"\")+\" AFTER (INSERT|UPDATE OF (.+?)) ON "
                       "(.+?) FOR EACH ROW WHEN "
                       "(.+) BEGIN UPDATE (.+?) SET (.+) WHERE rowid = NEW\\.rowid; END$"),
        QRegularExpression::DotMatchesEverythingOption);
    // The lookbehind keeps a longer name that merely ends in NEW, as in "RENEW.", from losing its
    // tail.
    static const QRegularExpression newRow(QStringLiteral("(?<![A-Za-z0-9_$\"\\]])NEW\\."));
    static const QRegularExpression elsewhere(QStringLiteral("\\b(?:NEW|OLD|BEGIN|END|SELECT|RAISE)\\b|;"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(sql);
    if (!m.hasMatch() || m.captured(3) != m.captured(5))
        return nullptr;
    QString when = m.captured(4), set = m.captured(6);
    // The condition's parts the hook can tell: "(length(NEW.c) < n)", "(NEW.c IS NOT
    // sqlserver_datetime(NEW.c))".
    static const QRegularExpression part(QStringLiteral(
        "^\\(length\\(NEW\\.(\\[[^\\]]+\\]|\\w+)\\) < (\\d+)\\)$|^\\(NEW\\.(\\[[^\\]]+\\]|\\w+) IS NOT "
        "sqlserver_datetime\\(NEW\\.(\\[[^\\]]+\\]|\\w+)\\)\\)$"));
    std::vector<FixUp::Part> parts;
    for (const QString& p : when.split(QStringLiteral(" OR "))) {
        const QRegularExpressionMatch pm = part.match(p);
        const bool isLength = pm.hasMatch() && !pm.captured(1).isEmpty();
        // One unrecognised part discards them all. A partial list could answer 0 for a row that
        // the missing part would have caught, whereas an empty one sends each row to the check.
        if (!pm.hasMatch() || (!isLength && pm.captured(3) != pm.captured(4))) {
            parts.clear();
            break;
        }
        QString column = isLength ? pm.captured(1) : pm.captured(3);
        if (column.startsWith(QLatin1Char('[')))
            column = column.mid(1, column.size() - 2);
        const int index = columnIndex(db, tableName.toUtf8().constData(), column.toUtf8().constData());
        const int length = isLength ? pm.captured(2).toInt() : 0;
        // A length of 0 cannot be stored as such, because in a Part it marks a datetime.
        if (index < 0 || (isLength && length <= 0)) {
            parts.clear();
            break;
        }
        parts.push_back({index, length});
    }
    // Without the prefix the expressions work on the stored row: "(length(NEW.c) < 5)" becomes
    // "(length(c) < 5)", usable in a plain SELECT or UPDATE.
    when.replace(newRow, QString());
    set.replace(newRow, QString());
    // Only the row's own columns and the translator's functions: "END" closes each CASE.
    if (when.contains(elsewhere) || QString(set).remove(QStringLiteral(" END")).contains(elsewhere))
        return nullptr;
    auto f = std::make_unique<FixUp>();
    f->parts = std::move(parts);
    onInsert = m.captured(1) == QLatin1String("INSERT");
    if (!onInsert)
        for (QString c : m.captured(2).split(QStringLiteral(", "))) {
            if ((c.startsWith(QLatin1Char('[')) && c.endsWith(QLatin1Char(']'))) ||
                (c.startsWith(QLatin1Char('"')) && c.endsWith(QLatin1Char('"'))))
                c = c.mid(1, c.size() - 2);
            f->of.push_back(c.toUtf8());
        }
    const QString table = m.captured(3);
    // Both texts go in through a single arg call, so a "%" followed by a digit inside them is not
    // taken for a placeholder.
    f->checkSql = QStringLiteral("SELECT 1 FROM main.%1 WHERE rowid = ?1 AND (%2)").arg(table, when).toUtf8();
    f->applySql = QStringLiteral("UPDATE main.%1 SET %2 WHERE rowid = ?1").arg(table, set).toUtf8();
    // Both must prepare now; they are kept only once used.
    if (!prepare(db, f->checkSql) || !prepare(db, f->applySql) || (!onInsert && f->of.empty()))
        return nullptr;
    return f;
}

// The collation a column compares by, as the library has it ("BINARY" when none).
QString collationOf(sqlite3* db, const char* table, const char* column, bool* integerKey = nullptr)
{
    const char* type = nullptr;
    const char* collation = nullptr;
    int notNull = 0, primaryKey = 0, autoIncrement = 0;
    // A failure here includes a missing column; callers read the empty result as "not there".
    if (sqlite3_table_column_metadata(db, "main", table, column, &type, &collation, &notNull, &primaryKey,
                                      &autoIncrement) != SQLITE_OK)
        return QString();
    // True also for an INTEGER column that is only part of a longer key, which is why idIsRowid
    // counts the key columns as well.
    if (integerKey)
        *integerKey = primaryKey && type && qstricmp(type, "INTEGER") == 0;
    return QString::fromUtf8(collation ? collation : "BINARY");
}

// Finds the column without regard to case and returns -1 if it is missing or the query fails.
int columnIndex(sqlite3* db, const char* table, const char* column)
{
    sqlite3_stmt* raw = nullptr;
    const QByteArray sql = QByteArray("SELECT cid FROM pragma_table_info(?1) WHERE name = ?2 COLLATE NOCASE");
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return -1;
    }
    const Statement stmt(raw);
    // Bound without copying: the names only have to last until this function returns, which the
    // temporaries passed by callers do.
    sqlite3_bind_text(raw, 1, table, -1, SQLITE_STATIC);
    sqlite3_bind_text(raw, 2, column, -1, SQLITE_STATIC);
    return sqlite3_step(raw) == SQLITE_ROW ? sqlite3_column_int(raw, 0) : -1;
}

// The rowid is the table's ID: a version's row is told by the rowid the hook gives.
bool idIsRowid(sqlite3* db, const char* table)
{
    bool integerKey = false;
    if (collationOf(db, table, "ID", &integerKey).isEmpty() || !integerKey)
        return false;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM pragma_table_info(?1) WHERE pk > 0", -1, &raw,
                           nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return false;
    }
    const Statement stmt(raw);
    sqlite3_bind_text(raw, 1, table, -1, SQLITE_STATIC);
    // Exactly one key column is required: with a key of ID and another column, ID would no longer
    // be the rowid.
    return sqlite3_step(raw) == SQLITE_ROW && sqlite3_column_int(raw, 0) == 1;
}

std::shared_ptr<ChangeRecordStandIn> makeStandIn(sqlite3* db)
{
    auto s = std::make_shared<ChangeRecordStandIn>();
    // Finds or adds a table's entry. The reference is good only until the next call, which may
    // grow the vector and move its elements.
    const auto watch = [&s](const QString& table) -> Watched& {
        const QByteArray key = table.toUtf8().toLower();
        auto it = s->byName.constFind(key);
        if (it == s->byName.constEnd()) {
            s->watched.push_back({});
            s->watched.back().name = table.toUtf8();
            it = s->byName.insert(key, static_cast<int>(s->watched.size() - 1));
        }
        return s->watched[static_cast<std::size_t>(it.value())];
    };
    // Every trigger must be known.
    s->schemaCookie = ChangeRecordStandIn::schemaVersion(db);
    s->triggers = ChangeRecordStandIn::triggersOf(db);
    if (s->schemaCookie < 0 || s->triggers == QStringList{QStringLiteral("?")})
        return nullptr;
    QHash<QString, ChangeRecordTrigger> record;
    for (const ChangeRecordTrigger& t : changeRecordTriggers())
        record.insert(t.name.toLower(), t);
    QHash<QString, bool> found;
    for (const QString& trigger : s->triggers) {
        const QStringList parts = trigger.split(QLatin1Char('\x1f'));
        {
            // A single temporary trigger is enough to give up, since only those of the main
            // database are stood in for.
            if (parts.size() != 4 || parts.at(0) != QLatin1String("main"))
                return nullptr;
            const QString name = parts.at(1), table = parts.at(2), sql = parts.at(3);
            if (const auto it = record.constFind(name.toLower()); it != record.constEnd()) {
                // The name alone is not enough: a trigger with a different text might do something
                // this code does not reproduce.
                if (sql != it->sql)
                    return nullptr;
                found.insert(name.toLower(), true);
                continue;
            }
            bool onInsert = false;
            std::unique_ptr<FixUp> f =
                name.startsWith(QLatin1String("TR_FIXROW_")) ? readFixUp(db, table, sql, onInsert) : nullptr;
            Watched& w = watch(table);
            // There is one slot for each event, so a second fix-up for the same table and event is
            // refused as well.
            if (!f || (onInsert ? w.onInsert : w.onUpdate))
                return nullptr;
            (onInsert ? w.onInsert : w.onUpdate) = std::move(f);
        }
    }
    // An expected trigger may be absent only if its table has no ID column to be found, as when
    // the table does not exist. One declared without a table must be present.
    for (const ChangeRecordTrigger& t : changeRecordTriggers())
        if (!found.contains(t.name.toLower()) &&
            (t.table.isEmpty() ||
             sqlite3_table_column_metadata(db, "main", t.table.toUtf8().constData(), "ID", nullptr, nullptr,
                                           nullptr, nullptr, nullptr) == SQLITE_OK))
            return nullptr;
    // The versioned tables, told by their rowid.
    const std::pair<const char*, KindOfVersionedRow> versioned[] = {
        {"V_MA_ARTICULOS", KindOfVersionedRow::Articulo},
        {"V_MA_PRECIOS", KindOfVersionedRow::Precio},
        {"V_MA_PRECIOS_BORRADOR", KindOfVersionedRow::Borrador}};
    for (const auto& [table, kind] : versioned) {
        // The names are written in lower case because `found` is keyed that way. A table whose
        // insert trigger is absent gets no versions.
        if (!found.contains(QStringLiteral("tr_cambios_version_%1_alta")
                                .arg(kind == KindOfVersionedRow::Articulo ? QStringLiteral("articulo")
                                     : kind == KindOfVersionedRow::Precio ? QStringLiteral("precio")
                                                                          : QStringLiteral("borrador"))))
            continue;
        if (!idIsRowid(db, table))
            return nullptr;
        // Turns on the version entries that rowWriting collects, which rely on the rowid being the
        // ID checked above.
        watch(QString::fromLatin1(table)).versionKind = static_cast<int>(kind);
    }
    watch(QStringLiteral("V_MA_ARTICULOS")).notes = Notes::Articles;
    watch(QStringLiteral("V_MA_PRECIOS")).notes = Notes::Prices;
    watch(QString::fromLatin1(kChangeRecordTable)).notes = Notes::Record;
    s->articleColumn = columnIndex(db, "V_MA_ARTICULOS", "IDARTICULO");
    s->priceArticleColumn = columnIndex(db, "V_MA_PRECIOS", "IDARTICULO");
    s->priceKindColumn = columnIndex(db, "V_MA_PRECIOS", "TIPOLISTA");
    const QString articleCollation = collationOf(db, "V_MA_ARTICULOS", "IDARTICULO");
    const QString priceArticleCollation = collationOf(db, "V_MA_PRECIOS", "IDARTICULO");
    const QString kindCollation = collationOf(db, "V_MA_PRECIOS", "TIPOLISTA");
    if (s->articleColumn < 0 || s->priceArticleColumn < 0 || s->priceKindColumn < 0 ||
        articleCollation.isEmpty() || priceArticleCollation.isEmpty() || kindCollation.isEmpty())
        return nullptr;
    // The triggers' own statements, with the columns' collations as the triggers compare.
    s->writeVersions = prepare(
        db, QStringLiteral("INSERT OR REPLACE INTO main.%1 (Fila, Version) SELECT j.value, v.Ultima FROM "
                           "json_each(?1) j, main.%2 v")
                .arg(QLatin1String(kVersionTable), QLatin1String(kVersionCounterTable)));
    s->writeNote = prepare(
        db,
        QStringLiteral("INSERT INTO main.%1 (Clase, IdArticulo) VALUES (?1, ?2)").arg(kChangeRecordTable));
    s->trimRecord = prepare(
        db, QStringLiteral("DELETE FROM main.%1 WHERE Orden <= ?1").arg(QLatin1String(kChangeRecordTable)));
    // IS NOT treats NULL as an ordinary value: NULL to NULL is no change, NULL to a code is one.
    // The collation on the left operand governs, so under NOCASE "ab" to "AB" is not a change.
    s->articleChanged =
        prepare(db, QStringLiteral("SELECT (?1 COLLATE %1) IS NOT ?2").arg(quoted(articleCollation)));
    s->priceIsSale = prepare(db, QStringLiteral("SELECT (?1 COLLATE %1) = 'V'").arg(quoted(kindCollation)));
    // Parameters are the new kind, old article, new article and old kind, the order in which
    // settleWritten passes them.
    s->priceChanged =
        prepare(db, QStringLiteral("SELECT (?1 COLLATE %1) = 'V' AND ((?2 COLLATE %2) IS NOT ?3 OR "
                                   "(?4 COLLATE %1) IS NOT ?1)")
                        .arg(quoted(kindCollation), quoted(priceArticleCollation)));
    if (!s->writeVersions || !s->writeNote || !s->trimRecord || !s->articleChanged || !s->priceIsSale ||
        !s->priceChanged)
        return nullptr;
    return s;
}

} // namespace

bool startChangeRecordStandIn(ado::Connection& connection)
{
    auto* backend = dynamic_cast<ado::SqliteBackend*>(connection.backend());
    if (!connection.isOpen() || !backend || !backend->handle())
        return false;
    // The error list is put back afterwards, so a refused attempt leaves no trace for the caller
    // to mistake for a failed statement.
    const ado::ErrorList before = connection.errors();
    std::shared_ptr<ChangeRecordStandIn> standIn = makeStandIn(backend->handle());
    const bool started = standIn && backend->setTriggerStandIn(std::move(standIn), connection.errors());
    connection.errors().restore(before);
    return started;
}

void stopChangeRecordStandIn(ado::Connection& connection)
{
    auto* backend = dynamic_cast<ado::SqliteBackend*>(connection.backend());
    if (!connection.isOpen() || !backend || !backend->handle())
        return;
    backend->setTriggerStandIn(nullptr, connection.errors());
}

} // namespace corvina
