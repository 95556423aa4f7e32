/*
 * Sits as an identity proxy over the lookup's model and turns two of its roles, RolNumerico and
 * RolColorStock, into Qt's alignment and text colour. Other roles pass through unchanged.
 */
#include "masterdata/ui/VistaFilasConsulta.h"

#include "masterdata/ConsultaLista.h"

#include <QBrush>
#include <QColor>
#include <QFont>

namespace corvina {

// Red is in the low byte, the reverse of Qt's 0xRRGGBB: 255 gives pure red and 16711680 (0xFF0000)
// gives pure blue. Bits above the low 24 are ignored.
QColor colorDeNumero(qint64 bgr)
{
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

QVariant VistaFilasConsulta::data(const QModelIndex& index, int role) const
{
    switch (role) {
    case Qt::TextAlignmentRole:
        if (QIdentityProxyModel::data(index, ConsultaLista::RolNumerico).toBool())
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole: {
        const QVariant color = QIdentityProxyModel::data(index, ConsultaLista::RolColorStock);
        bool ok = false;
        // Going through text accepts a number or a string of digits alike. Empty or other text
        // leaves ok false, and the view then uses its default colour.
        const qint64 numero = color.toString().trimmed().toLongLong(&ok);
        if (color.isValid() && ok)
            return QBrush(colorDeNumero(numero));
        return QVariant();
    }
    default:
        return QIdentityProxyModel::data(index, role);
    }
}

QVariant VistaFilasConsulta::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::TextAlignmentRole && orientation == Qt::Horizontal) {
        if (QIdentityProxyModel::headerData(section, orientation, ConsultaLista::RolNumerico).toBool())
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}

} // namespace corvina
