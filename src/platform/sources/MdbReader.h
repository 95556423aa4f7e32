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

private:
    QString m_path;
    std::vector<SheetInfo> m_tables;
};

} // namespace corvina::sources
