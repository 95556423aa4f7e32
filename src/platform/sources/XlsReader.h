#pragma once
// Excel 97-2003 workbooks (.xls, BIFF) through libfreexl.

#include "platform/sources/CompoundFile.h"
#include "platform/sources/SourceTypes.h"

namespace corvina::sources {

class XlsReader : public SheetSource {
public:
    explicit XlsReader(QString path);
    ~XlsReader() override;
    bool open(QString* error);

    std::vector<SheetInfo> sheets() const override;
    bool readSheet(int index, const RowSink& sink, QString* error) override;

private:
    // What the workbook's own records declare (empty when they cannot be read).
    WorkbookDeclarations readDeclarations() const;
    // Marks the hidden and very hidden sheets, from the workbook's sheet records.
    void markHiddenSheets(const std::vector<SheetVisibility>& records);

    QString m_path;
    const void* m_handle = nullptr;
    std::vector<SheetInfo> m_sheets;
};

} // namespace corvina::sources
