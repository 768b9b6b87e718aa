#pragma once
// A list model whose rows carry stable keys. Replacing its rows applies the
// difference as removes, moves, inserts and in-place data changes, so that a
// view keeps its delegates, its scroll position and what the pointer is on
// while the list is refreshed. Only a change that would take very many
// row-by-row signals (a new search over a large list, say) is written over
// the old rows in place.

#include <QAbstractListModel>
#include <QHash>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace stable_rows {

// Positions (into `values`) of one longest strictly increasing subsequence.
std::vector<bool> longestIncreasing(const std::vector<int>& values);

// Calls `run(first, last)` for each run of positions in [0, count) for which
// `changed(j)` holds; `changed` is asked once per position, in order.
template <typename Changed, typename Run>
void changedRuns(int count, Changed changed, Run run)
{
    int runStart = -1;
    for (int j = 0; j <= count; ++j) {
        const bool c = j < count && changed(j);
        if (c && runStart < 0)
            runStart = j;
        if (!c && runStart >= 0) {
            run(runStart, j - 1);
            runStart = -1;
        }
    }
}

}  // namespace stable_rows

class StableRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    using QAbstractListModel::QAbstractListModel;

    // Above this many remove runs, moves and insert runs the new rows are
    // written over the old ones in place (cheaper for the view than the
    // single signals, and unlike a reset it keeps the view's position).
    static constexpr int kMaxEdits = 400;

    // Counts what the last replaceRows did (tests and benchmarks).
    struct EditCounts {
        int removed = 0;   // remove signals
        int moved = 0;     // move signals
        int inserted = 0;  // insert signals
        int changed = 0;   // dataChanged signals
        bool whole = false;  // the new rows written over the old ones in place
    };
    const EditCounts& lastEdits() const { return _lastEdits; }

protected:
    // Turns `rows` into `next`. `keyOf(row)` gives a row's key (unique within
    // a list; a list with a repeated key is written over the old rows in place), and
    // `same(a, b)` tells whether a row with an unchanged key shows the same.
    template <typename Row, typename KeyOf, typename Same>
    void replaceRows(std::vector<Row>& rows, std::vector<Row>&& next, KeyOf keyOf, Same same)
    {
        replaceRows(rows, std::move(next), keyOf, same, [](const Row&, const Row&) { return false; });
    }
    // As above; `identical(a, b)` is a cheap test (pointers, say) that two
    // rows are the same row, tried before their keys are compared.
    template <typename Row, typename KeyOf, typename Same, typename Identical>
    void replaceRows(std::vector<Row>& rows, std::vector<Row>&& next, KeyOf keyOf, Same same, Identical identical);

    // Turns `rows` into `next` given where each old row goes: `to[i]` is old
    // row i's place in `next` (-1: it goes; each place at most once), found
    // by the caller (no keys hashed). Rows of `next` that no old row maps to
    // are new; old rows out of order move. The cost follows the rows and the
    // distances moved, never rows times moves.
    template <typename Row, typename Same>
    void replaceMapped(std::vector<Row>& rows, std::vector<Row>&& next, const std::vector<int>& to, Same same);

    // Writes `next` over `rows` in place (see _overwrite).
    template <typename Row>
    void overwriteRows(std::vector<Row>& rows, std::vector<Row>&& next)
    {
        _overwrite(rows, std::move(next));
    }

    // Signals a data change for rows [first, last] (all roles).
    void rowsChanged(int first, int last) { emit dataChanged(index(first), index(last)); }

    EditCounts _lastEdits;

private:
    // A list that differs too much for row-by-row signals (or has a repeated
    // key) is written over the old rows in place: one data change for the
    // rows both lists have, then one insert or remove at the end. No reset
    // and no remove-everything: a view keeps its scroll position and its
    // delegates (a reset takes it back to the top and makes every delegate
    // again; all rows removed and the new ones inserted before the first
    // row in view moves the view to the end of the new rows).
    template <typename Row>
    void _overwrite(std::vector<Row>& rows, std::vector<Row>&& next)
    {
        _lastEdits = {};
        _lastEdits.whole = true;
        const int oldCount = int(rows.size());
        const int newCount = int(next.size());
        const int common = std::min(oldCount, newCount);
        if (newCount < oldCount) {
            beginRemoveRows(QModelIndex(), newCount, oldCount - 1);
            rows.erase(rows.begin() + newCount, rows.end());
            endRemoveRows();
            ++_lastEdits.removed;
        }
        for (int i = 0; i < common; ++i)
            rows[std::size_t(i)] = std::move(next[std::size_t(i)]);
        if (common > 0) {
            rowsChanged(0, common - 1);
            ++_lastEdits.changed;
        }
        if (newCount > oldCount) {
            beginInsertRows(QModelIndex(), oldCount, newCount - 1);
            rows.insert(rows.end(), std::make_move_iterator(next.begin() + oldCount),
                        std::make_move_iterator(next.end()));
            endInsertRows();
            ++_lastEdits.inserted;
        }
    }

    // Removes the rows that go (`to[i] < 0`), a run at a time from the end so
    // that earlier positions stay valid.
    template <typename Row>
    void _removeGone(std::vector<Row>& rows, const std::vector<int>& to)
    {
        for (int i = int(to.size()) - 1; i >= 0;) {
            if (to[std::size_t(i)] >= 0) {
                --i;
                continue;
            }
            int first = i;
            while (first > 0 && to[std::size_t(first - 1)] < 0)
                --first;
            beginRemoveRows(QModelIndex(), first, i);
            rows.erase(rows.begin() + first, rows.begin() + i + 1);
            endRemoveRows();
            ++_lastEdits.removed;
            i = first - 1;
        }
    }
    // Inserts the new rows (`kept[j]` false) in target order: every row
    // before j is already in place. Then replaces the rows that stayed and
    // signals those that show something new.
    template <typename Row, typename Same>
    void _insertAndSettle(std::vector<Row>& rows, std::vector<Row>&& next, const std::vector<bool>& kept, Same same)
    {
        const int newCount = int(next.size());
        for (int j = 0; j < newCount;) {
            if (kept[std::size_t(j)]) {
                ++j;
                continue;
            }
            int last = j;
            while (last + 1 < newCount && !kept[std::size_t(last + 1)])
                ++last;
            beginInsertRows(QModelIndex(), j, last);
            rows.insert(rows.begin() + j, std::make_move_iterator(next.begin() + j),
                        std::make_move_iterator(next.begin() + last + 1));
            endInsertRows();
            ++_lastEdits.inserted;
            j = last + 1;
        }
        _settle(rows, std::move(next), same, [&](int j) { return bool(kept[std::size_t(j)]); });
    }
    // Replaces the rows in place whose position `isKept` names (all of them
    // have the same place in `rows` and `next`) and signals, a run at a time,
    // those that show something new.
    template <typename Row, typename Same, typename IsKept>
    void _settle(std::vector<Row>& rows, std::vector<Row>&& next, Same same, IsKept isKept)
    {
        stable_rows::changedRuns(
            int(next.size()),
            [&](int j) {
                if (!isKept(j))
                    return false;
                const bool changed = !same(rows[std::size_t(j)], next[std::size_t(j)]);
                rows[std::size_t(j)] = std::move(next[std::size_t(j)]);
                return changed;
            },
            [&](int first, int last) {
                rowsChanged(first, last);
                ++_lastEdits.changed;
            });
    }
};

template <typename Row, typename Same>
void StableRowsModel::replaceMapped(std::vector<Row>& rows, std::vector<Row>&& next, const std::vector<int>& to,
                                    Same same)
{
    _lastEdits = {};
    const int oldCount = int(rows.size());
    const int newCount = int(next.size());
    // Which targets are old rows, and the targets of the old rows that stay.
    std::vector<bool> kept(std::size_t(newCount), false);
    std::vector<int> survivors;
    survivors.reserve(std::size_t(oldCount));
    int removeRuns = 0;
    bool increasing = true;
    for (int i = 0; i < oldCount; ++i) {
        const int j = to[std::size_t(i)];
        if (j < 0) {
            if (i == 0 || to[std::size_t(i - 1)] >= 0)
                ++removeRuns;
            continue;
        }
        increasing = increasing && (survivors.empty() || survivors.back() < j);
        kept[std::size_t(j)] = true;
        survivors.push_back(j);
    }
    // Survivors on the longest increasing run of targets stay; the rest move.
    std::vector<bool> stays;
    int moves = 0;
    if (!increasing) {
        stays = stable_rows::longestIncreasing(survivors);
        moves = int(std::count(stays.begin(), stays.end(), false));
    }
    int insertRuns = 0;
    for (int j = 0; j < newCount; ++j) {
        if (!kept[std::size_t(j)] && (j == 0 || kept[std::size_t(j - 1)]))
            ++insertRuns;
    }
    if (removeRuns + moves + insertRuns > kMaxEdits) {
        _overwrite(rows, std::move(next));
        return;
    }

    // 1. Removes.
    _removeGone(rows, to);

    // 2. Moves, in target order: each moving row goes right after the
    // survivor that precedes it in the target order (already in place).
    // `at` is the target of each current row, `place` the current row of
    // each target; a move updates both over the rows it passes.
    if (moves > 0) {
        std::vector<int>& at = survivors;
        std::vector<int> place(std::size_t(newCount), -1);
        std::vector<bool> moving(std::size_t(newCount), false);
        for (std::size_t s = 0; s < at.size(); ++s) {
            place[std::size_t(at[s])] = int(s);
            moving[std::size_t(at[s])] = !stays[s];
        }
        int previous = -1;  // target of the previous survivor
        for (int j = 0; j < newCount; ++j) {
            if (!kept[std::size_t(j)])
                continue;
            if (moving[std::size_t(j)]) {
                const int from = place[std::size_t(j)];
                const int dest = previous < 0 ? 0 : place[std::size_t(previous)] + 1;
                if (dest != from && dest != from + 1) {
                    beginMoveRows(QModelIndex(), from, from, QModelIndex(), dest);
                    const int first = std::min(from, dest);
                    const int end = std::max(from + 1, dest);
                    if (from < dest) {
                        std::rotate(rows.begin() + from, rows.begin() + from + 1, rows.begin() + dest);
                        std::rotate(at.begin() + from, at.begin() + from + 1, at.begin() + dest);
                    } else {
                        std::rotate(rows.begin() + dest, rows.begin() + from, rows.begin() + from + 1);
                        std::rotate(at.begin() + dest, at.begin() + from, at.begin() + from + 1);
                    }
                    for (int r = first; r < end; ++r)
                        place[std::size_t(at[std::size_t(r)])] = r;
                    endMoveRows();
                    ++_lastEdits.moved;
                }
            }
            previous = j;
        }
    }

    // 3. Inserts, then 4. the rows that stayed.
    _insertAndSettle(rows, std::move(next), kept, same);
}

template <typename Row, typename KeyOf, typename Same, typename Identical>
void StableRowsModel::replaceRows(std::vector<Row>& rows, std::vector<Row>&& next, KeyOf keyOf, Same same,
                                  Identical identical)
{
    _lastEdits = {};
    const int oldCount = int(rows.size());
    const int newCount = int(next.size());

    // The first rows: one insert (a repeated key needs no care: nothing to match).
    if (oldCount == 0) {
        if (newCount > 0) {
            beginInsertRows(QModelIndex(), 0, newCount - 1);
            rows = std::move(next);
            endInsertRows();
            ++_lastEdits.inserted;
        }
        return;
    }

    // The common refresh: the same keys in the same order.
    bool sameKeys = oldCount == newCount;
    for (int i = 0; sameKeys && i < newCount; ++i) {
        const Row& a = rows[std::size_t(i)];
        const Row& b = next[std::size_t(i)];
        sameKeys = identical(a, b) || keyOf(a) == keyOf(b);
    }

    if (!sameKeys) {
        QHash<QString, int> target;
        target.reserve(newCount);
        for (int j = 0; j < newCount; ++j) {
            if (target.contains(keyOf(next[std::size_t(j)]))) {
                _overwrite(rows, std::move(next));
                return;
            }
            target.insert(keyOf(next[std::size_t(j)]), j);
        }
        // Where each old row goes (-1: removed).
        std::vector<int> to(std::size_t(oldCount), -1);
        std::vector<bool> taken(std::size_t(newCount), false);
        for (int i = 0; i < oldCount; ++i) {
            const int j = target.value(keyOf(rows[std::size_t(i)]), -1);
            if (j >= 0 && taken[std::size_t(j)]) {  // a repeated old key
                _overwrite(rows, std::move(next));
                return;
            }
            if (j >= 0)
                taken[std::size_t(j)] = true;
            to[std::size_t(i)] = j;
        }
        replaceMapped(rows, std::move(next), to, same);
        return;
    }

    _settle(rows, std::move(next), same, [](int) { return true; });
}
