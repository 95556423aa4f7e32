#include "platform/sources/XlsDeclarations.h"

#include "platform/sources/BiffRecords.h"
#include "platform/sources/CompoundFile.h"
#include "platform/sources/XlsDecryption.h"

#include <QStringDecoder>
#include <algorithm>
#include <optional>

namespace corvina::sources {

namespace {

using namespace biff;

// The code pages an Excel 5 workbook's texts are read in (the reader process converts them with
// the C library), and their names for decoding an Excel 5 sheet name.
std::optional<QString> codePageName(std::uint16_t page)
{
    static const std::uint16_t known[] = {367,  437,  720,  737,  775,   850,   852,  855,  857,  858,
                                          860,  861,  862,  863,  864,   865,   866,  869,  874,  932,
                                          936,  949,  950,  1200, 1250,  1251,  1252, 1253, 1254, 1255,
                                          1256, 1257, 1258, 1361, 10000, 32768, 32769};
    if (std::find(std::begin(known), std::end(known), page) == std::end(known))
        return std::nullopt;
    switch (page) {
    case 367:
        return QStringLiteral("US-ASCII");
    case 1200:
        // (Some writers declare Unicode in an Excel 5 workbook, whose texts are bytes all the same.)
        return QStringLiteral("windows-1252");
    case 10000:
    case 32768:
        return QStringLiteral("macintosh");
    case 32769:
        return QStringLiteral("windows-1252");
    default:
        return page >= 1250 && page <= 1258 ? QStringLiteral("windows-%1").arg(page)
                                            : QStringLiteral("cp%1").arg(page);
    }
}

// What the walk knows of one sheet.
struct SheetCells {
    bool substream = false; // its BOF was found
    bool ended = false;     // and its EOF
    std::int64_t lastRow = -1;
    std::int64_t lastColumn = -1;
};

// The records walked as the reader process's decoder walks them: wherever it would stop, the
// check says why.
class Walk {
public:
    // `decrypted`: the records after FILEPASS were decrypted with the format's default password.
    Walk(const QByteArray& stream, bool decrypted, WorkbookDeclarations* out)
        : m_bytes(reinterpret_cast<const unsigned char*>(stream.constData())),
          m_size(static_cast<std::size_t>(stream.size())), m_decrypted(decrypted), m_out(out)
    {
    }

    void run();

private:
    bool damaged(const QString& why)
    {
        m_out->damage = why;
        return false;
    }
    QString sheetName(int sheet) const { return m_out->sheets[static_cast<std::size_t>(sheet)].name; }
    bool globals(const RecordView& r);
    bool boundSheet(const RecordView& r);
    bool format(const RecordView& r);
    bool sharedStrings(const RecordView& r);
    bool cell(const RecordView& r, Records& records);
    bool finish();

    const unsigned char* m_bytes;
    std::size_t m_size;
    bool m_decrypted;
    WorkbookDeclarations* m_out;
    bool m_biff8 = true;
    int m_sheet = -1; // the sheet of the substream being read (-1: none)
    std::vector<SheetCells> m_cells;
    std::uint16_t m_codePage = 1252;
    bool m_sharedSeen = false;
    std::uint32_t m_sharedTexts = 0; // those the table holds
};

// Skips a text's characters; false when they leave their records.
bool skipText(Continued& in, std::uint32_t chars, bool biff8)
{
    return readText(in, chars, biff8, [](const unsigned char*, std::uint32_t, bool) {});
}

void Walk::run()
{
    Records records(m_bytes, m_size);
    RecordView r;
    if (records.next(&r) != Records::kNext || r.type != kBof || r.length < 4) {
        damaged(QStringLiteral("no empieza con el registro de inicio de un libro"));
        return;
    }
    const std::uint16_t version = u16(r.body);
    if (version != kBiff8 && version != kBiff5) {
        damaged(QStringLiteral("no es un libro de Excel 97-2003 ni de Excel 5"));
        return;
    }
    m_biff8 = version == kBiff8;
    auto cutShort = [&](Records::Step step) {
        if (step == Records::kFault)
            return damaged(QStringLiteral("un registro del libro sale de su flujo de datos"));
        return damaged(
            m_sheet >= 0
                ? QStringLiteral("el libro termina antes del fin de la hoja %1").arg(sheetName(m_sheet))
                : QStringLiteral("el libro termina antes del fin de sus registros"));
    };
    for (;;) {
        const Records::Step step = records.next(&r);
        if (step != Records::kNext) {
            cutShort(step);
            return;
        }
        if (r.type == kEof)
            break;
        if (r.type == kBof) {
            damaged(QStringLiteral("tiene registros fuera de sus hojas"));
            return;
        }
        if (!globals(r))
            return;
    }
    // The sheets' substreams; the charts and other substreams nested in a sheet are passed over.
    int depth = 0;
    for (;;) {
        const Records::Step step = records.next(&r);
        if (step == Records::kEnd)
            break;
        if (step == Records::kFault) {
            cutShort(step);
            return;
        }
        if (r.type == kBof) {
            if (depth++ > 0)
                continue;
            // A sheet's substream is the one its BOUNDSHEET record points at (the first sheet that
            // points there).
            m_sheet = -1;
            for (std::size_t i = 0; i < m_out->sheets.size(); ++i) {
                if (m_out->sheets[i].offset == r.at) {
                    m_sheet = static_cast<int>(i);
                    m_cells[i].substream = true;
                    break;
                }
            }
            continue;
        }
        if (depth == 0) {
            damaged(QStringLiteral("tiene registros fuera de sus hojas"));
            return;
        }
        if (r.type == kEof) {
            if (--depth == 0 && m_sheet >= 0)
                m_cells[static_cast<std::size_t>(m_sheet)].ended = true;
            continue;
        }
        if (depth == 1 && !cell(r, records))
            return;
    }
    if (depth != 0) {
        cutShort(Records::kEnd);
        return;
    }
    finish();
}

bool Walk::globals(const RecordView& r)
{
    switch (r.type) {
    case kFilePass:
        if (m_decrypted)
            return true;
        m_out->password = true;
        return false;
    case kCodePage:
        if (r.length < 2)
            return damaged(QStringLiteral("su registro de pagina de codigos esta incompleto"));
        m_codePage = u16(r.body);
        // (Excel 97-2003 texts are Unicode: only an Excel 5 workbook's code page says how to read
        // them.)
        if (!m_biff8 && !codePageName(m_codePage))
            return damaged(
                QStringLiteral("usa la pagina de codigos %1, que el lector no conoce").arg(m_codePage));
        return true;
    case kDateMode:
        if (r.length < 2)
            return damaged(QStringLiteral("su registro de fechas esta incompleto"));
        return true;
    case kBoundSheet:
        return boundSheet(r);
    case kSharedStrings:
        return sharedStrings(r);
    case kFormat:
        return format(r);
    case kXf:
        if (r.length < 4)
            return damaged(QStringLiteral("un formato de celda esta incompleto"));
        return true;
    default:
        return true;
    }
}

bool Walk::boundSheet(const RecordView& r)
{
    const unsigned char* p = r.body;
    if (r.length < 7)
        return damaged(QStringLiteral("el registro de una hoja esta incompleto"));
    const int chars = p[6];
    if (chars == 0)
        return damaged(QStringLiteral("una hoja no tiene nombre"));
    SheetVisibility sheet;
    sheet.offset = u32(p);
    sheet.visibility = p[4] & 0x03;
    sheet.type = p[5];
    Continued in(p + 7, std::size_t(r.length) - 7);
    if (m_biff8) {
        const bool fits = readText(in, chars, true, [&](const unsigned char* c, std::uint32_t n, bool wide) {
            for (std::uint32_t i = 0; i < n; ++i)
                sheet.name += wide ? QChar(u16(c + 2 * i)) : QChar(char16_t(c[i]));
        });
        if (!fits)
            return damaged(QStringLiteral("el nombre de una hoja sale de su registro"));
        if (!sheet.name.isValidUtf16())
            return damaged(QStringLiteral("el nombre de una hoja esta danado"));
    } else {
        if (7 + chars > r.length)
            return damaged(QStringLiteral("el nombre de una hoja sale de su registro"));
        QStringDecoder decoder(
            codePageName(m_codePage).value_or(QStringLiteral("windows-1252")).toLatin1().constData());
        if (!decoder.isValid())
            decoder = QStringDecoder("windows-1252");
        sheet.name = decoder(QByteArrayView(reinterpret_cast<const char*>(p + 7), chars));
    }
    if (m_out->sheets.size() >= 65535)
        return damaged(QStringLiteral("tiene mas hojas de las que puede leer el lector"));
    m_out->sheets.push_back(sheet);
    m_cells.emplace_back();
    return true;
}

bool Walk::format(const RecordView& r)
{
    const unsigned char* p = r.body;
    bool fits = false;
    if (m_biff8) {
        // The format's number, then its text with a two-byte length.
        Continued in(p, r.length);
        fits = r.length >= 4 && in.take(4) && skipText(in, u16(p + 2), true);
    } else {
        // The format's number, then its text with a one-byte length.
        fits = r.length >= 3 && 3 + std::size_t(p[2]) <= r.length;
    }
    return fits || damaged(QStringLiteral("un formato de numero sale de su registro"));
}

bool Walk::sharedStrings(const RecordView& r)
{
    if (!m_biff8)
        return true;
    if (m_sharedSeen)
        return damaged(QStringLiteral("tiene dos tablas de textos compartidos"));
    m_sharedSeen = true;
    Continued in(m_bytes, m_size, r);
    const bool whole = readSharedStrings(in, [&](Continued& text, std::uint32_t chars) {
        ++m_sharedTexts;
        return skipText(text, chars, true);
    });
    return whole || damaged(QStringLiteral("un texto compartido sale de su tabla"));
}

bool Walk::cell(const RecordView& r, Records& records)
{
    static const std::pair<std::uint16_t, std::uint16_t> minimum[] = {
        {kNumber, 14},    {kRk, 10},          {kMulRk, 6},   {kLabel, 8},
        {kRichString, 8}, {kLabelShared, 10}, {kBoolErr, 8}, {kFormula, 20}};
    const std::pair<std::uint16_t, std::uint16_t>* kind = nullptr;
    for (const auto& m : minimum) {
        if (m.first == r.type)
            kind = &m;
    }
    if (!kind)
        return true;
    if (m_sheet < 0)
        return damaged(QStringLiteral("tiene celdas fuera de sus hojas"));
    const SheetVisibility& sheet = m_out->sheets[static_cast<std::size_t>(m_sheet)];
    // A chart's or a module's sheet holds no cells of its own.
    if (sheet.type == kChartSheet || sheet.type == kModuleSheet)
        return true;
    const QString& name = sheet.name;
    if (r.length < kind->second)
        return damaged(QStringLiteral("una celda de la hoja %1 esta incompleta").arg(name));
    const unsigned char* p = r.body;
    const int row = u16(p);
    const int column = u16(p + 2);
    int last = column;
    auto textLeaves = [&] {
        return damaged(QStringLiteral("el texto de una celda de la hoja %1 sale de su registro").arg(name));
    };
    switch (r.type) {
    case kMulRk:
        last = u16(p + r.length - 2);
        if (last < column || std::size_t(r.length) != 6 + 6 * std::size_t(last - column + 1))
            return damaged(QStringLiteral("una fila de celdas de la hoja %1 esta danada").arg(name));
        break;
    case kLabel:
    case kRichString: {
        Continued in(m_bytes, m_size, r, 8);
        if (!skipText(in, u16(p + 6), m_biff8))
            return textLeaves();
        break;
    }
    case kLabelShared:
        if (u32(p + 6) >= m_sharedTexts)
            return damaged(
                QStringLiteral("una celda de la hoja %1 muestra un texto que no existe").arg(name));
        break;
    case kBoolErr:
        // (Any error code is an error cell: one the format does not name is no damage.)
        if ((p[7] == 0 && p[6] > 1) || p[7] > 1)
            return damaged(QStringLiteral("un valor logico o de error de la hoja %1 no es valido").arg(name));
        break;
    case kFormula:
        // A text result comes in the STRING record after it (after the shared formula, array or
        // table the cell belongs to).
        if (u16(p + 12) == 0xFFFF && p[6] == 0) {
            Records ahead(m_bytes, m_size, records.at());
            RecordView next;
            while (ahead.peek() == kSharedFormula || ahead.peek() == kArray || ahead.peek() == kTable) {
                if (ahead.next(&next) != Records::kNext)
                    return damaged(QStringLiteral("un registro del libro sale de su flujo de datos"));
            }
            if (ahead.peek() == kString) {
                if (ahead.next(&next) != Records::kNext || next.length < 2)
                    return textLeaves();
                Continued in(m_bytes, m_size, next, 2);
                if (!skipText(in, u16(next.body), m_biff8))
                    return textLeaves();
            }
        }
        break;
    default:
        break;
    }
    if (last >= 0xFFFF)
        return damaged(
            QStringLiteral("la hoja %1 tiene celdas fuera de las columnas que el lector admite").arg(name));
    SheetCells& cells = m_cells[static_cast<std::size_t>(m_sheet)];
    cells.lastRow = std::max<std::int64_t>(cells.lastRow, row);
    cells.lastColumn = std::max<std::int64_t>(cells.lastColumn, last);
    return true;
}

bool Walk::finish()
{
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        const SheetCells& sheet = m_cells[i];
        if (!sheet.substream || !sheet.ended)
            return damaged(
                QStringLiteral("no se encuentra la hoja %1 dentro del libro").arg(m_out->sheets[i].name));
        m_out->areas.push_back(WorkbookDeclarations::Area{sheet.lastRow + 1, sheet.lastColumn + 1});
    }
    return true;
}

} // namespace

WorkbookDeclarations readWorkbookDeclarations(const unsigned char* data, std::int64_t size)
{
    WorkbookDeclarations out;
    CompoundFile file;
    QString why;
    if (!file.open(data, size, &why)) {
        out.damage = why;
        return out;
    }
    const int workbook = file.workbookEntry();
    if (workbook < 0) {
        out.damage = QStringLiteral("no tiene el flujo del libro (Workbook)");
        return out;
    }
    CompoundFile::Stream stream;
    if (!file.readWorkbookStream(workbook, &stream, &why)) {
        out.damage = why;
        return out;
    }
    return checkWorkbookStream(stream.bytes);
}

WorkbookDeclarations checkWorkbookStream(const QByteArray& stream)
{
    WorkbookDeclarations out;
    out.stream = stream;
    // A workbook Excel or LibreOffice saved encrypted with the format's own password (as they save
    // one whose structure or sheets are protected) opens without asking: so it is read. One that
    // needs a password of its own stays refused.
    const WorkbookProtection protection = decryptWorkbookStream(out.stream);
    if (protection == WorkbookProtection::Password || protection == WorkbookProtection::Unsupported) {
        out.password = true;
        out.stream.clear();
        return out;
    }
    Walk(out.stream, protection == WorkbookProtection::DefaultPassword, &out).run();
    if (!out.damage.isEmpty() || out.password) {
        out.areas.clear();
        out.stream.clear();
    }
    return out;
}

std::vector<SheetVisibility> readSheetVisibility(const unsigned char* data, std::int64_t size)
{
    WorkbookDeclarations declared = readWorkbookDeclarations(data, size);
    if (!declared.damage.isEmpty() || declared.password)
        return {};
    return std::move(declared.sheets);
}

} // namespace corvina::sources
