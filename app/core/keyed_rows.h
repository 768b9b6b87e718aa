#pragma once
// A list of ready-made rows (one QVariantMap each, read by the delegate as
// `modelData`) with a stable key per row. Replacing the list changes only
// the rows whose key or texts differ (see StableRowsModel), so a view over it
// keeps its delegates and its place when the page reloads or redraws.

#include "core/stable_rows.h"

#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <utility>
#include <vector>

class KeyedRows : public StableRowsModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the page models")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { RowRole = Qt::UserRole + 1 };
    struct Row {
        QString key;
        QVariantMap map;
    };
    using StableRowsModel::StableRowsModel;

    // A key seen before in the same list gets "#2", "#3", … appended, so
    // that identical rows (two equal events) stay distinct and in order.
    void replace(std::vector<Row> rows);
    int count() const { return int(_rows.size()); }
    const QVariantMap& at(int row) const { return _rows[std::size_t(row)].map; }
    const QString& keyAt(int row) const { return _rows[std::size_t(row)].key; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    std::vector<Row> _rows;
};
