#pragma once
// Deleting from the article master every article of a list's supplier that has never been moved
// (no stock movement, no recipe-document line), with its unit equivalences, category relations,
// draft prices and recipe rows. Each article goes in one transaction: all its rows or none.

#include <QString>
#include <functional>

namespace corvina {
class DB_Dll;
}

namespace corvina::sync {

struct ResultadoBorrado {
    int leidos = 0;
    int borrados = 0;
    int conservados = 0; // moved articles, kept
    int fallidos = 0;    // a statement failed; the article was left whole
};

// Asks twice through the message service, then walks the supplier's articles. `detalle`
// receives the progress text (three lines) for each article and "" at the end.
ResultadoBorrado BorrarListaProv(DB_Dll& db, const QString& cual,
                                 const std::function<void(const QString&)>& detalle = {});

} // namespace corvina::sync
