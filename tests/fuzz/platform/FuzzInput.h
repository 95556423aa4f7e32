#pragma once
// The fuzzers' input as text: read as UTF-8 (invalid sequences become replacement characters), so
// that any byte string reaches the code under test as the QString the program would hand it.

#include <QString>
#include <cstddef>
#include <cstdint>

namespace corvina::fuzz {

inline QString text(const std::uint8_t* data, std::size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

} // namespace corvina::fuzz
