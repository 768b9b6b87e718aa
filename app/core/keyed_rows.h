#pragma once
// A list of ready-made rows (one QVariantMap each, read by the delegate as
// `modelData`) with a stable key per row. Replacing the list changes only
// the rows whose key or texts differ (see SharedRowsModel), so a view over it
// keeps its delegates and its place when the page reloads or redraws. A page
// with long lists makes the rows and the plan on its worker (`plan`) and
// hands the plan over (`apply`); a short list is replaced here and now.

#include "core/shared_rows.h"

#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <utility>
#include <vector>

class KeyedRows : public SharedRowsModel {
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
    using Rows = std::vector<Row>;
    explicit KeyedRows(QObject* parent = nullptr);

    // A key seen before in the same list gets "#2", "#3", … appended, so
    // that identical rows (two equal events) stay distinct and in order.
    void replace(std::vector<Row> rows);
    // The same, for a worker: the plan from `base` (the rows of version
    // `baseVersion`, null for none) to `rows`, as version `version`.
    static Plan plan(std::shared_ptr<const Rows> base, unsigned long long baseVersion, std::vector<Row> rows,
                     unsigned long long version);
    // The rows the last plan leads to (the base of the next one).
    std::shared_ptr<const Rows> rows() const { return std::static_pointer_cast<const Rows>(target()); }

    int count() const { return rowCount(); }
    const QVariantMap& at(int row) const { return _row(row).map; }
    const QString& keyAt(int row) const { return _row(row).key; }

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    const Row& _row(int row) const { return *static_cast<const Row*>(rowAt(row)); }
};
