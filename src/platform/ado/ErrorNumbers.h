#pragma once
// The ADO error numbers (HRESULTs as VB shows them) the backends report, chosen by SQL state,
// and how an entry of the errors list is made. For the data layer's own sources only.

#include "platform/ado/Error.h"

namespace ado {

constexpr long kAdoFail = -2147467259;          // &H80004005
constexpr long kAdoSyntax = -2147217900;        // &H80040E14
constexpr long kAdoIntegrity = -2147217873;     // &H80040E2F
constexpr long kAdoUnknownObject = -2147217865; // &H80040E37
constexpr long kAdoTruncation = -2147217833;    // &H80040E57
constexpr long kAdoTimeout = -2147217871;       // &H80040E31
constexpr long kAdoConversion = -2147217913;    // &H80040E07
constexpr long kAdoClosed = 3709;               // the connection is closed

inline Error makeError(long number, const QString& sqlState, long nativeError, const QString& description,
                       const QString& source)
{
    Error e;
    e.number = number;
    e.sqlState = sqlState;
    e.nativeError = nativeError;
    e.description = description;
    e.source = source;
    return e;
}

inline Error timeoutError(const QString& source)
{
    return makeError(kAdoTimeout, QStringLiteral("HYT00"), 0,
                     QStringLiteral("Se agotó el tiempo de espera de la consulta."), source);
}

inline Error closedError(const QString& source)
{
    return makeError(kAdoClosed, QStringLiteral("08003"), 0,
                     QStringLiteral("La conexión con la base de datos está cerrada."), source);
}

// An error the data layer finds itself, with no database or driver behind it.
inline Error layerError(long number, const QString& sqlState, const QString& description)
{
    return makeError(number, sqlState, 0, description, QStringLiteral("Corvina ADO"));
}

} // namespace ado
