/*
 * Carries out row plans on a list of pointers, emitting the model signals a view needs at each
 * edit. A plan made from the current version runs edit by edit, either at once or in turns that
 * requeue themselves through the event loop; other plans are written over whatever is shown. Until
 * a plan ends, the shown pointers may belong to both old and new rows, so the owners of both are
 * held and released only afterwards.
 */
#include "core/shared_rows.h"

#include <QElapsedTimer>
#include <QMetaObject>

#include <climits>

using shared_rows::Edit;

SharedRowsModel::~SharedRowsModel() = default;

int SharedRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_shown.size()); }

void SharedRowsModel::apply(Plan plan, bool now)
{
    if (applying() || plan.whole || plan.base != _version) {
        _overwrite(plan);
        return;
    }
    // Target and version move on before the edits run, so a plan made meanwhile already starts
    // from these rows.
    _target = plan.owner;
    _version = plan.version;
    _lastEdits = plan.counts;
    _owners.push_back(plan.owner);
    _plan = std::move(plan);
    _nextEdit = 0;
    _piece = 0;
    if (_plan.edits.empty() || now) {
        for (const Edit& edit : _plan.edits) {
            int piece = 0;
            _doEdit(edit, piece, INT_MAX);
        }
        _finish();
        return;
    }
    _announced = true;
    emit applyingChanged();
    _firstTurn = true;
    _step();
}

// Returns true once the edit is complete. Only inserts heed the budget: for rows 0 to 249 with a
// budget of 100, the first call inserts 0 to 99 and leaves `piece` at 100, and the next resumes
// there.
bool SharedRowsModel::_doEdit(const Edit& edit, int& piece, int budgetRows)
{
    switch (edit.kind) {
    case Edit::remove:
        beginRemoveRows(QModelIndex(), edit.first, edit.last);
        _shown.erase(_shown.begin() + edit.first, _shown.begin() + edit.last + 1);
        endRemoveRows();
        return true;
    case Edit::move: {
        const int from = edit.first;
        const int dest = edit.last;
        beginMoveRows(QModelIndex(), from, from, QModelIndex(), dest);
        // `dest` counts positions before the row is taken out: moving row 2 to 5 leaves it at
        // index 4.
        if (from < dest)
            std::rotate(_shown.begin() + from, _shown.begin() + from + 1, _shown.begin() + dest);
        else
            std::rotate(_shown.begin() + dest, _shown.begin() + from, _shown.begin() + from + 1);
        endMoveRows();
        return true;
    }
    case Edit::insert: {
        const int first = edit.first + piece;
        // Widened because `first` plus a budget of INT_MAX would overflow int.
        const int last = int(std::min<long long>(edit.last, (long long)first + budgetRows - 1));
        beginInsertRows(QModelIndex(), first, last);
        _shown.insert(_shown.begin() + first, _plan.rows.begin() + first, _plan.rows.begin() + last + 1);
        endInsertRows();
        piece += last - first + 1;
        return last == edit.last;
    }
    case Edit::change:
        for (int j = edit.first; j <= edit.last; ++j)
            _shown[std::size_t(j)] = _plan.rows[std::size_t(j)];
        emit dataChanged(index(edit.first), index(edit.last));
        return true;
    }
    return true;
}

void SharedRowsModel::_step()
{
    if (!_plan.owner)
        return;  // written over meanwhile
    QElapsedTimer slice;
    slice.start();
    while (_nextEdit < _plan.edits.size()) {
        const bool done = _doEdit(_plan.edits[_nextEdit], _piece, _firstTurn ? kFirstRows : INT_MAX);
        if (done) {
            ++_nextEdit;
            _piece = 0;
        } else if (_firstTurn) {
            break;  // the first rows are in: let them be drawn
        }
        // Checked after an edit, so each turn makes progress, but one long edit can outlast the
        // slice.
        if (slice.elapsed() >= kSliceMs)
            break;
    }
    _firstTurn = false;
    if (_nextEdit == _plan.edits.size()) {
        _finish();
        return;
    }
    QMetaObject::invokeMethod(this, &SharedRowsModel::_step, Qt::QueuedConnection);
}

void SharedRowsModel::_finish()
{
    // Every row now shows what the new one does; point at the new rows only.
    Q_ASSERT(_shown.size() == _plan.rows.size());
    // Unchanged rows still point into the old list; this swap needs no signal and must precede
    // letting the old owners go.
    _shown = std::move(_plan.rows);
    auto owner = std::move(_plan.owner);
    _plan = {};
    for (auto& o : _owners) {
        if (o != owner)
            _letGo(std::move(o));
    }
    _owners.clear();
    _owners.push_back(std::move(owner));
    _announceEnd();
    emit applied();
}

void SharedRowsModel::_announceEnd()
{
    if (_announced) {
        _announced = false;
        emit applyingChanged();
    }
}

void SharedRowsModel::_overwrite(Plan& plan)
{
    // Ends any plan under way: a queued step then finds no owner and returns.
    _plan = {};
    _lastEdits = {};
    _lastEdits.whole = true;
    const int oldCount = int(_shown.size());
    const int newCount = int(plan.rows.size());
    const int common = std::min(oldCount, newCount);
    // With 5 rows shown and 3 new, rows 3 and 4 go first, then 0 to 2 are overwritten.
    if (newCount < oldCount) {
        beginRemoveRows(QModelIndex(), newCount, oldCount - 1);
        _shown.resize(std::size_t(newCount));
        endRemoveRows();
        ++_lastEdits.removed;
    }
    std::copy(plan.rows.begin(), plan.rows.begin() + common, _shown.begin());
    if (common > 0) {
        emit dataChanged(index(0), index(common - 1));
        ++_lastEdits.changed;
    }
    if (newCount > oldCount) {
        beginInsertRows(QModelIndex(), oldCount, newCount - 1);
        _shown.insert(_shown.end(), plan.rows.begin() + oldCount, plan.rows.end());
        endInsertRows();
        ++_lastEdits.inserted;
    }
    _target = plan.owner;
    _version = plan.version;
    for (auto& o : _owners) {
        if (o != plan.owner)
            _letGo(std::move(o));
    }
    _owners.clear();
    _owners.push_back(std::move(plan.owner));
    _announceEnd();
    emit applied();
}

void SharedRowsModel::_letGo(std::shared_ptr<const void> owner)
{
    if (owner && _release)
        _release(std::move(owner));
}
