#pragma once
// A list model over rows that are made and compared off the UI thread. A
// page's worker builds the new rows (immutable, shared) and a plan: the
// removes, moves, inserts and data changes that turn the rows the model was
// last given into the new ones. The UI thread only carries the plan out, in
// pieces of a few milliseconds each (the first rows of a long list at once,
// the rest in later turns), so a view keeps its delegates and its place and
// the UI thread is never held long. The model holds pointers to rows: a move
// or an insert shifts pointers, never rows.
//
// A newer plan always wins: one that arrives while another is still being
// carried out (or that was made against other rows) is written over the
// shown rows in place (see `whole`).

#include "core/stable_rows.h"

#include <QAbstractListModel>
#include <QHash>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace shared_rows {

// One step of a plan, with the positions it has when it is carried out.
struct Edit {
    enum Kind : unsigned char { remove, move, insert, change };
    Kind kind;
    int first;  // remove, insert, change: rows [first, last]; move: the row moved
    int last;   // move: the destination as beginMoveRows takes it
};

struct EditCounts {
    int removed = 0;     // remove signals
    int moved = 0;       // move signals
    int inserted = 0;    // insert signals
    int changed = 0;     // dataChanged signals
    bool whole = false;  // the new rows written over the old ones in place
};

// What a worker hands to the model: the new rows and the way there.
struct Plan {
    std::shared_ptr<const void> owner;  // keeps the rows alive
    std::vector<const void*> rows;      // the new rows in list order
    std::vector<Edit> edits;            // from the base rows; unused when whole
    bool whole = false;
    unsigned long long base = 0;  // version of the rows the edits start from
    unsigned long long version = 0;
    EditCounts counts;
};

// Above this many remove runs, moves and insert runs the new rows are written
// over the old ones in place (cheaper for a view than the single signals and,
// unlike a reset, it keeps the view's position).
inline constexpr int kMaxEdits = 400;

// The plan from `base` to `next` (both alive while the plan is used; `owner`
// keeps `next` alive in the model). `keyOf(row)` gives a row's key (unique
// within a list: a repeated key makes a whole plan) and `same(a, b)` tells
// whether a row with an unchanged key shows the same. Runs on any thread.
template <typename Row, typename KeyOf, typename Same>
Plan makePlan(const std::vector<Row>& base, const std::vector<Row>& next, std::shared_ptr<const void> owner,
              KeyOf keyOf, Same same);

}  // namespace shared_rows

class SharedRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    // Whether a plan is still being carried out.
    Q_PROPERTY(bool applying READ applying NOTIFY applyingChanged)
public:
    using Plan = shared_rows::Plan;
    using EditCounts = shared_rows::EditCounts;
    static constexpr int kMaxEdits = shared_rows::kMaxEdits;
    // Rows inserted in the first turn of a plan (a screenful and more); the
    // rest follow in later turns.
    static constexpr int kFirstRows = 100;
    // UI time one turn of a plan may take before it lets the loop run.
    static constexpr int kSliceMs = 6;

    using QAbstractListModel::QAbstractListModel;
    ~SharedRowsModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;

    // A new version number for a plan about to be made.
    unsigned long long newVersion() { return ++_lastVersion; }
    // The version of the rows the last plan leads to (what the next plan
    // should start from), and the owner of those rows.
    unsigned long long version() const { return _version; }
    const std::shared_ptr<const void>& target() const { return _target; }

    // Carries `plan` out: in pieces over later turns, or at once (`now`).
    void apply(Plan plan, bool now = false);
    bool applying() const { return _plan.owner != nullptr; }
    const EditCounts& lastEdits() const { return _lastEdits; }

    // Where rows no longer shown are let go (a worker, so that a long list is
    // freed off the UI thread); by default here.
    void setRelease(std::function<void(std::shared_ptr<const void>)> release) { _release = std::move(release); }

signals:
    void applyingChanged();
    // The last plan's rows are all in.
    void applied();

protected:
    const void* rowAt(int row) const { return _shown[std::size_t(row)]; }

private:
    void _step();
    void _finish();
    void _announceEnd();
    void _overwrite(Plan& plan);
    void _letGo(std::shared_ptr<const void> owner);
    bool _doEdit(const shared_rows::Edit& edit, int& piece, int budgetRows);

    std::vector<const void*> _shown;
    std::vector<std::shared_ptr<const void>> _owners;  // of every row in _shown
    std::shared_ptr<const void> _target;
    unsigned long long _version = 0;
    unsigned long long _lastVersion = 0;
    Plan _plan;                  // being carried out (owner set) or nothing
    std::size_t _nextEdit = 0;
    int _piece = 0;              // rows of the current insert already in
    bool _firstTurn = false;
    bool _announced = false;  // applyingChanged sent for the plan under way
    EditCounts _lastEdits;
    std::function<void(std::shared_ptr<const void>)> _release;
};

// ---- the plan ------------------------------------------------------------

template <typename Row, typename KeyOf, typename Same>
shared_rows::Plan shared_rows::makePlan(const std::vector<Row>& base, const std::vector<Row>& next,
                                        std::shared_ptr<const void> owner, KeyOf keyOf, Same same)
{
    Plan plan;
    plan.owner = std::move(owner);
    plan.rows.reserve(next.size());
    for (const Row& r : next)
        plan.rows.push_back(&r);
    const int oldCount = int(base.size());
    const int newCount = int(next.size());
    auto whole = [&] {
        plan.edits.clear();
        plan.whole = true;
        plan.counts = {};
        plan.counts.whole = true;
        plan.counts.removed = newCount < oldCount;
        plan.counts.inserted = newCount > oldCount;
        plan.counts.changed = std::min(oldCount, newCount) > 0;
        return plan;
    };
    // Data changes of the rows that stay, in runs; `from(j)` is the old row now at j.
    auto changes = [&](const std::vector<int>& from) {
        stable_rows::changedRuns(
            newCount,
            [&](int j) {
                const int i = from[std::size_t(j)];
                return i >= 0 && !same(base[std::size_t(i)], next[std::size_t(j)]);
            },
            [&](int first, int last) {
                plan.edits.push_back({Edit::change, first, last});
                ++plan.counts.changed;
            });
    };

    // The common refresh: the same keys in the same order.
    bool sameKeys = oldCount == newCount;
    for (int i = 0; sameKeys && i < newCount; ++i)
        sameKeys = keyOf(base[std::size_t(i)]) == keyOf(next[std::size_t(i)]);
    if (sameKeys) {
        std::vector<int> from(static_cast<std::size_t>(newCount));
        for (int j = 0; j < newCount; ++j)
            from[std::size_t(j)] = j;
        changes(from);
        return plan;
    }

    QHash<QString, int> target;
    target.reserve(newCount);
    for (int j = 0; j < newCount; ++j) {
        const QString& key = keyOf(next[std::size_t(j)]);
        if (target.contains(key))
            return whole();
        target.insert(key, j);
    }
    // Where each old row goes (-1: removed), and which targets are old rows.
    std::vector<int> to(std::size_t(oldCount), -1);
    std::vector<int> from(std::size_t(newCount), -1);
    std::vector<int> survivors;
    int removeRuns = 0;
    for (int i = 0; i < oldCount; ++i) {
        const int j = target.value(keyOf(base[std::size_t(i)]), -1);
        to[std::size_t(i)] = j;
        if (j < 0) {
            if (i == 0 || to[std::size_t(i - 1)] >= 0)
                ++removeRuns;
        } else {
            if (from[std::size_t(j)] >= 0)  // a repeated old key
                return whole();
            from[std::size_t(j)] = i;
            survivors.push_back(j);
        }
    }
    // Survivors on the longest increasing run of targets stay; the rest move.
    const std::vector<bool> stays = stable_rows::longestIncreasing(survivors);
    const int moves = int(std::count(stays.begin(), stays.end(), false));
    int insertRuns = 0;
    for (int j = 0; j < newCount; ++j) {
        if (from[std::size_t(j)] < 0 && (j == 0 || from[std::size_t(j - 1)] >= 0))
            ++insertRuns;
    }
    if (removeRuns + moves + insertRuns > kMaxEdits)
        return whole();

    // 1. Removes, from the end so that earlier positions stay valid.
    for (int i = oldCount - 1; i >= 0;) {
        if (to[std::size_t(i)] >= 0) {
            --i;
            continue;
        }
        int first = i;
        while (first > 0 && to[std::size_t(first - 1)] < 0)
            --first;
        plan.edits.push_back({Edit::remove, first, i});
        ++plan.counts.removed;
        i = first - 1;
    }
    // 2. Moves, in target order: each moving row goes right after the survivor
    // that precedes it in the target order (already in place). `at` holds the
    // target of each row as the moves go.
    if (moves > 0) {
        std::vector<int> at = survivors;
        std::vector<bool> moving(std::size_t(newCount), false);
        for (std::size_t s = 0; s < survivors.size(); ++s)
            moving[std::size_t(survivors[s])] = !stays[s];
        int previous = -1;
        for (int j = 0; j < newCount; ++j) {
            if (from[std::size_t(j)] < 0)
                continue;
            if (moving[std::size_t(j)]) {
                const int fromRow = int(std::find(at.begin(), at.end(), j) - at.begin());
                const int after = previous < 0 ? -1 : int(std::find(at.begin(), at.end(), previous) - at.begin());
                const int dest = after + 1;
                if (dest != fromRow && dest != fromRow + 1) {
                    plan.edits.push_back({Edit::move, fromRow, dest});
                    ++plan.counts.moved;
                    if (fromRow < dest)
                        std::rotate(at.begin() + fromRow, at.begin() + fromRow + 1, at.begin() + dest);
                    else
                        std::rotate(at.begin() + dest, at.begin() + fromRow, at.begin() + fromRow + 1);
                }
            }
            previous = j;
        }
    }
    // 3. Inserts, in target order: every row before j is already in place.
    for (int j = 0; j < newCount;) {
        if (from[std::size_t(j)] >= 0) {
            ++j;
            continue;
        }
        int last = j;
        while (last + 1 < newCount && from[std::size_t(last + 1)] < 0)
            ++last;
        plan.edits.push_back({Edit::insert, j, last});
        ++plan.counts.inserted;
        j = last + 1;
    }
    // 4. Rows that stayed and show something new.
    changes(from);
    return plan;
}
