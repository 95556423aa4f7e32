/*
 * Translates grid coordinates, where row 0 is the header, into calls on the item model; positions
 * outside it are ignored.
 */
#include "sales/GrillaModeloQt.h"

namespace corvina::sales {

QString GrillaModeloQt::TextMatrix(int fila, int columna) const
{
    if (!m_modelo || columna < 0 || columna >= m_modelo->columnCount())
        return {};
    if (fila == 0)
        return m_modelo->headerData(columna, Qt::Horizontal, Qt::DisplayRole).toString();
    // A row equal to rowCount() is valid because data rows start at 1: with 3 model rows, 3 reads
    // model row 2 and 4 returns empty text.
    if (fila < 0 || fila > m_modelo->rowCount())
        return {};
    return m_modelo->data(m_modelo->index(fila - 1, columna), Qt::EditRole).toString();
}

void GrillaModeloQt::setTextMatrix(int fila, int columna, const QString& texto)
{
    if (!m_modelo || columna < 0 || columna >= m_modelo->columnCount())
        return;
    if (fila == 0) {
        m_modelo->setHeaderData(columna, Qt::Horizontal, texto, Qt::DisplayRole);
        return;
    }
    if (fila < 1 || fila > m_modelo->rowCount())
        return;
    m_modelo->setData(m_modelo->index(fila - 1, columna), texto, Qt::EditRole);
}

} // namespace corvina::sales
