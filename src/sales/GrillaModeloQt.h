#pragma once
// A host grid shown through a Qt item model, read and written by the document totals: row 0 is
// the title row (the model's header), rows 1 .. Rows() - 1 are the model's rows.

#include "pricing/TablaLineas.h"

#include <QAbstractItemModel>
#include <QPointer>

namespace corvina::sales {

class GrillaModeloQt : public pricing::GrillaDocumento {
public:
    explicit GrillaModeloQt(QAbstractItemModel* modelo) : m_modelo(modelo) {}

    int Rows() const override { return m_modelo ? m_modelo->rowCount() + 1 : 1; }
    int Cols() const override { return m_modelo ? m_modelo->columnCount() : 0; }
    int Row() const override { return m_filaActual; }
    // The host keeps this in step with its view's current index.
    void setRow(int fila) { m_filaActual = fila; }

    QString TextMatrix(int fila, int columna) const override;
    void setTextMatrix(int fila, int columna, const QString& texto) override;

private:
    QPointer<QAbstractItemModel> m_modelo;
    int m_filaActual = 1;
};

} // namespace corvina::sales
