#pragma once
// The discount a price list takes off every supplier price, a percentage kept as the text of the
// setting "TxtDescuento_" + list name. The list editor, the synchronization run and the
// price-import assistant read it here, all the same way.

#include "platform/koranet/Money.h"

#include <QString>
#include <optional>

namespace corvina {

// The percentage a discount text stands for: the program's number reading (TextoAMoneda), with
// an optional "%" after the number ("10%" is 10); empty is no discount (0). Any other text that
// is not a number gives std::nullopt: it is never taken as 0.
std::optional<Money> LeerDescuentoLista(const QString& texto);

// The message for a discount text that LeerDescuentoLista does not read, naming the list.
QString MensajeDescuentoInvalido(const QString& lista, const QString& texto);

// The list's stored discount ("TxtDescuento_" + trimmed list name), read as above.
std::optional<Money> DescuentoListaGuardado(const QString& lista, QString* texto = nullptr);

} // namespace corvina
