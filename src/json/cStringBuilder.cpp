/*
 * Builds a long text in one buffer that grows by whole chunks, so that repeated appends seldom
 * reallocate. Sizes are held in bytes, two per QChar, and sums are made in 64 bits before they are
 * checked against the 32-bit limit. The text ends at m_usedBytes; what lies between there and
 * m_capacityBytes is filler or leftovers. Methods that add text call growTo before they copy, so
 * an overflow leaves the content as it was.
 */
#include "json/cStringBuilder.h"

#include "json/ErroresJson.h"

#include <cstring>
#include <limits>

namespace corvina::json {

namespace {
constexpr std::int64_t kMaxBytes = std::numeric_limits<std::int32_t>::max();

std::int64_t bytesOf(const QString& s)
{
    return std::int64_t(s.size()) * 2;
}
} // namespace

void cStringBuilder::setChunkSize(std::int32_t iChunkSize)
{
    if (iChunkSize <= 0)
        lanzarError(Error::InvalidArgument);
    if (std::int64_t(iChunkSize) * 2 > kMaxBytes)
        lanzarError(Error::Overflow);
    m_chunkBytes = iChunkSize * 2;
}

QString cStringBuilder::toString() const
{
    if (m_usedBytes < 1)
        return QString();
    return m_buffer.left(m_usedBytes / 2);
}

void cStringBuilder::growTo(std::int64_t neededBytes)
{
    if (neededBytes > kMaxBytes)
        lanzarError(Error::Overflow);
    if (neededBytes <= m_capacityBytes)
        return;
    // Rounds up to whole chunks: with 32-byte chunks, 32 bytes held and 70 needed, (38 + 31) / 32
    // = 2 more chunks give 96. The rounding can pass the limit though the need did not, hence the
    // second check.
    const std::int64_t chunks = (neededBytes - m_capacityBytes + m_chunkBytes - 1) / m_chunkBytes;
    const std::int64_t newCapacity = m_capacityBytes + chunks * m_chunkBytes;
    if (newCapacity > kMaxBytes)
        lanzarError(Error::Overflow);
    m_buffer.resize(newCapacity / 2, QLatin1Char(' '));
    m_capacityBytes = std::int32_t(newCapacity);
}

void cStringBuilder::setTheString(const QString& sThis)
{
    if (sThis.isEmpty()) {
        Clear();
        return;
    }
    growTo(bytesOf(sThis));
    // A shorter text leaves the old tail in the buffer, past m_usedBytes; the capacity stays.
    std::memcpy(m_buffer.data(), sThis.constData(), std::size_t(bytesOf(sThis)));
    m_usedBytes = std::int32_t(bytesOf(sThis));
}

void cStringBuilder::Clear()
{
    m_buffer = QString();
    m_usedBytes = 0;
    m_capacityBytes = 0;
}

void cStringBuilder::Append(const QString& sThis)
{
    if (sThis.isEmpty())
        return;
    const std::int64_t needed = std::int64_t(m_usedBytes) + bytesOf(sThis);
    growTo(needed);
    std::memcpy(reinterpret_cast<char*>(m_buffer.data()) + m_usedBytes, sThis.constData(),
                std::size_t(bytesOf(sThis)));
    m_usedBytes = std::int32_t(needed);
}

void cStringBuilder::AppendNL(const QString& sThis)
{
    Append(sThis);
    Append(QStringLiteral("\r\n"));
}

void cStringBuilder::Insert(std::int32_t iIndex, const QString& sThis)
{
    // An index equal to the length is allowed and appends.
    if (iIndex < 0 || std::int64_t(iIndex) * 2 > m_usedBytes)
        lanzarError(Error::SubscriptOutOfRange);
    if (sThis.isEmpty())
        return;
    const std::int64_t len = bytesOf(sThis);
    growTo(std::int64_t(m_usedBytes) + len);
    // Fetched after growTo, since resizing may move the buffer.
    char* base = reinterpret_cast<char*>(m_buffer.data());
    const std::int64_t at = std::int64_t(iIndex) * 2;
    // The ranges may overlap, hence memmove: "XY" into "abcd" at 1 shifts "bcd" from byte 2 to
    // byte 6.
    std::memmove(base + at + len, base + at, std::size_t(m_usedBytes - at));
    std::memcpy(base + at, sThis.constData(), std::size_t(len));
    m_usedBytes = std::int32_t(m_usedBytes + len);
}

void cStringBuilder::Remove(std::int32_t iIndex, std::int32_t lLen)
{
    if (iIndex < 0 || std::int64_t(iIndex) * 2 > m_usedBytes)
        lanzarError(Error::SubscriptOutOfRange);
    if (lLen < 0 || (std::int64_t(iIndex) + lLen) * 2 > m_usedBytes)
        lanzarError(Error::SubscriptOutOfRange);
    if (lLen == 0)
        return;
    char* base = reinterpret_cast<char*>(m_buffer.data());
    const std::int64_t from = (std::int64_t(iIndex) + lLen) * 2;
    // Taking 2 characters at 1 out of "abcdef" moves "def" from byte 6 to byte 2, which leaves
    // "adef".
    std::memmove(base + std::int64_t(iIndex) * 2, base + from, std::size_t(m_usedBytes - from));
    m_usedBytes = std::int32_t(m_usedBytes - std::int64_t(lLen) * 2);
}

std::int32_t cStringBuilder::Find(const QString& sToFind, std::int32_t lStartIndex,
                                  std::int32_t compare) const
{
    const qsizetype from = lStartIndex < 1 ? 0 : qsizetype(lStartIndex) - 1;
    // Limited to the text in use, so filler is not searched. Positions are 1-based: "c" in
    // "abcabc" from 4 gives 6, and 0 means not found.
    const QStringView content = QStringView(m_buffer).left(Length());
    if (from >= content.size())
        return 0;
    const qsizetype at =
        content.indexOf(sToFind, from, compare == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return at < 0 ? 0 : std::int32_t(at + 1);
}

void cStringBuilder::HeapMinimize()
{
    const std::int64_t freeBytes = std::int64_t(m_capacityBytes) - m_usedBytes;
    std::int64_t capacity = m_capacityBytes;
    if (freeBytes > m_chunkBytes) {
        // As many chunks as it takes to leave at most one free, in one step.
        const std::int64_t chunks = (freeBytes - 1) / m_chunkBytes;
        // With 32-byte chunks, 128 held and 20 used, 107 / 32 = 3 chunks go and 32 bytes stay.
        capacity -= chunks * m_chunkBytes;
    }
    if (capacity != m_capacityBytes) {
        m_buffer.truncate(capacity / 2);
        m_capacityBytes = std::int32_t(capacity);
    }
}

} // namespace corvina::json
