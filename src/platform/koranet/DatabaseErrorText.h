#pragma once
// What a person reads of a database error. The engines describe their errors in English (the
// embedded database with SQL Server's texts, an ODBC server with its own); code may rely on those
// descriptions, numbers and SQL states, so they stay as they are in the errors list. Wherever an
// error is shown (message boxes, the error dialog, windows, status lines, reports and the
// unattended log), a Spanish sentence that says what failed comes first and the engine's text
// follows as its detail. Texts that are Spanish already (the data layer's own, such as "La base
// de datos está bloqueada por otra conexión (...)") are shown as they are.

#include "platform/ado/Error.h"
#include "platform/koranet/NumberedError.h"

#include <QString>
#include <exception>

namespace corvina {

enum class ErrorLayout {
    Lines,  // the detail on a line of its own (message boxes, dialogs)
    OneLine // one line (report lines, logs, status lines)
};

// The error as a person reads it: `action` ("No se pudo guardar la lista") or, without one, the
// sentence of the error's class (syntax or unknown name, a date or number that does not convert,
// a repeated or missing value, time-out or lock, lost connection, ...), then "Detalle: " and
// the engine's text. A Spanish description is returned as it is (after `action` and ": " when
// one is given).
QString explainedError(const ado::Error& error, const QString& action = QString(),
                       ErrorLayout layout = ErrorLayout::Lines);

// The same for an error that reached the caller as a number and a description only (a raised
// NumberedError): the class comes from the data layer's error number. A number that is not a
// database error's leaves the description as it is.
QString explainedError(const ErrorInfo& error, const QString& action = QString(),
                       ErrorLayout layout = ErrorLayout::Lines);

// Every entry of a list (ADO's Errors collection): the first entry's sentence, then every
// description as the detail. An empty list gives `action` alone.
QString explainedErrors(const ado::ErrorList& errors, const QString& action = QString(),
                        ErrorLayout layout = ErrorLayout::Lines);

// The first entry's explained text, or `otherwise` when the list is empty: the common
// "errors().count() ? errors().first().description : ..." of the callers.
QString explainedFirstError(const ado::ErrorList& errors, const QString& action = QString(),
                            const QString& otherwise = QString(), ErrorLayout layout = ErrorLayout::Lines);

// An exception's text: a NumberedError's as explainedError gives it, any other's what().
QString explainedException(const std::exception& exception, const QString& action = QString(),
                           ErrorLayout layout = ErrorLayout::Lines);

// True when the text's lead (up to its first ":" or "(") reads as Spanish rather than English.
bool isSpanishErrorText(const QString& text);

// The Spanish sentence of an error's class, by native error, SQL state and ADO number.
QString errorClassSentence(long number, const QString& sqlState, long nativeError);

// True for the data layer's error numbers (ADO's HRESULTs of the 0x80040Exxx family, 0x80004005).
bool isDatabaseErrorNumber(long number);

} // namespace corvina
