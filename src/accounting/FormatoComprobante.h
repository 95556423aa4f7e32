#pragma once
// The display form of a voucher number, as the master-data services write it: branch "0000",
// "-", number "00000000", then the letter fitted to one character (branch 1, number 124, letter
// A: "0001-00000124A"). Kept here until the master-data folder offers it.

#include <QString>

namespace corvina::asiento {

QString FormatoNroComprobante(const QString& Sucursal, const QString& Numero, const QString& Letra);

} // namespace corvina::asiento
