#include "core/keyed_rows.h"

#include <QHash>

void KeyedRows::replace(std::vector<Row> rows)
{
    QHash<QString, int> seen;
    seen.reserve(qsizetype(rows.size()));
    for (Row& r : rows) {
        const int n = ++seen[r.key];
        if (n > 1)
            r.key += u'#' + QString::number(n);
    }
    const int before = count();
    replaceRows(_rows, std::move(rows), [](const Row& r) -> const QString& { return r.key; },
                [](const Row& a, const Row& b) { return a.map == b.map; });
    if (count() != before)
        emit countChanged();
}

int KeyedRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_rows.size()); }

QVariant KeyedRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(_rows.size()) || role != RowRole)
        return {};
    return _rows[std::size_t(index.row())].map;
}

QHash<int, QByteArray> KeyedRows::roleNames() const { return {{RowRole, "modelData"}}; }
