#pragma once
// The connection contract runs on every backend: each backend's test file instantiates
// ConnectionContract with the way to reach a fresh database file through it.

#include "support/PrintTo.h"
#include <QString>

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

struct ContractBackend {
    const char* name;
    // The connection string that opens (and creates) the database file `path` through the backend.
    std::function<QString(const QString& path)> connectionString;
    // The backend registers the family collation (case and trailing blanks ignored).
    bool hasFamilyCollation;
};

inline std::string PrintToString(const ContractBackend& b)
{
    return b.name;
}

class ConnectionContract : public ::testing::TestWithParam<ContractBackend> {
protected:
    QTemporaryDir dir;
    QString dbPath() const { return dir.filePath("contract.db"); }
    QString connectionString() const { return GetParam().connectionString(dbPath()); }
};
