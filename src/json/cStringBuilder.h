#pragma once
// A text built piece by piece: the content sits at the start of a buffer that grows in whole
// chunks, so appending copies only the new piece. Sizes are kept as byte counts (two bytes per
// character) in signed 32-bit numbers, as the family's programs expect to read them back; every
// public size is a character count.
//
// Errors raised (NumberedError): 9 for an offset or range outside the content, 6 when a size
// overflows a 32-bit byte count, 5 for a chunk size of 0 or less.

#include <QString>
#include <cstdint>

namespace corvina::json {

class cStringBuilder {
public:
    static constexpr std::int32_t kChunkBytesDefault = 16384;

    // Characters of content.
    std::int32_t Length() const { return m_usedBytes / 2; }
    // Characters the buffer holds before it must grow.
    std::int32_t Capacity() const { return m_capacityBytes / 2; }
    // Growth step in characters.
    std::int32_t ChunkSize() const { return m_chunkBytes / 2; }
    // Takes effect at the next growth or HeapMinimize; a value of 0 or less is refused (error 5),
    // since growth could never reach its target with it.
    void setChunkSize(std::int32_t iChunkSize);

    QString toString() const;
    // Replaces the content; an empty text empties the buffer as Clear does.
    void setTheString(const QString& sThis);
    cStringBuilder& operator=(const QString& sThis)
    {
        setTheString(sThis);
        return *this;
    }

    void Clear();
    void Append(const QString& sThis);
    void AppendByVal(QString sThis) { Append(sThis); }
    // Appends the text and then CR LF.
    void AppendNL(const QString& sThis);
    // Inserts before the character at the 0-based `iIndex`; `iIndex` == Length() appends.
    void Insert(std::int32_t iIndex, const QString& sThis);
    void InsertByVal(std::int32_t iIndex, QString sThis) { Insert(iIndex, sThis); }
    // Removes `lLen` characters from the 0-based `iIndex`.
    void Remove(std::int32_t iIndex, std::int32_t lLen);
    // 1-based position of the first occurrence at or after `lStartIndex` that lies wholly
    // inside the content, 0 when there is none. `compare` 0: exact codes; 1: case ignored.
    std::int32_t Find(const QString& sToFind, std::int32_t lStartIndex, std::int32_t compare) const;
    // Gives back whole chunks while more than one chunk is free.
    void HeapMinimize();

private:
    // Makes room for `neededBytes` of content, adding as many whole chunks as it takes.
    void growTo(std::int64_t neededBytes);

    QString m_buffer; // Capacity() characters; those behind the content are filler
    std::int32_t m_chunkBytes = kChunkBytesDefault;
    std::int32_t m_usedBytes = 0;
    std::int32_t m_capacityBytes = 0;
};

} // namespace corvina::json
