/*
 * Checks a text builder that keeps the length of its content apart from its capacity, which is
 * counted in characters and grows by whole chunks. Most cases are small functions run on a
 * builder, after which length, capacity, content or error number is compared. Offsets for Insert
 * and Remove start at 0, while Find counts positions from 1 and gives 0 for no match. A refused
 * call raises a NumberedError and must leave the builder as it was.
 */
#include "json/cStringBuilder.h"

#include "platform/koranet/NumberedError.h"

#include <functional>
#include <gtest/gtest.h>

namespace corvina::json {
namespace {

// Gives 0 when the function raises nothing, so the rows of successful and refused calls can share
// one comparison.
long errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const NumberedError& e) {
        return e.number();
    }
    return 0;
}

TEST(cStringBuilder, CapacityGrowsInWholeChunksAndShrinksBackToOne)
{
    // The capacity is the length rounded up to whole chunks: 8193 characters take two chunks,
    // 16384, and 20000 take three, 24576, while exactly 8192 fit in one. A new builder holds no
    // chunk at all.
    const struct {
        const char* name;
        std::function<void(cStringBuilder&)> act;
        int length, capacity;
    } cases[] = {
        {"new", [](cStringBuilder&) {}, 0, 0},
        {"three characters", [](cStringBuilder& b) { b.Append(QStringLiteral("abc")); }, 3, 8192},
        {"one past a chunk", [](cStringBuilder& b) { b.Append(QString(8193, QLatin1Char('x'))); }, 8193,
         16384},
        {"exactly one chunk", [](cStringBuilder& b) { b.Append(QString(8192, QLatin1Char('x'))); }, 8192,
         8192},
        {"set to 20000", [](cStringBuilder& b) { b = QString(20000, QLatin1Char('x')); }, 20000, 24576},
        {"minimized after removal",
         [](cStringBuilder& b) {
             b = QString(20000, QLatin1Char('x'));
             b.Remove(100, 19900);
             // The 20000 characters took three chunks; for the 100 that remain, one is enough.
             b.HeapMinimize();
         },
         100, 8192},
        {"minimize with one chunk free keeps it",
         [](cStringBuilder& b) {
             b.Append(QStringLiteral("a"));
             b.HeapMinimize();
         },
         1, 8192},
        {"set to empty",
         [](cStringBuilder& b) {
             b.Append(QStringLiteral("abc"));
             // Assigning empty text gives up the buffer, so the capacity falls to 0. Assigning a
             // short text, as in the last row, keeps the larger one.
             b = QString();
         },
         0, 0},
        {"clear",
         [](cStringBuilder& b) {
             b.Append(QStringLiteral("abc"));
             b.Clear();
         },
         0, 0},
        {"chunk of 100",
         [](cStringBuilder& b) {
             // Set before the first Append, so the 250 characters take three chunks of 100.
             b.setChunkSize(100);
             b.Append(QString(250, QLatin1Char('x')));
         },
         250, 300},
        {"larger capacity stays when the content is replaced",
         [](cStringBuilder& b) {
             b.Append(QString(9000, QLatin1Char('x')));
             b = QStringLiteral("ab");
         },
         2, 16384},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cStringBuilder b;
        c.act(b);
        EXPECT_EQ(b.Length(), c.length);
        EXPECT_EQ(b.Capacity(), c.capacity);
        // The text ends at the length and does not include the unused part of the buffer.
        EXPECT_EQ(b.toString().size(), c.length);
    }
    cStringBuilder b;
    EXPECT_EQ(b.ChunkSize(), 8192);
    b.setChunkSize(100);
    EXPECT_EQ(b.ChunkSize(), 100);
}

TEST(cStringBuilder, EditsTheContentAndRefusesOffsetsOutsideIt)
{
    // An offset equal to the length is still valid: Insert at 3 appends to "abc", and Remove may
    // take 0 characters there. Remove(2, 2) would end at 4 and is refused whole, without removing
    // the "c".
    const struct {
        const char* name;
        std::function<void(cStringBuilder&)> act;
        QString content;
        long error;
    } cases[] = {
        {"insert at start", [](cStringBuilder& b) { b.Insert(0, QStringLiteral("x")); },
         QStringLiteral("xabc"), 0},
        {"insert at end appends", [](cStringBuilder& b) { b.Insert(3, QStringLiteral("x")); },
         QStringLiteral("abcx"), 0},
        {"insert past the end", [](cStringBuilder& b) { b.Insert(4, QStringLiteral("x")); },
         QStringLiteral("abc"), 9},
        {"insert before start", [](cStringBuilder& b) { b.Insert(-1, QStringLiteral("x")); },
         QStringLiteral("abc"), 9},
        {"remove one", [](cStringBuilder& b) { b.Remove(1, 1); }, QStringLiteral("ac"), 0},
        {"remove nothing at the end", [](cStringBuilder& b) { b.Remove(3, 0); }, QStringLiteral("abc"), 0},
        {"remove past the end", [](cStringBuilder& b) { b.Remove(2, 2); }, QStringLiteral("abc"), 9},
        {"remove negative length", [](cStringBuilder& b) { b.Remove(1, -1); }, QStringLiteral("abc"), 9},
        {"append with line end", [](cStringBuilder& b) { b.AppendNL(QStringLiteral("a")); },
         QStringLiteral("abca\r\n"), 0},
        {"chunk of zero refused", [](cStringBuilder& b) { b.setChunkSize(0); }, QStringLiteral("abc"), 5},
        {"negative chunk refused", [](cStringBuilder& b) { b.setChunkSize(-8); }, QStringLiteral("abc"), 5},
        {"chunk overflowing a byte count", [](cStringBuilder& b) { b.setChunkSize(0x40000000); },
         QStringLiteral("abc"), 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cStringBuilder b;
        b.Append(QStringLiteral("abc"));
        EXPECT_EQ(errorOf([&] { c.act(b); }), c.error);
        // Also checked after a refused call, where the content must still be "abc".
        EXPECT_EQ(b.toString(), c.content);
        // The refused chunk sizes must not stick. At two bytes per character, 0x40000000 would
        // need 0x80000000 bytes, one more than a signed 32-bit number can hold.
        EXPECT_EQ(b.ChunkSize(), 8192);
    }
}

TEST(cStringBuilder, InsertMovesOverlappingContentAcrossAGrowth)
{
    cStringBuilder b;
    // With chunks of 4, "abcd" fills the buffer exactly. The insert makes 7 characters, so the
    // buffer must grow to 8 while "bcd" moves from offset 1 to offset 4.
    b.setChunkSize(4);
    b.Append(QStringLiteral("abcd"));
    b.Insert(1, QStringLiteral("XYZ"));
    EXPECT_EQ(b.toString(), QStringLiteral("aXYZbcd"));
    EXPECT_EQ(b.Capacity(), 8);
}

TEST(cStringBuilder, FindLooksOnlyInsideTheContent)
{
    cStringBuilder b;
    b.Append(QStringLiteral("abc"));
    // A start of 0 searches from the beginning, as 1 does, and one past the end gives 0 and not an
    // error. With compare 1 the case is ignored, so "B" is found at 2; with 0 it is not. "cd"
    // fails because a match may not run beyond the last character.
    const struct {
        QString what;
        int start, compare, expected;
    } cases[] = {
        {QStringLiteral("c"), 0, 0, 3},  {QStringLiteral("b"), 3, 0, 0}, {QStringLiteral("B"), 1, 1, 2},
        {QStringLiteral("B"), 1, 0, 0},  {QStringLiteral(" "), 1, 0, 0}, {QStringLiteral("cd"), 1, 0, 0},
        {QStringLiteral("a"), 99, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        EXPECT_EQ(b.Find(c.what, c.start, c.compare), c.expected);
    }
    b.Remove(1, 2); // "bc" is still behind the content
    // The search must stop at the length, now 1, and not at the capacity, or it would find the
    // removed "b".
    EXPECT_EQ(b.Find(QStringLiteral("b"), 1, 0), 0);
}

} // namespace
} // namespace corvina::json
