#pragma once
// Excel 2007+ workbooks (.xlsx) read straight from the zip: shared and inline strings, numbers,
// dates (by the cell's number format), booleans, empty cells, sheet names and visibility. A
// sheet's XML is inflated and parsed in pieces, never held whole in memory.

#include "platform/sources/SourceTypes.h"

#include <QStringList>
#include <memory>

namespace corvina::sources {

class XlsxReader : public SheetSource {
public:
    explicit XlsxReader(QString path);
    ~XlsxReader() override;
    bool open(QString* error);

    std::vector<SheetInfo> sheets() const override;
    bool readSheet(int index, const RowSink& sink, QString* error) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace corvina::sources
