/*
 * Builds run-time errors that carry a number and supplies their Spanish texts. raiseError takes
 * the default text from errorDescription, appends the detail if there is one and throws; a handler
 * can pass the caught error to textoError for a one-line report.
 */
#include "platform/koranet/NumberedError.h"

#include "platform/koranet/DatabaseErrorText.h"

namespace corvina {

// what() joins both parts as UTF-8, "(11) División por cero", while m_info keeps them apart for
// callers that need the number or the text alone.
NumberedError::NumberedError(long number, const QString& description, const QString& source)
    : std::runtime_error(QStringLiteral("(%1) %2").arg(number).arg(description).toStdString()),
      m_info{number, description, source}
{
}

QString textoError(const NumberedError& e)
{
    return QStringLiteral("Error ") + QString::number(e.number()) + QStringLiteral(": ") +
           explainedError(e.info(), QString(), ErrorLayout::OneLine);
}

QString errorDescription(long number)
{
    switch (number) {
    case ErrorNumber::InvalidArgument:
        return QStringLiteral("Llamada a procedimiento o argumento no válido");
    case ErrorNumber::Overflow:
        return QStringLiteral("Desbordamiento");
    case ErrorNumber::DivisionByZero:
        return QStringLiteral("División por cero");
    case ErrorNumber::TypeMismatch:
        return QStringLiteral("No coinciden los tipos");
    default:
        return QStringLiteral("Error %1").arg(number);
    }
}

void raiseError(long number, const QString& detail)
{
    QString text = errorDescription(number);
    if (!detail.isEmpty())
        text += QStringLiteral(": ") + detail;
    throw NumberedError(number, text);
}

} // namespace corvina
