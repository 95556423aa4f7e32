#pragma once
// The roll-up of a changed cost to the composite articles that use the article, and the
// replication of changed prices. Until they are built the run calls them through this interface,
// whose default does nothing and says so in the log when a list asks for them.

#include <QString>
#include <memory>

namespace corvina::pricing {

class CostosCompuestos {
public:
    virtual ~CostosCompuestos() = default;
    // The composite articles that use IdArticulo get their cost recomputed, with no window.
    virtual void RecalcularCompuestos(const QString& IdArticulo) = 0;
};

CostosCompuestos& costosCompuestos();
// Installs the roll-up (app/ does); returns the previous one. nullptr restores the default.
std::shared_ptr<CostosCompuestos> setCostosCompuestos(std::shared_ptr<CostosCompuestos> servicio);

} // namespace corvina::pricing
