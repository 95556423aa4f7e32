#pragma once
// A list whose commands act on its selected row: the row the keyboard leaves current is the
// selected one, whatever key it was (Home or Down in a list of one row moves nothing, and the
// row the focus made current is not selected until a key or a click selects it).

class QAbstractItemView;

namespace corvina {

void SeleccionarConElActual(QAbstractItemView& vista);

} // namespace corvina
