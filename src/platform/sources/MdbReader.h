#pragma once
// Access databases (.mdb, .accdb) through the mdbtools programs (mdb-tables, mdb-export), run
// with argument lists. Each user table is a sheet; system tables (MSys...) are not offered.

#include "platform/sources/SourceTypes.h"

namespace corvina::sources {

class MdbReader : public SheetSource {
public:
    explicit MdbReader(QString path);
    bool open(QString* error);

    std::vector<SheetInfo> sheets() const override;
    bool readSheet(int index, const RowSink& sink, QString* error) override;
    // (A database's table shows its rows in an order of its own: mdb-export's is no row number.)
    int fileRow(int) const override { return 0; }

private:
    QString m_path;
    std::vector<SheetInfo> m_tables;
};

} // namespace corvina::sources
