#pragma once
// A run-time error with the numbers the family's programs use (5 invalid argument, 6 overflow,
// 11 division by zero, 13 type mismatch, ...). Operations of this library raise it; callers
// either turn it into an empty result or hand it to their error dialog.

#include <QString>
#include <stdexcept>

namespace corvina {

namespace ErrorNumber {
constexpr long InvalidArgument = 5;
constexpr long Overflow = 6;
constexpr long DivisionByZero = 11;
constexpr long TypeMismatch = 13;
} // namespace ErrorNumber

// What an error dialog needs of an error: number, description and source.
struct ErrorInfo {
    long number = 0;
    QString description;
    QString source;
};

class NumberedError : public std::runtime_error {
public:
    NumberedError(long number, const QString& description, const QString& source = QStringLiteral("Corvina"));
    long number() const { return m_info.number; }
    QString description() const { return m_info.description; }
    QString source() const { return m_info.source; }
    const ErrorInfo& info() const { return m_info; }

private:
    ErrorInfo m_info;
};

// "Error <number>: <description>", as a command reports an error it did not expect.
QString textoError(const NumberedError& e);

// Spanish default descriptions of the numbers above.
QString errorDescription(long number);
// Raises NumberedError(number) with its default description.
[[noreturn]] void raiseError(long number, const QString& detail = QString());

} // namespace corvina
