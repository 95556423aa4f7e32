#pragma once
// What the synchronization run does after it has written an existing article: copy the article
// (the parent) onto its size and colour variants, and ask whether it is an input of a
// composite article whose cost follows its inputs.

#include <QString>
#include <QStringList>
#include <optional>

namespace corvina {

// Copies the parent row onto every variant (code parent + "|" + sex + "|" + size + "|" + colour,
// with a TalleDefault): every column but the first, the variant's own code, barcode,
// suspension, image, size and colour; the description becomes parent description + sex + size
// name + colour name. `mEditando` is the main window's flag of an existing list: a true
// `Modificacion` sets it, and nothing happens while it is false. A variant the database
// refuses is reported and the others are still written; other errors go to the operator
// dialog (Retry, Ignore, or leave).
void ActualizaTalleColor(QString& IdArticulo, std::optional<bool> Modificacion, bool& mEditando);

// The codes of the variants ActualizaTalleColor writes for the parent, as their rows hold them;
// `leidos` false when they could not be read.
QStringList CodigosVariantes(const QString& IdArticulo, bool& leidos);

// The columns ActualizaTalleColor would write on the variant `variante` of the parent that hold
// something else there now (by the literals it copies); `leidas` false when the rows could not be read.
QStringList ColumnasQueCambiariaLaCopia(const QString& IdArticulo, const QString& variante, bool& leidas);

// True when a recipe row has the article as its input and the recipe's composite article has
// ActualizaCosto = 1. Any failure answers false.
bool TieneInsumos(const QString& IdArticulo);

} // namespace corvina
