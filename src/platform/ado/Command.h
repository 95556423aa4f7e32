/*
 * Keeps a statement's text and its values together so that they can be run more than once on a
 * Connection. Values bind to "?" in the order they were added and stay after a run, so
 * clearParameters() must come before a new set.
 */
#pragma once
// A statement with "?" parameters, as ADO's Command.

#include "platform/ado/Connection.h"

#include <utility>

namespace ado {

class Command {
public:
    explicit Command(Connection& connection, const QString& text = QString())
        : m_connection(connection), m_text(text)
    {
    }
    void setText(const QString& text) { m_text = text; }
    QString text() const { return m_text; }
    Command& addParameter(Value v)
    {
        m_params.push_back(std::move(v));
        return *this;
    }
    void clearParameters() { m_params.clear(); }
    const std::vector<Value>& parameters() const { return m_params; }
    // As Connection::execute with the parameters bound.
    std::shared_ptr<Recordset> execute(long* rowsAffected = nullptr)
    {
        return m_connection.execute(m_text, rowsAffected, m_params);
    }

private:
    // Held by reference, so the connection must outlive the command.
    Connection& m_connection;
    QString m_text;
    std::vector<Value> m_params;
};

} // namespace ado
