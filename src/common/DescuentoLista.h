#pragma once
// The discount a price list takes off every supplier price, a percentage kept as the text of the
// setting "TxtDescuento_" + list name. The list editor, the synchronization run and the
// price-import assistant read it here, all the same way.

#include "platform/koranet/Money.h"

#include <QString>
#include <optional>

namespace corvina {

// The percentage a discount text stands for: the program's number reading (TextoAMoneda, group
// separators only between groups of three), with an optional "%" after the number ("10%" is 10);
// empty is no discount (0). A text that is not a number, and a discount of 100 or more (every
// cost would become 0 or negative), give std::nullopt: neither is ever taken as 0. A negative
// discount is read as it stands.
std::optional<Money> LeerDescuentoLista(const QString& texto);

// The message for a discount text that LeerDescuentoLista does not read, naming the list and
// saying why (no number, not below 100, or below 100 only past the four decimals it keeps).
QString MensajeDescuentoInvalido(const QString& lista, const QString& texto);

// A discount as the list editor's box shows it once read: regional, with two decimals or as many
// as it has (four at most), so that "99,999" stays below 100 (two places would make it "100,00").
QString TextoDescuentoLista(Money porcentaje);

// The list's stored discount ("TxtDescuento_" + trimmed list name), read as above.
std::optional<Money> DescuentoListaGuardado(const QString& lista, QString* texto = nullptr);

} // namespace corvina
