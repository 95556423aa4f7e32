#pragma once
// The numbered errors that the JSON engine raises to its caller, with the platform's texts.

#include "platform/koranet/NumberedError.h"

#include <QString>

namespace corvina::json {

namespace Error {
constexpr long InvalidArgument = 5;
constexpr long Overflow = 6;
constexpr long OutOfStringSpace = 14;
constexpr long SubscriptOutOfRange = 9;
constexpr long TypeMismatch = 13;
constexpr long ObjectNotSet = 91;
constexpr long InvalidUseOfNull = 94;
constexpr long ObjectRequired = 424;
constexpr long DuplicateKey = 457;
} // namespace Error

QString descripcionError(long number);
[[noreturn]] void lanzarError(long number);

} // namespace corvina::json
