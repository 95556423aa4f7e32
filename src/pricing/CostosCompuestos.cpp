#include "pricing/CostosCompuestos.h"

#include <QDebug>

namespace corvina::pricing {

namespace {

class SinCompuestos : public CostosCompuestos {
public:
    void RecalcularCompuestos(const QString& IdArticulo) override
    {
        qInfo().noquote() << QStringLiteral(
                                 "Costos de compuestos: el recalculo no esta disponible (articulo %1).")
                                 .arg(IdArticulo.trimmed());
    }
};

std::shared_ptr<CostosCompuestos>& instancia()
{
    static std::shared_ptr<CostosCompuestos> s = std::make_shared<SinCompuestos>();
    return s;
}

} // namespace

CostosCompuestos& costosCompuestos()
{
    return *instancia();
}

std::shared_ptr<CostosCompuestos> setCostosCompuestos(std::shared_ptr<CostosCompuestos> servicio)
{
    auto anterior = instancia();
    instancia() = servicio ? std::move(servicio) : std::make_shared<SinCompuestos>();
    return anterior;
}

} // namespace corvina::pricing
