/*
 * Builds the plan that turns one keyed row list into the next, and serves the rows to a view.
 * replace() makes a plan and applies it at once; plan() is static and works only on its arguments,
 * so it can run away from the model.
 */
#include "core/keyed_rows.h"

#include <QHash>

KeyedRows::KeyedRows(QObject* parent) : SharedRowsModel(parent)
{
    connect(this, &QAbstractItemModel::rowsInserted, this, &KeyedRows::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &KeyedRows::countChanged);
}

KeyedRows::Plan KeyedRows::plan(std::shared_ptr<const Rows> base, unsigned long long baseVersion,
                                std::vector<Row> rows, unsigned long long version)
{
    QHash<QString, int> seen;
    seen.reserve(qsizetype(rows.size()));
    for (Row& r : rows) {
        // Counted under the original key: three rows "a" become "a", "a#2" and "a#3", and the same
        // order gives the same keys next time.
        const int n = ++seen[r.key];
        if (n > 1)
            r.key += u'#' + QString::number(n);
    }
    auto next = std::make_shared<const Rows>(std::move(rows));
    // A static empty list lets the choice below bind by reference instead of copying the old rows.
    static const Rows none;
    Plan p = shared_rows::makePlan(
        base ? *base : none, *next, next, [](const Row& r) -> const QString& { return r.key; },
        [](const Row& a, const Row& b) { return a.map == b.map; });
    p.base = baseVersion;
    p.version = version;
    return p;
}

void KeyedRows::replace(std::vector<Row> rows)
{
    apply(plan(this->rows(), version(), std::move(rows), newVersion()), true);
}

QVariant KeyedRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || role != RowRole)
        return {};
    return _row(index.row()).map;
}

QHash<int, QByteArray> KeyedRows::roleNames() const { return {{RowRole, "modelData"}}; }
