/*
 * Supplies the texts of the engine's numbered errors, some set here in Spanish and the rest taken
 * from errorDescription, and throws number and text together as a NumberedError.
 */
#include "json/ErroresJson.h"

namespace corvina::json {

QString descripcionError(long number)
{
    switch (number) {
    case Error::OutOfStringSpace:
        return QStringLiteral("Espacio insuficiente para cadenas");
    case Error::SubscriptOutOfRange:
        return QStringLiteral("El subíndice está fuera del intervalo");
    case Error::ObjectNotSet:
        return QStringLiteral("Variable de objeto o bloque With no establecido");
    case Error::InvalidUseOfNull:
        return QStringLiteral("Uso no válido de Null");
    case Error::ObjectRequired:
        return QStringLiteral("Se requiere un objeto");
    case Error::DuplicateKey:
        return QStringLiteral("Esta clave ya está asociada con un elemento de esta colección");
    // InvalidArgument, Overflow and TypeMismatch, though declared beside the others, get their
    // text here.
    default:
        return errorDescription(number);
    }
}

void lanzarError(long number)
{
    throw NumberedError(number, descripcionError(number), QStringLiteral("JSON"));
}

} // namespace corvina::json
