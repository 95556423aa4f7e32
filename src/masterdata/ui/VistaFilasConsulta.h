#pragma once
// How the lookup list's rows look: amounts right-aligned, article rows in the bold colour of
// their stock level. The model only says which rows and columns these are.

#include <QIdentityProxyModel>

namespace corvina {

class VistaFilasConsulta : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
};

// A colour number as the family stores it (0x00BBGGRR) as a Qt colour.
QColor colorDeNumero(qint64 bgr);

} // namespace corvina
