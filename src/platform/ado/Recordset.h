#pragma once
// Client-side recordset (ADO cursor location 3): the rows are read at open and kept.
// A recordset over one table can be edited (AddNew/Update/Delete/CancelUpdate); the changes
// are written at once as statements on the table's key through the connection.

#include "platform/ado/Backend.h"
#include "platform/ado/DataType.h"
#include "platform/ado/Error.h"
#include "platform/ado/Value.h"

#include <QString>
#include <memory>
#include <vector>

namespace ado {

class Connection;

enum ObjectState : int { adStateClosed = 0, adStateOpen = 1, adStateExecuting = 4 };
enum EditMode : int { adEditNone = 0, adEditInProgress = 1, adEditAdd = 2 };

struct Field {
    QString name;
    DataType type = adVarChar;
    long definedSize = 0;
    int precision = 0;
    int numericScale = 0;
    Value value;
    bool isNull() const { return value.isNull(); }
};

class Recordset {
public:
    Recordset();
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // Opens a SELECT (SQL Server text; the connection translates when it must). Errors go to
    // the connection's errors list; returns false and stays closed on failure.
    bool open(const QString& sql, Connection& connection, const std::vector<Value>& params = {});
    // Wraps rows a batch already returned.
    void openFromResult(ResultSet result, Connection* connection);
    void close();
    ObjectState state() const;
    bool isOpen() const { return state() == adStateOpen; }
    Connection* activeConnection() const { return m_connection; }

    bool eof() const;
    bool bof() const;
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    long recordCount() const;      // -1 when closed
    long absolutePosition() const; // 1-based; -1/-2/-3 as ADO for unknown/BOF/EOF
    void setAbsolutePosition(long position);

    int fieldCount() const;
    int fieldIndex(const QString& name) const; // without regard to case; -1 when absent
    Field field(int index) const;              // the current row's value (Null at BOF/EOF)
    Field field(const QString& name) const;    // throws std::out_of_range for an unknown name
    Value value(int index) const;              // field(index).value, without the column's facts
    Value value(const QString& name) const { return field(name).value; }
    // The current row's values handed over whole (none at BOF/EOF or while editing): the row
    // reads as Nulls after it.
    std::vector<Value> takeRow();
    const std::vector<ColumnInfo>& columns() const;
    // The same list, for a result built later with these columns (see SharedColumns).
    const SharedColumns& sharedColumns() const;

    // Editing: setValue changes the current (or new) row; update() writes it.
    bool addNew();
    void setValue(const QString& name, const Value& v);
    void setValue(int index, const Value& v);
    bool update();        // false on failure, errors in the connection's list, row keeps the edit
    bool deleteCurrent(); // deletes the current row in the table and from the recordset
    void cancelUpdate();
    EditMode editMode() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    Connection* m_connection = nullptr;
};

} // namespace ado
