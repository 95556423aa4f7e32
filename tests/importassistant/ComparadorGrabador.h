#pragma once
// A matcher that records the rows the readers hand it and writes each as an unmatched grid row.

#include "importassistant/ComparadorArticulos.h"

#include <vector>

namespace corvina::test {

struct FilaRecibida {
    QString codigo, barra, descripcion;
    Money precio;
    double udsXBl = 0;
};

class ComparadorGrabador : public importassistant::ComparadorArticulos {
public:
    std::vector<FilaRecibida> filas;
    void CompararArticulo(importassistant::GrillaPrecios& g, const importassistant::ContextoComparacion&,
                          const QString& codigo, const QString& barra, const QString& descripcion,
                          Money precio, double udsXBl) override
    {
        filas.push_back({codigo, barra, descripcion, precio, udsXBl});
        const int f = g.NuevaFila();
        g.setTextMatrix(f, importassistant::GrillaPrecios::Aplicar, QStringLiteral("NO"));
        g.setTextMatrix(f, importassistant::GrillaPrecios::CodigoProveedor, codigo);
        g.setTextMatrix(f, importassistant::GrillaPrecios::DescripcionRecibida, descripcion);
    }
};

} // namespace corvina::test
