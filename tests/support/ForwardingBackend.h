#pragma once
// A backend that hands every call to a real one. A test's wrapper (a link that breaks, a query
// that fails, a counter) derives from it and overrides only what it changes.

#include "platform/ado/Backend.h"

#include <QString>
#include <functional>
#include <memory>
#include <utility>

namespace corvina::test {

class ForwardingBackend : public ado::Backend {
public:
    explicit ForwardingBackend(std::unique_ptr<ado::Backend> real) : m_real(std::move(real)) {}

    QString name() const override { return m_real->name(); }
    ado::Dialect dialect() const override { return m_real->dialect(); }
    bool open(const ado::ConnectionSpec& destination, int timeout, ado::ErrorList& errors) override
    {
        return m_real->open(destination, timeout, errors);
    }
    void close() override { m_real->close(); }
    bool isOpen() const override { return m_real->isOpen(); }
    ado::BatchResult execute(const QString& sql, const std::vector<ado::Value>& params, int timeout,
                             ado::ErrorList& errors) override
    {
        return m_real->execute(sql, params, timeout, errors);
    }
    std::vector<ado::TableInfo> tables(ado::ErrorList& errors) override { return m_real->tables(errors); }
    std::vector<ado::ColumnInfo> columns(const QString& table, ado::ErrorList& errors) override
    {
        return m_real->columns(table, errors);
    }
    std::vector<QString> primaryKey(const QString& table, ado::ErrorList& errors) override
    {
        return m_real->primaryKey(table, errors);
    }
    std::optional<std::int64_t> lastInsertId() override { return m_real->lastInsertId(); }
    bool beginTransaction(ado::ErrorList& errors) override { return m_real->beginTransaction(errors); }
    bool commit(ado::ErrorList& errors) override { return m_real->commit(errors); }
    bool rollback(ado::ErrorList& errors) override { return m_real->rollback(errors); }
    std::optional<bool> transactionActive() const override { return m_real->transactionActive(); }
    QString defaultDatabase() const override { return m_real->defaultDatabase(); }
    bool setDefaultDatabase(const QString& name, ado::ErrorList& errors) override
    {
        return m_real->setDefaultDatabase(name, errors);
    }
    QString rowIdentityColumn() const override { return m_real->rowIdentityColumn(); }
    std::optional<bool> isTextColumn(const QString& table, const QString& column) override
    {
        return m_real->isTextColumn(table, column);
    }
    bool columnDeclaration(const QString& table, const QString& column, QString* declaredType,
                           QString* collation) override
    {
        return m_real->columnDeclaration(table, column, declaredType, collation);
    }
    std::optional<std::uint64_t> schemaGeneration() override { return m_real->schemaGeneration(); }
    bool waitingForLock() const override { return m_real->waitingForLock(); }

protected:
    ado::Backend& real() { return *m_real; }

private:
    std::unique_ptr<ado::Backend> m_real;
};

// The real SQLite backend, running `action` once, right after the first commit of a transaction
// that sent a statement holding `mark` (the program's connection then lets another program, or
// another part of itself, act at a known point of its work).
class ActionAfterCommit : public ForwardingBackend {
public:
    ActionAfterCommit(QString mark, std::function<void()> action)
        : ForwardingBackend(ado::makeSqliteBackend()), m_mark(std::move(mark)), m_action(std::move(action))
    {
    }
    ado::BatchResult execute(const QString& sql, const std::vector<ado::Value>& params, int timeout,
                             ado::ErrorList& errors) override
    {
        if (sql.contains(m_mark, Qt::CaseInsensitive))
            m_marked = true;
        return ForwardingBackend::execute(sql, params, timeout, errors);
    }
    bool commit(ado::ErrorList& errors) override
    {
        const bool done = ForwardingBackend::commit(errors);
        if (std::exchange(m_marked, false) && m_action)
            std::exchange(m_action, nullptr)();
        return done;
    }

private:
    QString m_mark;
    std::function<void()> m_action;
    bool m_marked = false;
};

} // namespace corvina::test
